// Route requests of the interlocking: setting a route from a start lever (on its lever rail) to a
// destination button (on its button rail), releasing it, and retrying the wanted routes that
// could not be set yet.
//
// A set route is three things that change together: the lever's set button, the button's lever,
// and the route lock (the lever) on the connection of every rail of the route. A lever whose
// wanted route (its target button) is not set is retried 10 s after it was asked for and then
// every 60 s.
#pragma once

// The first rail carrying the lever / the button; 0 when none.
int FindRailOfRouteLever(int lever);
int FindRailOfRouteButton(int button);

// Inside a quiet stretch the buttons' rails come from a list made once in the stretch. With the
// check on, every look also goes over every rail, counts where the list gave another rail and
// answers with what every rail gives.
struct ButtonRailCheck {
    int checked = 0;  // looks compared
    int misses = 0;   // looks where the list gave another rail
};
void SetButtonRailCheck(bool on);
ButtonRailCheck ButtonRailCheckCounts();

// The route from the lever rail to the button rail, depth first along the rails: path receives
// the rails after the lever rail up to and including the button rail, closed by 0 (room for
// g_railCount + 1 entries). No route passes another button or a rail twice. At a point the
// branches open in the normal position go first (search 0), or those closed now (search 1).
// Returns 1 when found, 0 when not.
int FindRoutePath(int* path, int leverRail, int buttonRail, int search);
// The rails the searches have looked at for the branches of the points they met, from the
// start: inside a quiet stretch only those of the point's network of track (with the network
// check on, every rail as well, which answers).
unsigned long long RouteBranchRailsLooked();

// Sets the route from the lever on start to the button on end along path (0-terminated, from
// the rail after start up to end), or along the route FindRoutePath finds when path is null.
// Refused when the end or a rail of the route is taken by a train or another route, when no
// route leads there, or when a point of it is locked; with report set each refusal is posted
// with a beep. Returns 1 when set, 0 when refused.
int RequestRoute(int start, int end, const int* path, int search, int report);
// Whether a running train's head has run onto a rail of the route since the signal pass: inside
// a quiet stretch the train step's trains by head rail tell, outside one every train is read.
// With the check on, every train is read as well, and the rails where the two differ counted.
struct RunningHeadCheck {
    int checked = 0;  // rails compared
    int misses = 0;   // rails where the index differed
};
void SetRunningHeadCheck(bool on);
RunningHeadCheck RunningHeadCheckCounts();
// The trains the last request read for those tests.
int TrainsReadByLastRouteRequest();
// A route set frees the trains that needed its lever. Inside a quiet stretch it looks only at the
// trains the automatic route setting noted when it named their needed lever; with the check on,
// it looks at every train as well and counts those the list missed.
void NoteNeededLever(int train);
struct NeededLeverCheck {
    int checked = 0;  // trains needing a lever set, compared
    int misses = 0;   // of those, the ones not listed
};
void SetNeededLeverCheck(bool on);
NeededLeverCheck NeededLeverCheckCounts();
// The trains the last route set looked at for those needing its lever.
int TrainsLookedAtByLastRouteSet();
// Cancels the lever's route. Returns 1.
int ReleaseRoute(int lever);
// Inside a quiet stretch a release looks only at the connections that carry its lever's lock,
// lists by lock kept from the notes of the connection records. With the check on, every release
// also looks at every connection, counts where the list differed and goes by what every
// connection gives.
struct LockedConnectionCheck {
    int checked = 0;  // releases compared
    int misses = 0;   // releases whose list differed
};
void SetLockedConnectionCheck(bool on);
LockedConnectionCheck LockedConnectionCheckCounts();
// The connections the last release looked at for its lever's lock, check aside.
int ConnectionsLookedAtByLastRelease();
// The lever's wanted route again (the train step at the route's end, the data initialisation):
// unless it is set already, the set route is released and the wanted one retried in 10 s.
void RequestLeverRoute(int lever);
// Phase 3 of the simulated second: the pending levers whose retry second has come.
void RetryPendingRoutes();
// Levers may wait for their routes without a request of this second's run (running state
// restored): the next second looks for them even when the clock moves on by one second.
void ForgetRestingRetries();

// The train on the first rail (in rail order) whose connection the lever's route locks; 0 when
// none.
int TrainInRoute(int lever);
// The track panel's name for it.
inline int FindTrainInLeverRoute(int lever) { return TrainInRoute(lever); }
