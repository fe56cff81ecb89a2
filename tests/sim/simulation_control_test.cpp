// Start, stop, fast simulation and Initialize State, with the one-time work of the first start.
#include <gmock/gmock.h>

#include "sim/sim_control_fixture.h"
#include "model/dia_type.h"
#include "model/series.h"
#include "sim/consist.h"
#include "sim/simulation_control.h"
#include "sim/passenger_flow.h"
#include "sim/passenger_routes.h"
#include "sim/train_state.h"
#include "storage/load_checks.h"

namespace {

using simtest::ControlTest;
using simtest::kDeparture;
using ::testing::ElementsAre;

using SimulationControl = ControlTest;

TEST_F(SimulationControl, TheFirstStartDoesTheOneTimeWorkAndSetsTheClockGoing) {
    BackupOn();
    vm_.StartSimulation(&owner_);
    EXPECT_EQ(1, g_simStarted);
    EXPECT_EQ(1, g_simRunning);
    EXPECT_EQ(1, g_simActive);
    ASSERT_NE(nullptr, g_initialData);
    EXPECT_EQ(g_trainCount, g_initialTrainCount);
    EXPECT_EQ(g_diagramCount, g_initialDiagramCount);
    // The crash backup in both forms, and its name in the settings.
    EXPECT_NE("<missing>", temp_.Read("back.kqp"));
    EXPECT_NE("<missing>", temp_.Read("back.kqb"));
    EXPECT_EQ(temp_.In("back.kqb"), Ini("BackupFile", "kqb"));
    EXPECT_EQ("", Ini("BackupFile", "stack"));
    // Fresh run records and a new warning log naming the map.
    ASSERT_NE(nullptr, g_units[1].runBuffer);
    EXPECT_EQ(g_units[1].runBuffer, g_units[1].runWrite);
    EXPECT_EQ(0u, temp_.Read("warning.log").find("マップ名："));
    EXPECT_EQ("シミュレート開始", title_.caption());
    EXPECT_TRUE(boxes_.shown().empty());
}

// The backup of an earlier run still lies in the temp folder; this run's cannot be written (its
// text is in the way as a folder). The settings must not name the old file as this run's backup.
TEST_F(SimulationControl, ABackupThatCannotBeWrittenIsNotNamedInTheSettings) {
    BackupOn();
    temp_.Write("back.kqb", "an earlier run's backup");
    plat::WritePrivateProfileString("BackupFile", "kqb", temp_.In("back.kqb").c_str(), ini_.c_str());
    ASSERT_TRUE(plat::CreateFolder(temp_.In("back.kqp").c_str()));
    vm_.StartSimulation(&owner_);
    EXPECT_EQ(1, g_simStarted);
    ASSERT_EQ(1u, boxes_.shown().size());
    EXPECT_EQ("ファイル書き込みエラー", boxes_.shown()[0].caption);
    EXPECT_EQ("an earlier run's backup", temp_.Read("back.kqb"));
    EXPECT_EQ("", Ini("BackupFile", "kqb"));
    EXPECT_EQ("", Ini("BackupFile", "stack"));
}

TEST_F(SimulationControl, StopAndStartAgainRepeatNoneOfTheFirstStartWork) {
    BackupOn();
    vm_.StartSimulation(&owner_);
    const Snapshot* initial = g_initialData;
    std::remove((temp_.Os() + "/back.kqb").c_str());
    vm_.StopSimulation(&owner_);
    EXPECT_EQ(0, g_simRunning);
    EXPECT_EQ(1, g_simStarted);
    vm_.StartSimulation(&owner_);
    EXPECT_EQ(1, g_simRunning);
    EXPECT_EQ(initial, g_initialData);
    EXPECT_EQ("<missing>", temp_.Read("back.kqb"));
}

TEST_F(SimulationControl, WithoutTheBackupOptionNoBackupIsWrittenAndTheSettingsAreLeftAlone) {
    vm_.StartSimulation(&owner_);
    EXPECT_EQ(1, g_simStarted);
    EXPECT_EQ("<missing>", temp_.Read("back.kqb"));
    EXPECT_EQ("<missing>", temp_.Read("qvex.ini"));
}

TEST_F(SimulationControl, TheOpenDiaEditWindowRefusesStartStopAndFastSimulation) {
    vm_.StartSimulation(&owner_);
    apptest::FakeDiaEdit diaEdit(&log_);
    vm_.SetDiaEditWindow(&diaEdit);
    targetTime_ = kDeparture + 600;
    vm_.StopSimulation(&owner_);
    vm_.StartFastSimulation(&owner_);
    vm_.SetRunFlags(1, 0);
    vm_.StartSimulation(&owner_);
    ASSERT_EQ(3u, boxes_.shown().size());
    for (const auto& b : boxes_.shown()) {
        EXPECT_EQ("操作順序エラー", b.caption);
        EXPECT_EQ(&owner_, b.owner);
    }
    EXPECT_EQ(0, g_simRunning);
    EXPECT_EQ(0, g_fastSimTarget);
    vm_.SetDiaEditWindow(nullptr);
}

TEST_F(SimulationControl, BeforeTheFirstStartTheOpenWindowsOfTheTimetableAreClosed) {
    apptest::FakeDiaEdit diaEdit(&log_);
    apptest::FakeTimetable timetable(&log_);
    apptest::FakePassengerEdit passengers(&log_, "passengerEdit");
    vm_.SetDiaEditWindow(&diaEdit);
    vm_.SetTimetableWindow(&timetable);
    vm_.SetPassengerEditWindow(&passengers);
    vm_.StartSimulation(&owner_);
    EXPECT_THAT(posted_, ElementsAre("main 0x513", "main 0x528", "main 0x504"));
    vm_.SetDiaEditWindow(nullptr);
    vm_.SetTimetableWindow(nullptr);
    vm_.SetPassengerEditWindow(nullptr);
}

TEST_F(SimulationControl, AWindowAtWorkRefusesTheStart) {
    lock_.Begin(kKindDiagramWindow);
    vm_.StartSimulation(&owner_);
    lock_.End();
    ASSERT_EQ(1u, boxes_.shown().size());
    EXPECT_EQ("操作エラー", boxes_.shown()[0].caption);
    EXPECT_EQ(0, g_simStarted);
    EXPECT_EQ(0, g_simRunning);
}

// The series brakes too weakly for the signals: Abort and a cancelled Retry keep the
// simulation from starting, a confirmed Retry and Ignore let it start.
TEST_F(SimulationControl, TheDecelerationCheckAsksAboutAWeakSeries) {
    struct Case {
        int answer;
        bool dialogConfirms;
        int started;
    };
    for (const Case c : {Case{plat::IDABORT, false, 0}, Case{plat::IDRETRY, false, 0}, Case{plat::IDRETRY, true, 1},
                         Case{plat::IDIGNORE, false, 1}}) {
        SCOPED_TRACE(c.answer);
        g_simStarted = 0;
        vm_.SetRunFlags(1, 0);
        boxes_.Clear();
        g_series[1].atcBrake = 2900;  // HandleATC 2.80 km/h/s is 2867, less than 98 below it
        int dialogs = 0;
        shell_.safetyDeviceDialog = [&](void*, MapSetting* m) {
            ++dialogs;
            EXPECT_EQ(&g_mapSetting, m);
            return c.dialogConfirms ? 1 : 0;
        };
        boxes_.Answer(c.answer);
        vm_.StartSimulation(&owner_);
        ASSERT_EQ(1u, boxes_.shown().size());
        EXPECT_EQ("設定値確認", boxes_.shown()[0].caption);
        EXPECT_EQ(plat::MB_ABORTRETRYIGNORE, boxes_.shown()[0].type & plat::MB_TYPEMASK);
        EXPECT_EQ(c.answer == plat::IDRETRY ? 1 : 0, dialogs);
        EXPECT_EQ(c.started, g_simStarted);
        EXPECT_EQ(c.started, g_simRunning);
    }
}

// Series 1 and a kept copy of it, both braking too weakly for HandleATC 2.80 km/h/s (2867).
void TwoWeakSeries() {
    g_series[1].atcBrake = 2900;
    CopySeries(&g_series[2], &g_series[1]);
    g_series[2].useCount = 0;
    g_series[2].keepCount = 1;
    g_seriesCount = 2;
}

// The deceleration a confirmed Retry sets in the safety device dialog is the one the series after
// it are judged by: a second weak series that brakes enough for it is not asked about.
TEST_F(SimulationControl, TheDecelerationCheckGoesOnWithTheDecelerationTheRetrySet) {
    TwoWeakSeries();
    shell_.safetyDeviceDialog = [](void*, MapSetting* m) {
        m->HandleATC = 200;  // 2048: 98 and more below both series
        return 1;
    };
    boxes_.Answer(plat::IDRETRY);
    boxes_.SetDefaultAnswer(plat::IDABORT);
    vm_.StartSimulation(&owner_);
    ASSERT_EQ(1u, boxes_.shown().size());
    EXPECT_NE(std::string::npos, boxes_.shown()[0].text.find("1000系の減速度"));
    EXPECT_EQ(1, g_simStarted);
}

// The signal settings a confirmed Retry changed are saved with the dia: stopping the start at the
// next weak series keeps them, and a quit must ask about them.
TEST_F(SimulationControl, SignalSettingsChangedByARetryMarkTheDataModified) {
    TwoWeakSeries();
    shell_.safetyDeviceDialog = [](void*, MapSetting* m) {
        m->HandleATC = 279;  // 2856: still less than 98 below both series
        return 1;
    };
    g_dataModified = 0;
    boxes_.Answer(plat::IDRETRY);
    boxes_.Answer(plat::IDABORT);
    vm_.StartSimulation(&owner_);
    ASSERT_EQ(2u, boxes_.shown().size());
    EXPECT_EQ(0, g_simStarted);
    EXPECT_EQ(279, g_mapSetting.HandleATC);
    EXPECT_EQ(1, g_dataModified);
}

// The signal conversion of an old map opens the safety device dialog on a deceleration taken from
// the trains' brakes, which it learns through the hooks the simulation installs.
TEST_F(SimulationControl, TheSignalConversionProposesTheDecelerationOfTheTrainsBrakes) {
    const MapSetting savedMap = g_mapSetting;
    const int savedRate = g_defaultBrakeRate;
    g_defaultBrakeRate = 3 * 1024;
    g_mapSetting.SignalVersion = 1041;
    g_mapSetting.HandleATC = 500;
    g_mapSetting.BreakSpareDist = 30;
    int proposed = 0;
    shell_.safetyDeviceDialog = [&](void*, MapSetting* m) {
        proposed = m->HandleATC;
        return 0;
    };
    EXPECT_EQ(0, storage::ConvertSignalAspects(nullptr));
    EXPECT_EQ(290, proposed);  // (3072 x 5 - 490) x 20 / 1024 = 290.4
    EXPECT_EQ(500, g_mapSetting.HandleATC);  // cancelled: put back
    g_mapSetting = savedMap;
    g_defaultBrakeRate = savedRate;
}

TEST_F(SimulationControl, AFailedTimetableCheckAsksWhetherToStartAnyway) {
    // The diagram comes back to station 1.
    g_diagrams[dia_].events[3].rail = simtest::PlatformRail(1);
    boxes_.SetDefaultAnswer(plat::IDNO);
    vm_.StartSimulation(&owner_);
    ASSERT_EQ(2u, boxes_.shown().size());
    EXPECT_EQ("ダイヤ重複エラー", boxes_.shown()[0].caption);
    EXPECT_EQ("開始確認", boxes_.shown()[1].caption);
    EXPECT_EQ(0, g_simStarted);
    boxes_.Clear();
    boxes_.SetDefaultAnswer(plat::IDYES);
    vm_.StartSimulation(&owner_);
    EXPECT_EQ(1, g_simStarted);
}

TEST_F(SimulationControl, AFastSimulationRunsToItsTargetAndLeavesTheClockRunning) {
    targetTime_ = kDeparture + 600;
    vm_.StartFastSimulation(&owner_);
    EXPECT_EQ("目標時刻入力", dialogCaption_);
    EXPECT_EQ(kDeparture - 120 + 3600, proposedTime_);
    // A never started simulation had its whole first start.
    EXPECT_EQ(1, g_simStarted);
    EXPECT_EQ(kDeparture + 600, g_fastSimTarget);
    EXPECT_THAT(Messages(), ElementsAre("高速シミュレートを開始しました。何かキー入力すると停止します。"));
    // The tick returns to the message loop once a simulated minute, with a 1 ms timer.
    std::vector<int> periods = Fire(1);
    EXPECT_EQ(kDeparture - 60, g_simTime);
    EXPECT_EQ(1, periods[0]);
    EXPECT_EQ("高速シミュレート　05:59:00／06:10:00", title_.caption());
    while (IsFastSimulating()) Fire(1);
    EXPECT_EQ(kDeparture + 600, g_simTime);
    EXPECT_EQ(0, g_fastSimTarget);
    EXPECT_THAT(Messages(), ElementsAre("高速シミュレートを終了しました。"));
    EXPECT_EQ(1, g_simRunning);
    Fire(1);  // normal running again: one second a firing
    EXPECT_EQ(kDeparture + 601, g_simTime);
}

TEST_F(SimulationControl, StartDuringAFastSimulationOnlyEndsIt) {
    targetTime_ = kDeparture + 600;
    vm_.StartFastSimulation(&owner_);
    Fire(2);
    vm_.StartSimulation(&owner_);
    EXPECT_EQ(0, g_fastSimTarget);
    EXPECT_THAT(Messages(), ElementsAre("高速シミュレートを中断しました。"));
    const int at = g_simTime;
    Fire(1);
    EXPECT_EQ(at + 1, g_simTime);
    // Fast Simulation again while one runs ends it too.
    vm_.StartFastSimulation(&owner_);
    EXPECT_EQ(kDeparture + 600, g_fastSimTarget);
    vm_.StartFastSimulation(&owner_);
    EXPECT_EQ(0, g_fastSimTarget);
}

TEST_F(SimulationControl, ACancelledTimeDialogChangesNothing) {
    targetTime_ = 0;
    vm_.StartFastSimulation(&owner_);
    EXPECT_EQ(0, g_simStarted);
    EXPECT_EQ(0, g_fastSimTarget);
    EXPECT_EQ(1, g_simActive);  // held at 0 only while the dialog was up
}

TEST_F(SimulationControl, AFastSimulationWhoseStartWasCancelledArmsNoTarget) {
    g_series[1].atcBrake = 2900;
    boxes_.Answer(plat::IDABORT);
    targetTime_ = kDeparture + 600;
    vm_.StartFastSimulation(&owner_);
    EXPECT_EQ(0, g_simStarted);
    EXPECT_EQ(0, g_fastSimTarget);
}

// A target at or before the clock (the dialog takes any time of the day) has nothing to run to:
// the command starts the clock as Start does and arms nothing, so a clock set back later (an undo
// of the dia editing restores its time) runs normally, one second a firing.
TEST_F(SimulationControl, ATargetTheClockHasReachedStartsNoFastSimulation) {
    for (const int before : {600, 0}) {
        SCOPED_TRACE(before);
        targetTime_ = g_simTime - before;
        vm_.StartFastSimulation(&owner_);
        EXPECT_EQ(1, g_simRunning);
        EXPECT_EQ(0, g_fastSimTarget);
        EXPECT_FALSE(IsFastSimulating());
        for (const std::string& m : Messages()) EXPECT_EQ(std::string::npos, m.find("高速シミュレート")) << m;
        g_simTime = targetTime_ - 300;
        Fire(1);
        EXPECT_EQ(targetTime_ - 299, g_simTime);
        vm_.StopSimulation(&owner_);
    }
}

// The operating day runs on to 27:00: a target typed before 3:00 that the clock has passed (0:30
// at 23:50) is the next day's, and the fast simulation runs to it across midnight; one still to
// come on a clock set before 3:00 stands as typed.
TEST_F(SimulationControl, AFastSimulationTargetBefore3IsTheNextDaysOnceTheClockHasPassedIt) {
    struct Case {
        int clock, typed, reached;
        const char* caption;  // after the first firing
    } const cases[] = {
        {23 * 3600 + 50 * 60, 30 * 60, 24 * 3600 + 30 * 60, "高速シミュレート　23:51:00／24:30:00"},
        {23 * 3600 + 50 * 60, 0, 24 * 3600, "高速シミュレート　23:51:00／24:00:00"},
        {2 * 3600, 2 * 3600 + 30 * 60, 2 * 3600 + 30 * 60, "高速シミュレート　02:01:00／02:30:00"},
        {2 * 3600, 3600, 25 * 3600, "高速シミュレート　02:01:00／25:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        g_simTime = c.clock;
        shell_.timeDialog = [&](void*, const char*, int, int* chosen) {
            *chosen = c.typed;
            return 1;
        };
        vm_.StartFastSimulation(&owner_);
        ASSERT_TRUE(IsFastSimulating());
        EXPECT_EQ(c.reached, g_fastSimTarget);
        EXPECT_THAT(Messages(), ElementsAre("高速シミュレートを開始しました。何かキー入力すると停止します。"));
        Fire(1);
        EXPECT_EQ(c.caption, title_.caption());
        while (IsFastSimulating()) Fire(1);
        EXPECT_EQ(c.reached, g_simTime);
        EXPECT_THAT(Messages(), ElementsAre("高速シミュレートを終了しました。"));
        vm_.StopSimulation(&owner_);
    }
}

TEST_F(SimulationControl, WithDebugDijkstraTheEndOfAFastSimulationReportsItsTimeAndStops) {
    unsigned clock = 1000;
    g_simControlHooks.clockMs = [&] { return clock; };
    g_simControlHooks.debugDijkstra = [] { return true; };
    targetTime_ = kDeparture;
    vm_.StartFastSimulation(&owner_);
    clock = 3500;
    while (IsFastSimulating()) Fire(1);
    EXPECT_THAT(Messages(), ElementsAre("高速シミュレートを終了しました。", "DeltaTime=2500.00 2.500000[s] \n"));
    EXPECT_EQ(0, g_simRunning);
}

TEST_F(SimulationControl, InitializeStateReturnsToTheDataOfTheFirstStart) {
    BackupOn();
    vm_.StartSimulation(&owner_);
    const std::string atStart = Fingerprint();
    const int startTime = g_simTime;
    Fire(400);
    ASSERT_GT(T().odometer, 0);
    ASSERT_NE(atStart, Fingerprint());
    plat::WritePrivateProfileString("BackupFile", "stack", "roll_back_0.csv", ini_.c_str());
    vm_.ResetToInitialState(&owner_);
    EXPECT_EQ(0, g_simStarted);
    EXPECT_EQ(0, g_simRunning);
    EXPECT_EQ(startTime, g_simTime);
    // Every first start gives the rails their standard stop times anew and searches the
    // passenger routes on them; the rest is as it was.
    AssignRailStopTimes();
    SearchCurrentPassengerRoutes(&vm_), SearchInitialPassengerRoutes(), ComputeAverageTravelTimes();
    EXPECT_EQ(atStart, Fingerprint());
    EXPECT_EQ("", Ini("BackupFile", "stack"));
    // The next start is a first start again, and runs as the first did.
    vm_.StartSimulation(&owner_);
    EXPECT_EQ(1, g_simStarted);
    Fire(400);
    const std::vector<RunRecord> r = simtest::Records(T().firstUnit);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(kDeparture, r[0].actual);
}

// Data opened after a run (the clock far on, at 27:00): its trains stand at their first stops
// from the start time, not from the clock the old data had reached, so one told to leave 30 s
// after its time leaves then, where it waited until 27:00:30.
TEST_F(SimulationControl, TrainsOfDataOpenedAfterARunStandSinceTheStartTime) {
    g_startTime = kDeparture - 300;
    const std::string file = temp_.In("line.kqp");
    ASSERT_EQ(1, vm_.SaveDiaData(file.c_str(), nullptr, 0, nullptr, &owner_));
    g_simTime = 27 * 3600;
    ASSERT_EQ(1, vm_.OpenDataFile(file.c_str(), nullptr, nullptr, &owner_));
    ASSERT_EQ(kDeparture - 300, g_simTime);
    vm_.StartSimulation(&owner_);
    ASSERT_EQ(1, g_simRunning);
    EXPECT_EQ(kDeparture - 300, T().stopTime);
    EXPECT_EQ(kDeparture - 300, T().stateTime);
    T().departureOrder = kDepartWithOffset;
    T().departureOffset = 30;
    int left = 0;
    for (int s = 0; s < 420 && !left; ++s) {
        Fire(1);
        if (T().state == kStateAccelerating) left = g_simTime;
    }
    EXPECT_EQ(kDeparture + 30, left);
}

// A series deleted during a run (disposed of in the series dialog, or left unused by the train
// dialog) moves the later series down; the units of the state kept at the start must follow
// them, or Initialize State and a save would give those units the series after theirs.
TEST_F(SimulationControl, DeletingASeriesDuringARunRenumbersTheUnitsOfTheInitialState) {
    CopySeries(&g_series[2], &g_series[1]);
    plat::CopyText(g_series[2].shortName, "2000系");
    g_seriesCount = 2;
    g_series[1].keepCount = 1;
    g_series[2].keepCount = 1;
    const int unit = T().firstUnit;
    g_units[unit].series = 2;
    vm_.StartSimulation(&owner_);
    ASSERT_EQ(1, g_simStarted);
    ASSERT_EQ(2, g_initialUnits[unit].series);
    g_series[1].keepCount = 0;
    CountSeriesUse();
    ASSERT_EQ(1, g_seriesCount);
    ASSERT_STREQ("2000系", g_series[1].shortName);
    EXPECT_EQ(1, g_units[unit].series);
    EXPECT_EQ(1, g_initialUnits[unit].series);
    vm_.ResetToInitialState(&owner_);
    EXPECT_EQ(1, g_units[unit].series);
    InitSeries(&g_series[2]);
}

TEST_F(SimulationControl, TheRunStatisticsStartAfresh) {
    Station& s = g_stations[2];
    s.waiting[3] = 40;
    s.groupWaiting[1][3] = 7;
    s.waitingTotal = 47;
    s.generatedTotal = s.alightedTotal = 9;
    s.passengerParam1 = 300;
    s.passengerParam2 = 20;
    g_rails[3].previousClaim = 1;
    vm_.StartSimulation(&owner_);
    EXPECT_EQ(0, s.waiting[3]);
    EXPECT_EQ(0, s.groupWaiting[1][3]);
    EXPECT_EQ(0, s.waitingTotal + s.generatedTotal + s.alightedTotal);
    EXPECT_EQ(300, g_hourFigureTotal);
    EXPECT_EQ(20, g_trainFigureTotal);
}

}  // namespace
