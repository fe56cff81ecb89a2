// The running helpers: the stop search, the suspend-at target, the terminal message and totals,
// the delay, the manual stop and the automatic running-time measurement.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "model/dia_type.h"
#include "services/quiet_stretch.h"
#include "sim/running_helpers.h"
#include "sim/sim_line_fixture.h"
#include "sim/stretch_cases.h"
#include "sim/train_state.h"
#include "storage/rollback.h"

namespace {

using simtest::PlatformRail;
using simtest::SimTest;

constexpr int T0 = 8 * 3600;

class Helpers : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        simtest::BuildLine();
        dia_ = simtest::AddDiagram("401", {{PlatformRail(1), T0, DEV_DEPARTURE},
                                           {PlatformRail(2), T0 + 180, DEV_ARRIVAL},
                                           {PlatformRail(2), T0 + 240, DEV_DEPARTURE},
                                           {PlatformRail(3), T0 + 420, DEV_ARRIVAL}});
        train_ = simtest::AddTrain(dia_, PlatformRail(1));
        RecalcTrainPerformance();
        InitRollbackStack(&stack_);
        // Points are taken whatever memory the machine has free just now.
        stack_.MinAvailPhys = stack_.MinAvailPageFile = 0;
        g_rollbackStack = &stack_;
        g_simTime = T0 - 100;
    }
    void TearDown() override {
        g_rollbackStack = nullptr;
        FreeRollbackStack(&stack_);
        SimTest::TearDown();
    }
    Train& T() { return g_trains[train_]; }
    // What a path search sets on the train.
    struct Path {
        int stopRail, stopDistance, stopDistanceFine, noticeClear, clearRun;
        bool operator==(const Path& o) const {
            return stopRail == o.stopRail && stopDistance == o.stopDistance && stopDistanceFine == o.stopDistanceFine &&
                   noticeClear == o.noticeClear && clearRun == o.clearRun;
        }
    };
    Path path() { return Path{T().stopRail, T().stopDistance, T().stopDistanceFine, T().noticeClear, T().clearRun}; }
    std::string LastMessage() { return messages_.GetMessage(0); }

    RollbackStack stack_{};
    int dia_ = 0, train_ = 0;
};

TEST_F(Helpers, TheStopSearchFindsTheNextTimedStopAlongTheRails) {
    UpdateSignals();
    UpdateTrainPath(train_);
    // From 180 m on platform 1: 20 m, two blocks of 1000 m, 180 m into platform 2.
    EXPECT_EQ(PlatformRail(2), T().stopRail);
    EXPECT_EQ(2200, T().stopDistance);
    EXPECT_EQ(2200 * 1024, T().stopDistanceFine);
    EXPECT_EQ(1, T().noticeClear);  // no signal at stop on the way
    g_rails[3].aspect = 0;
    UpdateTrainPath(train_);
    EXPECT_EQ(0, T().noticeClear);
    // Without UseArea a stop further than RouteCheckDist sets the clear run.
    EXPECT_EQ(1, T().clearRun);
    g_mapSetting.RouteCheckDist = 3000;
    UpdateTrainPath(train_);
    EXPECT_EQ(0, T().clearRun);
}

// The walk of the last search is kept and taken again only over rails as it read them: after a
// change of anything the walk reads, the path is the one searched afresh, and a change that
// moves the stop or clouds the notice shows in it (a kept walk taken over the changed rails
// would leave the path as before).
TEST_F(Helpers, AKeptWalkIsTakenAgainOnlyOverRailsAsTheyWereRead) {
    const int block1 = PlatformRail(1) + 1, block2 = PlatformRail(1) + 2, platform2 = PlatformRail(2);
    const int otherTrain = train_ + 1;
    const struct {
        const char* what;
        std::function<void()> change;
        bool moves;  // the path differs from the one before the change
        bool taken;  // the kept walk is taken again
    } cases[] = {
        {"nothing changed", [] {}, false, true},
        // The head's place only counts off the metres: the walk is taken with the distance from it.
        {"the head has run on", [&] {
             T().headPosition += 30;
             T().headPositionFine += 30 * 1024;
         }, true, true},
        {"the train's own claim ahead", [&] { g_rails[block1].claim = train_; }, false, false},
        {"the safety device", [] { g_mapSetting.SafetyDevice = 0; }, false, false},
        {"a rail ahead shows stop", [&] { g_rails[block2].aspect = 0; }, true, false},
        {"another train claims a rail ahead", [&] { g_rails[block1].claim = -otherTrain; }, true, false},
        {"a block ahead is longer", [&] { g_rails[block1].length += 100; }, true, false},
        {"the stop lies further on the platform", [&] { g_rails[platform2].stopPosition += 15; }, true, false},
        {"the way ends after a block", [&] { g_rails[block2].nextRail = 0; }, true, false},
        {"a point ahead is set against the train", [&] { g_rails[block2].nextRail = -platform2; }, true, false},
        {"the connection of the platform is closed", [&] { g_pRails[g_rails[platform2].pRail].open = 0; }, true, false},
        // Open all the same: the walk is walked again and comes to the same path.
        {"the connection of the platform reads open as 2", [&] { g_pRails[g_rails[platform2].pRail].open = 2; }, false, false},
        {"a rail ahead is in a yard", [&] { g_rails[block1].yardTarget = 7; }, false, false},
    };
    UpdateSignals();
    const std::vector<Rail> rails(g_rails, g_rails + g_railCount + 1);
    const std::vector<PRail> pRails(g_pRails, g_pRails + g_pRailCount + 1);
    const Train train = T();
    const int device = g_mapSetting.SafetyDevice;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::copy(rails.begin(), rails.end(), g_rails);
        std::copy(pRails.begin(), pRails.end(), g_pRails);
        T() = train;
        g_mapSetting.SafetyDevice = device;
        UpdateTrainPath(train_);
        const Path before = path();
        const int reused = KeptPathCheckCounts().reused;
        c.change();
        const Train beforeSearch = T();
        UpdateTrainPath(train_);
        const Path kept = path();
        EXPECT_EQ(KeptPathCheckCounts().reused, reused + (c.taken ? 1 : 0));
        T() = beforeSearch;
        ForgetKeptPaths();
        UpdateTrainPath(train_);
        EXPECT_TRUE(kept == path());
        EXPECT_EQ(c.moves, !(kept == before));
    }
    std::copy(rails.begin(), rails.end(), g_rails);
    std::copy(pRails.begin(), pRails.end(), g_pRails);
}

// After a throw every train's path is searched again, and inside a quiet stretch the refresh takes
// a train's kept walk from its kept start itself: what it sets is what the train's own search
// finds from scratch, whatever the train's head, order and the settings are (a train off its
// timetable beside it is searched as before).
TEST_F(Helpers, TheRefreshOfEveryTrainSetsWhatEachTrainsOwnSearchFinds) {
    const int loose = simtest::AddTrain(0, PlatformRail(3), 50);
    RecalcTrainPerformance();
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"nothing changed", [] {}},
        {"the head has run on", [&] {
             T().headPosition += 30;
             T().headPositionFine += 30 * 1024 + 700;
             T().stopDistanceFine -= 30 * 1024 + 700;
         }},
        {"a notice the train waits for comes clear", [&] {
             T().order = kOrderNotice;
             T().noticeClear = 0;
         }},
        {"without areas, a stop beyond the check distance", [] {
             g_mapSetting.UseArea = 0;
             g_mapSetting.RouteCheckDist = 10;
         }},
        {"without areas, a stop within the check distance", [] {
             g_mapSetting.UseArea = 0;
             g_mapSetting.RouteCheckDist = INT_MAX;
         }},
    };
    UpdateSignals();
    const Train train = T();
    const MapSetting settings = g_mapSetting;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        T() = train;
        g_mapSetting = settings;
        QuietStretch stretch;
        UpdateSignals();
        UpdateAllTrainPaths();
        c.change();
        NoteEveryTrainPath();  // as the simulation's writers note what they change in a stretch
        const Train beforeSearch = T();
        const Train looseBefore = g_trains[loose];
        const int reused = KeptPathCheckCounts().reused;
        UpdateAllTrainPaths();
        EXPECT_EQ(reused + 1, KeptPathCheckCounts().reused);  // this train's, not the loose one's
        const Path refreshed = path();
        const Train looseRefreshed = g_trains[loose];
        T() = beforeSearch;
        g_trains[loose] = looseBefore;
        ForgetKeptPaths();
        UpdateTrainPath(train_);
        UpdateTrainPath(loose);
        EXPECT_TRUE(refreshed == path());
        EXPECT_EQ(looseRefreshed.stopRail, g_trains[loose].stopRail);
        EXPECT_EQ(looseRefreshed.stopDistanceFine, g_trains[loose].stopDistanceFine);
    }
    g_mapSetting = settings;
}

// Inside a quiet stretch the refresh after a throw searches only the train that ran on, whether
// the train step ran it (and the refresh compares it with what its last search left) or a writer
// noted it: trains standing idle beside it cost it nothing, and the one searched is refreshed.
TEST_F(Helpers, InAQuietStretchTheRefreshSearchesOnlyTheTrainsThatRanOnSinceTheirSearch) {
    const struct {
        const char* what;
        std::function<void(const std::function<void()>&)> runOn;
    } ways[] = {
        {"in the train step", [this](const std::function<void()>& run) {
             TrainStepsForPaths steps;
             for (int i = 1; IsTrainIndex(i); ++i) {
                 steps.At(i);
                 if (i == train_) run();
             }
         }},
        {"noted by a writer", [this](const std::function<void()>& run) {
             run();
             NoteTrainPathWords(train_);
         }},
    };
    const Train train = T();
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        const int idle[] = {0, 40};
        int lookedAt[2] = {};
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(idle[k]);
            g_trainCount = train_;
            g_diagramCount = dia_;
            g_unitCount = g_trains[train_].firstUnit;
            T() = train;
            GrowDiagramTable(g_diagramCount + idle[k] + 1);
            GrowUnitTable(g_unitCount + idle[k] + 1);
            GrowTrainTable(g_trainCount + idle[k] + 1);
            for (int n = 0; n < idle[k]; ++n) {
                const int d = simtest::AddDiagram(("9" + std::to_string(n)).c_str(),
                                                  {{PlatformRail(2), T0 + 900, DEV_DEPARTURE},
                                                   {PlatformRail(3), T0 + 1200, DEV_ARRIVAL}});
                simtest::AddTrain(d, PlatformRail(2), 10 + n);
            }
            RecalcTrainPerformance();
            QuietStretch stretch;
            UpdateSignals();
            UpdateAllTrainPaths();
            UpdateAllTrainPaths();
            const int before = T().stopDistance;
            w.runOn([this] {
                T().headPosition += 30;
                T().headPositionFine += 30 * 1024;
            });
            UpdateAllTrainPaths();
            EXPECT_EQ(before - 30, T().stopDistance);
            lookedAt[k] = TrainsLookedAtByLastRefresh();
        }
        EXPECT_EQ(1, lookedAt[0]);
        EXPECT_EQ(lookedAt[0], lookedAt[1]);
    }
}

// A train run on without a note is searched by the refresh at once outside a stretch, after a
// break and in a new stretch; in the same stretch the check finds the train the notes miss.
TEST_F(Helpers, TheRefreshSeesATrainRunOnWithoutANoteWhenTheStretchStartsAgain) {
    UpdateSignals();
    const Train train = T();
    int before = 0;
    simtest::ForEachWayAStretchGoesOn(
        [&] {
            T() = train;
            ForgetKeptPaths();
        },
        SetKeptPathCheck,
        [&] {
            UpdateAllTrainPaths();
            UpdateAllTrainPaths();
            before = T().stopDistance;
        },
        [this] {
            T().headPosition += 30;
            T().headPositionFine += 30 * 1024;
        },
        [&] {
            UpdateAllTrainPaths();
            EXPECT_EQ(before - 30, T().stopDistance);
        },
        [] { return KeptPathCheckCounts().misses; });
}

// Inside a quiet stretch a kept walk is taken again without its rails being compared while no
// note names one of them. A write nobody noted counts at once outside a stretch, after a break and
// in a new stretch; in the same stretch the check finds what the notes miss, once, whether the
// train's own search or the refresh of every train after a throw takes the walk.
TEST_F(Helpers, AKeptWalkSeesARailWrittenWithoutANoteWhenTheStretchStartsAgain) {
    const int block2 = PlatformRail(1) + 2;
    UpdateSignals();
    const std::vector<Rail> rails(g_rails, g_rails + g_railCount + 1);
    const struct {
        const char* what;
        std::function<void()> search;
    } searches[] = {{"the train's search", [this] { UpdateTrainPath(train_); }},
                    {"the refresh of every train", [] { UpdateAllTrainPaths(); }}};
    for (const auto& s : searches) {
        SCOPED_TRACE(s.what);
        simtest::ForEachWayAStretchGoesOn(
            [&] {
                std::copy(rails.begin(), rails.end(), g_rails);
                ForgetKeptPaths();
            },
            SetKeptPathCheck,
            [this, &s] {
                s.search();
                s.search();
                EXPECT_EQ(1, T().noticeClear);
            },
            [&] { g_rails[block2].aspect = 0; },
            [this, &s] {
                s.search();
                EXPECT_EQ(0, T().noticeClear);
            },
            [] { return KeptPathCheckCounts().misses; });
    }
    std::copy(rails.begin(), rails.end(), g_rails);
}

// The same for the events the search of the next stop reads: a kept start is taken again without
// a look at them while nothing notes a write of its diagram.
TEST_F(Helpers, AKeptStartSeesAnEventWrittenWithoutANoteWhenTheStretchStartsAgain) {
    DEvent* const events = g_diagrams[dia_].events;
    const std::vector<DEvent> kept(events, events + 5);
    UpdateSignals();
    simtest::ForEachWayAStretchGoesOn(
        [&] {
            std::copy(kept.begin(), kept.end(), events);
            ForgetKeptPaths();
        },
        SetKeptPathCheck,
        [this] {
            UpdateTrainPath(train_);
            UpdateTrainPath(train_);
            EXPECT_EQ(PlatformRail(2), T().stopRail);
        },
        // The stops at platform 2 become passes.
        [&] { events[1].kind = events[2].kind = DEV_PASS; },
        [this] {
            UpdateTrainPath(train_);
            EXPECT_EQ(PlatformRail(3), T().stopRail);
        },
        [] { return KeptPathCheckCounts().misses; });
    std::copy(kept.begin(), kept.end(), events);
}

// What the writers of the simulation note in a stretch: the rail links, the connections' open
// words, the aspects the signal pass writes and the events. A kept walk over what they wrote is
// walked again, and the check finds nothing missed.
TEST_F(Helpers, AKeptWalkOverRailsNotedInTheStretchIsWalkedAgain) {
    const int block1 = PlatformRail(1) + 1, block2 = PlatformRail(1) + 2, platform2 = PlatformRail(2);
    const struct {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"a link noted", [&] {
             g_rails[block2].nextRail = 0;
             g_railNotes.Note(block2);
         }},
        {"a connection noted", [&] {
             g_pRails[g_rails[platform2].pRail].open = 0;
             g_connectionNotes.Note(g_rails[platform2].pRail);
         }},
        {"an event noted", [&] {
             DEvent* const events = g_diagrams[dia_].events;
             events[1].kind = events[2].kind = DEV_PASS;
             NoteDEventWrite(&events[1]);
         }},
        // A train standing in the second block (the last case: it stays): the first shows stop.
        {"the aspects of the signal pass", [&] {
             simtest::AddTrain(0, block2, 500);
             RecalcTrainPerformance();
             UpdateSignals();
             ASSERT_EQ(0, g_rails[block1].aspect);
         }},
    };
    UpdateSignals();
    const std::vector<Rail> rails(g_rails, g_rails + g_railCount + 1);
    const std::vector<PRail> pRails(g_pRails, g_pRails + g_pRailCount + 1);
    const std::vector<DEvent> events(g_diagrams[dia_].events, g_diagrams[dia_].events + 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::copy(rails.begin(), rails.end(), g_rails);
        std::copy(pRails.begin(), pRails.end(), g_pRails);
        std::copy(events.begin(), events.end(), g_diagrams[dia_].events);
        SetKeptPathCheck(true);
        {
            QuietStretch stretch;
            UpdateSignals();
            UpdateTrainPath(train_);
            UpdateTrainPath(train_);
            const Train before = T();
            c.write();
            UpdateTrainPath(train_);
            EXPECT_FALSE(before.stopDistance == T().stopDistance && before.noticeClear == T().noticeClear);
        }
        EXPECT_EQ(0, KeptPathCheckCounts().misses);
        SetKeptPathCheck(false);
    }
    std::copy(rails.begin(), rails.end(), g_rails);
    std::copy(pRails.begin(), pRails.end(), g_pRails);
    std::copy(events.begin(), events.end(), g_diagrams[dia_].events);
}

// Rail lengths from a damaged file: the distance to the stop adds up beyond the int range and is
// held at its end, not wrapped round to a stop just ahead or behind.
TEST_F(Helpers, AStopBeyondTheIntRangeIsAsFarAsTheDistanceReaches) {
    UpdateSignals();
    for (int r = g_rails[PlatformRail(1)].nextRail; IsRailIndex(r) && r != PlatformRail(2); r = g_rails[r].nextRail)
        g_rails[r].length = 2000000000;
    UpdateTrainPath(train_);
    EXPECT_EQ(PlatformRail(2), T().stopRail);
    EXPECT_EQ(INT_MAX, T().stopDistance);
    EXPECT_EQ(INT_MAX, T().stopDistanceFine);
    // Off the timetable the search adds the rails up the same way.
    T().diagram = -T().diagram;
    T().stopRail = PlatformRail(2);
    T().state = kStateAccelerating;
    UpdateTrainPath(train_);
    EXPECT_EQ(INT_MAX, T().stopDistance);
}

TEST_F(Helpers, WithinTenMetresOfItsStopATrainKeepsCountingDown) {
    PlaceTrainOnRail(&T(), PlatformRail(2));
    T().headPosition = 172;
    T().headPositionFine = 172 * 1024 + 300;
    T().event = &g_diagrams[dia_].events[1];
    T().state = kStateBraking;
    T().stopDistanceFine = 7 * 1024 + 700;  // what the movement counted down to
    UpdateTrainPath(train_);
    EXPECT_EQ(8, T().stopDistance);
    EXPECT_EQ(7 * 1024 + 700, T().stopDistanceFine);
    T().stopDistanceFine = 12 * 1024;  // further than 10 m: the search's distance counts
    UpdateTrainPath(train_);
    EXPECT_EQ(8 * 1024, T().stopDistanceFine);
}

TEST_F(Helpers, ASuspendAtTargetIsClearedWhenReachedOrNoLongerAhead) {
    ToggleSuspendAt(train_, 2);
    EXPECT_EQ(kOrderSuspend, T().order);
    HandleStopTarget(train_);
    EXPECT_EQ(2, T().suspendTarget);  // station 2 is still ahead
    PlaceTrainOnRail(&T(), PlatformRail(2));
    HandleStopTarget(train_);
    EXPECT_EQ(0, T().suspendTarget);  // reached: suspended there from now on
    EXPECT_EQ(kOrderSuspend, T().order);
    // A place already passed is dropped at once.
    T().event = &g_diagrams[dia_].events[3];
    ToggleSuspendAt(train_, 1);
    ToggleSuspendAt(train_, 1);  // the same order again cancels it
    EXPECT_EQ(kOrderNormal, T().order);
    ToggleSuspendAt(train_, 1);
    PlaceTrainOnRail(&T(), PlatformRail(3));
    T().headRail = simtest::PlatformRail(3) - 1;  // between the stations
    HandleStopTarget(train_);
    EXPECT_EQ(0, T().suspendTarget);
}

TEST_F(Helpers, TheTerminalMessageGivesTheDelayInMinutesOrSeconds) {
    struct Case {
        int delay;
        const char* text;
        int added;  // whole minutes of delay, in seconds
    };
    const Case cases[] = {{61, "401 普通 終点は、1分の遅延で終着しました。", 60},
                          {60, "401 普通 終点は、60秒の遅延で終着しました。", 60},
                          {0, "401 普通 終点は、定刻で終着しました。", 0},
                          {-5, "401 普通 終点は、定刻で終着しました。", 0}};
    for (const Case& c : cases) {
        stack_.terminalDelaySeconds = 0;
        T().delay = c.delay;
        ReportTerminalArrival(train_);
        EXPECT_EQ(c.text, LastMessage());
        EXPECT_EQ(c.added, TerminalDelaySeconds());
    }
}

TEST_F(Helpers, OnlyPassengerTrainsCountStopsOutsideSignals) {
    CountStopOutsideSignal(train_);
    EXPECT_EQ(1, SignalStopSeconds());
    g_dTypes[1].passengerService = 0;
    CountStopOutsideSignal(train_);
    EXPECT_EQ(1, SignalStopSeconds());
}

TEST_F(Helpers, DelayOfStandingAndMovingTrains) {
    g_simTime = T0 + 30;
    UpdateTrainDelay(train_);
    EXPECT_EQ(30, T().delay);
    g_simTime = T0 - 30;
    UpdateTrainDelay(train_);
    EXPECT_EQ(0, T().delay);
    // A moving train's delay only grows, against its next timed stop (the arrival at 2).
    T().event = &g_diagrams[dia_].events[1];
    T().state = kStateRunning;
    T().delay = 50;
    g_simTime = T0 + 200;
    UpdateTrainDelay(train_);
    EXPECT_EQ(50, T().delay);
    g_simTime = T0 + 250;
    UpdateTrainDelay(train_);
    EXPECT_EQ(70, T().delay);
    // A standing train whose next stop has no time keeps what it has (never the clock itself).
    g_diagrams[dia_].events[1].time = 0;
    T().state = kStateReady;
    UpdateTrainDelay(train_);
    EXPECT_EQ(70, T().delay);
    T().delay = -10;
    UpdateTrainDelay(train_);
    EXPECT_EQ(0, T().delay);
}

TEST_F(Helpers, AManualStopTakesTheTrainOffItsDiagram) {
    T().state = kStateBell;
    ManualStopTrain(train_);
    EXPECT_EQ(-dia_, T().diagram);
    EXPECT_EQ(kStateReady, T().state);
}

TEST_F(Helpers, MeasuredRunningTimesAreRoundedToTheDiaUnit) {
    struct Case {
        int kind;
        int elapsed;
        int stored;
    };
    // Unit 15 s: stops round up, passages round down but never below one unit.
    for (const Case c : {Case{DEV_ARRIVAL, 181, 195}, Case{DEV_PASS, 181, 180}, Case{DEV_PASS, 0, 15}}) {
        SCOPED_TRACE(c.kind);
        g_velocities[1].requireTimes[0] = RequireTime{0, 0, 0, 0};
        g_diagrams[dia_].events[1] = DEvent{PlatformRail(2), 0, c.kind};
        T().event = &g_diagrams[dia_].events[1];
        T().departureTime = T0;
        g_simTime = T0 + c.elapsed;
        MeasureRunningTime(train_);
        EXPECT_EQ(c.stored, LookupRequireTime(PlatformRail(1), PlatformRail(2), c.kind, 1));
    }
    // A time already stored is kept.
    g_simTime = T0 + 400;
    MeasureRunningTime(train_);
    EXPECT_EQ(15, LookupRequireTime(PlatformRail(1), PlatformRail(2), DEV_PASS, 1));
}

TEST_F(Helpers, PassengerStopsAreStopsOfPassengerTrainsInAStation) {
    EXPECT_EQ(1, IsPassengerStop(train_));
    g_dTypes[1].passengerService = 0;
    EXPECT_EQ(0, IsPassengerStop(train_));
    T().onBoard = 3;
    EXPECT_EQ(1, IsPassengerStop(train_));
    T().headRail = 2;  // out of the station
    EXPECT_EQ(0, IsPassengerStop(train_));
}

// A place is a stop when a departure lies among its events (an operational stop alone is not
// one) or no event follows them; the look ends at the first event of another place.
TEST(StopEvents, ADepartureAtThePlaceOrTheLastPlaceMakesAStop) {
    struct E {
        int rail, kind;
    };
    const struct {
        const char* what;
        std::vector<E> events;  // up to the end entry, which the case adds
        int from;               // the event asked about
        int stop;
    } cases[] = {
        {"an arrival and its departure", {{5, DEV_ARRIVAL}, {5, DEV_DEPARTURE}, {6, DEV_ARRIVAL}}, 0, 1},
        {"a departure after a point entry at the place",
         {{5, DEV_ARRIVAL}, {5, DEV_POINT_PASSAGE}, {5, DEV_DEPARTURE}, {6, DEV_ARRIVAL}}, 0, 1},
        {"a pass", {{5, DEV_PASS}, {6, DEV_ARRIVAL}}, 0, 0},
        {"an operational stop alone", {{5, DEV_OPERATIONAL_STOP}, {6, DEV_ARRIVAL}}, 0, 0},
        {"a departure only at the next place", {{5, DEV_ARRIVAL}, {6, DEV_DEPARTURE}, {7, DEV_ARRIVAL}}, 0, 0},
        {"the arrival at the last place", {{4, DEV_DEPARTURE}, {5, DEV_ARRIVAL}}, 1, 1},
        {"a pass at the last place", {{4, DEV_DEPARTURE}, {5, DEV_PASS}, {5, DEV_ADJUSTMENT}}, 1, 1},
        {"the end entry itself", {{4, DEV_DEPARTURE}}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DEvent> list;
        for (const E& e : c.events) {
            DEvent d{};
            d.rail = e.rail;
            d.kind = e.kind;
            list.push_back(d);
        }
        list.push_back(DEvent{});  // DEV_END
        EXPECT_EQ(c.stop, IsStopEvent(&list[static_cast<std::size_t>(c.from)]));
    }
    EXPECT_EQ(0, IsStopEvent(nullptr));
}

}  // namespace
