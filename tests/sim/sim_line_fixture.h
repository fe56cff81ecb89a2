// A small straight line built in the tables for the simulation tests: stations with one platform
// rail each, block sections between them, every rail with a signal of a five-aspect set, one
// series (8 cars, 160 m), one passenger train type and one velocity type, no points, no
// interlocking. Rails run in one direction only and the last platform ends the track.
//
//   platform 1 -> block -> ... -> platform 2 -> block -> ... -> platform n (end of track)
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "model/detail.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "services/shell_settings.h"
#include "model/settings.h"
#include "model/signal_set.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "model/random.h"
#include "platform/text/cp932.h"
#include "sim/consist.h"
#include "services/message_list.h"
#include "model/run_record.h"
#include "services/run_state.h"
#include "sim/signal_aspects.h"
#include "sim/sim_error.h"
#include "sim/simulation_control.h"
#include "sim/simulation_tick.h"

namespace simtest {

struct LinePlan {
    int stations = 3;
    int blocks = 2;  // block rails between two stations
    int blockLength = 1000;
    int platformLength = 200;
    int stopPosition = 180;
    int safetyDevice = 1;  // 0 ATC, 1 ATS, 2 digital ATC
};

inline LinePlan g_spec;

inline int PlatformRail(int station) { return 1 + (station - 1) * (g_spec.blocks + 1); }
inline int LastRail() { return PlatformRail(g_spec.stations); }

inline void FillSignalSet() {
    SignalSetFiller filler;
    filler.Begin();
    const struct {
        int s, b;
        const char* name;
    } rows[] = {{120, 120, "進行"}, {75, 120, "減速"}, {45, 75, "注意"}, {25, 45, "警戒"}, {0, 45, "停止"}};
    for (const auto& r : rows) filler.Row(1, r.s, r.b, 0, 255, 0, r.name, "signal.bmp");
    g_signalSetCount = 1;
    plat::CopyText(g_signalSets[1].name, "5灯");
}

inline void FillSeries() {
    Series& s = g_series[1];
    InitSeries(&s);
    s.dataVersion = 1230;
    s.cars = 8;
    s.length = 160;
    s.doorCount = 32;
    s.doorWidth = 1300;
    s.capacity = 1200;
    s.maxLoadRate = 250;
    s.maxSpeed = 110;
    for (int& e : s.electrification) e = 1;
    s.gauge = 1067;
    const int reverse[3] = {30, 60, 75}, couple[3] = {40, 60, 80}, split[3] = {40, 60, 80};
    for (int k = 0; k < 3; ++k) {
        s.turnaroundTime[k] = reverse[k];
        s.couplingTime[k] = couple[k];
        s.splittingTime[k] = split[k];
    }
    s.acceleration = 3379;
    s.serviceBrake[0] = 1536;
    s.serviceBrake[1] = 3072;
    s.serviceBrake[2] = 4300;
    s.atcBrake = 4096;
    s.emergencyBrake = 4608;
    s.trainMass = 264;
    s.motorCount = 16;
    s.useCount = 1;
    plat::CopyText(s.shortName, "1000系");
    plat::CopyText(s.name, "1000系通勤形電車");
    g_seriesCount = 1;
}

inline void BuildLine(const LinePlan& plan = LinePlan{}) {
    g_spec = plan;
    DefaultMapSetting(&g_mapSetting);
    g_mapSetting.SafetyDevice = plan.safetyDevice;
    DefaultDiaSetting(&g_diaSetting);
    g_wdiaMode = 0;
    g_englishUi = 0;
    g_useRandom = 0;

    const int rails = LastRail();
    AllocRailTable(rails);
    g_railCount = rails;
    AllocPRailTable(rails);
    g_pRailCount = rails;
    AllocTargetTable(plan.stations);
    g_targetCount = plan.stations;
    AllocStationTable(plan.stations);
    g_stationCount = plan.stations;
    UseStationSlots(g_stationCount);
    for (int r = 1; r <= rails; ++r) {
        Rail& rail = g_rails[r];
        const bool platform = (r - 1) % (plan.blocks + 1) == 0;
        const int station = platform ? (r - 1) / (plan.blocks + 1) + 1 : 0;
        rail.direction = 1;
        rail.drawX1 = 10 * r;
        rail.drawX2 = 10 * r + 10;
        rail.station = rail.target = rail.yardTarget = station;
        rail.length = platform ? plan.platformLength : plan.blockLength;
        rail.stopPosition = platform ? plan.stopPosition : 0;
        rail.signalSet = 1;
        rail.nextRail = r < rails ? r + 1 : 0;
        rail.prevRail = r - 1;
        rail.pRail = r;
        plat::FormatText(rail.shortName, sizeof rail.shortName, platform ? "駅%d" : "線%d", platform ? station : r);
        plat::FormatText(rail.name, sizeof rail.name, "線路%d", r);
        g_pRails[r].railA = r;
        g_pRails[r].open = 1;
    }
    for (int k = 1; k <= plan.stations; ++k) {
        Target& t = g_targets[k];
        t.key = k;
        plat::FormatText(t.shortName, sizeof t.shortName, "駅%d", k);
        plat::FormatText(t.name, sizeof t.name, "第%d駅", k);
        Station& s = g_stations[k];
        s.scale = 2;
        s.melodyTime = 5;
        s.doorCloseMin = 5;
        s.doorCloseMid = 8;
        s.doorCloseMax = 12;
        plat::CopyText(s.shortName, t.shortName);
        plat::CopyText(s.name, t.name);
    }
    BuildRailDirectionNames();
    RecreateDetailTable(4);
    FillSignalSet();
    FillSeries();

    for (DType& t : g_dTypes) t = DType{};
    g_dTypes[1].passengerService = 1;
    plat::CopyText(g_dTypes[1].shortName, "普通");
    plat::CopyText(g_dTypes[1].name, "普通");
    g_dTypeLast = 1;
    FreeAllVelocityEntries();
    InitVelocity(&g_velocities[1]);
    g_velocities[1].maxSpeed = 100;
    plat::CopyText(g_velocities[1].name, "標準");
    g_velocityCount = 1;
    ResetStopTimes();

    AllocDiagramTable(8);
    g_diagramCount = 0;
    AllocUnitTable(8);
    g_unitCount = 0;
    AllocTrainTable(8);
    g_trainCount = 0;
    AllocRouteLeverTable(0);
    g_routeLeverCount = 0;
    AllocRouteButtonTable(0);
    g_routeButtonCount = 0;
    AllocPointTable(0);
    g_pointCount = 0;
    g_simTime = 5 * 3600;
}

// The two-station line of BuildLine with its rail and connection tables made anew and empty, for
// a fixture that lays a map of its own over the line's other globals (series, types, signal set).
inline void BuildLineForOwnMap(int rails, int connections) {
    LinePlan plan;
    plan.stations = 2;
    plan.blocks = 1;
    BuildLine(plan);
    FreeRailTable();
    FreePRailTable();
    AllocRailTable(rails);
    g_railCount = rails;
    AllocPRailTable(connections);
    g_pRailCount = connections;
}

// A diagram of train type 1 and velocity type 1 with these events, closed by End.
inline int AddDiagram(const char* number, std::initializer_list<DEvent> events) {
    const int d = ++g_diagramCount;
    Diagram& dg = g_diagrams[d];
    InitDiagram(&dg);
    EnsureDEventList(&dg, static_cast<int>(events.size()) + 8);
    int k = 0;
    for (const DEvent& e : events) dg.events[k++] = e;
    dg.events[k] = DEvent{dg.events[k - 1].rail, dg.events[k - 1].time, DEV_END};
    dg.direction = 1;
    dg.dType = 1;
    dg.velocity = 1;
    dg.crew = 1;
    plat::CopyText(dg.trainNumber, number);
    plat::CopyText(dg.destText, "終点");
    UpdateDiagramTimeSpan(&dg);
    return d;
}

// A train of one unit of series 1 running diagram d, standing at the stop position of rail
// (or at `position` metres into it).
inline int AddTrain(int d, int rail, int position = -1) {
    const int u = ++g_unitCount;
    InitUnit(&g_units[u]);
    g_units[u].diagram = d;
    g_units[u].series = 1;
    plat::FormatText(g_units[u].name, sizeof g_units[u].name, "%02d", u);
    const int t = ++g_trainCount;
    Train& train = g_trains[t];
    InitTrain(&train);
    train.diagram = d;
    train.firstUnit = u;
    g_units[u].train = t;
    PlaceTrainOnRail(&train, rail);
    if (position >= 0) {
        train.headPosition = position;
        train.headPositionFine = position * 1024;
    }
    if (d > 0) g_diagrams[d].unit = u;
    train.event = d > 0 ? FirstDEvent(g_diagrams[d].events) : nullptr;
    UpdateTrainDisplayName(&train);
    return t;
}

// What a load leaves once the tables are filled: consist figures, run data, signals.
inline void Settle() {
    RecalcTrainPerformance();
    ResetRunData();
    UpdateSignals();
}

inline void FreeLine() {
    FreeTrainTable();
    g_trainCount = g_trainCapacity = 0;
    FreeUnitTable();
    g_unitCount = g_unitCapacity = 0;
    FreeDiagramTable();
    g_diagramCount = g_diagramCapacity = 0;
    FreeRailTable();
    g_railCount = 0;
    FreePRailTable();
    g_pRailCount = 0;
    FreeTargetTable();
    g_targetCount = 0;
    FreeStationTable();
    g_stationCount = 0;
    FreeRouteLeverTable();
    g_routeLeverCount = 0;
    FreeRouteButtonTable();
    g_routeButtonCount = 0;
    FreePointTable();
    g_pointCount = 0;
    DestroyDetailTable();
    FreeAllVelocityEntries();
    g_velocityCount = 0;
    FreeStopTimes();
    InitSeries(&g_series[1]);
    g_seriesCount = 0;
}

// Run records of every unit, as the logs read them.
inline std::vector<RunRecord> Records(int unit) {
    const RunRecord* begin = nullptr;
    const int n = UnitRunRecords(g_units[unit], &begin);
    return std::vector<RunRecord>(begin, begin + n);
}

// The test base: a line, a message list, the run state reset afterwards.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_messageList = &messages_;
        g_simStarted = g_simRunning = 0;
        g_simActive = 1;
        g_fastSimTarget = 0;
        g_timerEnabled = 1;
        g_simError = g_errorTrain = 0;
        g_autoMeasuring = 0;
    }
    void TearDown() override {
        RemoveHeadlessSimulationHooks();
        g_simControlHooks = SimulationControlHooks{};
        FreeLine();
        g_messageList = nullptr;
        g_simStarted = g_simRunning = 0;
        g_fastSimTarget = 0;
        g_simError = g_errorTrain = 0;
        g_useRandom = 1;
        for (LogEntry& e : g_logEntries) e = LogEntry{};
        g_logWritePos = nullptr;
        g_simTime = 0;
    }

    // Runs whole simulated seconds straight through the phases.
    void RunSeconds(int n, ViewManager* vm = nullptr) {
        for (int k = 0; k < n && !g_simError; ++k) RunSimulatedSecond(vm);
    }
    // Runs seconds until the condition holds (at most limit); false when it never did.
    template <class Cond>
    bool RunUntil(Cond cond, int limit, ViewManager* vm = nullptr) {
        for (int k = 0; k < limit; ++k) {
            if (cond()) return true;
            RunSimulatedSecond(vm);
            if (g_simError) return false;
        }
        return cond();
    }

    MessageList messages_;
};

}  // namespace simtest
