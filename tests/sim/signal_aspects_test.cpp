#include "sim/signal_aspects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <vector>

#include "services/quiet_stretch.h"
#include "sim/line_fixture.h"

namespace {

using linetest::Line;

std::vector<int> Aspects(int from, int to) {
    std::vector<int> v;
    for (int r = from; r <= to; ++r) v.push_back(g_rails[r].aspect);
    return v;
}

// ---- the aspect of one signal ----

class Aspect : public Line {
protected:
    void SetUp() override {
        Build(6, 500);
        g_mapSetting.SignalVersion = 1000;
        g_defaultBrakeRate = 3072;
        MakeIdentitySet(1);
        Signals(1, {1, 2, 3, 4, 5, 6});
    }
};

TEST_F(Aspect, IndexFromTheBrakingCurveOverTheBlock) {
    // sqrt(A^2 + 3072 x L x 0.00703125), truncated: the entry that many km/h selects.
    struct Case {
        int ahead, margin, expected;
    } cases[] = {{0, 0, 103}, {50, 0, 115}, {0, 100, 92}, {50, 100, 115}};
    for (const Case& c : cases) {
        g_mapSetting.BreakSpareDist = c.margin;
        EXPECT_EQ(ComputeSignalAspect(c.ahead, 2), c.expected) << c.ahead << " " << c.margin;
    }
}

TEST_F(Aspect, BlockRunsOverRailsWithoutSignals) {
    g_rails[2].signalSet = g_rails[3].signalSet = 0;
    g_rails[3].length = 300;
    EXPECT_EQ(ComputeSignalAspect(0, 2), 131) << "500 + 300 m up to the signal rail";
    EXPECT_EQ(ComputeSignalAspect(0, 1), 0) << "no rail behind the first";
}

TEST_F(Aspect, SignalLessRailBehindTakesTheSetAheadOrItsAspectPastAPoint) {
    MakeIdentitySet(2);
    for (int v = 0; v < kSignalSpeeds; ++v) g_signalSetTable[2][v].aspect = v / 2;
    g_rails[2].signalSet = 0;
    g_rails[3].signalSet = 2;
    EXPECT_EQ(ComputeSignalAspect(0, 3), 51) << "rail 2's block read with set 2";
    AllocPointTable(1);
    g_pointCount = 1;
    g_pRails[3].point = 1;
    g_rails[3].aspect = 37;
    EXPECT_EQ(ComputeSignalAspect(0, 3), 37) << "past a point the signal ahead keeps its aspect";
}

TEST_F(Aspect, IndexAndValuesStayInsideTheTable) {
    g_rails[5].length = 100000000;
    EXPECT_EQ(ComputeSignalAspect(0, 5), 1023);
    // Values a file may hold outside 0..1023, and a rail naming a set outside the table.
    for (int v = 0; v < kSignalSpeeds; ++v) g_signalSetTable[1][v] = SignalSetEntry{4000, -5, 0, 0};
    g_mapSetting.SignalVersion = 1100;
    EXPECT_EQ(ComputeSignalAspect(0, 3), 0) << "capped by a negative word 1 read as 0";
    for (int v = 0; v < kSignalSpeeds; ++v) g_signalSetTable[1][v] = SignalSetEntry{4000, 5000, 0, 0};
    EXPECT_EQ(ComputeSignalAspect(0, 3), 1023);
    g_rails[2].signalSet = 77;
    EXPECT_EQ(ComputeSignalAspect(0, 3), 0);
    g_rails[2].signalSet = -3;
    EXPECT_EQ(ComputeSignalAspect(0, 3), 0);
}

TEST_F(Aspect, AboveTheRailSpeedByDevice) {
    // Set 3 shows at most 50 km/h; the rail behind allows 60 and the curve much more.
    MakeSet(3, {{50, 50}, {25, 50}, {0, 25}});
    Signals(3, {1, 2, 3});
    g_rails[1].speedLimit = 60;
    g_rails[2].length = 2000;
    g_mapSetting.HandleATC = 300;
    struct Case {
        int version, device, expected;
    } cases[] = {{1042, 0, 60}, {1042, 1, 50}, {1042, 2, 206}, {1100, 0, 25}, {1100, 1, 25}, {1100, 2, 25}};
    for (const Case& c : cases) {
        g_mapSetting.SignalVersion = c.version;
        g_mapSetting.SafetyDevice = c.device;
        EXPECT_EQ(ComputeSignalAspect(0, 2), c.expected) << c.version << " " << c.device;
    }
}

TEST_F(Aspect, RingWithoutSignalsEnds) {
    for (int r = 1; r <= 6; ++r) g_rails[r].signalSet = 0;
    g_rails[6].nextRail = 1;
    g_rails[1].prevRail = 6;
    EXPECT_EQ(ComputeSignalAspect(0, 2), 0);
    g_mapSetting.SafetyDevice = 1;
    BlockSignalPass();
    EXPECT_EQ(Aspects(1, 6), std::vector<int>(6, 0));
}

// ---- whole passes ----

class Pass : public Line {
protected:
    // Rails 1 to 20 and a separate line, rails 21 to 40 (their opposite rails 41 to 60 and 61 to
    // 80 cut apart too where `opposite`), under interlocking, every `signalEvery`-th rail with
    // signal set 1.
    void TwoLines(bool opposite, int signalEvery) {
        Reset();
        Build(40, 400, 100);
        g_mapSetting.UseInterlocking = 1;
        g_rails[20].nextRail = g_rails[21].prevRail = 0;
        if (opposite) g_rails[60].nextRail = g_rails[61].prevRail = 0;
        MakeSet(1, {{110, 110}, {75, 110}, {45, 110}, {25, 75}, {0, 45}});
        for (int r = 1; r <= 80; ++r) g_rails[r].signalSet = r % signalEvery == 0 ? 1 : 0;
    }
    // On TwoLines: train 1 ready on rail 2 (or trains 1 and 2 on rails 6 and 12, with `two`), and
    // `standing` more on the separate line, with bodies of `body` metres; the first pass run.
    void TrainsAndTheStanding(bool two, int body, int standing) {
        const int own = two ? 2 : 1;
        MakeSeries(1, body);
        MakeTrains(own + standing);
        for (int t = 1; t <= own + standing; ++t) g_trains[t].state = 5;
        if (two) {
            Place(1, 6, 200);
            Place(2, 12, 200);
        } else {
            Place(1, 2, 50);
        }
        for (int k = 1; k <= standing; ++k) Place(own + k, 22 + 2 * k, two ? 200 : 60);
        UpdateSignals();
    }
    // Train 1 runs on by `metres` before each of `passes` passes.
    static void RunFirstTrain(int passes, int metres) {
        for (int s = 0; s < passes; ++s) {
            Train& t = g_trains[1];
            t.headPosition += metres;
            if (t.headPosition > 400) {
                t.headPosition -= 400;
                ++t.headRail;
            }
            UpdateSignals();
        }
    }
    // Train 1 running on rail 3 by dia 1 with these events (the last one End) as the point's turn
    // train, every rail showing 100.
    Train& TurnTrainRunning(Point& p, std::initializer_list<DEvent> events) {
        AllocDiagramTable(1);
        g_diagramCount = 1;
        EnsureDEventList(&g_diagrams[1], 8);
        std::copy(events.begin(), events.end(), g_diagrams[1].events);
        g_trainCount = 1;
        Train& t = Place(1, 3, 200);
        t.diagram = 1;
        t.event = g_diagrams[1].events;
        t.state = 5;
        p.turnTrain = 1;
        for (int r = 1; r <= 10; ++r) g_rails[r].aspect = 100;
        return t;
    }

    void SetUp() override {
        Build(10, 400, 100);
        g_mapSetting.SignalVersion = 1114;
        g_mapSetting.HandleATC = 300;
        MakeSet(1, {{110, 110}, {75, 110}, {45, 110}, {25, 75}, {0, 45}});
        for (int r = 1; r <= 20; ++r) g_rails[r].signalSet = 1;
        MakeSeries(1, 100);
        MakeTrains(1);
        g_trains[1].state = 5;
        g_trainCount = 0;
    }
};

TEST_F(Pass, AspectsRiseBehindAStandingTrainAndAtTheEndsOfTheLine) {
    g_trainCount = 1;
    Place(1, 6, 200);
    UpdateSignals();
    EXPECT_EQ(Aspects(1, 10), (std::vector<int>{100, 100, 75, 45, 0, 100, 100, 75, 45, 0}));
    // The opposite line stops before the track the train stands on and the one it faces.
    EXPECT_EQ(Aspects(11, 20), (std::vector<int>{75, 45, 0, 0, 0, 100, 100, 75, 45, 0}));
    EXPECT_EQ(g_rails[5].aspectSource, 6);
    EXPECT_EQ(g_rails[3].aspectSource, 6);
    EXPECT_EQ(g_rails[9].aspectSource, 10);
    EXPECT_EQ(g_rails[6].occupant, 1);
    EXPECT_EQ(g_rails[6].claim, 1);
    EXPECT_EQ(g_rails[15].claim, -1);
    EXPECT_EQ(g_rails[14].claim, -1);
    EXPECT_EQ(g_rails[14].previousClaim, -1);
}

TEST_F(Pass, AspectsNeverExceedTheRailSpeedOrTheClearAspect) {
    g_trainCount = 1;
    Place(1, 9, 200);
    for (int version : {1110, 1114}) {
        for (int speed : {60, 100, 130}) {
            g_mapSetting.SignalVersion = version;
            for (int r = 1; r <= 20; ++r) g_rails[r].speedLimit = speed;
            UpdateSignals();
            for (int r = 1; r < 8; ++r) {
                const int a = g_rails[r].aspect;
                EXPECT_LE(a, speed) << version << " " << speed << " " << r;
                if (a != speed) {
                    EXPECT_LE(a, 110) << "a lowered aspect comes from the set";
                }
                EXPECT_GE(a, g_rails[r + 1].aspect) << version << " " << speed << " " << r;
            }
            EXPECT_EQ(g_rails[8].aspect, 0);
            // Before 1114 the walk goes on until the rail speed is reached, so a set whose clear
            // aspect is below it lowers every rail behind; from 1114 it ends at the clear aspect.
            EXPECT_EQ(g_rails[1].aspect, version < 1114 ? std::min(speed, 110) : speed);
        }
    }
}

TEST_F(Pass, AtsRailWithoutASetShowsTheClearAspectAhead) {
    g_mapSetting.SafetyDevice = 1;
    MakeSet(2, {{90, 90}, {0, 45}});
    g_rails[4].signalSet = 0;
    g_rails[5].signalSet = 2;
    UpdateSignals();
    EXPECT_EQ(g_rails[3].aspect, 110);
    EXPECT_EQ(g_rails[4].aspect, 90);
    EXPECT_EQ(g_rails[5].aspect, 90);
    EXPECT_EQ(Aspects(7, 10), (std::vector<int>{110, 75, 45, 0}));
}

TEST_F(Pass, StoppingRailDisruptionStopsBackToTheFirstSignal) {
    AllocAccidentList(g_accidentRails, g_accidentRailCount, g_accidentRailCapacity, 1);
    g_accidentRails[1].rail = 7;
    g_accidentRails[1].stopFlag = 1;
    g_rails[7].accident = 1;
    UpdateSignals();
    EXPECT_EQ(Aspects(3, 7), (std::vector<int>{100, 75, 45, 0, 0}));
    EXPECT_EQ(g_rails[6].aspectSource, 7);

    g_rails[6].signalSet = 0;  // the stop reaches back to the signal on rail 5
    UpdateSignals();
    EXPECT_EQ(Aspects(2, 7), (std::vector<int>{100, 75, 45, 0, 0, 0}));

    g_accidentRails[1].stopFlag = 0;
    UpdateSignals();
    EXPECT_EQ(g_rails[7].aspect, 100);
    g_rails[7].accident = 5;  // an index outside the list
    UpdateSignals();
    EXPECT_EQ(g_rails[7].aspect, 100);
}

TEST_F(Pass, ClosedConnectionStopsItsRail) {
    g_pRails[4].open = 0;
    UpdateSignals();
    EXPECT_EQ(Aspects(1, 4), (std::vector<int>{75, 45, 0, 0})) << "the signal before it stops";
    // A closed rail without a signal: from 1110 every rail back to the signal before stops.
    g_rails[3].signalSet = g_rails[4].signalSet = 0;
    g_mapSetting.SignalVersion = 1100;
    UpdateSignals();
    EXPECT_EQ(Aspects(1, 4), (std::vector<int>{75, 45, 0, 0}));
    g_mapSetting.SignalVersion = 1110;
    UpdateSignals();
    EXPECT_EQ(Aspects(1, 4), (std::vector<int>{45, 0, 0, 0}));
}

TEST_F(Pass, PointsUnderOrderControlAndBehindAStop) {
    AllocPointTable(2);
    g_pointCount = 2;
    g_pRails[7].point = 1;
    g_points[1].controlMode = kPointOrder;
    UpdateSignals();
    EXPECT_EQ(Aspects(3, 10), (std::vector<int>{100, 75, 45, 0, 0, 75, 45, 0}));
    EXPECT_EQ(g_rails[6].aspectSource, 7);

    g_points[1].requestState[2] = kRequestSet;
    g_points[1].requestRail[2] = 7;
    UpdateSignals();
    EXPECT_EQ(Aspects(3, 10), (std::vector<int>{100, 100, 100, 100, 100, 75, 45, 0}));

    // Under ATC a point rail before a stop stops too, and the stop reaches the rail behind it.
    g_pRails[7].point = 0;
    g_pRails[9].point = 2;
    UpdateSignals();
    EXPECT_EQ(Aspects(5, 10), (std::vector<int>{100, 75, 45, 0, 0, 0}));
}

TEST_F(Pass, BodyOffTheFirstRailRaisesTheSimulationError) {
    for (int interlocking : {0, 1}) {
        g_mapSetting.UseInterlocking = interlocking;
        g_simError = g_errorTrain = 0;
        MakeTrains(2);
        Place(1, 5, 200);
        Place(2, 1, 50);  // 100 m body, 50 m of it before the line begins
        EXPECT_EQ(PropagateOccupancy(), 0);
        EXPECT_EQ(g_simError, 1);
        EXPECT_EQ(g_errorTrain, 2);
    }
}

// A coupled train is as long as all its units: the rear unit holds its rails, the signal behind
// it stops, and the train's tail (the place a following train must stop short of) is its end.
TEST_F(Pass, TheRearUnitOfACoupledTrainHoldsItsRailsAndTheSignalsBehind) {
    MakeSeries(1, 300);
    for (int interlocking : {0, 1}) {
        g_mapSetting.UseInterlocking = interlocking;
        MakeTrains(2);
        g_units[1].nextUnit = 2;
        g_units[2].prevUnit = 1;
        g_units[2].train = 1;
        g_trainCount = 1;
        // 600 m from the head 50 m into rail 6: the rear unit covers rail 5 up to 150 m and the
        // last 150 m of rail 4.
        Place(1, 6, 50).state = 5;
        UpdateSignals();
        EXPECT_EQ(g_rails[4].occupant, 1) << "interlocking " << interlocking;
        EXPECT_EQ(g_rails[3].aspect, 0) << "interlocking " << interlocking;
        UpdateTrainTails();
        EXPECT_EQ(g_trains[1].tailRail, 4) << "interlocking " << interlocking;
        EXPECT_EQ(g_trains[1].tailPosition, 250) << "interlocking " << interlocking;
    }
}

// Under interlocking a pass that keeps the bodies takes a train's length anew each time: a unit
// coupled on or taken off, or a series made longer, between two passes moves the body's end
// though the head stands still.
TEST_F(Pass, AKeptBodyFollowsTheLengthOfItsUnitsFromPassToPass) {
    MakeSeries(1, 300);
    g_mapSetting.UseInterlocking = 1;
    MakeTrains(2);
    g_trainCount = 1;
    Place(1, 6, 50).state = 5;
    UpdateSignals();
    SetSignalOccupancyCheck(true);
    const struct {
        const char* what;
        void (*change)();
        int lastOccupied;  // the lowest rail the body covers
    } steps[] = {
        {"one unit of 300 m", [] {}, 5},
        {"a second unit coupled on", [] { g_units[1].nextUnit = 2; }, 4},
        {"the second unit taken off", [] { g_units[1].nextUnit = 0; }, 5},
        {"the series made 700 m long", [] { g_series[1].length = 700; }, 4},
        {"the unit out of the series table", [] { g_units[1].series = kSeriesMax; }, 6},
    };
    for (const auto& step : steps) {
        step.change();
        UpdateSignals();
        for (int r = 1; r <= 6; ++r)
            EXPECT_EQ(g_rails[r].occupant, r >= step.lastOccupied ? 1 : 0) << step.what << " rail " << r;
    }
    const SignalOccupancyCheck c = SignalOccupancyCheckCounts();
    SetSignalOccupancyCheck(false);
    EXPECT_EQ(c.kept, 5);
    EXPECT_EQ(c.mismatches, 0);
}

// The occupants a pass leaves follow the trains from one pass to the next: a rail a train left
// has none, a rail two bodies cover shows the later train, a body follows the rails behind it
// when their lengths or links change under a train standing still, and what something else wrote
// into a record (a stray occupant, a single occupancy step) lasts only until the next pass.
TEST_F(Pass, OccupantsFollowTheTrainsFromPassToPass) {
    MakeSeries(1, 500);
    struct Step {
        const char* what;
        void (*change)();
        bool singleStep;  // PropagateOccupancy on its own instead of a pass
        std::vector<int> occupants;  // rails 1 to 10
    } steps[] = {
        {"train 1 on rails 5 and 6", [] { Place(1, 6, 200); }, false, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
        {"the same again", [] {}, false, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
        {"rail 5 shorter: the body reaches rail 4", [] { g_rails[5].length = 200; }, false,
         {0, 0, 0, 1, 1, 1, 0, 0, 0, 0}},
        {"rail 6 linked behind rail 4", [] { g_rails[6].prevRail = 4; }, false, {0, 0, 0, 1, 0, 1, 0, 0, 0, 0}},
        {"train 1 on to rail 8", [] { Place(1, 8, 50); }, false, {0, 0, 0, 0, 0, 1, 1, 1, 0, 0}},
        {"train 2 over train 1's rear",
         [] {
             g_trainCount = 2;
             Place(2, 7, 300);
         },
         false, {0, 0, 0, 0, 0, 2, 2, 1, 0, 0}},
        {"a stray occupant written into a record", [] { g_rails[2].occupant = 1; }, false,
         {0, 0, 0, 0, 0, 2, 2, 1, 0, 0}},
        {"train 1 off the line", [] { g_trains[1].headRail = 0; }, false, {0, 0, 0, 0, 0, 2, 2, 0, 0, 0}},
        {"a single step with train 1 back on rails 2 and 3", [] { Place(1, 3, 100); }, true,
         {0, 1, 1, 0, 0, 2, 2, 0, 0, 0}},
        {"train 2 off the line", [] { g_trains[2].headRail = 0; }, false, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"train 1 shorter: rail 3 only", [] { g_series[1].length = 50; }, false, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (int interlocking : {0, 1}) {
        g_mapSetting.UseInterlocking = interlocking;
        MakeSeries(1, 500);
        MakeTrains(2);
        for (int t = 1; t <= 2; ++t) g_trains[t].state = 5;
        g_trainCount = 1;
        for (int r = 1; r <= 20; ++r) g_rails[r].occupant = 0;
        g_rails[5].length = 400;
        g_rails[6].prevRail = 5;
        for (const Step& s : steps) {
            s.change();
            if (s.singleStep)
                EXPECT_EQ(PropagateOccupancy(), 1) << s.what;
            else
                UpdateSignals();
            std::vector<int> occupants;
            for (int r = 1; r <= 10; ++r) occupants.push_back(g_rails[r].occupant);
            EXPECT_EQ(occupants, s.occupants) << s.what << ", interlocking " << interlocking;
            for (int r = 11; r <= 20; ++r) EXPECT_EQ(g_rails[r].occupant, 0) << s.what << " rail " << r;
        }
    }
}

// Under interlocking a pass walks again only the bodies of the trains that moved off their rails:
// trains standing on a separate line add no walks after the first pass, and the occupants stay
// those of every body walked.
TEST_F(Pass, BodiesWalkedFollowTheMovingTrainsNotTheTrainsStandingElsewhere) {
    auto walks = [this](int standing) {
        TwoLines(false, 1);
        TrainsAndTheStanding(false, 100, standing);
        SetSignalOccupancyCheck(true);
        RunFirstTrain(60, 20);
        const SignalOccupancyCheck c = SignalOccupancyCheckCounts();
        SetSignalOccupancyCheck(false);
        EXPECT_EQ(c.kept, 60);
        EXPECT_EQ(c.mismatches, 0);
        EXPECT_EQ(g_rails[24].occupant, standing ? 2 : 0);
        return c.bodiesWalked;
    };
    const long alone = walks(0);
    EXPECT_GT(alone, 0);
    EXPECT_EQ(walks(8), alone);
}

// Under interlocking a pass takes the head, tail and twin rails again only of the trains whose
// bodies the occupancy walked again, and finds the trains of the groups to run again from those
// groups: trains standing on a separate line add none after the first pass, and the stops equal
// those of every train looked at.
TEST_F(Pass, TrainsLookedAtForInputsAndGroupsFollowTheMovingTrainsNotTheTrainsStandingElsewhere) {
    auto looked = [this](int standing) {
        TwoLines(false, 1);
        g_mapSetting.HandleATC = 300;
        TrainsAndTheStanding(false, 100, standing);
        SetSignalTrainStopsCheck(true);
        RunFirstTrain(40, 150);
        const SignalTrainStopsCheck c = SignalTrainStopsCheckCounts();
        SetSignalTrainStopsCheck(false);
        EXPECT_EQ(c.mismatches, 0);
        // Its head 50 m into rail 17, its tail on rail 16: the signal behind shows stop.
        EXPECT_EQ(g_rails[16].occupant, 1);
        EXPECT_EQ(g_rails[15].aspect, 0);
        EXPECT_GT(g_rails[14].aspect, 0);
        return std::vector<long>{c.inputsLooked, c.groupTrainsLooked};
    };
    const std::vector<long> alone = looked(0);
    EXPECT_GT(alone[0], 0);
    EXPECT_GT(alone[1], 0);
    EXPECT_EQ(looked(8), alone);
}

// Under interlocking a pass after a link changed looks again only at the trains near the changed
// rails: trains standing on a separate line add none, and the stops equal those of every train.
TEST_F(Pass, TrainsLookedAtAfterALinkChangedStayNearTheChangeNotOnASeparateLine) {
    auto looked = [this](int standing) {
        TwoLines(true, 3);
        TrainsAndTheStanding(true, 300, standing);
        SetSignalTrainStopsCheck(true);
        for (int s = 0; s < 20; ++s) {
            // Rail 5 cut from rail 4 and linked again, under train 1's body.
            g_rails[5].prevRail = s % 2 ? 4 : 0;
            UpdateSignals();
        }
        const SignalTrainStopsCheck c = SignalTrainStopsCheckCounts();
        SetSignalTrainStopsCheck(false);
        EXPECT_EQ(c.mismatches, 0);
        EXPECT_EQ(c.relinks, 20);
        return c.relinkTrains;
    };
    const long alone = looked(0);
    EXPECT_GT(alone, 0);
    EXPECT_EQ(looked(8), alone);
}

// Under interlocking with opposing stops, a pass after a link changed sets back the opposing
// tracks it found passing a changed rail last time, those of the trains near the change only:
// trains standing on a separate line add none, and the stops equal those of every train.
TEST_F(Pass, OpposingTracksSetBackAfterALinkChangedStayNearTheChangeNotOnASeparateLine) {
    auto setBack = [this](int standing) {
        TwoLines(true, 3);
        g_mapSetting.HandleATC = 300;
        TrainsAndTheStanding(true, 300, standing);
        for (int s = 0; s < 21; ++s) {
            // Counted from the second change on: the first sets back what earlier passes left.
            if (s == 1) SetSignalTrainStopsCheck(true);
            // Rail 75, on the opposing tracks of both trains, cut from rail 74 and linked again.
            g_rails[75].prevRail = s % 2 ? 74 : 0;
            UpdateSignals();
        }
        const SignalTrainStopsCheck c = SignalTrainStopsCheckCounts();
        SetSignalTrainStopsCheck(false);
        EXPECT_EQ(c.mismatches, 0);
        EXPECT_GT(c.relinks, 0);
        return c.staleSetBack;
    };
    const long alone = setBack(0);
    EXPECT_GT(alone, 0);
    EXPECT_EQ(setBack(8), alone);
}

// Inside a quiet stretch a pass looks again only at the route levers noted set or taken back
// since the last pass: the levers of a separate line add none after the first pass.
TEST_F(Pass, LeversLookedAtInAQuietStretchFollowTheRoutesSetNotTheLevers) {
    auto looked = [this](int separate) {
        TwoLines(false, 1);
        g_mapSetting.HandleATC = 300;
        AllocRouteLeverTable(1 + separate);
        g_routeLeverCount = 1 + separate;
        g_rails[4].routeLever = 1;
        for (int k = 1; k <= separate; ++k) g_rails[20 + 2 * k].routeLever = 1 + k;
        QuietStretch stretch;
        UpdateSignals();  // the first pass of a stretch looks at every lever
        SetSignalNotesCheck(true);
        for (int s = 0; s < 20; ++s) {
            g_routeLevers[1].setButton = s % 2 ? 0 : 2;
            g_leverNotes.Note(1);
            UpdateSignals();
            EXPECT_EQ(g_rails[4].aspect == 0, s % 2 == 1) << "second " << s;
        }
        const SignalNotesCheck c = SignalNotesCheckCounts();
        SetSignalNotesCheck(false);
        EXPECT_EQ(c.leverMisses, 0);
        return c.leversLooked;
    };
    const long alone = looked(0);
    EXPECT_GT(alone, 0);
    EXPECT_EQ(looked(8), alone);
}

TEST_F(Pass, MovingTrainClaimsItsBrakingDistanceAndTheOppositeTrack) {
    g_trainCount = 1;
    Train& t = Place(1, 6, 200, 100);
    t.state = 15;
    // 491 m to stop: 200 m of rail 6 and 291 m into rail 7.
    UpdateSignals();
    EXPECT_EQ(g_rails[6].claim, 1);
    EXPECT_EQ(g_rails[7].claim, 1);
    EXPECT_EQ(g_rails[8].claim, 0);
    EXPECT_EQ(g_rails[15].claim, -1);
    EXPECT_EQ(g_rails[14].claim, -1);
    EXPECT_EQ(g_rails[13].claim, -1) << "the plain track beyond the braking distance";
    EXPECT_EQ(g_rails[12].claim, 0);
}

// From SignalVersion 1126 a standing train claims the opposite track beyond its braking distance
// only within 20 s of its departure, plus the station's melody and middle door time; those times
// are any int the station dialog or a file gave.
TEST_F(Pass, AStandingTrainClaimsTheOppositeTrackAheadWithinItsStationsMarginOfTheDeparture) {
    const struct {
        int melody, doorMid, departsIn;
        bool claimed;
    } cases[] = {{5, 8, 34, false}, {5, 8, 33, true}, {INT_MAX - 100, 8, 600, true}, {2000000000, 1000000000, 600, true}};
    g_mapSetting.SignalVersion = 1126;
    AllocStationTable(1);
    g_stationCount = 1;
    UseStationSlots(g_stationCount);
    g_rails[6].station = 1;
    AllocDiagramTable(1);
    g_diagramCount = 1;
    EnsureDEventList(&g_diagrams[1], 4);
    g_simTime = 6 * 3600;
    g_trainCount = 1;
    for (const auto& c : cases) {
        g_stations[1].melodyTime = c.melody;
        g_stations[1].doorCloseMid = c.doorMid;
        DEvent* e = g_diagrams[1].events;
        e[0] = DEvent{6, g_simTime + c.departsIn, DEV_DEPARTURE};
        e[1] = DEvent{8, g_simTime + c.departsIn + 120, DEV_ARRIVAL};
        e[2] = DEvent{0, 0, DEV_END};
        Train& t = Place(1, 6, 200);
        t.diagram = 1;
        t.event = e;
        t.state = 5;
        UpdateSignals();
        EXPECT_EQ(g_rails[Twin(6)].claim, -1) << c.melody;
        EXPECT_EQ(g_rails[Twin(7)].claim, c.claimed ? -1 : 0) << c.melody << " " << c.doorMid << " " << c.departsIn;
    }
}

TEST_F(Pass, SingleTrackSectionIsClaimedAsAWhole) {
    g_trainCount = 1;
    Place(1, 6, 200);
    for (int p : {7, 8, 9}) g_pRails[p].sectionKind = 1;
    UpdateSignals();
    for (int r : {12, 13, 14, 15}) EXPECT_EQ(g_rails[r].claim, -1) << r;
    EXPECT_EQ(g_rails[11].claim, 0);
    EXPECT_EQ(Aspects(11, 12), (std::vector<int>{0, 0}));
}

TEST_F(Pass, DigitalAtcAspectsAreRailSpeedsOrStop) {
    g_mapSetting.SafetyDevice = 2;
    g_trainCount = 1;
    Place(1, 6, 200);
    g_pRails[3].open = 0;
    AllocAccidentList(g_accidentRails, g_accidentRailCount, g_accidentRailCapacity, 1);
    g_accidentRails[1].stopFlag = 1;
    g_rails[9].accident = 1;
    g_rails[2].speedLimit = 0;
    UpdateSignals();
    EXPECT_EQ(Aspects(1, 10), (std::vector<int>{100, 120, 0, 100, 100, 100, 100, 100, 0, 100}));
    EXPECT_EQ(Aspects(11, 20), (std::vector<int>{100, 100, 100, 0, 0, 100, 100, 0, 100, 100}));
    EXPECT_EQ(g_rails[3].aspectSource, 3);

    AllocPointTable(1);
    g_pointCount = 1;
    g_pRails[8].point = 1;  // rail 13: its next rail 14 is claimed against it
    UpdateSignals();
    EXPECT_EQ(g_rails[13].aspect, 0);
}

// ---- interlocking, order and notice control ----

TEST_F(Pass, LeverWithoutASetRouteHoldsItsSignalAndTheRailsOfItsRoute) {
    AllocRouteLeverTable(1);
    g_routeLeverCount = 1;
    g_rails[4].routeLever = 1;
    g_rails[5].signalSet = 0;
    struct Case {
        int rail, stop, source;
    } unset[] = {{4, 1, 4}, {5, 1, 4}, {6, 0, 6}, {3, 0, 3}};
    for (const Case& c : unset) {
        int stop = 0, source = c.rail;
        LeverStopCheck(c.rail, &stop, &source);
        EXPECT_EQ(stop, c.stop) << c.rail;
        EXPECT_EQ(source, c.source) << c.rail;
    }
    g_routeLevers[1].setButton = 2;
    int stop = 0, source = 5;
    LeverStopCheck(5, &stop, &source);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(source, 5);

    g_routeLevers[1].setButton = 0;
    g_mapSetting.UseInterlocking = 1;
    UpdateSignals();
    EXPECT_EQ(g_rails[4].aspect, 0);
    EXPECT_EQ(g_rails[4].aspectSource, 4);
    EXPECT_EQ(g_rails[3].aspect, 45);
}

TEST_F(Pass, OrderControlLetsOnlyTheRailOfAGrantedRequest) {
    AllocPointTable(1);
    g_pointCount = 1;
    g_rails[5].aspect = 100;
    EXPECT_EQ(OrderControlStop(5, 1), 1);
    EXPECT_EQ(g_rails[5].aspect, 0);
    EXPECT_EQ(g_rails[5].aspectSource, 5);
    for (int state : {kRequestSet, kRequestPassing}) {
        g_points[1].requestState[4] = state;
        g_points[1].requestRail[4] = 5;
        EXPECT_EQ(OrderControlStop(5, 1), 0);
        EXPECT_EQ(OrderControlStop(6, 1), 1);
    }
    g_points[1].requestState[4] = kRequestAsked;
    EXPECT_EQ(OrderControlStop(5, 1), 1);
}

TEST_F(Pass, NoticeControlHoldsTheSignalUntilTheWayIsClear) {
    AllocPointTable(1);
    g_pointCount = 1;
    g_pRails[5].point = 1;
    Point& p = g_points[1];
    p.controlMode = kPointNotice;
    p.heldByNotice = 1;
    EXPECT_EQ(NoticeControlStop(5, 1), 0);
    EXPECT_EQ(p.heldByNotice, 0) << "no turn train";

    Train& t = TurnTrainRunning(p, {{3, 100, DEV_DEPARTURE}, {5, 150, DEV_POINT_PASSAGE}, {7, 300, DEV_ARRIVAL}, {7, 300, DEV_END}});
    EXPECT_EQ(NoticeControlStop(5, 1), 0) << "the way to rail 7 is clear";

    g_rails[6].aspect = 0;  // a stop signal on the way
    EXPECT_EQ(NoticeControlStop(5, 1), 1);
    EXPECT_EQ(p.heldByNotice, 1);
    EXPECT_EQ(g_rails[5].aspect, 0);
    EXPECT_EQ(NoticeControlStop(2, 1), 0) << "rail 2 is not on the way";

    t.state = 6;
    t.departureOrder = 1;
    EXPECT_EQ(NoticeControlStop(5, 1), 0);
    EXPECT_EQ(p.controlMode, kPointRequest);
    EXPECT_EQ(p.savedMode, kPointNotice);
}

TEST_F(Pass, NoticeControlLooksThroughASectionTheTrainRunsOn) {
    AllocPointTable(2);
    g_pointCount = 2;
    g_pRails[5].point = 1;
    g_pRails[8].point = 2;
    Point& p = g_points[1];
    p.controlMode = kPointNotice;
    TurnTrainRunning(p, {{3, 100, DEV_DEPARTURE},
                         {5, 150, DEV_POINT_PASSAGE},
                         {7, 200, DEV_PASS},
                         {8, 220, DEV_POINT_BRANCH},
                         {9, 300, DEV_ARRIVAL},
                         {9, 300, DEV_END}});
    g_rails[8].aspect = 0;  // a stop signal past the pass at rail 7
    // The pass at 7 is followed by an event on plain track (a point there is no section): the
    // way ends at 7, short of the stop.
    EXPECT_EQ(NoticeControlStop(5, 1), 0);
    // With rail 8 in a single-track or held section the train runs on through it: the way
    // reaches the arrival at 9 over the stop at 8.
    for (int kind : {1, 2}) {
        g_pRails[8].sectionKind = kind;
        EXPECT_EQ(NoticeControlStop(5, 1), 1) << kind;
        EXPECT_EQ(g_rails[5].aspect, 0);
        g_rails[5].aspect = 100;
    }
}

}  // namespace
