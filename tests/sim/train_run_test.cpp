// Trains running their diagrams on the small line through the phases of the simulated second:
// stops at every station stop, departures by the departure rule, the bell and door margins.
#include <gtest/gtest.h>

#include <climits>

#include "sim/running_helpers.h"
#include "sim/sim_line_fixture.h"
#include "sim/train_state.h"
#include "sim/train_step.h"

namespace {

using simtest::PlatformRail;
using simtest::SimTest;

constexpr int T0 = 6 * 3600;  // departure from station 1

class TrainRun : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        simtest::BuildLine();
        // Station 1 dep 6:00:00, station 2 arr 6:03:00 dep 6:04:00, station 3 arr 6:07:00.
        dia_ = simtest::AddDiagram("101", {{PlatformRail(1), T0, DEV_DEPARTURE},
                                           {PlatformRail(2), T0 + 180, DEV_ARRIVAL},
                                           {PlatformRail(2), T0 + 240, DEV_DEPARTURE},
                                           {PlatformRail(3), T0 + 420, DEV_ARRIVAL}});
        train_ = simtest::AddTrain(dia_, PlatformRail(1));
        simtest::Settle();
        g_simTime = T0 - 60;
    }

    Train& T() { return g_trains[train_]; }

    int dia_ = 0;
    int train_ = 0;
};

TEST_F(TrainRun, StopsAtEveryStopAndLeavesOnTime) {
    ASSERT_TRUE(RunUntil([&] { return T().event && T().event->kind == DEV_END && T().state == kStateReady; },
                         1200));
    const std::vector<RunRecord> r = simtest::Records(T().firstUnit);
    ASSERT_EQ(4u, r.size());
    // Departure from 1 at its time, arrival at 2, departure from 2 at its time, arrival at 3.
    EXPECT_EQ(DEV_DEPARTURE, r[0].kind);
    EXPECT_EQ(T0, r[0].actual);
    EXPECT_EQ(PlatformRail(1), r[0].rail);
    EXPECT_EQ(DEV_ARRIVAL, r[1].kind);
    EXPECT_EQ(PlatformRail(2), r[1].rail);
    EXPECT_LT(r[1].actual, T0 + 240);
    EXPECT_EQ(DEV_DEPARTURE, r[2].kind);
    EXPECT_EQ(T0 + 240, r[2].actual);
    EXPECT_EQ(DEV_ARRIVAL, r[3].kind);
    EXPECT_EQ(PlatformRail(3), r[3].rail);
    // It stands at the stop position of the last platform.
    EXPECT_EQ(PlatformRail(3), T().headRail);
    EXPECT_NEAR(180, T().headPosition, 2);
    EXPECT_EQ(0, T().speedFine);
    EXPECT_EQ(0, g_simError);
}

}  // namespace

namespace {

using simtest::PlatformRail;

// The state at each second around the departure from station 1 (melody 5 s, middle door time 8 s,
// no randomness): the bell 3 s + 5 s + 8 s before the departure, the doors when the bell is over,
// the departure at the scheduled second.
TEST_F(TrainRun, TheBellAndTheDoorsRunOnTheirMarginsBeforeTheDeparture) {
    struct At {
        int second;  // relative to the departure
        int state;
    };
    const At expected[] = {{-17, kStateReady},        {-16, kStateBell}, {-12, kStateBell}, {-11, kStateDoorsClosing},
                           {-1, kStateDoorsClosing}, {0, kStateAccelerating}};
    for (const At& a : expected) {
        ASSERT_TRUE(RunUntil([&] { return g_simTime == T0 + a.second; }, 3600));
        EXPECT_EQ(a.state, T().state) << "at " << a.second;
    }
    // The doors' time is the middle value; the departure was recorded at its time.
    const std::vector<RunRecord> r = simtest::Records(T().firstUnit);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(T0, r[0].actual);
    EXPECT_GT(T().headPositionFine, 180 * 1024);  // it moved in the second it left
}

// A station's melody and door times are any int the station dialog or a file gave: the margins
// before the departure and the ends of the bell and of the door closing add up beyond the int
// range. The train rings and closes its doors for as long as the times say, instead of never
// ringing or ending the bell at once.
TEST_F(TrainRun, MelodyAndDoorTimesBeyondTheIntRangeHoldTheTrainInItsBellOrDoors) {
    const struct {
        int melody, doorMid, doorMax;
        int state;  // at a minute after the departure time
    } cases[] = {{INT_MAX - 100, 8, 12, kStateBell},
                 {2000000000, 1000000000, 1000000001, kStateBell},
                 {5, INT_MAX - 10, INT_MAX, kStateDoorsClosing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.melody);
        const int st = g_rails[PlatformRail(1)].station;
        g_stations[st].melodyTime = c.melody;
        g_stations[st].doorCloseMid = c.doorMid;
        g_stations[st].doorCloseMax = c.doorMax;
        Train& t = T();
        PlaceTrainOnRail(&t, PlatformRail(1));
        t.event = FirstDEvent(g_diagrams[dia_].events);
        t.speedFine = t.prevSpeedFine = 0;
        t.state = kStateReady;
        g_simTime = T0 - 60;
        UpdateTrainPath(train_);
        ASSERT_TRUE(RunUntil([&] { return g_simTime == T0 + 60; }, 600));
        EXPECT_EQ(c.state, T().state);
    }
}

TEST_F(TrainRun, AStopWithoutPassengerWorkLeavesAtItsTimeWithoutTheBell) {
    g_dTypes[1].passengerService = 0;
    bool bell = false;
    ASSERT_TRUE(RunUntil([&] {
        bell = bell || T().state == kStateBell || T().state == kStateDoorsClosing;
        return IsMovingState(T().state);
    }, 3600));
    EXPECT_FALSE(bell);
    EXPECT_EQ(T0, g_simTime);
}

// A late or early departure order: the train leaves no earlier than both the scheduled time and
// its arrival shifted by the offset (an offset below 1 only shifts the scheduled time).
TEST_F(TrainRun, ALateOrEarlyDepartureOrderShiftsTheDeparture) {
    struct Case {
        int offset;
        int arrival;  // the train's stop time at station 2
        int leaves;
    };
    const int due = T0 + 240;
    for (const Case c : {Case{30, T0 + 100, due + 30}, Case{30, T0 + 250, T0 + 280}, Case{-20, T0 + 100, due - 20}}) {
        SCOPED_TRACE(c.offset);
        Train& t = T();
        PlaceTrainOnRail(&t, PlatformRail(2));
        t.event = &g_diagrams[dia_].events[2];  // the departure from station 2
        t.speedFine = t.prevSpeedFine = 0;
        t.state = kStateReady;
        t.stopTime = c.arrival;
        t.departureOrder = kDepartWithOffset;
        t.departureOffset = c.offset;
        g_simTime = std::max(c.arrival, T0 + 100);
        UpdateTrainPath(train_);
        ASSERT_TRUE(RunUntil([&] { return IsMovingState(T().state); }, 600));
        EXPECT_EQ(c.leaves, g_simTime);
        EXPECT_EQ(kDepartByTimetable, T().departureOrder);  // the order is used up
    }
}

TEST_F(TrainRun, ATrainOrderedToDepartNowLeavesAtOnce) {
    T().departureOrder = kDepartNow;
    g_simTime = T0 - 600;
    ASSERT_TRUE(RunUntil([&] { return IsMovingState(T().state); }, 60));
    // Bell and doors still run their course: 5 s + the middle door time.
    EXPECT_LE(g_simTime, T0 - 600 + 5 + 8 + 2);
}

TEST_F(TrainRun, ArrivalsAndDeparturesKeepTheDelay) {
    // Held at station 1 by a suspension for two minutes, the train leaves 120 s late.
    T().order = kOrderSuspend;
    ASSERT_TRUE(RunUntil([&] { return g_simTime == T0 + 120; }, 3600));
    EXPECT_EQ(kStateSuspended, T().state);
    EXPECT_EQ(120, T().delay);
    T().order = kOrderNormal;
    ASSERT_TRUE(RunUntil([&] { return IsMovingState(T().state); }, 600));
    const std::vector<RunRecord> r = simtest::Records(T().firstUnit);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(T0, r[0].scheduled);
    EXPECT_GT(r[0].actual, T0 + 120);
}

TEST_F(TrainRun, TheTerminalArrivalIsReported) {
    ASSERT_TRUE(RunUntil([&] { return T().event && T().event->kind == DEV_END; }, 3600));
    bool found = false;
    for (int back = 0; back < kMessageLines; ++back)
        found = found || std::string(messages_.GetMessage(back)).find("終着しました") != std::string::npos;
    EXPECT_TRUE(found);
}

}  // namespace

#include "sim/junction_fixture.h"
#include "sim/braking.h"
#include "sim/point_control.h"

namespace {

using simtest::PlatformRail;

// The board's 停止 on a train running between stations: it stops where it is, also when a point
// somewhere on the line is thrown while it brakes (every train's path is searched anew then),
// instead of the search sending it on to the next platform.
TEST_F(TrainRun, AManualStopHoldsWhenAPointIsThrownWhileTheTrainBrakes) {
    // A point of its own beside the line: a lead rail and two ways.
    const int lead = g_railCount + 1;
    GrowRailTable(lead + 2);
    GrowPRailTable(g_pRailCount + 3);
    for (int k = 0; k < 3; ++k) {
        Rail& r = g_rails[lead + k];
        InitRail(&r);
        r.direction = 1;
        r.length = 100;
        r.nextRail = k == 0 ? lead + 1 : 0;
        r.prevRail = k == 0 ? 0 : (k == 1 ? lead : -lead);
        r.pRail = g_pRailCount + 1 + k;
        g_pRails[r.pRail].railA = lead + k;
        g_pRails[r.pRail].open = 1;
    }
    g_railCount += 3;
    g_pRailCount += 3;
    AllocPointTable(1);
    g_pointCount = 1;
    junction::SetPoint(1, "P9", 2, kPointManual,
                       {{lead + 1, {1, 0}, {0, 0}, {lead, -lead}}, {lead + 2, {0, 1}, {0, 0}, {-lead, lead}}});

    ASSERT_TRUE(RunUntil([&] { return T().headRail == PlatformRail(1) + 1 && T().speed >= 60; }, 600));
    // What 停止 does.
    T().stopDistance = 0;
    T().stopDistanceFine = 0;
    ManualStopTrain(train_);
    const int from = T().odometer + T().headPosition, reach = BrakingDistance(train_);
    RunSeconds(2);
    ASSERT_TRUE(IsMovingState(T().state));
    ASSERT_EQ(OperatePoint(1, 1, 0, 0), 1);
    ASSERT_TRUE(RunUntil([&] { return T().speedFine == 0 && !IsMovingState(T().state); }, 600));
    EXPECT_LE(T().odometer + T().headPosition - from, reach + 10);
    EXPECT_NE(T().headRail, PlatformRail(2));
    EXPECT_LT(T().diagram, 0);
}

}  // namespace
