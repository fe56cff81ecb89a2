/*
 * Latches one error and its train, ignoring further calls until g_simError is 0.
 */
#include "sim/sim_error.h"

int g_simError = 0;
int g_errorTrain = 0;

void RaiseSimError(int train) {
    if (g_simError) return;
    g_simError = 1;
    g_errorTrain = train;
}
