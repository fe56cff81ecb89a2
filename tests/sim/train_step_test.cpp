// The train step on states set up by hand (aspects written directly, no signal pass): the exact
// run of a second, the cab signal, the end of the track, point passages and the walks that a
// loop in the data must not keep going.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/point.h"
#include "sim/running_helpers.h"
#include "sim/sim_line_fixture.h"
#include "sim/train_state.h"
#include "sim/train_step.h"

namespace {

using simtest::PlatformRail;
using simtest::SimTest;

class TrainStep : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        simtest::LinePlan plan;
        plan.safetyDevice = 0;  // ATC: the cab signal is the head rail's aspect
        simtest::BuildLine(plan);
        for (int r = 1; r <= g_railCount; ++r) g_rails[r].aspect = 120;
        g_simTime = 7 * 3600;
    }

    // A train of the line's series off its timetable, running at kmh on rail at metres.
    int Running(int rail, int metres, int kmh) {
        const int t = simtest::AddTrain(0, rail, metres);
        RecalcTrainPerformance();
        Train& train = g_trains[t];
        train.state = kStateRunning;
        train.speedFine = train.prevSpeedFine = kmh * 1024;
        train.speed = kmh;
        train.stopDistanceFine = 5000 * 1024;
        train.stopDistance = 5000;
        train.stopRail = simtest::LastRail();
        return t;
    }
};

struct ConstantSpeed {
    int kmh;
    int finePerSecond;  // ((v + v) x 1000 / 2) / 3600 fine metres
};

TEST_F(TrainStep, AtConstantSpeedATrainAdvancesExactlyItsDistanceEachSecond) {
    for (const ConstantSpeed c : {ConstantSpeed{36, 10240}, ConstantSpeed{72, 20480}, ConstantSpeed{100, 28444}}) {
        SCOPED_TRACE(c.kmh);
        g_trainCount = 0;
        g_unitCount = 0;
        for (int r = 1; r <= g_railCount; ++r) g_rails[r].aspect = c.kmh;
        const int t = Running(2, 100, c.kmh);
        for (int s = 1; s <= 10; ++s) {
            StepTrains(nullptr);
            EXPECT_EQ(100 * 1024 + s * c.finePerSecond, g_trains[t].headPositionFine);
            EXPECT_EQ(c.kmh * 1024, g_trains[t].speedFine);
            EXPECT_EQ(kStateRunning, g_trains[t].state);
            EXPECT_EQ(5000 * 1024 - s * c.finePerSecond, g_trains[t].stopDistanceFine);
        }
    }
}

// A curve-limit table file may hold any number: a limit too high for fine km/h restricts
// nothing, on the head rail as on a rail ahead.
TEST_F(TrainStep, ACurveLimitBeyondTheRangeOfFineSpeedsRestrictsNothing) {
    g_mapSetting.UseCharacteristic = 1;
    static SeriesPair table[] = {{100, 4194304}, {0, 0}};  // 2^32 in fine km/h
    for (int rail : {2, 3}) {
        SCOPED_TRACE(rail);
        auto speedAfterASecond = [rail](bool curve) {
            g_trainCount = g_unitCount = 0;
            RecreateDetailTable(4);
            if (curve) g_detailTable->Put(Detail{rail, 0, 1000, 0, 0, 300});
            const int t = simtest::AddTrain(0, 2, 950);
            RecalcTrainPerformance();
            Train& train = g_trains[t];
            train.state = kStateRunning;
            train.speedFine = train.prevSpeedFine = 72 * 1024;
            train.speed = 72;
            train.stopDistanceFine = 5000 * 1024;
            train.stopDistance = 5000;
            train.stopRail = simtest::LastRail();
            train.curveLimitTable = table;
            StepTrains(nullptr);
            return train.speedFine;
        };
        EXPECT_EQ(speedAfterASecond(false), speedAfterASecond(true));
    }
}

TEST_F(TrainStep, CrossingIntoTheNextRailKeepsTheRemainderAndCountsTheRail) {
    for (int r = 1; r <= g_railCount; ++r) g_rails[r].aspect = 72;
    const int t = Running(2, 990, 72);  // 10 m left of rail 2, 20 m a second
    StepTrains(nullptr);
    EXPECT_EQ(3, g_trains[t].headRail);
    EXPECT_EQ(20480 - 10 * 1024, g_trains[t].headPositionFine);
    EXPECT_EQ(10, g_trains[t].headPosition);
    EXPECT_EQ(1000, g_trains[t].odometer);
}

TEST_F(TrainStep, TheRearOfTwoTrainsOnOneRailAlwaysSeesStop) {
    const int front = Running(2, 600, 60);
    const int rear = Running(2, 200, 60);
    StepTrains(nullptr);
    EXPECT_EQ(0, g_trains[rear].cabSpeed);
    EXPECT_EQ(1, g_trains[rear].cabSpeedValid);
    EXPECT_EQ(120, g_trains[front].cabSpeed);
    // It brakes at once (cab 0 with speed left: emergency) while the front one runs on.
    EXPECT_LT(g_trains[rear].speedFine, 60 * 1024);
    EXPECT_GE(g_trains[rear].state, kStateBraking);
}

// Heads moved between two steps by other work (a load, a coupling, a dialog) count at the next
// step: the trains by head rail follow them, onto a rail and off it.
TEST_F(TrainStep, TheRearOfTwoTrainsFollowsHeadsMovedBetweenSteps) {
    const int rear = Running(2, 200, 60);
    const int other = Running(4, 200, 60);
    StepTrains(nullptr);
    EXPECT_EQ(120, g_trains[rear].cabSpeed);
    auto place = [](int train, int rail, int metres) {
        Train& t = g_trains[train];
        t.headRail = rail;
        t.headPosition = metres;
        t.headPositionFine = metres * 1024;
        t.state = kStateRunning;
        t.speedFine = t.prevSpeedFine = 60 * 1024;
        t.speed = 60;
    };
    struct Case {
        int rail, metres, rearCab, otherCab;
    } cases[] = {{2, 600, 0, 120}, {5, 100, 120, 120}, {2, 900, 0, 120}, {3, 50, 120, 120}, {2, 100, 120, 0}, {4, 300, 120, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rail * 10000 + c.metres);
        place(rear, 2, 200);
        place(other, c.rail, c.metres);
        StepTrains(nullptr);
        EXPECT_EQ(c.rearCab, g_trains[rear].cabSpeed);
        EXPECT_EQ(c.otherCab, g_trains[other].cabSpeed);
    }
}

TEST_F(TrainStep, RunningPastTheEndOfTheTrackRaisesTheErrorAndStopsTheSecond) {
    const int last = simtest::LastRail();
    const int t = Running(last, 190, 100);
    const int later = Running(2, 100, 60);
    StepTrains(nullptr);
    EXPECT_EQ(1, g_simError);
    EXPECT_EQ(t, g_errorTrain);
    // The later train did not move in this second.
    EXPECT_EQ(100 * 1024, g_trains[later].headPositionFine);
}

TEST_F(TrainStep, UnderAStopCabSignalACrawlIsStandstill) {
    const int t = Running(2, 500, 0);
    Train& train = g_trains[t];
    train.speedFine = train.prevSpeedFine = 1000;  // below 1 km/h
    g_rails[2].aspect = 0;
    StepTrains(nullptr);
    EXPECT_EQ(0, train.speedFine);
}

// Under ATS a slow train sees the stop aspect of the signal ahead within the find distance; once
// it has, running onto a long point rail must not take the signal out of sight again and leave
// the stop it read as a stale cab signal that holds it there for good.
TEST_F(TrainStep, UnderAtsATrainThatHasSeenAStopOverAPointRunsOnToItsStop) {
    g_mapSetting.SafetyDevice = 1;
    g_mapSetting.SignalFindDist = 600;
    AllocPointTable(1);
    g_pointCount = 1;
    g_rails[2].length = 300;
    g_rails[3].length = 450;
    g_pRails[g_rails[3].pRail].point = 1;
    const int signal = PlatformRail(2);
    for (int r : {2, 3}) g_rails[r].signalSet = 0;
    g_rails[signal].signalSet = 1;
    g_rails[signal].aspect = 0;
    const int t = Running(2, 0, 20);
    Train& train = g_trains[t];
    train.cabSpeed = 45;  // the signal passed last
    train.stopRail = signal;
    train.stopDistanceFine = (300 + 450 + 180) * 1024;
    train.stopDistance = 930;
    for (int s = 0; s < 300 && !(train.headRail == signal && train.speedFine == 0); ++s) StepTrains(nullptr);
    EXPECT_EQ(signal, train.headRail);
    EXPECT_EQ(0, train.speedFine);
    EXPECT_NEAR(180, train.headPosition, 2);
}

// Under ATS a train setting off towards a signal at stop within the find distance holds no
// creeping speed: it comes up to the guidance speed, holds that, and stops at its stop.
TEST_F(TrainStep, UnderAtsATrainSettingOffTowardsAStopComesUpToTheGuidanceSpeed) {
    g_mapSetting.SafetyDevice = 1;
    g_mapSetting.SignalFindDist = 600;
    g_mapSetting.GuidanceSpeed = 15;
    g_rails[2].length = 300;
    const int signal = 3;
    g_rails[2].signalSet = 0;
    g_rails[signal].signalSet = 1;
    g_rails[signal].length = 200;
    g_rails[signal].aspect = 0;
    const int t = Running(2, 0, 0);
    Train& train = g_trains[t];
    train.state = kStateAccelerating;
    train.stopRail = signal;
    train.stopDistanceFine = (300 + 180) * 1024;
    train.stopDistance = 480;
    int seconds = 0, top = 0;
    for (; seconds < 600 && !(train.headRail == signal && train.speedFine == 0); ++seconds) {
        StepTrains(nullptr);
        top = std::max(top, train.speedFine);
    }
    EXPECT_EQ(signal, train.headRail);
    EXPECT_NEAR(180, train.headPosition, 2);
    EXPECT_GE(top, 15 * 1024);
    EXPECT_LT(top, 20 * 1024);
    EXPECT_LT(seconds, 150);
}

TEST_F(TrainStep, PointPassagesAreConsumedWhenTheHeadEntersARailOfThePoint) {
    AllocPointTable(1);
    g_pointCount = 1;
    g_pRails[3].point = 1;
    // Departure, a passage at another point's rail, the passage over point 1 on rail 3, arrival.
    const int d = simtest::AddDiagram("201", {{1, 7 * 3600 - 60, DEV_DEPARTURE},
                                              {3, 0, DEV_POINT_PASSAGE},
                                              {PlatformRail(2), 7 * 3600 + 200, DEV_ARRIVAL}});
    const int t = simtest::AddTrain(d, 2, 990);
    RecalcTrainPerformance();
    Train& train = g_trains[t];
    train.event = &g_diagrams[d].events[1];
    train.state = kStateRunning;
    train.speedFine = train.prevSpeedFine = 72 * 1024;
    UpdateTrainPath(t);
    StepTrains(nullptr);
    ASSERT_EQ(3, train.headRail);
    EXPECT_EQ(&g_diagrams[d].events[2], train.event);
    EXPECT_EQ(t, g_points[1].requestTrain[0]);
}

TEST_F(TrainStep, AWalkOverRailsWithoutLengthEndsInsteadOfGoingRoundForever) {
    // Rails 2 and 3 lose their length and form a loop: a train entering them can never leave.
    g_rails[2].length = 0;
    g_rails[3].length = 0;
    g_rails[3].nextRail = 2;
    const int t = Running(1, 199, 36);
    g_trains[t].stopRail = 0;
    StepTrains(nullptr);
    EXPECT_EQ(1, g_simError);
    EXPECT_EQ(t, g_errorTrain);
}

TEST_F(TrainStep, TheStopSearchOfAWalkRoundALoopEnds) {
    // The block rails 2 -> 3 -> 2 loop without a stop position on them.
    g_rails[3].nextRail = 2;
    const int t = Running(2, 100, 0);
    g_trains[t].state = kStateReady;
    UpdateTrainPath(t);
    EXPECT_EQ(0, g_trains[t].stopRail);
}

TEST_F(TrainStep, TheLookAheadRoundALoopOfShortRailsEnds) {
    // Zero-length rails ahead: the distance never grows, the braking distance is never reached.
    g_rails[3].length = 0;
    g_rails[4].length = 0;
    g_rails[4].nextRail = 3;
    const int t = Running(2, 950, 100);
    StepTrains(nullptr);
    EXPECT_EQ(2, g_trains[t].headRail);
    EXPECT_EQ(0, g_simError);
}

// Under ATS a train out of sight of any signal keeps what the last one showed. A stop kept from
// a signal that fell to stop too late for the train to stop short of it, so that it stood just
// beyond it, must not hold it there for good with the line ahead clear: it sets off by the
// signal ahead.
TEST_F(TrainStep, UnderAtsAStopKeptFromASignalRunPastDoesNotHoldTheTrainForGood) {
    g_mapSetting.SafetyDevice = 1;
    g_mapSetting.SignalFindDist = 600;
    for (int r = 1; r <= g_railCount; ++r) g_rails[r].signalSet = 1;
    ASSERT_GE(g_rails[2].length - 8, 600);  // its own signal out of sight
    const int t = Running(2, 8, 0);
    Train& train = g_trains[t];
    train.cabSpeed = 0;
    train.cabSpeedValid = 0;
    int seconds = 0;
    while (seconds < 120 && train.speedFine == 0) {
        StepTrains(nullptr);
        ++seconds;
    }
    EXPECT_GT(train.speedFine, 0);
    EXPECT_EQ(120, train.cabSpeed);
    EXPECT_EQ(0, train.cabSpeedValid);
    for (int s = 0; s < 10; ++s) StepTrains(nullptr);
    EXPECT_GT(train.headPositionFine, 20 * 1024);
}

}  // namespace
