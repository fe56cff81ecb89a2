// Reading a large dia file header: 16 open track-panel windows with many view keys each, about
// 14 MB in all, written by the header writer into a scratch folder. One iteration reads every
// header value and section path and allocates the tables from the [StructSize] sizes, as a load
// does before it reads the table sections.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "model/settings.h"
#include "scratch_folder.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "model/rail.h"
#include "services/shell_settings.h"
#include "storage/dia_header.h"
#include "storage/sections.h"

namespace {

// With 16 windows this gives 320,000 lines of roughly 44 bytes each, which accounts for nearly all
// of the file's size.
constexpr int kViewKeysPerWindow = 20000;

class Env {
public:
    // Built on the first call and kept until the program ends. A failed set-up is reported only
    // through error, so callers check that before using header.
    static Env& Get() {
        static Env env;
        return env;
    }
    std::string header;
    long long bytes = 0;
    int boxes = 0;
    std::string error;

private:
    Env() {
        if (!scratch_.Ok()) {
            error = "no scratch folder";
            return;
        }
        scratch_.UseAsTempFolder();
        // Answers at once so that no box can hold up a run. The count is never reset, so a box
        // shown while the header is being written also fails the first read.
        plat::SetMessageBoxHandler([this](void*, const char*, const char*, unsigned) {
            ++boxes;
            return plat::IDIGNORE;
        });
        header = scratch_.In("temp.kqd");
        std::FILE* f = plat::FOpen(header.c_str(), "w");
        if (!f) {
            error = "cannot write the header";
            return;
        }
        storage::StructSizes sizes;
        sizes.Rail = 4095, sizes.PRail = 2047, sizes.Point = 255, sizes.Target = 255, sizes.Station = 127;
        sizes.StationDraw = 255, sizes.Row = 63, sizes.Jump = 255, sizes.Diagram = 8195, sizes.Train = 255;
        sizes.Unit = 1023;
        storage::DisplayWindowWriter windows;
        windows.isOpen = [](int) { return true; };
        // The window and key numbers together keep each key unique: window 3 with k = 5 writes
        // "View03_00005=5,15,35,3,0123456789".
        windows.writeViewState = [](std::FILE* out, int window) {
            for (int k = 0; k < kViewKeysPerWindow; ++k)
                std::fprintf(out, "View%02d_%05d=%d,%d,%d,%d,0123456789\n", window, k, k, k * 3, k * 7, window);
        };
        storage::WriteDiaHeader(f, sizes, false, windows);
        // Closing flushes the buffered text; measured earlier, the size could come out short.
        std::fclose(f);
        std::string os;
        // std::fopen needs the operating system's form of the path. If the file can't be opened
        // here, bytes stays 0 and the throughput reads as zero, with no error raised.
        plat::ResolveExisting(header.c_str(), &os);
        if (std::FILE* in = std::fopen(os.c_str(), "rb")) {
            std::fseek(in, 0, SEEK_END);
            bytes = std::ftell(in);
            std::fclose(in);
        }
    }
    bench::ScratchFolder scratch_{"headerbench"};
};

void BM_ReadLargeHeader(benchmark::State& state) {
    Env& env = Env::Get();
    if (!env.error.empty()) {
        state.SkipWithError(env.error.c_str());
        return;
    }
    storage::DiaHeaderHooks hooks;
    hooks.readTables = [] {
        return storage::AllocateTablesFromStructSize(g_sectionPaths[kSecHeader], nullptr) ? 1 : 0;
    };
    for (auto _ : state) {
        // Set before every read, not once before the loop, because reading the header also reads
        // section paths into the program's state.
        plat::CopyText(g_sectionPaths[kSecHeader], env.header.c_str());
        if (storage::ReadDiaHeader(hooks) != 1 || env.boxes != 0) {
            state.SkipWithError("the header did not read");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * env.bytes);
    state.counters["header_bytes"] = static_cast<double>(env.bytes);
    // Taken from the capacity because only the allocation runs here; the table sections that hold
    // the rails are not read.
    state.counters["rails"] = g_railCapacity - 1;
}
BENCHMARK(BM_ReadLargeHeader)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
