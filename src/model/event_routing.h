// Point passages of diagrams found on the track graph, next-operation links kept consistent with
// the track, automatic timing of event lists and the check that every timed entry has a time.
#pragma once

#include <vector>

struct DEvent;

// Depth-first rail search from path[0].rail along the next links. On success (1) path holds the
// PointPassage / PointBranch entries after path[0] and ends with {targetRail, 0, End}; on failure
// (0) path is cut back to path[0]. A route never runs through another stopping rail. Each rail is
// explored once per search, so rings of rails and long point chains neither hang nor overflow;
// the path grows as needed instead of being bounded by a list capacity.
int SearchRailPath(std::vector<DEvent>& path, int targetRail);

// Moves the place of e (an entry of diagram d's list) onto fromRail and replaces the point
// passages up to the next place by the route from fromRail. 1 on success, also for d == 0; 0
// when there is no next place or no route, leaving the list unchanged.
int RouteDiagramEvents(int d, DEvent* e, int fromRail);

// Checks and routes the connection from d's last place to the first place of its next diagram,
// dropping the link when it cannot be made. Returns whether d still has a next diagram.
int CheckNextOperationRoute(int d);
int LinkNextOperation(int d, int n);
// After an edit of d (n: the next diagram asked for, 0 = none): syncs the coupled group, re-checks
// or makes the next-operation links of the group and renumbers the units. 0 when a link asked
// for or kept could not be made; 1 otherwise (also for d == 0 and when there is nothing to link).
int UpdateOperationLinks(int d, int n);
// Pre-start form of the connection check: 1 when d's link stays (or d has none), 0 when dropped.
int CheckOperationLink(int d);
// CheckOperationLink for every diagram in use that is no pattern template; returns the number of
// links dropped.
int CheckAllOperationLinks();

// Recomputes the times of d's entries from `from` on (automatic timing). The first place keeps
// its times: it carries the diagram's start.
void AutoMeasureEventTimes(DEvent* from, int d, int stopAtArrival);
int AllTimesSet(int d);
int RequireTimesSet(int d);

// Rings of rails without a stop position met by a rail walk are cut and counted here; the rail
// where the ring was found is named in the message list once and handed to the hook.
extern int g_railLoopFaultCount;
extern int g_railLoopFaultRail;
extern void (*g_railLoopFaultHook)(int rail);
void NoteRailLoopFault(int rail);
