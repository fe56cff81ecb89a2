// The simulation clock shared by the simulation, the loaders and the record tables.
#pragma once

// Simulated time of day in seconds.
extern int g_simTime;
// Target of a fast simulation; one is in progress while g_simTime < g_fastSimTarget, else 0.
extern int g_fastSimTarget;
// The tick does nothing while 0: loads, saves and snapshots clear it while they rebuild tables.
extern int g_timerEnabled;

inline bool IsFastSimulating() { return g_simTime < g_fastSimTarget; }
