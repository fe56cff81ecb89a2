// The small texts and marks the train windows draw about one train (board, train information,
// status, log): its state, next stop, delay, speed, distance to its stop point, the speed meter
// and the series photo. The texts are computed without a display; the Draw functions put them on
// a drawing surface at the given point (left and top) and return the right and bottom edges.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/dc.h"

struct DType;

namespace views {

constexpr plat::COLORREF kBlack = 0x000000;
constexpr plat::COLORREF kGrey = plat::RGB(128, 128, 128);
constexpr plat::COLORREF kOrange = plat::RGB(255, 127, 0);
constexpr plat::COLORREF kBlue = plat::RGB(0, 0, 255);
constexpr plat::COLORREF kRed = plat::RGB(255, 0, 0);
constexpr plat::COLORREF kMagenta = plat::RGB(255, 0, 255);
constexpr plat::COLORREF kWhite = plat::RGB(255, 255, 255);

// Pads to width characters (a CP932 pair counts once): 1 left-aligned, 2 right-aligned,
// 3 centred (the odd blank to the right). A longer text is kept whole.
std::string PadString(const std::string& text, int width, int mode);

// "%02d:%02d" of |delay| with 遅 for a late train, "-" in front for an early one; the log and the
// status window share it.
std::string DelayText(int delay);

// The train's state text and its colour (defaultColour unless the state says otherwise);
// trackView leaves the moving states in the default colour.
plat::COLORREF TrainStateText(int train, plat::COLORREF defaultColour, std::string* text, bool trackView);

// The stop point ahead: "%dm" from 10 m on, else "%dcm" of the fine distance (metres x 1024).
std::string StopDistanceText(int metres, int fine);

// A train with a positive diagram runs on its timetable; the board's orders, menus and drawing
// all ask this one question.
bool IsOnTimetable(int train);

struct Extent {
    int right;
    int bottom;
};

// The next stop: rail name in blue ("　　" at the end of the list), mark and time in the DC's
// text colour (grey for a parked train); detailed: the full clock, else minutes and seconds.
Extent DrawNextStopLabel(plat::DC& dc, int x, int y, int train, bool detailed);
// The delay: 定時 in black, late in red, early in blue.
Extent DrawTrainTimeLabel(plat::DC& dc, int x, int y, int train);
// "speed/cab-signal speed"; centred on x when asked.
Extent DrawTrainStatusLabel(plat::DC& dc, int x, int y, int train, bool centred);
// The round speed meter centred on (x, y).
void DrawRoundMeter(plat::DC& dc, int x, int y, int radius, int train);
// A picture file at (x, y), loaded once and kept; false when it cannot be read.
bool BlitImageFile(plat::DC& dc, const char* path, int x, int y);
// The series photo at (x, y); false when there is none.
bool BlitSeriesImage(plat::DC& dc, int series, int x, int y);
// The picture of the aspect the rail's signal shows; false when there is none.
bool BlitTrackImage(plat::DC& dc, int rail, int x, int y);

// The train type of a diagram, checked against the type table; null for none.
const ::DType* DiagramType(int diagram);
// Train number (black), train type short name (its colour) and destination (black), 4 pixels
// apart; the type and destination grey for a parked train.
Extent DrawDiagramIdentity(plat::DC& dc, int x, int y, int diagram, bool parked);

// Text in a colour; returns the right and bottom edges.
Extent DrawColouredText(plat::DC& dc, int x, int y, const std::string& text, plat::COLORREF colour);

}  // namespace views
