/*
 * Places the track drawing on a panel and finds what lies under a screen position. ApplyScroll
 * takes the extent of the rails, works out the scroll range, sets the offsets and rebuilds the
 * point boxes; RowToScreenX and RowToScreenY then carry marks, labels and hit tests from plane to
 * screen. The extent and the point boxes are cached, so code that edits the drawing in place has
 * to call PanelLayoutChanged. Indices of rails, trains, points and stations start at 1, and a hit
 * test returns 0 for no hit. The functions at the end turn the visible stations or a followed
 * train into the panel caption.
 */
#include "views/operation/track_panel_layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "services/shell_settings.h"
#include "sim/train_texts.h"

int g_lastFollowCentreX = 0;
int g_lastFollowCentreY = 0;

int ClampPanelScale(int scale) { return std::clamp(scale, kMinPanelScale, kMaxPanelScale); }

namespace {
// Part of the key of both caches. They otherwise compare only array addresses, counts and the
// panel mode, so moving a rail within the same array goes unnoticed until this number changes.
long g_layoutGeneration = 0;
}  // namespace

void PanelLayoutChanged() { ++g_layoutGeneration; }

// The result is in plane units with row offsets added, before scale and scroll, so neither of
// those invalidates it.
const PanelLayout::Extent& PanelLayout::DrawingExtent() const {
    Extent& e = extent_;
    if (e.generation == g_layoutGeneration && e.rails == g_rails && e.count == g_railCount && e.mode == g_panelMode)
        return e;
    // maxX starts at 0, so the right edge is never left of the plane's origin, while minY and maxY
    // start inverted so that the first rail sets both.
    int maxX = 0, minY = INT_MAX, maxY = INT_MIN;
    for (int k = 1; IsRailIndex(k); ++k) {
        const Rail& r = g_rails[k];
        const int ox = RowOffsetX(r.row), oy = RowOffsetY(r.row);
        maxX = std::max({maxX, r.drawX1 + ox, r.drawX2 + ox});
        minY = std::min({minY, r.drawY1 + oy, r.drawY2 + oy});
        maxY = std::max({maxY, r.drawY1 + oy, r.drawY2 + oy});
    }
    // Without rails the limits are still inverted; they collapse to 0 here so that ApplyScroll
    // does not scale INT_MAX and INT_MIN.
    if (minY > maxY) minY = maxY = 0;
    e = Extent{g_layoutGeneration, g_rails, g_railCount, g_panelMode, maxX, minY, maxY};
    return e;
}

namespace {

// The parameter widens the value before the multiplication: 50000 squared is 2,500,000,000, too
// much for a 32-bit int.
std::int64_t Sq(std::int64_t a) { return a * a; }

}  // namespace

// The row offset is scaled along with the coordinate, but the scroll offset is added afterwards
// because it is already in pixels.
int PanelLayout::RowToScreenX(int row, int u) const { return ToScreenX(u + RowOffsetX(row)) + offsetX; }
int PanelLayout::RowToScreenY(int row, int u) const { return ToScreenY(u + RowOffsetY(row)) + offsetY; }

ScreenLine PanelLayout::RailEnds(int rail) const {
    const Rail* r = RailAt(rail);
    if (!r) return {};
    ScreenLine s{RowToScreenX(r->row, r->drawX1), RowToScreenY(r->row, r->drawY1), RowToScreenX(r->row, r->drawX2),
                 RowToScreenY(r->row, r->drawY2)};
    // Rails of direction 1 sit one thickness lower. The marks below add the same shift, so both
    // have to change together.
    if (r->direction == 1) {
        s.y1 += thickness;
        s.y2 += thickness;
    }
    return s;
}

// The mark lies on the middle of the rail's stroke: with a thickness of 6 it is 3 pixels below the
// scaled position, or 9 for direction 1.
ScreenPoint PanelLayout::LeverMark(int lever) const {
    if (!IsRouteLeverIndex(lever)) return {};
    const RouteLever& l = g_routeLevers[lever];
    return {RowToScreenX(l.row, l.x), RowToScreenY(l.row, l.y) + thickness / 2 + (l.direction == 1 ? thickness : 0)};
}

ScreenPoint PanelLayout::LeverButtonMark(int lever) const {
    if (!IsRouteLeverIndex(lever)) return {};
    const RouteLever& l = g_routeLevers[lever];
    return {RowToScreenX(l.labelRow, l.labelX),
            RowToScreenY(l.labelRow, l.labelY) + thickness / 2 + (l.direction == 1 ? thickness : 0)};
}

ScreenPoint PanelLayout::ButtonMark(int button) const {
    if (!IsRouteButtonIndex(button)) return {};
    const RouteButton& b = g_routeButtons[button];
    return {RowToScreenX(b.row, b.x), RowToScreenY(b.row, b.y) + thickness / 2 + (b.direction == 1 ? thickness : 0)};
}

ScreenPoint PanelLayout::TrainLabelPoint(int train) const {
    if (!IsTrainIndex(train)) return {};
    const Train& t = g_trains[train];
    const Rail* r = RailAt(t.headRail);
    if (!r) return {};
    ScreenLine e = RailEnds(t.headRail);
    const int L = r->length;
    // Rails without a positive length also take the midpoint, which keeps the division below from
    // dividing by zero.
    if (trackView || L <= 0) return {(e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2};
    // Position 0 is the second end of the rail and a position equal to the length is the first.
    // With x1 = 100, x2 = 200, length 100 and position 25 the label is at 150 + 25 = 175. The
    // 64-bit position also widens the products.
    const std::int64_t p = t.headPosition;
    return {static_cast<int>((e.x2 * (L - p)) / L + (e.x1 * p) / L),
            static_cast<int>((e.y2 * (L - p)) / L + (e.y1 * p) / L)};
}

// Mode 1 shows every valid lever, mode 2 only those with their flag set, and other modes none. The
// hit tests ask these functions too, so a hidden mark cannot be hit.
bool PanelLayout::LeverVisible(int lever) const {
    if (!IsRouteLeverIndex(lever)) return false;
    return interView == 1 || (interView == 2 && g_routeLevers[lever].shown != 0);
}

bool PanelLayout::LeverButtonVisible(int lever) const {
    if (!IsRouteLeverIndex(lever)) return false;
    return interView == 1 || (interView == 2 && g_routeLevers[lever].labelShown != 0);
}

bool PanelLayout::ButtonVisible(int button) const {
    if (!IsRouteButtonIndex(button)) return false;
    return interView == 1 || (interView == 2 && g_routeButtons[button].shown != 0);
}

// Only the scales change here. Offsets, thickness and point boxes keep their old values until
// ApplyScroll runs.
void PanelLayout::SetScale(int x, int y) {
    scaleX = ClampPanelScale(x);
    scaleY = ClampPanelScale(y);
}

// Positions count steps of 20 pixels. A code outside 0 to 7 leaves the position alone but still
// recomputes the range and clamps to it, which suits a changed size or scale.
void PanelLayout::ApplyScroll(bool vertical, int code, int pos) {
    ScrollRecord& s = vertical ? v : h;
    // Extent of the drawing from the rail ends.
    const Extent& extent = DrawingExtent();
    const int lowest = vertical ? extent.minY : 0;
    const int highest = vertical ? extent.maxY : extent.maxX;
    int lo = vertical ? ToScreenY(lowest) : ToScreenX(0);
    int hi = vertical ? ToScreenY(highest) : ToScreenX(highest);
    // In this mode the origin of the current row may lie before the first rail end, so it widens
    // the range at the low side.
    if (g_panelMode == 3 && IsRowIndex(currentRow)) {
        int origin = vertical ? g_rows[currentRow].originY : g_rows[currentRow].originX;
        lo = std::min(lo, vertical ? ToScreenY(origin) : ToScreenX(origin));
    }
    const int client = vertical ? height : width;
    const int margin = vertical ? 30 : 20;
    if (hi + margin > client) {
        // The top of the plane stays in reach as its left edge does: the extent counts rail ends
        // only, and the station boxes and labels of the first row stand above its rails.
        s.min = std::min(vertical ? (lo - 30) / 20 : (lo - 20) / 20, 0);
        // With a client height of 600 and the drawing from 0 to 1000, min is -1, max is (150 +
        // 1000) / 20 = 57 and page is 30. The quarter of the client size leaves some room past the
        // last rail.
        s.max = std::max((client / 4 + hi) / 20, s.min);
        s.page = std::max(client / 20, 1);
    } else {
        s.min = s.max = 0;
        s.page = 1;
    }
    switch (code) {
        case 0: s.pos -= 1; break;
        case 1: s.pos += 1; break;
        case 2: s.pos -= 10; break;
        case 3: s.pos += 10; break;
        case 4:
        case 5: s.pos = pos; break;
        case 6: s.pos = s.min; break;
        case 7: s.pos = s.max; break;
        default: break;
    }
    s.pos = std::max(s.pos, s.min);
    // A page starting at the last position ends at max: with max 57 and page 30 that is 28, an
    // offset of -560 pixels.
    s.pos = std::min(s.pos, s.max - s.page + 1);
    if (s.max == 0 && s.min == 0) s.pos = 0;
    (vertical ? offsetY : offsetX) = -20 * s.pos;
    // The boxes hold screen coordinates and their cache key has no offset in it, so a scroll has
    // to rebuild them explicitly.
    BuildPointBoxes();
}

void PanelLayout::BuildPointBoxes() {
    // Thickness has to be set before the boxes are filled, because RailEnds adds it for direction
    // 1.
    thickness = ToScreenY(3);
    FillPointBoxes();
}

// The key covers the drawing data only. Scale and scroll are missing from it, so changes to those
// need BuildPointBoxes.
PanelLayout::BoxSource PanelLayout::BoxSourceNow() {
    return BoxSource{g_layoutGeneration, g_rails, g_railCount, g_points, g_pointCount, g_panelMode};
}

const PanelLayout& PanelLayout::CurrentPointBoxes() const {
    if (!(boxSource_ == BoxSourceNow())) FillPointBoxes();
    return *this;
}

void PanelLayout::FillPointBoxes() const {
    boxSource_ = BoxSourceNow();
    // Slot 0 is unused, since points count from 1.
    const std::size_t n = static_cast<std::size_t>(std::max(g_pointCount + 1, 2));
    boxMinX_.assign(n, INT_MAX);
    boxMinY_.assign(n, INT_MAX);
    boxMaxX_.assign(n, INT_MIN);
    boxMaxY_.assign(n, INT_MIN);
    for (int p = 1; IsPointIndex(p); ++p) {
        const Point& pt = g_points[p];
        for (int i = 0; i < pt.railCount && i < kPointRails; ++i) {
            // A point with no valid rail keeps its inverted box, minimum above maximum, which
            // PointBoxHolds can never match.
            if (!IsRailIndex(pt.rails[i])) continue;
            ScreenLine e = RailEnds(pt.rails[i]);
            boxMinX_[p] = std::min({boxMinX_[p], e.x1, e.x2});
            boxMinY_[p] = std::min({boxMinY_[p], e.y1, e.y2});
            boxMaxX_[p] = std::max({boxMaxX_[p], e.x1, e.x2});
            boxMaxY_[p] = std::max({boxMaxY_[p], e.y1, e.y2});
        }
    }
}

void PanelLayout::AllocLabelGrid(int w, int hgt) {
    // Cells are 8 pixels wide, and the extra one takes a coordinate equal to the width: 640 gives
    // 81 columns, and x = 640 falls in column 80.
    gridCols_ = (std::max(w, 0) >> 3) + 1;
    gridRows_ = (std::max(hgt, 0) >> 3) + 1;
    grid_.assign(static_cast<std::size_t>(gridCols_) * gridRows_, 0);
}

void PanelLayout::ClearLabelGrid() { std::fill(grid_.begin(), grid_.end(), 0); }

int PanelLayout::LabelCell(int x, int y) const {
    if (grid_.empty()) return 0;
    x = std::clamp(x, 0, width) >> 3;
    y = std::clamp(y, 0, height) >> 3;
    // The clamp uses the layout's current size, which may differ from the size the grid was
    // allocated for, hence this second check.
    if (x >= gridCols_ || y >= gridRows_) return 0;
    return grid_[static_cast<std::size_t>(x) * gridRows_ + y];
}

void PanelLayout::MarkLabelCells(int train, ScreenPoint label) {
    if (grid_.empty()) return;
    const int y = std::clamp(label.y - 15, 0, height) >> 3;
    // The step of 4 is smaller than a cell, so no column is skipped: a label at x = 100 marks
    // columns 8 to 15. A later train overwrites an earlier one where labels overlap.
    for (int x = label.x - 30; x < label.x + 30; x += 4) {
        int cx = std::clamp(x, 0, width) >> 3;
        if (cx < gridCols_ && y < gridRows_) grid_[static_cast<std::size_t>(cx) * gridRows_ + y] = train;
    }
}

// ---- hit tests ------------------------------------------------------------------------------

int PanelLayout::HitTestTrainLabel(int x, int y) const {
    int best = 0;
    std::int64_t bestD = 0;
    for (int t = 1; IsTrainIndex(t); ++t) {
        if (!IsRailIndex(g_trains[t].headRail)) continue;
        ScreenPoint l = TrainLabelPoint(t);
        if (std::abs(x - l.x) >= 60 || std::abs(y - l.y) >= 24) continue;
        std::int64_t d = Sq(l.x - x) + Sq(l.y - y);
        // While best is 0 no distance has been stored, so the first candidate is taken
        // unconditionally. On a tie the lower index stays.
        if (!best || d < bestD) best = t, bestD = d;
    }
    return best;
}

int PanelLayout::HitTestRail(int x, int y, int excluded) const {
    int best = 0;
    std::int64_t bestD = 0;
    for (int k = 1; IsRailIndex(k); ++k) {
        if (k == excluded) continue;
        ScreenLine e = RailEnds(k);
        // There is no distance limit, so some rail is found whenever one is left to test. The ends
        // count as well as the doubled midpoint, which favours short rails: a click on the middle
        // of a flat rail 100 long scores 5000, while a flat rail 10 long centred 20 pixels below
        // scores 2450 and wins.
        std::int64_t d = Sq(e.x1 + e.x2 - 2 * x) + Sq(e.y1 + e.y2 - 2 * y) + Sq(e.x1 - x) + Sq(e.x2 - x) +
                         Sq(e.y1 - y) + Sq(e.y2 - y);
        if (!best || d < bestD) best = k, bestD = d;
    }
    return best;
}

bool PanelLayout::PointBoxHolds(int p, int x, int y) const {
    CurrentPointBoxes();
    if (p < 1 || static_cast<std::size_t>(p) >= boxMinX_.size()) return false;
    // The borders are excluded, so a box without width or height holds no position.
    return x > boxMinX_[p] && x < boxMaxX_[p] && y > boxMinY_[p] && y < boxMaxY_[p];
}

int PanelLayout::HitTestPoint(int x, int y, int excluded) const {
    CurrentPointBoxes();
    int best = 0;
    std::int64_t bestD = 0;
    for (int p = 1; IsPointIndex(p); ++p) {
        if (p == excluded || !PointBoxHolds(p, x, y)) continue;
        // Comparing doubled centres avoids rounding half pixels away.
        std::int64_t d = Sq(static_cast<std::int64_t>(boxMinX_[p]) + boxMaxX_[p] - 2 * x) +
                         Sq(static_cast<std::int64_t>(boxMinY_[p]) + boxMaxY_[p] - 2 * y);
        if (!best || d < bestD) best = p, bestD = d;
    }
    return best;
}

int PanelLayout::HitTestStationDraw(int x, int y, int excluded) const {
    int best = 0;
    std::int64_t bestD = 0;
    for (int i = 1; IsStationDrawIndex(i); ++i) {
        if (i == excluded) continue;
        const StationDraw& s = g_stationDraws[i];
        int x1 = RowToScreenX(s.row, s.drawX1), x2 = RowToScreenX(s.row, s.drawX2);
        int y1 = RowToScreenY(s.row, s.drawY1), y2 = RowToScreenY(s.row, s.drawY2);
        // The drawn corners may be stored in either order, so each axis is sorted before the test.
        if (!(x > std::min(x1, x2) && x < std::max(x1, x2) && y > std::min(y1, y2) && y < std::max(y1, y2))) continue;
        std::int64_t d = Sq(x1 + x2 - 2 * x) + Sq(y1 + y2 - 2 * y);
        if (!best || d < bestD) best = i, bestD = d;
    }
    return best;
}

namespace {

// The rail whose mark (of the kind) lies nearest within the limit.
template <class Mark>
int NearestMark(int x, int y, std::int64_t limit, Mark mark) {
    int best = 0;
    std::int64_t bestD = 0;
    for (int k = 1; IsRailIndex(k); ++k) {
        ScreenPoint m;
        if (!mark(k, &m)) continue;
        std::int64_t d = Sq(m.x - x) + Sq(m.y - y);
        // The limit is a squared distance and is itself excluded: 144 means less than 12 pixels,
        // 64 less than 8.
        if (d >= limit) continue;
        if (!best || d < bestD) best = k, bestD = d;
    }
    return best;
}

}  // namespace

// The result is the rail that carries the lever, not the lever's own index. Rails without a valid
// lever drop out in LeverVisible.
int PanelLayout::HitTestLever(int x, int y) const {
    return NearestMark(x, y, 144, [this](int k, ScreenPoint* m) {
        int l = g_rails[k].routeLever;
        if (!LeverVisible(l)) return false;
        *m = LeverMark(l);
        return true;
    });
}

int PanelLayout::HitTestLeverButton(int x, int y) const {
    return NearestMark(x, y, 144, [this](int k, ScreenPoint* m) {
        int l = g_rails[k].routeLever;
        if (!LeverButtonVisible(l)) return false;
        *m = LeverButtonMark(l);
        return true;
    });
}

int PanelLayout::HitTestButton(int x, int y) const {
    return NearestMark(x, y, 64, [this](int k, ScreenPoint* m) {
        int b = g_rails[k].routeButton;
        if (!ButtonVisible(b)) return false;
        *m = ButtonMark(b);
        return true;
    });
}

// ---- visible stretch and caption ------------------------------------------------------------

namespace {

struct Box {
    int x1, y1, x2, y2, station;
};

bool FullyVisible(const Box& b, int w, int h) {
    return b.x1 >= 1 && b.x1 <= w - 1 && b.x2 >= 1 && b.x2 <= w - 1 && b.y1 >= 1 && b.y1 <= h - 1 && b.y2 >= 1 &&
           b.y2 <= h - 1;
}

Box ScreenBox(const PanelLayout& l, int i) {
    const StationDraw& s = g_stationDraws[i];
    return {l.RowToScreenX(s.row, s.drawX1), l.RowToScreenY(s.row, s.drawY1), l.RowToScreenX(s.row, s.drawX2),
            l.RowToScreenY(s.row, s.drawY2), s.station};
}

const char* StationName(int s) { return IsStationIndex(s) ? g_stations[s].name : ""; }

}  // namespace

void DescribeVisibleStretch(const PanelLayout& layout, char* out, int size) {
    if (size <= 0) return;
    out[0] = '\0';
    const int w = layout.width, h = layout.height;
    // The reference positions are the centre, top left, top right, bottom left and bottom right;
    // st below keeps this order.
    const int px[5] = {w / 2, 0, w, 0, w};
    const int py[5] = {h / 2, 0, 0, h, h};
    int nearest[5] = {0, 0, 0, 0, 0};
    std::int64_t bestD[5] = {0, 0, 0, 0, 0};
    int visible = 0;
    for (int i = 1; IsStationDrawIndex(i); ++i) {
        Box b = ScreenBox(layout, i);
        if (!FullyVisible(b, w, h)) continue;
        ++visible;
        for (int k = 0; k < 5; ++k) {
            // Vertical distance weighs double: a station 10 pixels to the side scores 400, one 10
            // pixels below scores 1600.
            std::int64_t d = Sq(b.x1 + b.x2 - 2 * px[k]) + 4 * Sq(b.y1 + b.y2 - 2 * py[k]);
            if (!nearest[k] || d < bestD[k]) nearest[k] = i, bestD[k] = d;
        }
    }
    int st[5];
    for (int k = 0; k < 5; ++k) st[k] = nearest[k] ? g_stationDraws[nearest[k]].station : 0;
    const int c = st[0], tl = st[1], tr = st[2], bl = st[3], br = st[4];
    // One fully visible station fills all five entries, so an empty centre means there is none,
    // and the text stays empty.
    if (!nearest[0]) return;
    const bool many = visible > 4;
    auto one = [&](int a) { plat::FormatText(out, size, "%s", StationName(a)); };
    auto two = [&](int a, int b) { plat::FormatText(out, size, "%s-%s", StationName(a), StationName(b)); };
    auto three = [&](int a, int b, int d) {
        plat::FormatText(out, size, "%s-%s-%s", StationName(a), StationName(b), StationName(d));
    };
    // Station numbers are compared, not drawing indices, so two drawings of one station count as
    // the same.
    if (tl == tr && bl == br) {
        // Every corner shows one station: the caption names the one in the middle.
        if (tl == bl) one(c);
        else two(tl, bl);
    } else if (tl == bl && tr == br) {
        two(tl, tr);
    } else if (tl == tr) {
        // When just one side shares a station, three names appear only with more than four
        // stations in view; otherwise the central one stands for all. Names run clockwise from the
        // top left, the shared one given once.
        many ? three(tl, br, bl) : one(c);
    } else if (bl == br) {
        many ? three(tl, tr, bl) : one(c);
    } else if (tl == bl) {
        many ? three(tl, tr, br) : one(c);
    } else if (tr == br) {
        many ? three(tl, tr, bl) : one(c);
    } else {
        plat::FormatText(out, size, "%s-%s-%s-%s", StationName(tl), StationName(tr), StationName(br), StationName(bl));
    }
}

void ComposePanelCaption(const PanelLayout& layout, int number, int followedTrain, char* out, int size) {
    // A train number outside 1 to g_trainCount means no train is followed, and the caption
    // describes the visible stations instead.
    if (followedTrain == 0 || followedTrain > g_trainCount || followedTrain < 0) {
        // Four station names fill far more than a caption holds: composed in full, then cut.
        char stretch[4 * 256 + 8];
        DescribeVisibleStretch(layout, stretch, sizeof stretch);
        plat::FormatText(out, size, "No.%d %s", number, stretch);
    } else {
        char caption[512];
        TrainCaption(caption, sizeof caption, followedTrain);
        plat::FormatText(out, size, "No.%d  %s", number, caption);
    }
}
