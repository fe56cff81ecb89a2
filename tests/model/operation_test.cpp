#include "model/operation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "dia_fixture.h"
#include "model/random.h"
#include "platform/sys/message_box.h"
#include "services/run_state.h"

using namespace diatest;

namespace {

class OperationChain : public DiaTest {
protected:
    // n diagrams of direction 1, each one departure on rail 1 at 600 * index.
    static void Diagrams(int n) {
        MakeTable(n + 4);
        for (int d = 1; d <= n; ++d) SetEvents(d, 1, {Ev(1, 600 * d, DEV_DEPARTURE)});
    }
    static int Front(int d) { return g_diagrams[d].frontCoupled; }
    static int Rear(int d) { return g_diagrams[d].rearCoupled; }
};

class Coupling : public OperationChain {};
class DiagramOrder : public OperationChain {};
class RecordedRuns : public OperationChain {};

}  // namespace

TEST(DayFold, NormalizeDayTime) {
    struct Case {
        int wdia, t, expected;
    };
    const Case cases[] = {
        {0, 0, 0},          {1, 0, 86400},       {0, 10799, 97199}, {1, 10799, 97199},
        {0, 10800, 10800},  {1, 10800, 10800},   {0, 90000, 90000}, {1, 90000, 90000},
    };
    int saved = g_wdiaMode;
    for (const Case& c : cases) {
        g_wdiaMode = c.wdia;
        EXPECT_EQ(c.expected, NormalizeDayTime(c.t)) << "wdia " << c.wdia << " t " << c.t;
    }
    g_wdiaMode = saved;
}

TEST_F(OperationChain, FirstOfChain) {
    Diagrams(5);
    Chain({1, 2, 3});
    EXPECT_EQ(0, FindFirstDiagramOfChain(1));
    EXPECT_EQ(1, FindFirstDiagramOfChain(3));
    EXPECT_EQ(0, FindFirstDiagramOfChain(0));
    g_diagrams[4].patternTemplate = 1;  // templates do not lead anywhere
    g_diagrams[4].nextDiagram = 1;
    EXPECT_EQ(1, FindFirstDiagramOfChain(2));
    // A circle read from a file has no first diagram; the search ends and says so.
    Chain({3, 1});
    EXPECT_EQ(0, FindFirstDiagramOfChain(2));
    EXPECT_GE(g_diagramLinkFaultCount, 1);
}

TEST_F(OperationChain, PreviousOperationAndItsMessages) {
    Diagrams(5);
    Chain({1, 2, 3});
    MakeUnits(1);
    g_units[1].diagram = 1;
    RecomputeDiagramUnits();
    EXPECT_EQ(1, g_diagrams[3].unit);
    EXPECT_EQ(0, g_diagrams[4].unit);

    plat::ScriptedMessageBoxes boxes;
    int window = 0;
    EXPECT_EQ(2, FindPreviousOperation(3, &window));
    EXPECT_EQ(0, FindPreviousOperation(1, &window));
    EXPECT_EQ(0, FindPreviousOperation(4, &window));
    g_diagrams[5].unit = 1;  // claims the unit but is not on its chain
    EXPECT_EQ(0, FindPreviousOperation(5, &window));
    ASSERT_EQ(3u, boxes.shown().size());
    EXPECT_EQ("この運用が最初の運用になります。", boxes.shown()[0].text);
    EXPECT_EQ("この運用は編成の指定がされていないため、前運用が判別できません。", boxes.shown()[1].text);
    EXPECT_EQ("前運用が見つかりませんでした。", boxes.shown()[2].text);
    for (const auto& b : boxes.shown()) {
        EXPECT_EQ("操作エラー", b.caption);
        EXPECT_EQ(plat::MB_OK, b.type);
        EXPECT_EQ(&window, b.owner);
    }
    EXPECT_EQ(0, FindPreviousOperation(4, nullptr));  // no window: no box
    EXPECT_EQ(3u, boxes.shown().size());
}

// Diagram.unit follows the units when one of them is deleted, as it does for trains.
TEST_F(OperationChain, DeletingAUnitRenumbersTheDiagramsUnits) {
    Diagrams(5);
    Chain({1, 2});
    Chain({3, 4});
    MakeUnits(3);
    g_units[2].diagram = 1;
    g_units[3].diagram = 3;
    g_units[1].diagram = 5;
    RecomputeDiagramUnits();
    ASSERT_EQ(2, g_diagrams[2].unit);
    ASSERT_EQ(3, g_diagrams[4].unit);

    DeleteUnitAt(1);
    ASSERT_EQ(2, g_unitCount);
    const int unitAfter[6] = {0, 1, 1, 2, 2, 0};  // diagram 5 ran with the deleted unit
    for (int d = 1; d <= 5; ++d) EXPECT_EQ(unitAfter[d], g_diagrams[d].unit) << d;
    EXPECT_EQ(1, FindPreviousOperation(2, nullptr));
    EXPECT_EQ(3, FindPreviousOperation(4, nullptr));
}

TEST_F(OperationChain, UnitsOnACircularChainTerminate) {
    Diagrams(3);
    Chain({1, 2, 3, 1});
    MakeUnits(1);
    g_units[1].diagram = 1;
    RecomputeDiagramUnits();
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(1, g_diagrams[d].unit);
    EXPECT_GE(g_diagramLinkFaultCount, 1);
    DeriveCouplingMarks();  // walks the same chain
    EXPECT_EQ(1, FindPreviousOperation(2, nullptr));
}

TEST_F(OperationChain, DuplicateCopiesTheChainIntoFreeSlots) {
    Diagrams(3);
    SetEvents(2, 2, {Ev(2, 1200, DEV_DEPARTURE), Ev(4, 1500, DEV_ARRIVAL)});
    Chain({1, 2});
    std::strcpy(g_diagrams[2].trainNumber, "202M");
    FreeDEventList(&g_diagrams[3]);  // a free slot below the count
    int n = DuplicateDiagram(1);
    EXPECT_EQ(3, n);
    int m = g_diagrams[n].nextDiagram;
    EXPECT_EQ(4, m);
    EXPECT_EQ(4, g_diagramCount);
    EXPECT_EQ(0, g_diagrams[m].nextDiagram);
    EXPECT_STREQ("202M", g_diagrams[m].trainNumber);
    EXPECT_EQ(Rails(g_diagrams[2]), Rails(g_diagrams[m]));
    EXPECT_NE(g_diagrams[2].events, g_diagrams[m].events);  // a list of its own
    // A circle is copied once round, not until the table is full.
    Chain({2, 1});
    int before = g_diagramCount;
    DuplicateDiagram(1);
    EXPECT_EQ(before + 2, g_diagramCount);
    EXPECT_GE(g_diagramLinkFaultCount, 1);
}

// ---- the chain index against the walks it stands for ----

namespace {
namespace walk {

bool Live(int d) { return d >= 1 && d <= g_diagramCount; }
int Next(int d) { return Live(g_diagrams[d].nextDiagram) ? g_diagrams[d].nextDiagram : 0; }

constexpr int kCircle = -1;

// The first diagram leading to d, then the first leading to that one, and so on; a way back that
// comes round again has no first diagram (kCircle).
int FirstOfChain(int d) {
    if (!Live(d)) return 0;
    std::vector<char> seen(static_cast<std::size_t>(g_diagramCount) + 1, 0);
    seen[static_cast<std::size_t>(d)] = 1;
    int first = 0;
    for (int cur = d;;) {
        int prev = 0;
        for (int i = 1; i <= g_diagramCount && !prev; ++i) {
            const Diagram& g = g_diagrams[i];
            if (g.direction != 0 && g.patternTemplate == 0 && g.nextDiagram == cur) prev = i;
        }
        if (!prev) return first;
        if (seen[static_cast<std::size_t>(prev)]) return kCircle;
        seen[static_cast<std::size_t>(prev)] = 1;
        first = cur = prev;
    }
}

// Every unit's chain from its diagram, at most g_diagramCount steps; later units win.
std::vector<int> Units() {
    std::vector<int> unit(static_cast<std::size_t>(g_diagramCount) + 1, 0);
    for (int u = 1; u <= g_unitCount; ++u) {
        int i = g_units[u].diagram;
        for (int steps = 0; Live(i) && steps < g_diagramCount; ++steps, i = g_diagrams[i].nextDiagram)
            unit[static_cast<std::size_t>(i)] = u;
    }
    return unit;
}

// From the unit's diagram along its chain to the one whose next diagram is d.
int Previous(int d) {
    if (!Live(d)) return 0;
    const int u = g_diagrams[d].unit;
    if (u < 1 || u > g_unitCount || g_units[u].diagram == d) return 0;
    int i = g_units[u].diagram;
    for (int steps = 0; Live(i) && steps < g_diagramCount; ++steps, i = g_diagrams[i].nextDiagram)
        if (g_diagrams[i].nextDiagram == d) return i;
    return 0;
}

struct Marks {
    int splitFrom = 0, splitRear = 0, coupleOnto = 0, coupleRear = 0;
    bool operator==(const Marks& o) const {
        return splitFrom == o.splitFrom && splitRear == o.splitRear && coupleOnto == o.coupleOnto &&
               coupleRear == o.coupleRear;
    }
};

// The coupling marks, walking every unit's chain step by step.
std::vector<Marks> CouplingMarks() {
    std::vector<Marks> m(static_cast<std::size_t>(g_diagramCount) + 1);
    for (int u = 1; u <= g_unitCount; ++u) {
        int a = g_units[u].diagram;
        if (!Live(a)) continue;
        for (int b = Next(a), steps = 0; b != 0 && steps < g_diagramCount; a = b, b = Next(b), ++steps) {
            const Diagram& da = g_diagrams[a];
            const Diagram& db = g_diagrams[b];
            Marks& ma = m[static_cast<std::size_t>(a)];
            if (da.direction == db.direction) {
                if (da.rearCoupled == 0 && db.rearCoupled != 0) ma.coupleRear = Previous(db.rearCoupled);
                else if (da.rearCoupled != 0 && db.rearCoupled == 0) ma.splitRear = da.rearCoupled;
            } else {
                if (da.frontCoupled == 0 && db.rearCoupled != 0) ma.coupleRear = Previous(db.rearCoupled);
                if (da.rearCoupled != 0 && db.frontCoupled == 0) ma.splitRear = da.rearCoupled;
            }
        }
    }
    for (int i = 1; i <= g_diagramCount; ++i) {
        Marks& mi = m[static_cast<std::size_t>(i)];
        if (Live(mi.coupleOnto)) m[static_cast<std::size_t>(mi.coupleOnto)].coupleRear = i;
        if (Live(mi.splitFrom)) m[static_cast<std::size_t>(mi.splitFrom)].splitRear = i;
        if (Live(mi.coupleRear)) m[static_cast<std::size_t>(mi.coupleRear)].coupleOnto = i;
        if (Live(mi.splitRear)) m[static_cast<std::size_t>(mi.splitRear)].splitFrom = i;
    }
    return m;
}

Marks MarksOf(const Diagram& d) { return Marks{d.splitFrom, d.splitRear, d.coupleOnto, d.coupleRear}; }

}  // namespace walk

int Draw(int n) { return model::RandomDraw() % n; }

class ChainIndex : public OperationChain {
protected:
    // Chains with shared tails, circles, free slots, templates, links out of the table, coupled
    // partners on either side and units starting anywhere.
    static void RandomChains(int n, int units) {
        Reset();
        AllocDiagramTable(n + 2);
        g_diagramCount = n;
        auto link = [n](int none) { return Draw(none) == 0 ? 0 : Draw(30) == 0 ? n + 3 : 1 + Draw(n); };
        for (int d = 1; d <= n; ++d) {
            Diagram& g = g_diagrams[d];
            g.direction = Draw(10) == 0 ? 0 : 1 + Draw(2);
            g.patternTemplate = Draw(10) == 0 ? 1 : 0;
            g.nextDiagram = Draw(2) == 0 && d < n ? d + 1 : link(4);
            g.frontCoupled = link(2);
            g.rearCoupled = link(2);
        }
        AllocUnitTable(units);
        g_unitCount = units;
        for (int u = 1; u <= units; ++u)
            g_units[u].diagram = Draw(10) == 0 ? 0 : Draw(30) == 0 ? n + 5 : 1 + Draw(n);
    }
};

}  // namespace

TEST_F(ChainIndex, SameResultsAsTheWalksOnGeneratedChains) {
    model::SeedRandom(20240612);
    int firsts = 0, circles = 0, previous = 0, stale = 0, marks = 0;
    for (int round = 0; round < 1000; ++round) {
        const int n = 2 + Draw(40);
        RandomChains(n, 1 + Draw(10));
        SCOPED_TRACE(round);

        const ChainStarts starts;
        for (int d = 0; d <= n + 3; ++d) {
            const int expected = walk::FirstOfChain(d);
            const int faults = g_diagramLinkFaultCount;
            ASSERT_EQ(std::max(expected, 0), FindFirstDiagramOfChain(d)) << d;
            ASSERT_EQ(expected == walk::kCircle, g_diagramLinkFaultCount > faults) << d;  // and says so
            ASSERT_EQ(std::max(expected, 0), starts.FirstOf(d)) << d;
            firsts += expected > 0;
            circles += expected == walk::kCircle;
        }

        RecomputeDiagramUnits();
        const std::vector<int> units = walk::Units();
        for (int d = 1; d <= n; ++d) ASSERT_EQ(units[static_cast<std::size_t>(d)], g_diagrams[d].unit) << d;
        // Now and then a unit that no chain gives the diagram, as an edit can leave it.
        if (round % 3 == 0) {
            for (int d = 1; d <= n; ++d)
                if (Draw(4) == 0) g_diagrams[d].unit = Draw(g_unitCount + 2), ++stale;
        }
        const UnitChains chains;
        for (int d = 0; d <= n + 3; ++d) {
            const int expected = walk::Previous(d);
            ASSERT_EQ(expected, FindPreviousOperation(d, nullptr)) << d;
            ASSERT_EQ(expected, chains.PreviousOf(d)) << d;
            previous += expected != 0;
        }

        const std::vector<walk::Marks> expected = walk::CouplingMarks();
        for (int d = 1; d <= n; ++d) {
            Diagram& g = g_diagrams[d];
            g.splitFrom = g.splitRear = g.coupleOnto = g.coupleRear = 77;  // cleared first
        }
        DeriveCouplingMarks();
        for (int d = 1; d <= n; ++d) {
            const walk::Marks& e = expected[static_cast<std::size_t>(d)];
            ASSERT_TRUE(e == walk::MarksOf(g_diagrams[d])) << d;
            marks += e.coupleRear != 0 || e.splitRear != 0;
        }
    }
    // The chains are of the kinds meant.
    EXPECT_GT(firsts, 5000);
    EXPECT_GT(circles, 300);
    EXPECT_GT(previous, 3000);
    EXPECT_GT(stale, 1000);
    EXPECT_GT(marks, 1500);
}

// 4001 units on two chains of 6000 diagrams, every other one coupled: the walk per unit and step
// took hours here; the index answers at once.
TEST_F(OperationChain, ThousandsOfUnitsOnSharedChains) {
    const int n = 6000, units = 4000;
    MakeTable(2 * n);
    g_diagramCount = 2 * n;
    for (int d = 1; d <= 2 * n; ++d) {
        g_diagrams[d].direction = 1;
        if (d != n && d != 2 * n) g_diagrams[d].nextDiagram = d + 1;
    }
    for (int k = 2; k <= n; k += 2) {
        g_diagrams[k].rearCoupled = n + k;
        g_diagrams[n + k].frontCoupled = k;
    }
    MakeUnits(units + 1);
    for (int u = 1; u <= units; ++u) g_units[u].diagram = u;  // all run on along the first chain
    g_units[units + 1].diagram = n + 1;

    RecomputeDiagramUnits();
    DeriveCouplingMarks();
    for (int k = 1; k <= n; ++k) {
        SCOPED_TRACE(k);
        const Diagram& a = g_diagrams[k];
        const Diagram& b = g_diagrams[n + k];
        ASSERT_EQ(std::min(k, units), a.unit);
        ASSERT_EQ(units + 1, b.unit);
        const bool odd = k % 2 == 1;
        ASSERT_EQ(odd && k < n ? n + k : 0, a.coupleRear);  // joined by the one before n+k+1
        ASSERT_EQ(!odd && k < n ? n + k : 0, a.splitRear);
        ASSERT_EQ(odd && k < n ? k : 0, b.coupleOnto);
        ASSERT_EQ(!odd && k < n ? k : 0, b.splitFrom);
        ASSERT_EQ(0, a.coupleOnto + a.splitFrom + b.coupleRear + b.splitRear);
    }
    const ChainStarts starts;
    const UnitChains chains;
    for (int k = 2; k <= n; ++k) {
        ASSERT_EQ(1, starts.FirstOf(k));
        ASSERT_EQ(n + 1, starts.FirstOf(n + k));
        ASSERT_EQ(k <= units ? 0 : k - 1, chains.PreviousOf(k));
        ASSERT_EQ(n + k - 1, chains.PreviousOf(n + k));
    }
}

TEST_F(Coupling, LinkPairsTheFollowingDiagrams) {
    Diagrams(6);
    // a: 1 -> 2 -> 3, b: 4 -> 5 -> 6; 5 and 2 run the other way (the train turned at the end of 1).
    Chain({1, 2, 3});
    Chain({4, 5, 6});
    g_diagrams[2].direction = g_diagrams[5].direction = 2;
    LinkCoupledDiagrams(1, 4);
    EXPECT_EQ(1, Front(4));
    EXPECT_EQ(4, Rear(1));
    EXPECT_EQ(5, Front(2));  // turned: b's diagram now runs in front
    EXPECT_EQ(2, Rear(5));
    EXPECT_EQ(6, Rear(3));
    EXPECT_EQ(3, Front(6));
}

TEST_F(Coupling, StartDiagramOfAThreeUnitTrain) {
    Diagrams(2);
    Chain({1, 2});
    MakeUnits(3, {"A", "B", "C"});
    Consist({1, 2, 3});
    AllocTrainTable(1);
    g_trainCount = 1;
    g_trains[1].firstUnit = 1;
    AssignStartDiagram(&g_trains[1], 1);
    EXPECT_EQ(1, g_trains[1].diagram);
    int d1 = g_units[1].diagram, d2 = g_units[2].diagram, d3 = g_units[3].diagram;
    ASSERT_EQ(1, d1);
    ASSERT_NE(0, d2);
    ASSERT_NE(0, d3);
    // front to rear in unit order, each link answered by its partner
    EXPECT_EQ(0, Front(d1));
    EXPECT_EQ(d2, Rear(d1));
    EXPECT_EQ(d1, Front(d2));
    EXPECT_EQ(d3, Rear(d2));
    EXPECT_EQ(d2, Front(d3));
    EXPECT_EQ(0, Rear(d3));
    EXPECT_EQ(3, g_diagrams[d3].unit);
    EXPECT_EQ(2, g_diagrams[g_diagrams[d2].nextDiagram].unit);
    // the next diagrams are coupled the same way
    int n1 = g_diagrams[d1].nextDiagram, n2 = g_diagrams[d2].nextDiagram, n3 = g_diagrams[d3].nextDiagram;
    EXPECT_EQ(n2, Rear(n1));
    EXPECT_EQ(n3, Rear(n2));
    EXPECT_EQ(n2, Front(n3));
    EXPECT_EQ(d3, RearmostCoupledDiagram(d1));
    EXPECT_EQ(d1, FrontmostCoupledDiagram(d3));
}

TEST_F(Coupling, UnlinkAndSwap) {
    Diagrams(6);
    Chain({1, 2});
    Chain({3, 4});
    LinkCoupledDiagrams(1, 3);
    ASSERT_EQ(4, Rear(2));
    UnlinkCoupledDiagrams(1);
    for (int d = 1; d <= 4; ++d) {
        EXPECT_EQ(0, Front(d)) << d;
        EXPECT_EQ(0, Rear(d)) << d;
    }
    // A group of three, 5 - 1 - 3 with 1 swapped behind its rear partner: 5 - 3 - 1.
    LinkCoupledDiagrams(1, 3);
    g_diagrams[5].rearCoupled = 1;
    g_diagrams[1].frontCoupled = 5;
    SwapCoupledOrder(1);
    EXPECT_EQ(3, Rear(5));
    EXPECT_EQ(5, Front(3));
    EXPECT_EQ(1, Rear(3));
    EXPECT_EQ(3, Front(1));
    EXPECT_EQ(0, Rear(1));
    // the next diagrams swap too
    EXPECT_EQ(4, Front(2));
    EXPECT_EQ(2, Rear(4));
    SwapCoupledOrder(1);  // no rear partner: nothing
    EXPECT_EQ(3, Front(1));
}

TEST_F(Coupling, MarksOfSplitAndJoin) {
    // Unit 1 runs 1 -> 2; unit 2 runs 3 coupled behind 1, then nothing (splits off).
    // Unit 3 runs 5 -> 6, and 6 joins behind 7 of unit 4 (4 -> 7).
    Diagrams(7);
    Chain({1, 2});
    Chain({5, 6});
    Chain({4, 7});
    g_diagrams[1].rearCoupled = 3;
    g_diagrams[3].frontCoupled = 1;
    g_diagrams[7].rearCoupled = 6;
    g_diagrams[6].frontCoupled = 7;
    MakeUnits(4);
    g_units[1].diagram = 1;
    g_units[2].diagram = 3;
    g_units[3].diagram = 5;
    g_units[4].diagram = 4;
    RecomputeDiagramUnits();
    DeriveCouplingMarks();
    EXPECT_EQ(3, g_diagrams[1].splitRear);
    EXPECT_EQ(1, g_diagrams[3].splitFrom);
    EXPECT_EQ(5, g_diagrams[4].coupleRear);  // 6's previous operation joins 4 where 4 ends
    EXPECT_EQ(4, g_diagrams[5].coupleOnto);
    EXPECT_EQ(0, g_diagrams[2].splitRear);

    // Whether an arrival at 4's last place comes after its partner's last event.
    SetEvents(4, 1, {Ev(1, 1000, DEV_DEPARTURE), Ev(3, 1600, DEV_ARRIVAL)});
    SetEvents(5, 1, {Ev(5, 900, DEV_DEPARTURE), Ev(3, 1500, DEV_ARRIVAL)});
    DEvent* e4 = g_diagrams[4].events;
    EXPECT_TRUE(ArrivesAfterCouplingPartner(&e4[1], 4));
    e4[0].time = 2000;  // later than the partner, but not at the last place
    EXPECT_FALSE(ArrivesAfterCouplingPartner(&e4[0], 4));
    EXPECT_FALSE(ArrivesAfterCouplingPartner(&g_diagrams[2].events[0], 2));  // no partner
}

TEST_F(Coupling, SyncHandsEditsOnToTheGroup) {
    Diagrams(4);
    SetEvents(1, 1, {Ev(1, 100, DEV_DEPARTURE), Ev(3, 400, DEV_ARRIVAL)});
    g_diagrams[1].rearCoupled = 2;
    g_diagrams[2].frontCoupled = 1;
    g_diagrams[2].rearCoupled = 3;
    g_diagrams[3].frontCoupled = 2;
    g_diagrams[3].rearCoupled = 1;  // a loop back to the front: must end
    std::strcpy(g_diagrams[2].trainNumber, "old");
    g_diagrams[2].dType = 9;
    struct Case {
        int applyAll, pattern;
        const char* number;
        int dType;
    };
    const Case cases[] = {{1, 0, "521M", 4}, {0, 6, "old", 4}, {0, 0, "old", 9}};
    for (const Case& c : cases) {
        g_diagrams[2].dType = 9;
        std::strcpy(g_diagrams[2].trainNumber, "old");
        g_diagrams[1].coupledApplyAll = c.applyAll;
        g_diagrams[1].appliedPattern = c.pattern;
        g_diagrams[1].dType = 4;
        std::strcpy(g_diagrams[1].trainNumber, "521M");
        SyncCoupledDiagrams(1);
        EXPECT_EQ(Rails(g_diagrams[1]), Rails(g_diagrams[2]));
        EXPECT_EQ(Rails(g_diagrams[1]), Rails(g_diagrams[3]));
        EXPECT_STREQ(c.number, g_diagrams[2].trainNumber) << c.applyAll << c.pattern;
        EXPECT_EQ(c.dType, g_diagrams[2].dType) << c.applyAll << c.pattern;
        EXPECT_EQ(c.applyAll, g_diagrams[2].coupledApplyAll);
    }
    EXPECT_EQ(Rails(g_diagrams[1]), std::vector<int>({1, 3, 3}));  // d itself untouched
}

TEST_F(DiagramOrder, MeanTimes) {
    MakeRails(6);
    g_diaSetting.standard = 40;
    // departure 1000; arrival 2000 replaced by its departure 2060; lone arrival 3000 + 40
    // many late departures: the sum passes 32 bits
    MakeTable(5);
    g_diagramCount = 0;
    SetEvents(1, 1, {Ev(1, 1000, DEV_DEPARTURE), Ev(3, 2000, DEV_ARRIVAL), Ev(3, 2060, DEV_OPERATIONAL_STOP),
                     Ev(5, 0, DEV_PASS), Ev(5, 3000, DEV_ARRIVAL)});
    SetEvents(2, 1, {Ev(1, 0, DEV_DEPARTURE), Ev(3, 0, DEV_PASS)});
    SetEvents(3, 1, {Ev(1, 500, DEV_DEPARTURE)});
    g_diagrams[3].patternTemplate = 1;
    EnsureDEventList(&g_diagrams[5], 30001);
    g_diagrams[5].direction = 1;
    g_diagramCount = 5;
    for (int k = 0; k < 30000; ++k) g_diagrams[5].events[k] = Ev(1, 100000, DEV_DEPARTURE);
    g_diagrams[5].events[30000] = Ev(1, 100000, DEV_END);
    ComputeDiagramMeanTimes();
    EXPECT_EQ((1000 + 2060 + 3040) / 3, g_diagrams[1].meanTime);
    EXPECT_EQ(0, g_diagrams[2].meanTime);
    EXPECT_EQ(INT_MAX, g_diagrams[3].meanTime);
    EXPECT_EQ(INT_MAX, g_diagrams[4].meanTime);
    EXPECT_EQ(100000, g_diagrams[5].meanTime);
}

TEST_F(DiagramOrder, SerialNumbers) {
    // Targets 1 and 2 on rails 1 and 3 (direction 1), 2 and 4 (direction 2).
    constexpr int h = 3600;
    MakeRails(6);
    g_rails[1].target = g_rails[2].target = 1;
    g_rails[3].target = g_rails[4].target = 2;
    g_targetCount = 2;
    MakeTable(10);
    SetEvents(1, 1, {Ev(1, 8 * h, DEV_DEPARTURE), Ev(3, 9 * h, DEV_ARRIVAL)});
    SetEvents(2, 1, {Ev(1, 7 * h, DEV_DEPARTURE), Ev(3, 8 * h, DEV_ARRIVAL)});
    // only at target 2: its departure after the arrival counts
    SetEvents(3, 1, {Ev(5, 8 * h, DEV_DEPARTURE), Ev(3, 8 * h + 1800, DEV_ARRIVAL), Ev(3, 8 * h + 1860, DEV_DEPARTURE)});
    // stops at no target: placed by its mean time (about 6:00) in the last round
    SetEvents(4, 1, {Ev(5, 6 * h, DEV_DEPARTURE), Ev(6, 6 * h + 60, DEV_ARRIVAL)});
    // after midnight: folds to 25:00
    SetEvents(5, 1, {Ev(1, 1 * h, DEV_DEPARTURE)});
    SetEvents(6, 2, {Ev(4, 10 * h, DEV_DEPARTURE), Ev(2, 11 * h, DEV_ARRIVAL)});
    SetEvents(7, 2, {Ev(4, 9 * h, DEV_DEPARTURE), Ev(2, 10 * h, DEV_ARRIVAL)});
    SetEvents(8, 1, {Ev(1, 5 * h, DEV_DEPARTURE)});
    g_diagrams[8].patternTemplate = 2;  // templates get no number
    // leaves target 1 before 1 but is overtaken: reaches target 2 after it
    SetEvents(9, 1, {Ev(1, 7 * h + 1800, DEV_DEPARTURE), Ev(3, 9 * h + 1800, DEV_ARRIVAL)});
    ComputeDiagramMeanTimes();

    struct Case {
        int baseTarget;
        std::vector<int> order;  // diagrams by serial number
    };
    const Case cases[] = {
        {0, {4, 2, 3, 9, 1, 5, 7, 6, 0}},  // target 1 decides first: 9 before 1
        {2, {4, 2, 3, 1, 9, 5, 7, 6, 0}},  // the base target decides first: 1 before 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseTarget);
        AssignDiagramSerialOrder(c.baseTarget);
        EXPECT_EQ(c.order, BuildSerialOrderIndex());
        EXPECT_EQ(0, g_diagrams[8].serialOrder);
    }
}

TEST_F(DiagramOrder, TrainDisplayName) {
    MakeRails(4);
    MakeUnits(3, {"A", "B", "C"});
    Consist({1, 2});
    AllocTrainTable(1);
    g_trainCount = 1;
    Train* t = &g_trains[1];
    t->firstUnit = 1;
    struct Case {
        int rail;
        const char* name;
    };
    for (const Case& c : {Case{1, "A + B"}, Case{2, "B + A"}, Case{0, ""}}) {
        t->headRail = c.rail;
        UpdateAllTrainDisplayNames();
        EXPECT_STREQ(c.name, t->displayName) << c.rail;
    }
    // A consist chain that runs in a circle is named once round.
    g_units[2].nextUnit = 1;
    t->headRail = 1;
    UpdateTrainDisplayName(t);
    EXPECT_STREQ("A + B", t->displayName);
    // Names are cut to the field on a character boundary.
    char small[6];
    std::strcpy(g_units[1].name, "東西");
    g_units[2].nextUnit = 0;
    BuildTrainDisplayName(t, small, sizeof small);
    EXPECT_STREQ("東西 ", small);
}

TEST_F(RecordedRuns, BuildFromRunRecords) {
    Diagrams(3);
    Chain({1, 2});
    std::strcpy(g_diagrams[1].trainNumber, "1M");
    g_diagrams[2].direction = 2;
    MakeUnits(2);
    static RunRecord buffer1[kRunBufferRecords];
    static RunRecord buffer2[kRunBufferRecords];
    const RunRecord recs1[] = {{1, 1, 1, 0, 600, 610}, {1, 9, 3, 0, 900, 905}, {1, 4, 7, 0, 0, 950},
                               {2, 1, 4, 0, 1200, 1230}, {2, 2, 2, 0, 1500, 1520}};
    const RunRecord recs2[] = {{3, 3, 5, 0, 1800, 1800}};
    std::copy(std::begin(recs1), std::end(recs1), buffer1);
    std::copy(std::begin(recs2), std::end(recs2), buffer2);
    g_units[1].runBuffer = buffer1;
    g_units[1].runWrite = buffer1 + 5;
    g_units[2].runBuffer = buffer2;
    g_units[2].runWrite = buffer2 + 1;
    BuildRecordedDiagrams();
    g_units[1].runBuffer = g_units[1].runWrite = nullptr;  // not the unit table's to free
    g_units[2].runBuffer = g_units[2].runWrite = nullptr;
    ASSERT_EQ(3 + 2, g_recordedDiagramCount);  // three runs, one spare per unit
    const Diagram& r1 = g_recordedDiagrams[1];
    EXPECT_EQ(1, r1.sourceDiagram);
    EXPECT_EQ(2, r1.nextDiagram);
    EXPECT_STREQ("1M", r1.trainNumber);
    // header, departure, arrival (from kind 9); the point record has no conversion
    EXPECT_EQ((std::vector<int>{DEV_HEADER, DEV_DEPARTURE, DEV_ARRIVAL, DEV_END}), Kinds(r1));
    EXPECT_EQ(610, r1.events[1].time);
    EXPECT_EQ(905, r1.events[3].time);
    const Diagram& r2 = g_recordedDiagrams[2];
    EXPECT_EQ(2, r2.direction);
    EXPECT_EQ(0, r2.nextDiagram);  // the unit's last run
    EXPECT_EQ((std::vector<int>{4, 4, 2, 2}), Rails(r2));
    EXPECT_EQ((std::vector<int>{DEV_HEADER, DEV_PASS, DEV_END}), Kinds(g_recordedDiagrams[3]));
    EXPECT_EQ(0, g_recordedDiagrams[4].direction);
    FreeRecordedDiagrams();
    EXPECT_EQ(nullptr, g_recordedDiagrams);
    EXPECT_EQ(0, g_recordedDiagramCount);
}

TEST_F(RecordedRuns, RecordsOffTheTimetableBeforeAnyRunAreNoRun) {
    Diagrams(1);
    MakeUnits(1);
    // A unit that ran off the timetable (diagram 0) before it took diagram 1.
    static RunRecord buffer[kRunBufferRecords];
    const RunRecord recs[] = {{0, 2, 3, 0, 300, 300}, {0, 1, 3, 0, 330, 330}, {1, 1, 1, 0, 600, 610}};
    std::copy(std::begin(recs), std::end(recs), buffer);
    g_units[1].runBuffer = buffer;
    g_units[1].runWrite = buffer + 3;
    BuildRecordedDiagrams();
    g_units[1].runBuffer = g_units[1].runWrite = nullptr;
    ASSERT_EQ(1 + 1, g_recordedDiagramCount);
    const Diagram& r1 = g_recordedDiagrams[1];
    EXPECT_EQ(1, r1.sourceDiagram);
    EXPECT_EQ((std::vector<int>{DEV_HEADER, DEV_DEPARTURE, DEV_END}), Kinds(r1));
    EXPECT_EQ(610, r1.events[1].time);
    EXPECT_EQ(DEV_END, g_recordedDiagrams[0].events[0].kind);  // record 0 is no run
    FreeRecordedDiagrams();
}

TEST_F(OperationChain, MarkDataModified) {
    static int resets;
    g_resetRunTotalsHook = [] { ++resets; };
    struct Case {
        int started, always, modified, resets;
    };
    const Case cases[] = {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 0, 0}, {1, 1, 1, 0}};
    for (const Case& c : cases) {
        g_simStarted = c.started;
        resets = 0;
        g_dataModified = 0;
        MarkDataModified(c.always);
        EXPECT_EQ(c.modified, g_dataModified) << c.started << c.always;
        EXPECT_EQ(c.resets, resets) << c.started << c.always;
    }
    g_simStarted = 0;
}
