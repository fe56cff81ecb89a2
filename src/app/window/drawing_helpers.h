// The small drawing helpers every window shares: filled shapes, thick and styled lines and the
// clock label. Device context last, as everywhere. (Train labels: views/operation/train_labels.h.)
#pragma once
#include <cstdint>

#include "platform/ui/dc.h"

struct LineStyle;

void DrawLine(int x1, int y1, int x2, int y2, plat::COLORREF colour, plat::DC& dc);
void DrawRectangle(int left, int top, int right, int bottom, plat::COLORREF fill, plat::COLORREF pen,
                   plat::DC& dc);
void DrawEllipse(int left, int top, int right, int bottom, plat::COLORREF fill, plat::COLORREF pen,
                 plat::DC& dc);
void DrawPolygon(const plat::Point* points, int count, plat::COLORREF fill, plat::COLORREF pen, plat::DC& dc);
// The line and its copies shifted by every (dx, dy) in 0..n-1: an n x n square pen.
void DrawThickLine(int penStyle, int n, int x1, int y1, int x2, int y2, plat::COLORREF colour, plat::DC& dc);
void DrawLineStyleLine(const LineStyle& style, int x1, int y1, int x2, int y2, plat::DC& dc);
void DrawLineStyleRect(const LineStyle& style, int left, int top, int right, int bottom, plat::DC& dc);
// The clock of g_simTime in corner 1..4 of the rectangle (0: nothing); the size drawn plus 1.
plat::Size DrawClockLabel(int corner, const plat::Rect& rect, plat::DC& dc);
