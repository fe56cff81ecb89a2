#include "sim/disruption_tick.h"

// Not built yet.
void AccidentTick(WarningManager*) {}
