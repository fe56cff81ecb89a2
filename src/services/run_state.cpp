/*
 * Defines the shared run state: tick enabled, clock and stepping off.
 */
#include "services/run_state.h"

int g_simTime = 0;
int g_fastSimTarget = 0;
int g_timerEnabled = 1;
int g_simActive = 0;
int g_simRunning = 0;
int g_simStarted = 0;
int g_autoMeasuring = 0;
