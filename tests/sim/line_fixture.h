// A double-track line built in code for the braking, signal and consist tests.
//
//   forward line:   1 -> 2 -> ... -> n          (direction 1)
//   opposite line:  n+1 -> n+2 -> ... -> 2n     (direction 2)
//
// Rail i and rail 2n+1-i are the two directions of connection i (open, no point). Every rail
// is `length` metres long and has no signal until a test gives it one. Series 1 is `bodyLength`
// metres long; trains are made of one unit each.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "model/accident.h"
#include "model/detail.h"
#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "model/signal_set.h"
#include "model/station.h"
#include "model/train.h"
#include "sim/braking.h"
#include "sim/consist.h"
#include "services/run_state.h"
#include "sim/sim_error.h"

namespace linetest {

class Line : public ::testing::Test {
protected:
    void TearDown() override { Reset(); }

    static void Reset() {
        FreeRailTable();
        FreePRailTable();
        g_railCount = g_railCapacity = g_pRailCount = g_pRailCapacity = 0;
        FreeTrainTable();
        g_trainCount = g_trainCapacity = 0;
        FreeUnitTable();
        g_unitCount = g_unitCapacity = 0;
        FreePointTable();
        g_pointCount = g_pointCapacity = 0;
        FreeRouteLeverTable();
        g_routeLeverCount = g_routeLeverCapacity = 0;
        FreeAccidentSectionList(g_accidentRails, g_accidentRailCapacity);
        g_accidentRailCount = g_accidentRailCapacity = 0;
        FreeDiagramTable();
        g_diagramCount = g_diagramCapacity = 0;
        FreeStationTable();
        g_stationCount = 0;
        FreeAllVelocityEntries();
        g_velocityCount = 0;
        DestroyDetailTable();
        for (Series& s : g_series) InitSeries(&s);
        g_seriesCount = 0;
        ResetSignalSets();
        g_mapSetting = MapSetting{};
        g_simError = g_errorTrain = 0;
        g_defaultBrakeRate = 0;
        g_simTime = 0;
        InvalidateBrakingIndexes();
    }

    // The line of n rails a direction, each `length` metres, speed limit `speed` (0 = MaxSpeed).
    void Build(int n, int length, int speed = 0) {
        n_ = n;
        g_mapSetting = MapSetting{};
        g_mapSetting.MaxSpeed = 120;
        g_mapSetting.SignalVersion = 1114;
        AllocRailTable(2 * n);
        g_railCount = 2 * n;
        AllocPRailTable(n);
        g_pRailCount = n;
        for (int i = 1; i <= 2 * n; ++i) {
            Rail& r = g_rails[i];
            r.direction = i <= n ? 1 : 2;
            r.length = length;
            r.speedLimit = speed;
            r.nextRail = (i == n || i == 2 * n) ? 0 : i + 1;
            r.prevRail = (i == 1 || i == n + 1) ? 0 : i - 1;
            r.twinRail = 2 * n + 1 - i;
            r.pRail = i <= n ? i : 2 * n + 1 - i;
        }
        for (int p = 1; p <= n; ++p) {
            g_pRails[p].railA = p;
            g_pRails[p].railB = 2 * n + 1 - p;
            g_pRails[p].open = 1;
        }
    }

    int Twin(int i) const { return 2 * n_ + 1 - i; }

    static void Signals(int set, std::initializer_list<int> rails) {
        for (int r : rails) g_rails[r].signalSet = set;
    }

    // Set `set` with runs given from the highest down: {lowest speed, aspect behind}.
    static void MakeSet(int set, std::initializer_list<std::pair<int, int>> runs) {
        SignalSetFiller filler;  // not Begin: that would clear the sets made before
        for (const auto& run : runs) filler.Row(set, run.first, run.second, 0, 0, 0, "", "");
        if (set > g_signalSetCount) g_signalSetCount = set;
    }

    // Every speed shows itself: the index a lookup used is the aspect it returns.
    static void MakeIdentitySet(int set) {
        for (int v = 0; v < kSignalSpeeds; ++v) g_signalSetTable[set][v] = SignalSetEntry{v, kSignalTopSpeed, 0, 0};
    }

    // Series 1 (and more on request) with a body length and brakes in fine km/h/s.
    static void MakeSeries(int s, int bodyLength, int brake = 3072) {
        InitSeries(&g_series[s]);
        g_series[s].length = bodyLength;
        g_series[s].cars = 4;
        g_series[s].atcBrake = brake;
        for (int& b : g_series[s].serviceBrake) b = brake;
        g_series[s].emergencyBrake = brake + 1024;
        if (s > g_seriesCount) g_seriesCount = s;
    }

    // n trains, unit i of series 1 for train i, none placed yet.
    static void MakeTrains(int n) {
        AllocUnitTable(n);
        g_unitCount = n;
        AllocTrainTable(n);
        g_trainCount = n;
        for (int i = 1; i <= n; ++i) {
            g_units[i].series = 1;
            g_units[i].train = i;
            g_trains[i].firstUnit = i;
            g_trains[i].atcBrake = g_series[1].atcBrake;
            for (int k = 0; k < 3; ++k) g_trains[i].serviceBrake[k] = g_series[1].serviceBrake[k];
        }
    }

    static Train& Place(int train, int rail, int position, int speedKmh = 0) {
        Train& t = g_trains[train];
        t.headRail = rail;
        t.headPosition = position;
        t.headPositionFine = position * 1024;
        t.speed = speedKmh;
        t.speedFine = t.prevSpeedFine = speedKmh * 1024;
        return t;
    }

    static void AddDetail(int rail, int start, int end, int limit, int gradient = 0, int radius = 0) {
        if (!g_detailTable) RecreateDetailTable(0);
        g_detailTable->Put(Detail{rail, start, end, limit, gradient, radius});
    }

    int n_ = 0;
};

}  // namespace linetest
