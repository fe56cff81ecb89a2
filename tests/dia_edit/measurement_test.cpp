// Running times measured by the simulation on the straight three-station line.
#include <gtest/gtest.h>

#include "app/dia_edit/dia_edit_controller.h"
#include "model/event_routing.h"
#include "platform/sys/message_box.h"
#include "services/busy_lock.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/sim_error.h"
#include "sim/sim_line_fixture.h"

namespace {

using namespace simtest;

// Measures on a line built anew for each test, with velocity type 1 bound to series 1 and
// departures counted from five o'clock. The address of window_ serves as the owner's handle, and
// message boxes are recorded instead of shown.
class Measurement : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        BuildLine();
        g_velocities[1].measuringSeries = 1;
        t0_ = 5 * 3600;
    }
    void TearDown() override {
        // The lock is reached through a global pointer, so it is cleared here lest a later test
        // meet one left over from this fixture.
        g_busyLock = nullptr;
        SimTest::TearDown();
    }
    // Station 1 -> 2 (stop) -> 3, the times after the start unset.
    int AddUntimedDia() {
        // A time of 0 means not set. Only the first departure has one, so everything after it
        // depends on the measurement.
        return AddDiagram("101", {DEvent{PlatformRail(1), t0_, DEV_DEPARTURE}, DEvent{PlatformRail(2), 0, DEV_ARRIVAL},
                                  DEvent{PlatformRail(2), 0, DEV_DEPARTURE}, DEvent{PlatformRail(3), 0, DEV_ARRIVAL}});
    }
    PtrIntPair Owner() { return PtrIntPair(&window_, kKindDiaEditWindow); }

    int t0_ = 0;
    int window_ = 0;
    plat::ScriptedMessageBoxes boxes_;
    DiaEditController controller_{nullptr, nullptr};
};

TEST_F(Measurement, MeasureAndSetLearnsTheRunningTimesAndRestoresTheRest) {
    const int d = AddUntimedDia();
    // A second dia with a train of its own gives the restoring something to prove: the measurement
    // has to set both aside and bring them back.
    const int other = AddDiagram("201", {DEvent{PlatformRail(1), t0_ + 3000, DEV_DEPARTURE}, DEvent{PlatformRail(3), t0_ + 3300, DEV_ARRIVAL}});
    AddTrain(other, PlatformRail(1));
    Settle();
    const int clock = g_simTime;
    controller_.AutoMeasureAndSet(d, Owner());
    // The text after << is evaluated only when the check fails, so shown()[0] is not read from an
    // empty list.
    EXPECT_TRUE(boxes_.shown().empty()) << boxes_.shown()[0].text;
    EXPECT_EQ(AllTimesSet(d), 1);
    const int toSecond = LookupRequireTime(PlatformRail(1), PlatformRail(2), DEV_ARRIVAL, 1);
    const int toThird = LookupRequireTime(PlatformRail(2), PlatformRail(3), DEV_ARRIVAL, 1);
    EXPECT_GT(toSecond, 0);
    EXPECT_GT(toThird, 0);
    EXPECT_EQ(toSecond % g_diaSetting.unit, 0);  // rounded up to the time unit
    const DEvent* ev = g_diagrams[d].events;
    // The times form a chain from the fixed start: arrival is departure plus running time, the
    // next departure is that arrival plus the standard stop, and so on to station 3.
    EXPECT_EQ(ev[1].time, t0_ + toSecond);
    EXPECT_EQ(ev[2].time, ev[1].time + g_diaSetting.standard);
    EXPECT_EQ(ev[3].time, ev[2].time + toThird);
    // Everything else is as it was: one train on its own dia, the clock, no measuring state.
    EXPECT_EQ(g_trainCount, 1);
    EXPECT_EQ(g_trains[1].diagram, other);
    EXPECT_EQ(g_unitCount, 1);
    EXPECT_EQ(g_diagramCount, 2);
    EXPECT_EQ(g_simTime, clock);
    EXPECT_EQ(g_autoMeasuring, 0);
}

// Differs from an all-timed dia with stored running times: here the sections have none, so the dia
// still counts as one to be measured.
TEST_F(Measurement, HandTimesWithoutRunningTimesAreMeasuredAndSet) {
    // Every time entered by hand, no running time stored: the times stay until measured.
    const int d = AddDiagram("101", {DEvent{PlatformRail(1), t0_, DEV_DEPARTURE}, DEvent{PlatformRail(2), t0_ + 500, DEV_ARRIVAL},
                                      DEvent{PlatformRail(2), t0_ + 545, DEV_DEPARTURE}, DEvent{PlatformRail(3), t0_ + 1100, DEV_ARRIVAL}});
    Settle();
    // With no running time to work from, the recomputation has to leave the arrival at t0_ + 1100
    // as entered.
    controller_.RecomputeDiaTimes(d, 0);
    EXPECT_EQ(g_diagrams[d].events[3].time, t0_ + 1100);
    controller_.AutoMeasureAndSet(d, Owner());
    const int toSecond = LookupRequireTime(PlatformRail(1), PlatformRail(2), DEV_ARRIVAL, 1);
    const int toThird = LookupRequireTime(PlatformRail(2), PlatformRail(3), DEV_ARRIVAL, 1);
    // A zero from the lookup means that nothing is stored for the section, which would make the
    // comparisons below meaningless.
    ASSERT_GT(toSecond, 0);
    ASSERT_GT(toThird, 0);
    EXPECT_EQ(g_diagrams[d].events[1].time, t0_ + toSecond);
    // Checked against the departure actually in the list, since the stop before it may have moved
    // with the earlier arrival.
    EXPECT_EQ(g_diagrams[d].events[3].time, g_diagrams[d].events[2].time + toThird);
}

TEST_F(Measurement, AStuckTrainEndsTheRunRestoresTheTablesAndKeepsWhatWasLearnt) {
    // The series cannot run under the second block's electrification: the train never gets past
    // station 2.
    g_series[1].electrification[4] = 0;
    g_pRails[PlatformRail(2) + 1].electrification = 4;
    g_mapSetting.ElectriType = 2;  // managed per track
    const int d = AddUntimedDia();
    Settle();
    const int clock = g_simTime;
    // The return value 1 says that the measurement was carried out, not that it reached the end;
    // the failure is told only by the message box.
    ASSERT_EQ(controller_.AutoMeasure(d, nullptr, nullptr, Owner()), 1);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "計測エラー");
    EXPECT_EQ(boxes_.shown()[0].text,
              "計測に失敗しました。\n\n電化方式が違います。\nこの速度種別に設定されている形式では進入できません。\n\n線路4\n");
    // The first section was completed before the train got stuck, so its running time is kept,
    // while the second stays at 0.
    EXPECT_GT(LookupRequireTime(PlatformRail(1), PlatformRail(2), DEV_ARRIVAL, 1), 0);
    EXPECT_EQ(LookupRequireTime(PlatformRail(2), PlatformRail(3), DEV_ARRIVAL, 1), 0);
    EXPECT_EQ(g_trainCount, 0);
    EXPECT_EQ(g_unitCount, 0);
    EXPECT_EQ(g_diagramCount, 1);
    EXPECT_EQ(g_simTime, clock);
    EXPECT_EQ(g_autoMeasuring, 0);
    EXPECT_EQ(g_diagrams[d].events[1].time, 0);  // AutoMeasure itself sets no time
}

TEST_F(Measurement, AnAllTimedDiaIsNotMeasured) {
    const int d = AddDiagram("101", {DEvent{PlatformRail(1), t0_, DEV_DEPARTURE}, DEvent{PlatformRail(3), t0_ + 400, DEV_ARRIVAL}});
    // The stored 300 differs from the 400 in the list, so the result shows which of them was used:
    // the arrival moves to t0_ + 300 without any measuring run.
    StoreRequireTime(PlatformRail(1), PlatformRail(3), DEV_ARRIVAL, 1, 300);
    Settle();
    controller_.AutoMeasureAndSet(d, Owner());
    EXPECT_EQ(g_diagrams[d].events[1].time, t0_ + 300);
    // Still nothing stored for this section, so no train was sent over the line to learn it.
    EXPECT_EQ(LookupRequireTime(PlatformRail(1), PlatformRail(2), DEV_ARRIVAL, 1), 0);
}

// A dia edit window that notes what the tables held when it was last drawn.
class DrawnTables : public DiaEditWindowBase {
public:
    void* WindowHandle() override { return this; }
    // Each drawing overwrites the values of the one before, so after a run they tell what the last
    // drawing saw.
    void Redraw() override {
        ++redraws;
        trains = g_trainCount;
        measuring = g_autoMeasuring;
    }
    int GetDia() override { return 0; }
    void AutoMeasureAndSet() override {}
    void SwitchPoint(int) override {}
    void ShowDia(int) override {}
    int BeginEdit(int) override { return 0; }
    int BeginReplace(Diagram*, int, int, int) override { return 0; }
    // The -1 cannot be mistaken for a drawn value: a window that was never drawn fails the checks
    // for 2 trains and for measuring 0.
    int redraws = 0, trains = -1, measuring = -1;
};

TEST_F(Measurement, TheWindowsAreDrawnAgainFromTheRestoredTables) {
    // The running-time dialog measures and reopens at once: what the windows show meanwhile is
    // the line as it is, not the measuring train alone.
    const int d = AddUntimedDia();
    const int other = AddDiagram("201", {DEvent{PlatformRail(1), t0_ + 3000, DEV_DEPARTURE}, DEvent{PlatformRail(3), t0_ + 3300, DEV_ARRIVAL}});
    AddTrain(other, PlatformRail(1));
    // Two trains are needed here: with a single one, the restored table would have the same count
    // as the table holding just the measuring train.
    AddTrain(other, PlatformRail(3));
    Settle();
    ASSERT_EQ(g_trainCount, 2);
    ViewManager vm(nullptr, nullptr, nullptr);
    DrawnTables window;
    vm.SetDiaEditWindow(&window);
    DiaEditController controller(nullptr, &vm);
    controller.SetWindows(nullptr, &window, nullptr);
    // Drawn in the middle of the run: the measuring train alone.
    controller.measurementYield = [&] { vm.RedrawAllViews(); };
    ASSERT_EQ(controller.AutoMeasure(d, nullptr, nullptr, Owner()), 1);
    EXPECT_TRUE(boxes_.shown().empty()) << boxes_.shown()[0].text;
    ASSERT_GT(window.redraws, 0);
    // The drawings during the run saw one train, so a 2 here requires another drawing after the
    // tables were restored.
    EXPECT_EQ(window.trains, 2);
    EXPECT_EQ(window.measuring, 0);
    // The window is declared after the view manager and so destroyed before it; the pointer is
    // taken back first.
    vm.SetDiaEditWindow(nullptr);
}

TEST_F(Measurement, RefusalsChangeNothing) {
    const int d = AddUntimedDia();
    Settle();
    // Up to an entry right after an arrival.
    EXPECT_EQ(controller_.AutoMeasure(d, nullptr, &g_diagrams[d].events[2], Owner()), 0);
    // Without a velocity type.
    g_diagrams[d].velocity = 0;
    EXPECT_EQ(controller_.AutoMeasure(d, nullptr, nullptr, Owner()), 0);
    // One box after two refusals: the first, for the entry following an arrival, is silent, and
    // only the missing velocity type is reported.
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "速度種別が設定されていません。\n");
    EXPECT_EQ(LookupRequireTime(PlatformRail(1), PlatformRail(2), DEV_ARRIVAL, 1), 0);
}

// An error raised while the measuring train runs belongs to the measurement: the run comes back
// without it, so that its next second does not report it against the run's own train 1.
TEST_F(Measurement, AnErrorOfTheMeasuringTrainStaysWithTheMeasurement) {
    const int d = AddUntimedDia();
    Settle();
    // Starting from no error makes the zero at the end meaningful.
    ASSERT_EQ(g_simError, 0);
    int raised = 0;
    controller_.measurementYield = [&] {
        // Train 1 is the measuring train at this moment, but the same number belongs to another
        // train, or to none, once the tables are back.
        RaiseSimError(1);
        ++raised;
    };
    controller_.AutoMeasure(d, nullptr, nullptr, Owner());
    // The hook refers to the local counter, while the controller lives on in the fixture, so it is
    // removed before the test returns.
    controller_.measurementYield = nullptr;
    ASSERT_GT(raised, 0);
    EXPECT_EQ(g_simError, 0);
    EXPECT_EQ(g_errorTrain, 0);
}

TEST_F(Measurement, APlannedWaitAtAStopIsNotBeingStuck) {
    // Ten minutes at station 2 by the timetable: standing still there is no failure.
    const int d = AddDiagram("101", {DEvent{PlatformRail(1), t0_, DEV_DEPARTURE}, DEvent{PlatformRail(2), 0, DEV_ARRIVAL},
                                      DEvent{PlatformRail(2), t0_ + 900, DEV_DEPARTURE}, DEvent{PlatformRail(3), 0, DEV_ARRIVAL}});
    Settle();
    ASSERT_EQ(controller_.AutoMeasure(d, &g_diagrams[d].events[0], &g_diagrams[d].events[3], Owner()), 1);
    EXPECT_TRUE(boxes_.shown().empty()) << boxes_.shown()[0].text;
    // The section beyond station 2 can only be learnt if the train was allowed to wait out its
    // time and then depart.
    EXPECT_GT(LookupRequireTime(PlatformRail(2), PlatformRail(3), DEV_ARRIVAL, 1), 0);
}

TEST_F(Measurement, TheOwnersCaptionCountsTheMinutesPast99) {
    // A wait of 110 minutes at station 2 by the timetable.
    const int d = AddDiagram("101", {DEvent{PlatformRail(1), t0_, DEV_DEPARTURE}, DEvent{PlatformRail(2), 0, DEV_ARRIVAL},
                                      DEvent{PlatformRail(2), t0_ + 6600, DEV_DEPARTURE}, DEvent{PlatformRail(3), 0, DEV_ARRIVAL}});
    Settle();
    int mainWindow = 0;
    // A controller with a main window of its own, so that the captions of main window and owner
    // can be told apart by handle.
    DiaEditController controller(&mainWindow, nullptr);
    std::vector<std::string> owner, main;
    WindowOps ops;
    ops.setCaption = [&](void* window, const char* text) {
        if (window == &window_) owner.push_back(text);
        if (window == &mainWindow) main.push_back(text);
    };
    // The window operations are global: the previous set is kept and put back after the run, since
    // the lambda refers to local lists.
    WindowOps previous = SetWindowOps(ops);
    ASSERT_EQ(controller.AutoMeasure(d, &g_diagrams[d].events[0], &g_diagrams[d].events[3], Owner()), 1);
    SetWindowOps(previous);
    ASSERT_GE(owner.size(), 100u);
    // The owner's caption changes once per simulated minute, so entry n shows minute n + 1: entry
    // 99 reads 100:00, with the minutes neither cut to two digits nor carried into hours.
    EXPECT_EQ(owner[0], "自動計測中　101　01:00");
    EXPECT_EQ(owner[99], "自動計測中　101　100:00");
    ASSERT_GE(main.size(), 3u);
    EXPECT_EQ(main.front(), "自動計測中　101");
    // A search from the end limited to position 0 tests for a prefix. The main window is updated
    // in steps of ten minutes, and what follows the time is left open here.
    EXPECT_EQ(main[1].rfind("自動計測中　101　10:00　", 0), 0u);
    EXPECT_EQ(main.back(), "自動計測終了　101");
}

TEST_F(Measurement, AfterSixHoursTheRunEndsWithTheTimeoutAndKeepsWhatWasLearnt) {
    // The departure lies 30000 seconds after the start, or 8:20:00, beyond the limit of six hours
    // (21600 seconds), so the run times out during the planned wait.
    const int d = AddDiagram("101", {DEvent{PlatformRail(1), t0_, DEV_DEPARTURE}, DEvent{PlatformRail(2), 0, DEV_ARRIVAL},
                                      DEvent{PlatformRail(2), t0_ + 30000, DEV_DEPARTURE}, DEvent{PlatformRail(3), 0, DEV_ARRIVAL}});
    Settle();
    const int clock = g_simTime;
    ASSERT_EQ(controller_.AutoMeasure(d, &g_diagrams[d].events[0], &g_diagrams[d].events[3], Owner()), 1);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "計測に失敗しました。\nタイムアウトです。\n");
    EXPECT_EQ(boxes_.shown()[0].caption, "計測エラー");
    // The arrival at station 2 came before the timeout, so that section's time survives while
    // clock and trains are restored.
    EXPECT_GT(LookupRequireTime(PlatformRail(1), PlatformRail(2), DEV_ARRIVAL, 1), 0);
    EXPECT_EQ(g_simTime, clock);
    EXPECT_EQ(g_trainCount, 0);
}

TEST_F(Measurement, ARedrawDuringTheMeasurementDoesNotStartAnother) {
    const int d = AddUntimedDia();
    Settle();
    // The -1 lets the later check tell a refused inner call, which returns 0, from one that was
    // never made.
    int yields = 0, inner = -1;
    controller_.measurementYield = [&] {
        ++yields;
        // Calls back into the same controller from inside its own run, as a redraw could; the
        // inner call must return 0 and leave the outer measurement going.
        inner = controller_.AutoMeasure(d, nullptr, nullptr, Owner());
        EXPECT_TRUE(controller_.measuring());
    };
    EXPECT_EQ(controller_.AutoMeasure(d, nullptr, nullptr, Owner()), 1);
    EXPECT_GT(yields, 0);
    EXPECT_EQ(inner, 0);
    // Both the controller's own state and the global flag have to be released, or every later
    // measurement would be refused.
    EXPECT_FALSE(controller_.measuring());
    EXPECT_EQ(g_autoMeasuring, 0);
}

TEST_F(Measurement, OldDataSeriesNumbersBecomeTheVelocityTypeThatMeasuresThem) {
    // The series index stands where the velocity type belongs; it may exceed the 50 slots.
    const int d = AddDiagram("101", {DEvent{PlatformRail(1), t0_, DEV_DEPARTURE}, DEvent{PlatformRail(3), t0_ + 400, DEV_ARRIVAL}});
    const int e = AddDiagram("102", {DEvent{PlatformRail(1), t0_, DEV_DEPARTURE}, DEvent{PlatformRail(3), t0_ + 400, DEV_ARRIVAL}});
    // Running times are stored under velocity types 1 and 2, so both dias have what they need
    // whichever type they end up with.
    StoreRequireTime(PlatformRail(1), PlatformRail(3), DEV_ARRIVAL, 1, 300);
    StoreRequireTime(PlatformRail(1), PlatformRail(3), DEV_ARRIVAL, 2, 300);
    const int t = AddTrain(d, PlatformRail(1));
    const int u = AddTrain(e, PlatformRail(3));
    InitVelocity(&g_velocities[2]);
    g_velocities[2].measuringSeries = 60;
    g_velocityCount = 2;
    // The number is found by way of the dia's train and its first unit: series 60 matches the
    // measuringSeries of velocity type 2, so dia d gets 2. Series 99 matches none, and dia e stays
    // at 1.
    g_units[g_trains[t].firstUnit].series = 60;
    g_units[g_trains[u].firstUnit].series = 99;  // no velocity type measures it
    controller_.AutoMeasureAllDias(Owner());
    EXPECT_EQ(g_diagrams[d].velocity, 2);
    EXPECT_EQ(g_diagrams[e].velocity, 1);
    // Both units return to an existing series before the fixture is torn down.
    g_units[g_trains[t].firstUnit].series = 1;
    g_units[g_trains[u].firstUnit].series = 1;
}

}  // namespace
