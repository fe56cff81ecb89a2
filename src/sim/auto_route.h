// Automatic route setting: while a train runs, the train step asks the interlocking for the
// next route ahead, or, without the interlocking, reserves the points ahead and queues requests
// in their slots.
//
// NOT BUILT YET: the calls ask for nothing. No route is set, no point reserved and no request
// queued, so trains depend on the routes and point positions as they stand.
#pragma once

void AutoRouteForTrain(int train);
void PointRequestsAhead(int train);
void ClaimPointsAhead(int train);
void ClaimPointsAheadWarning(int train);
