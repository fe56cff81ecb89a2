// One operating day of the shipped lines run headless, as `velmora-dia run` runs it: the sample
// line (314 rails, 12 trains) and the benchmark line (4552 rails, 78 trains), started at their
// start time and run second by second to 27:00:00 through the timer's simulation half. Each
// iteration loads the file again (not timed) and runs the day (timed). The counters give
// simulated seconds and train updates (trains stepped) per wall second, and the trains' state at
// the end of the day. The lines need their routes set by the interlocking, so their trains stand
// at the first lever signal until the automatic route setting exists.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "model/rail.h"
#include "model/train.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "sim/day_run.h"
#include "sim/signal_aspects.h"
#include "sim/simulation_control.h"
#include "sim/train_step.h"
#include "storage/dia_io.h"
#include "storage/load_checks.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "velmora_source_paths.h"

namespace {

// A scratch temp folder, the message list, the rollback stack and a view manager without
// windows; every box takes its default answer.
struct Env {
    Env() {
        char pattern[] = "/tmp/velmora-sim-bench-XXXXXX";
        if (const char* d = mkdtemp(pattern)) os_ = d;
        std::string internal;
        if (os_.empty() || !plat::FromOsPath(os_ + "/", &internal)) error = "no temp folder";
        plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, internal);
        g_systemMapIniFile[0] = '\0';
        plat::SetMessageBoxHandler([](void*, const char*, const char*, unsigned type) {
            return plat::DefaultMessageBoxResult(type);
        });
        storage::EnsureSectionsRegistered();
        storage::InstallLoadChecks();
        g_messageList = &messages;
        InitRollbackStack(&stack);
        g_rollbackStack = &stack;
        InstallHeadlessSimulationHooks(vm);
        g_useRandom = 0;
    }
    ~Env() {
        RemoveHeadlessSimulationHooks();
        g_messageList = nullptr;
        g_rollbackStack = nullptr;
        FreeRollbackStack(&stack);
        plat::SetMessageBoxHandler(nullptr);
        if (!os_.empty()) (void)!std::system(("rm -rf '" + os_ + "'").c_str());
    }
    static Env& Get() {
        static Env env;
        return env;
    }
    bool Load(const char* relative) {
        std::string path;
        if (!plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/" + relative, &path)) return false;
        return vm.OpenDataFile(path.c_str(), nullptr, nullptr, nullptr) == 1;
    }

    std::string os_, error;
    MessageList messages;
    RollbackStack stack{};
    ViewManager vm{nullptr, nullptr, nullptr};
};

void RunLine(benchmark::State& state, const char* file) {
    Env& env = Env::Get();
    if (!env.error.empty()) {
        state.SkipWithError(env.error.c_str());
        return;
    }
    double seconds = 0, updates = 0;
    DayRunResult last;
    for (auto _ : state) {
        state.PauseTiming();
        const bool loaded = env.Load(file);
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError("the file does not load");
            return;
        }
        last = RunDay(env.vm, kEndOfOperatingDay);
        seconds += last.simulatedSeconds;
        updates += static_cast<double>(last.trainUpdates);
    }
    state.counters["sim_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["train_updates_per_s"] = benchmark::Counter(updates, benchmark::Counter::kIsRate);
    state.counters["trains"] = last.trains;
    state.counters["stuck"] = static_cast<double>(last.stuck.size());
    state.counters["finished_dias"] = last.finishedDias;
}

void BM_SampleLineDay(benchmark::State& state) {
    RunLine(state, "data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb");
}
void BM_BenchmarkLineDay(benchmark::State& state) { RunLine(state, "data/dia_data/VelmoraBenchmarkLine.kqb"); }

// The train step alone on the benchmark line after its start: one simulated second of the 78
// trains each iteration, without the other phases (the signal pass above dominates a day).
void BM_BenchmarkLineTrainStep(benchmark::State& state) {
    Env& env = Env::Get();
    if (!env.error.empty() || !env.Load("data/dia_data/VelmoraBenchmarkLine.kqb")) {
        state.SkipWithError("the file does not load");
        return;
    }
    env.vm.StartSimulation(nullptr);
    for (auto _ : state) {
        ++g_simTime;
        StepTrains(&env.vm);
    }
    env.vm.StopSimulation(nullptr);
    state.counters["train_updates_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * g_trainCount, benchmark::Counter::kIsRate);
}

// The signal pass alone on the benchmark line after its start, once per iteration.
void BM_BenchmarkLineSignalPass(benchmark::State& state) {
    Env& env = Env::Get();
    if (!env.error.empty() || !env.Load("data/dia_data/VelmoraBenchmarkLine.kqb")) {
        state.SkipWithError("the file does not load");
        return;
    }
    env.vm.StartSimulation(nullptr);
    for (auto _ : state) UpdateSignals();
    env.vm.StopSimulation(nullptr);
    state.counters["rails"] = g_railCount;
}

BENCHMARK(BM_SampleLineDay)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BenchmarkLineDay)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BenchmarkLineTrainStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BenchmarkLineSignalPass)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
