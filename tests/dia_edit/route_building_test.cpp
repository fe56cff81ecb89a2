// Route states of the edited dia and the event lists built from them along the rails.
#include <gtest/gtest.h>

#include "controller_fixture.h"

namespace ctltest {
namespace {

using Route = ControllerTest;

TEST_F(Route, StatesRecordStopsPassesAndPointBranches) {
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 3630, DEV_POINT_PASSAGE},
                     DEvent{DB2, 3690, DEV_POINT_BRANCH}, DEvent{B2, 3720, DEV_ARRIVAL}});
    // The number is only passed on to the display state; no dia 5 has to exist for it.
    g_diagrams[1].nextDiagram = 5;
    controller_.ComputeRouteDisplayStates(1);
    EXPECT_EQ(controller_.targetRouteState(1), 1);
    EXPECT_EQ(controller_.targetRouteTime(1), 3600);
    // State 1 marks the target where the dia starts and state 12 the one where it ends with an
    // arrival.
    EXPECT_EQ(controller_.targetRouteState(2), 12);
    EXPECT_EQ(controller_.pointRouteRail(2), DB2);
    EXPECT_EQ(controller_.pointRouteTime(2), 3690);
    EXPECT_EQ(controller_.routeDisplayNextDia(), 5);
    // Dia 0 stands for no dia: computing for it clears the states left by the one before.
    controller_.ComputeRouteDisplayStates(0);
    EXPECT_EQ(controller_.targetRouteState(2), 0);
    EXPECT_EQ(controller_.routeDisplayNextDia(), 0);
}

TEST_F(Route, BuildFollowsTheRailsAndEndsWithAnArrival) {
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}});
    ASSERT_EQ(controller_.BuildRouteEvents(1, &g_diagrams[1].events[0]), 1);
    // The last rail appears twice because the closing DEV_END entry repeats the rail of the
    // arrival.
    EXPECT_EQ(RailsOf(1), (std::vector<int>{A1, MA1, DB1, B1, B1}));
    EXPECT_EQ(KindsOf(1), (std::vector<int>{DEV_DEPARTURE, DEV_POINT_PASSAGE, DEV_POINT_BRANCH, DEV_ARRIVAL, DEV_END}));
}

TEST_F(Route, BuildTakesTheStoredBranchOfAPoint) {
    SetEvents(2, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{DB2, 3690, DEV_POINT_BRANCH}, DEvent{B2, 3720, DEV_ARRIVAL}});
    // The branch travels from one dia to the other through the controller: the states computed
    // from dia 2 keep DB2 for the point, and the build for dia 1 reads them. Without them the
    // route would take DB1.
    controller_.ComputeRouteDisplayStates(2);
    SetEvents(1, 1, {DEvent{A1, 7200, DEV_DEPARTURE}});
    ASSERT_EQ(controller_.BuildRouteEvents(1, &g_diagrams[1].events[0]), 1);
    EXPECT_EQ(RailsOf(1), (std::vector<int>{A1, MA1, DB2, B2, B2}));
}

TEST_F(Route, ADeadBranchIsLeftForTheOtherOne) {
    Next(DB1, 0);  // the branch ends behind the point
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}});
    ASSERT_EQ(controller_.BuildRouteEvents(1, &g_diagrams[1].events[0]), 1);
    // The walk tries DB1 first, finds no rail behind it and goes back to the point; nothing of the
    // failed attempt remains in the list.
    EXPECT_EQ(RailsOf(1), (std::vector<int>{A1, MA1, DB2, B2, B2}));
}

TEST_F(Route, AStateTwelveTargetEndsTheRoute) {
    controller_.SetTargetRouteState(B1, 12, 3720);
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}});
    // Without this link the route would end at B1 in any case, and the test could not show that
    // state 12 is what stops it.
    Next(B1, Twin(B1));  // the line would go on
    ASSERT_EQ(controller_.BuildRouteEvents(1, &g_diagrams[1].events[0]), 1);
    EXPECT_EQ(KindsOf(1).back(), DEV_END);
    EXPECT_EQ(RailsOf(1), (std::vector<int>{A1, MA1, DB1, B1, B1}));
}

TEST_F(Route, AStopStateEndsWithItsArrival) {
    controller_.SetTargetRouteState(B1, 10, 3800);
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}});
    // During a run without automatic correction the arrival keeps the stop before the departure.
    g_simStarted = 1;
    ASSERT_EQ(controller_.BuildRouteEvents(1, &g_diagrams[1].events[0]), 1);
    EXPECT_EQ(KindsOf(1), (std::vector<int>{DEV_DEPARTURE, DEV_POINT_PASSAGE, DEV_POINT_BRANCH, DEV_ARRIVAL, DEV_END}));
    // The state's time is that of the departure, so the arrival lies one stop of 45 seconds
    // earlier: 3800 - 45 = 3755.
    EXPECT_EQ(EventsOf(1)[3].time, 3800 - 45);
    // Before a start the times follow the running times.
    g_simStarted = 0;
    StoreLineTimes();
    // The build before has extended the list, so it is set back to the lone departure.
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}});
    g_diagrams[1].velocity = 1;
    ASSERT_EQ(controller_.BuildRouteEvents(1, &g_diagrams[1].events[0]), 1);
    // The arrival now comes from the stored running time, 120 seconds after 3600, and the state's
    // 3800 no longer decides it.
    EXPECT_EQ(EventsOf(1)[3].time, 3720) << Describe(EventsOf(1));
}

TEST_F(Route, OnlyPointsWrittenIsNoRoute) {
    Next(DB1, 0);
    Next(DB2, 0);
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}});
    EXPECT_EQ(controller_.BuildRouteEvents(1, &g_diagrams[1].events[0]), 0);
    // The points written on the way are taken out again, leaving the departure and the end entry.
    EXPECT_EQ(KindsOf(1), (std::vector<int>{DEV_DEPARTURE, DEV_END}));
}

TEST_F(Route, AClosedLoopWithoutAStopEndsAndIsReported) {
    // The line turns back into the first point: MA1 -> L -> DB1 -> MA1 ...; both branches loop.
    Next(DB1, MA1);
    Next(DB2, MA2);
    // The way back is linked to match the way forward, so that the rails form a proper ring.
    Prev(MA1, DB1);
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}});
    EXPECT_EQ(controller_.BuildRouteEvents(1, &g_diagrams[1].events[0]), 0);
    // The walk has to notice the ring by itself, as no station on it would end the route; it gives
    // up, counts a fault and returns 0.
    EXPECT_GE(g_railLoopFaultCount, 1);
    EXPECT_LE(static_cast<int>(EventsOf(1).size()), CurrentDEventListCapacity());
}

TEST_F(Route, AClosedLoopThroughAStationStopsAtTheListCapacity) {
    // B1 leads back to A1: with no state 12 the walk would go round for ever.
    Next(B1, A1);
    Prev(A1, B1);
    SetEvents(1, 1, {DEvent{A1, 3600, DEV_DEPARTURE}});
    // Unlike the ring without a station, this one yields arrivals, so the part that fits in the
    // list counts as a route.
    EXPECT_EQ(controller_.BuildRouteEvents(1, &g_diagrams[1].events[0]), 1);
    const std::vector<DEvent> ev = EventsOf(1);
    EXPECT_LE(static_cast<int>(ev.size()), CurrentDEventListCapacity());
    EXPECT_EQ(ev.back().kind, DEV_END);
    // Even when cut off by the capacity, the list is closed in order: an arrival, then the end
    // entry.
    EXPECT_EQ(ev[ev.size() - 2].kind, DEV_ARRIVAL);
}

TEST_F(Route, ExtendAtTheEndAddsTheRouteOrSaysThereIsNone) {
    SetEvents(1, 1, {DEvent{Twin(DB1), 3600, DEV_DEPARTURE}, DEvent{Twin(A1), 3700, DEV_ARRIVAL}});
    // Extending from the end of the line finds nothing.
    controller_.SetRouteDisplayDia(1);
    // The whole tables are compared, so a refusal that left a half-written route behind would
    // show.
    const TableCopy before = CopyTables();
    EXPECT_EQ(controller_.ExtendRouteAtEnd(&g_diagrams[1].events[1], Owner()), 0);
    EXPECT_TRUE(CopyTables() == before);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].caption, "経路エラー");

    // A train parked at A1 gets the route on from there.
    SetEvents(2, 1, {DEvent{A1, 3500, DEV_ARRIVAL}});
    controller_.SetRouteDisplayDia(2);
    ASSERT_EQ(controller_.ExtendRouteAtEnd(&g_diagrams[2].events[0], Owner()), 1);
    // A1 stands twice at the front: once for the arrival already there and once for the new
    // departure.
    EXPECT_EQ(RailsOf(2), (std::vector<int>{A1, A1, MA1, DB1, B1, B1}));
    // The departure follows the arrival at 3500 after a stop of 45 seconds.
    EXPECT_EQ(EventsOf(2)[1].time, 3545);
    // Target 1 has changed from a mere arrival to a stop with arrival and departure, state 2.
    EXPECT_EQ(controller_.targetRouteState(1), 2);
    // Still the one box from the refusal: an extension that succeeds says nothing.
    EXPECT_EQ(boxes_.shown().size(), 1u);
}

TEST_F(Route, TrimStartsTheDiaAtTheRailGiven) {
    // The dia begins with another departure before A1, which the trim has to drop.
    SetEvents(1, 1, {DEvent{Twin(B1), 3000, DEV_DEPARTURE}, DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{MA1, 3630, DEV_POINT_PASSAGE},
                     DEvent{DB1, 3690, DEV_POINT_BRANCH}, DEvent{B1, 3720, DEV_ARRIVAL}});
    g_diagrams[1].appliedPattern = 4;
    EXPECT_NE(controller_.TrimToStartRail(1, A1), 0);
    EXPECT_EQ(EventsOf(1)[0].rail, A1);
    // The shortened list no longer matches the pattern it came from, so the link to the pattern is
    // cleared.
    EXPECT_EQ(g_diagrams[1].appliedPattern, 0);
    // No departure at that target: refused.
    SetEvents(2, 1, {DEvent{A1, 3600, DEV_DEPARTURE}, DEvent{B1, 3720, DEV_ARRIVAL}});
    // Dia 2 only arrives at the target of B2, and an arrival is no place to start from.
    EXPECT_EQ(controller_.TrimToStartRail(2, Twin(B2)), 0);
}

}  // namespace
}  // namespace ctltest
