// A small line for the run-record and run-log tests: the three-station map, two diagrams (101M up
// to 西町, 202M down to 東町) with their train types, and one train made of unit 1. Units 2 and 3
// exist for consists of more units.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "model/dia_fixture.h"
#include "model/map_fixture.h"
#include "model/operation.h"
#include "model/run_record.h"
#include "services/run_state.h"

namespace runtest {

class RunLine : public ::testing::Test {
protected:
    void SetUp() override {
        maptest::BuildThreeStationMap();
        // Track names apart from the station names, so a log shows which one it took.
        for (int k = 1; k <= 3; ++k) {
            plat::CopyText(g_rails[2 * k - 1].shortName, "1番線");
            plat::CopyText(g_rails[2 * k].shortName, "2番線");
        }
        for (int i : {1, 2}) savedTypes_[i] = g_dTypes[i];
        g_dTypes[1] = DType{};
        plat::CopyText(g_dTypes[1].shortName, "普");
        plat::CopyText(g_dTypes[1].name, "普通");
        g_dTypes[2] = DType{};
        plat::CopyText(g_dTypes[2].shortName, "快");
        plat::CopyText(g_dTypes[2].name, "快速");

        AllocDiagramTable(4);
        // 101M: 東町 6:00:00 dep, 中町 6:05:00 arr / 6:05:30 dep, pass 6:06:40 on rail 9,
        // 西町 6:10:00 arr.
        diatest::SetEvents(1, 1,
                           {diatest::Ev(1, 21600, DEV_DEPARTURE), diatest::Ev(3, 21900, DEV_ARRIVAL),
                            diatest::Ev(3, 21930, DEV_DEPARTURE), diatest::Ev(9, 22000, DEV_PASS),
                            diatest::Ev(5, 22200, DEV_ARRIVAL)});
        SetNames(1, "101M", 1, "西町");
        // 202M: 西町 7:00:00 dep, 中町 7:05:00 operational stop, 東町 7:10:00 arr.
        diatest::SetEvents(2, 2,
                           {diatest::Ev(6, 25200, DEV_DEPARTURE), diatest::Ev(4, 25500, DEV_OPERATIONAL_STOP),
                            diatest::Ev(2, 25800, DEV_ARRIVAL)});
        SetNames(2, "202M", 2, "東町");
        g_diagrams[1].nextDiagram = 2;

        diatest::MakeUnits(3, {"A1", "B2", "C3"});
        AllocTrainTable(2);
        g_trainCount = 1;
        train_ = &g_trains[1];
        train_->diagram = 1;
        train_->firstUnit = 1;
        train_->headRail = 1;
        train_->event = &g_diagrams[1].events[0];
        train_->loadPercent = 42;
        g_units[1].train = 1;
        g_units[1].diagram = 1;

        g_simTime = 21600;
        g_fastSimTarget = 0;
        g_autoMeasuring = 0;
        g_resetRunTotalsHook = nullptr;
    }

    void TearDown() override {
        g_autoMeasuring = 0;
        g_resetRunTotalsHook = nullptr;
        for (LogEntry& e : g_logEntries) e = LogEntry{};
        g_logWritePos = nullptr;
        FreeTrainTable();
        g_trainCount = g_trainCapacity = 0;
        FreeUnitTable();
        g_unitCount = g_unitCapacity = 0;
        FreeDiagramTable();
        g_diagramCount = g_diagramCapacity = 0;
        for (int i : {1, 2}) g_dTypes[i] = savedTypes_[i];
        maptest::FreeMap();
        g_simTime = 0;
    }

    static void SetNames(int d, const char* number, int type, const char* dest) {
        plat::CopyText(g_diagrams[d].trainNumber, number);
        plat::CopyText(g_diagrams[d].destText, dest);
        g_diagrams[d].dType = type;
    }

    // Puts the train at event k of its diagram at time t, on that event's rail.
    void At(int k, int t) {
        const Diagram& d = g_diagrams[train_->diagram];
        train_->event = &d.events[k];
        train_->headRail = d.events[k].rail;
        g_simTime = t;
    }

    // Writes a record straight into a unit's buffer, as the recorder leaves it.
    static void Put(int unit, RunRecord r) {
        Unit& u = g_units[unit];
        if (!u.runBuffer) ResetUnitRunRecords(&u);
        *u.runWrite++ = r;
        if (u.runWrite == u.runBuffer + kRunBufferRecords) u.runWrite = u.runBuffer;
    }

    Train* train_ = nullptr;
    DType savedTypes_[3]{};
};

}  // namespace runtest
