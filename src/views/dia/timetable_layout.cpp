/*
 * Turns the global dia, event and target tables into the measurements the timetable is drawn from.
 * SetTargetRowPositions has to run first, because its file-level row positions decide which
 * stations Layout lists. Layout then derives text sizes, station rows, shown dias, bands and
 * scroll ranges in that order, each step using the results before it. The column and scroll
 * queries read those members, while the hit tests read the row maps and bands left by the last
 * screen drawing. Layout leaves the scroll positions alone, so a caller has to clamp them through
 * Scroll when the ranges change.
 */
#include "views/dia/timetable_layout.h"

#include <algorithm>
#include <climits>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/dmode.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/route_search.h"
#include "model/target.h"
#include "model/sjis_text.h"
#include "platform/text/cp932.h"

namespace views {

namespace {

// The product is formed in 64 bits so that it cannot overflow an int; the fraction is dropped, so
// 5 * 600 / 720 gives 4. A zero divisor gives 0.
int MulDiv(int a, int b, int c) { return c ? static_cast<int>(static_cast<long long>(a) * b / c) : 0; }

int TargetOfRail(int rail) { return IsRailIndex(rail) ? g_rails[rail].target : 0; }

bool IsStop(const DEvent* e) { return e && (e->kind == DEV_DEPARTURE || e->kind == DEV_ARRIVAL); }

// Each target's row position in the timetable's display target (1-based; 0 = not shown). Kept here,
// not in the targets' view words: the diagram window keeps its row places there, and both windows
// may be open on different display targets. Wider than the positions: the largest one an int holds
// is still a shown row.
std::vector<long long> g_rowPositions;

// A target outside the last SetTargetRowPositions call, or any target before the first one, reads
// as 0 and so as not shown.
long long RowPosition(int t) { return t >= 0 && t < static_cast<int>(g_rowPositions.size()) ? g_rowPositions[t] : 0; }

// The shown targets by row position, ascending or descending, equal positions by target index.
std::vector<int> StationList(bool ascending) {
    std::vector<int> list;
    for (int t = 1; t <= g_targetCount && g_targets; ++t)
        if (RowPosition(t) > 0) list.push_back(t);
    std::stable_sort(list.begin(), list.end(), [ascending](int a, int b) {
        const long long pa = RowPosition(a), pb = RowPosition(b);
        return ascending ? pa < pb : pa > pb;
    });
    // The zeros fill the list up to the target count, with one entry at the least, so loops over
    // it must skip them.
    list.resize(static_cast<std::size_t>(std::max(1, g_targetCount)), 0);
    return list;
}

// Counts one row per shown target, one more when both times are displayed and one more for a track
// row: a plain station and one with both extras make 1 + 3 = 4. The last target found goes to
// *last, 0 for an empty list.
int StationRows(const std::vector<int>& list, int* last) {
    int rows = 0;
    *last = 0;
    for (int t : list) {
        if (!t) continue;
        rows += 1 + (g_targets[t].timeDisplay == 1) + (g_targets[t].trackSeparator != 0);
        *last = t;
    }
    return rows;
}

bool InUse(int d) { return g_diagrams[d].direction != 0 && g_diagrams[d].patternTemplate == 0; }

}  // namespace

DEvent* EventAtTarget(Diagram& d, int target) {
    // The scan ends on the DEV_END entry, which is returned when nothing matches, so a caller has
    // to test the kind. A rail without a valid index counts as target 0, which is why Layout
    // passes no zero targets.
    DEvent* e = FirstDEvent(d.events);
    if (!e) return nullptr;
    // An adjustment only carries the time a step moved its place from; the entry after it is
    // the place's own.
    for (; e->kind != DEV_END; ++e)
        if (e->kind != DEV_ADJUSTMENT && TargetOfRail(e->rail) == target) return e;
    return e;
}

void SetTargetRowPositions(int displayTarget) {
    const int k = displayTarget;  // 0-based: axisPosition[k]
    g_rowPositions.assign(static_cast<std::size_t>(std::max(g_targetCount, 0) + 1), 0);
    for (int t = 1; t <= g_targetCount && g_targets; ++t) {
        // A display target out of range gives -1 for each station, which hides them all instead of
        // reading past axisPosition.
        const int p = k >= 0 && k < kDModeMax ? g_targets[t].axisPosition[k] : -1;
        // Widened before the addition: position INT_MAX plus 1 would overflow an int.
        g_rowPositions[static_cast<std::size_t>(t)] = p >= 0 ? static_cast<long long>(p) + 1 : 0;
    }
}

int FirstArrivalKind(const Diagram& d) { return d.searchWords[kSearchMark]; }

std::string TimetableLayout::FormatTime(int seconds) const {
    // The hour is padded with a blank to two places, so a normalized 32400 gives " 9:00" with the
    // colon and " 900" without. Layout measures FormatTime(0) as the sample for the column width.
    const int t = NormalizeDayTime(seconds);
    const char* sep = flags.colon ? ":" : "";
    if (flags.second) return plat::Format("%2d%s%02d%s%02d", t / 3600, sep, (t / 60) % 60, sep, t % 60);
    return plat::Format("%2d%s%02d", t / 3600, sep, (t / 60) % 60);
}

// Together with ShowsDepartureRow this gives a station two time rows when timeDisplay is 1;
// otherwise the last station gets an arrival row and the others a departure row. StationRows
// counts by the same rule.
bool TimetableLayout::ShowsArrivalRow(int target, int last) const {
    return g_targets[target].timeDisplay == 1 || target == last;
}

bool TimetableLayout::ShowsDepartureRow(int target, int last) const {
    return g_targets[target].timeDisplay == 1 || target != last;
}

// Needs the flags, the area edges and the row positions to be set, and has to be repeated for
// another device because the text measures differ.
void TimetableLayout::Layout(const TextMeasure& m) {
    // 2.
    smallGap = innerGap = MulDiv(5, m.dpiY, 720);
    // 3.
    const int pad = 2 * innerGap + smallGap;
    // The widest enabled header text decides the column width. Dias hidden by the suspense, double
    // or dead-head flags are measured too, so switching those flags leaves the width unchanged.
    columnWidth = m.width(FormatTime(0)) + pad;
    for (int d = 1; d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        if (!dg.direction) continue;
        if (flags.trainName) columnWidth = std::max(columnWidth, m.width(dg.trainNumber) + pad);
        if (flags.type && dg.dType >= 0 && dg.dType < kDTypeSlots)
            columnWidth = std::max(columnWidth, m.width(g_dTypes[dg.dType].shortName) + pad);
        if (flags.forName) columnWidth = std::max(columnWidth, m.width(dg.destText) + pad);
    }
    // 4., 5.
    textHeight = std::max(1, m.height("　"));
    // With textHeight at least 1 the row height stays above zero, which the divisions for
    // rowsPerPage below rely on.
    rowHeight = textHeight + smallGap + 2 * innerGap;
    headerHeight = rowHeight * ((flags.title != 0) + (flags.trainName != 0) + (flags.type != 0) + (flags.forName != 0));
    // 6., 7.
    longestNickname = longestRemark = 0;
    for (int d = 1; d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        if (!dg.direction) continue;
        // A car number takes two more character places in the nickname block.
        if (flags.nickName) longestNickname = std::max(longestNickname, SjisCharCount(dg.nickname) + (dg.carNumber ? 2 : 0));
        if (flags.remark) longestRemark = std::max(longestRemark, SjisCharCount(dg.remarks));
    }
    // Short nicknames get 3 lines and longer ones about half their length: 6 characters give 3, 7
    // give 4 and 10 give 5.
    nicknameLines = longestNickname + 1 < 8 ? 3 : (longestNickname + 1) / 2;
    if (flags.nickName) {
        const int block = std::min(longestNickname, nicknameLines) * textHeight + innerGap;
        headerHeight += block + 2 * innerGap + smallGap;
    }
    // 8.
    if (flags.trainName || flags.type || flags.forName || flags.nickName) headerHeight += smallGap;
    // 9., 10.
    ascending = StationList(true);
    descending = StationList(false);
    downStationRows = StationRows(ascending, &lastAscending);
    upStationRows = StationRows(descending, &lastDescending);
    int widest = 0;
    // The descending list holds the same targets, so one pass finds the widest name for both
    // directions.
    for (int t : ascending)
        if (t) widest = std::max(widest, m.width(g_targets[t].shortName));
    stationColumnWidth = widest + m.width("発") + smallGap + 2;
    // 11.
    serial = BuildSerialOrderIndex();
    dias.assign(static_cast<std::size_t>(g_diagramCount) + 1, TimetableDiaFlags{});
    downDias = upDias = 0;
    for (int d = 1; d <= g_diagramCount; ++d) {
        Diagram& dg = g_diagrams[d];
        if (!InUse(d)) continue;
        if (!flags.suspense && dg.unit == 0) continue;
        if (!flags.dbl && dg.frontCoupled) continue;
        if (!flags.deadHead && dg.dType >= 0 && dg.dType < kDTypeSlots && !g_dTypes[dg.dType].passengerService)
            continue;
        // The filters above leave a rejected dia's entry zeroed, which is what hides it in both
        // sections.
        TimetableDiaFlags& f = dias[static_cast<std::size_t>(d)];
        for (int t : ascending) {
            if (!t) continue;
            DEvent* e = EventAtTarget(dg, t);
            if (!IsStop(e)) continue;
            // Comparing addresses orders the events along the dia because they lie in one array.
            // The stations may therefore be visited in row order, whichever way the dia runs.
            if (!f.first || e < f.first) f.first = e;
            if (!f.last || e > f.last) f.last = e;
        }
        // A dia needs two different stops at shown stations; with none or one it is cleared again
        // and gets no column.
        if (!f.first || !f.last || f.first == f.last) {
            f = TimetableDiaFlags{};
            continue;
        }
        if (IsDownDirection(dg.direction)) {
            f.shownDown = 1;
            ++downDias;
        } else {
            f.shownUp = 1;
            ++upDias;
        }
    }
    // 12.
    columnsPerBand = columnWidth > 0 ? (areaRight - areaLeft - stationColumnWidth) / columnWidth : 0;
    // 13.
    const int r = std::max(downStationRows, upStationRows);
    if (flags.xAxis && !printing) {
        downBands = upBands = 1;
        const int headers = headerHeight * ((flags.down != 0) + (flags.up != 0));
        rowsPerPage = (areaBottom - areaTop - headers) / rowHeight;
    } else if (columnsPerBand != 0) {
        // Rounds up: 17 dias at 8 columns per band give 16 / 8 + 1 = 3 bands.
        downBands = (downDias - 1) / columnsPerBand + 1;
        upBands = (upDias - 1) / columnsPerBand + 1;
        int hh = areaBottom - areaTop;
        rowsPerPage = 0;
        // Without station rows, and with an empty header, the loop below would take nothing off
        // the height and would not end.
        if (r > 0) {
            // Each turn takes one header and r rows off the height, and a band that does not fit
            // adds just its whole rows. For height 700, header 100 and 15 rows of 20, the first
            // turn adds 15 and leaves 300, the second adds 200 / 20 = 10, so the page holds 25
            // rows.
            do {
                const int rest = hh - headerHeight;
                if (rest > r * rowHeight) rowsPerPage += r;
                else if (rest > 0) rowsPerPage += rest / rowHeight;
                hh = rest - r * rowHeight;
            } while (hh > 0);
        }
    }
    // 14.
    if (flags.xAxis && !printing) h.max = std::max(downDias, upDias);
    else h.max = columnsPerBand - 1;
    // In the band mode max is page - 1, so Scroll's upper limit max - page + 1 becomes 0 and the
    // columns stay in place.
    h.page = columnsPerBand;
    // Each band also reserves longestRemark rows for its remark block, and a hidden direction adds
    // nothing.
    v.max = (flags.down ? (downStationRows + longestRemark) * downBands : 0) +
            (flags.up ? (upStationRows + longestRemark) * upBands : 0);
    v.page = rowsPerPage;
    laidOut = true;
}

bool TimetableLayout::IsShownInSection(int dia, int section) const {
    if (dia < 1 || dia >= static_cast<int>(dias.size())) return false;
    const TimetableDiaFlags& f = dias[static_cast<std::size_t>(dia)];
    return section == kSectionDown ? f.shownDown != 0 : f.shownUp != 0;
}

int TimetableLayout::ColumnOfDia(int section, int dia) const {
    // Counts the shown dias in serial order, so this is the inverse of DiaAtColumn: if the second
    // of three serial dias is hidden, the third is column 1.
    int k = 0;
    for (int d : serial) {
        if (!IsShownInSection(d, section)) continue;
        if (d == dia) return k;
        ++k;
    }
    return -1;
}

int TimetableLayout::DiaAtColumn(int section, int k) const {
    if (k < 0) return 0;
    // The count in k goes down just for shown dias, because the && skips the decrement for the
    // others.
    for (int d : serial)
        if (IsShownInSection(d, section) && k-- == 0) return d;
    return 0;
}

// The bands the drawing placed, not a band height recomputed from the station rows: a band also
// holds its remark block and gap, and a layout without station rows has no band height at all.
int TimetableLayout::DiaAtPoint(int x, int y, int* section) const {
    if (columnWidth <= 0) return 0;
    const int dx = x - stationColumnWidth - areaLeft;
    // Tested before the division, which truncates toward zero and would turn an offset of -5 into
    // column 0.
    if (dx < 0) return 0;
    const int column = dx / columnWidth;
    for (const TimetableBandHit& b : bands) {
        if (y < b.top || y >= b.bottom) continue;
        // The last band may be filled in part; the empty space to its right belongs to no dia.
        if (column >= b.columns) return 0;
        if (section) *section = b.section;
        return DiaAtColumn(b.section, b.firstColumn + column);
    }
    return 0;
}

int TimetableLayout::RowTargetAt(int section, int y) const {
    const auto& m = rowTarget[section == kSectionUp];
    return y >= 0 && y < static_cast<int>(m.size()) ? m[static_cast<std::size_t>(y)] : 0;
}

int TimetableLayout::RowKindAt(int section, int y) const {
    const auto& m = rowKind[section == kSectionUp];
    return y >= 0 && y < static_cast<int>(m.size()) ? m[static_cast<std::size_t>(y)] : 0;
}

void TimetableLayout::ClearHitMaps() {
    for (int s = 0; s < 2; ++s) {
        rowTarget[s].assign(static_cast<std::size_t>(std::max(0, clientHeight)), 0);
        rowKind[s].assign(static_cast<std::size_t>(std::max(0, clientHeight)), 0);
    }
    bands.clear();
}

void TimetableLayout::Scroll(TimetableScroll& bar, int code, int position) {
    int p = bar.pos;
    switch (code) {
        case kScrollLineUp: --p; break;
        case kScrollLineDown: ++p; break;
        case kScrollPageUp: p -= bar.page; break;
        case kScrollPageDown: p += bar.page; break;
        case kScrollThumbPosition:
        case kScrollThumbTrack: p = position; break;
        case kScrollTop: p = 0; break;
        case kScrollBottom: p = bar.max; break;
        default: break;
    }
    // The lower limit is applied last: when the content is shorter than a page the upper one is
    // negative and the result must be 0. With max 20 and page 8, scrolling to the bottom ends at
    // 13.
    p = std::min(p, bar.max - bar.page + 1);
    bar.pos = std::max(p, 0);
}

bool TimetableLayout::PositionsOfDia(int dia, int* hpos, int* vpos) const {
    if (!IsDiagramIndex(dia)) return false;
    const bool down = IsDownDirection(g_diagrams[dia].direction) != 0;
    if (down ? !flags.down : !flags.up) return false;
    const int k = ColumnOfDia(down ? kSectionDown : kSectionUp, dia);
    if (k < 0) return false;
    *hpos = h.pos;
    *vpos = v.pos;
    // Places the column near the middle: column 20 with a page of 8 gives 17. The result can lie
    // outside the range, so it has to go through Scroll.
    if (flags.xAxis) {
        *hpos = k - h.page / 2 + 1;
        if (flags.down && flags.up) *vpos = down ? 0 : downStationRows + longestRemark;
        return true;
    }
    // A window narrower than one column has no band to find the column in.
    if (columnsPerBand <= 0) return false;
    const int rows = (down ? downStationRows : upStationRows) + longestRemark;
    // The up bands follow all the down bands. With 8 columns per band, column 17 lies in band 2,
    // so its rows start two bands further down.
    const int before = !down && flags.down ? downBands * (downStationRows + longestRemark) : 0;
    *vpos = before + (k / columnsPerBand) * rows;
    return true;
}

namespace {

int NeighbourDia(int dia, bool next) {
    // From dia 0 the search for the next one starts at serial 0 and finds the lowest positive
    // serial.
    const int s = IsDiagramIndex(dia) ? g_diagrams[dia].serialOrder : 0;
    int found = 0, best = next ? INT_MAX : INT_MIN;
    for (int d = 1; d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        if (!InUse(d) || dg.serialOrder == 0) continue;
        const int o = dg.serialOrder;
        // Keeps the closest serial beyond s. The strict comparisons pass over dias that share the
        // serial of the start, and nothing beyond it leaves 0.
        if (next ? (o > s && o < best) : (o < s && o > best)) {
            best = o;
            found = d;
        }
    }
    return found;
}

}  // namespace

int TimetableLayout::PreviousDia(int dia) { return NeighbourDia(dia, false); }
int TimetableLayout::NextDia(int dia) { return NeighbourDia(dia, true); }

}  // namespace views
