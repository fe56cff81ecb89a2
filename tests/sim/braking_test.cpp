#include "sim/braking.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "sim/line_fixture.h"
#include "sim/signal_aspects.h"
#include "sim/stretch_cases.h"

namespace {

using linetest::Line;

class Braking : public Line {
protected:
    void SetUp() override {
        Build(10, 300, 100);
        g_mapSetting.SignalVersion = 1126;
        g_mapSetting.HandleATC = 300;  // 3072 fine
        MakeSeries(1, 200);
        MakeTrains(2);
    }
};

// ---- rates and distances ----

TEST_F(Braking, BrakeRateFromTheMapFrom1042OnElseTheDefault) {
    struct Case {
        int version, handle, fallback, expected;
    } cases[] = {{1041, 280, 1500, 1500}, {1042, 280, 1500, 2867}, {1126, 350, 0, 3584}, {1126, 0, 900, 0}};
    for (const Case& c : cases) {
        g_mapSetting.SignalVersion = c.version;
        g_mapSetting.HandleATC = c.handle;
        g_defaultBrakeRate = c.fallback;
        EXPECT_EQ(BrakeRate(), c.expected) << c.version << " " << c.handle;
    }
}

TEST_F(Braking, BrakingDistanceFigures) {
    g_mapSetting.SignalVersion = 1042;
    g_mapSetting.HandleATC = 280;
    g_mapSetting.BreakSpareDist = 50;
    Place(1, 3, 0, 0);
    EXPECT_EQ(BrakingDistance(1), 2) << "standing: no spare distance, no second of travel";
    // 100 km/h at 2867: 10000000 / 20158 = 496, + 2, + 50, + 27 m in one second.
    Place(1, 3, 0, 100);
    EXPECT_EQ(BrakingDistance(1), 575);
    EXPECT_EQ(BrakingReach(100, 2867), 496);
}

TEST_F(Braking, ZeroOrNegativeDecelerationDoesNotDivideByZero) {
    // A series file or map without a brake value gives 0; the divisor (a * 7200) >> 10 is then 0.
    g_mapSetting.SignalVersion = 1042;
    g_mapSetting.HandleATC = 0;
    g_mapSetting.BreakSpareDist = 50;
    Place(1, 3, 0, 60);
    EXPECT_EQ(BrakingDistance(1), 3600000 + 2 + 50 + 16);
    EXPECT_EQ(BrakingReach(60, 100), 5120) << "100 * 7200 >> 10 is 703";
    EXPECT_EQ(BrakingReach(60, -500), 3600000) << "a negative brake brakes no better than the weakest";
    EXPECT_EQ(BrakingReach(1000, 0), 1000000000);
    EXPECT_EQ(BrakingReach(100000, 0), INT_MAX) << "clamped, not wrapped";
    // Speeds at the ends of the int range (a damaged limit): the square leaves 64 bits.
    EXPECT_EQ(BrakingReach(INT_MIN, 0), INT_MAX);
    EXPECT_EQ(BrakingReach(INT_MAX, INT_MAX), INT_MAX);
    // Either side of where the square is taken in 64 bits instead of 128.
    for (int v : {1999999, 2000000, -1999999, -2000000}) {
        for (int a : {INT_MAX, 3072}) {
            const __int128 wide = static_cast<__int128>(v) * v * 1000 / ((static_cast<std::int64_t>(a) * 7200) >> 10);
            EXPECT_EQ(BrakingReach(v, a), wide > INT_MAX ? INT_MAX : static_cast<int>(wide)) << v << " " << a;
        }
    }

    g_trains[1].atcBrake = 0;
    g_rails[3].aspect = 80;
    g_rails[4].aspect = 80;
    PermittedSpeed(1);
    EXPECT_EQ(g_trains[1].cabSpeedValid, 1);
    EXPECT_GE(g_trains[1].cabSpeed, 0);
}

// ---- braking curves ----

TEST_F(Braking, BrakingCurveSpeedKeepsSquaresOfFineSpeedsOutOf32Bits) {
    // (120 km/h)^2 in fine units is 1.5e10; in 32 bits it would wrap.
    EXPECT_EQ(BrakingCurveSpeed(3072, 0, 122880), 122880);
    EXPECT_EQ(BrakingCurveSpeed(3072, 300 * 1024, 61440), 102808);
    EXPECT_EQ(BrakingCurveSpeed(3072, -5000, 0), 0) << "a negative term under the root is none";
}

TEST_F(Braking, BrakingSpeedMargins) {
    g_mapSetting.BreakSpareDist = 50;
    g_mapSetting.StopSpareDist = 20;
    g_mapSetting.LimitSpareDist = 30;
    struct Case {
        int kind, target, margin;
    } cases[] = {{1, 40960, 50}, {1, 0, 20}, {0, 40960, 30}, {0, 0, 0}};
    for (const Case& c : cases) {
        const int d = 400 * 1024;
        EXPECT_EQ(BrakingSpeed(3072, d, c.target, c.kind), BrakingCurveSpeed(3072, d - c.margin * 1024, c.target))
            << c.kind << " " << c.target;
        // Shorter than the margin: only the target remains.
        EXPECT_EQ(BrakingSpeed(3072, c.margin * 1024 - 1, c.target, c.kind), c.target);
    }
    EXPECT_EQ(BrakingSpeed(3072, 200 * 1024, 0, 1), 63850);
}

// ---- limits along the track ----

TEST_F(Braking, RailSpeedZeroIsTheMapMaximum) {
    g_rails[3].speedLimit = 0;
    EXPECT_EQ(RailSpeed(3), 120);
    g_rails[3].speedLimit = 85;
    EXPECT_EQ(RailSpeed(3), 85);
}

TEST_F(Braking, CurveLimitTableWalk) {
    SeriesPair table[] = {{600, 95}, {400, 80}, {200, 60}, {0, 0}};
    g_trains[1].curveLimitTable = table;
    g_mapSetting.UseCharacteristic = 1;
    struct Case {
        int radius, limit;
    } cases[] = {{700, 95}, {600, 95}, {599, 80}, {-450, 80}, {250, 60}, {200, 60}, {150, 0}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(CurveSpeedLimit(1, c.radius), c.limit) << c.radius;
    g_mapSetting.UseCharacteristic = 0;
    EXPECT_EQ(CurveSpeedLimit(1, 250), 0);
    g_mapSetting.UseCharacteristic = 1;
    g_trains[1].curveLimitTable = nullptr;
    EXPECT_EQ(CurveSpeedLimit(1, 250), 0);

    g_trains[1].curveLimitTable = table;
    EXPECT_EQ(DetailSpeedLimit(1, Detail{3, 0, 10, 70, 0, 300}), 60);
    EXPECT_EQ(DetailSpeedLimit(1, Detail{3, 0, 10, 50, 0, 300}), 50);
    EXPECT_EQ(DetailSpeedLimit(1, Detail{3, 0, 10, 0, 0, 300}), 60);
    EXPECT_EQ(DetailSpeedLimit(1, Detail{3, 0, 10, 0, 0, 0}), 0);
}

TEST_F(Braking, LimitsGradientAndCurveOverTheCoveringDetails) {
    SeriesPair table[] = {{600, 95}, {400, 80}, {200, 60}, {0, 0}};
    g_trains[1].curveLimitTable = table;
    g_mapSetting.UseCharacteristic = 1;
    g_rails[3].gradient = 5;
    g_rails[3].curveRadius = 800;
    AddDetail(3, 100, 300, 70, 10, 0);
    AddDetail(3, 200, 400, 0, -25, -300);
    AddDetail(3, 150, 250, 0, 25, 0);  // a tie in size does not replace the first
    AddDetail(4, 0, 300, 30, 40, 100);  // another rail
    struct Case {
        int position, limit, gradient, curve;
    } cases[] = {{50, 100, 5, 800}, {150, 70, 25, 800}, {250, 60, -25, -300}, {300, 60, -25, -300}, {400, 100, 5, 800}};
    for (const Case& c : cases) {
        Place(1, 3, c.position);
        EXPECT_EQ(SpeedLimitAt(1), c.limit) << c.position;
        EXPECT_EQ(GradientAt(1), c.gradient) << c.position;
        EXPECT_EQ(CurveAt(1), c.curve) << c.position;
    }
    // A Detail moved to another rail in place is not read on its old rail, and is read on its
    // new one from the next start of the train step.
    UpdateTrainTails();
    g_detailTable->records[1].rail = 5;
    Place(1, 3, 150);
    EXPECT_EQ(SpeedLimitAt(1), 100);
    UpdateTrainTails();
    Place(1, 5, 150);
    EXPECT_EQ(SpeedLimitAt(1), 70);
    g_detailTable->records[1].rail = 0;  // off every rail
    UpdateTrainTails();
    EXPECT_EQ(SpeedLimitAt(1), 100);
    g_detailTable->records[1].rail = 5;  // and back
    UpdateTrainTails();
    EXPECT_EQ(SpeedLimitAt(1), 70);
    // Two records trading rails leave as many on rails as before: read on their new rails too.
    g_detailTable->records[1].rail = 4;
    g_detailTable->records[4].rail = 3;
    UpdateTrainTails();
    Place(1, 3, 150);
    EXPECT_EQ(SpeedLimitAt(1), 30);
    Place(1, 4, 150);
    EXPECT_EQ(SpeedLimitAt(1), 70);
    Place(1, 5, 150);
    EXPECT_EQ(SpeedLimitAt(1), 100);
    // A limit edited in place is read at once; a move after such an edit is still seen.
    g_detailTable->records[1].speedLimit = 40;
    UpdateTrainTails();
    Place(1, 4, 150);
    EXPECT_EQ(SpeedLimitAt(1), 40);
    g_detailTable->records[1].rail = 6;
    UpdateTrainTails();
    EXPECT_EQ(SpeedLimitAt(1), 100);
    Place(1, 6, 150);
    EXPECT_EQ(SpeedLimitAt(1), 40);
}

// Inside a quiet stretch the Detail records are compared once and then trusted: a record moved
// in place counts at once outside a stretch, after a break and in a new stretch; moved inside an
// unbroken one (where no writer of the simulation writes Details) the check finds it.
TEST_F(Braking, ADetailMovedInPlaceIsSeenWhenTheQuietStretchStartsAgain) {
    AddDetail(3, 100, 300, 70, 0, 0);
    simtest::ForEachWayAStretchGoesOn([] { g_detailTable->records[1].rail = 3; }, SetDetailIndexCheck,
                                      [this] {
                                          UpdateTrainTails();
                                          Place(1, 4, 150);
                                          EXPECT_EQ(SpeedLimitAt(1), 100);
                                      },
                                      [] { g_detailTable->records[1].rail = 4; },
                                      [] {
                                          UpdateTrainTails();
                                          EXPECT_EQ(SpeedLimitAt(1), 70);
                                      },
                                      [] { return DetailIndexCheckCounts().misses; });
}

TEST_F(Braking, TailsReachBackOverShortRails) {
    g_rails[2].length = 100;
    g_rails[3].length = 80;
    Place(1, 4, 30);   // body 200: 30 on 4, 80 on 3, 90 on 2
    Place(2, 1, 50);   // runs off the first rail: stays there, negative
    UpdateTrainTails();
    EXPECT_EQ(g_trains[1].tailRail, 2);
    EXPECT_EQ(g_trains[1].tailPosition, 10);
    EXPECT_EQ(g_trains[2].tailRail, 1);
    EXPECT_EQ(g_trains[2].tailPosition, -150);
}

TEST_F(Braking, TrainAheadOnTheSameRailAndBehind) {
    g_mapSetting.StopSpareDist = 20;
    Place(1, 5, 100);
    Place(2, 5, 290);  // tail at 90, ahead of train 1's head? no: 90 + 200 > 100, counts
    UpdateTrainTails();
    const int off = -100 * 1024;
    EXPECT_EQ(TrainAheadSpeed(3072, 1, 5, off), BrakingSpeed(3072, 90 * 1024 + off, 0, 1));
    // Train 1 seen from train 2: its tail + body (100) is not beyond train 2's head (290).
    EXPECT_EQ(TrainAheadSpeed(3072, 2, 5, 0), kNoSpeedLimit);
    EXPECT_EQ(TrainAheadSpeed(3072, 1, 6, 0), kNoSpeedLimit);

    // Once the tail moves on, the next start of the train step finds it on its new rail only.
    Place(2, 7, 290);
    UpdateTrainTails();
    EXPECT_EQ(TrainAheadSpeed(3072, 1, 5, off), kNoSpeedLimit);
    EXPECT_EQ(TrainAheadSpeed(3072, 1, 7, off), BrakingSpeed(3072, 90 * 1024 + off, 0, 1));
    Place(2, 5, 290);
    UpdateTrainTails();

    // A train deleted after the tails were indexed is not looked for.
    g_trainCount = 1;
    EXPECT_EQ(TrainAheadSpeed(3072, 1, 5, off), kNoSpeedLimit);
    g_trainCount = 2;
    EXPECT_EQ(TrainAheadSpeed(3072, 1, 5, off), BrakingSpeed(3072, 90 * 1024 + off, 0, 1));
    // A tail written outside the step: the rail it left no longer counts it, and once told,
    // the rail it reached does.
    g_trains[2].tailRail = 6;
    EXPECT_EQ(TrainAheadSpeed(3072, 1, 5, off), kNoSpeedLimit);
    InvalidateBrakingIndexes();
    EXPECT_EQ(TrainAheadSpeed(3072, 1, 6, 0), BrakingSpeed(3072, 90 * 1024, 0, 1));
}

TEST_F(Braking, UnsetLeverRouteStopsAHundredMetresShort) {
    g_mapSetting.StopSpareDist = 20;
    AllocRouteLeverTable(2);
    g_routeLeverCount = 2;
    g_rails[4].routeLever = 1;
    g_rails[6].routeLever = 2;
    g_routeLevers[2].setButton = 3;
    EXPECT_EQ(UnsetRouteSpeed(3072, 4, 1000), BrakingSpeed(3072, 200 * 1024 + 1000, 0, 1));
    EXPECT_EQ(UnsetRouteSpeed(3072, 6, 1000), kNoSpeedLimit) << "route set";
    EXPECT_EQ(UnsetRouteSpeed(3072, 5, 1000), kNoSpeedLimit) << "no lever";
    g_rails[5].routeLever = 9;  // out of the table
    EXPECT_EQ(UnsetRouteSpeed(3072, 5, 1000), kNoSpeedLimit);
}

TEST_F(Braking, PointRunBlocked) {
    AllocPointTable(1);
    g_pointCount = 1;
    for (int r = 1; r <= 20; ++r) g_rails[r].aspect = 100;
    g_pRails[4].point = g_pRails[5].point = 1;  // rails 4 and 5 are a point run
    EXPECT_EQ(PointRunBlocked(3), 0) << "no point";
    EXPECT_EQ(PointRunBlocked(4), 0) << "reaches plain rail 6";
    g_rails[5].aspect = 0;
    EXPECT_EQ(PointRunBlocked(4), 1);
    g_rails[5].aspect = 100;
    g_pRails[6].point = g_pRails[7].point = g_pRails[8].point = g_pRails[9].point = g_pRails[10].point = 1;
    EXPECT_EQ(PointRunBlocked(4), 1) << "the run ends with the track";

    g_mapSetting.UseArea = 1;
    for (int r = 1; r <= 10; ++r) g_rails[r].yardTarget = r >= 3 && r <= 7 ? 1 : 0;
    EXPECT_EQ(PointRunBlocked(2), 0) << "outside a yard";
    g_rails[6].target = 1;
    EXPECT_EQ(PointRunBlocked(3), 0) << "a platform rail ends the run";
    g_rails[5].aspect = 0;
    EXPECT_EQ(PointRunBlocked(3), 1);
    g_rails[5].aspect = 100;
    g_rails[6].target = 0;
    EXPECT_EQ(PointRunBlocked(3), 0) << "the next rail leaves the yard";
    for (int r = 8; r <= 10; ++r) g_rails[r].yardTarget = 1;
    EXPECT_EQ(PointRunBlocked(3), 1) << "the yard runs to the end of the track";
}

// ---- digital ATC ----

class Permitted : public Braking {
protected:
    void SetUp() override {
        Braking::SetUp();
        g_mapSetting.SafetyDevice = 2;
        g_mapSetting.BreakSpareDist = 50;
        g_mapSetting.StopSpareDist = 20;
        g_rails[1].length = 400;
        for (int r = 1; r <= 10; ++r) g_rails[r].aspect = 100;
        Train& t = Place(1, 1, 100, 80);
        t.speedFine = 0;  // only the previous second's speed counts
        Place(2, 3, 250);  // tail on rail 3 at 50
        UpdateTrainTails();
    }
};

TEST_F(Permitted, CabSpeedFromTheMostRestrictiveCurveInStepsOfFive) {
    struct Case {
        int headAspect, detail1, aspect2, detail2, train2, lever2, cab;
    } cases[] = {
        {120, 1, 60, 1, 1, 0, 70},   // the Detail on the head rail: 74 km/h
        {120, 0, 60, 1, 1, 0, 90},   // the next rail's aspect: 92 km/h
        {120, 0, 100, 1, 1, 0, 95},  // the Detail on the next rail: 95 km/h
        {120, 0, 100, 0, 1, 0, 110}, // the train ahead, two rails on: 114 km/h
        {100, 0, 100, 0, 1, 0, 100}, // the scan ends within 462 m, before that train
        {120, 0, 100, 0, 0, 0, 120},
        {120, 0, 100, 0, 0, 1, 95},  // a lever rail without a set route: 99 km/h
    };
    for (const Case& c : cases) {
        DestroyDetailTable();
        if (c.detail1) AddDetail(1, 200, 350, 70);
        if (c.detail2) AddDetail(2, 100, 200, 45);
        g_rails[1].aspect = c.headAspect;
        g_rails[2].aspect = c.aspect2;
        g_trainCount = c.train2 ? 2 : 1;
        FreeRouteLeverTable();
        AllocRouteLeverTable(1);
        g_routeLeverCount = 1;
        g_rails[2].routeLever = c.lever2;
        UpdateTrainTails();
        g_trains[1].cabSpeed = -1;
        g_trains[1].cabSpeedValid = 0;
        PermittedSpeed(1);
        EXPECT_EQ(g_trains[1].cabSpeed, c.cab) << c.headAspect << c.detail1 << c.aspect2 << c.detail2 << c.train2;
        EXPECT_EQ(g_trains[1].cabSpeedValid, 1);
    }
}

TEST_F(Permitted, StopAtTheEndOfTheTrackAndBeforeAClosedRun) {
    g_trainCount = 1;
    g_rails[1].aspect = 120;
    g_rails[1].nextRail = 0;  // track ends 278 m ahead (one second of travel taken off)
    PermittedSpeed(1);
    EXPECT_EQ(BrakingSpeed(3072, 278 * 1024, 0, 1) >> 10, 74);
    EXPECT_EQ(g_trains[1].cabSpeed, 70);

    g_rails[1].nextRail = 2;
    AllocPointTable(1);
    g_pointCount = 1;
    g_pRails[2].point = g_pRails[3].point = 1;
    g_rails[3].aspect = 0;  // the point run of rails 2 and 3 is closed: stop before rail 2
    PermittedSpeed(1);
    EXPECT_EQ(g_trains[1].cabSpeed, 70);
    g_rails[3].aspect = 100;
    PermittedSpeed(1);
    EXPECT_EQ(g_trains[1].cabSpeed, 120);
}

// ---- running characteristics ----

TEST_F(Braking, InertiaScale) {
    g_trains[1].inertia = 0.09;
    EXPECT_EQ(InertiaScale(1, 300), 990);
    EXPECT_EQ(InertiaScale(1, -300), -990);
    g_trains[1].inertia = -1.5;  // from a series file: no division by zero
    EXPECT_EQ(InertiaScale(1, 300), 300 * 3600);
}

TEST_F(Braking, TableAccelerationScaledByMotorsAndMass) {
    SeriesPair table[] = {{20480, 3000}, {61440, 2000}, {0, 0}};
    Train& t = g_trains[1];
    t.accelTable = table;
    t.accelScaleNumerator = 8;
    t.accelScaleDenominator = 320;
    g_mapSetting.UseCharacteristic = 1;
    struct Case {
        int speedFine, accel;
    } cases[] = {{0, 76}, {10240, 76}, {20480, 51}, {30000, 51}, {61440, 0}, {70000, 0}};
    for (const Case& c : cases) {
        t.speedFine = c.speedFine;
        EXPECT_EQ(TableAcceleration(1), c.accel) << c.speedFine;
    }
    t.speedFine = 0;
    t.accelScaleDenominator = 0;  // a series without its mass
    EXPECT_EQ(TableAcceleration(1), 3000 * 8 * 1024 / 1000);
    g_mapSetting.UseCharacteristic = 0;
    EXPECT_EQ(TableAcceleration(1), 0);
}

TEST_F(Braking, RunningResistanceCountsGradientAndCurveOnce) {
    Train& t = Place(1, 3, 100, 60);
    t.resistanceA = 1.32;
    t.resistanceB = 0.0164;
    t.resistanceC = 0.028;
    t.resistanceD = 0.0078;
    t.carCount = 4;
    t.accelScaleDenominator = 320;
    t.curveResistance = 800.0;
    g_rails[3].gradient = 10;
    g_rails[3].curveRadius = -400;
    // 2.5673 + 10 + 800 / 400 = 14.5673, x 10.0352.
    EXPECT_EQ(RunningResistance(1), 146);
    g_rails[3].curveRadius = 0;
    EXPECT_EQ(RunningResistance(1), 126);
    t.accelScaleDenominator = 0;
    EXPECT_GT(RunningResistance(1), 0) << "no division by a zero mass";
}

// ---- ATS: the next signal ----

TEST_F(Braking, AtsSignalAheadWalksToTheNextSignal) {
    AllocPointTable(1);
    g_pointCount = 1;
    Place(1, 2, 100);
    g_rails[2].signalSet = 1;
    g_rails[2].aspect = 45;
    int d = 0;
    EXPECT_EQ(AtsSignalAhead(1, &d), 45);
    EXPECT_EQ(d, 200 * 1024);

    g_rails[2].signalSet = 0;
    g_pRails[3].point = 1;  // a point rail counts like any other
    g_rails[4].signalSet = 1;
    g_rails[4].aspect = 75;
    EXPECT_EQ(AtsSignalAhead(1, &d), 75);
    EXPECT_EQ(d, (200 + 300 + 300) * 1024);
}

TEST_F(Braking, TheDistanceToTheSignalAheadShrinksAsTheTrainRunsOverPoints) {
    // Rail 2 plain, rails 3 and 4 points, the signal at the end of rail 5.
    AllocPointTable(1);
    g_pointCount = 1;
    g_pRails[3].point = g_pRails[4].point = 1;
    g_rails[5].signalSet = 1;
    const struct {
        int rail, position;
    } run[] = {{2, 0}, {2, 150}, {2, 299}, {3, 0}, {3, 1}, {3, 299}, {4, 0}, {4, 200}, {5, 0}, {5, 299}};
    int before = INT_MAX;
    for (const auto& at : run) {
        Place(1, at.rail, at.position);
        int d = 0;
        AtsSignalAhead(1, &d);
        EXPECT_EQ(d, ((5 - at.rail + 1) * 300 - at.position) * 1024) << at.rail << " " << at.position;
        EXPECT_LT(d, before) << at.rail << " " << at.position;
        before = d;
    }
}

TEST_F(Braking, AtsSignalAheadEndsAtTheEndOfTheTrackAndInARing) {
    Place(1, 8, 100);
    int d = 0;
    EXPECT_EQ(AtsSignalAhead(1, &d), 0) << "no signal before the end of the track: stop";
    EXPECT_EQ(d, (200 + 2 * 300) * 1024);

    g_rails[10].nextRail = 1;  // a ring without a signal
    g_rails[1].prevRail = 10;
    EXPECT_EQ(AtsSignalAhead(1, &d), 0);
}

}  // namespace
