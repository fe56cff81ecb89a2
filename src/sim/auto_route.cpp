#include "sim/auto_route.h"

// Not built yet: nothing is asked for.
void AutoRouteForTrain(int) {}
void PointRequestsAhead(int) {}
void ClaimPointsAhead(int) {}
void ClaimPointsAheadWarning(int) {}
