// Automatic route setting: while a train runs, the train step looks ahead along the train's
// timetabled way and asks for what it needs next. With the interlocking it sets the route from
// the next start lever (or, for a lever not under request control, notes the lever the train
// waits for); without it, it reserves the points ahead and queues requests in their slots,
// which the point control then serves.
//
// Each call does nothing before the train's next check time (Train.routeCheckTime); otherwise
// the next check is drawn 1 to 5 s ahead for a moving train, 2 to 10 s for a standing one.
#pragma once

// Sets the next route ahead or records the lever the train waits for; may release a route set
// for the other branch while no train is inside it. Only with the interlocking.
void AutoRouteForTrain(int train);
// Queues a request in every point up to the next restriction.
void PointRequestsAhead(int train);
// Holds the free points ahead within RouteCheckDist (or the yard) and queues their requests.
void ClaimPointsAhead(int train);
// The same within RouteWarningDist, up to a stop position.
void ClaimPointsAheadWarning(int train);
