/*
 * Draws lines, filled shapes, styled lines and a clock label on a device context the caller
 * supplies. Each helper selects the pens, brushes or text settings it needs and puts the earlier
 * ones back before it returns, so callers can mix these calls with their own drawing. The filled
 * shapes share one template, and a styled rectangle is built from styled lines, which in turn
 * become thick lines once their width is converted to pixels.
 */
#include "app/window/drawing_helpers.h"

#include <cstdio>
#include <string>

#include "model/line_style.h"
#include "model/utility.h"
#include "services/run_state.h"

using plat::COLORREF;

void DrawLine(int x1, int y1, int x2, int y2, COLORREF colour, plat::DC& dc) {
    plat::Pen old = dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, colour));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.SelectPen(old);
}

namespace {

// Runs shape() with a one-pixel pen and a solid brush selected, then restores both. The callable
// takes no arguments, so the callers capture their coordinates and the context by reference; that
// is sound because it runs before Filled returns.
template <class Shape>
void Filled(COLORREF fill, COLORREF pen, plat::DC& dc, Shape shape) {
    plat::Pen oldPen = dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, pen));
    plat::Brush oldBrush = dc.SelectBrush(plat::Brush(fill));
    shape();
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

}  // namespace

void DrawRectangle(int left, int top, int right, int bottom, COLORREF fill, COLORREF pen, plat::DC& dc) {
    Filled(fill, pen, dc, [&] { dc.Rectangle(left, top, right, bottom); });
}

void DrawEllipse(int left, int top, int right, int bottom, COLORREF fill, COLORREF pen, plat::DC& dc) {
    Filled(fill, pen, dc, [&] { dc.Ellipse(left, top, right, bottom); });
}

void DrawPolygon(const plat::Point* points, int count, COLORREF fill, COLORREF pen, plat::DC& dc) {
    Filled(fill, pen, dc, [&] { dc.Polygon(points, count); });
}

void DrawThickLine(int penStyle, int n, int x1, int y1, int x2, int y2, COLORREF colour, plat::DC& dc) {
    plat::Pen old = dc.SelectPen(plat::Pen(penStyle, 1, colour));
    // This unshifted line is drawn whatever n is, so a width that came out as 0 pixels still
    // leaves a thin line.
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    // The copies move right and down from the given points, so the stroke is not centred on them:
    // n = 3 draws nine lines with shifts 0 to 2.
    for (int dx = 0; dx < n; ++dx)
        for (int dy = 0; dy < n; ++dy) {
            dc.MoveTo(x1 + dx, y1 + dy);
            dc.LineTo(x2 + dx, y2 + dy);
        }
    dc.SelectPen(old);
}

void DrawLineStyleLine(const LineStyle& style, int x1, int y1, int x2, int y2, plat::DC& dc) {
    // The width is in thousandths of a point, and an inch has 72 points, hence 72000. At 96 pixels
    // per inch a width of 1500 gives 1500 * 96 / 72000 = 2 pixels.
    int n = plat::MulDiv(style.nPointWidth, dc.GetDeviceCaps(plat::LOGPIXELSY), 72000);
    DrawThickLine(style.nPenStyle, n, x1, y1, x2, y2, style.colour, dc);
}

void DrawLineStyleRect(const LineStyle& style, int left, int top, int right, int bottom, plat::DC& dc) {
    // The sides run round the rectangle, each starting at the corner where the one before it
    // ended.
    DrawLineStyleLine(style, left, top, left, bottom, dc);
    DrawLineStyleLine(style, left, bottom, right, bottom, dc);
    DrawLineStyleLine(style, right, bottom, right, top, dc);
    DrawLineStyleLine(style, right, top, left, top, dc);
}

plat::Size DrawClockLabel(int corner, const plat::Rect& rect, plat::DC& dc) {
    if (corner < 1 || corner > 4) return {};
    const std::string text = FormatClock(g_simTime, 1);
    int oldMode = dc.SetBkMode(plat::OPAQUE);
    COLORREF oldBk = dc.SetBkColor(plat::RGB(255, 255, 255));
    COLORREF oldText = dc.SetTextColor(plat::RGB(0, 0, 0));
    // The alignment names the corner of the text that sits on (x, y), so the label grows into the
    // rectangle from any corner without being measured first.
    unsigned align = corner == 1 ? plat::TA_LEFT | plat::TA_TOP
                     : corner == 2 ? plat::TA_RIGHT | plat::TA_TOP
                     : corner == 3 ? plat::TA_LEFT | plat::TA_BOTTOM
                                   : plat::TA_RIGHT | plat::TA_BOTTOM;
    unsigned oldAlign = dc.SetTextAlign(align);
    int x = (corner == 1 || corner == 3) ? rect.left + 1 : rect.right - 1;
    int y = corner <= 2 ? rect.top + 1 : rect.bottom - 1;
    dc.TextOut(x, y, text);
    plat::Size s = dc.GetTextExtent(text);
    dc.SetTextAlign(oldAlign);
    dc.SetTextColor(oldText);
    dc.SetBkColor(oldBk);
    dc.SetBkMode(oldMode);
    return {s.cx + 1, s.cy + 1};
}
