// Point operation and the per-second point control on the station throat: throws, targets,
// refusals, the temporary mode changes of a hand throw, the consist-length warning, and the
// automatic control of every mode.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "sim/junction_fixture.h"
#include "sim/consist.h"
#include "sim/running_helpers.h"
#include "sim/stretch_cases.h"
#include "sim/track_networks.h"
#include "services/quiet_stretch.h"
#include "storage/snapshot.h"

namespace {

using namespace junction;

class Points : public JunctionTest {
protected:
    Point& Pt(int p) { return g_points[p]; }
    // Every claim off the rails: the tests of the control set the claims they need.
    static void ClearClaims() {
        for (int r = 1; r <= g_railCount; ++r) g_rails[r].claim = g_rails[r].previousClaim = 0;
    }
    // A diagram that leaves `from` and passes the point at `rail`, and a train on it at `at`.
    static int TrainThrough(const char* number, int from, int rail, int at, int position = 180) {
        const int d = simtest::AddDiagram(number, {{from, 36000, DEV_DEPARTURE}, {rail, 36010, DEV_POINT_BRANCH},
                                                   {rail, 36060, DEV_ARRIVAL}});
        const int t = simtest::AddTrain(d, at, position);
        RecalcTrainPerformance();
        g_trains[t].state = kStateReady;
        return t;
    }
};

TEST_F(Points, ThrowsCycleThroughThePositionsInEitherDirection) {
    const struct {
        int step;
        std::vector<int> positions;
    } cases[] = {{1, {1, 2, 0, 1}}, {-1, {2, 1, 0, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Rebuild();
        for (int expected : c.positions) {
            EXPECT_EQ(1, OperatePoint(P2, c.step, 0, 0));
            EXPECT_EQ(expected, Pt(P2).position);
        }
    }
    // The links follow: position 1 opens way 1 from the lead.
    Rebuild();
    OperatePoint(P2, 1, 0, 0);
    EXPECT_EQ(kWay1, g_rails[kLead].nextRail);
    EXPECT_EQ(-kLead, g_rails[kWay0].prevRail);
}

TEST_F(Points, ATargetRailIsSetByStepingOnUntilItIsPassable) {
    EXPECT_EQ(1, OperatePoint(P2, 1, 1, kWay2));
    EXPECT_EQ(2, Pt(P2).position);
    EXPECT_EQ(1, OperatePoint(P2, 1, 1, kWay0));  // passable in position 2 as well: no move
    EXPECT_EQ(2, Pt(P2).position);
    EXPECT_EQ(1, OperatePoint(P2, -1, 1, kWay1));
    EXPECT_EQ(1, Pt(P2).position);
    EXPECT_EQ(0, OperatePoint(P2, 1, 1, kPlatformA));  // not a rail of the point
    EXPECT_EQ(1, Pt(P2).position);
}

TEST_F(Points, RefusalsOfAFailedOrLockedPointAreReportedOnlyForAHandThrow) {
    const struct {
        const char* what;
        void (*arrange)();
        const char* text;
    } cases[] = {
        {"failed", [] { g_points[P1].disruptionMark = 1; }, "指定されたポイントは故障中です。"},
        {"claimed", [] { g_rails[kUpBranchB].claim = 1; }, "ポイントP1は鎖錠中です。"},
        {"occupied", [] { g_rails[kBranchA].occupant = 1; }, "ポイントP1は鎖錠中です。"},
        {"route-locked", [] { g_pRails[g_rails[kBranchB].pRail].routeLock = L1; }, "ポイントP1は鎖錠中です。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        c.arrange();
        EXPECT_EQ(0, OperatePoint(P1, 1, 1, 0));
        EXPECT_EQ(0u, Beeps());
        EXPECT_STREQ("", LastMessage());
        EXPECT_EQ(0, OperatePoint(P1, 1, 0, 0));
        EXPECT_EQ(1u, Beeps());
        EXPECT_STREQ(c.text, LastMessage());
        EXPECT_EQ(0, Pt(P1).position);
    }
}

// The rear unit of a coupled train stands on the point while the front unit stands clear of it
// in the platform: the point stays locked under it.
TEST_F(Points, APointUnderTheRearUnitOfACoupledTrainIsLocked) {
    Rebuild();
    ASSERT_EQ(1, OperatePoint(P1, 1, 1, kBranchB));
    const int t = StandingTrain(kPlatformB, 190);  // one unit: 30 m to 190 m of the platform
    const int rear = ++g_unitCount;
    InitUnit(&g_units[rear]);
    g_units[rear].series = 1;
    g_units[rear].train = t;
    g_units[rear].prevUnit = g_trains[t].firstUnit;
    g_units[g_trains[t].firstUnit].nextUnit = rear;
    RecalcTrainPerformance();
    UpdateSignals();
    EXPECT_EQ(t, g_rails[kBranchB].occupant);
    EXPECT_EQ(0, OperatePoint(P1, 1, 1, 0));
    EXPECT_EQ(1, Pt(P1).position);
}

TEST_F(Points, TheHoldersOwnClaimDoesNotLockThePoint) {
    g_rails[kBranchB].claim = 1;
    Pt(P1).holder = 2;
    EXPECT_EQ(0, OperatePoint(P1, 1, 1, kBranchB));
    Pt(P1).holder = 1;
    EXPECT_EQ(1, OperatePoint(P1, 1, 1, kBranchB));
    EXPECT_EQ(1, Pt(P1).position);
}

TEST_F(Points, AHandThrowLiftsRequestControlAndNoticeControlOnlyForTheNextTrain) {
    Pt(P1).controlMode = Pt(P1).savedMode = kPointRequest;
    Pt(P1).turnTrain = 3;
    EXPECT_EQ(1, OperatePoint(P1, 1, 0, 0));
    EXPECT_EQ(1, Pt(P1).position);
    EXPECT_EQ(kPointRestore, Pt(P1).controlMode);
    EXPECT_EQ(kPointRequest, Pt(P1).savedMode);
    EXPECT_EQ(0, Pt(P1).turnTrain);
    EXPECT_STREQ("ポイントの要求制御が一時的に解除されました。", LastMessage());
    EXPECT_EQ(0u, Beeps());

    Pt(P1).controlMode = Pt(P1).savedMode = kPointNotice;
    EXPECT_EQ(0, OperatePoint(P1, 1, 0, 0));
    EXPECT_EQ(1, Pt(P1).position);
    EXPECT_EQ(kPointRequest, Pt(P1).controlMode);
    EXPECT_EQ(kPointNotice, Pt(P1).savedMode);
    EXPECT_STREQ("ポイントの通知制御が一時的に解除されました。", LastMessage());

    // The automatic control throws silently and leaves the mode alone.
    Pt(P1).controlMode = kPointRequest;
    EXPECT_EQ(1, OperatePoint(P1, 1, 1, 0));
    EXPECT_EQ(kPointRequest, Pt(P1).controlMode);
}

TEST_F(Points, TheConsistLengthWarningComesOncePerStandForTheAutomaticControl) {
    const int t = StandingTrain(kPlatformB);
    const std::string warning = plat::Format("%s編成の編成長が、%sの有効長を超えている可能性があります。",
                                             g_trains[t].displayName, Name(kBranchB));
    g_rails[kBranchB].claim = t;  // the body hangs over the point
    g_trains[t].stopTime = g_simTime;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(0, OperatePoint(P1, 1, 1, 0));
    EXPECT_EQ(warning, LastMessage());
    EXPECT_STREQ("", messages_.GetMessage(1));
    // A hand throw is answered every time, after the lock.
    EXPECT_EQ(0, OperatePoint(P1, 1, 0, 0));
    EXPECT_EQ(warning, LastMessage());
    EXPECT_STREQ("ポイントP1は鎖錠中です。", messages_.GetMessage(1));
    // The next stand is worth a line again.
    g_trains[t].stopTime += 600;
    OperatePoint(P1, 1, 1, 0);
    OperatePoint(P1, 1, 1, 0);
    EXPECT_EQ(warning, LastMessage());
    EXPECT_STREQ("ポイントP1は鎖錠中です。", messages_.GetMessage(2));
    // A moving train is not warned about.
    g_trains[t].state = kStateRunning;
    g_trains[t].stopTime += 600;
    OperatePoint(P1, 1, 1, 0);
    EXPECT_STREQ("ポイントP1は鎖錠中です。", messages_.GetMessage(2));
}

// A rollback or the initial state brings the train back before its stand: when it stands there
// again, at the same second of the replayed run, the automatic control warns again.
TEST_F(Points, TheConsistLengthWarningComesAgainForAStandReplayedAfterARestore) {
    const int t = StandingTrain(kPlatformB);
    g_rails[kBranchB].claim = t;  // the body hangs over the point
    g_trains[t].stopTime = g_simTime;
    Snapshot* before = NewSnapshot(0);
    CaptureSnapshot(before);
    EXPECT_EQ(0, OperatePoint(P1, 1, 1, 0));
    const std::string warning = LastMessage();
    ASSERT_NE(std::string::npos, warning.find("有効長を超えている"));
    messages_.Clear();
    g_recalcTrainPerformanceHook = [] { RecalcTrainPerformance(); };
    ASSERT_EQ(1, RestoreSnapshot(before));
    g_recalcTrainPerformanceHook = nullptr;
    DestroySnapshot(before);
    g_rails[kBranchB].claim = t;
    EXPECT_EQ(0, OperatePoint(P1, 1, 1, 0));
    EXPECT_EQ(warning, LastMessage());
}

TEST_F(Points, ThrowsInsideABatchAreFollowedByOneRecomputationAtItsEnd) {
    const int t = StandingTrain(kOuter, 695);
    UpdateTrainPath(t);
    ASSERT_EQ(kPlatformA, g_trains[t].stopRail);
    {
        PointThrowBatch batch;
        EXPECT_EQ(1, OperatePoint(P1, 1, 1, 0));
        EXPECT_EQ(1, OperatePoint(P2, 1, 1, 0));
        EXPECT_EQ(kBranchB, g_rails[kApproach].nextRail);
        EXPECT_EQ(kPlatformA, g_trains[t].stopRail);  // not yet
    }
    EXPECT_EQ(kPlatformB, g_trains[t].stopRail);
    // Alone, a throw recomputes at once.
    EXPECT_EQ(1, OperatePoint(P1, 1, 1, 0));
    EXPECT_EQ(kPlatformA, g_trains[t].stopRail);
}

// The control names each point's claimant from the claims on the rails of its connections: the
// last claimed rail in rail order counts, a negative claim by its train. The junction is
// lengthened by plain rails and by rails on P1's and P2's connections, so that the claims lie at
// the start, in the middle and in the last rails of a long table.
TEST_F(Points, TheClaimantOfAPointIsTheTrainOfItsLastClaimedRail) {
    constexpr int kLong = kRails + 103;
    const int branchA = g_rails[kBranchA].pRail, way1 = g_rails[kWay1].pRail;
    struct Claim {
        int rail, claim;
    };
    const struct {
        std::vector<Claim> claims;
        int p1, p2;
    } cases[] = {
        {{}, 0, 0},
        {{{kBranchA, 3}}, 3, 0},
        {{{kBranchA, 3}, {60, 5}}, 5, 0},             // the later rail of the same point
        {{{60, 5}, {kLong, -7}}, 5, 7},               // the last rail of the table, a negative claim
        {{{kWay1, 2}, {kLong - 1, 4}, {40, 9}}, 9, 4},
        {{{41, 6}, {42, 8}, {43, 1}}, 0, 0},          // plain rails only
        {{{kLong - 2, 6}, {kLong - 3, 2}}, 2, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.p1) + "/" + testing::PrintToString(c.p2));
        Rebuild();
        GrowRailTable(kLong);
        for (int r = kRails + 1; r <= kLong; ++r) InitRail(&g_rails[r]);
        g_railCount = kLong;
        g_rails[40].pRail = g_rails[60].pRail = branchA;
        g_rails[kLong].pRail = g_rails[kLong - 1].pRail = g_rails[kLong - 2].pRail = way1;
        g_rails[kLong - 3].pRail = branchA;
        ClearClaims();
        for (const Claim& k : c.claims) g_rails[k.rail].claim = k.claim;
        PointControlTick();
        EXPECT_EQ(c.p1, Pt(P1).claimant);
        EXPECT_EQ(c.p2, Pt(P2).claimant);
        // Inside a quiet stretch the second second takes them from the kept list of the points'
        // rails.
        QuietStretch stretch;
        for (int second = 0; second < 2; ++second) {
            PointControlTick();
            EXPECT_EQ(c.p1, Pt(P1).claimant);
            EXPECT_EQ(c.p2, Pt(P2).claimant);
        }
    }
}

// The kept list of the points' rails is read eight rails at a time, the rails after the last
// full eight one by one. Claims at the edges of the eights, several in one eight, and in the rest
// name the same claimants inside a stretch as every rail read one by one outside it.
TEST_F(Points, TheClaimantsFromTheKeptListInEightsAreThoseFromEveryRail) {
    constexpr int kExtra = 29;  // with the fixture's point rails: several eights and a rest
    constexpr int kLong = kRails + kExtra;
    const int branchA = g_rails[kBranchA].pRail, way1 = g_rails[kWay1].pRail;  // of P1, of P2
    struct Claim {
        int rail, claim;
    };
    // The added rails lie on P1's connection when odd, on P2's when even.
    const struct {
        std::vector<Claim> claims;
        int p1, p2;
    } cases[] = {
        {{}, 0, 0},
        {{{kRails + 1, 3}}, 3, 0},
        {{{kRails + 8, 4}, {kRails + 9, 6}}, 6, 4},
        {{{kRails + 2, 5}, {kRails + 3, 7}, {kRails + 6, 2}}, 7, 2},  // one eight, the later rail last
        {{{kRails + 16, -3}, {kRails + 17, 8}}, 8, 3},
        {{{kLong, 9}, {kLong - 1, 1}, {kBranchA, 4}}, 9, 1},          // in the rest after the last eight
        {{{kWay1, 2}, {kRails + 12, 5}, {kLong - 3, 6}}, 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.p1) + "/" + testing::PrintToString(c.p2));
        Rebuild();
        GrowRailTable(kLong);
        for (int r = kRails + 1; r <= kLong; ++r) {
            InitRail(&g_rails[r]);
            g_rails[r].pRail = r % 2 ? branchA : way1;
        }
        g_railCount = kLong;
        ClearClaims();
        for (const Claim& k : c.claims) g_rails[k.rail].claim = k.claim;
        PointControlTick();
        EXPECT_EQ(c.p1, Pt(P1).claimant);
        EXPECT_EQ(c.p2, Pt(P2).claimant);
        QuietStretch stretch;
        for (int second = 0; second < 2; ++second) {
            PointControlTick();
            EXPECT_EQ(c.p1, Pt(P1).claimant);
            EXPECT_EQ(c.p2, Pt(P2).claimant);
        }
        // Claims moved within the stretch, as the signal pass moves them (and notes them), count
        // the next second.
        ClearClaims();
        g_rails[kRails + 11].claim = 7;
        g_rails[kRails + 10].claim = 5;
        g_aspectNotes.Note(kRails + 11);
        g_aspectNotes.Note(kRails + 10);
        PointControlTick();
        EXPECT_EQ(7, Pt(P1).claimant);
        EXPECT_EQ(5, Pt(P2).claimant);
    }
}

// The list of the points' rails is kept through a quiet stretch. A rail moved onto a point's
// connection counts at once outside a stretch, after a break and in a new stretch; moved inside
// an unbroken one (where no writer of the simulation moves rails) the check finds what the list
// misses, and the claimant comes from every rail.
TEST_F(Points, TheKeptRailsOfThePointsSeeARailMovedOntoAPointWhenTheStretchStartsAgain) {
    simtest::ForEachWayAStretchGoesOn(
        [this] {
            Rebuild();
            ClearClaims();
        },
        SetPointClaimantCheck,
        [this] {
            PointControlTick();
            EXPECT_EQ(0, Pt(P1).claimant);
        },
        [] {
            g_rails[kOuter].pRail = g_rails[kBranchA].pRail;  // after every rail of P1 in rail order
            g_rails[kOuter].claim = 5;
        },
        [this] {
            PointControlTick();
            EXPECT_EQ(5, Pt(P1).claimant);
        },
        [] { return PointClaimantCheckCounts().misses; });
}

// The trains on the points are found by the kept list's point of each rail. A rail moved onto a
// point's connection under a train counts at once outside a stretch, after a break and in a new
// stretch; in an unbroken one the check finds the rail the list misses, and takes the point from
// the connection.
TEST_F(Points, ATrainOnARailMovedOntoAPointOccupiesItWhenTheStretchStartsAgain) {
    int train = 0;
    simtest::ForEachWayAStretchGoesOn(
        [&] {
            Rebuild();
            train = StandingTrain(kOuter, 10);
        },
        SetPointClaimantCheck,
        [this] {
            PointControlTick();
            PointControlTick();
            EXPECT_EQ(0, Pt(P1).occupant);
        },
        [] { g_rails[kOuter].pRail = g_rails[kBranchA].pRail; },
        [&] {
            PointControlTick();
            EXPECT_EQ(train, Pt(P1).occupant);
        },
        [] { return PointClaimantCheckCounts().pointMisses; });
}

// The kept list takes the claims on the points' rails from the signal pass's notes. A claim
// written without a note counts at once outside a stretch, after a break and in a new stretch;
// in an unbroken one the check finds the claimant the notes miss, and takes it from every rail.
TEST_F(Points, AClaimOnAPointRailWrittenWithoutANoteCountsWhenTheStretchStartsAgain) {
    simtest::ForEachWayAStretchGoesOn(
        [this] {
            Rebuild();
            ClearClaims();
        },
        SetPointClaimantCheck,
        [this] {
            PointControlTick();
            PointControlTick();
            EXPECT_EQ(0, Pt(P2).claimant);
        },
        [] { g_rails[kWay1].claim = 6; },
        [this] {
            PointControlTick();
            EXPECT_EQ(6, Pt(P2).claimant);
        },
        [] { return PointClaimantCheckCounts().misses; });
}

// A throw asks only the trains of the point's network of track whether one has run onto it. A
// train joined to that network by a link written without a note (no writer of the simulation
// joins networks) counts at once outside a stretch, after a break and in a new stretch; in an
// unbroken one the check finds the train the networks miss.
TEST_F(Points, AThrowSeesATrainOfAnotherNetworkJoinedToThePointWhenTheStretchStartsAgain) {
    simtest::ForEachWayAStretchGoesOn(
        [this] {
            Rebuild();
            StandingTrain(kExitA, 10);  // its body reaches back into platform A
        },
        sim::SetTrackNetworkCheck,
        [] { EXPECT_EQ(1, OperatePoint(P2, 1, 1, 0)); },
        [] { g_rails[kExitA].prevRail = kWay1; },
        [] { EXPECT_EQ(0, OperatePoint(P2, 1, 1, 0)); },
        [] { return sim::TrackNetworkCheckCounts().misses; });
}

// Inside a quiet stretch a throw asks only the trains of the point's network whether one has run
// onto it: trains standing on a separate network cost it nothing.
TEST_F(Points, InAQuietStretchAThrowAsksOnlyTheTrainsOfThePointsNetwork) {
    const int idle[] = {0, 40};
    int asked[2] = {};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(idle[k]);
        Rebuild();
        GrowUnitTable(g_unitCount + idle[k] + 2);
        GrowTrainTable(g_trainCount + idle[k] + 2);
        StandingTrain(kLead, 10);
        for (int n = 0; n < idle[k]; ++n) StandingTrain(kOuter, 100 + n);
        QuietStretch stretch;
        EXPECT_EQ(1, OperatePoint(P2, 1, 1, 0));
        EXPECT_EQ(1, OperatePoint(P2, 1, 1, 0));
        asked[k] = TrainsAskedByLastThrow();
    }
    EXPECT_EQ(1, asked[0]);
    EXPECT_EQ(asked[0], asked[1]);
}

// Inside a quiet stretch the control looks only at the points with a train, a claim, a holder or
// a request, and at the claims of the rails the signal pass noted: points and rails of points
// nobody uses cost it nothing.
TEST_F(Points, InAQuietStretchTheControlLooksOnlyAtThePointsInUse) {
    const int idle[] = {0, 40};
    int walked[2] = {}, railsRead[2] = {};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(idle[k]);
        Rebuild(idle[k]);
        // As many rails on P2's connection, without a claim.
        const int way1 = g_rails[kWay1].pRail;
        GrowRailTable(kRails + idle[k]);
        for (int r = kRails + 1; r <= kRails + idle[k]; ++r) {
            InitRail(&g_rails[r]);
            g_rails[r].pRail = way1;
        }
        g_railCount = kRails + idle[k];
        ClearClaims();
        g_rails[kBranchA].claim = 3;
        const int t = StandingTrain(kBranchA, 50);
        QuietStretch stretch;
        PointControlTick();
        PointControlTick();
        EXPECT_EQ(t, Pt(P1).occupant);
        EXPECT_EQ(3, Pt(P1).claimant);
        walked[k] = PointsWalkedLastSecond();
        railsRead[k] = ClaimRailsLookedAtLastSecond();
    }
    EXPECT_EQ(1, walked[0]);
    EXPECT_EQ(walked[0], walked[1]);
    EXPECT_EQ(1, railsRead[0]);
    EXPECT_EQ(railsRead[0], railsRead[1]);
}

// A holder set where no writer of the simulation sets one (without a note) is served at once
// outside a stretch, after a break and in a new stretch; in an unbroken one the check finds the
// point missing from the list, and the control serves it.
TEST_F(Points, AHolderSetWithoutANoteIsServedWhenTheStretchStartsAgain) {
    int train = 0;
    simtest::ForEachWayAStretchGoesOn(
        [&] {
            Rebuild();
            train = StandingTrain(kExitB, 10);
            Pt(P2).controlMode = kPointRequest;
        },
        SetLivePointCheck,
        [this] {
            PointControlTick();
            EXPECT_EQ(0, Pt(P2).position);
        },
        [&] {
            Pt(P2).holder = train;
            Pt(P2).holderRail = kWay1;
        },
        [this] {
            PointControlTick();
            EXPECT_EQ(1, Pt(P2).position);
        },
        [] { return LivePointCheckCounts().misses; });
}

// A train stands on the reversed point, then leaves it; the control runs each second.
TEST_F(Points, AfterATrainHasClearedThePointEveryModeButManualReturnsItToNormal) {
    const struct {
        int mode, expected;
    } cases[] = {{kPointManual, 1}, {kPointRestore, 0}, {kPointRequest, 0}, {kPointNotice, 0},
                 {kPointOrder, 0},  {kPointCombined, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Rebuild();
        Pt(P1).controlMode = Pt(P1).savedMode = c.mode;
        OperatePoint(P1, 1, 1, 0);
        const int t = StandingTrain(kBranchB, 60);
        UpdateSignals();
        PointControlTick();
        PointControlTick();
        EXPECT_EQ(t, Pt(P1).occupant);
        EXPECT_EQ(1, Pt(P1).position);
        MoveTrain(t, kExitB, 250);
        UpdateSignals();
        PointControlTick();
        PointControlTick();
        EXPECT_EQ(c.expected, Pt(P1).position);
        EXPECT_EQ(0, Pt(P1).turnTrain);
    }
}

// A consist length below zero (series lengths from a damaged file) covers no rail behind the
// head: the point the train has left returns to normal.
TEST_F(Points, ATrainOfNegativeLengthCoversNoPointBehindItsHead) {
    Rebuild();
    Pt(P1).controlMode = Pt(P1).savedMode = kPointRestore;
    OperatePoint(P1, 1, 1, 0);
    const int t = StandingTrain(kBranchB, 60);
    UpdateSignals();
    PointControlTick();
    ASSERT_EQ(t, Pt(P1).occupant);
    MoveTrain(t, kExitB, 250);
    g_trains[t].consistLength = INT_MIN;
    UpdateSignals();
    PointControlTick();
    PointControlTick();
    EXPECT_NE(t, Pt(P1).occupant);
    EXPECT_EQ(0, Pt(P1).position);
}

TEST_F(Points, TheModeLiftedByAHandThrowComesBackWhenTheNextTrainHasCleared) {
    Pt(P1).controlMode = Pt(P1).savedMode = kPointRequest;
    OperatePoint(P1, 1, 0, 0);
    ASSERT_EQ(kPointRestore, Pt(P1).controlMode);
    const int t = StandingTrain(kBranchB, 60);
    UpdateSignals();
    PointControlTick();
    MoveTrain(t, kExitB, 250);
    UpdateSignals();
    PointControlTick();
    PointControlTick();
    EXPECT_EQ(kPointRequest, Pt(P1).controlMode);
    EXPECT_EQ(0, Pt(P1).position);
}

// Request control: the train holding the point ahead (Point.holder) gets it turned for it. The
// point works for T; H holds it now. Claims are set by hand for the walks of the test.
TEST_F(Points, UnderRequestControlTheTurnPassesToTheHolderWhenTheTrainItWorksForCanWait) {
    g_mapSetting.UseInterlocking = 0;
    const struct {
        const char* what;
        int mode, notice, tState, hState, claimRail, claimBy;
        bool passes;
    } cases[] = {
        {"T stands, H runs", kPointRequest, 0, kStateReady, kStateRunning, 0, 0, true},
        {"both stand ready", kPointRequest, 0, kStateReady, kStateReady, 0, 0, false},
        {"T waits for a route, H waits too", kPointRequest, 0, kStateRouteWait, kStateNoticeWait, 0, 0, true},
        {"T closes its doors", kPointRequest, 0, kStateDoorsClosing, kStateRunning, 0, 0, false},
        {"held by notice", kPointNotice, 1, kStateDoorsClosing, kStateReady, 0, 0, true},
        {"H's way is claimed by another", kPointRequest, 0, kStateReady, kStateRunning, kUpOuter, 3, false},
        {"T's way is claimed by H", kPointRequest, 0, kStateDoorsClosing, kStateReady, kApproach, 2, true},
        {"T's way past the point runs into H", kPointRequest, 0, kStateDoorsClosing, kStateReady, kPlatformA, -2, true},
        {"T's way past the point is claimed by another", kPointRequest, 0, kStateDoorsClosing, kStateReady, kPlatformA, 3,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        g_mapSetting.UseInterlocking = 0;
        const int T = StandingTrain(kOuter, 600);
        const int H = StandingTrain(kUpPlatformB);
        StandingTrain(kExitA, 250);  // train 3, away from every way of the test
        UpdateSignals();
        ClearClaims();
        Point& p = Pt(P1);
        p.controlMode = p.savedMode = c.mode;
        p.heldByNotice = c.notice;
        p.turnTrain = T;
        p.holder = H;
        p.holderRail = kUpBranchB;
        g_trains[T].state = c.tState;
        g_trains[H].state = c.hState;
        if (c.claimRail) g_rails[c.claimRail].claim = c.claimBy;
        PointControlTick();
        EXPECT_EQ(c.passes ? H : T, p.turnTrain);
        EXPECT_EQ(c.passes ? 1 : 0, p.position);
        EXPECT_EQ(0, p.holder);  // held for one second only
    }
}

TEST_F(Points, UnderRequestControlAFreePointIsTurnedForItsHolderUnlessAnotherTrainClaimsIt) {
    g_mapSetting.UseInterlocking = 0;
    const int H = StandingTrain(kOuter, 600);
    UpdateSignals();
    ClearClaims();
    Point& p = Pt(P1);
    p.controlMode = p.savedMode = kPointRequest;
    p.holder = H;
    p.holderRail = kBranchB;
    g_rails[kUpBranchA].claim = 5;  // another train's claim on the point
    PointControlTick();
    EXPECT_EQ(0, p.turnTrain);
    EXPECT_EQ(0, p.position);
    ClearClaims();
    p.holder = H;
    PointControlTick();
    EXPECT_EQ(H, p.turnTrain);
    EXPECT_EQ(1, p.position);
}

class OrderControl : public Points {
protected:
    void SetUp() override {
        Points::SetUp();
        t0_ = TrainThrough("1", kOuter, kWay0, kOuter, 600);
        t2_ = TrainThrough("2", kOuter, kWay2, kOuter, 500);
        t1_ = TrainThrough("3", kOuter, kWay1, kOuter, 400);
        Point& p = Pt(P2);
        p.controlMode = p.savedMode = kPointOrder;
        AllocPointOrderList(P2, 8);
        InsertPointOrderEntry(P2, g_trains[t0_].diagram, kWay0, 36010);
        InsertPointOrderEntry(P2, g_trains[t2_].diagram, kWay2, 36020);
        InsertPointOrderEntry(P2, g_trains[t1_].diagram, kWay1, 36030);
        UpdateSignals();
    }
    int SlotOf(int train) const {
        for (int k = 0; k < kPointRequestSlots; ++k)
            if (g_points[P2].requestState[k] != kRequestFree && g_points[P2].requestTrain[k] == train) return k;
        return -1;
    }
    int StateOf(int train) const {
        const int k = SlotOf(train);
        return k < 0 ? -1 : g_points[P2].requestState[k];
    }
    std::vector<int> Order() const {
        std::vector<int> out;
        for (const PointOrder* e = g_points[P2].orderList; e->diagram != 0; ++e) out.push_back(e->diagram);
        return out;
    }
    int t0_ = 0, t1_ = 0, t2_ = 0;
};

TEST_F(OrderControl, ALaterDiagramGoesFirstOnlyPastEarlierOnesThatCanBePassableWithIt) {
    AddPointRequest(P2, t1_, kWay1);  // way 1 is never open with way 0 of the first diagram
    AddPointRequest(P2, t2_, kWay2);  // way 2 is open together with way 0 in position 2
    PointControlTick();
    EXPECT_EQ(kRequestAsked, StateOf(t1_));
    EXPECT_EQ(kRequestSet, StateOf(t2_));
    EXPECT_EQ(2, Pt(P2).position);
    // The first diagram's own request is granted at the cursor (its way is open already).
    AddPointRequest(P2, t0_, kWay0);
    PointControlTick();
    EXPECT_EQ(kRequestSet, StateOf(t0_));
    EXPECT_EQ(2, Pt(P2).position);
}

TEST_F(OrderControl, APassedDiagramMovesToTheCursorAndThePointReturnsToNormal) {
    AddPointRequest(P2, t2_, kWay2);
    PointControlTick();
    ASSERT_EQ(2, Pt(P2).position);
    MoveTrain(t2_, kWay2, 90);
    UpdateSignals();
    PointControlTick();
    EXPECT_EQ(kRequestPassing, StateOf(t2_));
    EXPECT_EQ(0, PointOrderCursorIndex(&Pt(P2)));
    MoveTrain(t2_, kExitA, 250);
    UpdateSignals();
    PointControlTick();
    EXPECT_EQ(-1, SlotOf(t2_));
    EXPECT_EQ(1, PointOrderCursorIndex(&Pt(P2)));
    const int d0 = g_trains[t0_].diagram, d1 = g_trains[t1_].diagram, d2 = g_trains[t2_].diagram;
    EXPECT_EQ((std::vector<int>{d2, d0, d1}), Order());
    EXPECT_EQ(0, Pt(P2).position);
}

TEST_F(OrderControl, ATrainOnThePointWithoutARequestKeepsItsSlotUntilItHasLeft) {
    MoveTrain(t0_, kWay0, 90);
    UpdateSignals();
    for (int s = 0; s < 3; ++s) {
        PointControlTick();
        EXPECT_EQ(kRequestPassing, StateOf(t0_));
        EXPECT_EQ(0, PointOrderCursorIndex(&Pt(P2)));
    }
    MoveTrain(t0_, kExitA, 250);
    UpdateSignals();
    PointControlTick();
    EXPECT_EQ(-1, SlotOf(t0_));
    EXPECT_EQ(1, PointOrderCursorIndex(&Pt(P2)));
}

TEST_F(OrderControl, ReturnToNormalWaitsWhileARequestIsServed) {
    AddPointRequest(P2, t2_, kWay2);
    PointControlTick();
    ASSERT_EQ(kRequestSet, StateOf(t2_));
    ReturnPointToNormal(P2);
    EXPECT_EQ(2, Pt(P2).position);
}

TEST_F(OrderControl, CombinedControlServesARunningTrainOutOfOrderWhenItsWayIsFree) {
    Pt(P2).controlMode = Pt(P2).savedMode = kPointCombined;
    AddPointRequest(P2, t1_, kWay1);
    PointControlTick();
    EXPECT_EQ(kRequestAsked, StateOf(t1_));  // standing: the order holds
    g_trains[t1_].state = kStateRunning;  // departed: its next event is the point
    g_trains[t1_].event += 1;
    g_rails[kWay1].claim = t0_;  // another train's claim on its way
    PointControlTick();
    EXPECT_EQ(kRequestAsked, StateOf(t1_));
    ClearClaims();
    PointControlTick();
    EXPECT_EQ(kRequestSet, StateOf(t1_));
    EXPECT_EQ(1, Pt(P2).position);
}

TEST_F(OrderControl, ARequestTheDiagramInTurnTookThePointFromAsksAgainAndIsServedAfterIt) {
    Point& p = Pt(P2);
    p.controlMode = p.savedMode = kPointCombined;
    g_trains[t1_].state = kStateRunning;
    g_trains[t1_].event += 1;
    AddPointRequest(P2, t1_, kWay1);
    ClearClaims();
    PointControlTick();
    ASSERT_EQ(kRequestSet, StateOf(t1_));
    ASSERT_EQ(1, p.position);
    // The first diagram in order asks while the other train is still far off: it is served, and
    // the way of the other one is no longer set.
    AddPointRequest(P2, t0_, kWay0);
    ClearClaims();
    PointControlTick();
    EXPECT_EQ(kRequestSet, StateOf(t0_));
    EXPECT_EQ(2, p.position);
    EXPECT_EQ(kRequestAsked, StateOf(t1_));
    // Once the first diagram has passed, the point is set for the other train again.
    MoveTrain(t0_, kWay0, 90);
    ClearClaims();
    PointControlTick();
    MoveTrain(t0_, kExitA, 250);
    ClearClaims();
    PointControlTick();
    EXPECT_EQ(-1, SlotOf(t0_));
    EXPECT_EQ(kRequestSet, StateOf(t1_));
    EXPECT_EQ(1, p.position);
}

}  // namespace
