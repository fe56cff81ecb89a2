// Entering a train state: the times drawn for the timed states, the states that are refused and
// the early closing of a full train's doors after the bell.
#include <gtest/gtest.h>

#include <climits>

#include "model/random.h"
#include "sim/sim_line_fixture.h"
#include "sim/train_state.h"
#include "sim/train_step.h"

namespace {

using simtest::PlatformRail;
using simtest::SimTest;

class TrainStateTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        simtest::BuildLine();
        dia_ = simtest::AddDiagram("301", {{PlatformRail(1), 21600, DEV_DEPARTURE}, {PlatformRail(2), 21900, DEV_ARRIVAL}});
        train_ = simtest::AddTrain(dia_, PlatformRail(1));
        RecalcTrainPerformance();
        g_simTime = 20000;
    }
    Train& T() { return g_trains[train_]; }
    int dia_ = 0, train_ = 0;
};

TEST_F(TrainStateTest, TimedStatesTakeTheMiddleValueWithoutRandomness) {
    struct Case {
        int state;
        int seconds;  // stateTime - now
    };
    // Boarding 1..5 (3), turning, coupling and splitting the consist's middle, the bell the
    // station's melody, the doors the station's middle closing time, the others start now.
    const Case cases[] = {{kStateBoarding, 3},   {kStateTurning, 60},     {kStateCoupling, 60},
                          {kStateSplitting, 60}, {kStateBell, 5},         {kStateDoorsClosing, 8},
                          {kStateSignalWait, 0}, {kStateAccelerating, 0}, {kStateCoupleWait, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        T().state = kStateReady;
        SetTrainState(train_, c.state);
        EXPECT_EQ(c.state, T().state);
        EXPECT_EQ(g_simTime + c.seconds, T().stateTime);
    }
}

TEST_F(TrainStateTest, BoardingLastsOneToFiveSecondsWithRandomness) {
    g_useRandom = 1;
    model::SeedRandom(7);
    int low = 99, high = -1;
    for (int k = 0; k < 200; ++k) {
        T().state = kStateReady;
        SetTrainState(train_, kStateBoarding);
        low = std::min(low, T().stateTime - g_simTime);
        high = std::max(high, T().stateTime - g_simTime);
    }
    EXPECT_GE(low, 1);
    EXPECT_LE(high, 5);
    EXPECT_LT(low, high);
}

TEST_F(TrainStateTest, TheSameStateAgainDrawsNoNewTime) {
    SetTrainState(train_, kStateDoorsClosing);
    const int time = T().stateTime;
    g_simTime += 4;
    SetTrainState(train_, kStateDoorsClosing);
    EXPECT_EQ(time, T().stateTime);
}

TEST_F(TrainStateTest, RefusedStates) {
    T().guidance = 1;
    SetTrainState(train_, kStateSignalWait);  // a train under guidance never waits at a signal
    EXPECT_EQ(kStateReady, T().state);
    T().guidance = 0;
    for (int s : {kStateUnused, kStateRunning, kStateBraking, kStateSafetyBrake, kStateEmergency}) {
        SetTrainState(train_, s);
        EXPECT_EQ(kStateReady, T().state) << s;
    }
}

TEST_F(TrainStateTest, CouplingAfterATurnAddsToTheTurnsTime) {
    SetTrainState(train_, kStateTurning);
    const int turned = T().stateTime;
    g_simTime += 10;
    SetTrainState(train_, kStateCoupling);
    EXPECT_EQ(turned + 60, T().stateTime);
}

TEST_F(TrainStateTest, AFullTrainClosesItsDoorsLater) {
    struct Case {
        int load;
        int crew;
        int extra;
    };
    // 150 % load: 5 s more, twice that under one-man operation.
    for (const Case c : {Case{100, 1, 0}, Case{150, 1, 5}, Case{150, 0, 10}, Case{209, 1, 10}}) {
        SCOPED_TRACE(c.load);
        T().state = kStateBell;
        T().loadPercent = c.load;
        g_diagrams[dia_].crew = c.crew;
        SetTrainState(train_, kStateDoorsClosing);
        EXPECT_EQ(g_simTime + 8 + c.extra, T().stateTime);
    }
}

TEST_F(TrainStateTest, DepartureClearsTheDepartureOrder) {
    T().departureOrder = kDepartNow;
    SetTrainState(train_, kStateAccelerating);
    EXPECT_EQ(kDepartByTimetable, T().departureOrder);
}

// The bell is over at t. A train whose exchange is not done closes its doors early only by
// chance: from t + 10 s (load above the maximum less 20), t + 30 s (above the maximum less 50)
// or t + 60 s on. Without randomness the chance never came; now the doors close at the latest
// ten seconds into that band, in both modes.
TEST(BellEnds, ATrainThatCannotFinishBoardingClosesItsDoorsInABoundedTime) {
    struct Band {
        int load;
        int from;
    };
    const int t = 1000, maxLoad = 250;
    for (const Band b : {Band{240, 10}, Band{210, 30}, Band{100, 60}}) {
        SCOPED_TRACE(b.load);
        g_useRandom = 0;
        int closed = -1;
        for (int now = t; now < t + 200 && closed < 0; ++now)
            if (BellEnds(t, now, 0, b.load, maxLoad)) closed = now;
        EXPECT_EQ(t + b.from + 10, closed);

        g_useRandom = 1;
        int earliest = 1 << 30, latest = -1;
        for (unsigned seed = 1; seed <= 300; ++seed) {
            model::SeedRandom(seed);
            int at = -1;
            for (int now = t; now < t + 200 && at < 0; ++now)
                if (BellEnds(t, now, 0, b.load, maxLoad)) at = now;
            ASSERT_GE(at, 0) << seed;
            earliest = std::min(earliest, at);
            latest = std::max(latest, at);
        }
        EXPECT_EQ(t + b.from, earliest);
        EXPECT_EQ(t + b.from + 10, latest);
    }
    // Every load is above a maximum at the bottom of the int range (series data from a damaged
    // file): the first band.
    g_useRandom = 0;
    int closed = -1;
    for (int now = t; now < t + 200 && closed < 0; ++now)
        if (BellEnds(t, now, 0, 0, INT_MIN)) closed = now;
    EXPECT_EQ(t + 20, closed);
    g_useRandom = 1;
}

TEST(BellEnds, TheDoorsCloseWhenTheBellIsOverAndTheExchangeDone) {
    g_useRandom = 0;
    EXPECT_FALSE(BellEnds(1000, 999, 1, 0, 250));
    EXPECT_TRUE(BellEnds(1000, 1000, 1, 0, 250));
    EXPECT_FALSE(BellEnds(1000, 1000, 0, 0, 250));
    g_useRandom = 1;
}

}  // namespace
