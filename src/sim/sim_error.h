// The simulation error: a train ran past the end of the track (off the first rail of a line
// while its body is placed, or past the last one while it moves). The tick reports it, returns
// to the initial state and clears it.
#pragma once

extern int g_simError;    // 1 while an error waits for the tick
extern int g_errorTrain;  // the train that caused it

// Sets both; the first error of a second is the one reported.
void RaiseSimError(int train);
