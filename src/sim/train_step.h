// One simulated second of every train (the last phase of the second): cab signal, the current
// timetable event (departures, arrivals, passes, point passages), the standing states, the
// passenger exchange, acceleration or braking against the most restrictive speed ahead, the
// movement along the rails and the route and point requests ahead.
#pragma once

class ViewManager;

// Every train in index order. Sets g_diagramDirty at every recorded departure, arrival or pass.
// A train that runs past the last rail of its track raises the simulation error
// (sim/sim_error.h) and the step ends for the later trains of this second.
void StepTrains(ViewManager* vm);
// The trains by head rail the train step keeps hold inside the quiet stretch it last ran in, the
// tables as they were: no other writer moves a head there.
bool RunningHeadsIndexed();
// Whether the head of a train that counts as running (not waiting to couple) lies on the rail,
// from that index (it must hold); the trains looked at are added to trainsRead.
bool RunningHeadOnRail(int rail, int* trainsRead);

// The bell's end of a train in state 11 at second now: its doors close once the bell time has
// come and the exchange is done (done 1); a full train closes them earlier, by chance, from 10 s
// (load above the maximum less 20), 30 s (above the maximum less 50) or 60 s after the bell time
// on. The chance is one in ten each second; without randomness, and at the latest, the doors
// close ten seconds after that band began, so a train never stands forever.
bool BellEnds(int bellTime, int now, int done, int loadPercent, int maxLoadPercent);
