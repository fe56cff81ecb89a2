// One operating day of the shipped lines run headless, as `velmora-dia run` runs it: the sample
// line (314 rails, 12 trains) and the benchmark line (4456 rails, 78 trains), started at their
// start time and run second by second to 27:00:00 through the timer's simulation half. Each
// iteration loads the file again (not timed) and runs the day (timed). The counters give
// simulated seconds and train updates (trains stepped) per wall second, the wall microseconds
// per simulated second of each phase of the second, and the trains' state at the end of the day.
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
#include "sim/simulation_tick.h"
#include "sim/train_step.h"
#include "storage/dia_io.h"
#include "storage/load_checks.h"
#include "storage/rollback.h"
#include "storage/sections.h"
#include "headless_env.h"
#include "velmora_source_paths.h"

namespace {

using Env = bench::HeadlessEnv;

void RunLine(benchmark::State& state, const char* file) {
    Env& env = Env::Get();
    if (!env.error.empty()) {
        state.SkipWithError(env.error.c_str());
        return;
    }
    double seconds = 0, updates = 0;
    DayRunResult last;
    SimPhaseTimes phases;
    for (auto _ : state) {
        state.PauseTiming();
        const bool loaded = env.Load(file);
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError("the file does not load");
            return;
        }
        last = RunDay(env.vm, kEndOfOperatingDay, nullptr, &phases);
        seconds += last.simulatedSeconds;
        updates += static_cast<double>(last.trainUpdates);
    }
    state.counters["sim_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["train_updates_per_s"] = benchmark::Counter(updates, benchmark::Counter::kIsRate);
    state.counters["trains"] = last.trains;
    state.counters["stuck"] = static_cast<double>(last.stuck.size());
    state.counters["finished_dias"] = last.finishedDias;
    // Where the day's time goes: wall microseconds per simulated second of each phase.
    for (int k = 0; k < SimPhaseTimes::kPhases && phases.seconds > 0; ++k)
        state.counters[std::string(SimPhaseTimes::Name(k)) + "_us"] = phases.microseconds[k] / static_cast<double>(phases.seconds);
}

void BM_SampleLineDay(benchmark::State& state) {
    RunLine(state, "data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb");
}
void BM_BenchmarkLineDay(benchmark::State& state) { RunLine(state, "data/dia_data/VelmoraBenchmarkLine.kqb"); }

// The train step alone on the benchmark line after its start: one simulated second of the 78
// trains each iteration, without the other phases.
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
