/*
 * Turns the entry list of a dia into display rows and turns clicks back into entries, reading the
 * global diagram, rail and point tables directly. Successive entries on the same rail count as one
 * place, and most texts, colours and button choices depend on what else that place holds, not on
 * the entry alone. A scroll code gives a raw first row, the scroll range clamps it, and the row
 * builder skips that many entries. Row indexes come back through the hit areas' pixel map, so a
 * map filled before the list changed would point at the wrong entries.
 */
#include "views/dia/dia_edit_window_rows.h"

#include <algorithm>
#include <climits>

#include "app/dia_edit/stop_list_edits.h"
#include "model/diagram.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/track_conflict.h"
#include "model/time_texts.h"
#include "platform/text/cp932.h"

namespace views {

namespace {

const DEvent& Ev(int dia, int i) { return g_diagrams[dia].events[i]; }

int PlaceStart(int dia, int i) {
    while (i > 0 && Ev(dia, i - 1).rail == Ev(dia, i).rail) --i;
    return i;
}

// Scans the whole place around entry i, including entries before it, so every entry of one place
// gets the same answer. The scan ends at the end entry or at the first entry on another rail.
bool PlaceHasKind(int dia, int i, int kind) {
    for (int k = PlaceStart(dia, i); Ev(dia, k).kind != DEV_END && Ev(dia, k).rail == Ev(dia, i).rail; ++k)
        if (Ev(dia, k).kind == kind) return true;
    return false;
}

// The adjustment that starts the entry's rail group, -1 when the group has none.
int GroupAdjustment(int dia, int i) {
    // The result is an index into the dia's own list. Callers also read the entry after it, since
    // the adjustment's size is the time difference between the two.
    Diagram& d = g_diagrams[dia];
    const DEvent* g = FindFirstEventOfRailGroup(&d.events[i], &d);
    return g && g->kind == DEV_ADJUSTMENT ? static_cast<int>(g - d.events) : -1;
}

// Follows rail to pRail to point and gives an empty string as soon as one index is out of range.
std::string PointKeyOf(int rail) {
    if (!IsRailIndex(rail)) return "";
    const int pr = g_rails[rail].pRail;
    if (!IsPRailIndex(pr)) return "";
    const int p = g_pRails[pr].point;
    return IsPointIndex(p) ? g_points[p].key : "";
}

// Starts at list->next, so the head node's own rail is not compared. Two different rails match
// when they share a pRail.
bool InConflict(int rail, const TrackConflictList* list) {
    if (!list || !IsRailIndex(rail)) return false;
    for (const TrackConflictList* n = list->next; n; n = n->next)
        if (IsRailIndex(n->rail) && g_rails[n->rail].pRail == g_rails[rail].pRail) return true;
    return false;
}

}  // namespace

DiaEditColumns LayoutDiaEditColumns(const std::function<int(const std::string&)>& textWidth) {
    struct Spec {
        const char* text;
        int gap;
    };
    // The order must match DiaEditColumn, because the array position is the column number. If the
    // first text measures 48 pixels, the name column spans 0 to 48 and the time column starts at
    // 53.
    static const Spec kSpecs[kDiaEditColumnCount] = {{"        ", 5}, {"00:00:00", 5}, {"入力", 5}, {"　", 5},
                                                     {"通", 2},       {"発", 2},       {"着", 2},   {"着", 2},
                                                     {"終", 6},       {"基", 2}};
    DiaEditColumns c{};
    int x = 0;
    for (int k = 0; k < kDiaEditColumnCount; ++k) {
        c[k].left = x;
        c[k].right = x + textWidth(kSpecs[k].text);
        x = c[k].right + kSpecs[k].gap;
    }
    return c;
}

int HitDiaEditColumn(const DiaEditColumns& columns, int x) {
    for (int k = 0; k < kDiaEditColumnCount; ++k)
        if (columns[k].left < x && x < columns[k].right) return k;
    return -1;
}

int DiaEditTextHeight(int fontIndex) {
    static const int kHeights[6] = {14, 10, 12, 14, 16, 18};
    // Index 0 fails the range test, so it gets the fallback and the first table entry only keeps
    // the others aligned with their index.
    return fontIndex >= 1 && fontIndex <= 5 ? kHeights[fontIndex] : 14;
}

// Builds the mask from the entry's kind and its whole place. A departure at the first place, when
// that is not also the last, gets only the kColTerminal bit. A pass at a middle place gets
// kColDepart, kColArrive, kColOperational and kColRequire.
unsigned DiaEditRowButtons(int dia, int i, bool trainStands) {
    const int kind = Ev(dia, i).kind;
    const bool first = diaedit::AtFirstPlace(dia, i);
    const bool last = diaedit::AtLastPlace(dia, i);
    const bool arrival = PlaceHasKind(dia, i, DEV_ARRIVAL);
    const bool departure = diaedit::DepartureAtPlace(dia, i, true) >= 0;
    const bool plainDeparture = PlaceHasKind(dia, i, DEV_DEPARTURE);
    const bool operational = PlaceHasKind(dia, i, DEV_OPERATIONAL_STOP);
    const bool stopKind = kind == DEV_DEPARTURE || kind == DEV_ARRIVAL || kind == DEV_OPERATIONAL_STOP;
    unsigned b = 0;
    if (stopKind && !first && !last && (arrival || departure) && !trainStands) b |= ButtonBit(kColPass);
    // At the last place 発 extends the dia, also when that place is the first (a temporary dia).
    if (((kind == DEV_DEPARTURE || kind == DEV_ARRIVAL) && (last || (arrival && !first))) || kind == DEV_PASS ||
        kind == DEV_OPERATIONAL_STOP)
        b |= ButtonBit(kColDepart);
    // If the place has an arrival, 着 is offered only when it also has an operational stop. Without
    // an arrival, a departure found there is enough.
    if ((stopKind && !first && !last && (arrival ? operational : departure)) || kind == DEV_PASS)
        b |= ButtonBit(kColArrive);
    // The counterpart of the 着 rule: with an arrival, the place must not hold an operational stop
    // yet; without one, it needs a plain departure.
    if (((kind == DEV_DEPARTURE || kind == DEV_ARRIVAL) && !first && !last && (arrival ? !operational : plainDeparture)) ||
        kind == DEV_PASS)
        b |= ButtonBit(kColOperational);
    if (stopKind && !last && (first || arrival || departure)) b |= ButtonBit(kColTerminal);
    if (!first && (kind == DEV_ARRIVAL || kind == DEV_PASS || kind == DEV_POINT_BRANCH || kind == DEV_POINT_PASSAGE ||
                   ((kind == DEV_DEPARTURE || kind == DEV_OPERATIONAL_STOP) && (last || (!arrival && departure)))))
        b |= ButtonBit(kColRequire);
    return b;
}

std::vector<DiaEditRow> BuildDiaEditRows(const DiaEditRowInputs& in) {
    std::vector<DiaEditRow> rows;
    const int dia = in.dia;
    if (!IsDiagramIndex(dia) || !g_diagrams[dia].events) return rows;
    const Diagram& d = g_diagrams[dia];
    const bool pattern = d.appliedPattern != 0;
    int i = 0;
    int skipped = 0;
    // The skip counts raw entries, including headers and kinds that are hidden below, so scrolling
    // by one does not always move the picture by one row.
    while (skipped < in.firstShown && Ev(dia, i).kind != DEV_END) {
        ++i;
        ++skipped;
    }
    // With a pattern applied, only the first row built can be clicked, and only while the list is
    // not scrolled.
    bool clickable = !(pattern && skipped > 0);
    for (; i < d.eventCapacity && Ev(dia, i).kind != DEV_END; ++i) {
        const DEvent& e = Ev(dia, i);
        if (!in.detailTimes && (e.kind == DEV_ADJUSTMENT || e.kind == DEV_POINT_PASSAGE)) continue;
        if (e.kind == DEV_HEADER && !pattern) continue;
        const bool editable = in.firstEditable < 0 || i >= in.firstEditable;
        const bool first = diaedit::AtFirstPlace(dia, i);
        const bool last = diaedit::AtLastPlace(dia, i);
        const bool arrival = PlaceHasKind(dia, i, DEV_ARRIVAL);
        DiaEditRow row;
        row.index = i;
        DiaEditCell& name = row.cells[0];
        DiaEditCell& time = row.cells[1];
        DiaEditCell& input = row.cells[2];
        DiaEditCell& marker = row.cells[3];
        name.text = IsRailIndex(e.rail) ? g_rails[e.rail].name : "";
        if (InConflict(e.rail, in.conflicts)) name.colour = kDeRed;

        if (e.time == 0 && !first) time.colour = kDeRed;
        const int adj = GroupAdjustment(dia, i);
        const bool adjKind = e.kind == DEV_DEPARTURE || e.kind == DEV_PASS || e.kind == DEV_OPERATIONAL_STOP;
        // Runs after the zero-time check, so an adjusted entry loses the red. Blue means the
        // adjustment shortens the time or leaves it unchanged, magenta that it lengthens it.
        if (adj >= 0 && (adjKind || e.kind == DEV_ADJUSTMENT))
            time.colour = Ev(dia, adj + 1).time <= Ev(dia, adj).time ? kDeBlue : kDeMagenta;
        const std::string clock = FormatClock(e.time, 1);
        const bool inputPlace = arrival || first;
        switch (e.kind) {
            case DEV_DEPARTURE:
            case DEV_OPERATIONAL_STOP:
            case DEV_HEADER:
                time.text = clock;
                if (inputPlace && editable) time.back = kDeLightGrey;
                break;
            case DEV_ARRIVAL: time.text = clock; break;
            case DEV_PASS: time.text = in.detailTimes ? clock : "　 ↓ 　"; break;
            case DEV_POINT_BRANCH:
                if (in.detailTimes) {
                    time.text = clock;
                } else {
                    time.text = "ポイント";
                    if (editable) time.back = kDeLightGrey;
                }
                break;
            case DEV_POINT_PASSAGE:
            case DEV_ADJUSTMENT: time.text = clock; break;
            default: break;
        }

        bool asHeader = e.kind == DEV_HEADER;
        if (adjKind) {
            if (adj >= 0) {
                const int delta = Ev(dia, adj + 1).time - Ev(dia, adj).time;
                // The text stays four characters wide up to three digits by dropping the s: -45
                // gives "-45s", 0 gives "-00s", 5 gives "+05s" and 120 gives "+120".
                if (delta < 1) {
                    input.text = plat::Format(delta < -99 ? "-%03d" : "-%02ds", -delta);
                    input.colour = kDeBlue;
                } else {
                    input.text = plat::Format(delta >= 100 ? "+%03d" : "+%02ds", delta);
                    input.colour = kDeMagenta;
                }
            }
            // Without a pattern the departure, pass and operational stop rows carry 入力; with one,
            // the header row does.
            asHeader = !pattern;
        } else if (e.kind == DEV_POINT_BRANCH || e.kind == DEV_POINT_PASSAGE) {
            input.text = " " + PointKeyOf(e.rail) + " ";
        }
        // Replaces any adjustment text set above, so without a pattern the difference is seen only
        // at places that have no arrival and are not the first.
        if (asHeader && inputPlace) {
            input.text = "入力";
            input.colour = kDeBlack;
            if (editable) input.back = kDeLightGrey;
        }

        switch (e.kind) {
            case DEV_DEPARTURE:
                marker.text = "発";
                marker.colour = first ? kDeMagenta : kDeBlue;
                break;
            case DEV_ARRIVAL:
                marker.text = "着";
                marker.colour = last ? kDeRed : PlaceHasKind(dia, i, DEV_OPERATIONAL_STOP) ? kDeGreen : kDeBlue;
                break;
            case DEV_PASS:
                marker.text = "通";
                marker.colour = kDeCyan;
                break;
            case DEV_OPERATIONAL_STOP:
                marker.text = "運";
                marker.colour = kDeGreen;
                break;
            case DEV_ADJUSTMENT: marker.text = "調"; break;
            case DEV_HEADER:
                if (pattern) marker.text = "パターン開始";
                break;
            default: break;
        }

        if (clickable && editable && !pattern) {
            // An unset callback counts as no train standing there.
            const bool stands = in.trainStandsAt && in.trainStandsAt(i);
            row.buttons = DiaEditRowButtons(dia, i, stands);
        }
        row.clickable = clickable && editable;
        rows.push_back(std::move(row));
        if (pattern) clickable = false;
    }
    return rows;
}

DiaEditScroll DiaEditScrollRange(int dia, bool detailDia, int clientHeight, int rowHeight, int firstShown) {
    DiaEditScroll s;
    s.pos = firstShown;
    // Nothing to scroll here: the defaults stay, with max 0 and page 1, and the position returns
    // to 0.
    if (!IsDiagramIndex(dia) || !g_diagrams[dia].events || (g_diagrams[dia].appliedPattern && !detailDia)) {
        s.pos = 0;
        return s;
    }
    const Diagram& d = g_diagrams[dia];
    int n = 0;
    for (int k = 0; k < d.eventCapacity && d.events[k].kind != DEV_END; ++k)
        if (d.events[k].kind != DEV_HEADER) ++n;
    const int m = n - 2 >= 1 ? n - 2 : 0;
    rowHeight = std::max(rowHeight, 1);
    const int h = std::max(clientHeight, 4 * rowHeight);
    // Client height 200 with row height 16 gives 180 / 16 - 1 = 10 rows per page. With 12 entries
    // besides headers, m is 10 and max is 20.
    s.page = (h - rowHeight - 4) / rowHeight - 1;
    s.max = s.page + m;
    s.pos = std::max(s.pos, 0);
    // The highest position a scroll bar with this page size can reach; with max 20 and page 10 it
    // is 11.
    s.pos = std::min(s.pos, s.max - s.page + 1);
    return s;
}

int DiaEditScrollTo(int code, int position, int current, int page) {
    // A page step keeps four rows in view: page 10 moves by 6. Small pages still move by one.
    const int step = std::max(page - 4, 1);
    switch (code) {
        case plat::SB_LINEUP: return current - 1;
        case plat::SB_LINEDOWN: return current + 1;
        case plat::SB_PAGEUP: return current - step;
        case plat::SB_PAGEDOWN: return current + step;
        case plat::SB_THUMBPOSITION:
        case plat::SB_THUMBTRACK: return position;
        // The extreme values are no real rows and rely on DiaEditScrollRange to bring them back
        // into range.
        case plat::SB_TOP: return INT_MIN;
        case plat::SB_BOTTOM: return INT_MAX;
        default: return current;
    }
}

// Equal top and bottom make the strict tests in HitDiaEdit fail, which switches an area off.
// rowsTop, rowsBottom and columns keep their values, and the row map keeps its length.
void DiaEditHitAreas::Clear() {
    head = plat::Rect{};
    buttonTop = buttonBottom = 0;
    detail = change = clear = PixelRange{};
    coupledTop = coupledBottom = 0;
    std::fill(rowMap.begin(), rowMap.end(), -1);
}

// Tests run from the outside in and the first match wins. Clicks above or below the rows return
// early, so headLine stays false for them.
DiaEditClick HitDiaEdit(const DiaEditHitAreas& a, int x, int y) {
    DiaEditClick c;
    if (y < a.rowsTop) {
        c.hit = DiaEditHit::PreviousOperation;
        return c;
    }
    if (y > a.rowsBottom) {
        c.hit = DiaEditHit::NextOperation;
        return c;
    }
    c.headLine = a.head.left < x && x < a.head.right && a.head.top < y && y < a.head.bottom;
    if (a.buttonTop < y && y < a.buttonBottom) {
        auto inside = [x](const PixelRange& r) { return r.left < x && x < r.right; };
        if (inside(a.detail)) c.hit = DiaEditHit::Detail;
        else if (inside(a.change)) c.hit = DiaEditHit::Change;
        else if (inside(a.clear)) c.hit = DiaEditHit::ClearPattern;
        // A click level with the buttons but beside them goes on to the coupled formation and row
        // tests.
        if (c.hit != DiaEditHit::None) return c;
    }
    if (a.coupledTop < y && y < a.coupledBottom) {
        c.hit = DiaEditHit::CoupledFormation;
        return c;
    }
    if (y >= 0 && y < DiaEditHitAreas::kMappedLines && a.rowMap[y] >= 0) {
        c.hit = DiaEditHit::Row;
        c.index = a.rowMap[y];
        c.column = HitDiaEditColumn(a.columns, x);
        // Also true in the gap after the name column, where column is -1.
        c.leftOfTime = x < a.columns[kColTime].left;
    }
    return c;
}

}  // namespace views
