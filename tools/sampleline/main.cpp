// velmora_sampleline DATA OUT: builds the shipped lines from the program data in DATA (series,
// tables, crew texts) and writes them under OUT: the sample line in Japanese and English into
// system_map/, the benchmark line into dia_data/, the station name table target.csv. Files whose
// bytes would not change are left alone. Paths are the system's (UTF-8).
//
// velmora_sampleline --copies N DATA OUT: only the benchmark line, made of N copies of the
// sample's track instead of four, into OUT/dia_data/VelmoraBenchmarkLine_Nlines.kqb (with 4, the
// shipped file under its own name). 8, 16 and 32 give lines two, four and eight times as large.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/core_init.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/run_folder.h"
#include "platform/text/cp932.h"
#include "sampleline.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Internal(const std::string& os, std::string* internal) {
    if (plat::FromOsPath(os, internal)) return true;
    std::fprintf(stderr, "velmora_sampleline: %s cannot be named in the program's code page\n", os.c_str());
    return false;
}

// Moves the freshly written file over the old one unless both hold the same bytes.
bool Publish(const fs::path& fresh, const fs::path& target) {
    std::error_code ec;
    if (fs::exists(target) && ReadAll(fresh) == ReadAll(target)) {
        fs::remove(fresh, ec);
        return true;
    }
    fs::create_directories(target.parent_path(), ec);
    fs::rename(fresh, target, ec);
    return !ec;
}

void Report(const char* what, const sampleline::Summary& s) {
    std::printf("%s: %d stations, %d rails, %d points, %d levers, %d buttons, %d diagrams (%d local, %d rapid, %d depot), "
                "%d trainsets (%d local, %d rapid), %d running times\n",
                what, s.stations, s.rails, s.points, s.levers, s.buttons, s.diagrams, s.localTrips, s.rapidTrips,
                s.depotMoves, s.trainsets, s.localSets, s.rapidSets, s.velocityEntries);
}

}  // namespace

int main(int argc, char** argv) {
    InitCore();
    int copies = 0;  // 0: every shipped line
    if (argc == 5 && std::string(argv[1]) == "--copies") {
        char* end = nullptr;
        const long n = std::strtol(argv[2], &end, 10);
        if (end && !*end && n >= 1 && n <= sampleline::kBenchmarkLinesMax) copies = static_cast<int>(n);
        argv += 2;
        argc -= 2;
        if (!copies) argc = 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora_sampleline [--copies 1-%d] DATA OUT\n", sampleline::kBenchmarkLinesMax);
        return 2;
    }
    std::string data;
    if (!Internal(fs::absolute(argv[1]).string() + "/", &data)) return 2;
    const fs::path out = fs::absolute(argv[2]);
    // A folder of this run; folders of killed runs are cleared first.
    const plat::RunFolder run("velmora-sample");
    if (!run.ok()) return 1;
    const fs::path temp = run.os();
    const std::string& tempInternal = run.internal();

    sampleline::UseDataFolder(data);
    int failed = 0;
    auto save = [&](const char* what, const std::string& problem, const sampleline::Summary& summary, const fs::path& target) {
        if (!problem.empty()) {
            std::fprintf(stderr, "velmora_sampleline: %s: %s\n", what, problem.c_str());
            ++failed;
            return;
        }
        Report(what, summary);
        const fs::path fresh = temp / "out.kqb";
        std::string freshInternal;
        if (!Internal(fresh.string(), &freshInternal)) {
            ++failed;
            return;
        }
        const std::string saved = sampleline::SavePackedDiaFile(freshInternal, tempInternal);
        if (!saved.empty() || !Publish(fresh, target)) {
            std::fprintf(stderr, "velmora_sampleline: %s: %s\n", what, saved.empty() ? "cannot write" : saved.c_str());
            ++failed;
        }
    };
    if (copies) {
        sampleline::Summary summary;
        const std::string problem = sampleline::BuildBenchmarkLine(copies, &summary);
        save("benchmark", problem, summary, out / "dia_data" / plat::Cp932ToUtf8(sampleline::BenchmarkFileName(copies)));
        sampleline::FreeLine();
        return failed ? 1 : 0;
    }
    for (auto language : {sampleline::Language::Japanese, sampleline::Language::English}) {
        sampleline::Summary summary;
        const std::string problem = sampleline::BuildSampleLine(language, &summary);
        const fs::path target = out / "system_map" / plat::Cp932ToUtf8(sampleline::SampleFileName(language));
        save(language == sampleline::Language::Japanese ? "sample (Japanese)" : "sample (English)", problem, summary, target);
    }
    {
        sampleline::Summary summary;
        const std::string problem = sampleline::BuildBenchmarkLine(&summary);
        save("benchmark", problem, summary, out / "dia_data" / plat::Cp932ToUtf8(sampleline::BenchmarkFileName()));
    }
    {
        const fs::path fresh = temp / "target.csv";
        std::ofstream(fresh, std::ios::binary) << sampleline::TargetTranslationTable();
        if (!Publish(fresh, out / "target.csv")) ++failed;
    }
    sampleline::FreeLine();
    return failed ? 1 : 0;
}
