// The disruption phase and the train warnings of one simulated second on generated lines with a
// disruption on every line rail, every unit and every station: the cost must grow with the
// records and trains, not with their product.
#include <benchmark/benchmark.h>

#include <climits>

#include "linegen.h"
#include "model/accident.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/station.h"
#include "model/train.h"
#include "services/run_state.h"
#include "sim/disruption_generation.h"
#include "sim/disruption_tick.h"
#include "sim/train_state.h"
#include "sim/train_warnings.h"

namespace {

void Build(int stations) {
    linegen::LinePlan plan;
    plan.stations = stations;
    plan.dias = 2;
    linegen::BuildLine(plan);
    g_mapSetting.UseInterlocking = 1;
    g_mapSetting.RouteWarningDist = 2000;
    const int trains = 2 * (stations - 1);
    AllocUnitTable(trains);
    g_unitCount = trains;
    AllocTrainTable(trains);
    g_trainCount = trains;
    g_simTime = 10 * 3600;
    const AccidentSchedule on{g_simTime - 60, INT_MAX, INT_MAX, g_simTime + 3600};
    for (int i = 1; i <= trains; ++i) {
        g_units[i].train = i;
        Train& t = g_trains[i];
        t.firstUnit = i;
        t.headRail = linegen::LineRail((i + 1) / 2, i % 2 ? 1 : 2);
        // Half wait at a signal, half run towards a lever nobody has set.
        t.state = i % 2 ? kStateSignalWait : kStateRunning;
        t.cabSpeed = 45;
        t.stopDistance = 100;
        t.neededLever = 1;
        AddAccidentUnit(i, 30, 0, kAccidentPlanned, &on, nullptr);
    }
    for (int r = 1; r <= g_railCount; ++r) AddAccidentRail(r, 0, 45, 0, 0, kAccidentPlanned, &on, nullptr);
    for (int s = 1; s <= g_stationCount; ++s) AddAccidentStation(s, 3, 0, kAccidentPlanned, &on, nullptr);
    g_rails[1].routeLever = 1;
    // Popup warnings in force: every train's text is composed every second.
    for (WarningSetting& w : g_warningSettings) w = WarningSetting{kWarnPopup, 0, "", ""};
    g_accidentFrequencyLevel = 0;
}

void Free() {
    FreeAllAccidentLists();
    g_accidentRailCount = g_accidentUnitCount = g_accidentStationCount = 0;
    g_accidentRailCapacity = g_accidentUnitCapacity = g_accidentStationCapacity = 0;
    FreeTrainTable();
    g_trainCount = g_trainCapacity = 0;
    FreeUnitTable();
    g_unitCount = g_unitCapacity = 0;
    for (WarningSetting& w : g_warningSettings) w = WarningSetting{};
    linegen::FreeLine();
}

void BM_DisruptionSecond(benchmark::State& state) {
    Build(static_cast<int>(state.range(0)));
    WarningManager warnings;
    for (auto _ : state) {
        AccidentTick(&warnings);
        warnings.CheckTrainWarnings(0);
    }
    state.SetComplexityN(state.range(0));
    state.counters["records"] = g_accidentRailCount + g_accidentUnitCount + g_accidentStationCount;
    state.counters["trains"] = g_trainCount;
    Free();
}
BENCHMARK(BM_DisruptionSecond)->RangeMultiplier(4)->Range(16, 1024)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
