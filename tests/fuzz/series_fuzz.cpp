// Fuzz target: a series information file with the acceleration and curve-limit table files it may
// name. The input is up to three parts, each ending at a line "----": the information file (in
// the series folder), the table file "a.csv" of the Acceleration folder and "c.csv" of the
// CurveLimit folder. A file that reads, registered as series 1, must be the file the series
// folder is searched for and must match series 1, its tables included; each table ends with its
// closing pair after the pairs it counts.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/core_init.h"
#include "fuzz_util.h"
#include "model/series.h"
#include "platform/sys/message_box.h"
#include "services/shell_settings.h"

namespace {

void CheckTable(const SeriesPair* table, int count) {
    if (!table) {
        if (count != 0) std::abort();
        return;
    }
    if (count < 0 || table[count].x != 0 || table[count].y != 0) std::abort();
    PairTableLength(table);
}

int g_owner;  // stands for the window the boxes are shown on

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        InitCore();
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned) { return plat::IDOK; });
        const std::string root = fuzz::ScratchOs();
        for (const char* sub : {"/series", "/accel", "/curve"})
            if (mkdir((root + sub).c_str(), 0700) != 0) return false;
        std::strcpy(g_folderTable[kFolderDataSeries], (fuzz::Scratch() + "series\\").c_str());
        std::strcpy(g_folderTable[kFolderAcceleration], (fuzz::Scratch() + "accel").c_str());
        std::strcpy(g_folderTable[kFolderCurveLimit], (fuzz::Scratch() + "curve").c_str());
        return true;
    }();
    if (!ready) std::abort();

    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    std::size_t at = 0;
    for (int i = 0; i < 3 && at <= input.size(); ++i) {
        std::size_t end = i < 2 ? input.find("\n----\n", at) : std::string::npos;
        if (end == std::string::npos) {
            parts[i] = input.substr(at);
            at = input.size() + 1;
        } else {
            parts[i] = input.substr(at, end + 1 - at);
            at = end + 6;
        }
    }
    const char* const files[3] = {"/series/info.txt", "/accel/a.csv", "/curve/c.csv"};
    for (int i = 0; i < 3; ++i)
        fuzz::WriteOsFile(fuzz::ScratchOs() + files[i], reinterpret_cast<const unsigned char*>(parts[i].data()),
                          parts[i].size());

    const std::string path = fuzz::Scratch() + "series\\info.txt";
    Series& s = g_series[1];
    InitSeries(&s);
    if (ReadSeriesInfoFile(&s, path.c_str(), &g_owner) != 1) std::abort();
    CheckTable(s.accelerationTable, s.accelerationCount);
    CheckTable(s.curveLimitTable, s.curveLimitCount);

    g_seriesCount = 1;
    if (MatchSeriesFile(path.c_str(), 1) != 1) std::abort();
    char found[256];
    if (ScanSeriesFolder(1, found, 1) != 1 || path != found) std::abort();
    g_seriesCount = 0;
    FreeSeriesTables(&s);
    return 0;
}
