#include "model/route_search.h"

#include <gtest/gtest.h>

#include "caption_recorder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/settings.h"
#include "model/target.h"
#include "model/random.h"
#include "platform/text/cp932.h"
#include "routing_fixture.h"

// The line generator is compiled in: its library is linked into the benchmarks, not these tests.
#include "linegen.h"

namespace {

using routetest::FreeAll;

// A line of n stations: rail 2k-1 runs in direction 1, rail 2k in direction 2, both at target k;
// rail 2n+1 is a rail without target (a point between stations).
void BuildLine(int n) {
    FreeAll();
    DefaultDiaSetting(&g_diaSetting);
    g_diaSetting.standard = 30;
    AllocRailTable(2 * n + 1);
    g_railCount = 2 * n + 1;
    for (int k = 1; k <= n; ++k) {
        g_rails[2 * k - 1].direction = 1;
        g_rails[2 * k].direction = 2;
        g_rails[2 * k - 1].target = g_rails[2 * k].target = k;
    }
    AllocTargetTable(n);
    g_targetCount = n;
    for (int k = 1; k <= n; ++k) plat::CopyText(g_targets[k].name, plat::Format("第%d駅", k).c_str());
    g_dTypes[1].passengerService = 1;
    g_dTypes[2].passengerService = 0;  // 回送
    g_dTypeLast = 2;
}

int RailOf(int station, int dir) { return dir == 1 ? 2 * station - 1 : 2 * station; }

struct Stop {
    int station;
    int arrive;  // -1: no Arrival entry
    int depart;  // -1: none; with kind Pass the passing time
    int kind = DEV_DEPARTURE;
};

void AddTrain(int d, int dir, int type, std::initializer_list<Stop> stops) {
    if (!g_diagrams || d >= g_diagramCapacity) GrowDiagramTable(d + 8);
    Diagram& dg = g_diagrams[d];
    EnsureDEventList(&dg, 2 * static_cast<int>(stops.size()) + 4);
    int k = 0;
    for (const Stop& s : stops) {
        int rail = RailOf(s.station, dir);
        if (s.arrive >= 0) dg.events[k++] = DEvent{rail, s.arrive, DEV_ARRIVAL};
        if (s.depart >= 0) dg.events[k++] = DEvent{rail, s.depart, s.kind};
    }
    dg.events[k] = DEvent{dg.events[k - 1].rail, dg.events[k - 1].time, DEV_END};
    dg.direction = dir;
    dg.dType = type;
    if (d > g_diagramCount) g_diagramCount = d;
}

int H(int h, int m) { return h * 3600 + m * 60; }
int Word(int d, int w) { return g_diagrams[d].searchWords[w]; }

// ---- the search as the walk it is described as, without an index ----
//
// A literal copy of the walk, with two changes, both made by the search as well:
// - The walk as written need not end. Folded times of a train that runs across 3:00 go backwards
//   (2:50 counts as 26:50, 3:05 as 3:05), so a change can lead to a search whose window is no
//   narrower than its caller's, and two such trains hand the search back and forth for ever. It
//   is bounded by riding every leg forwards only: a departure of a leg, at `from` or at a change,
//   is taken only when it is not later than the leg's own time at the place it is ridden to.
//   Every nested search then ends before its caller's latest time, so the window narrows with
//   each change and the recursion ends. Where trains run forwards (every time at a place no
//   earlier than the departures before it) this leaves nothing out.
// - A train already marked as the earlier leg of a connection keeps that leg's targets when its
//   own round finds nothing better (as written, they would become from and to, a leg it is not).

namespace plain {

int g_bounded = 0;  // departures the bound left out

bool Usable(int i) {
    const Diagram& d = g_diagrams[i];
    return d.direction != 0 && d.events && d.patternTemplate == 0 && g_dTypes[d.dType].passengerService;
}
int First(const Diagram& d) { return d.events[0].kind == DEV_HEADER ? 1 : 0; }
int TargetAt(const DEvent& e) { return (e.rail >= 1 && e.rail <= g_railCount) ? g_rails[e.rail].target : -1; }
int Folded(const DEvent& e) { return NormalizeDayTime(e.time); }
// A train's time at the place of e: an Arrival's time, a Departure's time less its stop time;
// other kinds never (-1). Unset stays unset.
int TimeThere(const Diagram& d, const DEvent& e) {
    if (e.kind == DEV_ARRIVAL) return Folded(e);
    if (e.kind != DEV_DEPARTURE) return -1;
    if (Folded(e) == 0) return 0;
    return NormalizeDayTime(e.time - LookupStopTimeFor(g_stopTimes, 0, e.rail, 0, d.dType, d.velocity));
}

// dep: the last Departure at `from`; arr: the last Arrival or Departure at `to`.
void TravelTimes(const Diagram& d, int from, int to, int& dep, int& arr) {
    dep = arr = 0;
    for (int k = First(d); d.events[k].kind != DEV_END; ++k) {
        const DEvent& e = d.events[k];
        if (TargetAt(e) == from && e.kind == DEV_DEPARTURE) dep = Folded(e);
        if (TargetAt(e) == to && (e.kind == DEV_ARRIVAL || e.kind == DEV_DEPARTURE)) arr = TimeThere(d, e);
    }
}

int Connections(std::vector<int>& legs, std::vector<int>& targets, int next, int from, int at, int earliest,
                int latest) {
    int best = 0, start = 0;
    std::vector<int> bestLegs, bestTargets;
    for (int o = 1; o <= g_diagramCount; ++o) {
        const Diagram& d = g_diagrams[o];
        int mark = d.searchWords[kSearchMark];
        if (!Usable(o) || o == next || d.direction != g_diagrams[next].direction || mark == 1 || mark == 2) continue;
        int firstAt = -1;
        for (int k = First(d); d.events[k].kind != DEV_END; ++k)
            if (d.events[k].kind != DEV_ADJUSTMENT && TargetAt(d.events[k]) == at) {
                firstAt = k;
                break;
            }
        if (firstAt < 0) continue;
        const int there = TimeThere(d, d.events[firstAt]);
        if (there < 0 || there >= latest) continue;
        for (int k = First(d); k < firstAt; ++k) {
            const DEvent& e = d.events[k];
            if (e.kind != DEV_DEPARTURE || TargetAt(e) != from) continue;
            if (Folded(e) > there) {  // the bound
                ++g_bounded;
                continue;
            }
            if (Folded(e) > earliest) {
                earliest = Folded(e);
                best = o;
                start = from;
                bestLegs.clear();
                bestTargets.clear();
            }
        }
        for (int k = First(d); k < firstAt; ++k) {
            const DEvent& e = d.events[k];
            int t = TargetAt(e);
            if (e.kind != DEV_DEPARTURE || t < 0 || t == from || Folded(e) <= earliest) continue;
            if (Folded(e) > there) {  // the bound
                ++g_bounded;
                continue;
            }
            std::vector<int> subLegs, subTargets;
            int r = Connections(subLegs, subTargets, o, from, t, earliest, Folded(e));
            if (r > earliest) {
                earliest = r;
                best = o;
                start = t;
                bestLegs = subLegs;
                bestTargets = subTargets;
            }
        }
    }
    if (!best) return 0;
    legs = {best};
    legs.insert(legs.end(), bestLegs.begin(), bestLegs.end());
    targets = {start};
    targets.insert(targets.end(), bestTargets.begin(), bestTargets.end());
    return earliest;
}

void Search(int from, int to) {
    auto word = [](int i, int w) -> int& { return g_diagrams[i].searchWords[w]; };
    for (int i = 1; i <= g_diagramCount; ++i) {
        for (int w = 1; w <= 5; ++w) word(i, w) = 0;
        if (Usable(i)) TravelTimes(g_diagrams[i], from, to, word(i, 2), word(i, 3));
    }
    int best = 0, previous = 0;
    for (;;) {
        int x = 0;
        for (int i = 1; i <= g_diagramCount; ++i) {
            int arr = word(i, 3);
            if (arr != 0 && arr >= word(i, 2) && arr > previous && (x == 0 || arr < word(x, 3))) x = i;
        }
        if (!x) return;
        int dep = word(x, 2), changeAt = 0;
        std::vector<int> legs, targets;
        const Diagram& d = g_diagrams[x];
        for (int k = First(d); d.events[k].kind != DEV_END; ++k) {
            const DEvent& e = d.events[k];
            int t = TargetAt(e);
            if (t == to) break;
            if (e.kind != DEV_DEPARTURE || t < 0 || t == from || Folded(e) <= dep) continue;
            std::vector<int> l, g;
            int r = Connections(l, g, x, from, t, std::max(dep, best), Folded(e));
            if (r > dep) {
                dep = r;
                changeAt = t;
                legs = l;
                targets = g;
            }
        }
        if (changeAt) {
            word(x, 1) = 2;
            word(x, 4) = changeAt;
            word(x, 5) = to;
            int at = changeAt;
            for (std::size_t k = 0; k < legs.size(); ++k) {
                word(legs[k], 1) = 3;
                word(legs[k], 5) = at;
                at = targets[k];
                word(legs[k], 4) = at;
            }
            best = std::max(best, dep);
        } else {
            if (word(x, 1) != 3) {
                word(x, 4) = from;
                word(x, 5) = to;
            }
            if (dep > best) {
                word(x, 1) = 1;
                word(x, 4) = from;
                word(x, 5) = to;
                best = dep;
            }
        }
        previous = word(x, 3);
    }
}

}  // namespace plain

// ---- cases ----

class RouteSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildLine(4);
        AllocDiagramTable(8);
        g_diagramCount = 0;
    }
    void TearDown() override { FreeAll(); }
    CaptionRecorder recorder_;
    std::vector<std::string>& captions_ = recorder_.captions;
};

TEST_F(RouteSearchTest, FirstArrivalsInOrderOfArrival) {
    AddTrain(1, 1, 1, {{1, -1, H(10, 0)}, {4, H(10, 30), -1}});
    AddTrain(2, 1, 1, {{1, -1, H(9, 55)}, {4, H(10, 40), -1}});  // left earlier, arrives later
    AddTrain(3, 1, 2, {{1, -1, H(10, 5)}, {4, H(10, 25), -1}});  // 回送
    AddTrain(4, 1, 1, {{1, -1, H(10, 10)}, {4, H(10, 50), -1}});
    SearchTimetableRoute(1, 4);
    EXPECT_EQ(Word(1, kSearchMark), kSearchDirect);
    EXPECT_EQ(Word(1, kSearchDeparture), H(10, 0));
    EXPECT_EQ(Word(1, kSearchArrival), H(10, 30));
    EXPECT_EQ(Word(1, kSearchBegin), 1);
    EXPECT_EQ(Word(1, kSearchEnd), 4);
    EXPECT_EQ(Word(2, kSearchMark), kSearchUnmarked);
    EXPECT_EQ(Word(2, kSearchBegin), 1);  // handled, not taken
    for (int w = kSearchMark; w <= kSearchEnd; ++w) EXPECT_EQ(Word(3, w), 0) << w;
    EXPECT_EQ(Word(4, kSearchMark), kSearchDirect);
}

TEST_F(RouteSearchTest, ChangeOntoAFasterTrain) {
    AddTrain(1, 1, 1, {{1, -1, H(10, 0)}, {2, H(10, 10), H(10, 11)}, {3, H(10, 20), H(10, 21)}, {4, H(10, 40), -1}});
    AddTrain(2, 1, 1, {{3, -1, H(10, 25)}, {4, H(10, 32), -1}});
    AddTrain(3, 2, 1, {{4, -1, H(9, 30)}, {3, H(9, 40), H(9, 41)}, {1, H(10, 0), -1}});  // the other way
    SearchTimetableRoute(1, 4);
    EXPECT_EQ(Word(2, kSearchMark), kSearchLastLeg);
    EXPECT_EQ(Word(2, kSearchBegin), 3);
    EXPECT_EQ(Word(2, kSearchEnd), 4);
    EXPECT_EQ(Word(1, kSearchMark), kSearchEarlierLeg);
    EXPECT_EQ(Word(1, kSearchBegin), 1);
    EXPECT_EQ(Word(1, kSearchEnd), 3);  // kept when its own round finds nothing better
    EXPECT_EQ(Word(3, kSearchMark), kSearchUnmarked);

    std::vector<int> legs, targets;
    for (int i = 1; i <= 3; ++i) g_diagrams[i].searchWords[kSearchMark] = 0;
    EXPECT_EQ(SearchConnections(legs, targets, 2, 1, 3, 0, H(10, 25)), H(10, 0));
    EXPECT_EQ(legs, std::vector<int>{1});
    EXPECT_EQ(targets, std::vector<int>{1});
    EXPECT_EQ(SearchConnections(legs, targets, 2, 1, 3, H(10, 0), H(10, 25)), 0);  // not later than earliest
    EXPECT_EQ(SearchConnections(legs, targets, 2, 1, 3, 0, H(10, 20)), 0);         // arrives too late
}

// An adjustment (調) stands before the entry it adjusts, on the same rail: the train still arrives
// there and can be changed from, with the header or without.
TEST_F(RouteSearchTest, AdjustedArrivalStillServesAChange) {
    for (bool header : {false, true}) {
        AddTrain(1, 1, 1, {{1, -1, H(10, 0)}, {2, H(10, 10), H(10, 11)}, {3, H(10, 20), H(10, 21)}, {4, H(10, 40), -1}});
        AddTrain(2, 1, 1, {{3, -1, H(10, 25)}, {4, H(10, 32), -1}});
        Diagram& d = g_diagrams[1];
        DEvent* adjust = InsertDEventAt(&d, &d.events[3]);  // before the Arrival at station 3
        ASSERT_NE(adjust, nullptr);
        *adjust = DEvent{RailOf(3, 1), H(10, 19), DEV_ADJUSTMENT};
        if (header) EnsureDEventHeader(&d);
        SearchTimetableRoute(1, 4);
        EXPECT_EQ(Word(2, kSearchMark), kSearchLastLeg) << header;
        EXPECT_EQ(Word(2, kSearchBegin), 3) << header;
        EXPECT_EQ(Word(1, kSearchMark), kSearchEarlierLeg) << header;
        EXPECT_EQ(Word(1, kSearchEnd), 3) << header;
    }
}

TEST_F(RouteSearchTest, TrainsOfOtherTypesAndDirectionsAreNoLegs) {
    AddTrain(1, 1, 2, {{1, -1, H(10, 0)}, {3, H(10, 20), -1}});  // 回送 to the change
    AddTrain(2, 2, 1, {{1, -1, H(10, 0)}, {3, H(10, 15), -1}});  // wrong direction (its rails are direction 2)
    AddTrain(3, 1, 1, {{3, -1, H(10, 25)}, {4, H(10, 32), -1}});
    SearchTimetableRoute(1, 4);
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(Word(i, kSearchMark), kSearchUnmarked) << i;
    EXPECT_EQ(Word(3, kSearchMark), kSearchUnmarked);
    EXPECT_EQ(Word(3, kSearchBegin), 1);
}

TEST_F(RouteSearchTest, ToBeforeFromGetsWordsButNoMark) {
    AddTrain(1, 2, 1, {{4, -1, H(10, 0)}, {3, H(10, 10), H(10, 11)}, {2, H(10, 20), H(10, 21)}, {1, H(10, 30), -1}});
    SearchTimetableRoute(2, 3);
    EXPECT_EQ(Word(1, kSearchDeparture), H(10, 21));
    EXPECT_EQ(Word(1, kSearchArrival), H(10, 11) - 30);
    EXPECT_EQ(Word(1, kSearchMark), kSearchUnmarked);
    EXPECT_EQ(Word(1, kSearchBegin), 0);
}

// The arrival at `to` is taken from the last event there: an Arrival's time, or a Departure's
// time less its stop time, also where the place has an Arrival before that Departure.
TEST_F(RouteSearchTest, ArrivalFromTheLastEventAtTo) {
    AddTrain(1, 1, 1, {{1, -1, H(10, 0)}, {4, -1, H(10, 30)}, {3, H(10, 50), -1}});
    AddTrain(2, 1, 1, {{1, -1, H(10, 0)}, {4, H(10, 28), H(10, 31)}, {2, H(10, 40), -1}});
    AddTrain(3, 1, 1, {{1, -1, H(10, 0)}, {4, H(10, 20), -1}, {2, H(10, 30), H(10, 32)}, {4, H(10, 40), -1}});
    AddTrain(4, 1, 1, {{1, -1, H(10, 0)}, {4, H(10, 20), -1}, {4, -1, H(10, 25), DEV_PASS}, {2, H(10, 30), -1}});
    struct Case {
        int d, from, to, result, dep, arr;
    };
    const Case cases[] = {
        {1, 1, 4, 1, H(10, 0), H(10, 30) - 30}, {1, 2, 4, 0, 0, H(10, 30) - 30}, {2, 1, 4, 1, H(10, 0), H(10, 31) - 30},
        {3, 1, 4, 1, H(10, 0), H(10, 40)},     {4, 1, 4, 1, H(10, 0), H(10, 20)},  // a pass gives no time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        int dep = -1, arr = -1;
        EXPECT_EQ(TravelTimesBetween(c.d, c.from, c.to, &dep, &arr), c.result);
        EXPECT_EQ(dep, c.dep);
        EXPECT_EQ(arr, c.arr);
    }
}

TEST_F(RouteSearchTest, StaleMarksAreClearedAndCaptionsShown) {
    AddTrain(1, 1, 1, {{1, -1, H(10, 0)}, {4, H(10, 30), -1}});
    AddTrain(2, 1, 1, {{1, -1, H(10, 5)}, {4, H(10, 35), -1}});
    g_diagrams[1].searchWords[kSearchMark] = kSearchLastLeg;
    g_diagrams[2].searchWords[kSearchWork] = 77;
    SearchTimetableRoute(1, 4);
    EXPECT_EQ(Word(1, kSearchMark), kSearchDirect);
    EXPECT_EQ(Word(2, kSearchMark), kSearchDirect);
    EXPECT_EQ(Word(2, kSearchWork), 77);
    ASSERT_EQ(captions_.size(), 4u);
    EXPECT_EQ(captions_[0], "経路探索中　（探索範囲：第1駅発 0:00:00－第4駅着 0:00:00）");
    EXPECT_EQ(captions_[1], "経路探索中　（探索範囲：第1駅発10:00:00－第4駅着10:30:00）");
    EXPECT_EQ(captions_[2], "経路探索中　（探索範囲：第1駅発10:05:00－第4駅着10:35:00）");
    EXPECT_EQ(captions_[3], "探索終了");
}

// A train marked in an earlier round is no leg later, even where a chain through it would be worth
// more than the best departure so far (here: boarding it beyond `to`, on a line that comes back).
TEST_F(RouteSearchTest, MarkedTrainsLeaveTheConnections) {
    AddTrain(1, 1, 1, {{1, -1, H(10, 0)}, {2, H(10, 10), H(10, 11)}, {3, H(10, 20), H(10, 21)}, {4, H(10, 30), -1}});
    AddTrain(2, 1, 1, {{1, -1, H(10, 5)}, {3, H(10, 15), -1}});
    AddTrain(3, 1, 1, {{4, -1, H(10, 40)}, {2, H(10, 50), -1}});
    SearchTimetableRoute(1, 2);
    auto words = [] {
        std::vector<std::vector<int>> v;
        for (int i = 1; i <= 3; ++i) v.emplace_back(g_diagrams[i].searchWords + 1, g_diagrams[i].searchWords + 6);
        return v;
    };
    std::vector<std::vector<int>> expected = {
        {kSearchDirect, H(10, 0), H(10, 11) - 30, 1, 2}, {0, H(10, 5), 0, 0, 0}, {kSearchUnmarked, 0, H(10, 50), 1, 2}};
    EXPECT_EQ(words(), expected);
    plain::Search(1, 2);
    EXPECT_EQ(words(), expected);
}

// Folded, train 1 leaves at 26:50 and is at station 2 at 3:05: it is not ridden across the fold
// to make the change onto train 2, while train 3, which runs within the day, is.
TEST_F(RouteSearchTest, ALegIsNotRiddenAcrossTheDayFold) {
    AddTrain(1, 1, 1, {{1, -1, H(2, 50)}, {2, H(3, 5), -1}});
    AddTrain(2, 1, 1, {{2, -1, H(3, 10)}, {3, H(3, 20), -1}});
    std::vector<int> legs, targets;
    EXPECT_EQ(SearchConnections(legs, targets, 2, 1, 2, 0, H(3, 10)), 0);
    SearchTimetableRoute(1, 3);
    EXPECT_EQ(Word(2, kSearchMark), kSearchUnmarked);
    EXPECT_EQ(Word(1, kSearchMark), kSearchUnmarked);

    AddTrain(3, 1, 1, {{1, -1, H(3, 0)}, {2, H(3, 6), -1}});
    EXPECT_EQ(SearchConnections(legs, targets, 2, 1, 2, 0, H(3, 10)), H(3, 0));
    EXPECT_EQ(legs, std::vector<int>{3});
    SearchTimetableRoute(1, 3);
    EXPECT_EQ(Word(2, kSearchMark), kSearchLastLeg);
    EXPECT_EQ(Word(3, kSearchMark), kSearchEarlierLeg);
    EXPECT_EQ(Word(1, kSearchMark), kSearchUnmarked);
}

TEST_F(RouteSearchTest, TargetsOutOfTheTable) {
    AddTrain(1, 1, 1, {{1, -1, H(10, 0)}, {4, H(10, 30), -1}});
    SearchTimetableRoute(0, 99);
    for (int w = kSearchMark; w <= kSearchEnd; ++w) EXPECT_EQ(Word(1, w), 0);
    EXPECT_EQ(captions_.back(), "探索終了");
}

// ---- against the plain walk, on random timetables ----

int Draw(int n) { return model::RandomDraw() % n; }

// Random trains whose times run forward from `start` on: in line mode along the stations in
// order, in network mode visiting stations in any order (again and again), with changes, ties,
// passes, departures without an arrival entry, unused types and pattern templates. Trains that
// start shortly before 3:00 run across the day fold.
void RandomTimetable(int stations, int trains, bool network, int start) {
    BuildLine(stations);
    AllocDiagramTable(trains);
    g_diagramCount = 0;
    for (int d = 1; d <= trains; ++d) {
        const int dir = 1 + Draw(2);
        std::vector<int> route;
        if (network) {
            int stops = 2 + Draw(stations + 1);
            for (int k = 0; k < stops; ++k) {
                int s = 1 + Draw(stations);
                if (!route.empty() && route.back() == s) s = s % stations + 1;
                route.push_back(s);
            }
        } else {
            for (int s = 1; s <= stations; ++s)
                if (Draw(3) != 0) route.push_back(s);
            if (route.size() < 2) route = {1, stations};
            if (dir == 2) std::reverse(route.begin(), route.end());
        }
        Diagram& dg = g_diagrams[d];
        EnsureDEventList(&dg, 3 * static_cast<int>(route.size()) + 4);
        int k = 0, t = start + 60 * Draw(20);
        for (std::size_t i = 0; i < route.size(); ++i) {
            const int rail = RailOf(route[i], dir);
            const bool last = i + 1 == route.size();
            if (i > 0) {
                if (Draw(4) == 0) dg.events[k++] = DEvent{2 * stations + 1, 0, DEV_POINT_PASSAGE};
                t += 60 * (1 + Draw(4));
            }
            // first: departure, maybe after an arrival; middle: stop or pass; last: arrival, or a
            // departure only
            const int shape = i == 0 ? 2 * Draw(2) : last ? (Draw(4) == 0 ? 1 : 5) : Draw(10);
            const bool arrival = shape == 2 || (shape >= 3 && shape <= 5) || shape == 8 || shape == 9;
            if (arrival) dg.events[k++] = DEvent{rail, t, DEV_ARRIVAL};
            if (last && arrival) break;
            if (arrival) t += 60 * Draw(3);
            const bool pass = shape >= 6;
            dg.events[k++] = DEvent{rail, t, pass ? DEV_PASS : DEV_DEPARTURE};
        }
        dg.events[k] = DEvent{dg.events[k - 1].rail, dg.events[k - 1].time, DEV_END};
        dg.direction = dir;
        dg.dType = Draw(8) == 0 ? 2 : 1;
        dg.patternTemplate = Draw(20) == 0 ? 1 : 0;
        g_diagramCount = d;
    }
}

std::vector<std::vector<int>> Words() {
    std::vector<std::vector<int>> v;
    for (int i = 1; i <= g_diagramCount; ++i)
        v.emplace_back(g_diagrams[i].searchWords + 1, g_diagrams[i].searchWords + 6);
    return v;
}

TEST(RouteSearchAgainstPlainWalk, SameMarksOnRandomTimetables) {
    model::SeedRandom(20240611);
    int searches = 0, marked = 0, changes = 0;
    plain::g_bounded = 0;
    for (int round = 0; round < 800; ++round) {
        const bool network = round % 2 == 1;
        const bool fold = round % 3 == 2;  // every train starts between 2:40 and 3:00
        const int start = fold ? H(2, 40) : H(10, 0);
        const int stations = 3 + Draw(4);
        RandomTimetable(stations, 3 + Draw(12), network, start);
        // A stop longer than the run from the stop before: the time there comes before that departure.
        g_diaSetting.standard = Draw(3) == 0 ? 90 : 30;
        for (int from = 1; from <= stations; ++from) {
            for (int to = 1; to <= stations; ++to) {
                if (from == to) continue;
                plain::Search(from, to);
                auto expected = Words();
                SearchTimetableRoute(from, to);
                ASSERT_EQ(Words(), expected) << "round " << round << " from " << from << " to " << to;
                ++searches;
                for (auto& w : expected) {
                    marked += w[0] != 0;
                    changes += w[0] == kSearchLastLeg;
                }
                // The connection search on its own, with the marks the search left.
                for (int probe = 0; probe < 3; ++probe) {
                    int next = 1 + Draw(g_diagramCount);
                    if (!plain::Usable(next)) continue;
                    const int base = fold && Draw(2) ? H(26, 40) : NormalizeDayTime(start);
                    int at = 1 + Draw(stations), earliest = base + 60 * Draw(20);
                    int latest = earliest + 60 * Draw(40);
                    std::vector<int> legs, targets, plainLegs, plainTargets;
                    int r = SearchConnections(legs, targets, next, from, at, earliest, latest);
                    int p = plain::Connections(plainLegs, plainTargets, next, from, at, earliest, latest);
                    ASSERT_EQ(r, p) << "round " << round;
                    if (p) {
                        EXPECT_EQ(legs, plainLegs);
                        EXPECT_EQ(targets, plainTargets);
                    }
                }
            }
        }
    }
    // The timetables exercise what they are meant to.
    EXPECT_GT(searches, 10000);
    EXPECT_GT(marked, 10000);
    EXPECT_GT(changes, 800);
    EXPECT_GT(plain::g_bounded, 1000);
    FreeAll();
}

// A generated line: rapids that pass every other station overtake the locals, so connections
// with a change win at many departures.
TEST(RouteSearchOnGeneratedLine, SameMarksAsThePlainWalk) {
    linegen::LinePlan plan;
    plan.stations = 7;
    plan.dias = 80;
    plan.firstDeparture = H(6, 0);
    plan.lastDeparture = H(8, 0);
    plan.rapidEvery = 3;
    linegen::BuildLine(plan);
    ASSERT_EQ(g_targetCount, 7);
    ASSERT_EQ(g_railCount, 4 * 7 - 2);
    std::vector<DEvent> path{DEvent{linegen::PlatformRail(1, 1), 0, DEV_DEPARTURE}};
    EXPECT_EQ(SearchRailPath(path, linegen::PlatformRail(2, 1)), 1);
    EXPECT_EQ(SearchRailPath(path, linegen::PlatformRail(7, 1)), 0);  // the platforms between stop it
    EXPECT_EQ(g_rails[linegen::LineRail(3, 2)].nextRail, linegen::PlatformRail(3, 2));
    int changes = 0;
    for (auto [from, to] : {std::pair{1, 7}, {2, 5}, {6, 1}, {5, 2}, {1, 4}}) {
        plain::Search(from, to);
        auto expected = Words();
        SearchTimetableRoute(from, to);
        EXPECT_EQ(Words(), expected) << from << " to " << to;
        for (auto& w : expected) changes += w[0] == kSearchLastLeg;
    }
    EXPECT_GT(changes, 10);
    linegen::FreeLine();
    EXPECT_EQ(g_diagramCount, 0);
}

}  // namespace

