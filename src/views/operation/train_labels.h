// The texts and marks only the train windows (board, train information, status, log) draw about
// one train: the delay text of the log and the status window, the distance to the stop point,
// the train's identity row and coloured texts measured by their right and bottom edges. The
// labels every window shares (state text, next stop, delay, speed, meter, pictures) are the
// drawing helpers of views/common/draw_helpers.h.
#pragma once

#include <string>

#include "platform/ui/dc.h"
#include "views/common/draw_helpers.h"

struct DType;

namespace views {

// "%02d:%02d" of |delay| with the late mark (遅, "Delay") for a late train, "-" in front for an
// early one; the log and the status window share it.
std::string DelayText(int delay);

// The stop point ahead: "%dm" from 10 m on, else "%dcm" of the fine distance (metres x 1024).
std::string StopDistanceText(int metres, int fine);

// A train with a positive diagram runs on its timetable; the board's orders, menus and drawing
// all ask this one question.
bool IsOnTimetable(int train);

struct Extent {
    int right;
    int bottom;
};

// The edges of something of that size drawn at (x, y).
inline Extent EdgesOf(int x, int y, plat::Size size) { return Extent{x + size.cx, y + size.cy}; }

// The train type of a diagram, checked against the type table; null for none.
const ::DType* DiagramType(int diagram);
// Train number (black), train type short name (its colour) and destination (black), 4 pixels
// apart; the type and destination grey for a parked train.
Extent DrawDiagramIdentity(plat::DC& dc, int x, int y, int diagram, bool parked);

// Text in a colour; returns the right and bottom edges (an empty text keeps its row's height).
Extent DrawColouredText(plat::DC& dc, int x, int y, const std::string& text, Colour colour);

}  // namespace views
