// The signal pass and the digital ATC cab signals of one simulated second on generated lines:
// the cost must grow with the line and its trains, not with their product, both when nothing
// moves (the stops are kept from the last second) and when the claims change every second.
#include <benchmark/benchmark.h>

#include "headless_env.h"
#include "other_work.h"
#include "linegen.h"
#include "model/point.h"
#include "sim/day_run.h"
#include "sim/point_control.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/signal_set.h"
#include "model/train.h"
#include "sim/braking.h"
#include "sim/signal_aspects.h"

namespace {

// A line of `stations` stations with one moving train on every line rail of both directions.
void Build(int stations, int device) {
    linegen::LinePlan plan;
    plan.stations = stations;
    plan.dias = 2;
    linegen::BuildLine(plan);
    g_mapSetting.SignalVersion = 1126;
    g_mapSetting.SafetyDevice = device;
    g_mapSetting.HandleATC = 300;
    g_mapSetting.MaxSpeed = 120;
    for (int p = 1; p <= g_pRailCount; ++p) g_pRails[p].open = 1;

    ResetSignalSets();
    SignalSetFiller filler;
    filler.Begin();
    for (auto run : {std::pair<int, int>{110, 110}, {75, 110}, {45, 110}, {25, 75}, {0, 45}})
        filler.Row(1, run.first, run.second, 0, 0, 0, "", "");

    InitSeries(&g_series[1]);
    g_series[1].length = 200;
    g_seriesCount = 1;
    const int trains = 2 * (stations - 1);
    AllocUnitTable(trains);
    g_unitCount = trains;
    AllocTrainTable(trains);
    g_trainCount = trains;
    for (int i = 1; i <= trains; ++i) {
        const int k = (i + 1) / 2;
        g_units[i].series = 1;
        g_units[i].train = i;
        Train& t = g_trains[i];
        t.firstUnit = i;
        t.headRail = linegen::LineRail(k, i % 2 ? 1 : 2);
        t.headPosition = 700;
        t.headPositionFine = 700 * 1024;
        t.speed = 80;
        t.speedFine = t.prevSpeedFine = 80 * 1024;
        t.state = 15;
        t.atcBrake = 3072;
    }
}

void Free() {
    FreeTrainTable();
    g_trainCount = g_trainCapacity = 0;
    FreeUnitTable();
    g_unitCount = g_unitCapacity = 0;
    InitSeries(&g_series[1]);
    g_seriesCount = 0;
    ResetSignalSets();
    linegen::FreeLine();
}

void BM_BlockSignalPass(benchmark::State& state) {
    Build(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) UpdateSignals();
    state.SetComplexityN(state.range(0));
    state.counters["rails"] = g_railCount;
    Free();
}
BENCHMARK(BM_BlockSignalPass)->RangeMultiplier(4)->Range(16, 1024)->Complexity(benchmark::oN);

// The same with the first train stopping and starting in turn, so that its claims change and
// every second the stops behind the claims are worked out anew.
void BM_BlockSignalPassTrainsMoving(benchmark::State& state) {
    Build(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) {
        g_trains[1].speed = g_trains[1].speed ? 0 : 80;
        UpdateSignals();
    }
    state.SetComplexityN(state.range(0));
    state.counters["rails"] = g_railCount;
    Free();
}
BENCHMARK(BM_BlockSignalPassTrainsMoving)->RangeMultiplier(4)->Range(16, 1024)->Complexity(benchmark::oN);

void BM_DigitalAtcSecond(benchmark::State& state) {
    Build(static_cast<int>(state.range(0)), 2);
    for (auto _ : state) {
        UpdateSignals();
        UpdateTrainTails();
        for (int i = 1; i <= g_trainCount; ++i) PermittedSpeed(i);
    }
    state.SetComplexityN(state.range(0));
    state.counters["trains"] = g_trainCount;
    Free();
}
BENCHMARK(BM_DigitalAtcSecond)->RangeMultiplier(4)->Range(16, 1024)->Complexity(benchmark::oN);

// The benchmark line at 9:00 with its trains on the way: the rails read and written back alone,
// a whole pass, the same with the caches filled by other work between passes (as the rest of the
// second does), and a pass after a point throw (thrown back and forth).
bool AtNine() {
    bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
    static bool ran = false, ok = false;
    if (ran) return ok;
    ran = true;
    if (!env.error.empty() || !env.Load("data/dia_data/VelmoraBenchmarkLine.kqb")) return false;
    RunDay(env.vm, 9 * 3600);
    ok = g_railCount > 0;
    return ok;
}

void BM_BenchmarkLineRead(benchmark::State& state) {
    if (!AtNine()) return state.SkipWithError("the file does not load");
    for (auto _ : state) LeverStopCheck(1, nullptr, nullptr);
}
BENCHMARK(BM_BenchmarkLineRead)->Unit(benchmark::kMicrosecond);

void BM_BenchmarkLinePass(benchmark::State& state) {
    if (!AtNine()) return state.SkipWithError("the file does not load");
    for (auto _ : state) UpdateSignals();
}
BENCHMARK(BM_BenchmarkLinePass)->Unit(benchmark::kMicrosecond);

// Times step() with the caches filled by other work before each run, as in a running day.
template <class Step>
void RunCold(benchmark::State& state, Step step) {
    if (!AtNine()) return state.SkipWithError("the file does not load");
    for (auto _ : state) {
        bench::OtherWork(state);
        step();
    }
}

void BM_BenchmarkLinePassCold(benchmark::State& state) {
    RunCold(state, [] { UpdateSignals(); });
}
BENCHMARK(BM_BenchmarkLinePassCold)->Unit(benchmark::kMicrosecond);

void BM_BenchmarkLineReadCold(benchmark::State& state) {
    RunCold(state, [] { LeverStopCheck(1, nullptr, nullptr); });
}
BENCHMARK(BM_BenchmarkLineReadCold)->Unit(benchmark::kMicrosecond);

// The automatic point control of one second, with the caches filled by other work before it;
// the trains stand, so after the first seconds no point moves.
void BM_BenchmarkLinePointControlCold(benchmark::State& state) {
    RunCold(state, [] { PointControlTick(); });
}
BENCHMARK(BM_BenchmarkLinePointControlCold)->Unit(benchmark::kMicrosecond);

// A point no train stands on or claims, thrown from position to position.
void BM_BenchmarkLinePassAfterThrow(benchmark::State& state) {
    if (!AtNine()) return state.SkipWithError("the file does not load");
    int point = 0;
    for (int p = 1; p <= g_pointCount && !point; ++p) {
        const Point& pt = g_points[p];
        if (pt.positions < 2) continue;
        bool free = true;
        for (int j = 0; j < kPointRails; ++j) {
            const int r = pt.rails[j];
            if (IsRailIndex(r) && (g_rails[r].claim != 0 || g_rails[r].occupant != 0)) free = false;
        }
        if (free) point = p;
    }
    if (!point) return state.SkipWithError("no free point");
    for (auto _ : state) {
        SetPointPosition(point, (g_points[point].position + 1) % g_points[point].positions);
        UpdateSignals();
    }
}
BENCHMARK(BM_BenchmarkLinePassAfterThrow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
