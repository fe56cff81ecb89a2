// What the passengers cost on the shipped lines, against the trains: the sample line (11
// stations, 266 diagrams, 12 trains) and the benchmark line (44 stations, 2288 diagrams, 78
// trains), each started at its start time. Per simulated second: the passenger tick (phase 5),
// the exchange of every train, and the train step alone for comparison; per call: the searches a
// stop starts (conventional live routes, a route-search table of a station, a planned table).
// Then a whole day with and without passengers. Randomness is on, from a fixed seed: without it
// the demand makes passengers only where a pair's rate passes 1800 an hour.
#include <benchmark/benchmark.h>

#include "headless_env.h"
#include "other_work.h"
#include "model/passenger_setting.h"
#include "model/random.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/train.h"
#include "sim/day_run.h"
#include "sim/passenger_flow.h"
#include "sim/passenger_index.h"
#include "sim/passenger_routes.h"
#include "sim/train_step.h"

namespace {

const char* const kLines[] = {"data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb",
                              "data/dia_data/VelmoraBenchmarkLine.kqb"};

bool Start(benchmark::State& state, int model) {
    bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
    g_passengerSetting.model = model;
    if (!env.error.empty() || !env.Load(kLines[state.range(0)])) {
        state.SkipWithError("the file does not load");
        return false;
    }
    g_passengerOff = 0;
    g_useRandom = 1;
    model::SeedRandom(20261218);
    env.vm.StartSimulation(nullptr);
    return true;
}

void Stop() {
    bench::HeadlessEnv::Get().vm.StopSimulation(nullptr);
    g_passengerSetting.model = 0;
    g_useRandom = 0;
}

// Phase 5 of one simulated second, the conventional model (state.range(1) 0) or the route search
// (1), right after the last (state.range(2) 0) or after other work (1).
void BM_PassengerTick(benchmark::State& state) {
    if (!Start(state, static_cast<int>(state.range(1)))) return;
    for (auto _ : state) {
        if (state.range(2)) bench::OtherWork(state);
        ++g_simTime;
        PassengerTick();
    }
    int waiting = 0;
    for (int s = 1; IsStationIndex(s); ++s) waiting += g_stations[s].waitingTotal;
    state.counters["waiting_at_end"] = waiting;
    Stop();
}

// One second of every train's exchange, the trains standing where the start left them.
void BM_PassengerExchange(benchmark::State& state) {
    if (!Start(state, static_cast<int>(state.range(1)))) return;
    for (auto _ : state) {
        ++g_simTime;
        for (int t = 1; IsTrainIndex(t); ++t) benchmark::DoNotOptimize(ExchangePassengers(t));
    }
    Stop();
}

// The train step of one second, for comparison.
void BM_TrainStep(benchmark::State& state) {
    if (!Start(state, 0)) return;
    for (auto _ : state) {
        ++g_simTime;
        StepTrains(&bench::HeadlessEnv::Get().vm);
    }
    Stop();
}

// The check of the live timetable index the first search of a second makes, on a cache the rest
// of the second has filled with other work (range(1) 0) or right after the last check (1).
void BM_TimetableCheck(benchmark::State& state) {
    if (!Start(state, 0)) return;
    for (auto _ : state) {
        if (state.range(1) == 0) bench::OtherWork(state);
        ++g_simTime;
        benchmark::DoNotOptimize(passenger::LiveTimetable().Count());
    }
    Stop();
}

// The live conventional routes of one station (each departure and stop makes one), the
// stations in turn.
void BM_ConventionalRoutesFrom(benchmark::State& state) {
    if (!Start(state, 0)) return;
    int s = 0;
    for (auto _ : state) {
        s = s % g_stationCount + 1;
        ConventionalRoutesFrom(s);
    }
    Stop();
}

// The planned conventional routes of one station (the demand asks for one when a planned first
// train has left).
void BM_ConventionalRoutesFromInitial(benchmark::State& state) {
    if (!Start(state, 0)) return;
    int s = 0;
    for (auto _ : state) {
        s = s % g_stationCount + 1;
        ConventionalRoutesFromInitial(s);
    }
    Stop();
}

// One group table of one station: live (chain mode 1) or planned (chain mode 0).
void BM_RouteSearchTable(benchmark::State& state) {
    if (!Start(state, 1)) return;
    const int chain = static_cast<int>(state.range(1));
    int s = 0, g = 0;
    for (auto _ : state) {
        s = s % g_stationCount + 1;
        g = (g + 1) % kPassengerGroups;
        Station& st = g_stations[s];
        if (chain) SearchPassengerRoutes(st.liveRoutes[g], g, s, 0, g_simTime, 1, g_diagrams, g_diagramCount);
        else SearchPassengerRoutes(st.plannedRoutes[g], g, s, 0, g_simTime, 0, g_initialDiagrams, g_initialDiagramCount);
    }
    Stop();
}

// A whole day: with passengers (range(1) 0 conventional, 1 route search) or without (2).
void BM_Day(benchmark::State& state) {
    bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
    const int mode = static_cast<int>(state.range(1));
    double seconds = 0;
    int generated = 0, arrived = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_passengerSetting.model = mode == 1 ? 1 : 0;
        const bool loaded = env.Load(kLines[state.range(0)]);
        if (mode == 2) g_passengerOff = 1;
        g_useRandom = 1;
        model::SeedRandom(20261218);
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError("the file does not load");
            return;
        }
        const DayRunResult r = RunDay(env.vm, kEndOfOperatingDay);
        seconds += r.simulatedSeconds;
        generated = arrived = 0;
        for (int s = 1; IsStationIndex(s); ++s) {
            generated += g_stations[s].generatedTotal;
            arrived += g_stations[s].alightedTotal;
        }
    }
    state.counters["sim_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["generated"] = generated;
    state.counters["arrived"] = arrived;
    g_passengerSetting.model = 0;
    g_useRandom = 0;
}

BENCHMARK(BM_PassengerTick)->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassengerExchange)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrainStep)->ArgsProduct({{0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimetableCheck)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConventionalRoutesFrom)->ArgsProduct({{0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConventionalRoutesFromInitial)->ArgsProduct({{0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteSearchTable)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Day)->ArgsProduct({{0, 1}, {0, 2}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
