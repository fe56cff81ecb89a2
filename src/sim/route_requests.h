// Route requests of the interlocking: setting a route from a start lever to a destination
// button, releasing it, and retrying the wanted routes that could not be set yet.
//
// NOT BUILT YET: a request is never granted. No route is set or released, no point is thrown
// for one and nothing is queued, so a signal that needs a route keeps showing stop and the
// trains wait in front of it.
#pragma once

// The lever's wanted route again (the train step, the data initialisation). Not granted yet.
void RequestLeverRoute(int lever);
// Phase 3 of the simulated second. Nothing to retry yet.
void RetryPendingRoutes();
