// Fuzz target: the five name tables of the data folder (target.csv, rail_suffix.csv, d_type.csv,
// signal_set.csv, signal_bmp.csv) and the translation of the map names by them, on the small
// running line of tests/storage/running_line.h. The input holds the five files in that order,
// each ending at a line "----". Every name the translation writes must stay inside its field,
// which the sanitizer build of the replay checks; the line is built anew for every input.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../storage/running_line.h"
#include "app/core_init.h"
#include "fuzz_util.h"
#include "model/dia_type.h"
#include "model/signal_set.h"
#include "platform/sys/message_box.h"
#include "storage/map_name.h"

namespace {

template <std::size_t N>
void Terminated(const char (&text)[N]) {
    if (std::memchr(text, '\0', N) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        InitCore();
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned) { return plat::IDOK; });
        return mkdir((fuzz::ScratchOs() + "/data").c_str(), 0700) == 0;
    }();
    if (!ready) std::abort();

    static const char* const kNames[5] = {"target.csv", "rail_suffix.csv", "d_type.csv", "signal_set.csv",
                                          "signal_bmp.csv"};
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        std::string part;
        std::size_t end = i < 4 && at <= input.size() ? input.find("\n----\n", at) : std::string::npos;
        if (at <= input.size()) part = end == std::string::npos ? input.substr(at) : input.substr(at, end + 1 - at);
        at = end == std::string::npos ? input.size() + 1 : end + 6;
        fuzz::WriteOsFile(fuzz::ScratchOs() + "/data/" + kNames[i],
                          reinterpret_cast<const unsigned char*>(part.data()), part.size());
    }
    for (int columns = -1; columns <= 4; ++columns) {
        int rows = -1;
        const std::vector<storage::CsvTableRow> table =
            storage::ReadCsvTable(&rows, (fuzz::Scratch() + "data\\target.csv").c_str(), columns, nullptr);
        if (rows != static_cast<int>(table.size())) std::abort();
        for (const storage::CsvTableRow& row : table)
            for (const auto& cell : row.cells) Terminated(cell);
    }

    snaptest::BuildRunningLine();
    g_dTypeLast = 3;
    plat::CopyText(g_dTypes[1].name, "普通");
    plat::CopyText(g_dTypes[2].name, "快速");
    g_signalSetCount = 2;
    plat::CopyText(g_signalSets[1].secondName, "3灯式");
    g_signalImageCount = 1;
    plat::CopyText(g_signalImages[1].name, "赤");
    plat::CopyText(g_rails[1].name, "東町上り");
    plat::CopyText(g_rails[2].name, "東町→中町上り");
    plat::CopyText(g_rails[3].name, "中町＝西町");
    g_diagrams[1].destTarget = 3;
    storage::TranslateMapNames(nullptr, (fuzz::Scratch() + "data").c_str());
    for (int r = 1; r <= g_railCount; ++r) {
        Terminated(g_rails[r].name);
        Terminated(g_rails[r].shortName);
    }
    for (int t = 1; t <= g_targetCount; ++t) Terminated(g_targets[t].name);
    snaptest::FreeRunningLine();
    return 0;
}
