// Automatic route setting on the station throat: trains running their diagrams get their routes
// set ahead (with the interlocking) or their points reserved and turned (without it), and the
// single walks of the four calls.
#include <gtest/gtest.h>

#include "model/dia_type.h"
#include "sim/auto_route.h"
#include "sim/junction_fixture.h"

namespace {

using namespace junction;

constexpr int T0 = 10 * 3600 + 60;  // departure from the outer rail

class AutoRoute : public JunctionTest {
protected:
    // A diagram from the outer rail through the point into platform A or B, and its train at
    // the outer rail's stop position, the clock a minute before the departure.
    int Arrival(int platform, std::initializer_list<DEvent> before = {}) {
        const int branch = platform == kPlatformA ? kBranchA : kBranchB;
        std::vector<DEvent> events{{kOuter, T0, DEV_DEPARTURE}};
        events.insert(events.end(), before.begin(), before.end());
        events.push_back({branch, T0 + 30, DEV_POINT_PASSAGE});
        events.push_back({platform, T0 + 90, DEV_ARRIVAL});
        const int d = ++g_diagramCount;
        Diagram& dg = g_diagrams[d];
        InitDiagram(&dg);
        EnsureDEventList(&dg, static_cast<int>(events.size()) + 8);
        int k = 0;
        for (const DEvent& e : events) dg.events[k++] = e;
        dg.events[k] = DEvent{platform, T0 + 90, DEV_END};
        dg.direction = 1;
        dg.dType = 1;
        dg.velocity = 1;
        dg.crew = 1;
        plat::FormatText(dg.trainNumber, sizeof dg.trainNumber, "%d", d);
        UpdateDiagramTimeSpan(&dg);
        const int t = simtest::AddTrain(d, kOuter);
        simtest::Settle();
        g_simTime = T0 - 60;
        return t;
    }
    Train& T(int t) { return g_trains[t]; }
    bool ArrivedAt(int t, int platform) {
        return T(t).headRail == platform && T(t).speedFine == 0 && T(t).event && T(t).event->kind == DEV_END;
    }
};

TEST_F(AutoRoute, ATrainGetsItsRouteSetAheadAndReleasedBehindIt) {
    for (int platform : {kPlatformA, kPlatformB}) {
        SCOPED_TRACE(platform);
        Rebuild();
        const int button = platform == kPlatformA ? B1 : B2;
        const int branch = platform == kPlatformA ? kBranchA : kBranchB;
        const int t = Arrival(platform);
        bool routeSet = false, releasedAtEntry = false;
        ASSERT_TRUE(RunUntil(
            [&] {
                if (g_routeLevers[L1].setButton == button) routeSet = true;
                if (T(t).headRail == platform && !releasedAtEntry)
                    releasedAtEntry = g_routeLevers[L1].setButton == 0 && LockOf(branch) == 0;
                return ArrivedAt(t, platform);
            },
            400));
        EXPECT_TRUE(routeSet);
        EXPECT_TRUE(releasedAtEntry);
        EXPECT_EQ(0, g_routeButtons[button].lever);
        EXPECT_EQ(0, g_simError);
        // Once the tail has cleared the point, restore control brings it back to normal.
        RunSeconds(3);
        EXPECT_EQ(0, g_points[P1].position);
        EXPECT_EQ(0u, Beeps());
    }
}

TEST_F(AutoRoute, ALeverNotUnderRequestControlGetsNoRouteAndTheTrainShowsItAsAwaited) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Rebuild();
        g_routeLevers[L1].controlMode = mode;
        const int t = Arrival(kPlatformB);
        RunSeconds(120);
        EXPECT_EQ(0, g_routeLevers[L1].setButton);
        EXPECT_EQ(L1, T(t).neededLever);
        EXPECT_TRUE(T(t).headRail == kOuter || T(t).headRail == kApproach);
        // The dispatcher sets it; the train goes on.
        ASSERT_EQ(1, RequestRoute(kApproach, kPlatformB, nullptr, 0, 1));
        EXPECT_EQ(0, T(t).neededLever);
        EXPECT_TRUE(RunUntil([&] { return ArrivedAt(t, kPlatformB); }, 300));
    }
}

TEST_F(AutoRoute, ARouteSetForTheOtherBranchIsGivenUpOnlyWhileNoTrainIsInside) {
    const int t = Arrival(kPlatformB);
    g_routeLevers[L1].targetButton = B1;
    ASSERT_EQ(1, RequestRoute(kApproach, kPlatformA, nullptr, 0, 0));
    const int inside = StandingTrain(kPlatformA);
    UpdateSignals();
    g_simTime = T0 - 10;
    AutoRouteForTrain(t);
    EXPECT_EQ(B1, g_routeLevers[L1].setButton);

    MoveTrain(inside, kExitB, 250);
    UpdateSignals();
    T(t).routeCheckTime = 0;
    AutoRouteForTrain(t);
    EXPECT_EQ(0, g_routeLevers[L1].setButton);
    EXPECT_EQ(g_simTime, T(t).routeCheckTime);  // looks again at once
    UpdateSignals();
    AutoRouteForTrain(t);
    EXPECT_EQ(B2, g_routeLevers[L1].setButton);
}

// A train stands on platform A and the point lies for it; the next train is timetabled into
// platform B. The lever's signal shows stop because of the train on A (the restriction lies on
// the branch the timetable leaves), not because of the lever: its route is still asked for.
TEST_F(AutoRoute, ALeverHeldAtStopByATrainOnTheOtherBranchStillGetsItsRoute) {
    StandingTrain(kPlatformA);
    const int t = Arrival(kPlatformB);
    RunSeconds(1);
    ASSERT_EQ(kPlatformA, g_rails[kApproach].aspectSource);
    ASSERT_EQ(0, g_routeLevers[L1].setButton);
    EXPECT_TRUE(RunUntil([&] { return ArrivedAt(t, kPlatformB); }, 400));
    EXPECT_EQ(0, g_simError);
}

// The same with another signal between the train and the lever: the lever's stop is not what
// holds this train yet, so its route waits until the train stands in front of the lever's
// signal (otherwise any train far behind would take the route from the one ahead of it).
TEST_F(AutoRoute, ALeverHeldAtStopByATrainOnTheOtherBranchWaitsUntilItIsTheNextSignal) {
    StandingTrain(kPlatformA);
    const int t = Arrival(kPlatformB);
    // The lead rail joins the line before the outer rail: the outer rail's signal stands between.
    g_rails[kLead].nextRail = kOuter;
    g_rails[kOuter].prevRail = kLead;
    g_rails[kWay0].prevRail = 0;
    MoveTrain(t, kLead, 50);
    UpdateSignals();
    ASSERT_EQ(kPlatformA, g_rails[kLead].aspectSource);
    g_simTime = T0 - 10;
    AutoRouteForTrain(t);
    EXPECT_EQ(0, g_routeLevers[L1].setButton);

    MoveTrain(t, kOuter, 700);
    UpdateSignals();
    T(t).routeCheckTime = 0;
    AutoRouteForTrain(t);
    EXPECT_EQ(B2, g_routeLevers[L1].setButton);
}

TEST_F(AutoRoute, AStationStopBeforeALeverWithTheStopFlagWithholdsItsRoute) {
    for (int flag : {1, 0}) {
        SCOPED_TRACE(flag);
        Rebuild();
        const int t = Arrival(kPlatformB, {{kApproach, T0 + 20, DEV_OPERATIONAL_STOP}});
        g_routeLevers[L1].stationStop = flag;
        g_simTime = T0 - 10;
        AutoRouteForTrain(t);
        EXPECT_EQ(flag ? 0 : B2, g_routeLevers[L1].setButton);
    }
}

TEST_F(AutoRoute, AnEventOfAKindNoBitStandsForIsNoStop) {
    // A kind from a file past the bits of the kinds (33 would wrap round to a departure's bit).
    const int t = Arrival(kPlatformB, {{kApproach, T0 + 20, 33}});
    g_routeLevers[L1].stationStop = 1;
    g_simTime = T0 - 10;
    AutoRouteForTrain(t);
    EXPECT_EQ(B2, g_routeLevers[L1].setButton);
}

TEST_F(AutoRoute, TheChecksOfATrainAreSpacedByItsOwnCheckTime) {
    g_routeLevers[L1].controlMode = 1;
    const int t = Arrival(kPlatformB);
    g_simTime = T0 - 10;
    AutoRouteForTrain(t);
    EXPECT_EQ(L1, T(t).neededLever);
    EXPECT_EQ(g_simTime + 5, T(t).routeCheckTime);  // standing: 2 to 10 s, the middle without randomness
    T(t).neededLever = 0;
    g_simTime += 4;
    AutoRouteForTrain(t);
    EXPECT_EQ(0, T(t).neededLever);  // not yet
    g_simTime += 1;
    T(t).state = kStateRunning;
    AutoRouteForTrain(t);
    EXPECT_EQ(L1, T(t).neededLever);
    EXPECT_EQ(g_simTime + 3, T(t).routeCheckTime);  // moving: 1 to 5 s
    // Without the interlocking there is no route to set.
    g_mapSetting.UseInterlocking = 0;
    T(t).routeCheckTime = 0;
    AutoRouteForTrain(t);
    EXPECT_EQ(0, T(t).routeCheckTime);
}

// The dispatcher gives the route up (the lever in manual control, so that it is not set again)
// while the train is too near its signal to stop: the train runs past it onto the point. Between
// two seconds the rails' occupancy marks are those of the signal pass before the train moved on,
// so the point rail the train has just run onto reads free: a route for the other platform must
// be refused all the same, not throw the point under the train.
TEST_F(AutoRoute, ARouteIsNotSetByThrowingThePointUnderATrainThatHasJustRunOntoIt) {
    const int t = Arrival(kPlatformB);
    ASSERT_TRUE(RunUntil([&] { return T(t).headRail == kApproach && T(t).headPosition > 250; }, 400));
    ASSERT_EQ(B2, g_routeLevers[L1].setButton);
    g_routeLevers[L1].controlMode = 0;
    ASSERT_EQ(0, FindTrainInLeverRoute(L1));
    ReleaseRoute(L1);
    ASSERT_TRUE(RunUntil([&] { return T(t).headRail == kBranchB; }, 30));
    ASSERT_EQ(0, g_rails[kBranchB].occupant);
    boxes_.Clear();
    EXPECT_EQ(0, RequestRoute(kApproach, kPlatformA, nullptr, 0, 1));
    EXPECT_STREQ("ポイントP1が鎖錠中です。", LastMessage());
    EXPECT_EQ(1u, Beeps());
    EXPECT_EQ(1, g_points[P1].position);
    EXPECT_EQ(0, g_routeLevers[L1].setButton);
    // The train stops short on the point or runs on into its platform, without the simulation error.
    RunSeconds(120);
    EXPECT_EQ(0, g_simError);
}

// The same moment seen from the lever: a train whose head has just run past the lever's signal
// into the route is inside it, and the route cannot be given up (nor rebuilt) under it.
TEST_F(AutoRoute, ATrainThatHasJustRunIntoARouteIsFoundInsideIt) {
    const int t = Arrival(kPlatformB);
    ASSERT_TRUE(RunUntil([&] { return T(t).headRail == kBranchB; }, 400));
    ASSERT_EQ(B2, g_routeLevers[L1].setButton);
    ASSERT_EQ(0, g_rails[kBranchB].occupant);
    EXPECT_EQ(t, TrainInRoute(L1));
    EXPECT_EQ(t, FindTrainInLeverRoute(L1));
}

class PointClaims : public AutoRoute {
protected:
    void SetUp() override {
        AutoRoute::SetUp();
        g_mapSetting.UseInterlocking = 0;
        g_points[P1].controlMode = g_points[P1].savedMode = kPointRequest;
    }
    int SlotRail(int train) const {
        const Point& p = g_points[P1];
        for (int k = 0; k < kPointRequestSlots; ++k)
            if (p.requestState[k] != kRequestFree && p.requestTrain[k] == train) return p.requestRail[k];
        return 0;
    }
};

TEST_F(PointClaims, ATrainHoldsTheFreePointAheadForItsTimetabledBranch) {
    const int t = Arrival(kPlatformB);
    g_mapSetting.RouteCheckDist = 1000;
    ClaimPointsAhead(t);
    EXPECT_EQ(t, g_points[P1].holder);
    EXPECT_EQ(t, g_points[P1].holderCopy);
    EXPECT_EQ(kBranchB, g_points[P1].holderRail);
    EXPECT_EQ(kBranchB, SlotRail(t));
}

TEST_F(PointClaims, APointThatAlreadyWorksForTheTrainIsNotReservedAgain) {
    const int t = Arrival(kPlatformB);
    g_mapSetting.RouteCheckDist = 1000;
    g_points[P1].turnTrain = t;
    ClaimPointsAhead(t);
    EXPECT_EQ(0, g_points[P1].holder);
    EXPECT_EQ(kBranchB, SlotRail(t));
}

TEST_F(PointClaims, TheClaimsReachNoFurtherThanTheCheckDistance) {
    const int t = Arrival(kPlatformB);
    g_mapSetting.RouteCheckDist = 300;  // the approach alone is 300 m
    ClaimPointsAhead(t);
    EXPECT_EQ(0, g_points[P1].holder);
    EXPECT_EQ(0, SlotRail(t));
    g_mapSetting.RouteWarningDist = 1000;
    T(t).routeCheckTime = 0;
    ClaimPointsAheadWarning(t);  // the warning distance reaches it
    EXPECT_EQ(t, g_points[P1].holder);
}

TEST_F(PointClaims, TheWarningWalkStopsAtARailClaimedByAnotherTrain) {
    const int t = Arrival(kPlatformB);
    g_mapSetting.RouteWarningDist = 1000;
    g_rails[kApproach].claim = -7;
    ClaimPointsAheadWarning(t);
    EXPECT_EQ(0, g_points[P1].holder);
    EXPECT_EQ(0, SlotRail(t));
}

TEST_F(PointClaims, RequestsAheadAreQueuedUpToTheRestriction) {
    const int t = Arrival(kPlatformB);
    g_rails[kOuter].aspectSource = kPlatformB;
    g_rails[kApproach].aspectSource = kPlatformB;  // its signal restricts as well
    PointRequestsAhead(t);
    EXPECT_EQ(kBranchB, SlotRail(t));
    EXPECT_EQ(0, g_points[P1].holder);
    // A restriction before the point keeps the request back.
    g_points[P1].requestState[0] = kRequestFree;
    T(t).routeCheckTime = 0;
    g_rails[kOuter].aspectSource = kApproach;
    PointRequestsAhead(t);
    EXPECT_EQ(0, SlotRail(t));
}

// A running train whose head is on the rail of its current event: the events there come first.
// Where its timetable ends on that rail (the last place, or a stop too long to look past), no
// point beyond is asked for; a short stop lets the requests go on along the timetabled branch.
TEST_F(PointClaims, RequestsAheadEndWhereTheTimetableEndsOnTheHeadRail) {
    const int stop = LookupStopTime(g_stopTimes, 0, kOuter, 0);
    const struct {
        const char* what;
        int dwell;  // -1: the arrival is the last place
        int rail;   // the request P1 gets
    } cases[] = {{"last place", -1, 0}, {"long stop", 2 * stop + 1, 0}, {"short stop", stop, kBranchB}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        g_mapSetting.UseInterlocking = 0;
        const int d = c.dwell < 0 ? simtest::AddDiagram("1", {{kOuter, T0, DEV_ARRIVAL}})
                                  : simtest::AddDiagram("1", {{kOuter, T0, DEV_ARRIVAL},
                                                              {kOuter, T0 + c.dwell, DEV_DEPARTURE},
                                                              {kBranchB, T0 + c.dwell + 30, DEV_POINT_PASSAGE},
                                                              {kPlatformB, T0 + c.dwell + 90, DEV_ARRIVAL}});
        const int t = simtest::AddTrain(d, kOuter);
        simtest::Settle();
        g_simTime = T0 - 30;
        MoveTrain(t, kOuter, 500);
        T(t).state = kStateRunning;
        g_rails[kOuter].aspectSource = kPlatformB;
        g_rails[kApproach].aspectSource = kPlatformB;
        PointRequestsAhead(t);
        EXPECT_EQ(c.rail, SlotRail(t));
    }
}

TEST_F(PointClaims, UnderRequestControlTheTrainsRunIntoTheirPlatforms) {
    for (int platform : {kPlatformB, kPlatformA}) {
        SCOPED_TRACE(platform);
        Rebuild();
        g_mapSetting.UseInterlocking = 0;
        g_mapSetting.RouteCheckDist = 1000;  // the point lies 400 m ahead of the standing train
        g_points[P1].controlMode = g_points[P1].savedMode = kPointRequest;
        const int t = Arrival(platform);
        bool turned = false, reversed = false;
        ASSERT_TRUE(RunUntil(
            [&] {
                if (g_points[P1].turnTrain == t) turned = true;
                if (g_points[P1].position == 1) reversed = true;
                return ArrivedAt(t, platform);
            },
            400));
        // Platform B needs the point reversed for the train; for A it lies right already.
        EXPECT_EQ(platform == kPlatformB, turned);
        EXPECT_EQ(platform == kPlatformB, reversed);
        EXPECT_EQ(0, g_simError);
        RunSeconds(3);
        EXPECT_EQ(0, g_points[P1].position);
        EXPECT_EQ(0, g_points[P1].turnTrain);
    }
}

}  // namespace
