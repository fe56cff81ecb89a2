/*
 * Checks how a train's figures are worked out from the series of its units, how unused and
 * duplicate series are removed, and whether a train's electrification lets it run on along its
 * diagram. The tests write the global tables directly, call one function and read the same tables
 * back, so the results depend on what the fixture and earlier steps left there. Entries count from
 * 1, and 0 in a link means no neighbour. Removing a series moves the later ones down, so units,
 * velocity types and borrowed table pointers must follow the new numbers.
 */
#include "sim/consist.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/text/cp932.h"
#include "sim/line_fixture.h"

namespace {

using linetest::Line;

class Consist : public Line {
protected:
    // MakeSeries must come before Fill, which sets only some of the fields: the lengths 80 and 100
    // come from MakeSeries, as do the car counts and brake rates that the tests read.
    void SetUp() override {
        Build(10, 300);
        MakeSeries(1, 80);
        MakeSeries(2, 100);
        Fill(1, {6, 2000, 95, 30, 50, 130, 400, 280}, "甲", 0.08);
        Fill(2, {4, 1500, 110, 20, 70, 120, 350, 300}, "乙", 0.11);
        MakeTrains(2);
    }
    // The acceleration pointers may refer to arrays inside the fixture, which must not reach
    // delete[], so they are cleared before the base class tears the line down.
    void TearDown() override {
        for (Series& s : g_series) s.accelerationTable = nullptr;  // the fixture's, not the series'
        Line::TearDown();
    }

    // Train 1 made of unit 1 (series 1) in front of unit 2 (series 2).
    static void TwoUnitTrain() {
        // Links are set in both directions, front to rear and back. Unit 2 now belongs to train 1,
        // so the tests that call this also lower g_trainCount to 1.
        g_units[1].nextUnit = 2;
        g_units[2].prevUnit = 1;
        g_units[2].series = 2;
        g_units[2].train = 1;
    }

    // The input of Fill, in round figures: capacity is given in tens, and couple is the middle one
    // of three coupling times.
    struct Figures {
        int doors, doorWidth, capacity, maxLoad, couple, maxSpeed, accel, mass;
    };
    // Derives related fields from one figure so that each can be told apart in a result. With
    // couple 50 the coupling times are 40, 50 and 60, turnaroundTime[1] is 55 and splittingTime[2]
    // is 100; six doors give 12 motors. The gauge repeats the top speed, and resistanceA is ten
    // times the inertia.
    static void Fill(int s, Figures f, const char* name, double inertia) {
        Series& x = g_series[s];
        x.doorCount = f.doors;
        x.doorWidth = f.doorWidth;
        x.capacity = f.capacity * 10;
        x.maxLoadRate = f.maxLoad;
        x.maxSpeed = f.maxSpeed;
        x.couplingTime[0] = f.couple - 10;
        x.couplingTime[1] = f.couple;
        x.couplingTime[2] = f.couple + 10;
        x.turnaroundTime[1] = f.couple + 5;
        x.splittingTime[2] = f.couple * 2;
        x.acceleration = f.accel;
        x.trainMass = f.mass;
        x.motorCount = f.doors * 2;
        x.gauge = f.maxSpeed;
        x.useCharacteristic = s == 2;
        x.inertiaFactor = inertia;
        x.resistanceA = inertia * 10;
        // Both series have flag 3 but only series 1 has flag 1, so a train made of both can keep
        // only flag 3.
        for (int k = 0; k < 6; ++k) x.electrification[k] = k == 3 || (s == 1 && k == 1);
        plat::CopyText(x.name, name);
    }

    // Two separate arrays, so that comparing addresses shows which series a train's table was
    // borrowed from.
    SeriesPair accel1_[2] = {{10240, 2500}, {0, 0}};
    SeriesPair accel2_[2] = {{20480, 2600}, {0, 0}};
};

TEST_F(Consist, OneUnitTakesItsSeries) {
    g_series[1].accelerationTable = accel1_;
    g_trainCount = 1;
    RecalcTrainPerformance();
    const Train& t = g_trains[1];
    const Series& s = g_series[1];
    EXPECT_EQ(t.carCount, s.cars);
    EXPECT_EQ(t.consistLength, 80);
    EXPECT_EQ(t.doorCount, 6);
    EXPECT_EQ(t.doorWidth, 2000);
    EXPECT_EQ(t.capacity, 950);
    EXPECT_EQ(t.maxLoadPercent, 30);
    EXPECT_EQ(t.maxSpeed, 130);
    EXPECT_EQ(t.coupleTime[0], 40);
    EXPECT_EQ(t.coupleTime[2], 60);
    EXPECT_EQ(t.acceleration, 400);
    EXPECT_EQ(t.atcBrake, 3072);
    EXPECT_EQ(t.serviceBrake[2], 3072);
    EXPECT_EQ(t.emergencyBrake, 4096);
    EXPECT_EQ(t.accelScaleDenominator, 280);
    // The numerator is the motor count, 6 * 2 = 12, and the denominator above is the train mass.
    EXPECT_EQ(t.accelScaleNumerator, 12);
    EXPECT_EQ(t.gauge, 130);
    EXPECT_DOUBLE_EQ(t.inertia, 0.08);
    EXPECT_EQ(t.accelTable, accel1_);
    EXPECT_EQ((std::vector<int>(t.electrification, t.electrification + 6)), (std::vector<int>{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(g_defaultBrakeRate, 3072);
}

// Lengths, doors, capacities, masses and motors add up; speed, acceleration and brake rate take
// the smaller value, times the longer; an electrification flag survives only if both units have
// it.
TEST_F(Consist, TwoUnitsSumMinimiseMaximiseAndWeigh) {
    g_series[2].accelerationTable = accel2_;
    g_series[2].atcBrake = 2800;
    TwoUnitTrain();
    g_trainCount = 1;
    RecalcTrainPerformance();
    const Train& t = g_trains[1];
    EXPECT_EQ(t.firstUnit, 1);
    EXPECT_EQ(t.carCount, 8);
    EXPECT_EQ(t.consistLength, 180);
    EXPECT_EQ(t.doorCount, 10);
    // The width is weighted by doors: 18000 / 10 = 1800, where a plain mean of 2000 and 1500 would
    // give 1750.
    EXPECT_EQ(t.doorWidth, (6 * 2000 + 4 * 1500) / 10);
    EXPECT_EQ(t.capacity, 950 + 1100);
    // The load rate is weighted by capacity: (28500 + 22000) / 2050 is 24.6, cut to 24 by the
    // integer division.
    EXPECT_EQ(t.maxLoadPercent, (30 * 950 + 20 * 1100) / 2050);
    EXPECT_EQ(t.maxSpeed, 120) << "the slowest unit";
    EXPECT_EQ(t.coupleTime[1], 70) << "the longest coupling time";
    EXPECT_EQ(t.reverseTime[1], 75);
    EXPECT_EQ(t.splitTime[2], 140);
    EXPECT_EQ(t.acceleration, 350);
    EXPECT_EQ(t.atcBrake, 2800);
    EXPECT_EQ(t.accelScaleDenominator, 580);
    EXPECT_EQ(t.accelScaleNumerator, 20);
    EXPECT_EQ(t.gauge, 120) << "the last unit's";
    EXPECT_EQ(t.characteristic, 1);
    EXPECT_DOUBLE_EQ(t.inertia, 0.11);
    EXPECT_DOUBLE_EQ(t.resistanceA, 1.1);
    EXPECT_EQ(t.accelTable, accel2_);
    EXPECT_EQ((std::vector<int>(t.electrification, t.electrification + 6)), (std::vector<int>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(g_defaultBrakeRate, 2800);
}

// Series data from a damaged file may hold any int: the sums over the units stay at the ends of
// the int range instead of wrapping round.
TEST_F(Consist, SumsOverTheUnitsStayInTheIntRange) {
    TwoUnitTrain();
    g_trainCount = 1;
    for (int s : {1, 2}) {
        // Two units make 4000000000 and -4000000000, both outside a 32-bit int.
        g_series[s].length = 2000000000;
        g_series[s].cars = -2000000000;
    }
    RecalcTrainPerformance();
    EXPECT_EQ(INT_MAX, g_trains[1].consistLength);
    EXPECT_EQ(INT_MIN, g_trains[1].carCount);
}

TEST_F(Consist, ChainIsPutRightBeforeItIsWalked) {
    TwoUnitTrain();
    g_trainCount = 1;
    g_trains[1].firstUnit = 2;  // the rear unit: the head of the chain is found
    RecalcTrainPerformance();
    EXPECT_EQ(g_trains[1].firstUnit, 1);
    EXPECT_EQ(g_trains[1].consistLength, 180);

    // A first unit whose links point the wrong way: its next unit names it as next again.
    g_units[1].prevUnit = 0;
    // Going forward from unit 1 leads to unit 2 and back to 1, with no previous links to show the
    // front. The repair makes unit 2 the head and unit 1 the tail, so the length is still 80 +
    // 100.
    g_units[1].nextUnit = 2;
    g_units[2].prevUnit = 0;
    g_units[2].nextUnit = 1;
    g_trains[1].firstUnit = 1;
    RecalcTrainPerformance();
    EXPECT_EQ(g_units[1].prevUnit, 2);
    EXPECT_EQ(g_units[1].nextUnit, 0);
    EXPECT_EQ(g_trains[1].firstUnit, 2);
    EXPECT_EQ(g_trains[1].consistLength, 180);

    // A looped chain ends.
    g_units[1].prevUnit = 2;
    g_units[2].prevUnit = 1;
    g_units[1].nextUnit = 2;
    g_units[2].nextUnit = 1;
    RecalcTrainPerformance();
    // With both units linked to each other in both directions there is no true head, so only the
    // end of the walk and a positive length are required, not a certain order.
    EXPECT_GT(g_trains[1].consistLength, 0);
}

TEST_F(Consist, DefaultBrakeRateIsTheSmallestAndStaysWithoutTrains) {
    g_series[2].atcBrake = 2500;
    g_units[2].series = 2;
    RecalcTrainPerformance();
    EXPECT_EQ(g_defaultBrakeRate, 2500);
    // Without trains no series contributes a rate: the 1000 set below is ignored and the 2500 of
    // the last calculation remains.
    g_trainCount = 0;
    g_series[2].atcBrake = 1000;
    RecalcTrainPerformance();
    EXPECT_EQ(g_defaultBrakeRate, 2500);
}

TEST_F(Consist, CountSeriesUseDropsWhatNobodyOwnsOrUses) {
    MakeSeries(3, 120);
    plat::CopyText(g_series[3].name, "丙");
    // A keep count alone is enough to hold series 1, though no unit uses it. Series 2 has neither,
    // so series 3 moves down to 2 and both units are renumbered with it.
    g_series[1].keepCount = 1;
    g_units[1].series = 3;
    g_units[2].series = 3;
    CountSeriesUse();
    EXPECT_EQ(g_seriesCount, 2);
    EXPECT_STREQ(g_series[1].name, "甲");
    EXPECT_EQ(g_series[1].useCount, 0);
    EXPECT_STREQ(g_series[2].name, "丙");
    EXPECT_EQ(g_series[2].useCount, 2);
    EXPECT_EQ(g_units[1].series, 2);
    EXPECT_EQ(g_units[2].series, 2);
}

// The trains borrow the tables of their series; dropping a series in front of theirs must leave
// them the tables their series owns now, not arrays that the move freed.
TEST_F(Consist, DroppingASeriesKeepsTheTablesTheTrainsBorrow) {
    g_series[2].accelerationTable = new SeriesPair[2]{{20480, 2600}, {0, 0}};
    g_series[2].curveLimitTable = new SeriesPair[2]{{300, 65}, {0, 0}};
    g_units[1].series = 2;
    g_units[2].series = 2;
    // The trains must borrow the tables before the count moves the series, or there would be no
    // old pointers to put right.
    RecalcTrainPerformance();
    CountSeriesUse();  // series 1 is neither used nor owned: series 2 becomes 1
    ASSERT_EQ(g_seriesCount, 1);
    ASSERT_STREQ(g_series[1].name, "乙");
    for (int t = 1; t <= 2; ++t) {
        EXPECT_EQ(g_trains[t].accelTable, g_series[1].accelerationTable) << t;
        EXPECT_EQ(g_trains[t].curveLimitTable, g_series[1].curveLimitTable) << t;
    }
    ASSERT_NE(g_series[1].accelerationTable, nullptr);
    EXPECT_EQ(g_series[1].accelerationTable[0].y, 2600);
    EXPECT_EQ(g_series[1].curveLimitTable[0].y, 65);
    // These arrays came from new, and TearDown only clears the acceleration pointers, so they are
    // freed here.
    for (Series& s : g_series) FreeSeriesTables(&s);
}

TEST_F(Consist, IdenticalSeriesBecomeOne) {
    MakeSeries(3, 80);
    Fill(3, {6, 2000, 95, 30, 50, 130, 400, 280}, "甲", 0.08);
    // Fill sets flag 1 for series number 1 only; without this line the two series would differ and
    // not be merged.
    g_series[3].electrification[1] = 1;  // also DC 600 V, as series 1
    g_series[1].keepCount = 2;
    g_series[3].keepCount = 1;
    g_units[1].series = 3;
    g_units[2].series = 2;
    // Velocity 1 measures with series 3, velocity 2 with series 1; diagram 1 uses velocity 1.
    g_velocityCount = 2;
    InitVelocity(&g_velocities[1]);
    InitVelocity(&g_velocities[2]);
    g_velocities[1].measuringSeries = 3;
    g_velocities[2].measuringSeries = 1;
    AllocDiagramTable(2);
    g_diagramCount = 2;
    g_diagrams[1].velocity = 1;
    g_diagrams[2].velocity = 2;
    // Each series is either kept or used, so none is dropped here and the numbers 1 to 3 still
    // hold for the merge.
    CountSeriesUse();  // as after reading the units; nothing counts them again after the merge

    MergeDuplicateSeries();
    EXPECT_EQ(g_seriesCount, 2);
    EXPECT_EQ(g_units[1].series, 1);
    EXPECT_EQ(g_units[2].series, 2);
    EXPECT_EQ(g_series[1].keepCount, 3);
    EXPECT_EQ(g_series[1].useCount, 1) << "the unit that came from series 3";
    EXPECT_EQ(g_series[2].useCount, 1);
    EXPECT_EQ(g_velocityCount, 1);
    EXPECT_EQ(g_diagrams[1].velocity, 1) << "switched to series 1's velocity, renumbered to 1";
    EXPECT_EQ(g_diagrams[2].velocity, 1);
    EXPECT_EQ(g_velocities[1].measuringSeries, 1);
}

// Series 2 is a copy of series 1 and series 3 differs: after the merge series 3 is number 2, and
// a velocity type that measured with the copy must measure with series 1, not with the other one.
TEST_F(Consist, VelocityTypesOfAMergedSeriesMeasureWithTheSeriesKept) {
    struct Case {
        std::vector<int> measuring, expected;
    } cases[] = {
        {{2, 3}, {1, 2}},           // only the copy has a velocity type
        {{1, 2, 2, 3}, {1, 1, 2}},  // the copy's first one goes; its second one stays
    };
    for (const Case& c : cases) {
        // The last case's merge moved series 3 into place 2, so the copy and the differing series
        // are both made again.
        MakeSeries(2, 80);
        Fill(2, {6, 2000, 95, 30, 50, 130, 400, 280}, "甲", 0.08);
        g_series[2].electrification[1] = 1;
        MakeSeries(3, 100);
        Fill(3, {4, 1500, 110, 20, 70, 120, 350, 300}, "乙", 0.11);
        g_units[1].series = 1;
        g_units[2].series = 3;
        g_velocityCount = static_cast<int>(c.measuring.size());
        for (int v = 1; v <= g_velocityCount; ++v) {
            InitVelocity(&g_velocities[v]);
            g_velocities[v].measuringSeries = c.measuring[static_cast<std::size_t>(v) - 1];
        }
        MergeDuplicateSeries();
        ASSERT_EQ(g_seriesCount, 2);
        ASSERT_STREQ(g_series[2].name, "乙");
        std::vector<int> after;
        for (int v = 1; v <= g_velocityCount; ++v) after.push_back(g_velocities[v].measuringSeries);
        EXPECT_EQ(after, c.expected);
    }
}

// A rail's electrification number selects the train's flag that must be set. Train 1 has flag 3
// only, so it can use every rail from 1 to 10 except rail 4.
class Electrification : public Consist {
protected:
    void SetUp() override {
        Consist::SetUp();
        for (int p = 1; p <= 10; ++p) g_pRails[p].electrification = 3;
        g_pRails[4].electrification = 1;  // rail 4: DC 600 V only
        for (int& e : g_trains[1].electrification) e = 0;
        g_trains[1].electrification[3] = 1;
        AllocDiagramTable(1);
        g_diagramCount = 1;
        EnsureDEventList(&g_diagrams[1], 8);
        // Taken once the list has room for 8 events; the tests write at most four through it.
        events_ = g_diagrams[1].events;
    }
    DEvent* events_ = nullptr;
};

TEST_F(Electrification, ByEventsOrAlongTheTrack) {
    events_[0] = DEvent{2, 100, DEV_DEPARTURE};
    events_[1] = DEvent{6, 200, DEV_ARRIVAL};
    events_[2] = DEvent{6, 200, DEV_END};
    struct Case {
        // No event lies on rail 4, so type 1, which looks at the events, lets the train go. Type 2
        // follows the track from rail 2 to 6, meets rail 4 and refuses.
        int type, expected;
    } cases[] = {{0, 1}, {1, 1}, {2, 0}, {3, 1}};
    for (const Case& c : cases) {
        g_mapSetting.ElectriType = c.type;
        EXPECT_EQ(CanEnterRail(1, &events_[0]), c.expected) << c.type;
    }
    g_mapSetting.ElectriType = 1;
    events_[1] = DEvent{4, 150, DEV_PASS};
    events_[2] = DEvent{6, 200, DEV_ARRIVAL};
    events_[3] = DEvent{6, 200, DEV_END};
    EXPECT_EQ(CanEnterRail(1, &events_[0]), 0) << "an event on rail 4";
    g_trains[1].electrification[1] = 1;
    EXPECT_EQ(CanEnterRail(1, &events_[0]), 1);
}

TEST_F(Electrification, TrackWalkTakesTheTimetabledRailAtAPoint) {
    g_mapSetting.ElectriType = 2;
    AllocPointTable(1);
    g_pointCount = 1;
    // Rails 3 and 8 share the point, so the walk 2, 3 goes over to the timetabled rail 8 and on to
    // 9, leaving out rail 4.
    g_pRails[3].point = g_pRails[8].point = 1;
    events_[0] = DEvent{2, 100, DEV_DEPARTURE};
    events_[1] = DEvent{8, 150, DEV_POINT_PASSAGE};
    events_[2] = DEvent{9, 200, DEV_DEPARTURE};
    events_[3] = DEvent{9, 200, DEV_END};
    EXPECT_EQ(CanEnterRail(1, &events_[0]), 1) << "over rail 8, not along 4";
    g_pRails[9].electrification = 0;
    EXPECT_EQ(CanEnterRail(1, &events_[0]), 0);

    g_pRails[3].point = g_pRails[8].point = 0;
    g_pRails[9].electrification = 3;
    g_rails[10].nextRail = 1;  // a ring that never reaches the next event's rail
    g_rails[1].prevRail = 10;
    events_[1] = DEvent{15, 150, DEV_ARRIVAL};
    events_[2] = DEvent{15, 150, DEV_END};
    // With rail 4 opened no rail of the ring bars the train, so the answer is 1 once the walk
    // gives up looking for rail 15.
    g_pRails[4].electrification = 3;
    EXPECT_EQ(CanEnterRail(1, &events_[0]), 1);
}

}  // namespace
