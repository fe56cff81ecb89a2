// Coupling of trains that wait for each other at the end of their diagrams, the reach of a
// waiting partner, and the followed train after a coupling.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "services/view_manager.h"
#include "sim/diagram_end.h"
#include "sim/diagram_end_fixture.h"
#include "sim/sim_error.h"
#include "sim/simulation_control.h"
#include "sim/sound_output.h"
#include "sim/train_state.h"
#include "sim/train_step.h"
#include "stand_in_board.h"

namespace {

using diaendtest::DiagramEndLine;

class Coupling : public DiagramEndLine {
protected:
    // A pair on rail `rail`: the keeping train of one unit (series 1, diagram a -> b) with its
    // head at 400 m, the joining one of `joining` units (series 2, 3, diagrams p -> r) behind it;
    // b takes r's group at its rear. Indices in the order the trains are made.
    struct Pair {
        int keep = 0, join = 0;
        int a = 0, b = 0;
        int keepUnit = 0;
        std::vector<int> joinUnits;
    };
    // leadHigh: of two joining units, the higher-numbered one leads.
    Pair MakePair(int rail, bool keepFirst, int joining = 1, bool leadHigh = false) {
        Pair p;
        p.a = Dia(1, rail);
        p.b = Dia(1, rail);
        Next(p.a, p.b);
        std::vector<int> ps, rs;
        for (int k = 0; k < joining; ++k) {
            ps.push_back(Dia(1, rail));
            rs.push_back(Dia(1, rail));
            Next(ps.back(), rs.back());
        }
        const std::size_t lead = leadHigh ? 1 : 0, rear = 1 - lead;
        if (joining == 2) {
            Coupled({ps[lead], ps[rear]});
            Coupled({p.b, rs[lead], rs[rear]});
        } else {
            Coupled({p.b, rs[0]});
        }
        p.keepUnit = NewUnit(1, p.a);
        for (int k = 0; k < joining; ++k) p.joinUnits.push_back(NewUnit(2 + k, ps[static_cast<std::size_t>(k)]));
        auto keep = [&] { p.keep = NewTrain({p.keepUnit}, rail, 400); };
        auto join = [&] {
            p.join = joining == 2 ? NewTrain({p.joinUnits[lead], p.joinUnits[rear]}, rail, 290)
                                  : NewTrain({p.joinUnits[0]}, rail, 290);
        };
        if (keepFirst) {
            keep();
            join();
        } else {
            join();
            keep();
        }
        return p;
    }

    static void EndBoth(const Pair& p) {
        HandleDiagramEnd(p.keep, nullptr);
        HandleDiagramEnd(p.join, nullptr);
    }

    // Two trains on rail 3 whose next dias couple on its twin, the other way: after the turn the
    // joining train stands ahead of the keeping one. Both end their dias and couple.
    struct TurnedJoin {
        int a, b, ku, ju;
    };
    TurnedJoin CoupleAndTurn(int stopPosition) {
        const int a = Dia(1, 3), b = Dia(2, Twin(3)), pd = Dia(1, 3), r = Dia(2, Twin(3));
        Next(a, b);
        Next(pd, r);
        Coupled({b, r});
        const int ku = NewUnit(1, a), ju = NewUnit(2, pd);
        const int k = NewTrain({ku}, 3, 260);
        const int j = NewTrain({ju}, 3, 400);
        g_rails[3].stopPosition = stopPosition;
        Settle();
        EXPECT_EQ(pd, g_diagrams[a].coupleRear);
        EndBoth(Pair{k, j, a, b, ku, {ju}});
        CoupleWaitingTrains();
        return TurnedJoin{a, b, ku, ju};
    }
};

TEST_F(Coupling, PartnersWaitAndJoinBehindTheKeepingTrain) {
    for (bool keepFirst : {true, false}) {
        SCOPED_TRACE(keepFirst ? "keeping train first" : "joining train first");
        TearDown();
        SetUp();
        const Pair p = MakePair(3, keepFirst);
        Settle();
        EXPECT_EQ(1, AreCouplingPartners(p.keep, p.join));
        EXPECT_EQ(1, AreCouplingPartners(p.join, p.keep));
        EndBoth(p);
        EXPECT_EQ(kStateCoupleWait, g_trains[p.keep].state);
        EXPECT_EQ(kStateCoupleWait, g_trains[p.join].state);
        CoupleWaitingTrains();
        ASSERT_EQ(1, g_trainCount);
        const Train& x = g_trains[1];
        EXPECT_EQ((std::vector<int>{p.keepUnit, p.joinUnits[0]}), Chain(1));
        EXPECT_EQ(p.b, x.diagram);
        EXPECT_EQ(FirstDEvent(g_diagrams[p.b].events), x.event);
        EXPECT_EQ(kStateCoupling, x.state);
        EXPECT_EQ(g_simTime + 50, x.stateTime);  // the longer coupling time of the two series
        EXPECT_EQ(3, x.headRail);
        EXPECT_EQ(400, x.headPosition);
        EXPECT_EQ(0, x.delay);
        EXPECT_EQ(100, x.maxSpeed);
        EXPECT_STREQ("A + B", x.displayName);
        ExpectConsistentChains();
    }
}

// A joining train of two units led by its higher-numbered one: both go into the keeping train.
TEST_F(Coupling, TheWholeChainOfTheJoiningTrainJoins) {
    const Pair p = MakePair(3, true, 2, true);
    const int lead = p.joinUnits[1], rear = p.joinUnits[0];
    Settle();
    EndBoth(p);
    CoupleWaitingTrains();
    ASSERT_EQ(1, g_trainCount);
    EXPECT_EQ((std::vector<int>{p.keepUnit, lead, rear}), Chain(1));
    EXPECT_EQ(200, g_trains[1].consistLength);
    EXPECT_EQ(9, g_trains[1].carCount);
    EXPECT_EQ(g_units[p.keepUnit].diagram, g_trains[1].diagram);
    ExpectConsistentChains();
}

// Two waiting pairs; the first pair's joining train has the lower index, so the trains behind it
// move down while the pass goes on. Both pairs couple in the same second.
TEST_F(Coupling, EveryWaitingPairCouplesInOneSecond) {
    const Pair first = MakePair(3, false);
    const Pair second = MakePair(2, true);
    Settle();
    EndBoth(first);
    EndBoth(second);
    ASSERT_EQ(4, g_trainCount);
    CoupleWaitingTrains();
    ASSERT_EQ(2, g_trainCount);
    EXPECT_EQ((std::vector<int>{first.keepUnit, first.joinUnits[0]}), Chain(1));
    EXPECT_EQ((std::vector<int>{second.keepUnit, second.joinUnits[0]}), Chain(2));
    ExpectConsistentChains();
}

// The joining train (1) has lost its first unit in the data, the units still name it; the
// keeping train (2) behind it takes in the partner's unit, and the pass ends.
TEST_F(Coupling, AJoiningTrainWithoutItsFirstUnitStillJoins) {
    const Pair p = MakePair(3, false);
    ASSERT_EQ(1, p.join);
    Settle();
    EndBoth(p);
    g_trains[p.join].firstUnit = 0;
    CoupleWaitingTrains();
    ASSERT_EQ(1, g_trainCount);
    EXPECT_EQ((std::vector<int>{p.keepUnit, p.joinUnits[0]}), Chain(1));
    EXPECT_EQ(kStateCoupling, g_trains[1].state);
    ExpectConsistentChains();
}

// The passengers still aboard either train ride on in the joined one, each to their destination
// and in their group; none is lost with the absorbed train.
TEST_F(Coupling, ThePassengersOfBothTrainsRideOnInTheJoinedTrain) {
    for (bool keepFirst : {true, false}) {
        SCOPED_TRACE(keepFirst ? "keeping train first" : "joining train first");
        TearDown();
        SetUp();
        AllocStationTable(3);
        g_stationCount = 3;
        UseStationSlots(g_stationCount);
        FitTrainStationArrays();
        const Pair p = MakePair(3, keepFirst);
        g_series[1].capacity = 100;
        g_series[2].capacity = 60;
        Settle();
        Train& keep = g_trains[p.keep];
        Train& join = g_trains[p.join];
        keep.stationPassengers[2] = 5;
        keep.groupPassengers[1][3] = 2;
        keep.onBoard = 7;
        join.stationPassengers[2] = 7;
        join.stationPassengers[3] = 4;
        join.groupPassengers[1][3] = 3;
        join.groupPassengers[0][2] = 1;
        join.onBoard = 15;
        EndBoth(p);
        CoupleWaitingTrains();
        ASSERT_EQ(1, g_trainCount);
        const Train& x = g_trains[1];
        EXPECT_EQ(12, x.stationPassengers[2]);
        EXPECT_EQ(4, x.stationPassengers[3]);
        EXPECT_EQ(5, x.groupPassengers[1][3]);
        EXPECT_EQ(1, x.groupPassengers[0][2]);
        EXPECT_EQ(22, x.onBoard);
        EXPECT_EQ(160, x.capacity);
        EXPECT_EQ(22 * 100 / 160, x.loadPercent);
    }
}

// A train that waits to couple on the same track but is no partner stays as it is.
TEST_F(Coupling, OnlyTheCouplingPartnerIsTakenIn) {
    const int other = Dia(1, 3), otherNext = Dia(1, 3);
    Next(other, otherNext);
    const int stranger = NewTrain({NewUnit(3, other)}, 3, 180);  // lowest unit and train numbers
    const Pair p = MakePair(3, true);
    Settle();
    EndBoth(p);
    g_trains[stranger].state = kStateCoupleWait;
    EXPECT_EQ(0, AreCouplingPartners(p.keep, stranger));
    CoupleWaitingTrains();
    ASSERT_EQ(2, g_trainCount);
    EXPECT_EQ(kStateCoupleWait, g_trains[1].state);
    EXPECT_EQ((std::vector<int>{1}), Chain(1));
    EXPECT_EQ((std::vector<int>{p.keepUnit, p.joinUnits[0]}), Chain(2));
    ExpectConsistentChains();
}

TEST_F(Coupling, PartnersOnDifferentTracksWait) {
    const Pair p = MakePair(3, true);
    Settle();
    Place(p.join, 2, 450);
    EndBoth(p);
    CoupleWaitingTrains();
    EXPECT_EQ(2, g_trainCount);
    EXPECT_EQ(kStateCoupleWait, g_trains[p.keep].state);
}

// The joined train runs the other way: both trains turn, the joining one's units lead from its
// far end, and the head goes onto the twin rail at the start position.
TEST_F(Coupling, AJoinedTrainThatTurnsLeadsFromTheOtherEnd) {
    const TurnedJoin c = CoupleAndTurn(450);
    const int b = c.b, ku = c.ku, ju = c.ju;
    ASSERT_EQ(1, g_trainCount);
    const Train& x = g_trains[1];
    EXPECT_EQ(2, x.direction);
    EXPECT_EQ(Twin(3), x.headRail);
    EXPECT_EQ(450, x.headPosition);
    EXPECT_EQ((std::vector<int>{ku, ju}), Chain(1));
    EXPECT_EQ(b, x.diagram);
    ExpectConsistentChains();
}

// A stop position of a damaged map beyond what the fine place can hold: the turned train's fine
// place stops at the end of the int range instead of coming out on the other side of the rail.
TEST_F(Coupling, AJoinedTrainTurnedToAFarStopPositionKeepsItsFinePlaceInRange) {
    CoupleAndTurn(3000000);
    ASSERT_EQ(1, g_trainCount);
    EXPECT_EQ(Twin(3), g_trains[1].headRail);
    EXPECT_EQ(3000000, g_trains[1].headPosition);
    EXPECT_EQ(INT_MAX, g_trains[1].headPositionFine);
}

// The same with a joining train of two units led from its far end: the unit next to the keeping
// train runs the partner diagram, and after the turn the joining units lead from that one.
TEST_F(Coupling, ATurnedJoiningTrainOfTwoUnitsJoinsWhole) {
    const int a = Dia(1, 3), b = Dia(2, Twin(3));
    const int p1 = Dia(1, 3), p2 = Dia(1, 3), r1 = Dia(2, Twin(3)), r2 = Dia(2, Twin(3));
    Next(a, b);
    Next(p1, r1);
    Next(p2, r2);
    Coupled({p1, p2});
    Coupled({b, r2, r1});
    const int ku = NewUnit(1, a), j1 = NewUnit(2, p1), j2 = NewUnit(3, p2);
    const int k = NewTrain({ku}, 3, 260);
    const int j = NewTrain({j1, j2}, 3, 400);
    Settle();
    ASSERT_EQ(p2, g_diagrams[a].coupleRear);
    EndBoth(Pair{k, j, a, b, ku, {j1, j2}});
    CoupleWaitingTrains();
    ASSERT_EQ(1, g_trainCount);
    EXPECT_EQ((std::vector<int>{ku, j2, j1}), Chain(1));
    EXPECT_EQ(b, g_trains[1].diagram);
    EXPECT_EQ((std::vector<int>{b, r2, r1}),
              (std::vector<int>{g_units[ku].diagram, g_units[j2].diagram, g_units[j1].diagram}));
    ExpectConsistentChains();
}

// The per-second work: at the end of their diagrams both trains wait, and at the start of the
// next second they are one train.
TEST_F(Coupling, TheTrainStepCouplesAWaitingPairInTheFollowingSecond) {
    const Pair p = MakePair(3, true);
    Settle();
    StepTrains(nullptr);
    ASSERT_EQ(2, g_trainCount);
    EXPECT_EQ(kStateCoupleWait, g_trains[p.keep].state);
    EXPECT_EQ(kStateCoupleWait, g_trains[p.join].state);
    ++g_simTime;
    StepTrains(nullptr);
    ASSERT_EQ(1, g_trainCount);
    EXPECT_EQ(kStateCoupling, g_trains[1].state);
    EXPECT_EQ(p.b, g_trains[1].diagram);
    ExpectConsistentChains();
}

// Train 1 joins train 2; train 3 stands on rail 1 and holds the turn of a point. The marks
// that name trains by number follow them: the joining train's marks become the keeping train's,
// and train 3's name it by its new number.
TEST_F(Coupling, PointAndRailMarksNameTheSameTrainsAfterACoupling) {
    const Pair p = MakePair(3, false);
    ASSERT_EQ(1, p.join);
    ASSERT_EQ(2, p.keep);
    NewTrain({NewUnit(3, Dia(1, 1))}, 1, 300);
    Settle();
    AllocPointTable(2);
    g_pointCount = 2;
    Point& held = g_points[1];
    held.turnTrain = held.holder = held.holderCopy = 3;
    held.holderRail = 1;
    Point& under = g_points[2];  // the joining train stands on it
    under.claimant = under.occupant = under.occupant1 = 1;
    under.turnTrain = 1;
    struct Mark {
        int rail, claim, occupant, claimAfter, occupantAfter;
    };
    const Mark marks[] = {
        {1, 3, 3, 2, 2}, {Twin(1), -3, 0, -2, 0}, {2, 2, 0, 1, 0}, {3, 1, 1, 1, 1}, {Twin(3), -1, 0, -1, 0},
    };
    for (const Mark& m : marks) {
        g_rails[m.rail].claim = g_rails[m.rail].previousClaim = m.claim;
        g_rails[m.rail].occupant = m.occupant;
    }
    EndBoth(p);
    CoupleWaitingTrains();
    ASSERT_EQ(2, g_trainCount);
    EXPECT_EQ(2, held.turnTrain);
    EXPECT_EQ(2, held.holder);
    EXPECT_EQ(2, held.holderCopy);
    EXPECT_EQ(1, held.holderRail);
    EXPECT_EQ(0, under.turnTrain);  // the point worked for the train that is gone
    EXPECT_EQ(1, under.claimant);
    EXPECT_EQ(1, under.occupant);
    EXPECT_EQ(1, under.occupant1);
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.rail);
        EXPECT_EQ(m.claimAfter, g_rails[m.rail].claim);
        EXPECT_EQ(m.claimAfter, g_rails[m.rail].previousClaim);
        EXPECT_EQ(m.occupantAfter, g_rails[m.rail].occupant);
    }
}

// The signal pass of this second raised the simulation error for a train; the coupling that
// follows in the train step must not leave the error naming another train.
TEST_F(Coupling, TheTrainOfAPendingSimulationErrorKeepsItsNameThroughACoupling) {
    struct Case {
        int before, after;
    };
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 2}}) {
        SCOPED_TRACE(c.before);
        TearDown();
        SetUp();
        const Pair p = MakePair(3, false);  // joining 1, keeping 2
        NewTrain({NewUnit(3, Dia(1, 1))}, 1, 300);
        Settle();
        EndBoth(p);
        g_simError = 1;
        g_errorTrain = c.before;
        CoupleWaitingTrains();
        const int named = g_errorTrain;
        g_simError = g_errorTrain = 0;
        ASSERT_EQ(2, g_trainCount);
        EXPECT_EQ(c.after, named);
    }
}

class FollowedTrain : public Coupling {
protected:
    using Board = testing_windows::StandInBoard;

    void SetUp() override {
        Coupling::SetUp();
        ViewManager::Factories f;
        f.boardWindow = [this](void*, ViewManager*) -> BoardWindowBase* { return board_ = new Board; };
        vm_.SetFactories(f);
        vm_.OpenBoardWindow();
        g_viewManager = &vm_;
        g_soundManager = &sound_;
    }
    void TearDown() override {
        g_viewManager = nullptr;
        g_soundManager = nullptr;
        Coupling::TearDown();
    }

    ViewManager vm_{nullptr, nullptr, nullptr};
    SoundManager sound_;
    Board* board_ = nullptr;
};

// Trains 1 (joining) and 2 (keeping) couple; train 3 stands elsewhere. The followed train
// follows its units and the trains behind move down.
TEST_F(FollowedTrain, FollowsItsUnitsThroughACoupling) {
    struct Case {
        int before, after;
    };
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.before);
        Coupling::TearDown();
        Coupling::SetUp();
        const Pair p = MakePair(3, false);
        const int d = Dia(1, 1);
        NewTrain({NewUnit(3, d)}, 1, 300);
        Settle();
        board_->train = c.before;
        sound_.LoadTrainSounds(c.before);
        EndBoth(p);
        CoupleWaitingTrains();
        ASSERT_EQ(2, g_trainCount);
        EXPECT_EQ(c.after, board_->train);
        EXPECT_EQ(c.after, sound_.FollowedTrain());
    }
}

// Trains 1 (joining) and 2 (keeping) couple in the run, which moves train 3 down to 2.
// Initialize State brings all three back: the board and the sound follow the units they rode
// into the train those start in, not the train that takes the number back.
TEST_F(FollowedTrain, InitializeStateFollowsTheUnitsBackIntoTheirStartingTrain) {
    struct Case {
        int before, coupled, reset;
    };
    for (const Case c : {Case{3, 2, 3}, Case{2, 1, 2}}) {
        SCOPED_TRACE(c.before);
        Coupling::TearDown();
        Coupling::SetUp();
        const Pair p = MakePair(3, false);
        NewTrain({NewUnit(3, Dia(1, 1))}, 1, 300);
        Settle();
        SaveInitialData();
        board_->train = c.before;
        sound_.LoadTrainSounds(c.before);
        EndBoth(p);
        CoupleWaitingTrains();
        ASSERT_EQ(2, g_trainCount);
        ASSERT_EQ(c.coupled, board_->train);
        vm_.ResetToInitialState(nullptr);
        ASSERT_EQ(3, g_trainCount);
        EXPECT_EQ(c.reset, board_->train);
        EXPECT_EQ(c.reset, sound_.FollowedTrain());
    }
}

// The board still names train 2 of a table that holds one; a split that makes trains 2 and 3
// does not hand it one of them.
TEST_F(FollowedTrain, AnIndexBeyondTheTrainsStaysNoneThroughASplit) {
    int a[4], b[4], u[4];
    for (int k = 1; k <= 3; ++k) {
        a[k] = Dia(1, 3);
        b[k] = Dia(1, 3);
        Next(a[k], b[k]);
        u[k] = NewUnit(k, a[k]);
    }
    Coupled({a[1], a[2], a[3]});
    NewTrain({u[1], u[2], u[3]}, 3, 400);
    Settle();
    board_->train = 2;
    sound_.LoadTrainSounds(2);
    HandleDiagramEnd(1, &vm_);
    ASSERT_EQ(3, g_trainCount);
    EXPECT_EQ(0, board_->GetTrain());
    EXPECT_EQ(0, sound_.FollowedTrain());
}

class PartnerReach : public Coupling {};

// The joining train on rail 1 looks ahead for its waiting partner on rail 3.
TEST_F(PartnerReach, AnswersAlongTheRailsAhead) {
    struct Case {
        const char* what;
        int partnerRail;
        int partnerState;
        int occupied;    // rail marked occupied, 0 none
        int requested;   // rail whose start lever has a requested route, 0 none
        int expected;
    };
    const Case cases[] = {
        {"free rails", 3, kStateCoupleWait, 0, 0, 1},
        {"met as the twin", Twin(3), kStateCoupleWait, 0, 0, 1},
        {"partner not waiting", 3, kStateReady, 0, 0, 0},
        {"a train between", 3, kStateCoupleWait, 2, 0, 0},
        {"a route requested between", 3, kStateCoupleWait, 0, 2, 0},
        {"beyond the end of the track", 0, kStateCoupleWait, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        AllocRouteLeverTable(1);
        g_routeLeverCount = 1;
        const Pair p = MakePair(3, true);
        Settle();
        Place(p.join, 1, 100);
        Place(p.keep, c.partnerRail, 100);
        g_trains[p.keep].state = c.partnerState;
        if (c.occupied) g_rails[c.occupied].occupant = 9;
        if (c.requested) {
            g_rails[c.requested].routeLever = 1;
            g_routeLevers[1].targetButton = 1;
        }
        EXPECT_EQ(c.expected, CouplingPartnerReachable(p.join));
    }
}

// The way ahead turns back onto the joining train's rail: a loop of free track that never reaches
// the partner. The walk ends where it comes back on a rail, not once it has passed as many rails
// as the table holds: rails elsewhere cost it nothing (the rails it marks after the first ones,
// fewer than the idle rails, are the loop's two).
TEST_F(PartnerReach, AWalkRoundALoopOfFreeTrackEndsWhereItComesBack) {
    const int idle[] = {100, 200};
    unsigned steps[2] = {};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(idle[k]);
        TearDown();
        SetUp();
        const Pair p = MakePair(3, true);
        Settle();
        Place(p.join, 1, 100);
        Place(p.keep, 3, 100);
        g_trains[p.keep].state = kStateCoupleWait;
        g_rails[2].nextRail = 1;
        GrowRailTable(g_railCount + idle[k] + 1);
        for (int r = g_railCount + 1; r <= g_railCount + idle[k]; ++r) InitRail(&g_rails[r]);
        g_railCount += idle[k];
        const unsigned before = CouplingWalkSteps();
        EXPECT_EQ(0, CouplingPartnerReachable(p.join));
        steps[k] = CouplingWalkSteps() - before;
    }
    EXPECT_EQ(2u, steps[0]);
    EXPECT_EQ(steps[0], steps[1]);
}

TEST_F(PartnerReach, NoneWithoutADiagramOrAPartner) {
    const Pair p = MakePair(3, true);
    Settle();
    g_trains[p.keep].state = kStateCoupleWait;
    Place(p.join, 1, 100);
    const int own = g_trains[p.join].diagram;
    g_trains[p.join].diagram = -own;  // taken off its diagram
    EXPECT_EQ(0, CouplingPartnerReachable(p.join));
    g_trains[p.join].diagram = own;
    EXPECT_EQ(1, CouplingPartnerReachable(p.join));
    g_diagrams[own].coupleOnto = 0;
    EXPECT_EQ(0, CouplingPartnerReachable(p.join));
}

}  // namespace

namespace {

using diaendtest::DiagramEndLine;

// The dispatcher's orders to either train of a coupling pair hold for the joined train: the
// suspension, notice running or departure order of the train taken in is not dropped with its
// record when the keeping train has none; a keeping train's own orders stay as they are.
TEST_F(Coupling, OrdersOfEitherTrainHoldForTheJoinedTrain) {
    struct Orders {
        int order, target, departure, offset;
    };
    const Orders normal{kOrderNormal, 0, kDepartByTimetable, 0};
    const struct {
        Orders keep, join, joined;
    } cases[] = {
        {normal, {kOrderSuspend, 0, kDepartByTimetable, 0}, {kOrderSuspend, 0, kDepartByTimetable, 0}},
        {normal, {kOrderNotice, 0, kDepartByTimetable, 0}, {kOrderNotice, 0, kDepartByTimetable, 0}},
        {normal, {kOrderNormal, 0, kDepartWithOffset, 300}, {kOrderNormal, 0, kDepartWithOffset, 300}},
        {normal, {kOrderSuspend, 2, kDepartByTimetable, 0}, {kOrderSuspend, 2, kDepartByTimetable, 0}},
        {{kOrderSuspend, 0, kDepartByTimetable, 0}, {kOrderNotice, 0, kDepartNow, 0},
         {kOrderSuspend, 0, kDepartByTimetable, 0}},
        {{kOrderNotice, 0, kDepartWithOffset, -60}, {kOrderSuspend, 0, kDepartNow, 0},
         {kOrderNotice, 0, kDepartWithOffset, -60}},
        {normal, normal, normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "keep " << c.keep.order << "/" << c.keep.departure << ", join "
                                          << c.join.order << "/" << c.join.departure);
        TearDown();
        SetUp();
        const Pair p = MakePair(3, true);
        Settle();
        for (const auto& [t, o] : {std::pair{p.keep, c.keep}, std::pair{p.join, c.join}}) {
            g_trains[t].order = o.order;
            g_trains[t].suspendTarget = o.target;
            g_trains[t].departureOrder = o.departure;
            g_trains[t].departureOffset = o.offset;
        }
        EndBoth(p);
        CoupleWaitingTrains();
        ASSERT_EQ(1, g_trainCount);
        const Train& x = g_trains[1];
        EXPECT_EQ(c.joined.order, x.order);
        EXPECT_EQ(c.joined.target, x.suspendTarget);
        EXPECT_EQ(c.joined.departure, x.departureOrder);
        EXPECT_EQ(c.joined.offset, x.departureOffset);
    }
}

}  // namespace
