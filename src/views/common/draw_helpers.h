// Drawing helpers every window uses on the layer's device context: primitives with the program's
// pen and brush conventions, lines of a LineStyle, texts of a FontSpec (sloped and vertical), the
// clock label, the train labels, the round speed meter, the state text of a train in its colour
// and the blitting of pictures. They keep no state, and put back every pen, brush and font they
// select. The values they draw come from app/draw_values.h.
//
// The pictures of Series and SignalImage records (BitmapObject.handle) are the layer's
// plat::Bitmap objects; a null handle draws nothing.
#pragma once
#include <string>

#include "app/draw_values.h"
#include "app/line_style.h"
#include "platform/ui/dc.h"

struct Train;

// ---- primitives (pen width 1, solid) ----
void DrawPolygon(const plat::Point* points, int count, Colour fill, Colour pen, plat::DC& dc);
void DrawRectangle(int left, int top, int right, int bottom, Colour fill, Colour pen, plat::DC& dc);
void DrawEllipse(int left, int top, int right, int bottom, Colour fill, Colour pen, plat::DC& dc);
void DrawLine(int x1, int y1, int x2, int y2, Colour colour, plat::DC& dc);
void DrawStyledLine(int penStyle, int width, int x1, int y1, int x2, int y2, Colour colour, plat::DC& dc);
// The line, and the same line shifted by every (dx, dy) of 0..n-1: an n x n square pen made of
// one-pixel lines (one line for n of 0 or 1).
void DrawThickLine(int penStyle, int n, int x1, int y1, int x2, int y2, Colour colour, plat::DC& dc);
// n = nPointWidth (1/1000 pt) at the device's vertical dots per inch.
void DrawLineStyleLine(const LineStyle& style, int x1, int y1, int x2, int y2, plat::DC& dc);
void DrawLineStyleRect(const LineStyle& style, int left, int top, int right, int bottom, plat::DC& dc);

// ---- texts ----
// With a font of the spec (enlarged 12/10) along the escapement (tenths of a degree).
void DrawTextWithFont(const FontSpec& font, int escapement, int x, int y, const std::string& text, plat::DC& dc);
// The text in a colour, the dc's colour put back; returns its extent.
plat::Size DrawTextInColour(int x, int y, const std::string& text, Colour colour, plat::DC& dc);
// Vertical text (escapement 2700), not enlarged.
void DrawRotatedText(const FontSpec& font, int x, int y, const std::string& text, plat::DC& dc);

// ---- labels ----
// The clock of g_simTime, black on white, in corner 1 top-left, 2 top-right, 3 bottom-left,
// 4 bottom-right of the rectangle; returns its extent + 1 each way. Other corners draw nothing.
plat::Size DrawClockLabel(int corner, const plat::Rect& rect, plat::DC& dc);
// The train's next event (passes and point passages skipped): the rail's short name in blue,
// then 4 pixels on its time and mark (grey for a parked train). Returns the size of both.
plat::Size DrawTrainLabel(int x, int y, const Train& train, bool withSeconds, plat::DC& dc);
// The delay "mm:ss" with its late or early mark (on time: the on-time text).
plat::Size DrawTrainTimeLabel(int x, int y, const Train& train, plat::DC& dc);
// Speed "/" cab-signal speed; centred on x when asked. Returns the size.
plat::Size DrawTrainStatusLabel(int x, int y, const Train& train, bool centred, plat::DC& dc);
// The size the speed label takes with the dc's font.
plat::Size TrainStatusLabelSize(const Train& train, plat::DC& dc);
// Centred; returns the point below the label's right half (x + width / 2, y + height).
plat::Point DrawTrainStatusLabelDefault(int x, int y, const Train& train, plat::DC& dc);

// The board window's round speed meter of radius r around (x, y).
void DrawRoundMeter(int x, int y, int r, const Train& train, plat::DC& dc);

// The train's state text with its colour set as the dc's text colour (plain colours).
std::string TrainStateTextColour(const Train& train, plat::DC& dc);

// ---- pictures ----
bool LoadBitmapFile(const std::string& path, int x, int y, plat::DC& dc);
bool BlitBitmap(const plat::Bitmap* bitmap, int width, int height, int x, int y, plat::DC& dc);
bool BlitSeriesImage(int series, int x, int y, plat::DC& dc);
bool BlitSeriesIcon(int series, int x, int y, plat::DC& dc);
// The image of the aspect of the signal governing the rail.
bool BlitTrackImage(int rail, int x, int y, plat::DC& dc);
