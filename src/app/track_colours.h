// The colours every window gives rails: the aspect colour of the signal that governs a rail and
// the occupation view. (A train's state text and colour: views/operation/train_labels.h.)
#pragma once
#include <cstdint>

// g_signalColours of the set's entry for the value, red in the low byte.
std::uint32_t TrackColourIndex(int set, int value);
// The colour of the aspect governing the rail (the first rail along |nextRail| with a signal
// set). limit 0: the aspect's colour; otherwise white when the aspect does not restrict the rail.
std::uint32_t TrackColourSpecial(int rail, int limit);
// mode 2: red when the rail or its twin is occupied, else white. Other modes: the governing
// aspect through the rails of points; a rail governed by none is white (mode non-zero) or blue.
std::uint32_t TrackColour(int rail, int mode);
