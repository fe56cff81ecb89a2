#include "model/diagram.h"

#include <gtest/gtest.h>

#include "dia_fixture.h"

using namespace diatest;

namespace {

class DiagramTable : public DiaTest {};
class EventList : public DiaTest {};

}  // namespace

TEST_F(DiagramTable, AllocGrowKeepsRecordsAndMovesLists) {
    AllocDiagramTable(0);
    EXPECT_EQ(1, g_diagramCapacity);
    MakeTable(3);
    SetEvents(2, 1, {Ev(5, 100, DEV_DEPARTURE)});
    std::strcpy(g_diagrams[2].trainNumber, "101M");
    DEvent* list = g_diagrams[2].events;
    AllocDEventList(&g_diagrams[0]);  // a careless list on the scratch record must not leak
    GrowDiagramTable(2);              // below the capacity: nothing changes
    EXPECT_EQ(4, g_diagramCapacity);
    GrowDiagramTable(10);
    ASSERT_EQ(11, g_diagramCapacity);
    EXPECT_EQ(list, g_diagrams[2].events);  // moved, not copied
    EXPECT_STREQ("101M", g_diagrams[2].trainNumber);
    EXPECT_EQ(nullptr, g_diagrams[0].events);
    EXPECT_EQ(nullptr, g_diagrams[7].events);
    EXPECT_EQ(0, g_diagrams[7].direction);
}

TEST_F(DiagramTable, SlotSearchReusesFreeSlotsAndGrowsBySixteen) {
    MakeTable(16);  // capacity 17
    for (int d = 1; d <= 16; ++d) SetEvents(d, 1, {Ev(1, d, DEV_DEPARTURE)});
    ASSERT_EQ(16, g_diagramCount);
    EXPECT_EQ(17, AllocDiagramSlot());  // reaches the capacity: grows
    EXPECT_EQ(33, g_diagramCapacity);
    EXPECT_EQ(16, g_diagramCount);  // the caller raises the count
    FreeDEventList(&g_diagrams[5]);
    EXPECT_EQ(0, g_diagrams[5].direction);
    EXPECT_EQ(5, AllocDiagramSlot());
    // On an unallocated table the search allocates one.
    FreeDiagramTable();
    g_diagramCount = 0;
    EXPECT_EQ(1, AllocDiagramSlot());
    EXPECT_NE(nullptr, g_diagrams);
}

TEST_F(DiagramTable, CopyInitAndFreeLeaveTheListAlone) {
    MakeTable(3);
    SetEvents(1, 2, {Ev(4, 600, DEV_DEPARTURE)});
    SetEvents(2, 1, {Ev(3, 700, DEV_ARRIVAL)});
    g_diagrams[1].crew = 3;
    DEvent* own = g_diagrams[2].events;
    CopyDiagram(&g_diagrams[2], &g_diagrams[1]);
    EXPECT_EQ(own, g_diagrams[2].events);
    EXPECT_EQ(3, g_diagrams[2].crew);
    EXPECT_EQ(2, g_diagrams[2].direction);
    InitDiagram(&g_diagrams[2]);
    EXPECT_EQ(own, g_diagrams[2].events);
    EXPECT_EQ(0, g_diagrams[2].crew);
    g_diagrams[3].direction = 1;  // used, no list
    FreeDEventList(&g_diagrams[3]);
    EXPECT_EQ(1, g_diagrams[3].direction);
}

TEST_F(DiagramTable, ClearDiagramDropsLinksToIt) {
    MakeTable(4);
    for (int d = 1; d <= 4; ++d) SetEvents(d, 1, {Ev(1, 60 * d, DEV_DEPARTURE)});
    Chain({1, 2, 3});
    g_diagrams[4].nextDiagram = 2;
    g_diagrams[4].rearCoupled = 2;  // and the coupling with it, marks included
    g_diagrams[3].frontCoupled = 2;
    g_diagrams[3].splitFrom = 2;
    ClearDiagram(2);
    EXPECT_EQ(0, g_diagrams[2].direction);
    EXPECT_EQ(nullptr, g_diagrams[2].events);
    EXPECT_EQ(0, g_diagrams[1].nextDiagram);
    EXPECT_EQ(0, g_diagrams[4].nextDiagram);
    EXPECT_EQ(0, g_diagrams[4].rearCoupled);
    EXPECT_EQ(0, g_diagrams[3].frontCoupled);
    EXPECT_EQ(0, g_diagrams[3].splitFrom);
    EXPECT_EQ(3, g_diagrams[2].nextDiagram);  // its own link stays
}

TEST_F(DiagramTable, ClearChainFreesChainAndCoupledChains) {
    MakeTable(8);
    for (int d = 1; d <= 8; ++d) SetEvents(d, 1, {Ev(1, 60 * d, DEV_DEPARTURE)});
    Chain({1, 2});
    Chain({3, 4});  // 3 runs coupled in front of 1
    Chain({5, 6});  // 5 behind 1
    g_diagrams[1].frontCoupled = 3;
    g_diagrams[1].rearCoupled = 5;
    ClearDiagramChain(1);
    for (int d : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(0, g_diagrams[d].direction) << d;
    for (int d : {7, 8}) EXPECT_EQ(1, g_diagrams[d].direction) << d;
    EXPECT_EQ(0, g_diagramLinkFaultCount);
}

TEST_F(DiagramTable, WalksStopAtLoopsAndBadLinks) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> next;  // (from, to)
        int start;
        int visitsAtMost;
        bool cut;
    };
    const Case cases[] = {
        {"straight", {{1, 2}, {2, 3}}, 1, 3, false},
        {"two-cycle", {{1, 2}, {2, 1}}, 1, 4, true},
        {"cycle behind the start", {{1, 2}, {2, 3}, {3, 2}}, 1, 4, true},
        {"self link", {{2, 2}}, 2, 4, true},
        {"link out of the table", {{1, 99}}, 1, 1, true},
        {"negative link", {{1, -3}}, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTable(4);
        for (int d = 1; d <= 4; ++d) SetEvents(d, 1, {Ev(1, 60, DEV_DEPARTURE)});
        for (auto [from, to] : c.next) g_diagrams[from].nextDiagram = to;
        g_diagramLinkFaultCount = 0;
        int visits = 0;
        bool whole = WalkDiagramLinks(c.start, &Diagram::nextDiagram, [&](int) {
            ++visits;
            return true;
        });
        EXPECT_LE(visits, c.visitsAtMost);
        EXPECT_EQ(!c.cut, whole);
        EXPECT_EQ(c.cut ? 1 : 0, g_diagramLinkFaultCount);
        if (c.cut) {
            EXPECT_EQ(c.start, g_diagramLinkFaultDiagram);
        }
        ClearDiagramChain(c.start);  // terminates on the same data
    }
}

TEST_F(EventList, CapacityCoversBothSizesAndGrowsPastThem) {
    for (auto [t, p] : {std::pair{0, 0}, {5, 1}, {1, 5}, {40, 12}}) {
        EXPECT_GE(DEventListCapacity(t, p), 2 * t + p + 3);
        EXPECT_GE(DEventListCapacity(t, p), t + 2 * p + 3);
    }
    // A list made for a map of one target and no points, then the map gained targets and points.
    MakeTable(1);
    g_targetCount = 1;
    AllocDEventList(&g_diagrams[1]);
    g_diagrams[1].direction = 1;
    g_diagramCount = 1;
    int made = g_diagrams[1].eventCapacity;
    g_targetCount = 6;
    g_pointCount = 4;
    MakeRails(2);
    AllocTrainTable(1);
    g_trainCount = 1;
    Diagram* d = &g_diagrams[1];
    g_trains[1].event = d->events;  // a running train sits on the first entry
    DEvent* before = d->events;
    for (int k = 0; k < 3 * made; ++k) {
        DEvent* at = InsertDEventAt(d, LastDEvent(d->events) + (d->events[0].kind == DEV_END ? 0 : 1));
        ASSERT_NE(nullptr, at);
        *at = Ev(k + 1, 100 + k, DEV_PASS);
    }
    EXPECT_NE(before, d->events);  // it had to move
    EXPECT_EQ(3 * made + 1, DEventListLength(d));
    EXPECT_GE(d->eventCapacity, DEventListLength(d));
    EXPECT_EQ(d->events, g_trains[1].event);  // followed the list when it moved
    for (int k = 0; k < 3 * made; ++k) EXPECT_EQ(k + 1, d->events[k].rail);
    EXPECT_EQ(DEV_END, d->events[3 * made].kind);
}

// A new list is sized for a few entries, not for the map; filling it up to the most a dia holds
// keeps every earlier entry, moves the list only a few times (doubling), and takes no more room
// than that bound. Past the bound (a map that lost targets) it still grows.
TEST_F(EventList, ListsGrowByDoublingUpToWhatADiaHolds) {
    MakeTable(1);
    g_targetCount = 200;
    g_pointCount = 50;
    const int most = MostDEventsOfDiagram(g_targetCount, g_pointCount);
    ASSERT_EQ(2 * 200 + 50 + 3, most);
    Diagram* d = &g_diagrams[1];
    AllocDEventList(d);
    d->direction = 1;
    g_diagramCount = 1;
    EXPECT_LE(d->eventCapacity, kNewDEventListRoom);
    int moves = 0;
    for (int k = 0; k + 1 < most; ++k) {
        const DEvent* before = d->events;
        DEvent* at = InsertDEventAt(d, &d->events[k]);  // in front of the End
        ASSERT_NE(nullptr, at);
        *at = Ev(k + 1, 10 * k, DEV_PASS);
        if (d->events != before) ++moves;
        ASSERT_EQ(k + 2, DEventListLength(d));
        ASSERT_LE(d->eventCapacity, most);
    }
    EXPECT_LE(moves, 8);
    EXPECT_EQ(most, d->eventCapacity);
    for (int k = 0; k + 1 < most; ++k) {
        ASSERT_EQ(k + 1, d->events[k].rail) << k;
        ASSERT_EQ(10 * k, d->events[k].time) << k;
    }
    EXPECT_EQ(DEV_END, d->events[most - 1].kind);
    g_targetCount = 10;
    ASSERT_NE(nullptr, InsertDEventAt(d, &d->events[0]));
    EXPECT_EQ(most + 1, DEventListLength(d));
    EXPECT_EQ(1, d->events[1].rail);
    EXPECT_EQ(most - 1, d->events[most - 1].rail);
}

// A copy (a restored snapshot, an applied pattern) takes the room the copied list needs.
TEST_F(EventList, CopyIntoANewListTakesWhatTheSourceHolds) {
    MakeTable(2);
    g_targetCount = 200;
    g_pointCount = 50;
    SetEvents(1, 1, {Ev(1, 1, DEV_DEPARTURE), Ev(2, 2, DEV_PASS), Ev(3, 3, DEV_ARRIVAL)});
    CopyDEventList(&g_diagrams[2], &g_diagrams[1]);
    EXPECT_EQ(Rails(g_diagrams[1]), Rails(g_diagrams[2]));
    EXPECT_LE(g_diagrams[2].eventCapacity, kNewDEventListRoom);
}

TEST_F(EventList, InsertRemoveAndHeader) {
    MakeTable(2);
    SetEvents(1, 1, {Ev(1, 100, DEV_ARRIVAL), Ev(1, 130, DEV_DEPARTURE), Ev(3, 400, DEV_ARRIVAL)});
    Diagram* d = &g_diagrams[1];
    DEvent* at = InsertDEventAt(d, &d->events[2]);
    ASSERT_NE(nullptr, at);
    EXPECT_EQ(3, at->rail);  // the duplicated entry, for the caller to overwrite
    *at = Ev(7, 0, DEV_POINT_PASSAGE);
    EXPECT_EQ((std::vector<int>{1, 1, 7, 3, 3}), Rails(*d));
    EXPECT_EQ(nullptr, InsertDEventAt(d, d->events + d->eventCapacity));  // not in the list
    RemoveDEventAt(&d->events[2]);
    EXPECT_EQ((std::vector<int>{DEV_ARRIVAL, DEV_DEPARTURE, DEV_ARRIVAL, DEV_END}), Kinds(*d));
    RemoveDEventAt(&d->events[3]);  // End stays
    EXPECT_EQ(4, DEventListLength(d));
    EnsureDEventHeader(d);
    EnsureDEventHeader(d);  // only once
    EXPECT_EQ((std::vector<int>{DEV_HEADER, DEV_ARRIVAL, DEV_DEPARTURE, DEV_ARRIVAL, DEV_END}), Kinds(*d));
    EXPECT_EQ(1, d->events[0].rail);
    EXPECT_EQ(100, d->events[0].time);
    EXPECT_EQ(&d->events[1], FirstDEvent(d->events));
    EXPECT_EQ(&d->events[3], LastDEvent(d->events));
}

// Trains running on a list keep their entries when entries are put in or taken out in front of
// them: a train on a taken entry goes on with the one that took its place, one on a duplicated
// entry stays on the first copy (the caller's), and a header goes in front of a train on the first.
TEST_F(EventList, TrainsKeepTheirEntriesWhenTheListShiftsUnderThem) {
    // Rails 1 2 3 4, then the end entry; the trains ride entries 0, 1, 2 and 4 (the end).
    const std::vector<int> riding = {0, 1, 2, 4};
    enum class Edit { Remove, Insert, Header };
    const struct {
        Edit edit;
        int at;
        std::vector<int> railAfter;  // the rail of each train's entry afterwards, 0 for the end
    } cases[] = {
        {Edit::Remove, 1, {1, 3, 3, 0}},
        {Edit::Remove, 0, {2, 2, 3, 0}},
        {Edit::Insert, 1, {1, 2, 3, 0}},  // the first copy of rail 2 is what a train on it sees
        {Edit::Insert, 2, {1, 2, 3, 0}},
        {Edit::Header, 0, {1, 2, 3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edit) * 10 + c.at);
        Reset();
        MakeTable(1);
        SetEvents(1, 1, {Ev(1, 100, DEV_DEPARTURE), Ev(2, 200, DEV_PASS), Ev(3, 300, DEV_DEPARTURE), Ev(4, 400, DEV_ARRIVAL)});
        Diagram* d = &g_diagrams[1];
        AllocTrainTable(static_cast<int>(riding.size()));
        g_trainCount = static_cast<int>(riding.size());
        for (std::size_t t = 0; t < riding.size(); ++t) g_trains[t + 1].event = &d->events[riding[t]];
        switch (c.edit) {
        case Edit::Remove: RemoveDEventAt(&d->events[c.at]); break;
        case Edit::Insert: ASSERT_NE(nullptr, InsertDEventAt(d, &d->events[c.at])); break;
        case Edit::Header: EnsureDEventHeader(d); break;
        }
        for (std::size_t t = 0; t < riding.size(); ++t) {
            const DEvent* e = g_trains[t + 1].event;
            ASSERT_TRUE(e >= d->events && e < d->events + DEventListLength(d)) << "train " << t + 1;
            EXPECT_EQ(c.railAfter[t], e->kind == DEV_END ? 0 : e->rail) << "train " << t + 1;
            EXPECT_NE(DEV_HEADER, e->kind) << "train " << t + 1;
        }
    }
}

// A batch of reserves (a file's rows) leaves the lists and the trains on them as the reserves one
// by one do, looking the trains over once instead of at every list that moves: trains on the
// moved lists, on a list not reserved, on a list outside the live
// table, and without an entry; a reserve twice, one smaller than the list, one of a dia without
// a list.
TEST_F(EventList, ABatchOfReservesMovesListsAndTrainsAsReservesOneByOne) {
    struct Want {
        int diagram, capacity;
    };
    const std::vector<Want> wants = {{1, 12}, {2, 3}, {3, 40}, {1, 30}, {5, 9}, {4, 20}, {1, 16}};
    // Per train: the dia whose list holds its entry (0 none, -1 the recorded copy) and the entry.
    struct Riding {
        int diagram, entry;
    };
    const std::vector<Riding> riding = {{1, 0}, {1, 4}, {3, 7}, {2, 1}, {0, 0}, {-1, 2}, {3, 0}};
    std::vector<DEvent> recorded(5, Ev(9, 9, DEV_PASS));
    using State = std::vector<std::vector<int>>;
    auto prepare = [&] {
        Reset();
        MakeTable(5);
        for (int d = 1; d <= 4; ++d)
            SetEvents(d, 1, {Ev(d, 100, DEV_DEPARTURE), Ev(d + 10, 200, DEV_PASS), Ev(d + 20, 300, DEV_ARRIVAL)});
        g_diagrams[5].direction = 1;  // a dia without a list
        AllocTrainTable(static_cast<int>(riding.size()));
        g_trainCount = static_cast<int>(riding.size());
        for (std::size_t t = 0; t < riding.size(); ++t) {
            const Riding& r = riding[t];
            g_trains[t + 1].event = r.diagram > 0 ? &g_diagrams[r.diagram].events[r.entry]
                                    : r.diagram < 0 ? &recorded[static_cast<std::size_t>(r.entry)]
                                                    : nullptr;
        }
    };
    auto state = [&] {
        State out;
        for (int d = 1; d <= 5; ++d) {
            std::vector<int> list{g_diagrams[d].eventCapacity};
            for (int i = 0; i < g_diagrams[d].eventCapacity; ++i)
                list.insert(list.end(), {g_diagrams[d].events[i].rail, g_diagrams[d].events[i].time, g_diagrams[d].events[i].kind});
            out.push_back(list);
        }
        for (int t = 1; t <= g_trainCount; ++t) {
            const DEvent* e = g_trains[t].event;
            std::vector<int> at{0, -1};
            if (e >= recorded.data() && e < recorded.data() + recorded.size()) at = {-1, static_cast<int>(e - recorded.data())};
            for (int d = 1; d <= 5; ++d)
                if (g_diagrams[d].events && e >= g_diagrams[d].events && e < g_diagrams[d].events + g_diagrams[d].eventCapacity)
                    at = {d, static_cast<int>(e - g_diagrams[d].events)};
            out.push_back(at);
        }
        return out;
    };

    prepare();
    const std::uint64_t readsBefore = DEventListTrainReads();
    for (const Want& w : wants) ASSERT_TRUE(ReserveDEventList(&g_diagrams[w.diagram], w.capacity));
    const std::uint64_t oneByOne = DEventListTrainReads() - readsBefore;
    const State one = state();

    prepare();
    const std::uint64_t batchBefore = DEventListTrainReads();
    {
        DEventListBatch batch;
        for (const Want& w : wants) ASSERT_TRUE(batch.Reserve(&g_diagrams[w.diagram], w.capacity));
    }
    const std::uint64_t batched = DEventListTrainReads() - batchBefore;
    EXPECT_EQ(one, state());
    EXPECT_EQ((std::vector<int>{3, 7}), one[5 + 2]);  // the trains kept their entries
    EXPECT_EQ((std::vector<int>{1, 4}), one[5 + 1]);
    EXPECT_EQ((std::vector<int>{-1, 2}), one[5 + 5]);
    EXPECT_EQ(4u * (riding.size() + 1), oneByOne);  // four lists moved, each read every train
    EXPECT_EQ(riding.size() + 1, batched);          // once
}

TEST_F(EventList, CopyGrowsTheDestination) {
    MakeTable(2);
    SetEvents(1, 1, {Ev(1, 1, DEV_DEPARTURE), Ev(2, 2, DEV_PASS), Ev(3, 3, DEV_PASS), Ev(4, 4, DEV_ARRIVAL)});
    EnsureDEventList(&g_diagrams[2], 2);
    CopyDEventList(&g_diagrams[2], &g_diagrams[1]);
    EXPECT_EQ(Rails(g_diagrams[1]), Rails(g_diagrams[2]));
    // An unterminated source is read within its capacity and closed.
    DEvent raw[2] = {Ev(9, 50, DEV_DEPARTURE), Ev(8, 60, DEV_ARRIVAL)};
    CopyDEventList(&g_diagrams[2], raw, 2);
    EXPECT_EQ((std::vector<int>{9, 8, 8}), Rails(g_diagrams[2]));
    EXPECT_EQ(60, g_diagrams[2].events[2].time);
}

TEST_F(EventList, EmptyListAndSingleArrival) {
    MakeTable(3);
    Diagram* d = &g_diagrams[1];
    DEvent* list = AllocDEventList(d);
    EXPECT_TRUE(IsAtLastPlace(list));
    EXPECT_EQ(list, LastDEvent(list));
    EXPECT_EQ(list, FirstDEvent(list));
    EXPECT_FALSE(IsSingleArrival(d));
    SetEvents(2, 1, {Ev(3, 500, DEV_ARRIVAL)});
    EXPECT_TRUE(IsSingleArrival(&g_diagrams[2]));
    EnsureDEventHeader(&g_diagrams[2]);
    EXPECT_TRUE(IsSingleArrival(&g_diagrams[2]));
    SetEvents(3, 1, {Ev(3, 500, DEV_ARRIVAL), Ev(3, 530, DEV_DEPARTURE)});
    EXPECT_FALSE(IsSingleArrival(&g_diagrams[3]));
}

TEST_F(EventList, PlaceQueries) {
    // place of rail 1, a point passage, place of rail 3, last place rail 5 (lone arrival)
    MakeTable(1);
    SetEvents(1, 1,
              {Ev(1, 100, DEV_ARRIVAL), Ev(1, 130, DEV_DEPARTURE), Ev(7, 0, DEV_POINT_PASSAGE),
               Ev(3, 300, DEV_ARRIVAL), Ev(3, 310, DEV_OPERATIONAL_STOP), Ev(5, 600, DEV_ARRIVAL)});
    Diagram* d = &g_diagrams[1];
    DEvent* e = d->events;
    EXPECT_EQ(nullptr, FindArrivalEvent(&e[0], d));  // never the first entry, even an Arrival
    EXPECT_EQ(nullptr, FindArrivalEvent(&e[1], d));
    EXPECT_EQ(&e[3], FindArrivalEvent(&e[4], d));
    EXPECT_EQ(&e[1], FindDepartureEvent(&e[0], false));
    EXPECT_EQ(nullptr, FindDepartureEvent(&e[3], false));
    EXPECT_EQ(&e[4], FindDepartureEvent(&e[3], true));
    EXPECT_EQ(&e[4], FindOperationalStopEvent(&e[3]));
    EXPECT_EQ(nullptr, FindOperationalStopEvent(&e[0]));
    EXPECT_EQ(nullptr, FindDepartureEvent(&e[5], true));  // End comes first
    EXPECT_TRUE(IsDepartureEvent(&e[4], true));
    EXPECT_FALSE(IsDepartureEvent(&e[4], false));
    EXPECT_TRUE(IsAtFirstPlaceOfDiagram(&e[1], d));
    EXPECT_FALSE(IsAtFirstPlaceOfDiagram(&e[3], d));
    EXPECT_FALSE(IsAtLastPlace(&e[4]));
    EXPECT_TRUE(IsAtLastPlace(&e[5]));
    EXPECT_TRUE(IsAtLastPlace(&e[6]));
    // Without a Header the first place has none; the walk stays inside the list.
    EXPECT_EQ(nullptr, FindHeaderOfFirstPlace(&e[1], d));
    EnsureDEventHeader(d);
    e = d->events;
    EXPECT_EQ(&e[0], FindHeaderOfFirstPlace(&e[2], d));
    EXPECT_EQ(&e[0], FindHeaderOfFirstPlace(&e[0], d));
    EXPECT_TRUE(IsAtFirstPlace(&e[1], d));
    EXPECT_FALSE(IsAtFirstPlace(&e[4], d));
}

TEST_F(EventList, RailGroupStopsBeforeFirstEntry) {
    MakeRails(8);
    for (int r : {3, 4, 5}) g_rails[r].yardTarget = 2;
    MakeTable(2);
    SetEvents(1, 1, {Ev(1, 100, DEV_DEPARTURE), Ev(3, 200, DEV_ARRIVAL), Ev(5, 0, DEV_POINT_PASSAGE),
                     Ev(4, 250, DEV_DEPARTURE), Ev(7, 400, DEV_ARRIVAL)});
    DEvent* e = g_diagrams[1].events;
    EXPECT_EQ(&e[1], FindFirstEventOfRailGroup(&e[3], &g_diagrams[1]));
    EXPECT_EQ(&e[4], FindFirstEventOfRailGroup(&e[4], &g_diagrams[1]));
    EXPECT_EQ(&e[0], FindFirstEventOfRailGroup(&e[0], &g_diagrams[1]));
    // Every entry in the group: the first entry itself is never the answer.
    SetEvents(2, 1, {Ev(3, 100, DEV_ARRIVAL), Ev(3, 130, DEV_DEPARTURE), Ev(4, 150, DEV_DEPARTURE)});
    e = g_diagrams[2].events;
    EXPECT_EQ(&e[1], FindFirstEventOfRailGroup(&e[2], &g_diagrams[2]));
    // Rails in no yard: each place is its own group, however many such places come before it.
    SetEvents(2, 1, {Ev(1, 100, DEV_DEPARTURE), Ev(7, 200, DEV_PASS), Ev(8, 300, DEV_ARRIVAL),
                     Ev(8, 330, DEV_DEPARTURE), Ev(6, 400, DEV_DEPARTURE)});
    e = g_diagrams[2].events;
    EXPECT_EQ(&e[2], FindFirstEventOfRailGroup(&e[3], &g_diagrams[2]));
    EXPECT_EQ(&e[1], FindFirstEventOfRailGroup(&e[1], &g_diagrams[2]));
    EXPECT_EQ(&e[4], FindFirstEventOfRailGroup(&e[4], &g_diagrams[2]));
}

TEST_F(EventList, TimeSpan) {
    MakeTable(3);
    SetEvents(1, 1, {Ev(1, 100, DEV_DEPARTURE), Ev(3, 400, DEV_ARRIVAL)});
    Diagram* d = &g_diagrams[1];
    d->events[2] = Ev(0, 0, DEV_END);
    UpdateDiagramTimeSpan(d);
    EXPECT_EQ(100, d->firstTime);
    EXPECT_EQ(400, d->lastTime);
    EXPECT_EQ(3, d->events[2].rail);
    EXPECT_EQ(400, d->events[2].time);
    AllocDEventList(&g_diagrams[2]);  // used, but nothing in it
    g_diagrams[2].direction = 1;
    g_diagrams[2].firstTime = 5;
    UpdateDiagramTimeSpan(&g_diagrams[2]);
    EXPECT_EQ(0, g_diagrams[2].firstTime);
    EXPECT_EQ(0, g_diagrams[2].lastTime);
    g_diagrams[3].lastTime = 9;  // free slot
    UpdateDiagramTimeSpan(&g_diagrams[3]);
    EXPECT_EQ(0, g_diagrams[3].lastTime);
}

TEST_F(EventList, EstimateArrival) {
    MakeRails(6);
    g_diaSetting.standard = 45;
    g_velocityCount = 1;
    InitVelocity(&g_velocities[1]);
    StoreRequireTime(1, 5, DEV_ARRIVAL, 1, 420);
    MakeTable(1);
    SetEvents(1, 1, {Ev(1, 1000, DEV_DEPARTURE), Ev(3, 1200, DEV_PASS), Ev(5, 1500, DEV_DEPARTURE)});
    g_diagrams[1].velocity = 1;
    DEvent* e = &g_diagrams[1].events[2];
    EXPECT_EQ(1500 - 45, EstimateArrivalTime(e, &g_diagrams[1], g_stopTimes));
    g_wdiaMode = 1;
    EXPECT_EQ(1000 + 420, EstimateArrivalTime(e, &g_diagrams[1], g_stopTimes));
    StoreRequireTime(1, 5, DEV_ARRIVAL, 1, 0);
    EXPECT_EQ(1500 - 45, EstimateArrivalTime(e, &g_diagrams[1], g_stopTimes));
}

TEST_F(EventList, TrainPlacement) {
    MakeRails(4);
    g_rails[1].stopPosition = 0;
    g_rails[2].stopPosition = 80;
    g_rails[3].stopPosition = 120;
    EXPECT_EQ(80, RailStartPosition(1));  // from the twin
    EXPECT_EQ(120, RailStartPosition(3));
    EXPECT_EQ(0, RailStartPosition(0));
    EXPECT_EQ(0, RailStartPosition(99));
    AllocTrainTable(1);
    Train* t = &g_trains[1];
    PlaceTrainOnRail(t, 1);
    EXPECT_EQ(1, t->headRail);
    EXPECT_EQ(1, t->startRail);
    EXPECT_EQ(1, t->direction);
    EXPECT_EQ(80, t->headPosition);
    EXPECT_EQ(80 * 1024, t->headPositionFine);
}

TEST_F(EventList, MoveRailEventsOfRemovedTrack) {
    MakeTable(2);
    SetEvents(1, 1, {Ev(3, 100, DEV_DEPARTURE), Ev(5, 200, DEV_ARRIVAL)});
    SetEvents(2, 2, {Ev(4, 100, DEV_DEPARTURE), Ev(3, 200, DEV_ARRIVAL)});
    MoveRailEvents(3, 4, 4, 6);  // in one pass: a rail moved to 4 is not moved again
    EXPECT_EQ((std::vector<int>{4, 5, 5}), Rails(g_diagrams[1]));
    EXPECT_EQ((std::vector<int>{6, 4, 4}), Rails(g_diagrams[2]));
    ASSERT_NE(nullptr, g_moveRailEventsHook);
}
