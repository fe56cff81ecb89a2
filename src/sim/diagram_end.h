// The end of a diagram: a train stops for good, starts its units' next diagram (turning back
// when the direction changes), waits to couple with another train, or splits. Turning and
// restarting also serve the train windows and the dia editing.
//
// A train's units form a chain (Unit previous/next links) headed by Train.firstUnit; the train
// runs the head unit's current diagram.
#pragma once

class ViewManager;

// The train has finished its diagram.
void HandleDiagramEnd(int train, ViewManager* vm);
// Restarts the train on a diagram (0: its first unit's current one), turning it to the
// diagram's direction.
void StartNextDiagram(int train, int diagram);
// The unit and every unit behind it take their diagram's next diagram.
void AdvanceUnitsToNextDiagram(int unit);
// The train's current event = the first event of the diagram (its header skipped); none for a
// diagram that is not there.
void ResetTrainEventPointer(int train, int diagram);
// Turns a standing train in place onto the twin of the rail under its rear end, facing the
// direction (0: the other way). 1 when turned; 0 for a moving train, a rail without a twin, a
// consist reaching back past the start of the track, or a train facing that way already.
int TurnTrainAround(int train, int direction);
void FlipTrainDirection(int train);
// The unit chain reversed: the last unit leads and the train runs its diagram.
void ReverseUnitOrder(int train);
// Per second before the trains move: joins the trains waiting to couple on one track.
void CoupleWaitingTrains();
// The absorbed train's units from `unit` on go behind the keeping train's; the absorbed train
// is deleted (the keeping train's index drops by one when it lay behind it).
void CoupleTrains(int unit, int absorbed, int keeping);
// 1 when either train's diagram names the other's as the partner it couples onto.
int AreCouplingPartners(int a, int b);
// 1 when the train's waiting coupling partner can be reached along free rails.
int CouplingPartnerReachable(int train);
// 1 when a diagram along the front (rear) coupled links has a front (rear) split partner.
int FrontCoupledHasSplit(int diagram);
int RearCoupledHasSplit(int diagram);
