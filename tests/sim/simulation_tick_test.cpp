// The simulation half of the timer: when the clock advances, the redraw throttle, the periods,
// the automatic log and the stop on a simulation error.
#include <gmock/gmock.h>

#include <algorithm>
#include <climits>

#include "sim/sim_control_fixture.h"
#include "services/window_ops.h"
#include "services/window_title.h"
#include "sim/train_state.h"

namespace {

using simtest::ControlTest;
using simtest::kDeparture;
using simtest::PlatformRail;

TEST(SimTimer, SpeedRatiosGivePeriodsFromTwoSecondsDownToOneMillisecond) {
    const int expected[17] = {1000, 2000, 1000, 667, 500, 333, 250, 166, 125, 100, 66, 33, 17, 8, 4, 2, 1};
    for (int i = 0; i <= 16; ++i) EXPECT_EQ(expected[i], SpeedRatioInterval(i)) << i;
    EXPECT_EQ(1000, SpeedRatioInterval(17));
    EXPECT_EQ(1000, SpeedRatioInterval(-1));
}

TEST(SimTimer, APeriodIsASixteenthInDetailedSoundAndNeverZero) {
    EXPECT_EQ(1000, SimTimerPeriod(1000, false));
    EXPECT_EQ(62, SimTimerPeriod(1000, true));
    EXPECT_EQ(1, SimTimerPeriod(8, true));  // 8 >> 4 is 0
    EXPECT_EQ(1, SimTimerPeriod(1, true));
    EXPECT_EQ(1, SimTimerPeriod(0, false));
}

class Tick : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        vm_.SetLogWindow(&logWindow_);
        vm_.SetDiagramWindow(&diagram_);
        g_timerInterval = 500;
        g_redrawThreshold = 99;
        g_redrawElapsed = 0;
    }
    void TearDown() override {
        vm_.SetLogWindow(nullptr);
        vm_.SetDiagramWindow(nullptr);
        vm_.SetDiaEditWindow(nullptr);
        ControlTest::TearDown();
    }
    // A fast simulation of an hour whose automatic log goes to a folder that is not there: its
    // box comes up at the first simulated minute.
    SimTimerSettings FastHourWithUnwritableLog() {
        plat::CopyText(g_folderTable[kFolderDataLog], kFolderPathSize, temp_.In("missing\\").c_str());
        SimTimerSettings settings;
        settings.autoLog = true;
        targetTime_ = kDeparture + 3600;
        vm_.StartFastSimulation(&owner_);
        return settings;
    }
    apptest::FakeLog logWindow_{&log_, "log"};
    apptest::FakeDiagram diagram_{&log_};
};

TEST_F(Tick, TheClockAdvancesOneSecondAFiringOnlyWhileItRuns) {
    const int t = g_simTime;
    Fire(3);
    EXPECT_EQ(t, g_simTime);  // not started
    vm_.StartSimulation(&owner_);
    EXPECT_EQ(500, Fire(1)[0]);
    EXPECT_EQ(t + 1, g_simTime);
    g_simActive = 0;  // a dialog holds the clock
    Fire(2);
    EXPECT_EQ(t + 1, g_simTime);
    g_simActive = 1;
    g_timerEnabled = 0;  // a load or a save holds the tick
    EXPECT_EQ(0, Fire(1)[0]);
    EXPECT_EQ(t + 1, g_simTime);
    g_timerEnabled = 1;
    SimTimerSettings three;
    three.secondsPerTick = 3;
    Fire(1, three);
    EXPECT_EQ(t + 4, g_simTime);
}

TEST_F(Tick, WhileTheDiaEditWindowIsOpenTheClockHaltsAndNothingIsRedrawn) {
    vm_.StartSimulation(&owner_);
    apptest::FakeDiaEdit diaEdit(&log_);
    vm_.SetDiaEditWindow(&diaEdit);
    log_.Clear();
    const int t = g_simTime;
    Fire(5);
    EXPECT_EQ(t, g_simTime);
    EXPECT_EQ(0, log_.Count("log.Redraw"));
    vm_.SetDiaEditWindow(nullptr);
}

TEST_F(Tick, TheWindowsAreRedrawnAtTheDrawingFrequency) {
    vm_.StartSimulation(&owner_);
    struct Case {
        int threshold;
        int redraws;  // in 8 firings of 500 ms
    };
    for (const Case c : {Case{0, 8}, Case{99, 8}, Case{999, 4}}) {
        SCOPED_TRACE(c.threshold);
        g_redrawThreshold = c.threshold;
        g_redrawElapsed = 0;
        log_.Clear();
        Fire(8);
        EXPECT_EQ(c.redraws, log_.Count("log.Redraw"));
    }
    // The diagram follows the clock only after a recorded event.
    g_redrawThreshold = 0;
    log_.Clear();
    g_diagramDirty = 1;
    Fire(2);
    EXPECT_EQ(1, log_.Count("diagram.FollowCurrentTime(0)"));
}

// The elapsed time keeps adding up while the clock stands (the program may stay open with it
// stopped for weeks): it must not wrap round into a wait of as long again before the next redraw.
TEST_F(Tick, AClockStoppedForWeeksStillRedrawsAtItsFirstRunningFiring) {
    g_redrawElapsed = INT_MAX - 600;
    Fire(4);  // stopped
    EXPECT_GT(g_redrawElapsed, g_redrawThreshold);
    vm_.StartSimulation(&owner_);
    log_.Clear();
    Fire(1);
    EXPECT_EQ(1, log_.Count("log.Redraw"));
}

TEST_F(Tick, TheAutomaticLogIsRewrittenEveryMinuteAlsoInAFastSimulation) {
    SimTimerSettings settings;
    settings.autoLog = true;
    targetTime_ = kDeparture + 300;
    vm_.StartFastSimulation(&owner_);
    SimulationTimerTick(vm_, settings);  // up to 5:59:00
    EXPECT_EQ(kDeparture - 60, g_simTime);
    const std::string first = temp_.Read("auto.log");
    ASSERT_NE("<missing>", first);
    while (IsFastSimulating()) SimulationTimerTick(vm_, settings);
    // By 6:05 the train left: the log of the last minute shows its departure.
    EXPECT_NE(first, temp_.Read("auto.log"));
    EXPECT_NE(std::string::npos, temp_.Read("auto.log").find("発"));
}

TEST_F(Tick, ATrainRunningOffTheTrackStopsTheRunAndReturnsToTheInitialState) {
    vm_.StartSimulation(&owner_);
    const int start = g_simTime;
    // The last platform now leads nowhere: the train runs past its end.
    Train& t = T();
    PlaceTrainOnRail(&t, simtest::LastRail());
    t.headPosition = 195;
    t.headPositionFine = 195 * 1024;
    t.state = kStateRunning;
    t.speedFine = t.prevSpeedFine = 100 * 1024;
    g_mapSetting.SafetyDevice = 0;
    for (int r = 1; r <= g_railCount; ++r) g_rails[r].signalSet = 0;  // no signal stops it
    Fire(1);
    ASSERT_EQ(1u, boxes_.shown().size());
    EXPECT_EQ("101が進入不能線路に進入しました。\nシミュレーションを続けることは出来ません。\n", boxes_.shown()[0].text);
    EXPECT_EQ("シミュレーションエラー発生", boxes_.shown()[0].caption);
    EXPECT_EQ(0, g_simError);
    EXPECT_EQ(0, g_simStarted);
    EXPECT_EQ(0, g_simRunning);
    EXPECT_EQ(start, g_simTime);
    EXPECT_EQ(PlatformRail(1), T().headRail);
}

// The occupancy pass of a load finds a train whose body hangs off the first rail: the error is
// set before any tick ran. When the clock is then started the tick reports it at its first
// firing instead of holding the clock without a word.
TEST_F(Tick, AnErrorRaisedOutsideTheTickIsReportedWhenTheClockWouldRun) {
    g_mapSetting.UseInterlocking = 1;
    T().headPosition = 100;  // 160 m of train, 100 m of rail behind its head, nothing before
    T().headPositionFine = 100 * 1024;
    UpdateSignals();
    ASSERT_EQ(1, g_simError);
    vm_.StartSimulation(&owner_);
    const int t = g_simTime;
    Fire(1);
    ASSERT_EQ(1u, boxes_.shown().size());
    EXPECT_EQ("シミュレーションエラー発生", boxes_.shown()[0].caption);
    EXPECT_EQ(t, g_simTime);
    EXPECT_EQ(0, g_simError);
    EXPECT_EQ(0, g_simRunning);
    // Started again, the pass finds it again and says so again.
    boxes_.Clear();
    vm_.StartSimulation(&owner_);
    Fire(1);
    EXPECT_EQ(1u, boxes_.shown().size());
}

// A message box runs its own message loop, in which the timer keeps firing. The firings while
// the error box is up must neither report the error again (a box over a box, one per firing) nor
// run the clock on past the error.
TEST_F(Tick, TheTimerFiringWhileTheErrorBoxIsUpShowsNoSecondBox) {
    g_mapSetting.UseInterlocking = 1;
    T().headPosition = 100;  // the body hangs off the first rail: an error before any tick
    T().headPositionFine = 100 * 1024;
    UpdateSignals();
    ASSERT_EQ(1, g_simError);
    vm_.StartSimulation(&owner_);
    const int t = g_simTime;
    int depth = 0, deepest = 0;
    plat::MessageBoxHandler scripted;
    scripted = plat::SetMessageBoxHandler([&](void* owner, const char* text, const char* caption, unsigned type) {
        ++depth;
        deepest = std::max(deepest, depth);
        if (depth == 1) Fire(3);  // the box's loop
        const int answer = scripted(owner, text, caption, type);
        --depth;
        return answer;
    });
    Fire(1);
    plat::SetMessageBoxHandler(scripted);
    EXPECT_EQ(1, deepest);
    ASSERT_EQ(1u, boxes_.shown().size());
    EXPECT_EQ("シミュレーションエラー発生", boxes_.shown()[0].caption);
    EXPECT_EQ(t, g_simTime);
    EXPECT_EQ(0, g_simError);
    EXPECT_EQ(0, g_simRunning);
}

// The same for the box of an automatic log that cannot be written, in a fast simulation: the
// firings while it is up must not run the clock on, or the firing that showed it runs the
// seconds it counted to the target on top of theirs, far past the target.
TEST_F(Tick, TheTimerFiringWhileALogBoxIsUpLeavesTheFastSimulationAtItsTarget) {
    const SimTimerSettings settings = FastHourWithUnwritableLog();
    ASSERT_TRUE(IsFastSimulating());
    int depth = 0;
    plat::MessageBoxHandler scripted;
    scripted = plat::SetMessageBoxHandler([&](void* owner, const char* text, const char* caption, unsigned type) {
        ++depth;
        if (depth == 1)
            for (int k = 0; k < 100 && IsFastSimulating(); ++k) SimulationTimerTick(vm_, settings);
        const int answer = scripted(owner, text, caption, type);
        --depth;
        return answer;
    });
    SimulationTimerTick(vm_, settings);
    EXPECT_EQ(kDeparture - 60, g_simTime);  // the first minute, and its box
    for (int k = 0; k < 100 && IsFastSimulating(); ++k) SimulationTimerTick(vm_, settings);
    plat::SetMessageBoxHandler(scripted);
    EXPECT_FALSE(IsFastSimulating());
    EXPECT_EQ(kDeparture + 3600, g_simTime);
    ASSERT_FALSE(boxes_.shown().empty());
    EXPECT_EQ("ファイル書き込みエラー", boxes_.shown()[0].caption);
}

// While the log box is up the other windows still work: a key typed in one of them (or Start on
// a track panel) ends the fast simulation. When the box is answered the firing runs no more of
// the seconds it had counted to the target, not hours of them at once.
TEST_F(Tick, AFastSimulationEndedWhileALogBoxIsUpRunsNoFurther) {
    const SimTimerSettings settings = FastHourWithUnwritableLog();
    ASSERT_TRUE(IsFastSimulating());
    bool ended = false;
    plat::MessageBoxHandler scripted;
    scripted = plat::SetMessageBoxHandler([&](void* owner, const char* text, const char* caption, unsigned type) {
        if (!ended) vm_.FinishFastSimulation(&owner_);  // what a typed key does
        ended = true;
        return scripted(owner, text, caption, type);
    });
    SimulationTimerTick(vm_, settings);
    plat::SetMessageBoxHandler(scripted);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(IsFastSimulating());
    EXPECT_EQ(kDeparture - 60, g_simTime);  // the second of the box
    EXPECT_EQ(1, g_simRunning);
    EXPECT_THAT(Messages(), ::testing::ElementsAre("高速シミュレートを中断しました。"));
}

TEST_F(Tick, ATargetReachedEndsTheFastSimulationInThatSecond) {
    targetTime_ = kDeparture - 100;
    vm_.StartFastSimulation(&owner_);
    EXPECT_EQ(500, Fire(1)[0]);  // less than a minute: all of it in one firing
    EXPECT_EQ(kDeparture - 100, g_simTime);
    EXPECT_FALSE(IsFastSimulating());
    EXPECT_THAT(Messages(), ::testing::ElementsAre("高速シミュレートを終了しました。"));
}

}  // namespace

namespace {

using simtest::kDeparture;

// While a fast simulation runs no window is drawn and the caption changes once a simulated minute,
// to the clock; the firing that reaches the target draws every view once, at that second, and the
// diagram follows the clock as after any redraw.
TEST_F(Tick, AFastSimulationDrawsNothingWhileItRunsAndEachViewOnceAtItsEnd) {
    int mainHandle = 0;
    WindowTitle title(&mainHandle);
    g_windowTitle = &title;
    std::vector<std::string> captions;
    WindowOps ops = GetWindowOps();
    ops.setCaption = [&](void*, const char* text) { captions.push_back(text); };
    SetWindowOps(ops);
    apptest::FakeMessage message(&log_, "message");
    apptest::FakeRanking ranking(&log_);
    vm_.SetMessageWindow(&message);
    vm_.SetRankingWindow(&ranking);
    const std::string views[] = {"log.Redraw", "message.Redraw", "ranking.Redraw", "diagram.Relayout"};

    const int start = g_simTime;  // 5:58:00
    targetTime_ = start + 10 * 60 + 30;
    vm_.StartFastSimulation(&owner_);
    ASSERT_TRUE(IsFastSimulating());
    g_redrawThreshold = 0;  // the drawing frequency would redraw at every firing
    g_diagramDirty = 1;
    log_.Clear();
    captions.clear();
    int firings = 0;
    while (IsFastSimulating() && firings < 100) {
        SimulationTimerTick(vm_, {});
        ++firings;
        if (!IsFastSimulating()) break;
        SCOPED_TRACE(g_simTime);
        EXPECT_EQ(0, g_simTime % 60);
        for (const std::string& v : views) EXPECT_EQ(0, log_.Count(v)) << v;
        EXPECT_EQ(0, log_.Count("diagram.FollowCurrentTime(0)"));
        ASSERT_EQ(static_cast<std::size_t>(firings), captions.size());
        const int t = g_simTime;
        EXPECT_EQ(plat::Format("高速シミュレート　%02d:%02d:00／06:08:30", t / 3600, t / 60 % 60), captions.back());
    }
    EXPECT_EQ(11, firings);  // ten simulated minutes, then the last half minute
    EXPECT_EQ(targetTime_, g_simTime);
    for (const std::string& v : views) EXPECT_EQ(1, log_.Count(v)) << v;
    EXPECT_EQ(1, log_.Count("diagram.FollowCurrentTime(0)"));
    EXPECT_EQ(0, g_diagramDirty);

    // The seconds after it are drawn at the drawing frequency again.
    log_.Clear();
    Fire(2);
    EXPECT_EQ(2, log_.Count("log.Redraw"));
    vm_.SetMessageWindow(nullptr);
    vm_.SetRankingWindow(nullptr);
}

}  // namespace
