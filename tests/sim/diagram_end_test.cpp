// The end of a diagram: standing for good, turning back onto the next diagram, coupling two
// waiting trains and splitting a train, on the small line and on the station throat.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "model/operation.h"
#include "sim/diagram_end.h"
#include "sim/junction_fixture.h"

namespace {

using namespace junction;
using simtest::PlatformRail;

constexpr int T0 = 10 * 3600 + 60;

// Every train's diagram has reached its end entry.
void AtEnd(int train) {
    Train& t = g_trains[train];
    t.event = LastDEvent(g_diagrams[t.diagram].events) + 1;  // the end entry
    t.state = kStateReady;
}

class DiagramEnd : public simtest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        simtest::BuildLine();
        g_simTime = T0 + 600;
    }
    void TearDown() override {
        InitSeries(&g_series[2]);  // the line frees series 1 only
        SimTest::TearDown();
    }
    // A second unit of series s behind the train's last unit, running diagram d.
    static int AddUnitBehind(int train, int d, int series = 1) {
        int last = g_trains[train].firstUnit;
        while (g_units[last].nextUnit) last = g_units[last].nextUnit;
        const int u = ++g_unitCount;
        InitUnit(&g_units[u]);
        g_units[u].diagram = d;
        g_units[u].series = series;
        g_units[u].train = train;
        g_units[u].prevUnit = last;
        g_units[last].nextUnit = u;
        return u;
    }
    static int Dia(const char* number, int rail, int time) {
        return simtest::AddDiagram(number, {{rail, time, DEV_ARRIVAL}});
    }
    static void Couple(int front, int rear) {
        g_diagrams[front].rearCoupled = rear;
        g_diagrams[rear].frontCoupled = front;
    }
    static void Marks() {
        RecomputeDiagramUnits();
        DeriveCouplingMarks();
        RecalcTrainPerformance();
    }
    // Series 2, a copy of series 1 for the test to change.
    static void SecondSeries() {
        InitSeries(&g_series[2]);
        CopySeries(&g_series[2], &g_series[1]);
        g_seriesCount = 2;
    }
    // A train of three coupled units (series 2, then `second` and `third`) whose dias split at
    // their end, each part going on to a dia of its own; the marks are left to the test.
    struct Split {
        int train, u1, u2, u3;
        int next[3];
    };
    static Split ThreeUnitSplit(int second, int third) {
        const int a = Dia("A", PlatformRail(2), T0), b = Dia("B", PlatformRail(2), T0), c = Dia("C", PlatformRail(2), T0);
        Couple(a, b);
        Couple(b, c);
        Split s{};
        for (int k = 0; k < 3; ++k) {
            s.next[k] = simtest::AddDiagram("N", {{PlatformRail(2), T0 + 900 + 60 * k, DEV_DEPARTURE},
                                                  {PlatformRail(3), T0 + 1200 + 60 * k, DEV_ARRIVAL}});
        }
        g_diagrams[a].nextDiagram = s.next[0];
        g_diagrams[b].nextDiagram = s.next[1];
        g_diagrams[c].nextDiagram = s.next[2];
        s.train = simtest::AddTrain(a, PlatformRail(2));
        s.u1 = g_trains[s.train].firstUnit;
        g_units[s.u1].series = 2;
        s.u2 = AddUnitBehind(s.train, b, second);
        s.u3 = AddUnitBehind(s.train, c, third);
        return s;
    }
};

TEST_F(DiagramEnd, WithoutANextDiagramTheTrainStaysForGood) {
    const int d = Dia("1", PlatformRail(2), T0);
    const int t = simtest::AddTrain(d, PlatformRail(2));
    Marks();
    AtEnd(t);
    g_trains[t].delay = 120;
    g_trains[t].stopRail = PlatformRail(3);
    HandleDiagramEnd(t, nullptr);
    EXPECT_EQ(0, g_trains[t].delay);
    EXPECT_EQ(0, g_trains[t].stopRail);
    EXPECT_EQ(d, g_trains[t].diagram);
    EXPECT_EQ(kStateReady, g_trains[t].state);
}

TEST_F(DiagramEnd, TheUnitsGoOnToTheirNextDiagram) {
    const int d1 = Dia("1", PlatformRail(2), T0);
    const int d2 = simtest::AddDiagram("2", {{PlatformRail(2), T0 + 900, DEV_DEPARTURE}, {PlatformRail(3), T0 + 1200, DEV_ARRIVAL}});
    g_diagrams[d1].nextDiagram = d2;
    const int t = simtest::AddTrain(d1, PlatformRail(2));
    Marks();
    AtEnd(t);
    g_trains[t].delay = 300;
    HandleDiagramEnd(t, nullptr);
    EXPECT_EQ(d2, g_trains[t].diagram);
    EXPECT_EQ(d2, g_units[g_trains[t].firstUnit].diagram);
    EXPECT_EQ(DEV_DEPARTURE, g_trains[t].event->kind);
    EXPECT_EQ(0, g_trains[t].delay);
    EXPECT_EQ(kStateReady, g_trains[t].state);  // the same direction: no turn
    EXPECT_EQ(PlatformRail(3), g_trains[t].stopRail);
}

// A waits at platform 2 for B, which comes in behind it on the same track; then both run on
// coupled (A's unit in front).
TEST_F(DiagramEnd, TwoTrainsWaitingOnOneTrackCoupleAndRunTheNextDiagramTogether) {
    const int a = Dia("A", PlatformRail(2), T0);
    const int b = Dia("B", PlatformRail(2), T0 + 60);
    const int a2 = simtest::AddDiagram("A2", {{PlatformRail(2), T0 + 900, DEV_DEPARTURE}, {PlatformRail(3), T0 + 1200, DEV_ARRIVAL}});
    const int b2 = simtest::AddDiagram("B2", {{PlatformRail(2), T0 + 900, DEV_DEPARTURE}, {PlatformRail(3), T0 + 1200, DEV_ARRIVAL}});
    g_diagrams[a].nextDiagram = a2;
    g_diagrams[b].nextDiagram = b2;
    Couple(a2, b2);
    const int ta = simtest::AddTrain(a, PlatformRail(2));
    const int tb = simtest::AddTrain(b, PlatformRail(2), 10);
    Marks();
    ASSERT_EQ(b, g_diagrams[a].coupleRear);
    ASSERT_EQ(a, g_diagrams[b].coupleOnto);
    EXPECT_EQ(1, AreCouplingPartners(ta, tb));

    AtEnd(ta);
    HandleDiagramEnd(ta, nullptr);
    EXPECT_EQ(kStateCoupleWait, g_trains[ta].state);
    CoupleWaitingTrains();  // B has not arrived yet
    EXPECT_EQ(2, g_trainCount);

    AtEnd(tb);
    HandleDiagramEnd(tb, nullptr);
    EXPECT_EQ(kStateCoupleWait, g_trains[tb].state);
    const int unitA = g_trains[ta].firstUnit, unitB = g_trains[tb].firstUnit;
    CoupleWaitingTrains();
    ASSERT_EQ(1, g_trainCount);
    const Train& t = g_trains[1];
    EXPECT_EQ(unitA, t.firstUnit);
    EXPECT_EQ(unitB, g_units[unitA].nextUnit);
    EXPECT_EQ(unitA, g_units[unitB].prevUnit);
    EXPECT_EQ(1, g_units[unitB].train);
    EXPECT_EQ(a2, t.diagram);
    EXPECT_EQ(b2, g_units[unitB].diagram);
    EXPECT_EQ(kStateCoupling, t.state);
    EXPECT_GT(t.stateTime, g_simTime);  // the coupling time
    EXPECT_EQ(2 * g_series[1].length, t.consistLength);
}

TEST_F(DiagramEnd, TrainsWaitingOnDifferentTracksDoNotCouple) {
    const int a = Dia("A", PlatformRail(2), T0);
    const int b = Dia("B", PlatformRail(1), T0 + 60);
    const int a2 = simtest::AddDiagram("A2", {{PlatformRail(2), T0 + 900, DEV_DEPARTURE}, {PlatformRail(3), T0 + 1200, DEV_ARRIVAL}});
    const int b2 = simtest::AddDiagram("B2", {{PlatformRail(2), T0 + 900, DEV_DEPARTURE}, {PlatformRail(3), T0 + 1200, DEV_ARRIVAL}});
    g_diagrams[a].nextDiagram = a2;
    g_diagrams[b].nextDiagram = b2;
    Couple(a2, b2);
    const int ta = simtest::AddTrain(a, PlatformRail(2));
    const int tb = simtest::AddTrain(b, PlatformRail(1));
    Marks();
    AtEnd(ta);
    AtEnd(tb);
    HandleDiagramEnd(ta, nullptr);
    HandleDiagramEnd(tb, nullptr);
    CoupleWaitingTrains();
    EXPECT_EQ(2, g_trainCount);
    EXPECT_EQ(kStateCoupleWait, g_trains[ta].state);
}

TEST_F(DiagramEnd, AThreeUnitTrainSplitsIntoThreeTrainsBehindOneAnother) {
    SecondSeries();
    g_series[2].length = 100;
    const Split s = ThreeUnitSplit(1, 2);  // 100 m, 160 m, 100 m
    const int t = s.train, u1 = s.u1, u2 = s.u2, u3 = s.u3;
    const int* next = s.next;
    Marks();
    ASSERT_EQ(1, RearCoupledHasSplit(g_trains[t].diagram));
    ASSERT_EQ(0, FrontCoupledHasSplit(g_trains[t].diagram));
    const int head = g_trains[t].headPosition;

    AtEnd(t);
    HandleDiagramEnd(t, nullptr);
    ASSERT_EQ(3, g_trainCount);
    const struct {
        int unit, position, diagram;
    } expected[] = {{u1, head, next[0]}, {u2, head - 100, next[1]}, {u3, head - 260, next[2]}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.unit);
        const int train = g_units[e.unit].train;
        ASSERT_TRUE(train >= 1 && train <= 3);
        const Train& x = g_trains[train];
        EXPECT_EQ(e.unit, x.firstUnit);
        EXPECT_EQ(0, g_units[e.unit].prevUnit);
        EXPECT_EQ(0, g_units[e.unit].nextUnit);
        EXPECT_EQ(PlatformRail(2), x.headRail);
        EXPECT_EQ(e.position, x.headPosition);
        EXPECT_EQ(e.diagram, x.diagram);
        EXPECT_EQ(kStateSplitting, x.state);
        EXPECT_EQ(g_series[g_units[e.unit].series].length, x.consistLength);
    }
}

// The riders of a train that splits are spread over its parts by their capacity, the front part
// keeping what the shares leave: nobody rides in two parts at once.
TEST_F(DiagramEnd, TheRidersOfASplitTrainAreSharedByThePartsNotCopied) {
    SecondSeries();
    g_series[1].capacity = 1200;
    g_series[2].capacity = 600;
    FitTrainStationArrays();
    const Split s = ThreeUnitSplit(1, 2);  // 600, 1200 and 600 seats
    const int t = s.train, u1 = s.u1, u2 = s.u2, u3 = s.u3;
    Marks();
    ASSERT_EQ(2400, g_trains[t].capacity);
    ASSERT_GE(g_trains[t].stationSlots, 4);
    g_trains[t].stationPassengers[3] = 10;
    g_trains[t].groupPassengers[2][3] = 40;
    g_trains[t].onBoard = 50;

    AtEnd(t);
    HandleDiagramEnd(t, nullptr);
    ASSERT_EQ(3, g_trainCount);
    const struct {
        int unit, riders, group, onBoard, load;
    } expected[] = {
        {u1, 3, 10, 13, 2},   // 10 - 5 - 2 and 40 - 20 - 10
        {u2, 5, 20, 25, 2},   // 10 * 1200 / 2400
        {u3, 2, 10, 12, 2},   // 10 * 600 / 2400
    };
    int total = 0;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.unit);
        const Train& x = g_trains[g_units[e.unit].train];
        EXPECT_EQ(e.riders, x.stationPassengers[3]);
        EXPECT_EQ(e.group, x.groupPassengers[2][3]);
        EXPECT_EQ(e.onBoard, x.onBoard);
        EXPECT_EQ(e.load, x.loadPercent);
        total += x.onBoard;
    }
    EXPECT_EQ(50, total);
}

// Series data of a damaged file: units a million kilometres long. The parts behind the front one
// stand as far behind it as their fine place reaches, and never ahead of the front.
TEST_F(DiagramEnd, ASplitOfUnitsLongerThanTheIntRangeKeepsThePartsBehindTheFront) {
    SecondSeries();
    const Split s = ThreeUnitSplit(2, 1);
    const int t = s.train, u1 = s.u1, u2 = s.u2, u3 = s.u3;
    g_series[2].length = 2000000000;
    Marks();
    const int head = g_trains[t].headPosition;

    AtEnd(t);
    HandleDiagramEnd(t, nullptr);
    ASSERT_EQ(3, g_trainCount);
    // u2 is 2000000000 m behind the front (its fine place out of range), u3 4000000000 m (the
    // lengths' sum out of range).
    for (int unit : {u2, u3}) {
        SCOPED_TRACE(unit);
        const Train& x = g_trains[g_units[unit].train];
        EXPECT_EQ(-(INT_MAX / 1024), x.headPosition);
        EXPECT_EQ(-(INT_MAX / 1024) * 1024, x.headPositionFine);
        EXPECT_GE(x.stopDistanceFine, 0);
    }
    const Train& front = g_trains[g_units[u1].train];
    EXPECT_EQ(head, front.headPosition);
    EXPECT_EQ(head * 1024, front.headPositionFine);
}

class Turning : public JunctionTest {};

TEST_F(Turning, ATrainTurnsInPlaceOntoTheTwinOfTheRailUnderItsRear) {
    const struct {
        int rail, position, turnedRail, turnedPosition;
    } cases[] = {
        {kPlatformA, 180, kUpPlatformA, 180},  // the whole body on the platform
        {kPlatformA, 100, kUpBranchA, 60},      // the rear on the point rail behind
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        Rebuild();
        const int t = StandingTrain(c.rail, c.position);
        g_trains[t].direction = 1;
        EXPECT_EQ(1, TurnTrainAround(t, 2));
        EXPECT_EQ(c.turnedRail, g_trains[t].headRail);
        EXPECT_EQ(c.turnedPosition, g_trains[t].headPosition);
        EXPECT_EQ(2, g_trains[t].direction);
        EXPECT_EQ(kStateTurning, g_trains[t].state);
        // Facing that way already.
        g_trains[t].state = kStateReady;
        EXPECT_EQ(0, TurnTrainAround(t, 2));
    }
}

TEST_F(Turning, ATurnIsRefusedForAMovingTrainARailWithoutATwinAndABodyPastTheEndOfTheTrack) {
    const struct {
        const char* what;
        int rail, position, state;
    } cases[] = {
        {"moving", kPlatformA, 180, kStateRunning},
        {"no twin", kExitA, 250, kStateReady},
        {"past the start of the track", kOuter, 100, kStateReady},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild();
        const int t = StandingTrain(c.rail, c.position);
        g_trains[t].state = c.state;
        EXPECT_EQ(0, TurnTrainAround(t, 0));
        EXPECT_EQ(c.rail, g_trains[t].headRail);
    }
}

// The train comes in to platform A and leaves from it again the other way on its next diagram.
TEST_F(Turning, AtTheEndOfItsDiagramATrainTurnsBackAndRunsItsNextDiagram) {
    g_rails[kUpOuter].stopPosition = 700;
    const int in = simtest::AddDiagram("1", {{kOuter, T0, DEV_DEPARTURE}, {kBranchA, T0 + 30, DEV_POINT_PASSAGE},
                                             {kPlatformA, T0 + 90, DEV_ARRIVAL}});
    const int out = simtest::AddDiagram("2", {{kUpPlatformA, T0 + 300, DEV_DEPARTURE},
                                              {kUpBranchA, T0 + 310, DEV_POINT_PASSAGE},
                                              {kUpOuter, T0 + 400, DEV_ARRIVAL}});
    g_diagrams[out].direction = 2;
    g_diagrams[in].nextDiagram = out;
    const int t = simtest::AddTrain(in, kOuter);
    simtest::Settle();
    g_simTime = T0 - 60;
    bool turned = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (g_trains[t].state == kStateTurning) turned = true;
            return g_trains[t].diagram == out && g_trains[t].headRail == kUpOuter && g_trains[t].speedFine == 0 &&
                   g_trains[t].event->kind == DEV_END;
        },
        900));
    EXPECT_TRUE(turned);
    EXPECT_EQ(2, g_trains[t].direction);
    EXPECT_EQ(0, g_routeLevers[L2].setButton);  // released behind it
    EXPECT_EQ(0, g_simError);
}

}  // namespace
