// Fuzz target: the train sound file. The input is the train file of a sound set: its motor table
// sections are split into the temp folder and the four tables read back, as loading a set does.
// Whatever the section names, only the four table files are written, and only into the temp
// folder; a table the file has no section for is not found (an earlier file's is removed); every
// table has its fixed row count, and the reports of skipped sections hold no control characters.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/shell_settings.h"
#include "sim/sound_output.h"
#include "sim/train_sound_file.h"

namespace {

// The train file lies in a folder of its own, the tables go to the temp folder.
std::string SetOs() { return fuzz::ScratchOs() + "/set"; }
std::string TempOs() { return fuzz::ScratchOs() + "/temp"; }
std::string TrainFile() { return fuzz::Scratch() + "set\\Train.dat"; }

bool IsTableName(const std::string& name) {
    for (const char* t : kMotorTableNames)
        if (name == t) return true;
    return false;
}

void CheckNothingEscaped() {
    for (const std::string& n : fuzz::Entries(fuzz::ScratchOs()))
        if (n != ".lock" && n != "set" && n != "temp") std::abort();
    for (const std::string& n : fuzz::Entries(SetOs()))
        if (n != "Train.dat") std::abort();
    for (const std::string& n : fuzz::Entries(TempOs())) {
        struct stat st;
        if (!IsTableName(n) || lstat((TempOs() + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
    }
}

// Whether the bytes hold the line "#<name>" (either case, CR LF or LF) with a line after it, which
// a table section needs. The first line may follow a UTF-8 byte order mark.
bool HasHeadLine(const uint8_t* data, size_t size, const char* name) {
    const size_t n = std::strlen(name);
    const bool mark = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0;
    for (size_t at = 0; at < size; ++at) {
        if (at > 0 && data[at - 1] != '\n' && !(mark && at == 3)) continue;
        if (data[at] != '#' || size - at < n + 2) continue;
        if (plat::CompareNoCaseN(reinterpret_cast<const char*>(data + at + 1), name, n) != 0) continue;
        size_t end = at + 1 + n;
        if (data[end] == '\r') ++end;
        if (end < size && data[end] == '\n') return true;
    }
    return false;
}

// Every input is read where an earlier set left all four tables, and no table is left for the
// next input: what one input did must not change what the next one finds, or the fuzzer sees
// coverage that comes and goes.
void LeaveTheEarlierTables() {
    static const unsigned char row[] = "1,100,32\n";
    for (const char* t : kMotorTableNames) fuzz::WriteOsFile(TempOs() + "/" + t, row, sizeof row - 1);
}

void RemoveTheTables() {
    for (const std::string& n : fuzz::Entries(TempOs()))
        if (unlink((TempOs() + "/" + n).c_str()) != 0) std::abort();
}

MessageList g_messages;

// Whether the last input was read with all four tables (see the replay's "whole-" inputs).
int g_lastWhole = 0;

}  // namespace

extern "C" int VelmoraFuzzTakenWhole() { return g_lastWhole; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned) { return plat::IDOK; });
        g_messageList = &g_messages;
        std::strcpy(g_folderTable[kFolderSystemTemp], (fuzz::Scratch() + "temp\\").c_str());
        return mkdir(SetOs().c_str(), 0700) == 0 && mkdir(TempOs().c_str(), 0700) == 0;
    }();
    if (!ready) std::abort();
    g_messages.Clear();
    g_lastWhole = 0;

    LeaveTheEarlierTables();
    fuzz::WriteOsFile(SetOs() + "/Train.dat", data, size);
    const bool split = SplitTrainSoundFile(TrainFile().c_str(), nullptr);
    CheckNothingEscaped();
    for (int i = 0; i < kMessageLines; ++i)
        for (const char* p = g_messages.GetMessage(i); *p; ++p)
            if (static_cast<unsigned char>(*p) < 0x20 && *p != '\n') std::abort();
    int read = 0;
    for (int k = 0; split && k < kMotorTableCount; ++k) {
        std::vector<MotorRow> rows;
        const bool ok = ReadMotorTable(MotorTablePath(MotorTableId(k)).c_str(), &rows, nullptr);
        if (rows.size() != size_t(kMotorRows)) std::abort();
        if (ok && !HasHeadLine(data, size, kMotorTableNames[k])) std::abort();
        read += ok;
    }
    g_lastWhole = read == kMotorTableCount;
    RemoveTheTables();
    return 0;
}
