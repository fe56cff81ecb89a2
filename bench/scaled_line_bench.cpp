// The benchmark line made larger: the line of tools/sampleline with 4, 8, 16 and 32 copies of the
// sample's track (1x, 2x, 4x, 8x; 4 is the shipped file), each run headless and without
// randomness, as `velmora-dia run --norand` runs it, from its start to 12:00 (BM_ScaledLineToNoon),
// to 7:00 (BM_ScaledLineToSeven) or to the end of the operating day (BM_ScaledLineDay). Every
// rollback point of a run stays in its temp folder: at 8x a run to 12:00 writes about 10 GB and
// leaves 1.3 GB.
// The lines are made once into a scratch folder; every run is a child process of its own (this
// program again), so that its peak memory is the run's alone and one size leaves nothing behind
// for the next.
//
// The time is the wall time of the run (the load not counted). Counters: rails, dias, trainsets;
// us_per_update (wall microseconds per train stepped); peak_MB (the child's maxrss) and
// loaded_MB (its high-water mark once the file is loaded, before the run); temp_written_MB (bytes
// the child wrote during the run: the files of its temp folder, nearly all rollback points) and
// temp_left_MB (what the temp folder holds at the end, each file once however many names it has); stuck trains, finished dias, max_delay_s.
//
//   build/bin/scaled_line_bench --benchmark_filter=Seven            1x to 8x, to 7:00
//   build/bin/scaled_line_bench --benchmark_filter='Noon/copies:(4|8|16)/'
//   build/bin/scaled_line_bench --benchmark_filter='Day/copies:8/'   a whole day at 2x
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "model/diagram.h"
#include "model/rail.h"
#include "model/train.h"
#include "platform/fs/path.h"
#include "platform/sys/system.h"
#include "sampleline.h"
#include "sim/day_run.h"
#include "headless_env.h"
#include "scratch_folder.h"
#include "velmora_source_paths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kChildFlag = "--scaled-line-run";
constexpr int kNoon = 12 * 3600;

// A number of /proc/self/<file> after "key:" (status: kB, io: bytes); -1 when not there.
long long ProcValue(const char* file, const char* key) {
    std::ifstream in(std::string("/proc/self/") + file);
    const std::string wanted = std::string(key) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, wanted.size(), wanted) == 0) return std::atoll(line.c_str() + wanted.size());
    return -1;
}

// Each file once, however many names it has (the points of one second share one file).
long long FolderBytes(const std::string& internal) {
    std::string os;
    if (!plat::ToOsPath(internal, &os)) return -1;
    long long bytes = 0;
    std::set<std::pair<dev_t, ino_t>> seen;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(os, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st;
        if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && seen.insert({st.st_dev, st.st_ino}).second)
            bytes += static_cast<long long>(st.st_size);
    }
    return bytes;
}

// The child: loads the file (OS path), runs it to the time and prints its figures as one line of
// "key value" pairs.
int RunChild(const char* file, int until) {
    bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
    std::string path;
    if (!env.error.empty() || !plat::FromOsPath(file, &path)) return 3;
    if (env.vm.OpenDataFile(path.c_str(), nullptr, nullptr, nullptr) != 1) return 4;
    const long long loadedKb = ProcValue("status", "VmHWM");
    const int rails = g_railCount, dias = g_diagramCount, trainsets = g_trainCount;
    const long long written0 = ProcValue("io", "wchar");
    const auto began = std::chrono::steady_clock::now();
    const DayRunResult r = RunDay(env.vm, until);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count();
    const long long written = ProcValue("io", "wchar") - written0;
    std::printf("started %d stopped %d rails %d dias %d trainsets %d us %lld updates %lld seconds %d stuck %d finished %d "
                "in_use %d max_delay %d loaded_kb %lld written %lld left %lld\n",
                r.started ? 1 : 0, r.stopped ? 1 : 0, rails, dias, trainsets, static_cast<long long>(us),
                static_cast<long long>(r.trainUpdates), r.simulatedSeconds, static_cast<int>(r.stuck.size()),
                r.finishedDias, r.dias, r.maxDelay, loadedKb, written, FolderBytes(env.scratch_.Path()));
    std::fflush(stdout);
    return 0;
}

// The lines, made once per size into a scratch folder of this run.
const bench::ScratchFolder& Lines() {
    static const bench::ScratchFolder folder("scalebench");
    return folder;
}

std::string LineFile(int copies, std::string* error) {
    static std::map<int, std::string> made;
    if (made.count(copies)) return made[copies];
    std::string data, os;
    if (!Lines().Ok() || !plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/data/", &data)) {
        *error = "no scratch or data folder";
        return "";
    }
    sampleline::UseDataFolder(data);
    sampleline::Summary summary;
    *error = sampleline::BuildBenchmarkLine(copies, &summary);
    const std::string file = Lines().In(sampleline::BenchmarkFileName(copies).c_str());
    if (error->empty()) *error = sampleline::SavePackedDiaFile(file, Lines().Path());
    sampleline::FreeLine();
    if (!error->empty() || !plat::ToOsPath(file, &os)) return "";
    return made[copies] = os;
}

// Runs the child on the file and reads its figures; rusage gets the child's.
bool RunInChild(const std::string& file, int until, std::map<std::string, double>* figures, rusage* usage, std::string* error) {
    int out[2];
    if (pipe(out) != 0) return *error = "no pipe", false;
    const std::string untilText = std::to_string(until);
    const pid_t pid = fork();
    if (pid < 0) return *error = "no child", false;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl("/proc/self/exe", "scaled_line_bench", kChildFlag, file.c_str(), untilText.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    if (wait4(pid, &status, 0, usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return *error = "the run failed: status " + std::to_string(status), false;
    std::istringstream in(text);
    std::string key;
    for (double value; in >> key >> value;) (*figures)[key] = value;
    if (!figures->count("left")) return *error = "no figures from the run", false;
    return true;
}

void RunScaled(benchmark::State& state, int until) {
    const int copies = static_cast<int>(state.range(0));
    std::string error;
    const std::string file = LineFile(copies, &error);
    if (file.empty()) {
        state.SkipWithError(("the line is not made: " + error).c_str());
        return;
    }
    std::map<std::string, double> f;
    rusage usage{};
    for (auto _ : state) {
        if (!RunInChild(file, until, &f, &usage, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(f["us"] / 1e6);
    }
    if (!f["started"] || f["stopped"]) state.SkipWithError("the simulation did not run to the time");
    constexpr double kMB = 1024.0 * 1024.0;
    state.counters["rails"] = f["rails"];
    state.counters["dias"] = f["dias"];
    state.counters["trainsets"] = f["trainsets"];
    state.counters["us_per_update"] = f["updates"] > 0 ? f["us"] / f["updates"] : 0;
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) * 1024.0 / kMB;
    state.counters["loaded_MB"] = f["loaded_kb"] * 1024.0 / kMB;
    state.counters["temp_written_MB"] = f["written"] / kMB;
    state.counters["temp_left_MB"] = f["left"] / kMB;
    state.counters["stuck"] = f["stuck"];
    state.counters["finished_dias"] = f["finished"];
    state.counters["max_delay_s"] = f["max_delay"];
}

void BM_ScaledLineToNoon(benchmark::State& state) { RunScaled(state, kNoon); }
void BM_ScaledLineToSeven(benchmark::State& state) { RunScaled(state, 7 * 3600); }
void BM_ScaledLineDay(benchmark::State& state) { RunScaled(state, kEndOfOperatingDay); }

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("copies")->Arg(4)->Arg(8)->Arg(16)->Arg(32)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ScaledLineToNoon)->Apply(Sizes);
BENCHMARK(BM_ScaledLineToSeven)->Apply(Sizes);
BENCHMARK(BM_ScaledLineDay)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    plat::UseHugePageHeap(argv);  // as the programs run
    if (argc == 4 && std::strcmp(argv[1], kChildFlag) == 0) return RunChild(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
