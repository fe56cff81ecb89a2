/*
 * Paints shapes, lines, text labels, the speed meter and stored pictures on a device context the
 * caller supplies. Filled shapes select their pen and brush through PenAndBrush, lines go through
 * DrawStyledLine, and the labels are built from DrawTextInColour, whose returned width places the
 * next part. The labels read the simulation's globals, such as g_simTime, g_mapSetting and
 * g_rails, at the moment of the call. Sizes are measured in the font selected on the dc, so a
 * caller selects its font before it measures or draws. TrainStateTextColour is the exception among
 * them: it leaves the dc's text colour changed.
 */
#include "views/common/draw_helpers.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/signal_set.h"
#include "model/train.h"
#include "model/time_texts.h"
#include "platform/ui/gdi.h"
#include "services/run_state.h"
#include "services/texts.h"
#include "views/common/line_style_ui.h"

namespace {

// Selects a pen and a brush for one call and puts the previous ones back.
class PenAndBrush {
public:
    // The select calls return what was on the dc before, and the members keep that for the
    // destructor to put back.
    PenAndBrush(plat::DC& dc, const plat::Pen& pen, const plat::Brush& brush)
        : dc_(dc), pen_(dc.SelectPen(pen)), brush_(dc.SelectBrush(brush)) {}
    ~PenAndBrush() {
        dc_.SelectPen(pen_);
        dc_.SelectBrush(brush_);
    }

private:
    plat::DC& dc_;
    plat::Pen pen_;
    plat::Brush brush_;
};

// The font counterpart of PenAndBrush. Declare it after the font it selects: locals are destroyed
// in reverse order, so the old font is back on the dc before the new one goes.
class SelectedFont {
public:
    SelectedFont(plat::DC& dc, const plat::Font& font) : dc_(dc), old_(dc.SelectFont(font)) {}
    ~SelectedFont() { dc_.SelectFont(old_); }

private:
    plat::DC& dc_;
    plat::Font old_;
};

// The train's next event that is a stop (passes and point passages skipped); null at the end of
// its list or without one.
const DEvent* NextStopEvent(const Train& train) {
    // A negative diagram names its dia by magnitude: -7 is looked up as dia 7.
    const int dia = std::abs(train.diagram);
    if (!IsDiagramIndex(dia) || !train.event) return nullptr;
    const Diagram& d = g_diagrams[dia];
    // The event must point into this dia's own list. With a pointer from elsewhere the scan below
    // would have no meaningful end.
    if (!d.events || train.event < d.events || train.event >= d.events + d.eventCapacity) return nullptr;
    // The capacity bounds the scan as well as DEV_END, so a list without an end mark stops at the
    // end of its buffer.
    for (const DEvent* e = train.event; e < d.events + d.eventCapacity; ++e) {
        if (e->kind == DEV_END) return nullptr;
        if (e->kind != DEV_PASS && e->kind != DEV_POINT_BRANCH && e->kind != DEV_POINT_PASSAGE) return e;
    }
    return nullptr;
}

// The width follows the map's top speed and not the value, so a label does not jump while a train
// accelerates: with MaxSpeed 130 a speed of 45 gives " 45", with 95 it gives "45".
std::string SpeedText(int speed) { return plat::Format(g_mapSetting.MaxSpeed >= 100 ? "%3d" : "%2d", speed); }

// The angle is in radians and the casts cut the fraction off. Length 49 at angle 0 from (100, 100)
// gives (149, 100).
plat::Point MeterPoint(int x, int y, double length, double angle) {
    return {static_cast<int>(x + length * std::cos(angle)), static_cast<int>(y + length * std::sin(angle))};
}

// The cast checks nothing at run time, so a handle must hold a plat::Bitmap or null. Null passes
// through here and is turned away by BlitBitmap.
const plat::Bitmap* PictureOf(const BitmapObject& b) { return static_cast<const plat::Bitmap*>(b.handle); }

}  // namespace

void DrawPolygon(const plat::Point* points, int count, Colour fill, Colour pen, plat::DC& dc) {
    PenAndBrush hold(dc, plat::Pen(plat::PS_SOLID, 1, pen), plat::Brush(fill));
    dc.Polygon(points, count);
}

void DrawRectangle(int left, int top, int right, int bottom, Colour fill, Colour pen, plat::DC& dc) {
    PenAndBrush hold(dc, plat::Pen(plat::PS_SOLID, 1, pen), plat::Brush(fill));
    dc.Rectangle(left, top, right, bottom);
}

void DrawEllipse(int left, int top, int right, int bottom, Colour fill, Colour pen, plat::DC& dc) {
    PenAndBrush hold(dc, plat::Pen(plat::PS_SOLID, 1, pen), plat::Brush(fill));
    dc.Ellipse(left, top, right, bottom);
}

void DrawLine(int x1, int y1, int x2, int y2, Colour colour, plat::DC& dc) {
    DrawStyledLine(plat::PS_SOLID, 1, x1, y1, x2, y2, colour, dc);
}

// The pen is put back but the dc's current position is not: a caller in the middle of its own
// MoveTo and LineTo sequence must call MoveTo again.
void DrawStyledLine(int penStyle, int width, int x1, int y1, int x2, int y2, Colour colour, plat::DC& dc) {
    const plat::Pen old = dc.SelectPen(plat::Pen(penStyle, width, colour));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.SelectPen(old);
}

void DrawThickLine(int penStyle, int n, int x1, int y1, int x2, int y2, Colour colour, plat::DC& dc) {
    // Drawn whatever n is, so that a width rounded down to 0 still leaves a visible line. The cost
    // grows with the square of n: n = 3 makes 1 + 9 strokes.
    DrawStyledLine(penStyle, 1, x1, y1, x2, y2, colour, dc);
    for (int dx = 0; dx < n; ++dx)
        for (int dy = 0; dy < n; ++dy) DrawStyledLine(penStyle, 1, x1 + dx, y1 + dy, x2 + dx, y2 + dy, colour, dc);
}

void DrawLineStyleLine(const LineStyle& style, int x1, int y1, int x2, int y2, plat::DC& dc) {
    // The pen is drawn as n x n one-pixel lines: a width from a damaged settings file (the widths
    // offered go up to 5 pt) is held to an inch, so that a paint cannot run for hours.
    constexpr int kWidestPen = 72000;  // 1/1000 pt: one inch
    const int width = style.nPointWidth < kWidestPen ? style.nPointWidth : kWidestPen;
    // 3000 (3 pt) at 96 dots per inch gives 3000 * 96 / 72000 = 4 pixels. The widest pen gives 96
    // there, which is already 9217 strokes.
    const int n = plat::MulDiv(width, dc.GetDeviceCaps(plat::LOGPIXELSY), 72000);
    DrawThickLine(style.nPenStyle, n, x1, y1, x2, y2, style.colour, dc);
}

// Each side's square pen grows right and down from its coordinates. With n = 4 the right side
// covers right to right + 3, so a thick frame reaches beyond the rectangle there and into it on
// the left and top.
void DrawLineStyleRect(const LineStyle& style, int left, int top, int right, int bottom, plat::DC& dc) {
    DrawLineStyleLine(style, left, top, left, bottom, dc);
    DrawLineStyleLine(style, left, bottom, right, bottom, dc);
    DrawLineStyleLine(style, right, bottom, right, top, dc);
    DrawLineStyleLine(style, right, top, left, top, dc);
}

void DrawTextWithFont(const FontSpec& font, int escapement, int x, int y, const std::string& text, plat::DC& dc) {
    plat::Font f;
    // Height 0 makes CreateFontFromSpec start from the record's own Height before it enlarges.
    CreateFontFromSpec(&f, font, true, 0, escapement, 0);
    SelectedFont hold(dc, f);
    dc.TextOut(x, y, text);
}

plat::Size DrawTextInColour(int x, int y, const std::string& text, Colour colour, plat::DC& dc) {
    const plat::COLORREF old = dc.SetTextColor(colour);
    dc.TextOut(x, y, text);
    dc.SetTextColor(old);
    return dc.GetTextExtent(text);
}

void DrawRotatedText(const FontSpec& font, int x, int y, const std::string& text, plat::DC& dc) {
    plat::Font f;
    // 2700 tenths are 270 degrees: the line runs straight down and the glyphs are turned with it.
    CreateFontFromSpec(&f, font, false, 0, 2700, 2700);
    SelectedFont hold(dc, f);
    dc.TextOut(x, y, text);
}

plat::Size DrawClockLabel(int corner, const plat::Rect& rect, plat::DC& dc) {
    unsigned align;
    plat::Point at;
    // The alignment makes the point the matching corner of the text, so nothing has to be measured
    // first: in corner 4 the text grows up and to the left from (right - 1, bottom - 1).
    switch (corner) {
        case 1: align = plat::TA_TOP | plat::TA_LEFT, at = {rect.left + 1, rect.top + 1}; break;
        case 2: align = plat::TA_TOP | plat::TA_RIGHT, at = {rect.right - 1, rect.top + 1}; break;
        case 3: align = plat::TA_BOTTOM | plat::TA_LEFT, at = {rect.left + 1, rect.bottom - 1}; break;
        case 4: align = plat::TA_BOTTOM | plat::TA_RIGHT, at = {rect.right - 1, rect.bottom - 1}; break;
        // Leaves before any dc state is touched, so there is nothing to put back and align is not
        // read unset.
        default: return {};
    }
    const std::string text = FormatClock(g_simTime, 1);
    // Opaque white behind the glyphs, so that the clock stays readable over whatever was drawn
    // below it.
    const int mode = dc.SetBkMode(plat::OPAQUE);
    const plat::COLORREF back = dc.SetBkColor(kWhite);
    const unsigned oldAlign = dc.SetTextAlign(align);
    plat::Size size = DrawTextInColour(at.x, at.y, text, kBlack, dc);
    dc.SetTextAlign(oldAlign);
    dc.SetBkColor(back);
    dc.SetBkMode(mode);
    // Adds the one pixel of inset: a 48 x 12 text reports 49 x 13, the area used up from the
    // corner.
    return {size.cx + 1, size.cy + 1};
}

plat::Size DrawTrainLabel(int x, int y, const Train& train, bool withSeconds, plat::DC& dc) {
    const DEvent* e = NextStopEvent(train);
    // Two full-width blanks stand in for a missing stop or rail, so that the time still starts to
    // the right of an empty place.
    const std::string place = e && IsRailIndex(e->rail) ? g_rails[e->rail].shortName : "　　";
    const plat::Size first = DrawTextInColour(x, y, place, kBlue, dc);
    std::string when = "　　　　";
    if (e) {
        // A stop of another kind, such as DEV_ADJUSTMENT, gets no mark: its place is shown and its
        // time stays blank.
        const char* mark = e->kind == DEV_DEPARTURE ? TextDe()
                           : e->kind == DEV_ARRIVAL ? TextAr()
                           : e->kind == DEV_OPERATIONAL_STOP ? TextDeOperational()
                                                              : nullptr;
        if (mark)
            when = plat::Format("%s%s", (withSeconds ? FormatClock(e->time, 1) : FormatMs(e->time, 1)).c_str(), mark);
    }
    const Colour colour = train.diagram <= 0 ? kGrey : dc.GetTextColor();
    const plat::Size second = DrawTextInColour(x + first.cx + 4, y, when, colour, dc);
    return {first.cx + 4 + second.cx, std::max(first.cy, second.cy)};
}

plat::Size DrawTrainTimeLabel(int x, int y, const Train& train, plat::DC& dc) {
    const int d = train.delay;
    std::string text = TextOnTime();
    Colour colour = dc.GetTextColor();
    // Delays are in seconds: 75 gives "01:15". Up to 15 seconds late is magenta, from 16 on red.
    if (d > 0) {
        text = plat::Format("%02d:%02d%s", d / 60, d % 60, TextDelay());
        colour = d > 15 ? kRed : kMagenta;
    } else if (d < 0) {
        // The minus binds before the division and the remainder, so both work on a positive
        // number: -75 gives "01:15" as well.
        text = plat::Format("%02d:%02d%s", -d / 60, -d % 60, TextEarly());
        colour = kBlack;
    }
    // Comes last so that grey wins over the colour chosen for late or early.
    if (train.diagram <= 0) colour = kGrey;
    return DrawTextInColour(x, y, text, colour, dc);
}

namespace {

// The three parts of the speed label, speed, "/" and the cab-signal speed, measured in the dc's font.
struct StatusLabel {
    std::string speed, slash, cab;
    plat::Size a, b, c;
    // The parts stand side by side, so widths add up while the tallest part sets the height.
    plat::Size Size() const { return {a.cx + b.cx + c.cx, std::max(a.cy, std::max(b.cy, c.cy))}; }
};

StatusLabel MeasureStatusLabel(const Train& train, plat::DC& dc) {
    // With SafetyDevice 1 and no valid cab speed, the slash and the cab part become empty strings.
    // They then take no width, and the drawing code needs no case of its own for them.
    const bool cabShown = !(g_mapSetting.SafetyDevice == 1 && !train.cabSpeedValid);
    StatusLabel l{SpeedText(train.speed), cabShown ? "/" : "", cabShown ? SpeedText(train.cabSpeed) : "", {}, {}, {}};
    l.a = dc.GetTextExtent(l.speed);
    l.b = dc.GetTextExtent(l.slash);
    l.c = dc.GetTextExtent(l.cab);
    return l;
}

}  // namespace

plat::Size TrainStatusLabelSize(const Train& train, plat::DC& dc) { return MeasureStatusLabel(train, dc).Size(); }

plat::Size DrawTrainStatusLabel(int x, int y, const Train& train, bool centred, plat::DC& dc) {
    const StatusLabel l = MeasureStatusLabel(train, dc);
    const plat::Size size = l.Size();
    // Half the width is cut to a whole pixel: x 100 with a width of 41 starts at 80.
    int left = centred ? x - size.cx / 2 : x;
    const Colour current = dc.GetTextColor();
    DrawTextInColour(left, y, l.speed, current, dc);
    left += l.a.cx;
    DrawTextInColour(left, y, l.slash, current, dc);
    left += l.b.cx;
    // With SafetyDevice 2 the colour is looked up by the cab speed itself, otherwise by the
    // train's head rail.
    const Colour cabColour = g_mapSetting.SafetyDevice == 2 ? TrackColourIndex(1, train.cabSpeed)
                                                            : TrackColourSpecial(train.headRail, 0);
    DrawTextInColour(left, y, l.cab, cabColour, dc);
    return size;
}

plat::Point DrawTrainStatusLabelDefault(int x, int y, const Train& train, plat::DC& dc) {
    const plat::Size size = DrawTrainStatusLabel(x, y, train, true, dc);
    return {x + size.cx / 2, y + size.cy};
}

// The order of painting makes the dial. Ticks are drawn as full lines from the centre, then a
// smaller black disc covers all but their outer ends, and the needle goes on top. For r = 50 the
// ticks reach 49, the disc covers 40 and the needle ends at 45. r must be more than 10, or no
// inner disc is left.
void DrawRoundMeter(int x, int y, int r, const Train& train, plat::DC& dc) {
    const int maxSpeed = g_mapSetting.MaxSpeed;
    DrawEllipse(x - r, y - r, x + r, y + r, kBlack, kBlack, dc);
    for (int tick : MeterTickSpeeds(g_mapSetting.SafetyDevice, maxSpeed)) {
        // A tick is marked red for the cab speed under SafetyDevice 0 and no other.
        const bool current = g_mapSetting.SafetyDevice == 0 && MeterTickIsCurrent(tick, train.cabSpeed);
        const plat::Point end = MeterPoint(x, y, r - 1, MeterAngle(tick, maxSpeed));
        DrawLine(x, y, end.x, end.y, current ? kRed : kLightGrey, dc);
    }
    const int inner = r - 10;
    DrawEllipse(x - inner, y - inner, x + inner, y + inner, kBlack, kBlack, dc);
    const plat::Point tip = MeterPoint(x, y, r - 5, MeterAngle(train.speed, maxSpeed));
    DrawLine(x, y, tip.x, tip.y, kWhite, dc);
}

std::string TrainStateTextColour(const Train& train, plat::DC& dc) {
    std::string text;
    // The dc's present colour is an input here and is then replaced. A caller that goes through
    // several trains sets its own colour again before each one.
    dc.SetTextColor(TrainStateText(train, dc.GetTextColor(), &text, true));
    return text;
}

// The file is read again at every call, as nothing is kept. A file that cannot be loaded draws
// nothing and gives false.
bool LoadBitmapFile(const std::string& path, int x, int y, plat::DC& dc) {
    plat::Bitmap b;
    if (!b.LoadFile(path)) return false;
    return dc.BitBlt(x, y, b.Width(), b.Height(), b, 0, 0);
}

// The size comes from the caller's record and is not compared with the bitmap's own.
bool BlitBitmap(const plat::Bitmap* bitmap, int width, int height, int x, int y, plat::DC& dc) {
    if (!bitmap || bitmap->IsNull()) return false;
    return dc.BitBlt(x, y, width, height, *bitmap, 0, 0);
}

bool BlitSeriesImage(int series, int x, int y, plat::DC& dc) {
    // Series are numbered from 1, so 0 is refused along with numbers past the table.
    if (series < 1 || series >= kSeriesMax) return false;
    const Series& s = g_series[series];
    return BlitBitmap(PictureOf(s.photo), s.photoWidth, s.photoHeight, x, y, dc);
}

bool BlitSeriesIcon(int series, int x, int y, plat::DC& dc) {
    if (series < 1 || series >= kSeriesMax) return false;
    const Series& s = g_series[series];
    return BlitBitmap(PictureOf(s.icon), s.iconWidth, s.iconHeight, x, y, dc);
}

bool BlitTrackImage(int rail, int x, int y, plat::DC& dc) {
    int set, aspect;
    GoverningAspect(rail, &set, &aspect);
    const int image = SignalImageAt(set, aspect);
    // Unlike series, image 0 is a valid entry. A number outside the table draws nothing.
    if (image < 0 || image >= kSignalImageMax) return false;
    const SignalImage& s = g_signalImages[image];
    return BlitBitmap(PictureOf(s.bitmap), s.width, s.height, x, y, dc);
}
