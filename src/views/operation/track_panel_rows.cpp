// Row layout editing of the track panels: automatic layout, clearing, spacing, and the row pause
// and row position modes.
#include "views/operation/track_panel_rows.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/station.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/shell_settings.h"
#include "storage/load_checks.h"
#include "views/operation/track_panel_view.h"

namespace {

bool Spans(int a, int b, int c) { return std::min(a, b) < c && c < std::max(a, b); }

// The x of every rail end, sorted, once each: the only places a break can be.
std::vector<int> RailEndXs() {
    std::vector<int> xs;
    xs.reserve(static_cast<std::size_t>(std::max(g_railCount, 0)) * 2);
    for (int k = 1; IsRailIndex(k); ++k) {
        xs.push_back(g_rails[k].drawX1);
        xs.push_back(g_rails[k].drawX2);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    return xs;
}

bool NothingSpans(int c) {
    for (int k = 1; IsRailIndex(k); ++k)
        if (Spans(g_rails[k].drawX1, g_rails[k].drawX2, c)) return false;
    for (int i = 1; IsStationDrawIndex(i); ++i)
        if (Spans(g_stationDraws[i].drawX1, g_stationDraws[i].drawX2, c)) return false;
    return true;
}

template <class F>
void ForEachLayoutX(F f) {
    for (int k = 1; IsRailIndex(k); ++k) f(g_rails[k].drawX1), f(g_rails[k].drawX2);
    for (int i = 1; IsStationDrawIndex(i); ++i) f(g_stationDraws[i].drawX1), f(g_stationDraws[i].drawX2);
    for (int p = 1; IsPointIndex(p); ++p) f(g_points[p].labelX);
    for (int j = 1; IsJumpIndex(j); ++j) f(g_jumps[j].x1), f(g_jumps[j].x2);
}

// Moves one element's row when it lies on row r or r + 1: to r when toFirst, else to r + 1.
void Place(int& row, int r, bool toFirst, bool* needsNext) {
    if (row != r && row != r + 1) return;
    row = toFirst ? r : r + 1;
    if (!toFirst) *needsNext = true;
}

// Elements with one x.
void PlaceByX(int& row, int x, int r, int B, bool* needsNext) { Place(row, r, x < B, needsNext); }

// Elements with two x (a rail or a box): a straddling one keeps its row.
void PlaceBySpan(int& row, int a0, int b0, int r, int B, bool* needsNext) {
    const int a = std::min(a0, b0), b = std::max(a0, b0);
    if ((a < B && b <= B) || b < B)
        Place(row, r, true, needsNext);
    else if ((a >= B && b > B) || (a > B && b == B))
        Place(row, r, false, needsNext);
}

// Every element of the panel: f(row, x) for one-x elements, g(row, a, b) for spans.
template <class One, class Span>
void ForEachElement(One one, Span span) {
    for (int k = 1; IsRailIndex(k); ++k) span(g_rails[k].row, g_rails[k].drawX1, g_rails[k].drawX2);
    for (int i = 1; IsStationDrawIndex(i); ++i)
        span(g_stationDraws[i].row, g_stationDraws[i].drawX1, g_stationDraws[i].drawX2);
    for (int p = 1; IsPointIndex(p); ++p) one(g_points[p].labelRow, g_points[p].labelX);
    for (int j = 1; IsJumpIndex(j); ++j) {
        one(g_jumps[j].row1, g_jumps[j].x1);
        one(g_jumps[j].row2, g_jumps[j].x2);
    }
    for (int l = 1; IsRouteLeverIndex(l); ++l) {
        one(g_routeLevers[l].row, g_routeLevers[l].x);
        one(g_routeLevers[l].labelRow, g_routeLevers[l].labelX);
    }
    for (int b = 1; IsRouteButtonIndex(b); ++b) one(g_routeButtons[b].row, g_routeButtons[b].x);
}

void Post(const char* text) {
    if (g_messageList) g_messageList->AddMessage(text);
}

}  // namespace

bool IsBreak(int c) {
    bool end = false;
    for (int k = 1; IsRailIndex(k) && !end; ++k) end = g_rails[k].drawX1 == c || g_rails[k].drawX2 == c;
    return end && NothingSpans(c);
}

int NextBreak(int x, int limit) {
    if (x >= limit) return limit;
    const std::vector<int> xs = RailEndXs();
    for (auto it = std::upper_bound(xs.begin(), xs.end(), x); it != xs.end() && *it < limit; ++it)
        if (NothingSpans(*it)) return *it;
    return limit;
}

int PrevBreak(int x, int limit) {
    if (x <= limit) return limit;
    const std::vector<int> xs = RailEndXs();
    auto it = std::lower_bound(xs.begin(), xs.end(), x);
    while (it != xs.begin()) {
        --it;
        if (*it <= limit) break;
        if (NothingSpans(*it)) return *it;
    }
    return limit;
}

int MaxLayoutX() {
    int m = 0;
    ForEachLayoutX([&](int x) { m = std::max(m, x); });
    return m;
}

int MinLayoutX() {
    int m = MaxLayoutX();
    ForEachLayoutX([&](int x) { m = std::min(m, x); });
    return m;
}

// ---- the view's row editing ---------------------------------------------------------------------

void DisplayView::ToggleRowMode(int mode) {
    PanelLayoutChanged();
    // Without rows neither editing mode can start; one that runs still ends (data without rows
    // may have been opened meanwhile), or nothing could leave it.
    const bool editing = g_panelMode == kPanelRowPause || g_panelMode == kPanelRowPosition;
    if (g_rowCount <= 0 && !editing) return;
    if (g_panelMode == kPanelNormal) {
        g_panelMode = mode;
        currentRow_ = 0;
        NextRow();
        layout_.ApplyScrolls();
    } else {
        g_panelMode = kPanelNormal;
        layout_.ApplyScroll(false, 6, 0);
        layout_.ApplyScroll(true, 6, 0);
    }
    UpdateCaption();
    RequestRedrawAll();
}

void DisplayView::EndRowEdit() {
    if (g_panelMode == kPanelRowPause || g_panelMode == kPanelRowPosition) ToggleRowMode(g_panelMode);
}

void DisplayView::NextRow() {
    if (g_rowCount <= 0) return;
    // The row before may be far back after a deletion: a modulo that stays non-negative.
    currentRow_ = ((currentRow_ % g_rowCount) + g_rowCount) % g_rowCount + 1;
    layout_.currentRow = currentRow_;
    if (g_panelMode == kPanelRowPosition) {
        Post(plat::Format("%d行目の左端を指定して下さい。左クリックで指定、右クリックで次の行に移動します。", currentRow_)
                 .c_str());
        return;
    }
    if (g_panelMode == kPanelRowPause) {
        Post(plat::Format("%d行目の右端を指定して下さい。左クリックで指定、右クリックで次の行に移動します。", currentRow_)
                 .c_str());
        const int r = currentRow_;
        rowStart_ = -g_rows[r].shiftX;
        if (r == g_rowCount) {
            breakPos_ = rowEnd_ = MaxLayoutX();
        } else if (r == g_rowCount - 1) {
            breakPos_ = -g_rows[r + 1].shiftX;
            rowEnd_ = MaxLayoutX();
        } else {
            breakPos_ = -g_rows[r + 1].shiftX;
            rowEnd_ = -g_rows[r + 2].shiftX;
        }
    }
    layout_.ScrollTo(false, (layout_.ToScreenX(breakPos_) - layout_.width / 2) / 20);
    UpdateCaption();
    Redraw();
}

void DisplayView::PickBreak(int clickX) {
    const int p = layout_.ToPanelX(clickX - layout_.offsetX);
    if (rowStart_ < p && p < rowEnd_) {
        const int a = PrevBreak(p, rowStart_), b = NextBreak(p, rowEnd_);
        breakPos_ = std::abs(p - a) < std::abs(p - b) ? a : b;
        ApplyBreak();
    }
    layout_.BuildPointBoxes();
    RequestRedrawAll();
}

void DisplayView::ApplyBreak() {
    PanelLayoutChanged();
    const int r = currentRow_, B = breakPos_;
    if (r < 1) return;
    MarkDataModified(1);  // the rows are saved with the map
    bool needsNext = false;
    ForEachElement([&](int& row, int x) { PlaceByX(row, x, r, B, &needsNext); },
                   [&](int& row, int a, int b) { PlaceBySpan(row, a, b, r, B, &needsNext); });
    if (needsNext) AddRow(r + 1, -B);
    if (IsRowIndex(r + 1)) g_rows[r + 1].shiftX = -B;
    for (int i = 1; i < g_rowCount;) {
        if (g_rows[i].shiftX == g_rows[i + 1].shiftX)
            DeleteRowAt(i);
        else
            ++i;
    }
    const int maxX = MaxLayoutX();
    if (g_rowCount >= 2 && g_rows[g_rowCount].shiftX == -maxX) {
        // What still sits on the row being dropped (labels, jump ends, marks at the very end)
        // goes back to the row before, so nothing points past the table.
        const int last = g_rowCount;
        ForEachElement([&](int& row, int) { if (row == last) row = last - 1; },
                       [&](int& row, int, int) { if (row == last) row = last - 1; });
        DeleteRowAt(last);
        currentRow_ -= 2;
        NextRow();
    }
    if (g_rowCount >= 2 && g_rows[2].shiftX == -MinLayoutX()) {
        DeleteRowAt(1);
        currentRow_ = 0;
        NextRow();
    }
    storage::RebuildJumps();
    const int sx = layout_.ToScreenX(B) + layout_.offsetX;
    if (sx < 100 || sx > layout_.width - 100) {
        layout_.ScrollTo(false, (layout_.ToScreenX(B) - layout_.width / 2) / 20);
        UpdateCaption();
        Redraw();
    }
}

void DisplayView::AddRow(int r, int shiftX) {
    PanelLayoutChanged();
    if (g_rowCount >= r || r < 1) return;
    GrowRowTable(r);
    if (r >= 2) CopyRow(&g_rows[r], &g_rows[r - 1]);
    // The row is spaced where it will be drawn: with the row before's shift its elements would
    // stand right of the panel, spacing would find none and the new row would lie on that one.
    g_rows[r].shiftX = shiftX;
    g_rowCount = r;
    RowSpacing(r);
}

void DisplayView::RowSpacing(int r) {
    PanelLayoutChanged();
    const int w = layout_.width;
    if (!IsRowIndex(r) || w <= 0) return;
    std::vector<int> low(static_cast<std::size_t>(w), INT_MAX), high(static_cast<std::size_t>(w), INT_MIN);
    bool haveLow = false, haveHigh = r == 1;
    auto column = [&](int row, int x) {
        const Row& rw = g_rows[row];
        return layout_.ToScreenX(x + rw.originX + rw.shiftX);
    };
    auto add = [&](int row, int x, int y, int margin) {
        if (row != r && row != r - 1) return;
        if (!IsRowIndex(row)) return;
        const int c = column(row, x);
        if (c < 0 || c >= w) return;
        if (row == r - 1) {
            high[c] = std::max(high[c], y + margin);
            haveHigh = true;
        } else {
            low[c] = std::min(low[c], y - margin);
            haveLow = true;
        }
    };
    for (int k = 1; IsRailIndex(k); ++k) {
        const Rail& rl = g_rails[k];
        add(rl.row, rl.drawX1, rl.drawY1, 16);
        add(rl.row, rl.drawX2, rl.drawY2, 16);
    }
    for (int i = 1; IsStationDrawIndex(i); ++i) {
        const StationDraw& s = g_stationDraws[i];
        const int left = std::min(s.drawX1, s.drawX2), right = std::max(s.drawX1, s.drawX2);
        const int top = std::min(s.drawY1, s.drawY2), bottom = std::max(s.drawY1, s.drawY2);
        // A box counts by two corners, on either row: its left edge at its top, its right
        // edge at its bottom.
        add(s.row, left, top, 8);
        add(s.row, right, bottom, 8);
    }
    if (r == 1) high[0] = std::max(high[0], 0);
    if (!haveLow || !haveHigh) return;
    // Columns without a value take the nearer neighbours' (smaller low, larger high).
    auto fill = [w](std::vector<int>& a, int none, bool takeMin) {
        std::vector<int> left(a.size()), right(a.size());
        int last = none;
        for (int c = 0; c < w; ++c) left[c] = a[c] != none ? (last = a[c]) : last;
        last = none;
        for (int c = w - 1; c >= 0; --c) right[c] = a[c] != none ? (last = a[c]) : last;
        for (int c = 0; c < w; ++c) {
            if (a[c] != none) continue;
            if (left[c] == none) a[c] = right[c];
            else if (right[c] == none) a[c] = left[c];
            else a[c] = takeMin ? std::min(left[c], right[c]) : std::max(left[c], right[c]);
        }
    };
    fill(low, INT_MAX, true);
    fill(high, INT_MIN, false);
    const int lowAdd = g_rows[r].originY + g_rows[r].shiftY;
    const int highAdd = r > 1 ? g_rows[r - 1].originY + g_rows[r - 1].shiftY : 0;
    long long m = LLONG_MAX;
    for (int c = 0; c < w; ++c) m = std::min(m, static_cast<long long>(low[c]) + lowAdd - (static_cast<long long>(high[c]) + highAdd));
    if (m == LLONG_MAX) return;
    g_rows[r].originY = static_cast<int>(g_rows[r].originY - m);
}

void DisplayView::AutoRow() {
    PanelLayoutChanged();
    if (g_rowCount <= 0) return;
    int w = layout_.ToPanelX(layout_.width - 80);
    if (w <= 0) w = 1;
    ClearRow();
    int E = 0;
    for (int k = 1; IsRailIndex(k); ++k) E = std::max(E, g_rails[k].drawX2);
    currentRow_ = 1;
    breakPos_ = 0;
    while (breakPos_ < E) {
        int b = breakPos_;
        for (int i = 0; b <= breakPos_; ++i) {
            b = PrevBreak(breakPos_ + i + w, breakPos_);
            if (b <= breakPos_ && breakPos_ + i + w > E) b = E;
        }
        breakPos_ = b;
        ApplyBreak();
        // The line goes on from the row that begins at the break. That is the next row, except
        // when the break lay before everything (a drawing that starts right of the panel's
        // width): the emptied row 1 is gone and the rest of the line is row 1 itself.
        const bool nextBegins = IsRowIndex(currentRow_ + 1) && g_rows[currentRow_ + 1].shiftX == -breakPos_;
        currentRow_ = !nextBegins && IsRowIndex(1) && g_rows[1].shiftX == -breakPos_ ? 1 : currentRow_ + 1;
    }
    for (int i = 1; IsRowIndex(i); ++i) g_rows[i].originX = 40;
    AdjustSpan();
}

void DisplayView::ClearRow() {
    PanelLayoutChanged();
    if (g_rowCount <= 0) return;
    MarkDataModified(1);
    g_rowCount = 1;
    ForEachElement([](int& row, int) { row = 1; }, [](int& row, int, int) { row = 1; });
    storage::RebuildJumps();
    layout_.ApplyScroll(false, 6, 0);
    layout_.ApplyScroll(true, 6, 0);
    UpdateCaption();
    RequestRedrawAll();
}

void DisplayView::AdjustSpan() {
    PanelLayoutChanged();
    if (IsRowIndex(1)) MarkDataModified(1);
    for (int r = 1; IsRowIndex(r); ++r) RowSpacing(r);
    layout_.ApplyScroll(false, 6, 0);
    layout_.ApplyScroll(true, 6, 0);
    UpdateCaption();
    RequestRedrawAll();
}

void DisplayView::SetRowOrigin(plat::Point p) {
    PanelLayoutChanged();
    if (!IsRowIndex(currentRow_)) return;
    MarkDataModified(1);
    g_rows[currentRow_].originX = layout_.ToPanelX(p.x - layout_.offsetX);
    g_rows[currentRow_].originY = layout_.ToPanelY(p.y - layout_.offsetY);
}

void DisplayView::MoveRowOrigin(int dx, int dy) {
    PanelLayoutChanged();
    if (!IsRowIndex(currentRow_)) return;
    MarkDataModified(1);
    // In panel units, not through the screen: a zoomed panel's pixels would round the step away.
    g_rows[currentRow_].originX += dx;
    g_rows[currentRow_].originY += dy;
}
