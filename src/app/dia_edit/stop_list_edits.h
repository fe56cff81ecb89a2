// The stop-list edits of one dia: what a click on a row of the dia edit window (or the diagram's
// popup) does to the list. Each returns 1 when it changed the dia, 0 when it refused or did
// nothing; a refusal leaves the list as it was (an edit that first runs another keeps that one's
// result). Messages appear on the owner under the busy lock of its kind.
#pragma once

#include "services/ptr_int_pair.h"

struct DEvent;
class DiaEditController;

namespace diaedit {

bool HasCouplingPartner(int dia);
bool HasArrivalAtPlace(int dia, int index);
// Index of the place's departure (kind 1, or 1 and 7), -1 when none.
int DepartureAtPlace(int dia, int index, bool withOperationalStop);
bool AtFirstPlace(int dia, int index);
bool AtLastPlace(int dia, int index);
// Whether the train of the dia's unit stands (not moving).
bool UnitTrainStands(int dia);

// Index of the first entry of the dia that may still change during a run (-1: every one): the
// rows before it lie behind the train or within its braking reach.
int FindFirstEditableEvent(int dia, int train);
// WinDIA mode: every event of the route-display dia on the event's rail moves to a sibling track
// of the same target. 1 when one moved.
int SwitchToSiblingTrack(DiaEditController& c, DEvent* event);

// After a committed run-mode edit: walks the train's way from its rail (at a point the branch its
// dia names) and asks again for the routes of the levers on it that have a route set; the walk
// ends at a lever without a requested destination, at a rail another train occupies, where the
// way ends, or after as many rails as the map has (a way that runs in a circle). Returns the
// number of rails walked.
int RequestRoutesAhead(int train);

// The first place's header follows its departure.
void SyncHeaderWithDeparture(int dia, DEvent* event);
int StepDeparture(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner, int train, int sign);
int ShiftFirstDeparture(DiaEditController& c, int train, int seconds, int dia, DEvent* event, PtrIntPair owner);
// The time dialog on the place's departure (the main window's time dialog).
int SetDepartureTimeAt(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner);
int MakeStandardStopAt(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner);
int MakeArrivalStop(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner);
int MakeOperationalStop(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner);
int MakePassAt(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner);
int MakeTerminal(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner);
// The next branch of the point passage that still gives a route; every branch is tried once.
int SwitchPointRoute(DiaEditController& c, int dia, DEvent* event, PtrIntPair owner);

}  // namespace diaedit
