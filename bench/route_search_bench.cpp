// The timetable route search and the serial numbering on generated lines of up to 3000 dias.
#include <benchmark/benchmark.h>

#include "linegen.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/route_search.h"

namespace {

void Build(int dias, int stations) {
    linegen::LinePlan plan;
    plan.dias = dias;
    plan.stations = stations;
    linegen::BuildLine(plan);
}

int Marked() {
    int n = 0;
    for (int i = 1; i <= g_diagramCount; ++i) n += g_diagrams[i].searchWords[kSearchMark] != 0;
    return n;
}

// From the first station to the last: every train ends at `to`.
void BM_RouteSearchEndToEnd(benchmark::State& state) {
    Build(static_cast<int>(state.range(0)), 20);
    for (auto _ : state) SearchTimetableRoute(1, 20);
    state.counters["marked"] = Marked();
    linegen::FreeLine();
}
BENCHMARK(BM_RouteSearchEndToEnd)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// Between two stations in the middle: trains run on past `to`, rapids overtake beyond it.
void BM_RouteSearchMidLine(benchmark::State& state) {
    Build(static_cast<int>(state.range(0)), 20);
    for (auto _ : state) SearchTimetableRoute(3, 12);
    state.counters["marked"] = Marked();
    linegen::FreeLine();
}
BENCHMARK(BM_RouteSearchMidLine)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// Against the running direction of the odd dias: only the even ones can be used.
void BM_RouteSearchReverse(benchmark::State& state) {
    Build(static_cast<int>(state.range(0)), 20);
    for (auto _ : state) SearchTimetableRoute(18, 2);
    state.counters["marked"] = Marked();
    linegen::FreeLine();
}
BENCHMARK(BM_RouteSearchReverse)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_SerialNumbering(benchmark::State& state) {
    Build(static_cast<int>(state.range(0)), 20);
    ComputeDiagramMeanTimes();
    for (auto _ : state) AssignDiagramSerialOrder(static_cast<int>(state.range(1)));
    linegen::FreeLine();
}
BENCHMARK(BM_SerialNumbering)->Args({300, 0})->Args({1000, 0})->Args({3000, 0})->Args({3000, 10})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
