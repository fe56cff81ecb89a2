#include "sim/point_control.h"

// Not built yet: no point moves by itself.
void PointControlTick() {}
