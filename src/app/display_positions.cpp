/*
 * Converts map coordinates into display coordinates and stores them in the same table entries.
 * SetDisplayPositions walks one table after another, Place computes each pair, and the direction
 * shift is added to the result. The stored values do not follow later changes, so it has to run
 * again when the scale, the panel mode or a row changes.
 */
#include "app/display_positions.h"

#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/settings.h"
#include "model/station.h"
#include "services/shell_settings.h"

namespace {

// The map point moved by its row, then scaled.
void Place(int x, int y, int row, int* outX, int* outY) {
    // The row is added in map units, so it has to come before the scaling.
    if (row != 0 && g_panelMode != 1 && IsRowIndex(row)) {
        const Row& r = g_rows[row];
        x += r.originX + r.shiftX;
        y += r.originY + r.shiftY;
    }
    *outX = ScaleX(x);
    *outY = ScaleY(y);
}

// Levers and buttons of direction 1 sit an offset and a half lower, of direction 2 half an offset.
int DirectionShift(int direction, int offset) {
    if (direction == 1) return offset + offset / 2;
    if (direction == 2) return offset / 2;
    return 0;
}

}  // namespace

// The product is formed in 64 bits because it can exceed an int before the shift; 100 at a scale
// of 6144 gives 150.
int ScaleX(int value) { return static_cast<int>((static_cast<long long>(value) * g_displayScaleX) >> 12); }
int ScaleY(int value) { return static_cast<int>((static_cast<long long>(value) * g_displayScaleY) >> 12); }

void SetDisplayPositions() {
    // At a scale of 4096 this is 3, and the integer halves move levers and buttons by 4 or 1.
    const int offset = ScaleY(3);
    for (int i = 1; IsRailIndex(i); ++i) {
        Rail& r = g_rails[i];
        Place(r.drawX1, r.drawY1, r.row, &r.screenX1, &r.screenY1);
        Place(r.drawX2, r.drawY2, r.row, &r.screenX2, &r.screenY2);
        if (r.direction == 1) {
            // Place has just assigned both values afresh, so repeated calls do not add up the
            // shift.
            r.screenY1 += offset;
            r.screenY2 += offset;
        }
    }
    for (int i = 1; IsStationDrawIndex(i); ++i) {
        StationDraw& d = g_stationDraws[i];
        Place(d.drawX1, d.drawY1, d.row, &d.screenX1, &d.screenY1);
        Place(d.drawX2, d.drawY2, d.row, &d.screenX2, &d.screenY2);
    }
    for (int i = 1; IsPointIndex(i); ++i) {
        Point& p = g_points[i];
        Place(p.labelX, p.labelY, p.labelRow, &p.labelDisplayX, &p.labelDisplayY);
    }
    for (int i = 1; IsJumpIndex(i); ++i) {
        Jump& j = g_jumps[i];
        Place(j.x1, j.y1, j.row1, &j.screenX1, &j.screenY1);
        Place(j.x2, j.y2, j.row2, &j.screenX2, &j.screenY2);
    }
    for (int i = 1; IsRouteLeverIndex(i); ++i) {
        RouteLever& l = g_routeLevers[i];
        Place(l.x, l.y, l.row, &l.displayX, &l.displayY);
        Place(l.labelX, l.labelY, l.row, &l.labelDisplayX, &l.labelDisplayY);
        const int shift = DirectionShift(l.direction, offset);
        l.displayY += shift;
        l.labelDisplayY += shift;
    }
    for (int i = 1; IsRouteButtonIndex(i); ++i) {
        RouteButton& b = g_routeButtons[i];
        Place(b.x, b.y, b.row, &b.displayX, &b.displayY);
        b.displayY += DirectionShift(b.direction, offset);
    }
}
