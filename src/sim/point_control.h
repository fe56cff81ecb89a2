// Point operation during the run and the automatic point control of every point by its control
// mode and request slots.
//
// NOT BUILT YET: points stay where they lie; the automatic control serves no request.
#pragma once

// Phase 2 of the simulated second. Nothing yet.
void PointControlTick();
