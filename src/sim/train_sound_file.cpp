/*
 * Splits a train file into one temp-folder file for each motor table it holds, and reads such a
 * file back into rows. The split loads the whole file, evens out its line ends, scans it for
 * sections and writes those whose names match a known table. Split and read share nothing but the
 * files on disk, whose names come from MotorTablePath, so the split has to run first. Failures are
 * shown in a message box and returned as false.
 */
#include "sim/train_sound_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "model/csv.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/shell_settings.h"
#include "sim/rail_access.h"
#include "storage/container.h"

namespace {

const char kReadError[] = "ファイル読み込みエラー";
const char kWriteError[] = "ファイル書き込みエラー";

void Box(void* owner, const char* format, const std::string& path, const char* caption) {
    plat::MessageBox(owner, plat::Format(format, plat::PathForDisplay(path).c_str()).c_str(), caption, plat::MB_OK);
}

// The whole name counts: one that goes on after a NUL byte is another name.
int MotorTableNamed(const std::string& name) {
    // The C string comparison stops at a NUL, so the length test is what turns away a longer name.
    // Case does not matter.
    for (int k = 0; k < kMotorTableCount; ++k)
        if (name.size() == std::strlen(kMotorTableNames[k]) && plat::EqualNoCase(name.c_str(), kMotorTableNames[k]))
            return k;
    return -1;
}

// The bytes as a text-mode read gives them (CR LF as LF), without a UTF-8 byte order mark.
std::string AsText(const std::string& bytes) {
    std::size_t from = 0;
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
        from = 3;
    std::string text;
    text.reserve(bytes.size() - from);
    // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR or one
    // at the very end stays.
    for (std::size_t i = from; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    return text;
}

}  // namespace

std::string MotorTablePath(MotorTableId id) {
    // No separator is added here, so the folder entry must already end in one.
    return std::string(g_folderTable[kFolderSystemTemp]) + kMotorTableNames[id];
}

bool SplitTrainSoundFile(const char* path, void* owner) {
    std::string bytes;
    if (!plat::ReadFileBytes(path, &bytes)) {
        Box(owner, "読み込みファイル'%s'は開けませんでした。\n", path, kReadError);
        return false;
    }
    const std::string text = AsText(bytes);
    storage::SectionScan scan;
    // The sections found are offsets into text, so text must stay unchanged until the last one is
    // written.
    storage::ScanSections(text.data(), text.size(), scan);
    // A table this file lacks must not be read from the file before it.
    for (int k = 0; k < kMotorTableCount; ++k) plat::DeleteFile(MotorTablePath(MotorTableId(k)).c_str());
    for (const storage::SectionSpan& s : scan.sections) {
        const int k = MotorTableNamed(s.name);
        if (k < 0) {
            if (g_messageList)
                g_messageList->AddMessage(
                    plat::Format("セクション'%s'は読み込みませんでした。", storage::ShownName(s.name).c_str()).c_str());
            continue;
        }
        const std::string file = MotorTablePath(MotorTableId(k));
        // Mode "w" empties the file first: of two sections with the same name, the later one
        // remains.
        std::FILE* f = plat::FOpen(file.c_str(), "w");
        if (!f) {
            Box(owner, "書き込みファイル'%s'は開けませんでした。\n", file, kWriteError);
            return false;
        }
        const std::size_t n = s.end - s.begin;
        bool bad = n > 0 && std::fwrite(text.data() + s.begin, 1, n, f) != n;
        // Closing flushes what fwrite only buffered, so a full disk may show up only here. It also
        // runs after a short write, which keeps the handle from leaking.
        if (std::fclose(f) != 0) bad = true;
        if (bad) {
            Box(owner, "書き込みファイル'%s'は閉じられませんでした。\n", file, kWriteError);
            return false;
        }
    }
    return true;
}

bool ReadMotorTable(const char* path, std::vector<MotorRow>* rows, void* owner) {
    // Filled before the file is opened, so the caller has kMotorRows zero rows even when opening
    // fails.
    rows->assign(kMotorRows, MotorRow{0, 0, 0});
    std::FILE* f = plat::FOpen(path, "r");
    if (!f) {
        Box(owner, "ファイル'%s'は開けませんでした。\n", path, kReadError);
        return false;
    }
    char line[kCsvLineSize];
    // The table has room for kMotorRows rows; a longer section must not write past it.
    for (int i = 0; i < kMotorRows && ReadCsvLine(f, line, nullptr); ++i) {
        // The first value is stored one higher, 7 as 8. The sum is made in 64 bits and clamped, so
        // INT_MAX stays INT_MAX.
        int v[3] = {0, 0, 0};
        SplitCsvLine(line, v, nullptr, nullptr, 3);
        (*rows)[i] = MotorRow{simrail::ClampToInt(std::int64_t(v[0]) + 1), v[1], v[2]};
    }
    if (std::fclose(f) != 0) {
        Box(owner, "ファイル'%s'は閉じられませんでした。\n", path, kReadError);
        return false;
    }
    return true;
}
