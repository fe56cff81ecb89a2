// The end of a diagram: a train stops for good, starts its units' next diagram (turning back
// when the direction changes), waits to couple with another train, or splits. The train windows
// and the dia-edit controller use the turn and the restart too.
//
// A train's units form a chain along Unit.prevUnit / nextUnit headed by Train.firstUnit; the
// train runs its head unit's diagram. Every walk along the chain ends after g_unitCount units, so
// a ring in damaged data cannot hold the simulation. Trains and units are table indices; one that
// is not in its table does nothing.
#pragma once

#include <functional>
#include <vector>

#include "services/child_windows.h"

class ViewManager;
struct Diagram;

// The train has finished its diagram: it stays for good (no next diagram), waits for its
// coupling partner (state 1), starts its next diagram, or splits into one train per split-off
// group, each starting its units' next diagram (state 3).
// The rollback point of the arrival is taken at the end of the second
// (TakeArrivalRollbackPoints), when every train has moved in it.
void HandleDiagramEnd(int train, ViewManager* vm);
// The arrival points of the trains that ended their diagrams this second, each labelled as the
// train arrived; called by the train step once every train has moved. Drop forgets them.
void TakeArrivalRollbackPoints();
void DropArrivalRollbackPoints();
// Restarts the train on diagram d (0: its first unit's current diagram), turning it when d runs
// the other way.
void StartNextDiagram(int train, int d);
// Every unit of the chain from u takes its diagram's next diagram.
void AdvanceUnitsToNextDiagram(int u);
// The train's current event = the first event of the diagram (its header skipped); none for a
// diagram that is not there.
void ResetTrainEventPointer(int train, int diagram);

// Turns the standing train to run in direction dir (0: whichever is the other one): its head
// moves to the twin of the rail under its rear end. 1 when turned; 0 when it moves, already runs
// that way, or a rail on the way has no twin or the track behind it ends.
int TurnTrainAround(int train, int dir);
// Train.direction 1 <-> 2.
void FlipTrainDirection(int train);
// Reverses the unit chain: the last unit leads and the train runs its diagram.
void ReverseUnitOrder(int train);

// Per second before the trains move: each train waiting to couple (state 1) whose diagram has a
// rear coupling partner takes in its waiting partner standing on the same track section.
void CoupleWaitingTrains();
// Train j's units join behind train k (both turned first where u's next diagram runs the other
// way), j is deleted and k starts the next diagram coupled (state 2). u names j's unit whose
// diagram gives the joined train's direction; j's whole chain joins. Nothing unless u is a unit
// of j and j and k are two trains.
void CoupleTrains(int u, int j, int k);
// 1 when either train's diagram names the other's as its front coupling partner.
int AreCouplingPartners(int a, int b);
// 1 when the train's waiting coupling partner (state 1) can be reached along free rails ahead.
int CouplingPartnerReachable(int train);
// The rails those walks have marked, for the tests: a long walk ends where it comes back on a
// rail.
unsigned CouplingWalkSteps();
// 1 when d or a diagram ahead of it (behind it) along the coupled links has a front (rear) split
// partner.
int FrontCoupledHasSplit(int d);
int RearCoupledHasSplit(int d);
// The first of d's coupled group (front to rear) whose `mark` (Diagram::coupleRear, coupleOnto)
// is set, and that mark; 0 when none is. The unit that meets the partner need not lead.
int CoupledGroupMark(int d, int Diagram::*mark);

// The followed train of the board window and of the sound output, taken before trains are
// added or deleted and put right afterwards: it follows its units into the keeping train, the
// trains behind a deleted one move down, and an index that was beyond the trains stays none
// even when new trains fill the table up to it. The trains the train information window lists
// are renumbered the same way.
// Train t of the tables now as the train that will hold its leading unit, for a followed train
// through a change of the whole tables to another state of the same data (units keep their
// numbers within it): taken before the change, asked after it. 0 for none.
class TrainsByLeadingUnit {
public:
    TrainsByLeadingUnit();
    int operator()(int t) const;

private:
    std::vector<int> units_;  // by train
};

class FollowedTrains {
public:
    explicit FollowedTrains(ViewManager* vm);
    // deleted: the train that went into keeper (numbers from before the change), 0 for none.
    // A deletion is also noted with the dia-edit controller, for its undo.
    void Restore(int deleted = 0, int keeper = 0) const;
    // The tables were replaced: a train followed as t is followed as now(t) (0: none).
    void RestoreMapped(const std::function<int(int)>& now) const;

private:
    ViewManager* vm_;
    int board_ = 0;
    int sound_ = 0;
    int panels_[kDisplayWindowSlots] = {};  // the train each track panel follows
};
