// The end of a diagram: a train stops for good, starts its units' next diagram (turning back
// when the direction changes), waits to couple with another train, or splits.
//
// NOT BUILT YET, except ResetTrainEventPointer: a train that has finished its diagram stays
// where it is for good (no delay, no stop point), as one whose diagram has no next diagram.
// Nothing couples, splits or turns, and no coupling partner is ever within reach.
#pragma once

class ViewManager;

// The train has finished its diagram. Not built yet: it stays for good.
void HandleDiagramEnd(int train, ViewManager* vm);
// Per second before the trains move: joins waiting coupling pairs. Nothing yet.
void CoupleWaitingTrains();
// 1 when the train's waiting coupling partner can be reached along free rails. 0 yet.
int CouplingPartnerReachable(int train);
// The train's current event = the first event of the diagram (its header skipped); none for a
// diagram that is not there.
void ResetTrainEventPointer(int train, int diagram);
