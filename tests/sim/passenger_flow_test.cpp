// Passenger flow: the day's demand, the passengers appearing each second (against the plain
// search of the demand list), the random sources, wide products, and the exchange at a stop.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/accident.h"
#include "model/passenger.h"
#include "model/passenger_setting.h"
#include "passenger_plain.h"
#include "model/random.h"
#include "services/quiet_stretch.h"
#include "sim/passenger_flow.h"
#include "sim/passenger_index.h"
#include "sim/passenger_routes.h"
#include "sim/simulation_control.h"
#include "sim/sim_line_fixture.h"

namespace {

using simtest::PlatformRail;

class PassengerFlow : public simtest::SimTest {
protected:
    void SetUp() override { SetUpLine(3); }
    // A line of `stations` stations without demands, passengers on under the conventional model.
    void SetUpLine(int stations) {
        simtest::SimTest::SetUp();
        simtest::LinePlan plan;
        plan.stations = stations;
        simtest::BuildLine(plan);
        ResetPassengerDemands();
        g_spGraph = 1;
        g_spHour = g_spTrain = 0;
        g_passengerOff = 0;
        g_passengerSetting.model = 0;
    }
    void TearDown() override {
        FreePassengerDemands();
        g_spGraph = 1;
        g_spHour = g_spTrain = 0;
        g_passengerOff = 0;
        g_hourFigureTotal = g_trainFigureTotal = 0;
        g_passengerSetting.model = 0;
        simtest::SimTest::TearDown();
    }
    static void Point(int from, int to, int time, int count) { AppendPassengerEntry(Passenger{from, to, time, count}); }
    // Nobody waiting anywhere: a switch of the model hands the waiting over to the new one.
    static void EmptyStations() {
        for (int i = 1; i <= g_stationCount; ++i) {
            Station& st = g_stations[i];
            for (int j = 0; j < g_stationCapacity; ++j) {
                st.waiting[j] = 0;
                for (int g = 0; g < kPassengerGroups; ++g) st.groupWaiting[g][j] = 0;
            }
            st.waitingTotal = 0;
        }
    }
    // One tick at time t against the pairs asked one by one in the same order with the same
    // seed, on the three stations of the fixture; adds what the pairs gave to *added.
    static ::testing::AssertionResult TickGivesThePairs(int model, int t, unsigned seed, int* added) {
        const int groups = model ? kPassengerGroups : 1;
        auto waiting = [&](int i, int j, int g) { return model ? g_stations[i].groupWaiting[g][j] : g_stations[i].waiting[j]; };
        int before[4][4][kPassengerGroups] = {};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                for (int g = 0; g < groups; ++g) before[i][j][g] = waiting(i, j, g);
        model::SeedRandom(seed);
        g_simTime = t;
        PassengerTick();
        model::SeedRandom(seed);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                if (i == j) continue;
                for (int g = 0; g < groups; ++g) {
                    const int n = model ? PassengerArrivalsRouted(i, j, t, g) : PassengerArrivalsConventional(i, j, t);
                    if (n != waiting(i, j, g) - before[i][j][g])
                        return ::testing::AssertionFailure() << model << " " << t << " " << i << "->" << j << ": pairs "
                                                             << n << ", tick " << waiting(i, j, g) - before[i][j][g];
                    *added += n;
                }
            }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(PassengerFlow, DayDemandIsTheTruncatedTrapezoidSum) {
    Point(1, 2, 3600, 100);
    Point(1, 2, 7200, 100);
    RebuildPassengerShares();
    EXPECT_EQ(150, PassengerDemandBetween(1, 2, 1));
    EXPECT_EQ(150, PassengerDemandFrom(1));
    EXPECT_EQ(150, PassengerDemandTo(2));
    EXPECT_EQ(150, PassengerDemandAt(2));
    EXPECT_EQ(0, PassengerDemandTo(1));
    // A general curve is spread by the shares: station 3 takes what 1 -> 2 does not.
    Point(1, 0, 0, 3600);
    Point(1, 0, 3600, 3600);
    RebuildPassengerShares();
    EXPECT_EQ(3600 * g_stations[1].share[3] / 1000, PassengerDemandBetween(1, 3, 1));
    EXPECT_EQ(0, PassengerDemandBetween(1, 3, 0));
}

TEST_F(PassengerFlow, ArrivalsFollowTheCurveBetweenItsPoints) {
    g_useRandom = 0;  // RandomBelow(n) is n / 2: the fraction is rounded
    Point(1, 2, 0, 0);
    Point(1, 2, 3600, 7200);
    Point(1, 2, 7200, 7200);
    RebuildPassengerShares();
    const struct {
        int t, n;
    } cases[] = {{900, 0}, {901, 1}, {1800, 1}, {3599, 2}, {5000, 2}, {7199, 2}, {7200, 0}, {9000, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.n, PassengerArrivalsConventional(1, 2, c.t)) << c.t;
    EXPECT_EQ(0, PassengerArrivalsConventional(2, 1, 1800));
    EXPECT_EQ(0, PassengerArrivalsConventional(1, 1, 1800));
    // The route-search model takes the group's share: 50 % of 2 a second.
    g_passengerSetting.model = 1;
    EXPECT_EQ(1, PassengerArrivalsRouted(1, 2, 5000, 0));
}

TEST_F(PassengerFlow, WideRatesKeepTheirPassengers) {
    g_useRandom = 0;
    // (t - t0) x count passes 2^31 here: 99999 x 40000.
    Point(1, 2, 0, 0);
    Point(1, 2, 100000, 40000);
    RebuildPassengerShares();
    EXPECT_EQ(11, PassengerArrivalsConventional(1, 2, 99999));
    // and through a general curve times a share of 1000
    Point(1, 0, 0, 0);
    Point(1, 0, 100000, 40000);
    RebuildPassengerShares();
    g_stations[1].share[3] = 1000;
    EXPECT_EQ(11, PassengerArrivalsConventional(1, 3, 99999));
    // Times from a file further apart than an int spans.
    Point(2, 1, -2147480000, 0);
    Point(2, 1, 100000, 40000);
    RebuildPassengerShares();
    EXPECT_EQ(11, PassengerArrivalsConventional(2, 1, 99999));
}

TEST_F(PassengerFlow, TickMatchesThePlainSearchOfTheList) {
    model::SeedRandom(99);
    g_useRandom = 1;
    for (int a = 1; a <= 3; ++a)
        for (int b = 0; b <= 3; ++b) {
            if (a == b || (a + b) % 3 == 0) continue;
            for (int k = 0; k < 5; ++k) Point(a, b, k * 20000 + 1000 * a + 300 * b, 500 + 700 * ((a * 7 + b * 3 + k) % 5));
        }
    RebuildPassengerShares();
    for (int g = 0; g < 2; ++g) {
        g_passengerSetting.model = g;
        for (int t = 10000; t < 10600; ++t) {
            for (int a = 1; a <= 3; ++a)
                for (int b = 1; b <= 3; ++b) {
                    const unsigned seed = static_cast<unsigned>(t * 31 + a * 7 + b);
                    const int group = g ? (t + a) % kPassengerGroups : -1;
                    model::SeedRandom(seed);
                    const int expected = plain::Arrivals(a, b, t, group, g_stations[a].share[b], 0, 0, 0);
                    model::SeedRandom(seed);
                    const int got = g ? PassengerArrivalsRouted(a, b, t, group) : PassengerArrivalsConventional(a, b, t);
                    ASSERT_EQ(expected, got) << t << " " << a << "->" << b;
                }
        }
    }
    // time running backwards (a rollback) finds its points again
    EXPECT_EQ(plain::Arrivals(1, 2, 500, -1, g_stations[1].share[2], 0, 0, 0) >= 0, true);
    g_passengerSetting.model = 0;
    model::SeedRandom(5);
    const int back = PassengerArrivalsConventional(1, 2, 500);
    model::SeedRandom(5);
    EXPECT_EQ(plain::Arrivals(1, 2, 500, -1, g_stations[1].share[2], 0, 0, 0), back);
}

// The tick brackets an origin's curve to everywhere once for all its destinations: what it adds
// is what the pairs give asked one by one in the same order, with own curves, general curves
// and own curves of zeros (which fall back to the general one) mixed, in both models.
TEST_F(PassengerFlow, TheTickGivesWhatThePairsGiveOneByOne) {
    g_useRandom = 1;
    for (int k = 0; k < 6; ++k) {
        Point(1, 0, k * 3000, 20000 + 9000 * (k % 3));
        Point(1, 2, k * 3000 + 100, 30000 * (k % 2));
        Point(2, 0, k * 2500, 15000 + 4000 * k);
        Point(2, 3, k * 2500, 0);
        Point(3, 1, k * 4000 + 50, 25000);
    }
    RebuildPassengerShares();
    for (int model = 0; model < 2; ++model) {
        EmptyStations();
        g_passengerSetting.model = model;
        int added = 0;
        for (int t = 4000; t < 9000; t += 7) {
            ASSERT_TRUE(TickGivesThePairs(model, t, static_cast<unsigned>(t * 13 + model), &added));
        }
        EXPECT_GT(added, 100) << model;
    }
}

// An origin without curves of its own and past the end of its curve to everywhere is passed
// over by the tick: after each edit of the demand list the tick still gives what the pairs give
// one by one, whichever origins the edit wakes or leaves quiet, and whichever pairs of its own
// an origin has by then.
TEST_F(PassengerFlow, TheTickFollowsEditsOfTheDemandList) {
    g_useRandom = 1;
    struct Edit {
        const char* name;
        Passenger points[2];
        bool some;  // passengers expected somewhere
    };
    const Edit edits[] = {
        {"only 1 to everywhere, ended before the ticks", {{1, 0, 1000, 30000}, {1, 0, 2000, 30000}}, false},
        {"2 to 3 of its own", {{2, 3, 0, 40000}, {2, 3, 20000, 40000}}, true},
        {"3 to 1 of zeros only", {{3, 1, 0, 0}, {3, 1, 20000, 0}}, true},
        {"3 to everywhere", {{3, 0, 0, 30000}, {3, 0, 20000, 30000}}, true},
        {"1 to everywhere again, later", {{1, 0, 15000, 30000}, {1, 0, 19000, 30000}}, true},
        {"2 to 1 of its own besides 2 to 3", {{2, 1, 0, 40000}, {2, 1, 20000, 40000}}, true},
    };
    for (int model = 0; model < 2; ++model) {
        ResetPassengerDemands();
        g_passengerSetting.model = model;
        int t = 5000;
        for (const Edit& e : edits) {
            SCOPED_TRACE(e.name);
            for (const Passenger& p : e.points) Point(p.fromStation, p.toStation, p.time, p.count);
            RebuildPassengerShares();
            EmptyStations();
            int added = 0;
            for (int k = 0; k < 200; ++k, t += 3) {
                ASSERT_TRUE(TickGivesThePairs(model, t, static_cast<unsigned>(t * 17 + model), &added));
            }
            EXPECT_EQ(e.some, added > 0) << model;
        }
    }
}

TEST_F(PassengerFlow, TheTickAddsToWaitingAndTotalsAndNothingWhenOff) {
    g_useRandom = 0;
    Point(1, 2, 0, 7200);
    Point(1, 2, 100800, 7200);
    RebuildPassengerShares();
    g_simTime = 20000;
    PassengerTick();
    EXPECT_EQ(2, g_stations[1].waiting[2]);
    EXPECT_EQ(2, g_stations[1].waitingTotal);
    EXPECT_EQ(2, g_stations[1].generatedTotal);
    g_passengerOff = 1;
    PassengerTick();
    EXPECT_EQ(2, g_stations[1].waitingTotal);
}

// A surge factor typed into the disruption dialog or read from a file may be any int: a negative
// one brings nobody instead of taking passengers away, a huge one fills the station up to the end
// of the int range without wrapping round.
TEST_F(PassengerFlow, SurgeFactorsOfAnyIntKeepTheWaitingCountsInRange) {
    g_useRandom = 0;
    Point(1, 2, 0, 7200);
    Point(1, 2, 100800, 7200);
    RebuildPassengerShares();
    AllocAccidentList(g_accidentStations, g_accidentStationCount, g_accidentStationCapacity, 1);
    g_accidentStations[1].station = 1;
    Station& st = g_stations[1];
    st.surgeMark = 1;
    const std::pair<int, int> cases[] = {{-5, 0}, {INT_MAX, INT_MAX}, {3, 6}};
    for (auto [factor, waiting] : cases) {
        SCOPED_TRACE(factor);
        g_accidentStations[1].surgeFactor = factor;
        st.waiting[2] = st.waitingTotal = st.generatedTotal = 0;
        g_simTime = 20000;
        PassengerTick();
        if (factor == INT_MAX) PassengerTick();  // the second second would wrap
        EXPECT_EQ(waiting, st.waiting[2]);
        EXPECT_EQ(waiting, st.waitingTotal);
        EXPECT_EQ(waiting, st.generatedTotal);
    }
    st.surgeMark = 0;
    FreeAccidentTargetList(g_accidentStations, g_accidentStationCapacity);
    g_accidentStationCount = 0;
}

// The random sources with wide station figures: 65536 x 65536 is 2^32, which a 32-bit product
// takes for 0.
// Hourly figures of a damaged file near the end of the int range: the product of two figures and
// a group's share leaves 64 bits, and the divisor it makes must not wrap to a negative number
// (which gave nobody) but stay the large divisor that makes a passenger come every second.
TEST_F(PassengerFlow, HourFiguresAtTheEndOfTheIntRangeStillMakePassengers) {
    const PassengerSetting kept = g_passengerSetting;
    g_useRandom = 0;
    g_spGraph = 0;
    g_spHour = 1;
    g_passengerSetting.model = 1;
    for (int& rate : g_passengerSetting.behaviorRate) rate = 100;
    g_stations[1].passengerParam1 = g_stations[2].passengerParam1 = 2000000000;
    g_hourFigureTotal = INT_MAX;
    g_simTime = 20000;
    PassengerTick();
    for (int g = 0; g < kPassengerGroups; ++g) {
        EXPECT_EQ(1, g_stations[1].groupWaiting[g][2]) << g;
        EXPECT_EQ(1, g_stations[2].groupWaiting[g][1]) << g;
    }
    g_passengerSetting = kept;
}

// The totals of the stations' figures are taken at the start; figures from a file may be any int.
TEST_F(PassengerFlow, TheFigureTotalsOfStationsAtTheEndOfTheIntRangeDoNotWrap) {
    for (int s : {1, 2}) {
        g_stations[s].passengerParam1 = INT_MAX;
        g_stations[s].passengerParam2 = INT_MAX;
    }
    ResetRunStatistics();
    std::int64_t hour = 0, train = 0;
    for (int s = 1; IsStationIndex(s); ++s) {
        hour += g_stations[s].passengerParam1;
        train += g_stations[s].passengerParam2;
    }
    EXPECT_GT(hour, INT_MAX);
    EXPECT_EQ(hour, g_hourFigureTotal);
    EXPECT_EQ(train, g_trainFigureTotal);
}

TEST_F(PassengerFlow, HourAndTrainFiguresUseWideProducts) {
    g_useRandom = 0;
    g_spGraph = 0;
    g_spHour = 1;
    g_stations[1].passengerParam1 = g_stations[2].passengerParam1 = 65536;
    g_hourFigureTotal = 2 * 65536;
    g_simTime = 20000;
    PassengerTick();
    EXPECT_EQ(1, g_stations[1].waiting[2]);
    EXPECT_EQ(1, g_stations[2].waiting[1]);
    EXPECT_EQ(0, g_stations[1].waiting[3]);  // station 3 has no figure
    // Small figures make the divisor large: nobody comes without randomness.
    g_stations[1].passengerParam1 = g_stations[2].passengerParam1 = 10;
    g_hourFigureTotal = 20;
    PassengerTick();
    EXPECT_EQ(1, g_stations[1].waiting[2]);
    // The route-search model: x = share x h x h x f / 100, per group.
    EmptyStations();
    g_passengerSetting.model = 1;
    g_stations[1].passengerParam1 = g_stations[2].passengerParam1 = 65536;
    g_hourFigureTotal = 2 * 65536;
    PassengerTick();
    for (int g = 0; g < kPassengerGroups; ++g) EXPECT_EQ(1, g_stations[1].groupWaiting[g][2]) << g;

    // Per train: a train of the first start that left station 1 within ten minutes.
    EmptyStations();
    g_passengerSetting.model = 0;
    g_spHour = 0;
    g_spTrain = 1;
    const int d = simtest::AddDiagram("1", {{PlatformRail(1), 20000, DEV_DEPARTURE},
                                            {PlatformRail(2), 20300, DEV_DEPARTURE},
                                            {PlatformRail(3), 20600, DEV_ARRIVAL}});
    g_diagrams[d].unit = 1;
    g_initialDiagrams = g_diagrams;
    g_initialDiagramCount = g_diagramCount;
    g_stations[1].passengerParam2 = g_stations[2].passengerParam2 = 65536;
    g_stations[3].passengerParam2 = 0;
    g_trainFigureTotal = 2 * 65536;
    g_simTime = 20100;
    const int before = g_stations[1].waiting[2];
    PassengerTick();
    EXPECT_EQ(before + 1, g_stations[1].waiting[2]);
    EXPECT_EQ(0, g_stations[1].waiting[3]);
    g_simTime = 20601;  // more than ten minutes since
    PassengerTick();
    EXPECT_EQ(before + 1, g_stations[1].waiting[2]);
    g_initialDiagrams = nullptr;
    g_initialDiagramCount = 0;
}

// A train standing at station 2 in the middle of its run from 1 to 3.
class Exchange : public PassengerFlow {
protected:
    void SetUp() override {
        PassengerFlow::SetUp();
        d_ = simtest::AddDiagram("1", {{PlatformRail(1), 21600, DEV_DEPARTURE},
                                       {PlatformRail(2), 21900, DEV_DEPARTURE},
                                       {PlatformRail(3), 22200, DEV_ARRIVAL}});
        t_ = simtest::AddTrain(d_, PlatformRail(2));
        simtest::Settle();
        Train& t = g_trains[t_];
        t.event = &g_diagrams[d_].events[1];
        t.state = kStateBoarding;
        g_simTime = 21800;
        ConventionalRoutesFrom(2);
        g_useRandom = 0;
    }
    Train& T() { return g_trains[t_]; }
    int d_ = 0, t_ = 0;
};

TEST_F(Exchange, AlightingThenBoardingToTheRoutesTrain) {
    ASSERT_EQ(d_, g_stations[2].nextDiagram[3]);
    // The door rate n a second, drawn between n and 2n: without randomness 3n/2.
    const int n = T().doorCount * T().doorWidth / 500 * 3 / 2;
    ASSERT_GT(n, 2);
    T().stationPassengers[2] = n + 5;
    T().onBoard = n + 5;
    g_stations[2].waiting[3] = 2 * n;
    g_stations[2].waitingTotal = 2 * n;
    EXPECT_EQ(0, ExchangePassengers(t_));  // 5 still to alight
    EXPECT_EQ(5, T().stationPassengers[2]);
    EXPECT_EQ(n, g_stations[2].alightedTotal);
    EXPECT_EQ(1, ExchangePassengers(t_));
    EXPECT_EQ(0, T().onBoard);
    // Boarding: as many a second from the waiting for the train's stops.
    T().state = kStateReady;
    EXPECT_EQ(1, ExchangePassengers(t_));
    EXPECT_EQ(n, T().stationPassengers[3]);
    EXPECT_EQ(n, g_stations[2].waiting[3]);
    EXPECT_EQ(n * 100 / T().capacity, T().loadPercent);
    // In the bell the rest keeps the train while more than 10 wait.
    T().state = kStateBell;
    g_stations[2].waiting[3] = 2 * n;
    EXPECT_EQ(0, ExchangePassengers(t_));
}

TEST_F(Exchange, AFullTrainBoardsNobodyAndLeavesThemWaiting) {
    T().onBoard = T().capacity * T().maxLoadPercent / 100;
    T().loadPercent = T().maxLoadPercent;
    g_stations[2].waiting[3] = 50;
    T().state = kStateBell;
    EXPECT_EQ(0, ExchangePassengers(t_));
    EXPECT_EQ(50, g_stations[2].waiting[3]);
}

TEST_F(Exchange, TicketsAtAnUnmannedStationSlowTheAlighting) {
    g_stations[2].scale = 1;
    T().stationPassengers[2] = 100;
    T().onBoard = 100;
    ExchangePassengers(t_);
    // crew 1: k = 2, m = door width x 2 / 1000, drawn between m and 2m
    const int m = T().doorWidth * 2 / 1000 * 3 / 2;
    EXPECT_EQ(100 - m, T().stationPassengers[2]);
}

TEST_F(Exchange, ChangingTrainsAlightsToTheStationWhenAnotherTrainRunsTheRoute) {
    const int other = simtest::AddDiagram("2", {{PlatformRail(2), 22000, DEV_DEPARTURE},
                                                {PlatformRail(3), 22300, DEV_ARRIVAL}});
    simtest::AddTrain(other, PlatformRail(1), 10);
    g_stations[2].nextDiagram[3] = other;
    T().stationPassengers[3] = 4;
    T().onBoard = 4;
    EXPECT_EQ(1, ExchangePassengers(t_));
    EXPECT_EQ(0, T().stationPassengers[3]);
    EXPECT_EQ(4, g_stations[2].waiting[3]);
    EXPECT_EQ(4, g_stations[2].waitingTotal);
}

// The model switched during a run (or a rollback to the other model's counts): the passengers
// of the other model's arrays go over to the model in use at the next second, and the riders
// for this station alight there.
TEST_F(Exchange, PassengersOfTheOtherModelGoOverToTheModelInUse) {
    const int rates[kPassengerGroups] = {50, 20, 20, 10};
    for (int g = 0; g < kPassengerGroups; ++g) g_passengerSetting.behaviorRate[g] = rates[g];
    struct {
        int routed;  // the model switched to
    } cases[] = {{1}, {0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.routed);
        Station& st = g_stations[2];
        // Under the other model: 2 riding for this station, 3 for station 3, 21 waiting here for 3.
        if (c.routed) {
            T().stationPassengers[2] = 2;
            T().stationPassengers[3] = 3;
            st.waiting[3] = 21;
        } else {
            T().groupPassengers[1][2] = 2;
            T().groupPassengers[0][3] = 1;
            T().groupPassengers[3][3] = 2;
            st.groupWaiting[0][3] = 11;
            st.groupWaiting[2][3] = 10;
        }
        T().onBoard = 5;
        st.waitingTotal = 21;
        st.alightedTotal = 0;
        T().state = kStateBoarding;
        g_passengerSetting.model = c.routed;
        PassengerTick();
        ExchangePassengers(t_);
        EXPECT_EQ(2, st.alightedTotal);
        EXPECT_EQ(3, T().onBoard);
        EXPECT_EQ(21, st.waitingTotal);
        int riding = 0, waiting = 0;
        if (c.routed) {
            for (int g = 0; g < kPassengerGroups; ++g) {
                riding += T().groupPassengers[g][3];
                waiting += st.groupWaiting[g][3];
                EXPECT_EQ(0, T().groupPassengers[g][2]) << g;
            }
            // 21 by the shares 50/20/20/10: 4, 4 and 2, and the rest to the first group.
            EXPECT_EQ(11, st.groupWaiting[0][3]);
            EXPECT_EQ(4, st.groupWaiting[1][3]);
            EXPECT_EQ(2, st.groupWaiting[3][3]);
            EXPECT_EQ(0, st.waiting[3]);
            EXPECT_EQ(0, T().stationPassengers[3]);
        } else {
            riding = T().stationPassengers[3];
            waiting = st.waiting[3];
            EXPECT_EQ(0, T().stationPassengers[2]);
            for (int g = 0; g < kPassengerGroups; ++g) {
                EXPECT_EQ(0, st.groupWaiting[g][3]) << g;
                EXPECT_EQ(0, T().groupPassengers[g][3]) << g;
            }
        }
        EXPECT_EQ(3, riding);
        EXPECT_EQ(21, waiting);
        // Empty again for the other case.
        T().stationPassengers[3] = 0;
        st.waiting[3] = 0;
        for (int g = 0; g < kPassengerGroups; ++g) T().groupPassengers[g][3] = st.groupWaiting[g][3] = 0;
    }
}

// The hand-over waits for a switch of the model or a clock set elsewhere than the next second:
// a rollback to counts taken under the other model, with the model as it was, hands them over.
TEST_F(Exchange, ARollbackToTheOtherModelsCountsHandsThemOver) {
    Station& st = g_stations[2];
    g_passengerSetting.model = 0;
    g_simTime = 22000;
    PassengerTick();
    ++g_simTime;
    PassengerTick();
    // Restored under the route-search model, at an earlier second.
    st.groupWaiting[0][3] = 7;
    st.waitingTotal = 7;
    g_simTime = 21500;
    PassengerTick();
    EXPECT_EQ(0, st.groupWaiting[0][3]);
    EXPECT_EQ(7, st.waiting[3]);
}

// A late train standing at its stop, its route table searched in its step before its delay was
// brought up to the second (the departure bell): its riders for station 3 stay aboard instead of
// being sent to wait for a later train, and so stay off the platform's count.
TEST_F(Exchange, RidersOfALateTrainStayAboardForItsLaterStops) {
    const int other = simtest::AddDiagram("2", {{PlatformRail(2), 22100, DEV_DEPARTURE},
                                                {PlatformRail(3), 22400, DEV_ARRIVAL}});
    simtest::AddTrain(other, PlatformRail(1), 10);
    passenger::LiveTimetable(true);
    g_passengerSetting.model = 1;
    g_simTime = 22000;
    T().delay = 22000 - 21900 - 1;  // as the last second left it
    for (int g = 0; g < kPassengerGroups; ++g)
        SearchPassengerRoutes(T().groupRoutes[g], g, 2, t_, g_simTime, 1, g_diagrams, g_diagramCount);
    EXPECT_EQ(d_, T().groupRoutes[0][3].diagram);
    T().groupPassengers[0][3] = 4;
    T().onBoard = 4;
    T().state = kStateSignalWait;
    ExchangePassengers(t_);
    EXPECT_EQ(4, T().groupPassengers[0][3]);
    EXPECT_EQ(0, g_stations[2].groupWaiting[0][3]);
    EXPECT_EQ(0, g_stations[2].waitingTotal);
}

TEST_F(Exchange, NothingHappensWhilePassengersAreOff) {
    g_passengerOff = 1;
    T().stationPassengers[2] = 10;
    T().onBoard = 10;
    T().loadPercent = 0;
    EXPECT_EQ(1, ExchangePassengers(t_));
    EXPECT_EQ(10, T().stationPassengers[2]);
    EXPECT_EQ(0, T().loadPercent);
}

TEST_F(Exchange, ATrainWithoutCapacityReadsAsEmpty) {
    T().capacity = 0;
    T().onBoard = 30;
    T().state = kStateReady;
    EXPECT_EQ(1, ExchangePassengers(t_));
    EXPECT_EQ(0, T().loadPercent);
}

// A train standing at station 6 of 12, in the middle of its run, for the passes over every
// destination: they visit the destinations in order, the station itself passed over, wherever
// the counts lie among the twelve.
class LongLine : public PassengerFlow {
protected:
    void SetUp() override {
        simtest::SimTest::SetUp();
        simtest::LinePlan plan;
        plan.stations = 12;
        simtest::BuildLine(plan);
        ResetPassengerDemands();
        g_spGraph = 1;
        g_spHour = g_spTrain = 0;
        g_passengerOff = 0;
        g_passengerSetting.model = 0;
        d_ = simtest::AddDiagram("1", {{PlatformRail(1), 21600, DEV_DEPARTURE},  {PlatformRail(2), 21700, DEV_DEPARTURE},
                                       {PlatformRail(3), 21800, DEV_DEPARTURE},  {PlatformRail(4), 21900, DEV_DEPARTURE},
                                       {PlatformRail(5), 22000, DEV_DEPARTURE},  {PlatformRail(6), 22100, DEV_DEPARTURE},
                                       {PlatformRail(7), 22200, DEV_DEPARTURE},  {PlatformRail(8), 22300, DEV_DEPARTURE},
                                       {PlatformRail(9), 22400, DEV_DEPARTURE},  {PlatformRail(10), 22500, DEV_DEPARTURE},
                                       {PlatformRail(11), 22600, DEV_DEPARTURE}, {PlatformRail(12), 22700, DEV_ARRIVAL}});
        t_ = simtest::AddTrain(d_, PlatformRail(6));
        other_ = simtest::AddDiagram("2", {{PlatformRail(6), 22150, DEV_DEPARTURE}, {PlatformRail(12), 22800, DEV_ARRIVAL}});
        simtest::AddTrain(other_, PlatformRail(1), 10);
        simtest::Settle();
        Train& t = g_trains[t_];
        t.event = &g_diagrams[d_].events[5];
        t.state = kStateReady;
        g_simTime = 22050;
        g_useRandom = 0;
        EmptyStations();
        ASSERT_GE(t.stationSlots, 13);
    }
    Train& T() { return g_trains[t_]; }
    int d_ = 0, t_ = 0, other_ = 0;
};

TEST_F(LongLine, BoardingAndChangingVisitTheDestinationsInOrder) {
    const int n = T().doorCount * T().doorWidth / 500 * 3 / 2;  // boarded a second, and the room to change
    ASSERT_GE(n, 10);
    enum { kNone, kThis, kOther };  // the first train of the destination's route
    struct Case {
        const char* name;
        int first[13];     // per destination
        int waiting[13];   // before, at station 6
        int riding[13];    // before, aboard
        int waitingAfter[13];
        int ridingAfter[13];
    };
    const int m = n - 1;
    const Case cases[] = {
        {"boarding in every block, not for station 6 nor without the route",
         {0, kNone, kThis, kNone, kThis, kThis, kThis, kThis, kThis, kNone, kThis, kNone, kThis},
         {0, 0, 3, 1, 0, 1, 4, 1, 2, 0, 2, 0, 1},
         {0},
         {0, 0, 0, 1, 0, 0, 4, 0, 0, 0, 0, 0, 0},
         {0, 0, 3, 0, 0, 1, 0, 1, 2, 0, 2, 0, 1}},
        {"the doors fill up: the earlier destinations first",
         {0, kNone, kNone, kNone, kNone, kNone, kNone, kThis, kNone, kNone, kNone, kThis, kThis},
         {0, 0, 0, 0, 0, 0, 0, m, 0, 0, 0, 5, 3},
         {0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3},
         {0, 0, 0, 0, 0, 0, 0, m, 0, 0, 0, 1, 0}},
        {"only the last destination",
         {0, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kThis},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
         {0},
         {0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
        {"changing to the other train where it runs the route, in every block",
         {0, kOther, kNone, kOther, kThis, kNone, kOther, kOther, kThis, kNone, kNone, kOther, kOther},
         {0},
         {0, 1, 2, 1, 1, 0, 3, 2, 1, 0, 0, 1, 3},
         {0, 1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 3},
         {0, 0, 2, 0, 1, 0, 3, 0, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station& st = g_stations[6];
        int aboard = 0, waitingTotal = 0;
        for (int j = 1; j <= 12; ++j) {
            st.nextDiagram[j] = c.first[j] == kThis ? d_ : c.first[j] == kOther ? other_ : 0;
            st.waiting[j] = c.waiting[j];
            T().stationPassengers[j] = c.riding[j];
            aboard += c.riding[j];
            waitingTotal += c.waiting[j];
        }
        T().onBoard = aboard;
        T().loadPercent = 0;
        st.waitingTotal = waitingTotal;
        ExchangePassengers(t_);
        int aboardAfter = 0, waitingAfter = 0;
        for (int j = 1; j <= 12; ++j) {
            EXPECT_EQ(c.waitingAfter[j], st.waiting[j]) << j;
            EXPECT_EQ(c.ridingAfter[j], T().stationPassengers[j]) << j;
            aboardAfter += c.ridingAfter[j];
            waitingAfter += c.waitingAfter[j];
        }
        EXPECT_EQ(aboardAfter, T().onBoard);
        EXPECT_EQ(waitingAfter, st.waitingTotal);
    }
}

// An origin that brings nobody this second (no demand at all) still plans its routes again when
// the planned first train to a destination has left, whichever destination it is; its own
// station's entry does not count.
TEST_F(LongLine, AQuietOriginPlansAgainWhereTheFirstTrainHasLeft) {
    struct {
        int left[2];  // destinations whose planned first train has left, 0 none
        bool again;
    } cases[] = {{{0, 0}, false}, {{6, 0}, false}, {{1, 0}, true},  {{4, 0}, true},  {{5, 0}, true},
                 {{7, 0}, true},  {{11, 0}, true}, {{12, 0}, true}, {{6, 11}, true}, {{6, 12}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left[0] << " " << c.left[1]);
        Station& st = g_stations[6];
        for (int b = 1; b <= 12; ++b) {
            st.firstLegDiagram[b] = d_;
            st.firstLegBoarding[b] = g_simTime + 100;
            st.plannedArrival[b] = 30000 + b;
        }
        for (int b : c.left)
            if (b) st.firstLegBoarding[b] = g_simTime - 1;
        PassengerTick();
        // Planned again from now: every entry found afresh, none from the old table.
        EXPECT_EQ(c.again, st.plannedArrival[2] != 30002);
        if (c.again) {
            for (int b = 1; b <= 12; ++b) EXPECT_GE(st.firstLegBoarding[b], g_simTime) << b;
        }
        ++g_simTime;
    }
}

// Inside a quiet stretch the tick keeps each origin's earliest planned boarding, and the planned
// searches renew it: second by second, with the legs due before, inside or after the span and
// with plans from now between the ticks (which can bring the earliest boarding forward), the
// planned legs of every station are those of the same seconds outside a stretch, and the check
// finds nothing kept that the arrays do not hold. A write of the legs by anything else inside a
// stretch is counted by the check, which goes by the arrays, as the tick does outside one.
TEST_F(LongLine, KeptEarliestPlannedBoardingsFollowThePlans) {
    g_initialDiagrams = g_diagrams;
    g_initialDiagramCount = g_diagramCount;
    struct Case {
        int boarding;  // of every leg of station 6 at the start
        int planAt;    // a plan of station 6 from now before this second's tick, 0 none
    };
    const Case cases[] = {{22040, 0}, {22180, 0}, {22180, 22060}, {22300, 22120}, {INT_MAX - 1, 22101}, {22070, 22160}};
    auto run = [&](const Case& c, bool stretch) {
        std::unique_ptr<QuietStretch> quiet;
        if (stretch) quiet = std::make_unique<QuietStretch>();
        EmptyStations();
        for (int a = 1; a <= 12; ++a)
            for (int b = 1; b <= 12; ++b) {
                Station& st = g_stations[a];
                st.firstLegDiagram[b] = a == 6 ? d_ : 0;
                st.firstLegBoarding[b] = a == 6 ? c.boarding : 0;
                st.plannedArrival[b] = a == 6 ? 30000 + b : INT_MAX;
            }
        std::vector<int> legs;
        for (g_simTime = 22050; g_simTime < 22400; ++g_simTime) {
            if (g_simTime == c.planAt) ConventionalRoutesFromInitial(6);
            PassengerTick();
            for (int a = 1; a <= 12; ++a)
                for (int b = 1; b <= 12; ++b) {
                    const Station& st = g_stations[a];
                    legs.insert(legs.end(), {st.firstLegDiagram[b], st.firstLegBoarding[b], st.plannedArrival[b]});
                }
        }
        return legs;
    };
    CheckKeptPlannedLegs(true);
    const unsigned long long missed = KeptPlannedLegMisses();
    int plans = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.boarding << " " << c.planAt);
        const std::vector<int> outside = run(c, false);
        EXPECT_EQ(outside, run(c, true));
        plans += outside[3 * 12 * 5 + 3 * 1 + 2] != 30002;  // station 6 planned again in the first second
    }
    EXPECT_EQ(missed, KeptPlannedLegMisses());
    EXPECT_EQ(1, plans);
    // Written behind the searches' back: the check finds the leg due.
    for (const bool stretch : {false, true}) {
        SCOPED_TRACE(stretch);
        std::unique_ptr<QuietStretch> quiet;
        if (stretch) quiet = std::make_unique<QuietStretch>();
        Station& st = g_stations[6];
        for (int b = 1; b <= 12; ++b) {
            st.firstLegDiagram[b] = d_;
            st.firstLegBoarding[b] = 23000;
            st.plannedArrival[b] = 30000 + b;
        }
        g_simTime = 22050;
        PassengerTick();
        EXPECT_EQ(30002, st.plannedArrival[2]);
        st.firstLegBoarding[4] = g_simTime;
        ++g_simTime;
        const unsigned long long before = KeptPlannedLegMisses();
        PassengerTick();
        EXPECT_NE(30002, st.plannedArrival[2]);
        EXPECT_EQ(before + (stretch ? 1 : 0), KeptPlannedLegMisses());
    }
    CheckKeptPlannedLegs(false);
    g_initialDiagrams = nullptr;
    g_initialDiagramCount = 0;
}

// An origin with a curve to everywhere takes the rate once for all its destinations: with
// planned trips faster and slower than the average, with and without a pair of its own, and
// with plans again from now at any destination (which change the planned trips of the pairs
// after it), the tick still adds what the pairs give asked one by one, from the same plans, in
// the same order and draws.
TEST_F(LongLine, TheTickGivesWhatThePairsGiveWithPlannedTripsAndPlansAgain) {
    g_useRandom = 1;
    constexpr int kStations = 12;
    struct Plan {
        int diagram[kStations + 1], boarding[kStations + 1], arrival[kStations + 1];
    };
    auto take = [](Plan* p) {
        for (int b = 1; b <= kStations; ++b) {
            const Station& st = g_stations[6];
            p->diagram[b] = st.firstLegDiagram[b];
            p->boarding[b] = st.firstLegBoarding[b];
            p->arrival[b] = st.plannedArrival[b];
        }
    };
    auto put = [](const Plan& p) {
        Station& st = g_stations[6];
        for (int b = 1; b <= kStations; ++b) {
            st.firstLegDiagram[b] = p.diagram[b];
            st.firstLegBoarding[b] = p.boarding[b];
            st.plannedArrival[b] = p.arrival[b];
        }
    };
    for (const bool ownPair : {false, true}) {
        SCOPED_TRACE(ownPair ? "with 6 to 9 of its own" : "only the curve to everywhere");
        ResetPassengerDemands();
        Point(6, 0, 0, 40000);
        Point(6, 0, 100800, 90000);
        if (ownPair) {
            Point(6, 9, 0, 20000);
            Point(6, 9, 100800, 20000);
        }
        RebuildPassengerShares();
        g_simTime = 22050;
        const int left[] = {0, 1, 4, 6, 7, 9, 12};  // the destination whose planned first train has left, 0 none
        int added = 0, again = 0;
        for (int l : left) {
            SCOPED_TRACE(l);
            for (int k = 0; k < 40; ++k, g_simTime += 11) {
                Station& st = g_stations[6];
                for (int b = 1; b <= kStations; ++b) {
                    st.travelTime[b] = b % 4 == 0 ? 0 : 300 + 90 * b;
                    st.firstLegDiagram[b] = b % 5 == 0 ? 0 : d_;
                    st.firstLegBoarding[b] = g_simTime + 100;
                    st.plannedArrival[b] = g_simTime + 150 + (b % 3) * 400 + 60 * b;
                }
                if (l) st.firstLegBoarding[l] = g_simTime - 1;
                Plan before;
                take(&before);
                int was[kStations + 1];
                for (int b = 1; b <= kStations; ++b) was[b] = st.waiting[b];
                const unsigned seed = static_cast<unsigned>(g_simTime * 7 + l);
                model::SeedRandom(seed);
                PassengerTick();
                int ticked[kStations + 1];
                for (int b = 1; b <= kStations; ++b) ticked[b] = st.waiting[b] - was[b];
                if (st.plannedArrival[2] != before.arrival[2]) ++again;
                put(before);
                model::SeedRandom(seed);
                for (int i = 1; i <= kStations; ++i)
                    for (int b = 1; b <= kStations; ++b) {
                        if (i == b) continue;
                        const int n = PassengerArrivalsConventional(i, b, g_simTime);
                        if (i != 6) {
                            ASSERT_EQ(0, n) << i << "->" << b;
                            continue;
                        }
                        ASSERT_EQ(n, ticked[b]) << g_simTime << " 6->" << b;
                        added += n;
                    }
            }
        }
        EXPECT_GT(added, 100);
        // Every case but "none" and the origin's own entry planned again.
        EXPECT_EQ(40 * 5, again);
    }
}

// A train standing at station 20 of 40, for the scans over every destination that test many
// counts at a time: whichever destination holds the count, wherever it lies among the blocks
// the scans take, it is found, and the others are not.
class WideLine : public PassengerFlow {
protected:
    static constexpr int kStations = 40;
    static constexpr int kHere = 20;
    void SetUp() override {
        SetUpLine(kStations);
        d_ = simtest::AddDiagram("1", {{PlatformRail(1), 21600, DEV_DEPARTURE}, {PlatformRail(kStations), 30000, DEV_ARRIVAL}});
        Diagram& dg = g_diagrams[d_];
        EnsureDEventList(&dg, kStations + 4);
        for (int s = 1; s <= kStations; ++s)
            dg.events[s - 1] = DEvent{PlatformRail(s), 21600 + 100 * (s - 1), s < kStations ? DEV_DEPARTURE : DEV_ARRIVAL};
        dg.events[kStations] = DEvent{PlatformRail(kStations), 21600 + 100 * (kStations - 1), DEV_END};
        UpdateDiagramTimeSpan(&dg);
        t_ = simtest::AddTrain(d_, PlatformRail(kHere));
        other_ = simtest::AddDiagram("2", {{PlatformRail(kHere), 23550, DEV_DEPARTURE}, {PlatformRail(kStations), 26000, DEV_ARRIVAL}});
        simtest::AddTrain(other_, PlatformRail(1), 10);
        simtest::Settle();
        Train& t = g_trains[t_];
        t.event = &g_diagrams[d_].events[kHere - 1];
        t.state = kStateReady;
        g_simTime = 21600 + 100 * (kHere - 1) - 50;
        g_useRandom = 0;
        EmptyStations();
        ASSERT_GE(t.stationSlots, kStations + 1);
    }
    Train& T() { return g_trains[t_]; }
    int d_ = 0, t_ = 0, other_ = 0;
};

TEST_F(WideLine, BoardingAndChangingFindTheCountsOfEveryDestination) {
    Station& st = g_stations[kHere];
    for (int j = 1; j <= kStations; ++j) {
        if (j == kHere) continue;
        SCOPED_TRACE(j);
        const int mirror = kStations + 1 - j;  // a second count, in another block
        for (int b = 1; b <= kStations; ++b) {
            st.waiting[b] = 0;
            T().stationPassengers[b] = 0;
        }
        // Boarding: everyone's route starts with this train.
        for (int b = 1; b <= kStations; ++b) st.nextDiagram[b] = d_;
        st.waiting[j] = 1;
        if (mirror != j && mirror != kHere) st.waiting[mirror] = 2;
        st.waitingTotal = st.waiting[j] + st.waiting[mirror];
        T().onBoard = 0;
        T().loadPercent = 0;
        ExchangePassengers(t_);
        for (int b = 1; b <= kStations; ++b) {
            const int expected = b == j ? 1 : b == mirror && mirror != kHere ? 2 : 0;
            EXPECT_EQ(expected, T().stationPassengers[b]) << b;
            EXPECT_EQ(0, st.waiting[b]) << b;
        }
        // Changing: the riders for j go over to the other train's route.
        for (int b = 1; b <= kStations; ++b) {
            st.nextDiagram[b] = b == j ? other_ : d_;
            T().stationPassengers[b] = 0;
        }
        T().stationPassengers[j] = 3;
        T().onBoard = 3;
        st.waitingTotal = 0;
        ExchangePassengers(t_);
        for (int b = 1; b <= kStations; ++b) {
            EXPECT_EQ(b == j ? 3 : 0, st.waiting[b]) << b;
            EXPECT_EQ(0, T().stationPassengers[b]) << b;
        }
    }
}

// Counts below zero (a file may hold them) are no riders: the scans pass over every block of
// them, and only the one positive count, wherever it lies, changes trains.
TEST_F(WideLine, ChangingPassesOverNegativeCountsInEveryBlock) {
    Station& st = g_stations[kHere];
    for (int j = 1; j <= kStations; ++j) {
        if (j == kHere) continue;
        SCOPED_TRACE(j);
        for (int b = 1; b <= kStations; ++b) {
            st.waiting[b] = 0;
            st.nextDiagram[b] = other_;
            T().stationPassengers[b] = b == j ? 3 : -1 - b;
        }
        T().onBoard = 3;
        T().loadPercent = 0;
        st.waitingTotal = 0;
        ExchangePassengers(t_);
        for (int b = 1; b <= kStations; ++b) {
            EXPECT_EQ(b == j ? 3 : 0, st.waiting[b]) << b;
            EXPECT_EQ(b == j ? 0 : -1 - b, T().stationPassengers[b]) << b;
        }
        EXPECT_EQ(3, st.waitingTotal);
    }
}

TEST_F(WideLine, AQuietOriginPlansAgainWhereverTheFirstTrainHasLeft) {
    Station& st = g_stations[kHere];
    for (int l = 0; l <= kStations; ++l) {
        SCOPED_TRACE(l);
        for (int b = 1; b <= kStations; ++b) {
            st.firstLegDiagram[b] = d_;
            st.firstLegBoarding[b] = g_simTime + 100;
            st.plannedArrival[b] = 30000 + b;
        }
        if (l) st.firstLegBoarding[l] = g_simTime - 1;
        PassengerTick();
        // Planned again from now: station 1 lies behind the train, and the plan finds it unreached.
        EXPECT_EQ(l != 0 && l != kHere, st.plannedArrival[1] != 30001);
        ++g_simTime;
    }
}

}  // namespace

// Two lines that share no train: stations 1 to 4 and 5 to 8, of a table of 72 (more than the
// exchange scans whole). The train stands at station 2 on its run from 1 to 4, and another
// train runs from 2 to 4 before it.
class TwoLines : public PassengerFlow {
protected:
    void SetUp() override {
        SetUpLine(72);
        d_ = simtest::AddDiagram("1", {{PlatformRail(1), 21600, DEV_DEPARTURE},
                                       {PlatformRail(2), 21900, DEV_DEPARTURE},
                                       {PlatformRail(4), 22200, DEV_ARRIVAL}});
        t_ = simtest::AddTrain(d_, PlatformRail(2));
        other_ = simtest::AddDiagram("2", {{PlatformRail(2), 21850, DEV_DEPARTURE}, {PlatformRail(3), 22000, DEV_ARRIVAL}});
        simtest::AddTrain(other_, PlatformRail(1), 10);
        const int far = simtest::AddDiagram("3", {{PlatformRail(5), 21600, DEV_DEPARTURE}, {PlatformRail(8), 22400, DEV_ARRIVAL}});
        simtest::AddTrain(far, PlatformRail(5));
        simtest::Settle();
        Train& t = g_trains[t_];
        t.event = &g_diagrams[d_].events[1];
        t.state = kStateBoarding;
        g_simTime = 21800;
        g_useRandom = 0;
        EmptyStations();
    }
    void TearDown() override {
        CheckKeptExchangeSpans(false);
        PassengerFlow::TearDown();
    }
    Train& T() { return g_trains[t_]; }
    int d_ = 0, t_ = 0, other_ = 0;
};

// Inside a quiet stretch the exchange trusts where the station's last search could name a train
// (its own line) and where the train's riders were at its last exchange. Riders put aboard by
// the records' own writers (a copy of a record, as a division makes) are seen; counts written
// behind their back where nothing is kept are missed, unless the check is on: it looks at every
// destination, goes by that, and counts the miss.
TEST_F(TwoLines, TheExchangeLooksOnlyWhereTheKeptSpansLetDestinationsTakePart) {
    struct Case {
        const char* name;
        bool check;
        bool copied;  // riders for 3 come with a copy of a record, else written straight in
        int ridingAfter;  // for 3: they change to the other train
        int boardedFor6;  // waiting at 2 for 6, with a route written straight in
        unsigned long long misses;
    };
    const Case cases[] = {
        {"the records' writers, trusted", false, true, 0, 0, 0},
        {"written behind the writers' back, trusted", false, false, 4, 0, 0},
        {"written behind the writers' back, checked", true, false, 0, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckKeptExchangeSpans(c.check);
        QuietStretch stretch;
        EmptyStations();
        T().state = kStateBoarding;
        T().onBoard = 0;
        for (int j = 0; j <= 8; ++j) T().stationPassengers[j] = 0;
        Train copy{};
        AllocTrainStationArrays(&copy, T().stationSlots - 1);
        ConventionalRoutesFrom(2);
        ASSERT_EQ(other_, g_stations[2].nextDiagram[3]);
        int first = 0, last = 0;
        LiveRouteSpan(2, QuietStretchId(), &first, &last);
        EXPECT_EQ(1, first);
        EXPECT_EQ(4, last);
        // Empty: nothing is kept of its riders but that there are none.
        EXPECT_EQ(1, ExchangePassengers(t_));
        if (c.copied) {
            CopyTrain(&copy, &T());
            copy.stationPassengers[3] = 4;
            copy.onBoard = 4;
            CopyTrain(&T(), &copy);
        } else {
            T().stationPassengers[3] = 4;
            T().onBoard = 4;
        }
        ExchangePassengers(t_);
        EXPECT_EQ(c.ridingAfter, T().stationPassengers[3]);
        // Boarding: a route to the other line's station 6 that no search of station 2 gives.
        Station& st = g_stations[2];
        st.nextDiagram[6] = d_;
        st.waiting[6] = 5;
        st.waitingTotal = 5;
        T().state = kStateReady;
        ExchangePassengers(t_);
        EXPECT_EQ(c.boardedFor6, T().stationPassengers[6]);
        EXPECT_EQ(c.misses, ExchangeSpanCheckCounts().misses);
        st.nextDiagram[6] = 0;
        FreeTrainStationArrays(&copy);
    }
}

// The route-search model: the groups' tables reach what their searches reached (station 2's
// own line), and an entry written behind the searches' back elsewhere is missed unless the check is
// on, which boards by it and counts the miss.
TEST_F(TwoLines, TheRouteSearchExchangeLooksOnlyWhereTheTablesReach) {
    g_passengerSetting.model = 1;
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check);
        CheckKeptExchangeSpans(check);
        QuietStretch stretch;
        EmptyStations();
        for (int j = 0; j <= 8; ++j)
            for (int g = 0; g < kPassengerGroups; ++g) T().groupPassengers[g][j] = 0;
        T().onBoard = 0;
        Station& st = g_stations[2];
        for (int g = 0; g < kPassengerGroups; ++g) {
            SearchPassengerRoutes(st.liveRoutes[g], g, 2, 0, g_simTime, 1, g_diagrams, g_diagramCount);
            int first = 0, last = 0;
            RouteTableSpan(st.liveRoutes[g], &first, &last);
            EXPECT_EQ(2, first);
            EXPECT_EQ(4, last);
        }
        PassengerRouteEntry* table = st.liveRoutes[0];
        table[6] = PassengerRouteEntry{500, 21900, 22500, d_, 2};
        st.groupWaiting[0][6] = 5;
        st.waitingTotal = 5;
        T().state = kStateReady;
        ExchangePassengers(t_);
        EXPECT_EQ(check ? 5 : 0, T().groupPassengers[0][6]);
        EXPECT_EQ(check ? 1u : 0u, ExchangeSpanCheckCounts().misses);
    }
}
