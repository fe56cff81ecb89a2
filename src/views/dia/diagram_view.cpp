/*
 * Works out the train graph without touching a drawing surface: it maps times to x and targets to
 * rows, decides which dias, stops and styles apply, hands out a dia's line as moves to a LineSink,
 * and finds the dia nearest to a point. ComputeRows writes the rows into the global target table,
 * where 0 means not shown, and the line and hit-test code reads them there, so it must run first,
 * and again with layoutDirty set after a change of layout. BuildEmphasis must likewise precede
 * SelectionState, and TrainLine leaves its label anchors in the view for the caller.
 */
#include "views/dia/diagram_view.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "app/dia_edit/dia_edit_controller.h"
#include "model/dia_type.h"
#include "model/dmode.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/station.h"
#include "model/target.h"
#include "model/track_conflict.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "platform/ui/ui_types.h"

namespace views {

namespace {

constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

bool IsStop(int kind) { return kind == DEV_DEPARTURE || kind == DEV_OPERATIONAL_STOP || kind == DEV_ARRIVAL; }
bool IsDeparture(int kind) { return kind == DEV_DEPARTURE || kind == DEV_OPERATIONAL_STOP; }

int TargetOfRail(int rail) {
    if (!IsRailIndex(rail)) return 0;
    const int t = g_rails[rail].target;
    return IsTargetIndex(t) ? t : 0;
}

int RowOfTarget(int t) { return t ? g_targets[t].viewWords[0] : 0; }

// The first event after a header.
const DEvent* FirstEvent(const Diagram& d) {
    if (!d.events) return nullptr;
    const DEvent* e = d.events;
    if (e->kind == DEV_HEADER) ++e;
    return e;
}

// True when the place of e (its run of entries on one rail) has an arrival.
bool PlaceHasArrival(const DEvent* list, const DEvent* e) {
    // Looks at e itself first, then back while the rail stays the same, so a departure finds the
    // arrival stored before it. The start of the list bounds the walk.
    for (const DEvent* p = e; p >= list && p->rail == e->rail && p->kind != DEV_HEADER; --p)
        if (p->kind == DEV_ARRIVAL) return true;
    return false;
}

}  // namespace

void DefaultDiagramLineStyles(LineStyle* styles) {
    struct Row {
        int id;
        const char* name;
        int pen, width;
        std::uint32_t colour;
    };
    // The rows stand in slot order, which is not id order. DiaStyleId adds the layer to 8, 11 or
    // 14, so the three ids of each group must stay in layer order. Widths are thousandths of a
    // point; white in a dia style makes the drawing keep the train type's colour.
    static const Row kRows[kDiagramLineStyles] = {
        {8, "計画ダイヤ－通常", 0, 250, Rgb(255, 255, 255)},      {9, "変更ダイヤ－通常", 0, 250, Rgb(255, 0, 0)},
        {10, "実績ダイヤ－通常", 0, 250, Rgb(255, 0, 255)},       {11, "計画ダイヤ－単一選択", 0, 1500, Rgb(255, 255, 255)},
        {12, "変更ダイヤ－単一選択", 0, 1500, Rgb(255, 0, 0)},    {13, "実績ダイヤ－単一選択", 0, 1500, Rgb(255, 0, 255)},
        {14, "計画ダイヤ－複数選択", 2, 1500, Rgb(255, 255, 255)}, {15, "変更ダイヤ－複数選択", 2, 1500, Rgb(255, 0, 0)},
        {16, "実績ダイヤ－複数選択", 2, 1500, Rgb(255, 0, 255)},  {17, "計画ダイヤ－非選択", 2, 500, Rgb(0, 0, 255)},
        {18, "変更ダイヤ－非選択", 2, 500, Rgb(255, 0, 0)},       {19, "実績ダイヤ－非選択", 2, 500, Rgb(255, 0, 255)},
        {0, "時刻目盛線", 0, 500, Rgb(135, 206, 235)},            {1, "時刻目盛補助線", 2, 250, Rgb(135, 206, 235)},
        {2, "主要駅目盛線（標準）", 0, 500, Rgb(135, 206, 235)},  {3, "一般駅目盛線（標準）", 0, 500, Rgb(135, 206, 235)},
        {4, "主要駅目盛線（選択）", 0, 1000, Rgb(0, 0, 255)},     {5, "一般駅目盛線（選択）", 0, 1000, Rgb(0, 0, 255)},
        {6, "主要駅目盛線（非選択）", 0, 500, Rgb(224, 255, 255)}, {7, "一般駅目盛線（非選択）", 0, 500, Rgb(224, 255, 255)},
    };
    for (int i = 0; i < kDiagramLineStyles; ++i) {
        LineStyle& s = styles[i];
        s.id = kRows[i].id;
        s.ForLine = 1;
        s.nPenStyle = kRows[i].pen;
        s.nPointWidth = kRows[i].width;
        s.colour = kRows[i].colour;
        plat::CopyText(s.ItemName, kRows[i].name);
    }
}

DiagramView::DiagramView() { DefaultDiagramLineStyles(lineStyles); }

// ---- time axis ---------------------------------------------------------------------------------

int DiagramView::TimeToX(int t, int fold) const {
    // Linear from the name column to the right edge: with 720 pixels, a span of 3600 and timeStart
    // 21600, time 23400 lies 360 pixels in. The product is 64-bit so that distant times do not
    // overflow, and a span below 1 skips the division. Truncation puts a time less than a pixel
    // before timeStart on the left edge itself.
    const int span = Span();
    const int w = graphRight - graphLeft - nameColumn;
    const long long tt = fold ? NormalizeDayTime(t) : t;
    const long long d = (tt - timeStart) * w;
    return graphLeft + nameColumn + static_cast<int>(span < 1 ? d : d / span);
}

int DiagramView::XToTime(int x) const {
    const int w = graphRight - graphLeft - nameColumn;
    const long long d = static_cast<long long>(x - graphLeft - nameColumn) * Span();
    return timeStart + static_cast<int>(w < 1 ? d : d / w);
}

void DiagramView::ChooseGridSteps() {
    const int span = Span();
    // Each major step is a multiple of its minor one, so major lines fall on minor ones. A span of
    // 10800 misses the first three tests and takes 1200 and 60.
    if (span > 28800) majorStep = 3600, minorStep = 600;
    else if (span > 14400) majorStep = 1800, minorStep = 300;
    else if (span <= 7200) majorStep = 600, minorStep = 60;
    else majorStep = 1200, minorStep = 60;
}

// A remainder keeps the sign of the dividend, so the count is added before a second remainder: -1
// with 4 modes gives 3.
void DiagramView::ReduceDisplayTarget() {
    // No display target: index 0 stands, and nothing has a row of it.
    displayTarget = g_dModeCount > 0 ? ((displayTarget % g_dModeCount) + g_dModeCount) % g_dModeCount : 0;
}

// ---- layout ------------------------------------------------------------------------------------

int DiagramView::RowY(int t) { return IsTargetIndex(t) ? g_targets[t].viewWords[0] : 0; }
// The band runs from the highest to the lowest platform row; without platform rows both edges
// equal the row.
int DiagramView::BandTop(int t) { return IsTargetIndex(t) ? g_targets[t].viewWords[1] : 0; }
int DiagramView::BandBottom(int t) { return IsTargetIndex(t) ? g_targets[t].viewWords[2] : 0; }
bool DiagramView::PlatformDisplay(int t) {
    return IsTargetIndex(t) && g_targets[t].trackSeparator != 0 && g_targets[t].platformCount > 0 &&
           g_targets[t].platforms;
}

// The margin and the name column are set at every call, the rows only while layoutDirty is set,
// which is why code that changes the display target has to set it.
void DiagramView::ComputeRows(int zeroHeight, int titleHeight, const std::function<int(const char*)>& textWidth) {
    topMargin = zeroHeight + (flags.ViewTitle ? titleHeight : 0);
    // The widest name of the rows as they stand; no row at all leaves no column.
    int widest = 0;
    for (int t = 1; t <= g_targetCount; ++t)
        if (g_targets[t].key != 0 && RowOfTarget(t) != 0) widest = std::max(widest, textWidth(g_targets[t].shortName));
    nameColumn = widest;
    if (!layoutDirty) return;
    const int k = displayTarget;
    const bool haveTarget = HasDisplayTarget();
    const RowScale scale = ScaleOfRows();
    const int minR = scale.minR, s = scale.spacing, base = scale.base;
    const double f = scale.f;
    auto place = [&](double v) {
        int y = static_cast<int>(v * f) + base;
        if (y >= graphBottom) y = graphBottom - 1;
        return y;
    };
    for (int t = 1; t <= g_targetCount; ++t) {
        Target& tg = g_targets[t];
        const int r = haveTarget ? tg.axisPosition[k] : -1;
        if (r < 0) {
            // Old values must go, since other code takes anything but 0 for a shown row.
            tg.viewWords[0] = 0;
            for (int j = 0; j < tg.platformCount && tg.platforms; ++j) tg.platforms[j].spare = 0;
        } else {
            long long extra = 0;
            for (int u = 1; u <= g_targetCount; ++u) {
                const int ru = g_targets[u].axisPosition[k];
                if (PlatformDisplay(u) && ru >= 0 && ru < r) extra += g_targets[u].platformCount - 1;
            }
            // extra counts the additional platform rows of the targets above, each one spacing
            // high. Take positions 0, 100 and 200, spacing 20 and three platforms on the middle
            // target: its platforms lie at 100, 120 and 140, and the last target moves from 200 to
            // 240. Platform 0 shares its target's own row.
            tg.viewWords[0] = place(static_cast<double>(extra * s - minR + r));
            if (PlatformDisplay(t))
                for (int j = 0; j < tg.platformCount; ++j)
                    tg.platforms[j].spare = place(static_cast<double>(static_cast<long long>(j) * s - minR + extra * s + r));
        }
        tg.viewWords[1] = tg.viewWords[2] = tg.viewWords[0];
        if (PlatformDisplay(t))
            for (int j = 0; j < tg.platformCount; ++j) {
                const int y = tg.platforms[j].spare;
                if (y == 0) continue;
                tg.viewWords[2] = std::max(tg.viewWords[2], y);
                tg.viewWords[1] = std::min(tg.viewWords[1], y);
            }
    }
    layoutDirty = 0;
}

bool DiagramView::HasDisplayTarget() const { return g_dModeCount > 0 && displayTarget >= 0 && displayTarget < 10; }

DiagramView::RowScale DiagramView::ScaleOfRows() const {
    const int k = displayTarget;
    const bool haveTarget = HasDisplayTarget();
    int maxR = 0, minR = INT_MAX;
    for (int t = 1; t <= g_targetCount; ++t) {
        const int r = haveTarget ? g_targets[t].axisPosition[k] : -1;
        if (r < 0) continue;
        maxR = std::max(maxR, r);
        minR = std::min(minR, r);
    }
    if (minR == INT_MAX) minR = 0;
    RowScale scale;
    scale.minR = minR;
    // platformRatio is in thousandths of the axis range: a range of 200 and a ratio of 100 give a
    // spacing of 20.
    scale.spacing = static_cast<int>((static_cast<long long>(maxR - minR) * platformRatio) / 1000);
    long long e = maxR;
    // Stretches the range by the additional platform rows: 200 with two rows of 20 becomes 240.
    for (int t = 1; t <= g_targetCount; ++t)
        if (PlatformDisplay(t)) e += static_cast<long long>(g_targets[t].platformCount - 1) * scale.spacing;
    // One shown row (or rows all at one position) has no extent: it stands at the top.
    const double extent = e - minR > 0 ? static_cast<double>(e - minR) : 1.0;
    scale.f = (graphBottom - topMargin - graphTop) / extent;
    scale.base = topMargin + graphTop;
    return scale;
}

// Undoes the layout for a row dropped at y. With a target at 100 that has two additional rows of
// spacing 20, a drop at axis value 180 gives 180 - 40 = 140, while one at 130 falls on the
// platform rows and gives 101. The dragged target's own platforms are left out of the sum.
int DiagramView::RowPositionAt(int y, int target) const {
    const RowScale scale = ScaleOfRows();
    const int k = displayTarget;
    // The place on the unfolded axis, then the platform rows of the other Targets above it taken
    // off, so that the row is laid out where it was dropped.
    const double v = scale.f > 0 ? (y - scale.base) / scale.f + scale.minR : scale.minR;
    std::vector<std::pair<int, int>> bands;  // (position, additional rows)
    if (HasDisplayTarget())
        for (int u = 1; u <= g_targetCount; ++u)
            if (u != target && PlatformDisplay(u) && g_targets[u].axisPosition[k] >= 0)
                bands.emplace_back(g_targets[u].axisPosition[k], g_targets[u].platformCount - 1);
    // Top to bottom, because each band's test needs the rows above it already taken off.
    std::sort(bands.begin(), bands.end());
    long long above = 0;
    for (const auto& [position, rows] : bands) {
        if (v - static_cast<double>(above) * scale.spacing <= position) break;
        above += rows;
        // Dropped on that Target's platform rows: the row goes below them.
        if (v - static_cast<double>(above) * scale.spacing <= position) return position + 1;
    }
    return static_cast<int>(v - static_cast<double>(above) * scale.spacing);
}

// Falls back to the target's row when the rail has no platform entry or that platform has no row;
// 0 means not shown.
int DiagramView::RowYOfRail(int rail) const {
    const int t = TargetOfRail(rail);
    if (!t) return 0;
    if (PlatformDisplay(t))
        if (const Platform* p = FindPlatformOfRail(rail))
            if (p->spare != 0) return p->spare;
    return RowOfTarget(t);
}

int DiagramView::StationScaleStyle(int t) const {
    const int s = IsTargetIndex(t) ? g_targets[t].key : 0;
    const bool major = IsStationIndex(s) && g_stations[s].scale == 3;
    if (mode != kDiagramPos) return major ? 2 : 3;
    if (t == posSelectedTarget) return major ? 4 : 5;
    return major ? 6 : 7;
}

int DiagramView::NearestRowTarget(int y, bool stationOnly) {
    int best = 0, bestD = INT_MAX;
    for (int t = 1; t <= g_targetCount; ++t) {
        const int r = RowOfTarget(t);
        if (r == 0 || (stationOnly && g_targets[t].key == 0)) continue;
        const int d = std::abs(r - y);
        // Strictly less, so the lower index wins a tie; without a suitable row the result is 0.
        if (d < bestD) best = t, bestD = d;
    }
    return best;
}

// ---- scrolling ---------------------------------------------------------------------------------

void DiagramView::Clamp() {
    // scrollPos, in minutes, is the master value; timeStart and timeEnd are derived from it in
    // seconds, so the view starts on a full minute whatever they held before.
    const int visible = VisibleMinutes();
    scrollPos = std::max(scrollPos, 0);
    scrollPos = std::min(scrollPos, kDiagramMaxMinute - visible + 1);
    timeStart = scrollPos * 60;
    timeEnd = (scrollPos + visible) * 60;
}

void DiagramView::Scroll(int code, int pos) {
    const int visible = VisibleMinutes();
    switch (code) {
        // A line step is a twelfth of the visible span and a page step half of it: with 120
        // minutes visible, 10 and 60.
        case plat::SB_LINELEFT: scrollPos -= visible * 5 / 60; break;
        case plat::SB_LINERIGHT: scrollPos += visible * 5 / 60; break;
        case plat::SB_PAGELEFT: scrollPos -= visible * 30 / 60; break;
        case plat::SB_PAGERIGHT: scrollPos += visible * 30 / 60; break;
        case plat::SB_THUMBPOSITION:
        case plat::SB_THUMBTRACK: scrollPos = pos; break;
        case plat::SB_TOP: scrollPos = 0; break;
        case plat::SB_BOTTOM: scrollPos = kDiagramMaxMinute; break;
        // SB_ENDSCROLL lands here: nothing moves, but Clamp still recomputes the times. Zoom and
        // FollowCurrentTime use that.
        default: break;
    }
    Clamp();
    // A scroll ends the following of the clock, so internal callers that must keep it set flattery
    // again.
    flattery = 0;
}

void DiagramView::Zoom(int num, int den) {
    const long long span = static_cast<long long>(Span()) * num / den;
    // At least a minute, at most the whole axis (further steps would overflow the span).
    timeEnd = timeStart + static_cast<int>(std::min<long long>(std::max<long long>(span, 60), kDiagramDayEnd));
    // A zoom is no scroll by hand: the window that followed the clock goes on following it.
    const int follow = flattery;
    Scroll(plat::SB_ENDSCROLL, 0);
    flattery = follow;
}

int DiagramView::FollowPosition(int simTime, int simStarted) {
    // During a run the left edge is 11 minutes behind the clock: 36000 gives 590 - 1 = 589.
    // Otherwise it is the clock's own minute, 600. Values below 0 are left to Clamp.
    return simStarted ? (simTime - 600) / 60 - 1 : simTime / 60;
}

void DiagramView::FollowCurrentTime(int force, int simTime, int simStarted) {
    // Without following, force jumps to the clock once and flattery stays 0; without force only
    // the limits are applied again.
    if (!flattery) {
        if (force) Scroll(plat::SB_THUMBPOSITION, simTime / 60);
        else Scroll(plat::SB_ENDSCROLL, 0);
        return;
    }
    Scroll(plat::SB_THUMBPOSITION, FollowPosition(simTime, simStarted));
    flattery = 1;
}

bool DiagramView::StepDisplayTarget(int step) {
    if (g_dModeCount <= 0) return false;
    displayTarget = ((displayTarget + step) % g_dModeCount + g_dModeCount) % g_dModeCount;
    // The rows in the target table belong to the previous mode until ComputeRows runs again.
    layoutDirty = 1;
    return true;
}

// ---- filters -----------------------------------------------------------------------------------

bool DiagramView::DirectionShown(int direction) const {
    // Which direction value counts as down depends on the map setting: 2 with RightDown, otherwise
    // 1. Other values count as up.
    const bool down = direction == (g_mapSetting.RightDown ? 2 : 1);
    return down ? flags.ViewDown != 0 : flags.ViewUp != 0;
}

// A dia with a unit needs ViewActive, one without needs ViewSuspense. One coupled behind another
// shows only with ViewDouble, which draws the group side by side; pattern templates and dias
// without a direction never show.
bool DiagramView::IsShownPlanDia(const Diagram& d) const {
    return d.direction != 0 && d.patternTemplate == 0 && (flags.ViewActive || d.unit == 0) &&
           (flags.ViewSuspense || d.unit != 0) && (d.frontCoupled == 0 || flags.ViewDouble);
}

// If 9 was copied from 5 and 5 from 2, all three give 2. The guard bounds a chain that loops, and
// an invalid d gives 0, which SelectionState never counts as emphasised.
int DiagramView::RootOfChangeChain(int d) {
    if (!IsDiagramIndex(d)) return 0;
    // Copies of copies lead back over their source dias (the link a copy keeps to the dia it was
    // made from); a source that is 0 or negative (a dia neither saved nor drawn) ends the walk at d.
    for (int guard = 0; guard < g_diagramCount; ++guard) {
        const int source = g_diagrams[d].editLink;
        if (!IsDiagramIndex(source)) break;
        d = source;
    }
    return d;
}

// Builds two results: emphasisedDia, the one dia that gets state 2, and emphasis, the list of
// those that get state 1. The list ends with a 0, where SelectionState stops.
void DiagramView::BuildEmphasis(int boardTrain, int diaEditDia, int simStarted) {
    emphasis.clear();
    emphasisedDia = 0;
    auto addChain = [&](int d, bool roots) {
        WalkDiagramLinks(d, &Diagram::nextDiagram, [&](int i) {
            emphasis.push_back(roots ? RootOfChangeChain(i) : i);
            return true;
        });
    };
    if (flags.ViewEmphasisMode != 0 && IsTrainIndex(boardTrain)) {
        const Train& tr = g_trains[boardTrain];
        const int unit = tr.firstUnit;
        if (IsUnitIndex(unit)) {
            const int current = std::abs(g_units[unit].diagram);
            emphasisedDia = RootOfChangeChain(current);
            if (flags.ViewEmphasisMode == 2) {
                if (simStarted) {
                    const Unit& u = g_units[unit];
                    int prev = 0;
                    for (const RunRecord* r = u.runBuffer; r && r < u.runWrite; ++r) {
                        const int d = std::abs(r->diagram);
                        if (prev && d != prev && IsDiagramIndex(prev)) emphasis.push_back(prev);
                        prev = d;
                    }
                    if (IsDiagramIndex(current)) addChain(current, true);
                } else if (IsDiagramIndex(current)) {
                    addChain(current, false);
                }
            }
        }
    }
    // An open dia edit window takes precedence over the board's train and drops its list. The new
    // list holds the following dias through nextDiagram and the earlier ones through
    // FindPreviousOperation. The guard ends a ring of operations.
    if (IsDiagramIndex(diaEditDia)) {
        emphasis.clear();
        emphasisedDia = RootOfChangeChain(diaEditDia);
        addChain(diaEditDia, true);
        int prev = diaEditDia;
        for (int guard = 0; guard < g_diagramCount; ++guard) {
            prev = FindPreviousOperation(prev, nullptr);
            if (!IsDiagramIndex(prev)) break;
            emphasis.push_back(RootOfChangeChain(prev));
        }
    }
    emphasis.push_back(0);
}

int DiagramView::SelectionState(const Diagram* table, int count, int d, int layer) const {
    auto test = [&](int i) {
        if (i == 0) return 0;
        if (i == emphasisedDia) return 2;
        for (int e : emphasis) {
            if (e == 0) break;
            if (e == i) return 1;
        }
        return 0;
    };
    // A recorded dia's index belongs to another table, so the dia named by its sourceDiagram is
    // tested instead.
    if (layer == kLayerResult) return test(std::abs(table[d].sourceDiagram));
    if (flags.ViewDouble) return test(d);
    // The whole coupled group counts as one.
    int front = d;
    for (int guard = 0; guard <= count && front >= 1 && front <= count && table[front].frontCoupled; ++guard)
        front = table[front].frontCoupled;
    // Without ViewDouble the group is judged as one, so a member takes the strongest state found
    // in it: if 7 is coupled behind 3 and 7 is emphasised, 3 gives 2 as well.
    int best = 0;
    for (int i = front, guard = 0; i >= 1 && i <= count && guard <= count; i = table[i].rearCoupled, ++guard)
        best = std::max(best, test(i));
    return best;
}

int DiagramView::DiaStyleId(int layer, int state) const {
    // others tells whether another layer is on. An unemphasised dia in the only layer shown gets
    // -1, the train type's own style; emphasis outranks that test.
    const bool others = layer == kLayerPlan     ? (flags.ViewChange || flags.ViewResult)
                        : layer == kLayerChanged ? (flags.ViewPlan || flags.ViewResult)
                                                 : (flags.ViewPlan || flags.ViewChange);
    if (state == 2) return 11 + layer;
    if (state == 1) return 14 + layer;
    return others ? 8 + layer : -1;
}

int DiagramView::CouplingOffset(const Diagram* table, int count, int d) const {
    if (!flags.ViewDouble) return 0;
    int n = 0;
    // Three pixels for each dia coupled in front, so a group's lines run side by side: two in
    // front give 6.
    for (int i = table[d].frontCoupled; i >= 1 && i <= count && n <= count; i = table[i].frontCoupled) ++n;
    return 3 * n;
}

// ---- one dia's line ----------------------------------------------------------------------------

bool DiagramView::ShownStop(const DEvent& e) const {
    if (!(IsStop(e.kind) || (e.kind == DEV_PASS && flags.ViewPass))) return false;
    return RowOfTarget(TargetOfRail(e.rail)) != 0;
}

int DiagramView::LeavingEdge(const DEvent* /*list*/, const DEvent* e, int row) const {
    const int t = TargetOfRail(e->rail);
    if (!PlatformDisplay(t)) return row;
    // The line leaves the platform band on the side of the next shown stop on another rail: with a
    // band from 100 to 140 and that stop at 300, a train at 120 leaves from 140. Without a later
    // stop it is the top.
    for (const DEvent* n = e + 1; n->kind != DEV_END && n->kind != DEV_HEADER; ++n)
        if (n->rail != e->rail && ShownStop(*n))
            return RowYOfRail(n->rail) > row ? BandBottom(t) : BandTop(t);
    return BandTop(t);
}

int DiagramView::EnteringEdge(const DEvent* list, const DEvent* e, int row) const {
    const int t = TargetOfRail(e->rail);
    if (!PlatformDisplay(t)) return row;
    // The mirror of LeavingEdge: looks back for the stop the train came from.
    for (const DEvent* p = e - 1; p >= list && p->kind != DEV_HEADER; --p)
        if (p->rail != e->rail && ShownStop(*p)) return RowYOfRail(p->rail) < row ? BandTop(t) : BandBottom(t);
    return BandTop(t);
}

// Emits slanted segments between bands and, at each stop, verticals between band edge and platform
// row. dx and dy shift the whole line for coupled dias and for thick pens. The anchors collected
// on the way are read by the caller and are not reset here.
void DiagramView::TrainLine(const Diagram* table, int count, int d, int dx, int dy, bool labels, LineSink& sink) {
    const Diagram& dg = table[d];
    const DEvent* list = dg.events;
    const DEvent* e = FirstEvent(dg);
    if (!e) return;
    const int left = graphLeft + nameColumn;
    // The start: the first stop at a shown row.
    while (e->kind != DEV_END && !(IsStop(e->kind) && RowOfTarget(TargetOfRail(e->rail)) != 0)) ++e;
    if (e->kind == DEV_END) return;
    // The two anchors must differ in both x and y to give a slope. If they do not, the first one
    // moves to this point and the search for a second goes on.
    auto setAnchor2 = [&](int x, int y) {
        if (anchor.has2) return;
        anchor.x2 = x, anchor.y2 = y, anchor.has2 = true;
        if (anchor.x2 == anchor.x1 || anchor.y2 == anchor.y1) {
            anchor.x1 = anchor.x2, anchor.y1 = anchor.y2;
            anchor.has2 = false;
        }
    };
    auto setAnchor1 = [&](int x, int y) {
        if (anchor.has1) return;
        anchor.x1 = x, anchor.y1 = y, anchor.has1 = true;
    };
    auto label = [&](const DEvent& ev, int x, int row, bool departureWithArrival) {
        if (!labels || departureWithArrival) return;
        const int t = TargetOfRail(ev.rail);
        if (!t || g_targets[t].trackNameDisplay == 0) return;
        const Platform* p = FindPlatformOfRail(ev.rail);
        if (!p) return;
        const bool down = dg.direction == (g_mapSetting.RightDown ? 2 : 1);
        const int order = down ? p->downOrder : p->upOrder;
        // With a trackNameDisplay other than 2, only platforms with a nonzero order for the
        // train's direction are labelled.
        if (g_targets[t].trackNameDisplay != 2 && order == 0) return;
        // The label goes above the row when the first anchor lies higher up, otherwise below it.
        sink.PlatformLabel(x, row, !(anchor.has1 && anchor.y1 < row), p->shortName);
    };
    int x = TimeToX(e->time, 1) + dx;
    int row = RowYOfRail(e->rail) + dy;
    if (IsDeparture(e->kind)) {
        // The band edges and the rows they are compared with carry no shift, so dy comes off for
        // the call and is added to the result.
        const int leave = LeavingEdge(list, e, row - dy) + dy;
        sink.MoveTo(x, row);
        sink.LineTo(x, leave);
        setAnchor1(x, leave);
    } else {
        sink.MoveTo(x, EnteringEdge(list, e, row - dy) + dy);
        sink.LineTo(x, row);
    }
    int cx = x, cy = row;
    // The test looks at the x already reached, so the segment that crosses the right edge is still
    // drawn. Breaking off there with events left keeps e short of DEV_END, and then no lead line
    // follows.
    for (++e; e->kind != DEV_END && x <= graphRight; ++e) {
        const int t = TargetOfRail(e->rail);
        const int r0 = RowOfTarget(t);
        if (IsStop(e->kind) && r0 != 0) {
            row = RowYOfRail(e->rail) + dy;
            const int enter = EnteringEdge(list, e, row - dy) + dy;
            const int leave = LeavingEdge(list, e, row - dy) + dy;
            const bool withArrival = IsDeparture(e->kind) && PlaceHasArrival(list, e);
            int arrivalX = x;
            // A departure whose time is not set yet has no arrival to reckon back from it: the
            // line stays where it is, as for the departure itself.
            if (IsDeparture(e->kind) && !withArrival && e->time != 0) {
                // A departure without an arrival of its own gets an estimated one, so the stay
                // shows as a level piece from there to the departure.
                arrivalX = TimeToX(EstimateArrivalTime(e, &dg, g_stopTimes), 1) + dx;
                if (arrivalX < left) {
                    sink.MoveTo(arrivalX, row);
                } else {
                    sink.LineTo(arrivalX, enter);
                    sink.LineTo(arrivalX, row);
                    setAnchor2(arrivalX, enter);
                }
            }
            if (e->time != 0) x = TimeToX(e->time, 1) + dx;
            // Left of the graph nothing is drawn, but the position moves along so that the next
            // segment starts at the right point.
            if (x < left) {
                sink.MoveTo(x, IsDeparture(e->kind) ? leave : row);
            } else if (IsDeparture(e->kind)) {
                sink.LineTo(x, row);
                sink.LineTo(x, leave);
                if (!anchor.has1) setAnchor1(x, leave);
            } else {
                sink.LineTo(x, enter);
                sink.LineTo(x, row);
                setAnchor2(x, enter);
            }
            label(*e, IsDeparture(e->kind) && !withArrival ? arrivalX : x, row, withArrival && e->kind == DEV_DEPARTURE);
            cx = x, cy = IsDeparture(e->kind) ? leave : row;
        } else if (e->kind == DEV_PASS && flags.ViewPass && r0 != 0) {
            row = RowYOfRail(e->rail) + dy;
            const int enter = EnteringEdge(list, e, row - dy) + dy;
            const int leave = LeavingEdge(list, e, row - dy) + dy;
            if (e->time != 0) x = TimeToX(e->time, 1) + dx;
            if (x < left) {
                sink.MoveTo(x, leave);
            } else {
                sink.LineTo(x, enter);
                sink.LineTo(x, row);
                sink.LineTo(x, leave);
                if (!anchor.has1) setAnchor1(x, leave);
                else setAnchor2(x, enter);
            }
            label(*e, x, row, false);
            cx = x, cy = leave;
        }
    }
    if (e->kind == DEV_END) DrawLeadLine(table, count, d, cx, cy, dx, dy, sink);
}

void DiagramView::DrawLeadLine(const Diagram* table, int count, int d, int cx, int cy, int dx, int dy,
                               LineSink& sink) const {
    // Nothing joins a dia to itself, to an index outside the table, or to a next dia whose first
    // event has no shown row.
    const int next = table[d].nextDiagram;
    if (next < 1 || next > count || next == d) return;
    const Diagram& nd = table[next];
    const DEvent* s = FirstEvent(nd);
    if (!s || s->kind == DEV_END || RowOfTarget(TargetOfRail(s->rail)) == 0) return;
    const int startX = TimeToX(s->time, 1) + dx;
    const int startRow = RowYOfRail(s->rail) + dy;
    if (!flags.ViewConnection) {
        if (IsDeparture(s->kind) && PlatformDisplay(TargetOfRail(s->rail))) sink.LineTo(startX, startRow);
        return;
    }
    // Which way this dia ended and the next one starts (downward: rows grow).
    auto runsDown = [&](const Diagram& dia, bool atEnd) {
        // Compares the last two shown places on different rails, or the first two; a dia with
        // fewer counts as not running down.
        int first = 0, second = 0;
        const DEvent* f = FirstEvent(dia);
        if (!f) return false;
        if (atEnd) {
            const DEvent* last = nullptr;
            const DEvent* before = nullptr;
            for (const DEvent* e = f; e->kind != DEV_END; ++e)
                if (ShownStop(*e) && (!last || e->rail != last->rail)) before = last, last = e;
            if (!last || !before) return false;
            first = RowYOfRail(before->rail), second = RowYOfRail(last->rail);
        } else {
            const DEvent* a = nullptr;
            for (const DEvent* e = f; e->kind != DEV_END; ++e)
                if (ShownStop(*e)) {
                    if (!a) a = e;
                    else if (e->rail != a->rail) {
                        first = RowYOfRail(a->rail), second = RowYOfRail(e->rail);
                        break;
                    }
                }
        }
        return second > first;
    };
    const bool downHere = runsDown(table[d], true), downNext = runsDown(nd, false);
    const int ddx = startX - cx;
    int a = clientHeight / 100;
    if (downHere == downNext) a *= 2;
    // A lead line drawn backwards (or into a minimised window's width of 0) has no bends.
    int n = std::clamp(20 * ddx / std::max(clientWidth, 1), 0, 7);
    if (downHere != downNext) n *= 2;
    n += 1;
    // At most 15 bends of three points: the points stay on the stack.
    constexpr int kMostPoints = 3 * (2 * 7 + 1);
    int xy[2 * kMostPoints];
    for (int i = 0; i < 3 * n; ++i) {
        // Each bend is three points: two off the row and one on it. With equal directions the
        // first two lie on opposite sides; with differing ones they share a side, and every second
        // bend is mirrored.
        int sgn = i % 3 == 0 ? (downHere ? 1 : -1) : i % 3 == 1 ? (downNext ? -1 : 1) : 0;
        if (downHere != downNext && (i / 3) % 2 == 1) sgn = -sgn;
        // For the last point i + 1 is 3n, so x comes out at startX and the line ends where the
        // next dia begins.
        xy[2 * i] = cx + (ddx * (i + 1) / n) / 3;
        xy[2 * i + 1] = startRow + sgn * a;
    }
    sink.Polyline(xy, 3 * n);
    (void)cy;
}

// The parts before the destination each end with a space. An empty result makes DrawOneDia leave
// the label out.
std::string DiagramView::LabelText(const Diagram* table, int d) const {
    const Diagram& dg = table[d];
    std::string s;
    if (flags.ViewTrainName) s += std::string(dg.trainNumber) + " ";
    if (flags.ViewType >= 1 && flags.ViewType <= 3 && dg.dType >= 0 && dg.dType < kDTypeSlots) {
        const DType& ty = g_dTypes[dg.dType];
        const char* name = flags.ViewType == 1 ? ty.letterName : flags.ViewType == 2 ? ty.shortName : ty.name;
        if (name[0]) s += std::string(name) + " ";
    }
    if (flags.ViewNickName && dg.nickname[0])
        s += dg.carNumber ? plat::Format("%s %d号 ", dg.nickname, dg.carNumber) : std::string(dg.nickname) + " ";
    if (flags.ViewFor >= 1 && flags.ViewFor <= 3) {
        // The plan dias of a run and the recorded dias are records of other tables: the same
        // rule on the record itself, so a label keeps its form when the run starts.
        char out[300] = "";
        FormatDestinationNameOf(out, sizeof out, dg, flags.ViewFor, 1);
        s += out;
    }
    return s;
}

// ---- hit test ----------------------------------------------------------------------------------

int DiagramView::HitTestDia(int x, int y) const {
    if (!flags.ViewPlan) return 0;
    // The row at or above the point: the segment under the pointer runs from it to the next row
    // below.
    int R = 0, bestGap = INT_MAX;
    for (int t = 1; t <= g_targetCount; ++t) {
        const int r = RowOfTarget(t);
        if (r == 0) continue;
        // R stays 0 for a point above all rows, so every shown stop then counts as below it.
        const int gap = y - r;
        if (gap >= 0 && gap < bestGap) bestGap = gap, R = r;
    }
    int best = 0;
    long long bestDist = INT_MAX;
    for (int d = 1; d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        if (!IsShownPlanDia(dg) || !DirectionShown(dg.direction) || dg.editLink < 0 || !dg.events) continue;
        // What the extraction display leaves out is not drawn: a click must not pick it unseen.
        if (controller && !controller->ExtractionShowsEvents(dg.events)) continue;
        bool hasA = false, hasB = false;
        int yA = 0, xA = 0, yB = 0, xB = 0, lastX = 0;
        for (const DEvent* e = dg.events; e->kind != DEV_END; ++e) {
            if (e->time != 0) lastX = TimeToX(e->time, 1);
            if (!IsStop(e->kind)) continue;
            const int r = RowOfTarget(TargetOfRail(e->rail));
            if (r == 0) continue;
            const int ex = e->time != 0 ? TimeToX(e->time, 1) : lastX;
            if (r <= R) {
                // A becomes the lowest stop at or above R, B the highest below it: the ends of the
                // segment that passes the pointer's height.
                if (!hasA || r > yA) hasA = true, yA = r, xA = ex;
            } else if (!hasB || r < yB) {
                hasB = true, yB = r, xB = ex;
            }
        }
        long long dist = INT_MAX;
        if (hasA && hasB && xA != xB && yA != yB) {
            // ux + uy is 0 on the line through A and B, and dividing by the root gives the
            // perpendicular distance. With A (100, 100), B (200, 200) and the point (160, 150),
            // |-0.6 + 0.5| over 0.0141 gives 7 pixels.
            const double ux = static_cast<double>(x - xA) / (xA - xB);
            const double uy = static_cast<double>(y - yA) / (yB - yA);
            const double nx = 1.0 / (static_cast<double>(xA - xB) * (xA - xB));
            const double ny = 1.0 / (static_cast<double>(yB - yA) * (yB - yA));
            dist = static_cast<long long>(std::fabs(ux + uy) / std::sqrt(nx + ny));
        } else if (hasA && hasB) {
            dist = std::abs(x - xB);
        } else if (hasB) {
            dist = static_cast<long long>(std::hypot(x - xB, y - yB));
        } else if (hasA) {
            dist = static_cast<long long>(std::hypot(x - xA, y - yA));
        }
        // The selected dia gets a lead of 20 pixels, so it stays picked where lines run close
        // together.
        if (d == selectedDia) dist -= 20;
        // There is no distance limit: the nearest dia wins however far off, and the lower index on
        // a tie. An unselected dia without a stop at a shown row keeps INT_MAX and cannot win.
        if (dist < bestDist) bestDist = dist, best = d;
    }
    return best;
}

}  // namespace views
