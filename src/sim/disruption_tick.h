// Disruptions in the run: their start, progress and end every simulated second.
//
// NOT BUILT YET: no disruption starts or ends by itself; records loaded with the data or added
// by hand stay as they are.
#pragma once

class WarningManager;

// Phase 1 of the simulated second. Nothing yet.
void AccidentTick(WarningManager* warnings);
