// The signal pass as it was first written, every walk taken step by step each time it is needed
// (quadratic in the rails between signals). The differential test runs it beside the indexed
// pass of sim/signal_aspects.h and compares what both leave in the tables.
#pragma once

#include "sim/signal_aspects.h"

namespace reference {

void UpdateSignals();
void BlockSignalPass();
void DigitalAtcPass();
int PropagateOccupancy();
int ComputeSignalAspect(int aspectAhead, int rail);
void PropagateAspectsBack(int rail, int aspect, int source, int mode);
void LeverStopCheck(int rail, int* stop, int* source);
int NoticeControlStop(int rail, int point);
int OrderControlStop(int rail, int point);

}  // namespace reference
