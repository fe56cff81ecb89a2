// The running line of running_line.h as a test fixture, for the snapshot and rollback tests. The
// state text of a fresh capture is the fingerprint the tests compare.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/accident.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "services/shell_settings.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "storage/rollback.h"
#include "storage/snapshot.h"
#include "running_line.h"
#include "storage_fixture.h"

namespace snaptest {

// The text form of a snapshot, as a string ("\n" line ends).
inline std::string SnapshotText(const Snapshot* s) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    EXPECT_EQ(1, WriteSnapshotFile(f, s));
    std::fclose(f);
    std::string out(data, size);
    std::free(data);
    return out;
}

// The live running state as the text of a fresh capture.
inline std::string StateText() {
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    std::string text = SnapshotText(s);
    DestroySnapshot(s);
    return text;
}

// Changes something in every table a snapshot covers.
inline void ChangeEverything() {
    g_simTime = 31234;
    if (g_rollbackStack) g_rollbackStack->signalStopSeconds += 100;
    g_trains[1].event = g_diagrams[1].events + 4;
    g_trains[1].speed = 60;
    g_trains[1].stationPassengers[3] = 0;
    g_trains[2].diagram = -2;
    plat::CopyText(g_trains[2].displayName, "変更");
    GrowTrainTable(5);
    g_trainCount = 5;
    g_trains[5].diagram = 3;
    AddRunRecord(g_units[1], 1, DEV_DEPARTURE, 3, 30090, 30120);
    g_units[2].runWrite = g_units[2].runBuffer;
    g_units[3].diagram = 3;
    const int d = AllocDiagramSlot();
    SetEvents(d, 2, {{2, 31000, DEV_DEPARTURE}, {4, 31200, DEV_ARRIVAL}});
    g_diagramCount = d;
    g_diagrams[1].events[2].time = 30111;
    FreeDEventList(&g_diagrams[3]);
    g_points[1].orderCursor = g_points[1].orderList + 2;
    g_points[1].position = 0;
    g_points[1].requestState[2] = 3;
    RemovePointOrderAt(1, 0);
    g_routeLevers[1].setButton = 0;
    g_routeButtons[2].lever = 0;
    g_stations[2].waiting[3] = 999;
    g_stations[2].groupWaiting[2][1] = 5;
    g_stations[2].surgeMark = 0;
    g_rails[3].occupant = 0;
    g_rails[4].aspect = 3;
    g_pRails[2].routeLock = 0;
    DeleteAccidentBetweenAt(1);
    GrowAccidentTargetList(g_accidentUnits, g_accidentUnitCapacity, 3);
    g_accidentUnitCount = 2;
    g_accidentUnits[2].unit = 1;
    SetTexts(g_accidentPoints[1].texts, "復旧");
}

class RunStateTest : public storage_test::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        InitRollbackStack(&stack_);
        // Points are taken whatever memory the machine has free just now.
        stack_.MinAvailPhys = stack_.MinAvailPageFile = 0;
        stack_.signalStopSeconds = 5;
        stack_.terminalDelaySeconds = 7;
        g_rollbackStack = &stack_;
        g_messageList = &messages_;
        BuildRunningLine();
    }
    void TearDown() override {
        FreeRollbackStack(&stack_);
        g_rollbackStack = nullptr;
        g_messageList = nullptr;
        g_resetRunTotalsHook = nullptr;
        g_backupSettingsFileHook = nullptr;
        g_recalcTrainPerformanceHook = nullptr;
        FreeRunningLine();
        StorageTest::TearDown();
    }

    RollbackStack stack_{};
    MessageList messages_;
};

}  // namespace snaptest
