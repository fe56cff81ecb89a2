// The colours every window gives rails and trains: the aspect colour of the signal that governs
// a rail, the occupation view, and the colour and text of a train's state.
#pragma once
#include <cstddef>
#include <cstdint>

// g_signalColours of the set's entry for the value, red in the low byte.
std::uint32_t TrackColourIndex(int set, int value);
// The colour of the aspect governing the rail (the first rail along |nextRail| with a signal
// set). limit 0: the aspect's colour; otherwise white when the aspect does not restrict the rail.
std::uint32_t TrackColourSpecial(int rail, int limit);
// mode 2: red when the rail or its twin is occupied, else white. Other modes: the governing
// aspect through the rails of points; a rail governed by none is white (mode non-zero) or blue.
std::uint32_t TrackColour(int rail, int mode);
// The state text of the train into out and the colour to draw it in; plain leaves the moving
// states in the given colour. State 13 leaves out as it was.
std::uint32_t TrainStateText(int train, std::uint32_t colour, char* out, std::size_t size, int plain);
