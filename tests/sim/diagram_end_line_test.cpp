// The end of a diagram: the train stays, starts its next diagram (turning when the direction
// changes) or splits; the turn itself and its refusals.
#include "sim/diagram_end.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/diagram_end_fixture.h"
#include "sim/train_state.h"

namespace {

using diaendtest::DiagramEndLine;

class DiagramEndOnLine : public DiagramEndLine {};

TEST_F(DiagramEndOnLine, WithoutANextDiagramTheTrainStaysForGood) {
    const int d = Dia(1, 3);
    const int t = NewTrain({NewUnit(1, d)}, 3, 400);
    Settle();
    Train& x = g_trains[t];
    x.delay = 90;
    x.stopRail = 4;
    HandleDiagramEnd(t, nullptr);
    EXPECT_EQ(0, x.delay);
    EXPECT_EQ(0, x.stopRail);
    EXPECT_EQ(d, x.diagram);
    EXPECT_EQ(kStateReady, x.state);
    EXPECT_EQ(3, x.headRail);
    EXPECT_EQ(400, x.headPosition);
}

TEST_F(DiagramEndOnLine, TheNextDiagramInTheSameDirectionStartsWhereTheTrainStands) {
    const int a = Dia(1, 3), b = Dia(1, 3);
    Next(a, b);
    const int u = NewUnit(1, a);
    const int t = NewTrain({u}, 3, 400);
    Settle();
    g_trains[t].delay = 45;
    HandleDiagramEnd(t, nullptr);
    const Train& x = g_trains[t];
    EXPECT_EQ(b, g_units[u].diagram);
    EXPECT_EQ(b, x.diagram);
    EXPECT_EQ(FirstDEvent(g_diagrams[b].events), x.event);
    EXPECT_EQ(0, x.delay);
    EXPECT_EQ(1, x.direction);
    EXPECT_EQ(3, x.headRail);
    EXPECT_EQ(400, x.headPosition);
    EXPECT_EQ(kStateReady, x.state);
}

// A two-unit train whose next diagrams run the other way turns onto the twin of the rail under
// its rear end; its last unit leads and the train runs that unit's diagram.
TEST_F(DiagramEndOnLine, TheNextDiagramInTheOtherDirectionTurnsTheTrain) {
    const int a1 = Dia(1, 2), a2 = Dia(1, 2), b1 = Dia(2, 7), b2 = Dia(2, 7);
    Next(a1, b1);
    Next(a2, b2);
    Coupled({a1, a2});
    Coupled({b2, b1});
    const int u1 = NewUnit(1, a1), u2 = NewUnit(2, a2);
    const int t = NewTrain({u1, u2}, 2, 50);  // 160 m reach 110 m back into rail 1
    Settle();
    HandleDiagramEnd(t, nullptr);
    const Train& x = g_trains[t];
    EXPECT_EQ(2, x.direction);
    EXPECT_EQ(Twin(1), x.headRail);
    EXPECT_EQ(110, x.headPosition);
    EXPECT_EQ(110 * 1024, x.headPositionFine);
    EXPECT_EQ((std::vector<int>{u2, u1}), Chain(t));
    EXPECT_EQ(b2, x.diagram);
    EXPECT_EQ(FirstDEvent(g_diagrams[b2].events), x.event);
    EXPECT_EQ(kStateTurning, x.state);
    RecalcTrainPerformance();
    ExpectConsistentChains();
}

TEST_F(DiagramEndOnLine, TurningIsRefusedWhereTheTrainCannotTurn) {
    struct Case {
        const char* what;
        int rail, position, state, direction, dir;
        bool twins;
    };
    const Case cases[] = {
        {"moving", 2, 300, kStateRunning, 1, 2, true},
        {"already that way", 2, 300, kStateReady, 1, 1, true},
        {"no twin under the head", 2, 300, kStateReady, 1, 2, false},
        {"rear beyond the start of the track", 1, 50, kStateReady, 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int d = Dia(1, c.rail);
        const int t = NewTrain({NewUnit(1, d)}, c.rail, c.position);
        Settle();
        g_trains[t].state = c.state;
        g_trains[t].direction = c.direction;
        const int twin = g_rails[c.rail].twinRail;
        if (!c.twins) g_rails[c.rail].twinRail = 0;
        EXPECT_EQ(0, TurnTrainAround(t, c.dir));
        g_rails[c.rail].twinRail = twin;
        EXPECT_EQ(c.rail, g_trains[t].headRail);
        EXPECT_EQ(c.position, g_trains[t].headPosition);
        EXPECT_EQ(c.direction, g_trains[t].direction);
        EXPECT_EQ(c.state, g_trains[t].state);
    }
    // Within one rail the turn needs no rail behind; direction 0 means the other one.
    const int d = Dia(1, 2);
    const int t = NewTrain({NewUnit(1, d)}, 2, 300);
    Settle();
    EXPECT_EQ(1, TurnTrainAround(t, 0));
    EXPECT_EQ(Twin(2), g_trains[t].headRail);
    EXPECT_EQ(300, g_trains[t].headPosition);  // rear at 200, 300 from the twin's start
    EXPECT_EQ(2, g_trains[t].direction);
}

// Three units of 100, 60 and 40 m at 400 m into rail 3, coupled in their diagrams; their next
// diagrams group them as the case says. Each group becomes a train on the same head rail, its
// head behind the first head by the units in front of it.
TEST_F(DiagramEndOnLine, SplittingMakesOneTrainPerGroupOfTheNextDiagrams) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> groups;  // unit numbers 1..3, front to rear
        std::vector<int> heads;
    };
    const Case cases[] = {
        {"each alone", {{1}, {2}, {3}}, {400, 300, 240}},
        {"the rear two stay together", {{1}, {2, 3}}, {400, 300}},
        {"the front two stay together", {{1, 2}, {3}}, {400, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        int a[4], b[4], u[4];
        for (int k = 1; k <= 3; ++k) {
            a[k] = Dia(1, 3);
            b[k] = Dia(1, 3);
            Next(a[k], b[k]);
            u[k] = NewUnit(k, a[k]);
        }
        Coupled({a[1], a[2], a[3]});
        for (const std::vector<int>& g : c.groups)
            if (g.size() == 2) Coupled({b[g[0]], b[g[1]]});
        const int t = NewTrain({u[1], u[2], u[3]}, 3, 400);
        Settle();
        HandleDiagramEnd(t, nullptr);

        ASSERT_EQ(static_cast<int>(c.groups.size()), g_trainCount);
        for (int k = 1; k <= g_trainCount; ++k) {
            SCOPED_TRACE(k);
            const Train& x = g_trains[k];
            std::vector<int> units;
            for (int n : c.groups[static_cast<std::size_t>(k - 1)]) units.push_back(u[n]);
            EXPECT_EQ(units, Chain(k));
            EXPECT_EQ(3, x.headRail);
            EXPECT_EQ(c.heads[static_cast<std::size_t>(k - 1)], x.headPosition);
            EXPECT_EQ(x.headPosition * 1024, x.headPositionFine);
            EXPECT_EQ(kStateSplitting, x.state);
            EXPECT_EQ(FirstDEvent(g_diagrams[x.diagram].events), x.event);
        }
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(b[k], g_units[u[k]].diagram);
        RecalcTrainPerformance();
        ExpectConsistentChains();
    }
}

TEST_F(DiagramEndOnLine, APartOfASplitTakesTheFiguresOfItsOwnUnits) {
    int a[4], b[4], u[4];
    for (int k = 1; k <= 3; ++k) {
        a[k] = Dia(1, 3);
        b[k] = Dia(1, 3);
        Next(a[k], b[k]);
        u[k] = NewUnit(k, a[k]);
    }
    Coupled({a[1], a[2], a[3]});
    Coupled({b[2], b[3]});
    const int t = NewTrain({u[1], u[2], u[3]}, 3, 400);
    Settle();
    EXPECT_EQ(200, g_trains[t].consistLength);
    HandleDiagramEnd(t, nullptr);
    ASSERT_EQ(2, g_trainCount);
    // The figures as the split left them, before anything recomputes them.
    EXPECT_EQ(100, g_trains[1].consistLength);
    EXPECT_EQ(120, g_trains[1].maxSpeed);
    EXPECT_EQ(100, g_trains[2].consistLength);
    EXPECT_EQ(5, g_trains[2].carCount);
    EXPECT_EQ(100, g_trains[2].maxSpeed);
    EXPECT_EQ(50, g_trains[2].coupleTime[1]);
    EXPECT_STREQ("A", g_trains[1].displayName);
    EXPECT_STREQ("B + C", g_trains[2].displayName);
}

TEST_F(DiagramEndOnLine, CoupledSplitMarksAreFoundAlongTheCoupledLinks) {
    const int a1 = Dia(1, 3), a2 = Dia(1, 3), a3 = Dia(1, 3);
    Coupled({a1, a2, a3});
    g_diagrams[a3].splitRear = 9;
    g_diagrams[a1].splitFrom = 9;
    EXPECT_EQ(1, RearCoupledHasSplit(a1));
    EXPECT_EQ(1, RearCoupledHasSplit(a3));
    EXPECT_EQ(0, RearCoupledHasSplit(0));
    EXPECT_EQ(1, FrontCoupledHasSplit(a3));
    EXPECT_EQ(1, FrontCoupledHasSplit(a1));
    g_diagrams[a1].splitFrom = 0;
    EXPECT_EQ(0, FrontCoupledHasSplit(a3));
}

TEST_F(DiagramEndOnLine, ReversingARingOfUnitsEnds) {
    const int d = Dia(1, 3);
    const int u1 = NewUnit(1, d), u2 = NewUnit(2, d);
    const int t = NewTrain({u1, u2}, 3, 400);
    g_units[u2].nextUnit = u1;  // damaged: a ring
    ReverseUnitOrder(t);
    AdvanceUnitsToNextDiagram(u1);
    EXPECT_TRUE(g_trains[t].firstUnit == u1 || g_trains[t].firstUnit == u2);
}

}  // namespace
