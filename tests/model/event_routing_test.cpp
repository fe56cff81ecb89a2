/*
 * Checks the rail path search, the re-routing of a diagram's event list, the links from one
 * diagram to the next and the automatic timing, mostly as tables of cases run by one test body
 * each. A case is loaded into the global tables, the call under test works on them, and the result
 * is read back as event lists. The parts build on one another: keeping a link may re-route the
 * next diagram, and re-routing searches a path and times its passages from stored running times.
 * Table entries start at 1, and 0 stands for none.
 */
#include "model/event_routing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/operation.h"
#include "model/train.h"
#include "routing_fixture.h"

namespace routetest {
namespace {

DEvent Ev(int rail, int time, int kind) { return DEvent{rail, time, kind}; }

// Compares the lengths first, so that b[i] stays in range, then rail, time and kind: the right
// route with a wrong time is still a mismatch.
bool Same(const std::vector<DEvent>& a, const std::vector<DEvent>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].rail != b[i].rail || a[i].time != b[i].time || a[i].kind != b[i].kind) return false;
    return true;
}

// ---- rail path search ----

struct PathCase {
    const char* name;
    int start, target;
    std::function<void()> change;  // alters the map first; may be empty
    // 1 when the target is reached. With 0 the expected path is empty, since a failed search takes
    // back what it appended.
    int found;
    std::vector<DEvent> path;  // entries after path[0] (times 0)
};

class RailPathTest : public PointMapTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(RailPathTest, FindsTheRouteOrFails) {
    const PathCase& c = GetParam();
    MessageCapture messages;
    // Cases without a change pass {}, and calling an empty std::function would throw.
    if (c.change) c.change();
    std::vector<DEvent> path{Ev(c.start, 0, DEV_DEPARTURE)};
    EXPECT_EQ(SearchRailPath(path, c.target), c.found);
    // path[0] is the start supplied above. It has to survive a failed search too, or begin() + 1
    // would lie past the end.
    std::vector<DEvent> after(path.begin() + 1, path.end());
    EXPECT_TRUE(Same(after, c.path)) << Describe(after);
}

// Short forms for the tables: P is a point rail passed on its merging side, B one picked among
// branches, and E the target, which ends the path even when it is a point rail itself.
const int P = DEV_POINT_PASSAGE, B = DEV_POINT_BRANCH, E = DEV_END;

// Plain rails on the way are not listed: A1 to B2 runs over L, yet gives just MA1, DB2 and B2. In
// BranchTriedAfterAStopRail the first branch ends at a stopping rail that is not the target, so
// the search backs out and must leave no trace of that attempt in the path. The map changes are
// lambdas because the parameters are built before SetUp has prepared the map.
INSTANTIATE_TEST_SUITE_P(
    Routes, RailPathTest,
    ::testing::Values(
        PathCase{"ThroughMergeAndBranch", A1, B2, {}, 1, {Ev(MA1, 0, P), Ev(DB2, 0, B), Ev(B2, 0, E)}},
        PathCase{"FirstBranchInIndexOrder", A1, B1, {}, 1, {Ev(MA1, 0, P), Ev(DB1, 0, B), Ev(B1, 0, E)}},
        PathCase{"OtherTrackOfTheMerge", A2, B1, {}, 1, {Ev(MA2, 0, P), Ev(DB1, 0, B), Ev(B1, 0, E)}},
        PathCase{"BranchTriedAfterAStopRail", Twin(B2), Twin(A2), {}, 1,
                 {Ev(Twin(DB2), 0, P), Ev(Twin(MA2), 0, B), Ev(Twin(A2), 0, E)}},
        PathCase{"PlainRailAsTarget", A1, L, {}, 1, {Ev(MA1, 0, P), Ev(L, 0, E)}},
        PathCase{"PointRailAsTarget", A1, MA1, {}, 1, {Ev(MA1, 0, E)}},
        PathCase{"NeverAgainstTheDirection", A1, Twin(A1), {}, 0, {}},
        PathCase{"NeverThroughAStoppingRail", A1, B1, [] { g_rails[L].stopPosition = 50; }, 0, {}},
        PathCase{"DeadEnd", A1, B2, [] { g_rails[L].nextRail = 0; }, 0, {}},
        PathCase{"LinkOutOfTheTableIsAnEnd", A1, B2, [] { g_rails[L].nextRail = 999; }, 0, {}},
        PathCase{"StartOutOfTheTable", 0, B2, {}, 0, {}}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(PointMapTest, RingWithoutStopIsCutAndReported) {
    MessageCapture messages;
    // The search now meets L a second time on the first branch. It has to give up that branch
    // alone and go on to DB2, or B2 would not be found.
    Next(DB1, L);  // 5 -> 6 -> 5 ...: the first branch runs in a circle
    std::vector<DEvent> path{Ev(A1, 0, DEV_DEPARTURE)};
    EXPECT_EQ(SearchRailPath(path, B2), 1);
    EXPECT_TRUE(Same({path.begin() + 1, path.end()}, {Ev(MA1, 0, P), Ev(DB2, 0, B), Ev(B2, 0, E)}));
    EXPECT_EQ(g_railLoopFaultCount, 1);
    EXPECT_EQ(g_railLoopFaultRail, L);

    // Keeps the departure alone, so that the second search begins at A1 again and not behind B2.
    path.resize(1);
    EXPECT_EQ(SearchRailPath(path, B1), 0);  // only reachable inside the ring
    EXPECT_EQ(path.size(), 1u);
    // The count rises with each search that meets the ring, unlike the message checked below.
    EXPECT_EQ(g_railLoopFaultCount, 2);
    auto lines = messages.Messages();
    ASSERT_EQ(lines.size(), 1u);  // the same ring is named once
    EXPECT_NE(lines[0].find("AB"), std::string::npos);
}

TEST_F(PointMapTest, RingOfPlainRailsEnds) {
    MessageCapture messages;
    // A rail that is its own successor: there is no point rail in this circle, so a guard watching
    // point rails alone would never end the search.
    Next(Twin(L), Twin(L));
    std::vector<DEvent> path{Ev(Twin(B2), 0, DEV_DEPARTURE)};
    EXPECT_EQ(SearchRailPath(path, Twin(A2)), 0);
    EXPECT_EQ(g_railLoopFaultCount, 1);
    EXPECT_EQ(g_railLoopFaultRail, Twin(L));
}

// More point rails than an event list of the map holds: the path and the list grow.
TEST(RailPathLongChain, RoutesPastTheListCapacity) {
    // There is no fixture here, so the test builds its map from cleared tables and frees it at the
    // end, leaving none of its rails to later tests.
    FreeAll();
    constexpr int kPoints = 300;  // point rails, twenty to a point
    constexpr int kPointSets = kPoints / kPointRails;
    // Rail 1 is the start, rails 2 to 301 are the point rails and rail 302 is the target.
    const int last = kPoints + 2;
    AllocRailTable(last);
    g_railCount = last;
    AllocPRailTable(last);
    g_pRailCount = last;
    AllocPointTable(kPointSets);
    g_pointCount = kPointSets;
    for (int r = 1; r <= last; ++r) {
        g_rails[r].direction = 1;
        // Rail and pRail numbers are the same on this map, which lets g_pRails be indexed by the
        // rail number below.
        g_rails[r].pRail = r;
        if (r < last) g_rails[r].nextRail = r + 1;
        if (r > 1) g_rails[r].prevRail = r - 1;
    }
    // A stopPosition makes a rail a stopping one, which a search does not run through, so just the
    // two ends get it.
    g_rails[1].stopPosition = g_rails[last].stopPosition = 100;
    for (int k = 0; k < kPoints; ++k) {
        // Points count from 1 and slots from 0: k = 45 gives rail 47 at point 3, slot 5.
        int rail = k + 2, p = k / kPointRails + 1, slot = k % kPointRails;
        g_pRails[rail].point = p;
        g_points[p].rails[slot] = rail;
        // Both links name the same preceding rail, so the chain offers no choice of way.
        g_points[p].prevLinks[slot][0] = g_points[p].prevLinks[slot][1] = rail - 1;
    }
    AllocDiagramTable(2);
    SetEvents(1, 1, {Ev(1, 1000, DEV_DEPARTURE), Ev(last, 2000, DEV_ARRIVAL)});
    // Guards the purpose of the test: if a list could hold 300 entries already, nothing would have
    // to grow.
    ASSERT_LT(CurrentDEventListCapacity(), kPoints);

    std::vector<DEvent> path{Ev(1, 0, DEV_DEPARTURE)};
    ASSERT_EQ(SearchRailPath(path, last), 1);
    // The start, 300 point rails and the target: 302 entries.
    EXPECT_EQ(path.size(), static_cast<std::size_t>(kPoints) + 2);

    ASSERT_EQ(RouteDiagramEvents(1, g_diagrams[1].events, 1), 1);
    auto events = EventsOf(1);
    // Departure, 300 passages, arrival and end entry make 303. Index 300 is therefore the last
    // point rail, 301, and index 301 the arrival.
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kPoints) + 3);
    EXPECT_EQ(events[1].kind, DEV_POINT_PASSAGE);
    EXPECT_EQ(events[kPoints].rail, kPoints + 1);
    EXPECT_EQ(events[kPoints + 1].rail, last);
    EXPECT_EQ(events[kPoints + 1].kind, DEV_ARRIVAL);
    FreeAll();
}

// ---- re-routing a diagram ----

class RouteEventsTest : public PointMapTest {
protected:
    void SetUp() override {
        PointMapTest::SetUp();
        g_velocityCount = 1;
        InitVelocity(&g_velocities[1]);
        // Running times are stored by first rail, second rail, event kind and velocity, and count
        // from the departure. Only runs from A2 have them here, so a re-routed diagram needs
        // velocity 1 to get its passages timed.
        StoreRequireTime(A2, MA2, DEV_POINT_PASSAGE, 1, 10);
        StoreRequireTime(A2, DB1, DEV_POINT_BRANCH, 1, 70);
    }
};

struct RouteCase {
    const char* name;
    std::vector<DEvent> events;
    int at;  // index of e
    int fromRail;
    // 1 when the list was rewritten. With 0 the list must be exactly as it was before the call.
    int result;
    std::vector<DEvent> expected;  // empty: unchanged
};

class RouteCaseTest : public RouteEventsTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteCaseTest, RewritesThePlaceAndThePassages) {
    const RouteCase& c = GetParam();
    Diagram& d = g_diagrams[1];
    // Unlike with Load further down, the end entry is part of the case's own events.
    EnsureDEventList(&d, static_cast<int>(c.events.size()) + 1);
    for (std::size_t i = 0; i < c.events.size(); ++i) d.events[i] = c.events[i];
    d.direction = 1;
    d.velocity = 1;
    g_diagramCount = 1;
    // The call takes a pointer into the diagram's own list, so it is formed after the list has
    // been sized and filled.
    EXPECT_EQ(RouteDiagramEvents(1, d.events + c.at, c.fromRail), c.result);
    const auto& expected = c.expected.empty() ? c.events : c.expected;
    EXPECT_TRUE(Same(EventsOf(1), expected)) << Describe(EventsOf(1));
}

const int DEP = DEV_DEPARTURE, ARR = DEV_ARRIVAL, HDR = DEV_HEADER, ADJ = DEV_ADJUSTMENT;

// The passages between the moved place and the next one are replaced by those on the path from the
// new rail. Their times are the departure plus the running time: 1000 + 10 for MA2 and 1000 + 70
// for DB1. Entries of the next place, its adjustment included, keep rail and time. In
// WholeFirstPlaceMoves the entry given is the departure at index 2, yet the header and arrival
// before it move to A2 as well. The failing cases have either no route or no place after the moved
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouteCaseTest,
    ::testing::Values(
        RouteCase{"OldPassagesReplaced",
                  {Ev(A1, 1000, DEP), Ev(MA1, 0, P), Ev(DB1, 0, B), Ev(B1, 1100, ARR), Ev(B1, 1100, E)},
                  0, A2, 1,
                  {Ev(A2, 1000, DEP), Ev(MA2, 1010, P), Ev(DB1, 1070, B), Ev(B1, 1100, ARR), Ev(B1, 1100, E)}},
        // Without old passages the route is still searched from the new rail.
        RouteCase{"NoOldPassages", {Ev(A1, 1000, DEP), Ev(B1, 1100, ARR), Ev(B1, 1100, E)}, 0, A2, 1,
                  {Ev(A2, 1000, DEP), Ev(MA2, 1010, P), Ev(DB1, 1070, B), Ev(B1, 1100, ARR), Ev(B1, 1100, E)}},
        RouteCase{"WholeFirstPlaceMoves",
                  {Ev(A1, 990, HDR), Ev(A1, 990, ARR), Ev(A1, 1000, DEP), Ev(B1, 1100, ARR), Ev(B1, 1100, E)},
                  2, A2, 1,
                  {Ev(A2, 990, HDR), Ev(A2, 990, ARR), Ev(A2, 1000, DEP), Ev(MA2, 1010, P), Ev(DB1, 1070, B),
                   Ev(B1, 1100, ARR), Ev(B1, 1100, E)}},
        RouteCase{"AdjustmentOfTheNextPlaceStays",
                  {Ev(A1, 1000, DEP), Ev(MA1, 0, P), Ev(DB1, 0, B), Ev(B1, 1090, ADJ), Ev(B1, 1100, ARR),
                   Ev(B1, 1100, E)},
                  0, A2, 1,
                  {Ev(A2, 1000, DEP), Ev(MA2, 1010, P), Ev(DB1, 1070, B), Ev(B1, 1090, ADJ), Ev(B1, 1100, ARR),
                   Ev(B1, 1100, E)}},
        RouteCase{"NoRouteLeavesTheList", {Ev(A1, 1000, DEP), Ev(MA1, 0, P), Ev(B1, 1100, ARR), Ev(B1, 1100, E)},
                  0, Twin(A2), 0, {}},
        RouteCase{"LastPlaceHasNoNextPlace", {Ev(A1, 1000, DEP), Ev(B1, 1100, ARR), Ev(B1, 1100, E)}, 1, B2, 0, {}},
        RouteCase{"OnlyPassagesAfterThePlace", {Ev(A1, 1000, DEP), Ev(MA1, 0, P), Ev(MA1, 0, E)}, 0, A2, 0, {}}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(RouteEventsTest, ZeroDiagramAndForeignEntry) {
    // Diagram 0 has nothing to route and counts as done, even with a null entry.
    EXPECT_EQ(RouteDiagramEvents(0, nullptr, A2), 1);
    SetEvents(1, 1, {Ev(A1, 1000, DEP), Ev(B1, 1100, ARR)});
    // Resembles an entry of dia 1 but lies outside its list, so it gives no place to route from.
    DEvent stray{A1, 0, DEP};
    EXPECT_EQ(RouteDiagramEvents(1, &stray, A2), 0);
    EXPECT_EQ(RouteDiagramEvents(7, g_diagrams[1].events, A2), 0);
}

TEST_F(RouteEventsTest, TrainKeepsItsEntryWhenTheListGrows) {
    SetEvents(1, 1, {Ev(A1, 1000, DEP), Ev(B1, 1100, ARR)});
    g_diagrams[1].velocity = 1;
    AllocTrainTable(2);
    g_trainCount = 2;
    g_trains[1].event = &g_diagrams[1].events[1];  // on its way to B1
    g_trains[2].event = &g_diagrams[1].events[0];
    ASSERT_EQ(RouteDiagramEvents(1, g_diagrams[1].events, A2), 1);
    // MA2 and DB1 are inserted before B1 and push it from index 1 to 3. Train 1 has to follow it:
    // at its old index it would be heading for MA2. The departure of train 2 stays at index 0.
    EXPECT_EQ(g_trains[1].event, &g_diagrams[1].events[3]);
    EXPECT_EQ(g_trains[1].event->rail, B1);
    EXPECT_EQ(g_trains[2].event, &g_diagrams[1].events[0]);
}

// ---- next-operation links ----

struct LinkCase {
    const char* name;
    std::vector<DEvent> last;  // d, direction 1
    int nextDirection;
    std::vector<DEvent> next;
    std::function<void()> change;
    int kept;
    int nextFirstRail;  // n's first rail afterwards
};

class NextLinkTest : public PointMapTest, public ::testing::WithParamInterface<LinkCase> {};

// The first list ends at B1, while the run back starts at the twin of B2 on purpose: a link
// between the two can hold only if that start is moved to the twin of B1.
const std::vector<DEvent> kEndsAtB1 = {Ev(A1, 1000, DEP), Ev(MA1, 0, P), Ev(DB1, 0, B), Ev(B1, 1100, ARR)};
const std::vector<DEvent> kBackFromB2 = {Ev(Twin(B2), 1200, DEP), Ev(Twin(DB2), 0, P), Ev(Twin(MA1), 0, B),
                                         Ev(Twin(A1), 1300, ARR)};

// Fills slot d and adds an end entry that repeats the last rail and time, so events must not be
// empty. Links, couplings and velocity are not written here, which lets a test load new events
// into a slot that is already linked. g_diagramCount grows to d but never shrinks.
void Load(int d, int dir, const std::vector<DEvent>& events) {
    Diagram& dg = g_diagrams[d];
    EnsureDEventList(&dg, static_cast<int>(events.size()) + 2);
    std::size_t k = 0;
    for (; k < events.size(); ++k) dg.events[k] = events[k];
    dg.events[k] = DEvent{events.back().rail, events.back().time, DEV_END};
    dg.direction = dir;
    if (d > g_diagramCount) g_diagramCount = d;
}

TEST_P(NextLinkTest, KeepsOrDropsTheLink) {
    const LinkCase& c = GetParam();
    Load(1, 1, c.last);
    Load(2, c.nextDirection, c.next);
    // Runs after Load because FreeSlotDrops zeroes a direction that Load would set again.
    if (c.change) c.change();
    EXPECT_EQ(LinkNextOperation(1, 2), c.kept);
    EXPECT_EQ(g_diagrams[1].nextDiagram, c.kept ? 2 : 0);
    // Shows whether dia 2 was re-routed: a reversal that is kept moves its start from Twin(B2) to
    // Twin(B1), while a dropped link must leave the start alone.
    EXPECT_EQ(g_diagrams[2].events[0].rail, c.nextFirstRail);
}

// After a reversal dia 2 has to leave from the twin of the rail where dia 1 ended. From Twin(B1)
// there is a route to Twin(A1), so the start can move; this fails once B1 has no twin or Twin(DB1)
// leads nowhere. Where dia 1 ends on L, the link is kept and dia 2 stays as it is, although it
// starts at A2.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextLinkTest,
    ::testing::Values(
        LinkCase{"SamePRailNeedsNoRoute", kEndsAtB1, 2,
                 {Ev(Twin(B1), 1200, DEP), Ev(Twin(DB1), 0, P), Ev(Twin(MA1), 0, B), Ev(Twin(A1), 1300, ARR)}, {},
                 1, Twin(B1)},
        LinkCase{"ReversalRoutedFromTheTwin", kEndsAtB1, 2, kBackFromB2, {}, 1, Twin(B1)},
        LinkCase{"OtherTargetDropsEvenWithARoute", kEndsAtB1, 1,
                 {Ev(A2, 1200, DEP), Ev(MA2, 0, P), Ev(DB1, 0, B), Ev(B1, 1300, ARR)}, {}, 0, A2},
        LinkCase{"LastPlaceWithoutTarget", {Ev(A1, 1000, DEP), Ev(MA1, 0, P), Ev(L, 1100, ARR)}, 1,
                 {Ev(A2, 1200, DEP), Ev(MA2, 0, P), Ev(DB1, 0, B), Ev(B1, 1300, ARR)}, {}, 1, A2},
        LinkCase{"NoTwinDrops", kEndsAtB1, 2, kBackFromB2, [] { g_rails[B1].twinRail = 0; }, 0, Twin(B2)},
        LinkCase{"NoRouteDrops", kEndsAtB1, 2, kBackFromB2, [] { g_rails[Twin(DB1)].nextRail = 0; }, 0, Twin(B2)},
        LinkCase{"FreeSlotDrops", kEndsAtB1, 2, kBackFromB2, [] { g_diagrams[2].direction = 0; }, 0, Twin(B2)}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(PointMapTest, CheckNextOperationRouteWithoutLink) {
    Load(1, 1, kEndsAtB1);
    EXPECT_EQ(CheckNextOperationRoute(1), 0);
    EXPECT_EQ(CheckNextOperationRoute(0), 0);
}

// d (with rear partner r) runs on into n's group; r follows into n's partner on the same side.
struct PairCase {
    const char* name;
    int nextDirection;
    int nextPartnerSide;  // 0 none, 1 n has a rear partner, 2 n has a front partner
    // Dia 4 if it is coupled on the matching side of dia 3, otherwise 0.
    int expectedRearNext;
};

class GroupLinkTest : public PointMapTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(GroupLinkTest, PairsTheCoupledGroups) {
    const PairCase& c = GetParam();
    Load(1, 1, kEndsAtB1);
    Load(2, 1, kEndsAtB1);
    // A coupling is stored at both ends, so rear and front are set as a pair.
    g_diagrams[1].rearCoupled = 2;
    g_diagrams[2].frontCoupled = 1;
    // The onward run starts where dia 1 ends, at B1 or, after a reversal, at its twin. The link
    // from dia 1 to dia 3 thus holds in each case, and what varies is the partner's link.
    const std::vector<DEvent> onward = c.nextDirection == 1
        ? std::vector<DEvent>{Ev(B1, 1200, DEP), Ev(B2, 1300, ARR)}
        : std::vector<DEvent>{Ev(Twin(B1), 1200, DEP), Ev(Twin(DB1), 0, P), Ev(Twin(MA1), 0, B), Ev(Twin(A1), 1300, ARR)};
    Load(3, c.nextDirection, onward);
    Load(4, c.nextDirection, onward);
    if (c.nextPartnerSide == 1) {
        g_diagrams[3].rearCoupled = 4;
        g_diagrams[4].frontCoupled = 3;
    } else if (c.nextPartnerSide == 2) {
        g_diagrams[3].frontCoupled = 4;
        g_diagrams[4].rearCoupled = 3;
    }
    g_diagrams[2].nextDiagram = 99;  // replaced by the pairing
    EXPECT_EQ(UpdateOperationLinks(1, 3), 1);
    EXPECT_EQ(g_diagrams[1].nextDiagram, 3);
    // A remaining 99 would show that the pairing had skipped dia 2, even in the cases that expect
    // 0.
    EXPECT_EQ(g_diagrams[2].nextDiagram, c.expectedRearNext);
}

// A reversal swaps the ends of a group. Dia 2, at the rear of dia 1, therefore runs on into the
// rear partner of dia 3 in the same direction, but into its front partner after a reversal.
INSTANTIATE_TEST_SUITE_P(Cases, GroupLinkTest,
                         ::testing::Values(PairCase{"SameDirectionRearToRear", 1, 1, 4},
                                           PairCase{"SameDirectionFrontPartnerIsNoMatch", 1, 2, 0},
                                           PairCase{"ReversalRearToFront", 2, 2, 4},
                                           PairCase{"ReversalRearPartnerIsNoMatch", 2, 1, 0},
                                           PairCase{"MissingPartnerGivesNone", 2, 0, 0}),
                         [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

TEST_F(PointMapTest, UpdateOperationLinksResults) {
    EXPECT_EQ(UpdateOperationLinks(0, 0), 1);
    Load(1, 1, kEndsAtB1);
    EXPECT_EQ(UpdateOperationLinks(1, 0), 1);  // nothing to link
    Load(2, 2, kBackFromB2);
    // Direction 0 marks the slot as free, though its events are still there.
    g_diagrams[2].direction = 0;
    EXPECT_EQ(UpdateOperationLinks(1, 2), 0);  // a free slot
    EXPECT_EQ(g_diagrams[1].nextDiagram, 0);
}

TEST_F(PointMapTest, UpdateOperationLinksRechecksTheGroup) {
    Load(1, 1, kEndsAtB1);
    Load(2, 1, {Ev(A2, 1000, DEP), Ev(MA2, 0, P), Ev(DB1, 0, B), Ev(B1, 1100, ARR)});
    Load(3, 2, kBackFromB2);
    Load(4, 1, {Ev(A2, 1200, DEP), Ev(MA2, 0, P), Ev(DB1, 0, B), Ev(B1, 1300, ARR)});
    g_diagrams[1].rearCoupled = 2;
    g_diagrams[2].frontCoupled = 1;
    g_diagrams[1].nextDiagram = 3;
    g_diagrams[2].nextDiagram = 4;  // starts at the other station
    // With 0 as the next diagram, the links already in the group are checked again. Dia 1 keeps
    // dia 3 by a route from the twin of B1, while dia 2 ends at B1 and cannot run on into dia 4,
    // which starts at A2. The result 1 speaks for the link of dia 1, not for that of its partner.
    EXPECT_EQ(UpdateOperationLinks(1, 0), 1);
    EXPECT_EQ(g_diagrams[1].nextDiagram, 3);
    EXPECT_EQ(g_diagrams[2].nextDiagram, 0);
    EXPECT_EQ(g_diagrams[2].events[0].rail, A1);  // the group's events were synced from d
}

TEST_F(PointMapTest, UpdateOperationLinksEndsOnACoupledRing) {
    Load(1, 1, kEndsAtB1);
    Load(2, 1, kEndsAtB1);
    Load(3, 1, {Ev(B1, 1200, DEP), Ev(B2, 1300, ARR)});
    // Following rearCoupled from dia 1 leads to 2 and back to 1, so the walk has to stop by itself
    // and count a fault. The link of dia 1 is still made.
    g_diagrams[1].rearCoupled = 2;
    g_diagrams[2].rearCoupled = 1;  // a ring read from a file
    g_diagrams[2].frontCoupled = 1;
    g_diagrams[1].frontCoupled = 2;
    EXPECT_EQ(UpdateOperationLinks(1, 3), 1);
    EXPECT_GT(g_diagramLinkFaultCount, 0);
    EXPECT_EQ(g_diagrams[1].nextDiagram, 3);
    EXPECT_EQ(g_diagrams[2].nextDiagram, 0);
}

// Dia 1's unit runs on into dia 2, coupled behind dia 4 of the unit that ran dia 3: dia 1 ends by
// coupling onto dia 3. Edited to end at A, dia 1 can no longer run on into dia 2: with the link
// gone neither end couples any more.
TEST_F(PointMapTest, ALinkDroppedByTheCheckTakesTheCouplingOffBothEnds) {
    const std::vector<DEvent> onward = {Ev(B1, 1200, DEP), Ev(B2, 1300, ARR)};
    Load(1, 1, kEndsAtB1);
    Load(2, 1, onward);
    Load(3, 1, {Ev(A2, 900, DEP), Ev(MA2, 0, P), Ev(DB1, 0, B), Ev(B1, 1050, ARR)});
    Load(4, 1, onward);
    g_diagrams[1].nextDiagram = 2;
    g_diagrams[3].nextDiagram = 4;
    AllocUnitTable(3);
    g_unitCount = 2;
    for (int u = 1; u <= 2; ++u) {
        InitUnit(&g_units[u]);
        // Unit 1 begins with dia 1 and unit 2 with dia 3.
        g_units[u].diagram = 2 * u - 1;
    }
    RecomputeDiagramUnits();
    LinkCoupledDiagrams(4, 2);
    // The marks come from the two links and the coupling of dias 4 and 2, so all of these have to
    // be in place first.
    DeriveCouplingMarks();
    // Without marks at this point, the zeros checked at the end would prove nothing.
    ASSERT_EQ(g_diagrams[1].coupleOnto, 3);
    ASSERT_EQ(g_diagrams[3].coupleRear, 1);
    // nextDiagram is still 2 after this. Dia 1 now ends at Twin(A1), but dia 2 starts at B1.
    Load(1, 2, kBackFromB2);
    EXPECT_EQ(UpdateOperationLinks(1, 0), 0);
    ASSERT_EQ(g_diagrams[1].nextDiagram, 0);
    EXPECT_EQ(g_diagrams[1].coupleOnto, 0);
    EXPECT_EQ(g_diagrams[3].coupleRear, 0);
}

TEST_F(PointMapTest, PreStartLinkCheck) {
    Load(1, 1, kEndsAtB1);
    Load(2, 2, kBackFromB2);  // routed from B1's twin
    Load(3, 1, kEndsAtB1);
    Load(4, 1, {Ev(B2, 1200, DEP), Ev(B1, 1300, ARR)});  // no route on from B1
    Load(5, 1, kEndsAtB1);
    g_diagrams[5].patternTemplate = 1;
    g_diagrams[1].nextDiagram = 2;
    g_diagrams[3].nextDiagram = 4;
    // Dias 3 and 5 carry the same impossible link to dia 4, so patternTemplate alone accounts for
    // their different outcomes.
    g_diagrams[5].nextDiagram = 4;
    EXPECT_EQ(CheckAllOperationLinks(), 1);
    EXPECT_EQ(g_diagrams[1].nextDiagram, 2);
    EXPECT_EQ(g_diagrams[2].events[0].rail, Twin(B1));
    EXPECT_EQ(g_diagrams[3].nextDiagram, 0);
    EXPECT_EQ(g_diagrams[5].nextDiagram, 4);  // templates are left alone
    // Load has raised g_diagramCount to 5, which makes 6 the first index past it.
    g_diagrams[1].nextDiagram = 6;            // out of the table
    EXPECT_EQ(CheckOperationLink(1), 0);
    EXPECT_EQ(g_diagrams[1].nextDiagram, 0);
}

// ---- automatic timing ----

class AutoMeasureTest : public PointMapTest {
protected:
    void SetUp() override {
        PointMapTest::SetUp();
        // The length of a stop, added between the arrival at a place and its departure.
        g_diaSetting.standard = 30;
        g_velocityCount = 1;
        InitVelocity(&g_velocities[1]);
        // Each time counts from the departure at the first rail, not from the entry before: with a
        // start at 1000, DB1 is due at 1060, not at 1080.
        StoreRequireTime(A1, MA1, DEV_POINT_PASSAGE, 1, 20);
        StoreRequireTime(A1, DB1, DEV_POINT_BRANCH, 1, 60);
        StoreRequireTime(A1, B1, DEV_ARRIVAL, 1, 120);
        StoreRequireTime(A1, B1, DEV_COUPLING_ARRIVAL, 1, 150);
        StoreRequireTime(B1, B2, DEV_ARRIVAL, 1, 40);
    }
};

struct MeasureCase {
    const char* name;
    std::vector<DEvent> events;
    // Index of the first entry to be timed; those before it keep their times.
    int from;
    // 1 ends the timing at the next arrival, 0 carries it on through the stops that follow.
    int stopAtArrival;
    bool couplingPartner;
    std::vector<int> times;
};

class MeasureTest : public AutoMeasureTest, public ::testing::WithParamInterface<MeasureCase> {};

TEST_P(MeasureTest, Times) {
    const MeasureCase& c = GetParam();
    Load(1, 1, c.events);
    g_diagrams[1].velocity = 1;
    if (c.couplingPartner) {
        // The partner reaches B1 at 1100. Whether dia 1 is timed by the coupling arrival or by the
        // plain one depends on its old arrival being later or earlier than that.
        Load(2, 1, {Ev(A1, 900, DEP), Ev(B1, 1100, ARR)});
        g_diagrams[1].coupleRear = 2;
    }
    AutoMeasureEventTimes(g_diagrams[1].events + c.from, 1, c.stopAtArrival);
    std::vector<int> times;
    // Goes by the size of the case, which leaves out the end entry that Load added.
    for (std::size_t k = 0; k < c.events.size(); ++k) times.push_back(g_diagrams[1].events[k].time);
    EXPECT_EQ(times, c.times);
}

const int PASS = DEV_PASS;

// A departure without an arrival gets running time plus stop, 1000 + 120 + 30 = 1150.
// RunsOnWithoutStop restarts from that departure, so B2 is due at 1150 + 40 = 1190. With an
// adjustment the running time leads to the adjustment, 1120, and the arrival keeps its old
// distance of 60 behind it, 1180. An old arrival at 1200, after the partner's 1100, takes the
// coupling time and becomes 1150; one at 1050 becomes 1120. A start at 0 is untimed, so later
// times are cleared to 0 as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeasureTest,
    ::testing::Values(
        MeasureCase{"FromTheRunningTimes", {Ev(A1, 1000, DEP), Ev(MA1, 0, P), Ev(DB1, 0, B), Ev(B1, 0, ARR)}, 1, 1,
                    false, {1000, 1020, 1060, 1120}},
        MeasureCase{"UntimedStartClearsLaterTimes", {Ev(A1, 0, DEP), Ev(MA1, 5, P), Ev(DB1, 6, B), Ev(B1, 7, ARR)}, 1,
                    1, false, {0, 0, 0, 0}},
        MeasureCase{"EntriesBeforeFromKept", {Ev(A1, 1000, DEP), Ev(MA1, 5, P), Ev(DB1, 6, B), Ev(B1, 7, ARR)}, 2, 1,
                    false, {1000, 5, 1060, 1120}},
        MeasureCase{"NoRunningTimeGivesZero", {Ev(A1, 1000, DEP), Ev(L, 77, PASS), Ev(B1, 0, ARR)}, 1, 1, false,
                    {1000, 0, 1120}},
        MeasureCase{"DepartureWithoutArrivalAddsTheStop", {Ev(A1, 1000, DEP), Ev(B1, 0, DEP)}, 1, 1, false,
                    {1000, 1150}},
        MeasureCase{"AdjustmentKeepsItsOffset", {Ev(A1, 1000, DEP), Ev(B1, 1090, ADJ), Ev(B1, 1150, ARR)}, 1, 1,
                    false, {1000, 1120, 1180}},
        MeasureCase{"StopsAtTheArrival", {Ev(A1, 1000, DEP), Ev(B1, 0, ARR), Ev(B1, 0, DEP), Ev(B2, 0, ARR)}, 1, 1,
                    false, {1000, 1120, 0, 0}},
        MeasureCase{"RunsOnWithoutStop", {Ev(A1, 1000, DEP), Ev(B1, 0, ARR), Ev(B1, 0, DEP), Ev(B2, 0, ARR)}, 1, 0,
                    false, {1000, 1120, 1150, 1190}},
        MeasureCase{"FirstPlaceKeepsItsTimes", {Ev(A1, 1000, HDR), Ev(A1, 1000, DEP), Ev(B1, 0, ARR)}, 1, 1, false,
                    {1000, 1000, 1120}},
        MeasureCase{"ArrivalAfterCouplingPartner", {Ev(A1, 1000, DEP), Ev(B1, 1200, ARR)}, 1, 1, true, {1000, 1150}},
        MeasureCase{"ArrivalBeforeCouplingPartner", {Ev(A1, 1000, DEP), Ev(B1, 1050, ARR)}, 1, 1, true,
                    {1000, 1120}}),
    [](const ::testing::TestParamInfo<MeasureCase>& info) { return std::string(info.param.name); });

struct TimesSetCase {
    const char* name;
    std::vector<DEvent> events;
    int set;
};

class TimesSetTest : public PointMapTest, public ::testing::WithParamInterface<TimesSetCase> {};

TEST_P(TimesSetTest, AllTimesSetAndItsMessage) {
    const TimesSetCase& c = GetParam();
    MessageCapture messages;
    Load(1, 1, c.events);
    EXPECT_EQ(AllTimesSet(1), c.set);
    EXPECT_EQ(RequireTimesSet(1), c.set);
    // The capture covers both calls, so together they may send one message when a time is missing
    // and none otherwise.
    auto lines = messages.Messages();
    if (c.set) {
        EXPECT_TRUE(lines.empty());
    } else {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "時刻が未設定の部分があります。TABキーを押して、自動計測を行って下さい。");
    }
}

const int OPS = DEV_OPERATIONAL_STOP;

// A time of 0 counts as not set. The first entry is exempt, and after a header so is the entry
// behind it, but no further: in HeaderThenLaterEntryMissing the departure at 0 fails. A diagram
// with a single place passes even with its departure at 0. Adjustments are ignored, while
// passages, passes and operational stops need a time.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimesSetTest,
    ::testing::Values(TimesSetCase{"AllSet", {Ev(A1, 1000, DEP), Ev(MA1, 1020, P), Ev(B1, 1120, ARR)}, 1},
                      TimesSetCase{"PassageMissing", {Ev(A1, 1000, DEP), Ev(MA1, 0, P), Ev(B1, 1120, ARR)}, 0},
                      TimesSetCase{"FirstEntryIgnored", {Ev(A1, 0, DEP), Ev(MA1, 1020, P), Ev(B1, 1120, ARR)}, 1},
                      TimesSetCase{"FirstEntryAfterTheHeaderIgnored",
                                   {Ev(A1, 0, HDR), Ev(A1, 0, DEP), Ev(MA1, 1020, P), Ev(B1, 1120, ARR)}, 1},
                      TimesSetCase{"HeaderThenFirstArrivalIgnored",
                                   {Ev(A1, 0, HDR), Ev(A1, 0, ARR), Ev(A1, 1000, DEP), Ev(B1, 1120, ARR)}, 1},
                      TimesSetCase{"HeaderThenLaterEntryMissing",
                                   {Ev(A1, 900, HDR), Ev(A1, 900, ARR), Ev(A1, 0, DEP), Ev(B1, 1120, ARR)}, 0},
                      TimesSetCase{"AdjustmentIgnored", {Ev(A1, 1000, DEP), Ev(B1, 0, ADJ), Ev(B1, 1120, ARR)}, 1},
                      TimesSetCase{"SingleArrival", {Ev(B1, 0, ARR)}, 1},
                      TimesSetCase{"SinglePlace", {Ev(A1, 0, ARR), Ev(A1, 0, DEP)}, 1},
                      TimesSetCase{"PassMissing", {Ev(A1, 1000, DEP), Ev(L, 0, PASS), Ev(B1, 1120, ARR)}, 0},
                      TimesSetCase{"OperationalStopMissing", {Ev(A1, 1000, DEP), Ev(L, 0, OPS), Ev(B1, 1120, ARR)},
                                   0}),
    [](const ::testing::TestParamInfo<TimesSetCase>& info) { return std::string(info.param.name); });

TEST_F(PointMapTest, RequireTimesSetOfNoDiagram) {
    MessageCapture messages;
    // Diagram 0 has no times that could be missing, so it passes without a message.
    EXPECT_EQ(RequireTimesSet(0), 1);
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
}  // namespace routetest
