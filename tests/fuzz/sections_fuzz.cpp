// Fuzz target: the table reader. A dia text is split and read (header, table sections, end-of-read
// checks); every index a file gives must stay inside its table, which the sanitizer build of the
// replay checks. What was read is written and read back twice: a written text must read without
// failure, and the second and third texts must be the same bytes.
//
// Every text the program reads is read here: the tables are sized from [StructSize] up to the
// loader's own limit. Memory is bounded by the fuzzer's memory limit instead (scripts/fuzz), so a
// size the process cannot hold meets the loader's own refusal, as on a machine with that memory.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/core_init.h"
#include "fuzz_util.h"
#include "services/shell_settings.h"
#include "model/settings.h"
#include "platform/sys/message_box.h"
#include "storage/container.h"
#include "storage/dia_header.h"
#include "storage/sections.h"
#include "storage/table_alloc.h"

namespace {

int Load(const std::string& text) {
    char header[storage::kPathSize] = "";
    if (!storage::SplitSectionedFile(text.c_str(), header, "kqd", nullptr)) return 0;
    std::strcpy(g_sectionPaths[kSecHeader], header);
    storage::DiaHeaderHooks hooks;
    hooks.readTables = [] { return storage::ReadDiaTables(nullptr); };
    return storage::ReadDiaHeader(hooks);
}

// Texts the profile functions change when read (blanks or quotes at the ends).
bool Unstable(const char* s) {
    size_t n = std::strlen(s);
    if (n == 0) return false;
    auto edge = [](char c) {
        return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '"' || c == '\'';
    };
    return edge(s[0]) || edge(s[n - 1]);
}

// Boxes of failed reads and of bad rows since the last reset.
int g_readTrouble = 0;

// Whether the last input was read (see the replay's "whole-" inputs).
int g_lastRead = 0;

// Once written, a text is a fixed point: reading and writing it again gives the same bytes.
void CheckFixedPoint() {
    const char* const names[3] = {"w1.kqp", "w2.kqp", "w3.kqp"};
    std::string texts[3];
    for (int i = 0; i < 3; ++i) {
        const std::string path = fuzz::Scratch() + names[i];
        if (storage::WriteSectionedDiaFile(path.c_str(), 0, nullptr, nullptr) != 1) std::abort();
        texts[i] = fuzz::ReadOsFile(fuzz::ScratchOs() + "/" + names[i]);
        g_readTrouble = 0;
        if (i < 2 && (Load(path) != 1 || g_readTrouble)) std::abort();
    }
    const bool stable = !Unstable(g_diaSetting.DiaTitle) && !Unstable(g_diaSetting.dia_comment) && !Unstable(g_mapName);
    if (stable && texts[1] != texts[2]) std::abort();
}

// Leaves what the next input finds as the first one found it: no tables, an empty split folder
// and a loader with no memory of a split (a split of no sections clears it, then stops at the
// missing header). Otherwise what one input does depends on the one before, which the fuzzer sees
// as coverage that comes and goes.
void Forget() {
    storage::FreeTables();
    const std::string split = fuzz::ScratchOs() + "/split";
    DIR* d = opendir(split.c_str());
    if (!d) std::abort();
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    for (const std::string& n : names)
        if (unlink((split + "/" + n).c_str()) != 0) std::abort();
    fuzz::WriteOsFile(fuzz::ScratchOs() + "/in.kqp", nullptr, 0);
    char header[storage::kPathSize];
    if (storage::SplitSectionedFile((fuzz::Scratch() + "in.kqp").c_str(), header, "kqd", nullptr)) std::abort();
}

}  // namespace

extern "C" int VelmoraFuzzTakenWhole() { return g_lastRead; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        InitCore();
        // Ignore failed reads, decline repairs, confirm reports.
        plat::SetMessageBoxHandler([](void*, const char*, const char* caption, unsigned type) {
            if (!std::strcmp(caption, "ファイル読み込みエラー") || !std::strcmp(caption, "ファイル読み込み警告"))
                ++g_readTrouble;
            switch (type & plat::MB_TYPEMASK) {
            case plat::MB_ABORTRETRYIGNORE: return plat::IDIGNORE;
            case plat::MB_YESNO: return plat::IDNO;
            default: return plat::IDOK;
            }
        });
        std::string split = fuzz::ScratchOs() + "/split";
        if (mkdir(split.c_str(), 0700) != 0) return false;
        std::strcpy(g_folderTable[kFolderSystemTemp], (fuzz::Scratch() + "split\\").c_str());
        return SetSectionPathsForSave(g_folderTable[kFolderSystemTemp]);
    }();
    if (!ready) std::abort();

    fuzz::WriteOsFile(fuzz::ScratchOs() + "/in.kqp", data, size);
    g_lastRead = Load(fuzz::Scratch() + "in.kqp");
    if (g_lastRead) CheckFixedPoint();
    Forget();
    return 0;
}
