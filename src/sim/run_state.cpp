/*
 * Stores the shared simulation clock state.
 */
#include "sim/run_state.h"

int g_simTime = 0;
// 0 < 0 is false, so no fast simulation at start.
int g_fastSimTarget = 0;
int g_timerEnabled = 1;
