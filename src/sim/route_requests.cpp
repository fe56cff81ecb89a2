#include "sim/route_requests.h"

// Not built yet: nothing is granted.
void RequestLeverRoute(int) {}
void RetryPendingRoutes() {}
