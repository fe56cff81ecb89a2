// Passenger routes: the indexed searches against the plain walks on random timetables, and the
// behaviours the routes must show on small lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "model/passenger_setting.h"
#include "passenger_plain.h"
#include "model/random.h"
#include "sim/day_run.h"
#include "sim/passenger_flow.h"
#include "sim/passenger_index.h"
#include "sim/passenger_routes.h"
#include "platform/fs/path.h"
#include "services/quiet_stretch.h"
#include "sim/sim_control_fixture.h"
#include "sim/sim_line_fixture.h"
#include "sim/stretch_cases.h"
#include "sim/simulation_tick.h"
#include "storage/snapshot.h"
#include "velmora_source_paths.h"

namespace {

using simtest::PlatformRail;

int Draw(int n) { return model::RandomDraw() % n; }

// A train on a diagram steps on by none or one event, or now and then takes up the next diagram
// of its chain with its first unit (noting the records, as the simulation's writers do).
void StepOnOrTakeUpNext(Train& t) {
    const int d = t.diagram;
    if (d <= 0 || !t.event) return;
    const int next = g_diagrams[d].nextDiagram;
    NoteTrainWrite(&t);
    if (Draw(4) == 0 && next > 0 && g_units[t.firstUnit].diagram == d) {
        NoteUnitWrite(&g_units[t.firstUnit]);
        t.diagram = g_units[t.firstUnit].diagram = next;
        t.event = g_diagrams[next].events + Draw(DEventListLength(&g_diagrams[next]) - 1);
    } else {
        const int last = DEventListLength(&g_diagrams[d]) - 2;
        const int p = static_cast<int>(t.event - g_diagrams[d].events);
        t.event = g_diagrams[d].events + std::min(last, p + Draw(2));
    }
}

class PassengerRoutes : public simtest::SimTest {
protected:
    void TearDown() override {
        g_initialDiagrams = nullptr;
        g_initialDiagramCount = 0;
        g_passengerSetting.model = 0;
        simtest::SimTest::TearDown();
    }

    // A line of `stations` with random diagrams along it (stops, stops with an arrival entry,
    // passes), some of them chained on one unit and run by trains standing anywhere in them,
    // late, held or on notice. With backwardsOneIn, about one step in that many goes back in
    // time instead (a damaged or hand-edited list), so that a diagram's stops at a station
    // need not come in list order.
    // With copies, the file holds that many separate lines: each a copy of the first on
    // stations of its own (copy c's station s is s + c * stations), its diagrams, units and
    // trains after those of the copies before it.
    void RandomLine(int stations, int diagrams, int backwardsOneIn = 0, int copies = 1) {
        simtest::LinePlan plan;
        plan.stations = stations * copies;
        plan.blocks = 1;
        simtest::BuildLine(plan);
        AllocDiagramTable(diagrams * copies + 1);
        AllocUnitTable(diagrams * copies + 1);
        AllocTrainTable(diagrams * copies + 1);
        g_diagramCount = g_unitCount = g_trainCount = 0;
        g_dTypes[2] = g_dTypes[1];
        g_dTypes[2].passengerService = 0;
        for (int s = 1; s <= stations; ++s) g_rails[PlatformRail(s)].standardStopTime = 15 * Draw(3);
        for (int d = 1; d <= diagrams; ++d) {
            std::vector<DEvent> ev;
            int t = 5 * 3600 + 60 * Draw(180);
            // Down the line, or up it (the searches read only the events, not the track), or
            // there and back, which meets the first station again.
            const int shapeOfRun = Draw(3);
            const int from = 1 + Draw(stations - 1);
            std::vector<int> route;
            for (int s = from; s <= stations; ++s) route.push_back(s);
            if (shapeOfRun == 1) std::reverse(route.begin(), route.end());
            if (shapeOfRun == 2)
                for (int s = stations - 1; s >= 1; --s) route.push_back(s);
            for (std::size_t i = 0; i < route.size(); ++i) {
                const int s = route[i];
                if (i > 0 && Draw(4) == 0) continue;
                const int rail = PlatformRail(s);
                const bool last = i + 1 == route.size() || Draw(8) == 0;
                const int shape = i == 0 ? Draw(2) : last ? 2 : Draw(5);
                if (shape == 1 || shape == 2 || shape == 3) ev.push_back(DEvent{rail, t, DEV_ARRIVAL});
                if (last && i != 0) break;
                t += 60 * Draw(2);
                ev.push_back(DEvent{rail, t, shape == 4 ? DEV_PASS : DEV_DEPARTURE});
                t += 60 * (1 + Draw(5));
                if (backwardsOneIn && Draw(backwardsOneIn) == 0) t -= 60 * (3 + Draw(10));
                if (last) break;
            }
            if (ev.size() < 2) ev.push_back(DEvent{PlatformRail(stations), t + 60, DEV_ARRIVAL});
            const int k = ++g_diagramCount;
            Diagram& dg = g_diagrams[k];
            InitDiagram(&dg);
            EnsureDEventList(&dg, static_cast<int>(ev.size()) + 4);
            for (std::size_t i = 0; i < ev.size(); ++i) dg.events[i] = ev[i];
            dg.events[ev.size()] = DEvent{ev.back().rail, ev.back().time, DEV_END};
            dg.direction = 1 + Draw(2);
            dg.dType = Draw(8) == 0 ? 2 : 1;
            dg.velocity = 1;
            dg.patternTemplate = Draw(25) == 0 ? 1 : 0;
            UpdateDiagramTimeSpan(&dg);
        }
        // Units: each takes a few diagrams in a chain, its train somewhere in the first.
        for (int d = 1; d <= g_diagramCount;) {
            const int u = ++g_unitCount;
            InitUnit(&g_units[u]);
            const int n = 1 + Draw(3);
            for (int k = 0; k < n && d + k <= g_diagramCount; ++k) {
                g_diagrams[d + k].unit = u;
                if (k > 0) g_diagrams[d + k - 1].nextDiagram = d + k;
            }
            g_units[u].diagram = d;
            const int t = ++g_trainCount;
            Train& train = g_trains[t];
            InitTrain(&train);
            train.firstUnit = u;
            train.diagram = Draw(15) == 0 ? -d : d;
            g_units[u].train = t;
            const int len = DEventListLength(&g_diagrams[d]) - 1;
            train.event = g_diagrams[d].events + Draw(len);
            train.headRail = train.event->rail;
            train.order = Draw(6) == 0 ? 2 : Draw(6) == 0 ? 3 : 1;
            train.delay = Draw(3) == 0 ? 60 * Draw(10) : 0;
            d += n;
        }
        g_passengerSetting.transferCost[1] = 300;
        g_passengerSetting.reverseCost[1] = 600;
        const int d0 = g_diagramCount, u0 = g_unitCount, t0 = g_trainCount;
        for (int c = 1; c < copies; ++c) {
            auto shifted = [&](int rail) { return PlatformRail(g_rails[rail].station + c * stations); };
            for (int s = 1; s <= stations; ++s)
                g_rails[PlatformRail(s + c * stations)].standardStopTime = g_rails[PlatformRail(s)].standardStopTime;
            for (int d = 1; d <= d0; ++d) {
                const Diagram& from = g_diagrams[d];
                Diagram& dg = g_diagrams[++g_diagramCount];
                InitDiagram(&dg);
                const int n = DEventListLength(&from);
                EnsureDEventList(&dg, n + 4);
                for (int k = 0; k < n; ++k) dg.events[k] = DEvent{shifted(from.events[k].rail), from.events[k].time, from.events[k].kind};
                dg.direction = from.direction;
                dg.dType = from.dType;
                dg.velocity = from.velocity;
                dg.patternTemplate = from.patternTemplate;
                dg.unit = from.unit + c * u0;
                dg.nextDiagram = from.nextDiagram ? from.nextDiagram + c * d0 : 0;
                UpdateDiagramTimeSpan(&dg);
            }
            for (int u = 1; u <= u0; ++u) {
                Unit& unit = g_units[++g_unitCount];
                InitUnit(&unit);
                unit.diagram = g_units[u].diagram + c * d0;
                unit.train = g_units[u].train + c * t0;
            }
            for (int t = 1; t <= t0; ++t) {
                const Train& from = g_trains[t];
                Train& train = g_trains[++g_trainCount];
                InitTrain(&train);
                train.firstUnit = from.firstUnit + c * u0;
                const int d = std::abs(from.diagram);
                train.diagram = from.diagram < 0 ? -(d + c * d0) : d + c * d0;
                train.event = g_diagrams[d + c * d0].events + (from.event - g_diagrams[d].events);
                train.headRail = train.event->rail;
                train.order = from.order;
                train.delay = from.delay;
            }
        }
    }

    void UseAsInitial() {
        g_initialDiagrams = g_diagrams;
        g_initialDiagramCount = g_diagramCount;
    }
};

// The live routes last searched from origin a against the plain walk from it now; counts the
// stations they reach.
::testing::AssertionResult LiveRoutesAreThePlainWalks(int a, int stations, int* reached) {
    const plain::Live live = plain::RoutesFrom(a, g_simTime);
    for (int b = 1; b <= stations; ++b) {
        if (live.next[b] != g_stations[a].nextDiagram[b] || live.best[b] != g_stations[a].bestArrival[b])
            return ::testing::AssertionFailure()
                   << a << "->" << b << ": walked " << live.next[b] << " at " << live.best[b] << ", searched "
                   << g_stations[a].nextDiagram[b] << " at " << g_stations[a].bestArrival[b];
        if (live.best[b] != INT_MAX) ++*reached;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(PassengerRoutes, SameTablesAsThePlainWalksOnRandomTimetables) {
    model::SeedRandom(424242);
    int reached = 0, compared = 0;
    for (int round = 0; round < 60; ++round) {
        RandomLine(3 + Draw(5), 4 + Draw(30));
        UseAsInitial();
        g_simTime = 5 * 3600 + 60 * Draw(200);
        const int now = g_simTime;
        for (int a = 1; a <= g_stationCount; ++a) {
            ConventionalRoutesFrom(a);
            const plain::Live live = plain::RoutesFrom(a, now);
            ConventionalRoutesFromInitial(a);
            const plain::Planned planned = plain::RoutesFromInitial(g_diagrams, g_diagramCount, a, now);
            const Station& st = g_stations[a];
            for (int b = 1; b <= g_stationCount; ++b) {
                ASSERT_EQ(live.next[b], st.nextDiagram[b]) << round << " " << a << "->" << b;
                ASSERT_EQ(live.best[b], st.bestArrival[b]) << round << " " << a << "->" << b;
                ASSERT_EQ(planned.first[b], st.firstLegDiagram[b]) << round << " " << a << "->" << b;
                ASSERT_EQ(planned.best[b], st.plannedArrival[b]) << round << " " << a << "->" << b;
                ASSERT_EQ(planned.boarding[b], st.firstLegBoarding[b]) << round << " " << a << "->" << b;
                if (live.best[b] != INT_MAX) ++reached;
            }
            for (int chain = 0; chain < 2; ++chain)
                for (int g = 0; g < kPassengerGroups; ++g) {
                    const int train = chain && Draw(2) ? 1 + Draw(g_trainCount) : 0;
                    if (train && g_trains[train].diagram <= 0) continue;
                    plain::Search ref{{}, g_diagrams, g_diagramCount, g, chain};
                    ref.Run(a, train, now);
                    std::vector<PassengerRouteEntry> table(g_stationCapacity);
                    SearchPassengerRoutes(table.data(), g, a, train, now, chain, g_diagrams, g_diagramCount);
                    for (int b = 1; b <= g_stationCount; ++b) {
                        const PassengerRouteEntry &x = ref.T[b], &y = table[b];
                        ASSERT_EQ(x.cost, y.cost) << round << " chain " << chain << " " << a << "->" << b;
                        ASSERT_EQ(x.boardingTime, y.boardingTime) << round << " " << a << "->" << b;
                        ASSERT_EQ(x.arrivalTime, y.arrivalTime) << round << " " << a << "->" << b;
                        ASSERT_EQ(x.diagram, y.diagram) << round << " " << a << "->" << b;
                        ASSERT_EQ(x.prevStation, y.prevStation) << round << " " << a << "->" << b;
                        ++compared;
                    }
                }
        }
        ComputeAverageTravelTimes();
        const auto travel = plain::TravelTimes();
        for (int a = 1; a <= g_stationCount; ++a)
            for (int b = 1; b <= g_stationCount; ++b) ASSERT_EQ(travel[a][b], g_stations[a].travelTime[b]) << a << b;
        simtest::FreeLine();
    }
    // The random lines reach something, so the comparison is not one of empty tables.
    EXPECT_GT(reached, 500);
    EXPECT_GT(compared, 5000);
}

// The change passes take each ride at the stop it boards at, which on a list whose times run
// backwards in places is not the diagram's first stop after the arrival in time order, and
// leave out the stops whose own arrivals after them can improve nothing: the conventional
// routes, live and planned, are still those of the plain walks, with and without held trains,
// with a few diagrams and with many at every station.
TEST_F(PassengerRoutes, ConventionalRoutesAreThePlainWalksOnTimesRunningBackwards) {
    model::SeedRandom(5151);
    int reached = 0, planned = 0;
    for (int round = 0; round < 100; ++round) {
        const bool many = round >= 80;
        RandomLine(4 + Draw(6), many ? 80 + Draw(80) : 6 + Draw(40), many ? 0 : 3);
        UseAsInitial();
        if (round % 2 == 0)
            for (int t = 1; t <= g_trainCount; ++t) g_trains[t].order = 1;  // nobody held
        g_simTime = 5 * 3600 + 60 * Draw(200);
        for (int a = 1; a <= g_stationCount; ++a) {
            ConventionalRoutesFrom(a);
            ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, g_stationCount, &reached)) << round;
            ConventionalRoutesFromInitial(a);
            const plain::Planned p = plain::RoutesFromInitial(g_diagrams, g_diagramCount, a, g_simTime);
            const Station& st = g_stations[a];
            for (int b = 1; b <= g_stationCount; ++b) {
                ASSERT_EQ(p.first[b], st.firstLegDiagram[b]) << round << " " << a << "->" << b;
                ASSERT_EQ(p.best[b], st.plannedArrival[b]) << round << " " << a << "->" << b;
                ASSERT_EQ(p.boarding[b], st.firstLegBoarding[b]) << round << " " << a << "->" << b;
                if (p.best[b] != INT_MAX) ++planned;
            }
        }
        simtest::FreeLine();
    }
    EXPECT_GT(reached, 500);
    EXPECT_GT(planned, 500);
}

// Stations 64 apart share a bit of the masks that tell whether a ride can still reach a station
// not reached, and the bounds take four stations at a time: on lines longer than 64 stations,
// some ending inside a block of four, the conventional routes, live and planned, are still those
// of the plain walks.
TEST_F(PassengerRoutes, ConventionalRoutesAreThePlainWalksOnLinesOfManyStations) {
    model::SeedRandom(6464);
    int reached = 0, planned = 0;
    for (const int stations : {63, 65, 66, 67, 129, 130}) {
        SCOPED_TRACE(stations);
        RandomLine(stations, 60 + Draw(40));
        UseAsInitial();
        g_simTime = 5 * 3600 + 60 * Draw(200);
        for (int a = 1; a <= stations; ++a) {
            ConventionalRoutesFrom(a);
            ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations, &reached));
            ConventionalRoutesFromInitial(a);
            const plain::Planned p = plain::RoutesFromInitial(g_diagrams, g_diagramCount, a, g_simTime);
            const Station& st = g_stations[a];
            for (int b = 1; b <= stations; ++b) {
                ASSERT_EQ(p.first[b], st.firstLegDiagram[b]) << a << "->" << b;
                ASSERT_EQ(p.best[b], st.plannedArrival[b]) << a << "->" << b;
                ASSERT_EQ(p.boarding[b], st.firstLegBoarding[b]) << a << "->" << b;
                if (p.best[b] != INT_MAX) ++planned;
            }
        }
        simtest::FreeLine();
    }
    EXPECT_GT(reached, 4000);
    EXPECT_GT(planned, 4000);
}

// Separate lines in one file: a search from a station of one walks no more of the timetable
// than in a file of that line alone, and every search, the check's run over the whole timetable
// too, equals the plain walk; the index's table of stops grows with the lines. Two lines of 40 stations pass the 64 stations of the masks.
TEST_F(PassengerRoutes, ASearchWalksNoDiagramOfASeparateLine) {
    int reached = 0, planned = 0;
    for (const int stations : {12, 40}) {
        SCOPED_TRACE(stations);
        std::vector<unsigned long long> alone;
        std::size_t stopTableAlone = 0;
        for (const int copies : {1, 3}) {
            model::SeedRandom(4040 + stations);
            RandomLine(stations, 70, 0, copies);
            UseAsInitial();
            g_simTime = 5 * 3600 + 60 * 90;
            // The table of stops per station and diagram holds each line's own rows only.
            const std::size_t stopTable = passenger::LiveTimetable(true).StopTableEntries() - 1;
            if (copies == 1) stopTableAlone = stopTable;
            else EXPECT_EQ(stopTableAlone * static_cast<std::size_t>(copies), stopTable);
            // The first line's stations first: the same searches in the same order in both files.
            for (int a = 1; a <= stations * copies; ++a) {
                const unsigned long long before = PassengerDiagramsWalked();
                ConventionalRoutesFrom(a);
                ConventionalRoutesFromInitial(a);
                const unsigned long long walked = PassengerDiagramsWalked() - before;
                if (copies == 1) {
                    alone.push_back(walked);
                } else if (a <= stations) {
                    EXPECT_EQ(alone[static_cast<std::size_t>(a - 1)], walked) << a;
                }
                ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations * copies, &reached)) << a;
                const plain::Planned p = plain::RoutesFromInitial(g_diagrams, g_diagramCount, a, g_simTime);
                for (int b = 1; b <= stations * copies; ++b) {
                    ASSERT_EQ(p.first[b], g_stations[a].firstLegDiagram[b]) << a << "->" << b;
                    ASSERT_EQ(p.best[b], g_stations[a].plannedArrival[b]) << a << "->" << b;
                    ASSERT_EQ(p.boarding[b], g_stations[a].firstLegBoarding[b]) << a << "->" << b;
                    if (p.best[b] != INT_MAX) ++planned;
                }
            }
            // Again with the check, from every station.
            SetPassengerNetworkCheck(true);
            for (int a = 1; a <= stations * copies; ++a) {
                ConventionalRoutesFrom(a);
                ConventionalRoutesFromInitial(a);
                ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations * copies, &reached)) << a;
            }
            EXPECT_EQ(2 * stations * copies, PassengerNetworkCheckCounts().checked);
            EXPECT_EQ(0, PassengerNetworkCheckCounts().misses);
            SetPassengerNetworkCheck(false);
            simtest::FreeLine();
        }
        EXPECT_GT(std::count_if(alone.begin(), alone.end(), [](unsigned long long w) { return w > 0; }), 0);
    }
    EXPECT_GT(reached, 1000);
    EXPECT_GT(planned, 1000);
}

// The searches from every station (a start, a resume, an order given) run nothing else between
// them: outside a stretch the indexes compare the whole timetable a few times for all of them,
// not once per station, in both models, and the routes are still the plain walks'. The check
// syncs as without the hold, and counts a change made inside one behind its back.
TEST_F(PassengerRoutes, SearchesFromEveryStationCompareTheTimetableAFewTimesOnly) {
    int reached = 0, compared = 0;
    for (const int model : {0, 1}) {
        SCOPED_TRACE(model);
        unsigned long long alone = 0;
        for (const int copies : {1, 4}) {
            model::SeedRandom(5151);
            RandomLine(10, 40, 0, copies);
            UseAsInitial();
            g_passengerSetting.model = model;
            g_simTime = 5 * 3600 + 60 * 90;
            const int stations = g_stationCount;
            const unsigned long long before = passenger::TimetableIndex::RecordsCompared();
            SearchCurrentPassengerRoutes(nullptr);
            SearchInitialPassengerRoutes();
            const unsigned long long records = passenger::TimetableIndex::RecordsCompared() - before;
            if (copies == 1) alone = records;
            else EXPECT_EQ(alone * static_cast<unsigned long long>(copies), records);
            for (int a = 1; a <= stations; ++a) {
                if (model == 0) {
                    ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations, &reached)) << a;
                    const plain::Planned p = plain::RoutesFromInitial(g_diagrams, g_diagramCount, a, g_simTime);
                    for (int b = 1; b <= stations; ++b) {
                        ASSERT_EQ(p.first[b], g_stations[a].firstLegDiagram[b]) << a << "->" << b;
                        ASSERT_EQ(p.best[b], g_stations[a].plannedArrival[b]) << a << "->" << b;
                    }
                    continue;
                }
                for (int g = 0; g < kPassengerGroups; ++g)
                    for (const int chain : {1, 0}) {
                        const PassengerRouteEntry* table =
                            chain ? g_stations[a].liveRoutes[g] : g_stations[a].plannedRoutes[g];
                        ASSERT_NE(nullptr, table);
                        plain::Search ref{{}, g_diagrams, g_diagramCount, g, chain};
                        ref.Run(a, 0, g_simTime);
                        for (int b = 1; b <= stations; ++b) {
                            ASSERT_EQ(ref.T[b].cost, table[b].cost) << a << "->" << b << " chain " << chain;
                            ASSERT_EQ(ref.T[b].diagram, table[b].diagram) << a << "->" << b << " chain " << chain;
                            ASSERT_EQ(ref.T[b].arrivalTime, table[b].arrivalTime) << a << "->" << b;
                            if (ref.T[b].cost != INT_MAX) ++compared;
                        }
                    }
            }
            simtest::FreeLine();
        }
        EXPECT_GT(alone, 0u);
    }
    g_passengerSetting.model = 0;
    EXPECT_GT(reached, 200);
    EXPECT_GT(compared, 200);

    // A list moved inside a hold: unseen without the check, seen and counted with it.
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check);
        model::SeedRandom(77);
        RandomLine(4, 6);
        passenger::TimetableIndex::CheckNotes(check);
        const unsigned long long missed = passenger::TimetableIndex::NoteMisses();
        {
            passenger::HeldTimetables held;
            passenger::LiveTimetable();
            Diagram& dg = g_diagrams[3];
            ASSERT_TRUE(ReserveDEventList(&dg, dg.eventCapacity + 8));
            EXPECT_EQ(check, passenger::LiveTimetable().EventsOf(3) == dg.events);
        }
        EXPECT_EQ(check ? missed + 1 : missed, passenger::TimetableIndex::NoteMisses());
        // Once the hold ends the index syncs again.
        EXPECT_EQ(g_diagrams[3].events, passenger::LiveTimetable().EventsOf(3));
        passenger::TimetableIndex::CheckNotes(false);
        simtest::FreeLine();
    }
}

// A diagram edited to run on into another line joins the two: the searches see it at once.
TEST_F(PassengerRoutes, ADiagramJoiningTwoLinesMakesTheOtherReachable) {
    simtest::LinePlan plan;
    plan.stations = 6;
    plan.blocks = 1;
    simtest::BuildLine(plan);
    const int first = simtest::AddDiagram("1", {{PlatformRail(1), 21600, DEV_DEPARTURE},
                                                {PlatformRail(2), 22200, DEV_DEPARTURE},
                                                {PlatformRail(3), 22800, DEV_ARRIVAL}});
    const int second = simtest::AddDiagram("2", {{PlatformRail(4), 23400, DEV_DEPARTURE},
                                                 {PlatformRail(6), 24600, DEV_ARRIVAL}});
    simtest::AddTrain(first, PlatformRail(1));
    simtest::AddTrain(second, PlatformRail(4));
    UseAsInitial();
    g_simTime = 21000;
    const struct {
        int rail;  // the first diagram's last stop
        int reaches6;
    } cases[] = {{PlatformRail(3), INT_MAX}, {PlatformRail(4), 24600}, {PlatformRail(3), INT_MAX}};
    for (const auto& c : cases) {
        g_diagrams[first].events[2].rail = c.rail;
        g_diagrams[first].events[3].rail = c.rail;
        // A new second checks the live timetable; the planned one is checked where asked.
        ++g_simTime;
        passenger::BeginSimulatedSecond();
        passenger::InitialTimetable(true);
        ConventionalRoutesFrom(1);
        ConventionalRoutesFromInitial(1);
        int reached = 0;
        EXPECT_TRUE(LiveRoutesAreThePlainWalks(1, 6, &reached));
        EXPECT_EQ(c.reaches6, g_stations[1].bestArrival[6]);
        EXPECT_EQ(c.reaches6, g_stations[1].plannedArrival[6]);
    }
    simtest::FreeLine();
}

// The origin is left out of the stations a change pass looks to reach, but a station 64 further
// on shares its bit: reached only by a change to a ride that arrives later than every station
// reached before, that station is still found.
TEST_F(PassengerRoutes, AStationSharingTheOriginsBitIsReachedByAChange) {
    const struct {
        int origin, change, far;
    } cases[] = {{3, 10, 67}, {67, 20, 3}, {5, 30, 69}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin << " " << c.change << " " << c.far);
        simtest::LinePlan plan;
        plan.stations = 70;
        plan.blocks = 1;
        simtest::BuildLine(plan);
        const int first = simtest::AddDiagram("1", {{simtest::PlatformRail(c.origin), 21600, DEV_DEPARTURE},
                                                    {simtest::PlatformRail(c.change), 22200, DEV_ARRIVAL}});
        const int second = simtest::AddDiagram("2", {{simtest::PlatformRail(c.change), 22800, DEV_DEPARTURE},
                                                     {simtest::PlatformRail(c.far), 24600, DEV_ARRIVAL}});
        simtest::AddTrain(first, simtest::PlatformRail(c.origin));
        simtest::AddTrain(second, simtest::PlatformRail(c.change));
        g_simTime = 21000;
        ConventionalRoutesFrom(c.origin);
        int reached = 0;
        EXPECT_TRUE(LiveRoutesAreThePlainWalks(c.origin, 70, &reached));
        EXPECT_EQ(2, reached);
        EXPECT_EQ(24600, g_stations[c.origin].bestArrival[c.far]);
        EXPECT_EQ(first, g_stations[c.origin].nextDiagram[c.far]);
        simtest::FreeLine();
    }
}

// A held train takes back the routes over every diagram its unit is named on, also where
// another unit's chain runs it (a train of several units): the second round of the change
// passes then has to lay some of them again.
TEST_F(PassengerRoutes, HeldTrainsTakeBackRoutesOverTheirDiagramsInOtherChains) {
    model::SeedRandom(515151);
    int reached = 0, held = 0;
    for (int round = 0; round < 400; ++round) {
        RandomLine(3 + Draw(6), 4 + Draw(30));
        for (int d = 1; d <= g_diagramCount; ++d)
            if (Draw(3) == 0) g_diagrams[d].unit = 1 + Draw(g_unitCount);
        for (int t = 1; t <= g_trainCount; ++t) held += plain::Held(g_trains[t]) ? 1 : 0;
        g_simTime = 5 * 3600 + 60 * Draw(200);
        for (int a = 1; a <= g_stationCount; ++a) {
            ConventionalRoutesFrom(a);
            const plain::Live live = plain::RoutesFrom(a, g_simTime);
            for (int b = 1; b <= g_stationCount; ++b) {
                ASSERT_EQ(live.next[b], g_stations[a].nextDiagram[b]) << round << " " << a << "->" << b;
                ASSERT_EQ(live.best[b], g_stations[a].bestArrival[b]) << round << " " << a << "->" << b;
                if (live.best[b] != INT_MAX) ++reached;
            }
        }
        simtest::FreeLine();
    }
    EXPECT_GT(reached, 500);
    EXPECT_GT(held, 40);
}

// The live routes taken one stop after another while the trains, units and diagrams change in
// between (the rides of one search are kept for the next where nothing but the trains' places
// moved) equal the plain walk's each time.
TEST_F(PassengerRoutes, LiveRoutesFollowEveryChangeBetweenSearches) {
    model::SeedRandom(868686);
    int reached = 0;
    for (int round = 0; round < 40; ++round) {
        const int stations = 3 + Draw(6);
        RandomLine(stations, 4 + Draw(30));
        // Some diagrams name another unit (a train of several), so that a held train's
        // reset reaches other chains.
        for (int d = 1; d <= g_diagramCount; ++d)
            if (Draw(4) == 0) g_diagrams[d].unit = 1 + Draw(g_unitCount);
        g_simTime = 5 * 3600 + 60 * Draw(200);
        auto randomTrain = [&]() -> Train& { return g_trains[1 + Draw(g_trainCount)]; };
        auto randomDiagram = [&]() -> Diagram& { return g_diagrams[1 + Draw(g_diagramCount)]; };
        for (int step = 0; step < 60; ++step) {
            switch (Draw(15)) {
            case 0:
            case 1: {  // a train moves on in its diagram, the most common change
                Train& t = randomTrain();
                const int d = std::abs(t.diagram);
                if (d == 0) break;
                t.event = g_diagrams[d].events + Draw(DEventListLength(&g_diagrams[d]) - 1);
                break;
            }
            case 2: {  // held, on notice, told to go, or running again
                Train& t = randomTrain();
                t.order = Draw(3) == 0 ? 2 : Draw(3) == 0 ? 3 : 1;
                t.departureOrder = Draw(4) == 0 ? 1 : 0;
                break;
            }
            case 3: {  // off its diagram, or back on it
                Train& t = randomTrain();
                t.diagram = -t.diagram;
                break;
            }
            case 4: {  // the train starts the unit's next diagram
                const int u = 1 + Draw(g_unitCount);
                Train& t = g_trains[g_units[u].train];
                const int next = g_diagrams[std::abs(t.diagram)].nextDiagram;
                if (next > 0 && t.diagram > 0) {
                    t.diagram = g_units[u].diagram = next;
                    t.event = g_diagrams[next].events;
                }
                break;
            }
            case 5: {  // a link to a later diagram, or none (no loops: the plain walk has no bound)
                const int d = 1 + Draw(g_diagramCount);
                g_diagrams[d].nextDiagram = d < g_diagramCount && Draw(2) ? d + 1 + Draw(g_diagramCount - d) : 0;
                break;
            }
            case 6: randomDiagram().frontCoupled ^= 1; break;
            case 7: randomDiagram().dType ^= 3; break;  // 1 carries passengers, 2 does not
            case 8: {  // the list moves (the trains in it follow)
                Diagram& dg = randomDiagram();
                ASSERT_TRUE(ReserveDEventList(&dg, dg.eventCapacity + 4));
                break;
            }
            case 9: {  // a train without a place, or on another diagram than its unit's
                Train& t = randomTrain();
                if (t.diagram <= 0) break;
                if (Draw(2)) {
                    t.event = nullptr;
                } else {
                    t.diagram = 1 + Draw(g_diagramCount);
                    t.event = g_diagrams[t.diagram].events;
                }
                break;
            }
            case 10: {  // a train and its unit on no diagram, held or not
                const int u = 1 + Draw(g_unitCount);
                Train& t = g_trains[g_units[u].train];
                t.diagram = g_units[u].diagram = 0;
                t.order = t.order == 2 ? 1 : 2;
                break;
            }
            case 11: g_units[1 + Draw(g_unitCount)].diagram = 1 + Draw(g_diagramCount); break;
            case 12: std::swap(g_units[1 + Draw(g_unitCount)].train, g_units[1 + Draw(g_unitCount)].train); break;
            case 13: randomTrain().firstUnit = 1 + Draw(g_unitCount); break;
            default: break;  // nothing changed
            }
            const int a = 1 + Draw(stations);
            ConventionalRoutesFrom(a);
            ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations, &reached)) << round << " " << step;
        }
        simtest::FreeLine();
    }
    EXPECT_GT(reached, 2000);
}

// The rides kept from one search to the next follow each kind of change to what the units'
// chains are made of, with no new simulated second in between: the index counts the changes of
// the diagrams' links it sees (a moved list builds it afresh), the passenger service of the types
// is kept beside the rides. Each search equals the plain walk.
TEST_F(PassengerRoutes, KeptRidesFollowEachChangeOfTheChainLinks) {
    struct Edit {
        const char* name;
        void (*apply)();
        bool counted;  // the index's link serial counts it
    };
    const Edit edits[] = {
        {"nothing", [] {}, false},
        {"a train moves on", [] {
             Train& t = g_trains[1 + Draw(g_trainCount)];
             const int d = std::abs(t.diagram);
             if (d) t.event = g_diagrams[d].events + Draw(DEventListLength(&g_diagrams[d]) - 1);
         }, false},
        {"next diagram", [] {
             const int d = 1 + Draw(g_diagramCount - 1);
             int& next = g_diagrams[d].nextDiagram;
             next = next == 0 ? d + 1 : 0;
         }, true},
        {"front coupling", [] { g_diagrams[1 + Draw(g_diagramCount)].frontCoupled ^= 1; }, true},
        {"type", [] { g_diagrams[1 + Draw(g_diagramCount)].dType ^= 3; }, true},
        {"a type stops carrying passengers", [] { g_dTypes[1].passengerService = 0; }, false},
        {"and carries them again", [] { g_dTypes[1].passengerService = 1; }, false},
        {"a list moves", [] {
             Diagram& dg = g_diagrams[1 + Draw(g_diagramCount)];
             ASSERT_TRUE(ReserveDEventList(&dg, dg.eventCapacity + 4));
         }, true},
    };
    model::SeedRandom(5150);
    int reached = 0;
    for (int round = 0; round < 12; ++round) {
        const int stations = 3 + Draw(6);
        RandomLine(stations, 10 + Draw(25));
        g_simTime = 5 * 3600 + 60 * Draw(200);
        for (int pass = 0; pass < 3; ++pass)
            for (const Edit& e : edits) {
                ConventionalRoutesFrom(1 + Draw(stations));
                const unsigned before = passenger::LiveTimetable().LinkSerial();
                e.apply();
                const unsigned after = passenger::LiveTimetable().LinkSerial();
                EXPECT_EQ(e.counted, after != before) << e.name;
                const int a = 1 + Draw(stations);
                ConventionalRoutesFrom(a);
                ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations, &reached)) << round << " " << e.name;
            }
        simtest::FreeLine();
    }
    EXPECT_GT(reached, 500);
}

// An origin's routes are kept from one search to the next while only the trains move on in
// their diagrams or to their units' next ones, and worked out again where a stop a train passed
// could have been asked for. Searched again and again from the same few origins while the trains
// step along their lists (now and then back) and take up the next diagrams of their chains, with
// and without held trains, each search equals the plain walk.
TEST_F(PassengerRoutes, AnOriginsKeptRoutesFollowTheTrainsMovingOn) {
    model::SeedRandom(2468);
    int reached = 0;
    for (int round = 0; round < 30; ++round) {
        const int stations = 3 + Draw(6);
        RandomLine(stations, 6 + Draw(30));
        if (round % 3 != 0)
            for (int t = 1; t <= g_trainCount; ++t) {
                g_trains[t].order = 1;
                g_trains[t].diagram = std::abs(g_trains[t].diagram);
            }
        g_simTime = 5 * 3600 + 60 * Draw(200);
        for (int step = 0; step < 80; ++step) {
            for (int m = Draw(3); m > 0; --m) {
                Train& t = g_trains[1 + Draw(g_trainCount)];
                const int d = std::abs(t.diagram);
                if (d == 0 || !t.event) continue;
                const int next = g_diagrams[d].nextDiagram;
                if (Draw(6) == 0 && next > 0 && t.diagram > 0 && g_units[t.firstUnit].diagram == d) {
                    t.diagram = g_units[t.firstUnit].diagram = next;
                    t.event = g_diagrams[next].events + Draw(DEventListLength(&g_diagrams[next]) - 1);
                    continue;
                }
                const int last = DEventListLength(&g_diagrams[d]) - 2;  // the entry before End
                const int p = static_cast<int>(t.event - g_diagrams[d].events);
                t.event = g_diagrams[d].events + (Draw(10) == 0 ? Draw(last + 1) : std::min(last, p + 1 + Draw(2)));
            }
            const int a = 1 + Draw(2);
            ConventionalRoutesFrom(a);
            ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations, &reached)) << round << " " << step;
        }
        simtest::FreeLine();
    }
    EXPECT_GT(reached, 2000);
}

// Separate lines in one file, the trains stepping on and taking up their next diagrams between
// the searches: the check of an origin's kept routes, and their taking, look only at the units of
// the origin's line, and every search equals the plain walk.
TEST_F(PassengerRoutes, KeptRoutesOfAnOriginLookOnlyAtTheUnitsOfItsLine) {
    model::SeedRandom(8642);
    int reached = 0;
    for (int round = 0; round < 12; ++round) {
        const int stations = 4 + Draw(5), copies = 3;
        RandomLine(stations, 10 + Draw(20), 0, copies);
        for (int t = 1; t <= g_trainCount; ++t) {
            g_trains[t].order = 1;
            g_trains[t].diagram = std::abs(g_trains[t].diagram);
        }
        const int unitsOfALine = g_unitCount / copies;
        g_simTime = 5 * 3600 + 60 * Draw(200);
        for (int step = 0; step < 150; ++step) {
            StepOnOrTakeUpNext(g_trains[1 + Draw(g_trainCount)]);
            const int a = 1 + Draw(stations * copies);
            const unsigned long long before = PassengerKeptRouteUnitsWalked();
            ConventionalRoutesFrom(a);
            EXPECT_LE(PassengerKeptRouteUnitsWalked() - before, 2ull * static_cast<unsigned>(unitsOfALine))
                << round << " " << step;
            ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations * copies, &reached)) << round << " " << step;
        }
        simtest::FreeLine();
    }
    EXPECT_GT(reached, 2000);
}

// Separate lines in one file, searched inside a stretch while the trains of the first step on
// and take up their next diagrams (held ones too in every other round): a search from a station
// of the first clears, copies and keeps no more of the stations' routes, and walks no more
// segments for the units of its line, than in a file of that line alone. Every search equals the
// plain walk, and with the check on nothing is found outside what a search cleared.
TEST_F(PassengerRoutes, ALiveSearchInAStretchTouchesOnlyTheStationsAndUnitsOfItsLine) {
    int reached = 0;
    unsigned long long walkedAtAll = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const int stations = 5 + round;
        std::vector<std::pair<unsigned long long, unsigned long long>> alone;
        for (const int copies : {1, 3}) {
            SCOPED_TRACE(copies);
            model::SeedRandom(2468 + round);
            RandomLine(stations, 12 + 3 * round, 0, copies);
            if (round % 2 == 0)
                for (int t = 1; t <= g_trainCount; ++t) {
                    g_trains[t].order = 1;
                    g_trains[t].diagram = std::abs(g_trains[t].diagram);
                }
            const int trainsOfALine = g_trainCount / copies;
            g_simTime = 5 * 3600 + 60 * (30 + 20 * round);
            QuietStretch stretch;
            for (int a = 1; a <= stations * copies; ++a) ConventionalRoutesFrom(a);
            std::size_t k = 0;
            for (int step = 0; step < 80; ++step) {
                StepOnOrTakeUpNext(g_trains[1 + Draw(trainsOfALine)]);
                const int a = 1 + Draw(stations);
                const unsigned long long touched = PassengerRouteStationsTouched();
                const unsigned long long walked = PassengerNetworkSegmentsWalked();
                ConventionalRoutesFrom(a);
                const std::pair<unsigned long long, unsigned long long> w{PassengerRouteStationsTouched() - touched,
                                                                          PassengerNetworkSegmentsWalked() - walked};
                walkedAtAll += w.second;
                if (copies == 1) alone.push_back(w);
                else EXPECT_EQ(alone[k++], w) << step;
                ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations * copies, &reached)) << step;
            }
            SetPassengerNetworkCheck(true);
            for (int a = 1; a <= stations * copies; ++a) {
                ConventionalRoutesFrom(a);
                ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations * copies, &reached)) << a;
            }
            EXPECT_EQ(stations * copies, PassengerNetworkCheckCounts().checked);
            EXPECT_EQ(0, PassengerNetworkCheckCounts().misses);
            SetPassengerNetworkCheck(false);
            simtest::FreeLine();
        }
    }
    EXPECT_GT(walkedAtAll, 0u);
    EXPECT_GT(reached, 2000);
}

// A change between two searches: a train of the first `trainsOfALine` steps on or takes up its
// next diagram, or is held or let go (suspended without a place, or on notice without the path
// clear). With everywhere, any train may, and a unit may go on from a diagram of another line.
void ChangeATrain(int trainsOfALine, bool everywhere) {
    Train& t = g_trains[1 + Draw(everywhere ? g_trainCount : trainsOfALine)];
    const int kind = Draw(everywhere ? 4 : 3);
    if (kind == 0) {
        NoteTrainWrite(&t);
        const bool held = t.order != kOrderNormal;
        t.order = held ? kOrderNormal : Draw(2) ? kOrderSuspend : kOrderNotice;
        t.suspendTarget = 0;
        t.noticeClear = 0;
    } else if (kind == 3 && IsUnitIndex(t.firstUnit)) {
        NoteUnitWrite(&g_units[t.firstUnit]);
        g_units[t.firstUnit].diagram = 1 + Draw(g_diagramCount);
    } else {
        StepOnOrTakeUpNext(t);
    }
}

// Separate lines in one file, one and then three copies of a random line, searched inside a
// stretch while trains of the first line change: each search from a station of the first moves
// `counter` by as much with three lines as with one, and equals the plain walk. setUp(stations,
// diagrams, copies) makes the file; afterwards(stations, copies, trainsOfALine) runs on it before
// it is freed. *atAll: what the counter moved in all.
template <class SetUp, class Afterwards>
void WorkAsInALineAlone(unsigned seed, unsigned long long (*counter)(), SetUp setUp, Afterwards afterwards,
                        int* reached, unsigned long long* atAll) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const int stations = 5 + round;
        std::vector<unsigned long long> alone;
        for (const int copies : {1, 3}) {
            SCOPED_TRACE(copies);
            model::SeedRandom(seed + static_cast<unsigned>(round));
            setUp(stations, 14 + 3 * round, copies);
            const int trainsOfALine = g_trainCount / copies;
            g_simTime = 5 * 3600 + 60 * (30 + 20 * round);
            QuietStretch stretch;
            for (int a = 1; a <= stations * copies; ++a) ConventionalRoutesFrom(a);
            std::size_t k = 0;
            for (int step = 0; step < 80; ++step) {
                ChangeATrain(trainsOfALine, false);
                const int a = 1 + Draw(stations);
                const unsigned long long before = counter();
                ConventionalRoutesFrom(a);
                const unsigned long long moved = counter() - before;
                *atAll += moved;
                if (copies == 1) alone.push_back(moved);
                else EXPECT_EQ(alone[k++], moved) << step;
                ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations * copies, reached)) << step;
            }
            afterwards(stations, copies, trainsOfALine);
            if (::testing::Test::HasFatalFailure()) return;
            simtest::FreeLine();
        }
    }
}

// Separate lines in one file, searched inside a stretch while trains of the first step on, take
// up their next diagrams and are held or let go: a search from a station of the first takes the
// rides of no more units, and lays out no more segments, than in a file of that line alone. With
// trains of every line changing (units going on into other lines too) and the check on, the rides
// kept are a fresh set's, and every search equals the plain walk.
TEST_F(PassengerRoutes, ALiveSearchTakesTheRidesOfTheChangedUnitsOnly) {
    int reached = 0;
    unsigned long long takenAtAll = 0;
    ASSERT_NO_FATAL_FAILURE(WorkAsInALineAlone(
        1357, PassengerRideSegmentsTaken,
        [this](int stations, int diagrams, int copies) {
            RandomLine(stations, diagrams, 0, copies);
            for (int t = 1; t <= g_trainCount; ++t) g_trains[t].diagram = std::abs(g_trains[t].diagram);
        },
        [&reached](int stations, int copies, int trainsOfALine) {
            SetPassengerNetworkCheck(true);
            for (int step = 0; step < 200; ++step) {
                ChangeATrain(trainsOfALine, true);
                const int a = 1 + Draw(stations * copies);
                ConventionalRoutesFrom(a);
                ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations * copies, &reached)) << step;
            }
            EXPECT_EQ(200, PassengerNetworkCheckCounts().checked);
            EXPECT_EQ(0, PassengerNetworkCheckCounts().misses);
            SetPassengerNetworkCheck(false);
        },
        &reached, &takenAtAll));
    EXPECT_GT(takenAtAll, 0u);
    EXPECT_GT(reached, 2000);
}

// Separate lines in one file, searched inside a stretch while trains of the first step on, take
// up their next diagrams and are held or let go (noted, as the simulation's writers do): a search
// from a station of the first compares the sources of no more units than in a file of that line
// alone. The trains of the other lines run as told: one on a hold order is looked at in every
// search, wherever it runs. Every search equals the plain walk.
TEST_F(PassengerRoutes, ALiveSearchComparesTheSourcesOfTheNotedUnitsOnly) {
    int reached = 0;
    unsigned long long comparedAtAll = 0;
    ASSERT_NO_FATAL_FAILURE(WorkAsInALineAlone(
        8080, PassengerRideSourcesCompared,
        [this](int stations, int diagrams, int copies) {
            RandomLine(stations, diagrams, 0, copies);
            const int trainsOfALine = g_trainCount / copies;
            for (int t = 1; t <= g_trainCount; ++t) {
                g_trains[t].diagram = std::abs(g_trains[t].diagram);
                if (t > trainsOfALine) g_trains[t].order = kOrderNormal;
            }
        },
        [](int, int, int) {}, &reached, &comparedAtAll));
    EXPECT_GT(comparedAtAll, 0u);
    EXPECT_GT(reached, 1000);
}

// Between two searches the trains' places are judged by the arrays and capacities kept of their
// diagrams while the index holds them as then. Inside a stretch, with the lists of the diagrams
// moved to larger arrays now and then: by their writer (noted, the trains re-pointed), nothing
// is judged otherwise than by the records; behind the writers' back the check counts the places
// judged otherwise and goes by the records. Every search equals the plain walk.
TEST_F(PassengerRoutes, TheTrainsPlacesAreJudgedByTheArraysOfTheirDiagramsAsTheyAre) {
    struct Case {
        const char* name;
        bool noted;
    };
    for (const Case& c : {Case{"moved by the writer", true}, Case{"moved behind the writers' back", false}}) {
        SCOPED_TRACE(c.name);
        model::SeedRandom(1357);
        int reached = 0;
        std::vector<std::unique_ptr<DEvent[]>> left;
        for (int round = 0; round < 6; ++round) {
            const int stations = 4 + Draw(5);
            RandomLine(stations, 10 + Draw(20));
            for (int t = 1; t <= g_trainCount; ++t) {
                g_trains[t].order = 1;
                g_trains[t].diagram = std::abs(g_trains[t].diagram);
            }
            g_simTime = 5 * 3600 + 60 * Draw(200);
            QuietStretch stretch;
            SetPassengerNetworkCheck(true);
            for (int step = 0; step < 60; ++step) {
                Train& t = g_trains[1 + Draw(g_trainCount)];
                const int d = t.diagram;
                if (d > 0 && t.event) {
                    Diagram& dg = g_diagrams[d];
                    if (Draw(4) == 0) {
                        const int capacity = dg.eventCapacity + 4;
                        if (c.noted) {
                            ReserveDEventList(&dg, capacity);
                        } else {
                            DEvent* fresh = new DEvent[static_cast<std::size_t>(capacity)];
                            std::copy(dg.events, dg.events + dg.eventCapacity, fresh);
                            for (int k = dg.eventCapacity; k < capacity; ++k) fresh[k] = DEvent{0, 0, DEV_END};
                            for (int o = 1; o <= g_trainCount; ++o)
                                if (g_trains[o].event >= dg.events && g_trains[o].event < dg.events + dg.eventCapacity)
                                    g_trains[o].event = fresh + (g_trains[o].event - dg.events);
                            left.emplace_back(dg.events);
                            dg.events = fresh;
                            dg.eventCapacity = capacity;
                        }
                    } else {
                        const int last = DEventListLength(&dg) - 2;
                        const int p = static_cast<int>(t.event - dg.events);
                        NoteTrainWrite(&t);
                        t.event = dg.events + std::min(last, p + Draw(2));
                    }
                }
                const int a = 1 + Draw(stations);
                ConventionalRoutesFrom(a);
                ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations, &reached)) << round << " " << step;
            }
            const int misses = PassengerNetworkCheckCounts().misses;
            SetPassengerNetworkCheck(false);
            if (c.noted) EXPECT_EQ(0, misses) << round;
            else EXPECT_GT(misses, 0) << round;
            simtest::FreeLine();
            left.clear();
        }
        EXPECT_GT(reached, 500);
    }
}

// What the kept routes of every origin ask of an older set of segments is worked out once per
// older set: with each origin searched now and then, the origins' kept routes date from many
// different sets while the trains take up their next diagrams often (and step back now and then).
// Each search equals the plain walk.
TEST_F(PassengerRoutes, KeptRoutesOfManyOriginsFollowTheSegmentsTakenAfresh) {
    model::SeedRandom(97531);
    int reached = 0;
    for (int round = 0; round < 20; ++round) {
        const int stations = 4 + Draw(5);
        RandomLine(stations, 8 + Draw(24));
        for (int t = 1; t <= g_trainCount; ++t) {
            g_trains[t].order = 1;
            g_trains[t].diagram = std::abs(g_trains[t].diagram);
        }
        g_simTime = 5 * 3600 + 60 * Draw(200);
        for (int step = 0; step < 120; ++step) {
            Train& t = g_trains[1 + Draw(g_trainCount)];
            const int d = t.diagram;
            if (d > 0 && t.event) {
                const int next = g_diagrams[d].nextDiagram;
                if (Draw(3) == 0 && next > 0 && g_units[t.firstUnit].diagram == d) {
                    t.diagram = g_units[t.firstUnit].diagram = next;
                    t.event = g_diagrams[next].events + Draw(DEventListLength(&g_diagrams[next]) - 1);
                } else {
                    const int last = DEventListLength(&g_diagrams[d]) - 2;
                    const int p = static_cast<int>(t.event - g_diagrams[d].events);
                    t.event = g_diagrams[d].events + (Draw(8) == 0 ? Draw(last + 1) : std::min(last, p + 1));
                }
            }
            const int a = 1 + Draw(stations);
            ConventionalRoutesFrom(a);
            ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations, &reached)) << round << " " << step;
        }
        simtest::FreeLine();
    }
    EXPECT_GT(reached, 2000);
}

// Edits in place between seconds (a stop made a pass or the other way round, an event moved to
// another station's platform) rebuild the index while the trains, units and links stay: the
// rides are only brought up, and what they keep of the index (the segments stopping at each
// station with their first stops there) is taken again. Each search equals the plain walk.
TEST_F(PassengerRoutes, TheRidesFollowTheTimetableEditedInPlace) {
    model::SeedRandom(31337);
    int reached = 0, builds = 0;
    for (int round = 0; round < 20; ++round) {
        const int stations = 3 + Draw(6);
        RandomLine(stations, 6 + Draw(30));
        g_simTime = 5 * 3600 + 60 * Draw(200);
        for (int step = 0; step < 30; ++step) {
            Diagram& dg = g_diagrams[1 + Draw(g_diagramCount)];
            DEvent& e = dg.events[1 + Draw(DEventListLength(&dg) - 2)];
            if (Draw(2)) {
                e.rail = PlatformRail(1 + Draw(stations));
            } else if (e.kind == DEV_DEPARTURE || e.kind == DEV_PASS) {
                e.kind = e.kind == DEV_DEPARTURE ? DEV_PASS : DEV_DEPARTURE;
            }
            const int before = passenger::LiveTimetable().builds();
            ++g_simTime;
            passenger::BeginSimulatedSecond();
            const int a = 1 + Draw(2);
            ConventionalRoutesFrom(a);
            builds += passenger::LiveTimetable().builds() - before;
            ASSERT_TRUE(LiveRoutesAreThePlainWalks(a, stations, &reached)) << round << " " << step;
        }
        simtest::FreeLine();
    }
    EXPECT_GT(reached, 500);
    EXPECT_GT(builds, 300);
}

// Everything the searches read of an index, compared field by field.
void ExpectSameIndex(const passenger::TimetableIndex& x, const passenger::TimetableIndex& y, int stations) {
    ASSERT_EQ(x.Count(), y.Count());
    for (int d = 1; d <= x.Count(); ++d) {
        const passenger::DiagramView &u = x.View(d), &v = y.View(d);
        ASSERT_EQ(u.events.size(), v.events.size()) << d;
        for (std::size_t p = 0; p < u.events.size(); ++p) {
            const passenger::EventView &e = u.events[p], &f = v.events[p];
            ASSERT_EQ(std::make_tuple(e.station, e.time, e.kind, e.arrival, e.stop),
                      std::make_tuple(f.station, f.time, f.kind, f.arrival, f.stop))
                << d << " " << p;
        }
        ASSERT_EQ(u.suffixMin, v.suffixMin) << d;
        ASSERT_EQ(u.suffixMask, v.suffixMask) << d;
        ASSERT_EQ(u.arrivalAfter, v.arrivalAfter) << d;
        ASSERT_EQ(u.arrivals.size(), v.arrivals.size()) << d;
        for (std::size_t k = 0; k < u.arrivals.size(); ++k)
            ASSERT_EQ(std::make_tuple(u.arrivals[k].pos, u.arrivals[k].station, u.arrivals[k].arrival),
                      std::make_tuple(v.arrivals[k].pos, v.arrivals[k].station, v.arrivals[k].arrival))
                << d;
        for (int s = 0; s <= stations + 1; ++s) {
            int n = 0, m = 0;
            const passenger::StopPos* a = x.StopsOf(d, s, &n);
            const passenger::StopPos* b = y.StopsOf(d, s, &m);
            ASSERT_EQ(n, m) << d << " at " << s;
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(std::make_tuple(a[k].pos, a[k].time, a[k].suffixMin, a[k].suffixMask),
                          std::make_tuple(b[k].pos, b[k].time, b[k].suffixMin, b[k].suffixMask));
        }
    }
    for (int s = 0; s <= stations; ++s) {
        const auto &a = x.StopsAt(s), &b = y.StopsAt(s);
        ASSERT_EQ(a.size(), b.size()) << s;
        for (std::size_t k = 0; k < a.size(); ++k)
            ASSERT_EQ(std::make_tuple(a[k].time, a[k].diagram, a[k].pos, a[k].suffixMin, a[k].suffixMask),
                      std::make_tuple(b[k].time, b[k].diagram, b[k].pos, b[k].suffixMin, b[k].suffixMask))
                << s;
        ASSERT_EQ(x.StopsMinFrom(s), y.StopsMinFrom(s)) << s;
        ASSERT_EQ(x.StopsMaskFrom(s), y.StopsMaskFrom(s)) << s;
        const auto &c = x.DeparturesAt(s), &e = y.DeparturesAt(s);
        ASSERT_EQ(c.size(), e.size()) << s;
        for (std::size_t k = 0; k < c.size(); ++k)
            ASSERT_EQ(std::make_pair(c[k].time, c[k].diagram), std::make_pair(e[k].time, e[k].diagram)) << s;
    }
}

// The stop lookup and the arrival lists of an index against the events themselves.
void ExpectIndexMatchesEvents(const passenger::TimetableIndex& x, int stations) {
    for (int d = 1; d <= x.Count(); ++d) {
        const Diagram& dg = g_diagrams[d];
        const passenger::DiagramView& v = x.View(d);
        std::vector<std::vector<std::pair<int, int>>> stops(static_cast<std::size_t>(stations) + 1);
        std::vector<std::pair<int, int>> arrivals;  // (pos, arrival)
        for (int p = 0; dg.events[p].kind != DEV_END; ++p) {
            const DEvent& e = dg.events[p];
            const int s = plain::Station(e.rail);
            if (s < 1 || s > stations) continue;
            if (IsStopEvent(&e)) stops[static_cast<std::size_t>(s)].emplace_back(p, e.time);
            if (plain::Arrival(e) != plain::kNone) arrivals.emplace_back(p, plain::Arrival(e));
        }
        for (int s = 1; s <= stations; ++s) {
            int n = 0;
            const passenger::StopPos* got = x.StopsOf(d, s, &n);
            std::vector<std::pair<int, int>> seen;
            for (int k = 0; k < n; ++k) {
                seen.emplace_back(got[k].pos, got[k].time);
                const auto p = static_cast<std::size_t>(got[k].pos);
                ASSERT_LT(p, v.events.size());
                ASSERT_EQ(v.suffixMin[p], got[k].suffixMin) << d << " at " << s;
                ASSERT_EQ(v.suffixMask[p], got[k].suffixMask) << d << " at " << s;
            }
            ASSERT_EQ(stops[static_cast<std::size_t>(s)], seen) << d << " at " << s;
        }
        std::vector<std::pair<int, int>> listed;
        for (const auto& a : v.arrivals) listed.emplace_back(a.pos, a.arrival);
        ASSERT_EQ(arrivals, listed) << d;
        for (std::size_t p = 0; p < v.events.size(); ++p) {
            const auto after = std::find_if(arrivals.begin(), arrivals.end(),
                                            [&](const std::pair<int, int>& a) { return a.first > static_cast<int>(p); });
            ASSERT_EQ(after - arrivals.begin(), v.arrivalAfter[p]) << d << " after " << p;
        }
    }
}

// An index kept up by full checks through random edits in place (times, kinds, rails, the End,
// the stations and stop times of rails, named by events or not) and moved lists equals one built
// afresh each time, and that one the events. An edit to a rail no event names costs no build.
TEST_F(PassengerRoutes, AnIndexKeptThroughEditsInPlaceEqualsOneBuiltAfresh) {
    model::SeedRandom(777);
    int rebuilds = 0, unnamed = 0;
    for (int round = 0; round < 12; ++round) {
        const int stations = 3 + Draw(5);
        RandomLine(stations, 4 + Draw(20));
        passenger::TimetableIndex kept;
        kept.Sync(g_diagrams, g_diagramCount, true);
        for (int edit = 0; edit < 40; ++edit) {
            const int builds = kept.builds();
            Diagram& dg = g_diagrams[1 + Draw(g_diagramCount)];
            const int len = DEventListLength(&dg) - 1;  // events before End
            DEvent& e = dg.events[Draw(len)];
            bool namedRail = true;
            switch (Draw(8)) {
            case 0: e.time += 60 * (1 + Draw(5)); break;
            case 1: e.kind = Draw(2) ? DEV_ARRIVAL : Draw(2) ? DEV_DEPARTURE : DEV_PASS; break;
            case 2: e.rail = PlatformRail(1 + Draw(stations)); break;
            case 3:
                // An earlier End, or the End moved one on over a copy of the last event.
                if (len > 2 && Draw(2)) dg.events[len - 1].kind = DEV_END;
                else if (len + 2 < dg.eventCapacity) {
                    dg.events[len + 1] = dg.events[len];
                    dg.events[len] = dg.events[len - 1];
                }
                break;
            case 4: g_rails[PlatformRail(1 + Draw(stations))].standardStopTime += 15; break;
            case 5: g_rails[PlatformRail(1 + Draw(stations))].station = 1 + Draw(stations); break;
            case 6: ASSERT_TRUE(ReserveDEventList(&dg, dg.eventCapacity + 8)); break;  // the list moves
            default: {
                // A block rail between two stations: no event names one.
                Rail& r = g_rails[PlatformRail(1 + Draw(stations - 1)) + 1];
                r.station = 1 + Draw(stations);
                r.standardStopTime += 30;
                namedRail = false;
                break;
            }
            }
            kept.Sync(g_diagrams, g_diagramCount, true);
            if (!namedRail) {
                ++unnamed;
                ASSERT_EQ(builds, kept.builds()) << round << " " << edit;
            }
            if (kept.builds() != builds) ++rebuilds;
            for (int d = 1; d <= g_diagramCount; ++d) ASSERT_EQ(g_diagrams[d].events, kept.EventsOf(d)) << d;
            passenger::TimetableIndex fresh;
            fresh.Sync(g_diagrams, g_diagramCount, true);
            ExpectSameIndex(kept, fresh, stations);
            ExpectIndexMatchesEvents(fresh, stations);
            if (HasFatalFailure()) return;
        }
        simtest::FreeLine();
    }
    // Most edits change something the index holds, and some touch only unnamed rails.
    EXPECT_GT(rebuilds, 200);
    EXPECT_GT(unnamed, 20);
}

// Inside a quiet stretch an index that follows the notes looks only at the diagrams its writers
// noted. Through random edits by the timetable's own writers (an event removed, inserted or
// retimed in place, a list moved or copied from another, the time span, a link, the units of
// every diagram) it equals one built afresh after each full check, and the check, comparing the
// whole table besides, finds nothing the notes missed.
TEST_F(PassengerRoutes, AnIndexFollowingTheNotesInAStretchEqualsOneBuiltAfresh) {
    struct Edit {
        const char* name;
        void (*apply)(int d, int other);
    };
    static const Edit edits[] = {
        {"an event retimed in place", [](int d, int) {
             Diagram& dg = g_diagrams[d];
             dg.events[Draw(DEventListLength(&dg) - 1)].time += 60 * (1 + Draw(4));
             NoteDiagramWrite(&dg);
         }},
        {"an event removed", [](int d, int) {
             Diagram& dg = g_diagrams[d];
             if (DEventListLength(&dg) > 3) RemoveDEventAt(&dg.events[1 + Draw(DEventListLength(&dg) - 3)]);
         }},
        {"an event inserted", [](int d, int) {
             Diagram& dg = g_diagrams[d];
             DEvent* at = InsertDEventAt(&dg, &dg.events[Draw(DEventListLength(&dg) - 1)]);
             if (at) at->kind = Draw(2) ? DEV_PASS : DEV_DEPARTURE;
         }},
        {"the list moved", [](int d, int) {
             Diagram& dg = g_diagrams[d];
             ReserveDEventList(&dg, dg.eventCapacity + 4);
         }},
        {"another diagram's list copied", [](int d, int other) { CopyDEventList(&g_diagrams[d], &g_diagrams[other]); }},
        {"the time span", [](int d, int) { UpdateDiagramTimeSpan(&g_diagrams[d]); }},
        {"the next diagram", [](int d, int other) {
             g_diagrams[d].nextDiagram = g_diagrams[d].nextDiagram ? 0 : other;
             NoteDiagramWrite(&g_diagrams[d]);
         }},
        {"the units of every diagram", [](int, int) { RecomputeDiagramUnits(); }},
    };
    passenger::TimetableIndex::CheckNotes(true);
    const unsigned long long missed = passenger::TimetableIndex::NoteMisses();
    model::SeedRandom(4242);
    int rebuilds = 0;
    for (int round = 0; round < 10; ++round) {
        const int stations = 3 + Draw(5);
        RandomLine(stations, 4 + Draw(20));
        passenger::TimetableIndex kept;
        kept.WatchLinks();
        kept.FollowNotes();
        QuietStretch stretch;
        kept.Sync(g_diagrams, g_diagramCount, true);
        for (int step = 0; step < 40; ++step) {
            const Edit& e = edits[Draw(static_cast<int>(std::size(edits)))];
            const int builds = kept.builds();
            e.apply(1 + Draw(g_diagramCount), 1 + Draw(g_diagramCount));
            kept.Sync(g_diagrams, g_diagramCount, false);
            kept.Sync(g_diagrams, g_diagramCount, true);
            if (kept.builds() != builds) ++rebuilds;
            passenger::TimetableIndex fresh;
            fresh.Sync(g_diagrams, g_diagramCount, true);
            ExpectSameIndex(kept, fresh, stations);
            if (HasFatalFailure()) {
                passenger::TimetableIndex::CheckNotes(false);
                return;
            }
            ASSERT_EQ(missed, passenger::TimetableIndex::NoteMisses()) << round << " " << e.name;
        }
        simtest::FreeLine();
    }
    passenger::TimetableIndex::CheckNotes(false);
    EXPECT_GT(rebuilds, 150);
}

// A write nobody noted (simtest::kUnnotedWrites), on the line `line` makes and an index made
// ready by `ready`: `write` changes the table and tells whether the index saw it.
template <class Line, class Ready, class Write>
void ForEachUnnotedWrite(unsigned seed, Line line, Ready ready, Write write) {
    for (const simtest::UnnotedWrite& c : simtest::kUnnotedWrites) {
        SCOPED_TRACE(testing::Message() << "stretch " << c.inStretch << " check " << c.check);
        model::SeedRandom(seed);
        line();
        passenger::TimetableIndex kept;
        ready(kept);
        passenger::TimetableIndex::CheckNotes(c.check);
        const unsigned long long missed = passenger::TimetableIndex::NoteMisses();
        {
            std::unique_ptr<QuietStretch> stretch(c.inStretch ? new QuietStretch : nullptr);
            EXPECT_EQ(c.found, write(kept));
        }
        EXPECT_EQ(c.counted, passenger::TimetableIndex::NoteMisses() != missed);
        passenger::TimetableIndex::CheckNotes(false);
        simtest::FreeLine();
    }
}

TEST_F(PassengerRoutes, AnUnnotedWriteIsFoundOutsideAStretchAndByTheCheck) {
    ForEachUnnotedWrite(
        99, [this] { RandomLine(4, 6); }, [](passenger::TimetableIndex& kept) { kept.FollowNotes(); },
        [](passenger::TimetableIndex& kept) {
            kept.Sync(g_diagrams, g_diagramCount, true);
            Diagram& dg = g_diagrams[2];
            dg.events[0].time += 600;
            kept.Sync(g_diagrams, g_diagramCount, true);
            return kept.View(2).events[0].time == dg.events[0].time;
        });
}

// An index over a table the simulation does not write (the diagrams of the first start) skips
// its cheap checks inside a stretch: a list moved there is not seen by them, unless the check is
// on; a full check always finds it.
TEST_F(PassengerRoutes, AnIndexTrustingAStretchSkipsOnlyItsCheapChecksThere) {
    ForEachUnnotedWrite(
        7, [this] { RandomLine(4, 6); }, [](passenger::TimetableIndex& kept) { kept.TrustInStretch(); },
        [](passenger::TimetableIndex& kept) {
            kept.Sync(g_diagrams, g_diagramCount, false);
            Diagram& dg = g_diagrams[3];
            EXPECT_TRUE(ReserveDEventList(&dg, dg.eventCapacity + 8));
            kept.Sync(g_diagrams, g_diagramCount, false);
            const bool found = kept.EventsOf(3) == dg.events;
            kept.Sync(g_diagrams, g_diagramCount, true);
            EXPECT_EQ(dg.events, kept.EventsOf(3));
            return found;
        });
}

// A three-station line with one train from 1 to 3, and a second train 2 -> 3 later.
class SmallLine : public PassengerRoutes {
protected:
    void SetUp() override {
        PassengerRoutes::SetUp();
        simtest::LinePlan plan;
        plan.stations = 4;
        simtest::BuildLine(plan);
        first_ = simtest::AddDiagram("101", {{PlatformRail(1), 21600, DEV_DEPARTURE},
                                             {PlatformRail(2), 21900, DEV_DEPARTURE},
                                             {PlatformRail(3), 22200, DEV_ARRIVAL}});
        second_ = simtest::AddDiagram("201", {{PlatformRail(2), 22500, DEV_DEPARTURE},
                                              {PlatformRail(3), 22800, DEV_ARRIVAL}});
        simtest::AddTrain(first_, PlatformRail(1));
        simtest::AddTrain(second_, PlatformRail(2));
        g_simTime = 21000;
        UseAsInitial();
    }
    std::vector<PassengerRouteEntry> Table(int o, int chain, int g = 0) {
        std::vector<PassengerRouteEntry> t(g_stationCapacity);
        SearchPassengerRoutes(t.data(), g, o, 0, g_simTime, chain, g_diagrams, g_diagramCount);
        return t;
    }
    int first_ = 0, second_ = 0;
};

TEST_F(SmallLine, AStationNoTrainStopsAtStaysUnreachable) {
    ConventionalRoutesFrom(4);
    for (int b = 1; b <= 4; ++b) EXPECT_EQ(INT_MAX, g_stations[4].bestArrival[b]);
    const auto t = Table(4, 0);
    for (int b = 1; b <= 3; ++b) EXPECT_EQ(INT_MAX, t[b].cost);
    ConventionalRoutesFromInitial(1);
    EXPECT_EQ(0, g_stations[1].firstLegDiagram[4]);
    EXPECT_EQ(INT_MAX, g_stations[1].plannedArrival[4]);
    // and from station 1 the direct train is the planned first leg to 3
    EXPECT_EQ(first_, g_stations[1].firstLegDiagram[3]);
    EXPECT_EQ(22200, g_stations[1].plannedArrival[3]);
    EXPECT_EQ(21600, g_stations[1].firstLegBoarding[3]);
}

TEST_F(SmallLine, AHeldTrainCostsSixHundredSecondsMoreAndLeavesTheConventionalRoutes) {
    const int before = Table(1, 1)[3].cost;
    ConventionalRoutesFrom(1);
    EXPECT_EQ(first_, g_stations[1].nextDiagram[3]);
    g_trains[1].order = kOrderSuspend;
    EXPECT_EQ(before + 600, Table(1, 1)[3].cost);
    ConventionalRoutesFrom(1);
    EXPECT_EQ(0, g_stations[1].nextDiagram[3]);
    EXPECT_EQ(INT_MAX, g_stations[1].bestArrival[3]);
    // a late train is as much dearer as it is late, plus a second
    g_trains[1].order = kOrderNormal;
    g_trains[1].delay = 120;
    EXPECT_EQ(before + 121, Table(1, 1)[3].cost);
}

// A train moved on past its departures by a write nobody noted (simtest::kUnnotedWrites):
// outside a stretch the next search compares every unit and no longer boards it at the origin;
// inside one it goes by the notes and keeps the ride, unless the check is on, which compares
// every unit too, goes by the records and counts the miss.
TEST_F(SmallLine, AnUnnotedMoveOfATrainIsFoundOutsideAStretchAndByTheCheck) {
    Train& t = g_trains[1];
    ASSERT_EQ(first_, t.diagram);
    for (const simtest::UnnotedWrite& c : simtest::kUnnotedWrites) {
        SCOPED_TRACE(testing::Message() << "stretch " << c.inStretch << " check " << c.check);
        t.event = g_diagrams[first_].events;
        SetPassengerNetworkCheck(c.check);
        {
            std::unique_ptr<QuietStretch> stretch(c.inStretch ? new QuietStretch : nullptr);
            ConventionalRoutesFrom(1);
            EXPECT_EQ(first_, g_stations[1].nextDiagram[3]);
            t.event = g_diagrams[first_].events + 2;
            ConventionalRoutesFrom(1);
            EXPECT_EQ(c.found, g_stations[1].nextDiagram[3] == 0);
        }
        EXPECT_EQ(c.counted, PassengerNetworkCheckCounts().misses != 0);
        SetPassengerNetworkCheck(false);
    }
}

TEST_F(SmallLine, AChangeCostsThePenaltyOfTheGroupUnlessTheUnitRunsOn) {
    // From 1 to 3 over 2 with the later train: the group's change penalty is added where the first
    // train does not run on as the second.
    g_diagrams[first_].events[2] = DEvent{PlatformRail(2), 21900, DEV_END};
    g_diagrams[first_].events[1] = DEvent{PlatformRail(2), 21860, DEV_ARRIVAL};
    UpdateDiagramTimeSpan(&g_diagrams[first_]);
    const int g = 2;
    const int penalty = g_passengerSetting.transferCost[g];
    ASSERT_GT(penalty, 0);
    auto t = Table(1, 0, g);
    EXPECT_EQ(22800 - 21000 + penalty, t[3].cost);
    EXPECT_EQ(second_, t[3].diagram);
    EXPECT_EQ(2, t[3].prevStation);
    EXPECT_EQ(21600, t[3].boardingTime);
    g_diagrams[first_].nextDiagram = second_;
    t = Table(1, 0, g);
    EXPECT_EQ(22800 - 21000, t[3].cost);
}

TEST_F(SmallLine, AverageTravelTimesAreMeanTripsMadeSymmetric) {
    g_rails[PlatformRail(2)].standardStopTime = 30;
    ComputeAverageTravelTimes();
    // 1 -> 2: departure 21900 less 30 s of stop, from 21600; 2 -> 3: (300 + 300) / 2
    EXPECT_EQ(270, g_stations[1].travelTime[2]);
    EXPECT_EQ(600, g_stations[1].travelTime[3]);
    EXPECT_EQ(300, g_stations[2].travelTime[3]);
    EXPECT_EQ(0, g_stations[3].travelTime[1]);
}

// The index over the timetable builds itself again after every change the searches could see: a
// moved event list at once, an edit in place (times, a shortened list, a rail's stop time) at
// the next full check, and nothing without a change.
TEST_F(SmallLine, TheTimetableIndexFollowsTheTimetable) {
    passenger::TimetableIndex index;
    auto sync = [&](bool force) {
        index.Sync(g_diagrams, g_diagramCount, force);
        return index.builds();
    };
    ASSERT_EQ(1, sync(false));
    EXPECT_EQ(1, sync(true));
    EXPECT_EQ(3u, index.View(first_).events.size());

    Diagram& d = g_diagrams[first_];
    d.events[1].time = 21950;
    EXPECT_EQ(1, sync(false));  // an edit in place waits for the full check
    EXPECT_EQ(2, sync(true));
    EXPECT_EQ(21950, index.View(first_).events[1].time);

    d.events[2].kind = DEV_END;
    EXPECT_EQ(3, sync(true));
    EXPECT_EQ(2u, index.View(first_).events.size());

    g_rails[PlatformRail(2)].standardStopTime = 40;
    EXPECT_EQ(4, sync(true));
    EXPECT_EQ(21950 - 40, index.View(first_).events[1].arrival);

    const DEvent* old = d.events;
    ASSERT_TRUE(ReserveDEventList(&d, d.eventCapacity + 16));
    ASSERT_NE(old, d.events);
    EXPECT_EQ(5, sync(false));  // a moved list at once
    EXPECT_EQ(5, sync(true));
    EXPECT_EQ(2u, index.View(first_).events.size());
}

// The check without the events compares each record's array and capacity, and its next diagram,
// front coupling and type where the links are watched, and no other field: each field of a record
// (those compared and their neighbours), edited alone in any diagram of the table, builds the
// index again, counts as a change of the links, or is let be.
TEST_F(SmallLine, TheQuickCheckSeesTheFieldsItComparesAndNoOthers) {
    enum Effect { kNone, kLinks, kBuild };
    struct Edit {
        const char* name;
        void (*apply)(Diagram&);
        void (*revert)(Diagram&);
        Effect effect;
    };
    const Edit edits[] = {
        {"the list moves", [](Diagram& d) { ASSERT_TRUE(ReserveDEventList(&d, d.eventCapacity + 4)); }, [](Diagram&) {}, kBuild},
        {"capacity", [](Diagram& d) { d.eventCapacity += 1; }, [](Diagram& d) { d.eventCapacity -= 1; }, kBuild},
        {"next diagram", [](Diagram& d) { d.nextDiagram ^= 5; }, [](Diagram& d) { d.nextDiagram ^= 5; }, kLinks},
        {"front coupling", [](Diagram& d) { d.frontCoupled ^= 1; }, [](Diagram& d) { d.frontCoupled ^= 1; }, kLinks},
        {"type", [](Diagram& d) { d.dType ^= 3; }, [](Diagram& d) { d.dType ^= 3; }, kLinks},
        {"crew", [](Diagram& d) { d.crew ^= 7; }, [](Diagram& d) { d.crew ^= 7; }, kNone},
        {"pattern", [](Diagram& d) { d.patternTemplate ^= 1; }, [](Diagram& d) { d.patternTemplate ^= 1; }, kNone},
        {"serial order", [](Diagram& d) { d.serialOrder ^= 1; }, [](Diagram& d) { d.serialOrder ^= 1; }, kNone},
        {"apply to all", [](Diagram& d) { d.coupledApplyAll ^= 1; }, [](Diagram& d) { d.coupledApplyAll ^= 1; }, kNone},
        {"rear coupling", [](Diagram& d) { d.rearCoupled ^= 1; }, [](Diagram& d) { d.rearCoupled ^= 1; }, kNone},
        {"search words", [](Diagram& d) { d.searchWords[5] ^= 1; }, [](Diagram& d) { d.searchWords[5] ^= 1; }, kNone},
        {"an event's time", [](Diagram& d) { d.events[1].time += 60; }, [](Diagram& d) { d.events[1].time -= 60; }, kNone},
    };
    for (const bool watched : {false, true})
        for (const Edit& e : edits)
            for (int d = 1; d <= g_diagramCount; ++d) {
                passenger::TimetableIndex index;
                if (watched) index.WatchLinks();
                index.Sync(g_diagrams, g_diagramCount, false);
                ASSERT_EQ(1, index.builds());
                const unsigned serial = index.LinkSerial();
                e.apply(g_diagrams[d]);
                index.Sync(g_diagrams, g_diagramCount, false);
                const std::string what = std::string(e.name) + (watched ? " watched, diagram " : ", diagram ") + std::to_string(d);
                EXPECT_EQ(e.effect == kBuild ? 2 : 1, index.builds()) << what;
                EXPECT_EQ(e.effect == kBuild || (watched && e.effect == kLinks), index.LinkSerial() != serial) << what;
                // Taken: the same table again is let be.
                const unsigned taken = index.LinkSerial();
                index.Sync(g_diagrams, g_diagramCount, false);
                EXPECT_EQ(e.effect == kBuild ? 2 : 1, index.builds()) << what;
                EXPECT_EQ(taken, index.LinkSerial()) << what;
                e.revert(g_diagrams[d]);
            }
}

// A departure's arrival is its time less the rail's stop time; damaged values (a running-state
// file holds any int) give an arrival at the end of the int range, never the no-arrival mark.
TEST_F(SmallLine, ArrivalsOfDamagedTimesStayInTheIntRange) {
    Diagram& d = g_diagrams[first_];
    ASSERT_EQ(DEV_DEPARTURE, d.events[1].kind);
    g_rails[PlatformRail(2)].standardStopTime = INT_MIN;
    EXPECT_EQ(INT_MAX, passenger::EventArrival(d, 1));
    g_rails[PlatformRail(2)].standardStopTime = 30;
    d.events[1].time = INT_MIN + 10;
    EXPECT_EQ(INT_MIN + 1, passenger::EventArrival(d, 1));
    d.events[1].time = 21900;
    EXPECT_EQ(21870, passenger::EventArrival(d, 1));
}

// An undo restores the timetable of one second before, in place, and sets the clock back: the
// second that follows is the one checked last, and the searches in it see the restored times.
TEST_F(SmallLine, ASecondAfterARestoreSeesTheRestoredTimetable) {
    Snapshot* undo = NewSnapshot(1);
    CaptureSnapshot(undo);
    DEvent* events = g_diagrams[first_].events;
    events[2].time = 22500;  // edited: the first train reaches 3 five minutes later
    RunSeconds(1);
    ConventionalRoutesFrom(1);
    ASSERT_EQ(22500, g_stations[1].bestArrival[3]);

    ASSERT_EQ(1, RestoreSnapshot(undo));
    DestroySnapshot(undo);
    ASSERT_EQ(21000, g_simTime);
    ASSERT_EQ(events, g_diagrams[first_].events);  // rewritten where it lies
    ASSERT_EQ(22200, events[2].time);
    RunSeconds(1);
    ConventionalRoutesFrom(1);
    EXPECT_EQ(22200, g_stations[1].bestArrival[3]);
    EXPECT_EQ(22200, passenger::LiveTimetable().View(first_).events[2].time);
}

TEST_F(SmallLine, NothingIsSearchedWhilePassengersAreOff) {
    g_passengerOff = 1;
    ConventionalRoutesFrom(1);
    ConventionalRoutesFromInitial(1);
    EXPECT_EQ(INT_MAX, g_stations[1].bestArrival[3]);
    EXPECT_EQ(INT_MAX, g_stations[1].plannedArrival[3]);
    g_passengerOff = 0;
}

// A header entry repeats the first place of its list (the dia editing and a rollback read from a
// file put one first in every list): the routes are those of the lists without it. At a
// terminus a header taken for a stop made the station reachable from itself.
class SampleLineRoutes : public simtest::ControlTest {};

TEST_F(SampleLineRoutes, HeaderEntriesLeaveTheLiveRoutesAsTheyWere) {
    std::string path;
    ASSERT_TRUE(plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb", &path));
    ASSERT_EQ(vm_.OpenDataFile(path.c_str(), nullptr, nullptr, &owner_), 1);
    vm_.StartSimulation(&owner_);
    for (int s = 0; s < 1500; ++s) RunSimulatedSecond(&vm_);
    auto routes = [] {
        std::vector<int> all;
        for (int a = 1; a <= g_stationCount; ++a) {
            ConventionalRoutesFrom(a);
            for (int b = 1; b <= g_stationCount; ++b) {
                all.push_back(g_stations[a].nextDiagram[b]);
                all.push_back(g_stations[a].bestArrival[b]);
            }
        }
        return all;
    };
    const std::vector<int> plain = routes();
    ASSERT_FALSE(plain.empty());
    // Every list gets its header; the trains stay on the same entries.
    std::vector<long> at(static_cast<std::size_t>(g_trainCount) + 1, -1);
    for (int t = 1; t <= g_trainCount; ++t) {
        const int d = std::abs(g_trains[t].diagram);
        if (IsDiagramIndex(d) && g_trains[t].event) at[t] = g_trains[t].event - g_diagrams[d].events;
    }
    for (int d = 1; d <= g_diagramCount; ++d)
        if (g_diagrams[d].direction) EnsureDEventHeader(&g_diagrams[d]);
    for (int t = 1; t <= g_trainCount; ++t)
        if (at[t] >= 0) g_trains[t].event = g_diagrams[std::abs(g_trains[t].diagram)].events + at[t] + 1;
    passenger::LiveTimetable(true);
    EXPECT_EQ(plain, routes());
}

// The sample line's whole day as the headless tool runs it, in one quiet stretch: the tick
// trusts the earliest planned boardings it keeps, and with the check on it also takes them
// afresh every time and finds none that the arrays do not hold, over a day of plans from now.
TEST_F(SampleLineRoutes, TheKeptPlannedBoardingsOfARunDayMissNothing) {
    std::string path;
    ASSERT_TRUE(plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb", &path));
    g_useRandom = 0;
    ASSERT_EQ(vm_.OpenDataFile(path.c_str(), nullptr, nullptr, &owner_), 1);
    CheckKeptPlannedLegs(true);
    const unsigned long long missed = KeptPlannedLegMisses();
    unsigned plansBefore = 0;
    for (int a = 1; a <= g_stationCount; ++a) plansBefore += PlannedLegWrites(a);
    const DayRunResult r = RunDay(vm_, 24 * 3600 - 1, &owner_);
    CheckKeptPlannedLegs(false);
    EXPECT_TRUE(r.started);
    EXPECT_GT(r.finishedDias, 0);
    unsigned plans = 0;
    for (int a = 1; a <= g_stationCount; ++a) plans += PlannedLegWrites(a);
    EXPECT_GT(plans - plansBefore, 100u);
    EXPECT_EQ(missed, KeptPlannedLegMisses());
}

}  // namespace
