/*
 * Paints the train graph from back to front: time grid, station rows, dia lines, clock line, white
 * margins, then title, times and names. DrawDiagram selects the font and lays out the view first,
 * since the margins come from text sizes. DrawLayers then picks a dia table for each layer, and
 * DrawOneDia asks the view for the line, which comes back through a DcSink as polylines. The white
 * margins follow the lines because lines may run past the graph, and the texts follow the margins.
 * Recorded dias are rebuilt during a run only when a fingerprint of their sources changes.
 */
#include "views/dia/diagram_drawing.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/dia_edit/dia_edit_controller.h"
#include "model/dia_type.h"
#include "model/dmode.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/run_record.h"
#include "model/settings.h"
#include "model/station.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "services/run_state.h"
#include "sim/simulation_control.h"
#include "views/common/line_style_ui.h"

namespace views {

namespace {

constexpr plat::COLORREF kWhite = plat::RGB(255, 255, 255);
constexpr plat::COLORREF kBlack = plat::RGB(0, 0, 0);

// Collects the pen's runs into one polyline each (one call of the surface per run, not per
// segment); the point buffer is the drawing pass's, reused for every dia.
class DcSink : public LineSink {
public:
    DcSink(plat::DC& dc, std::vector<plat::Point>& points) : dc_(dc), points_(points) { points_.clear(); }
    // The last run has no following MoveTo to draw it, so it goes out here; the sink must
    // therefore end while the dia's pen is still selected.
    ~DcSink() override { Flush(); }
    void MoveTo(int x, int y) override {
        Flush();
        points_.push_back(plat::Point{x, y});
    }
    void LineTo(int x, int y) override {
        if (points_.empty()) points_.push_back(dc_.GetCurrentPosition());
        points_.push_back(plat::Point{x, y});
    }
    void Polyline(const int* xy, int points) override {
        for (int i = 0; i < points; ++i) LineTo(xy[2 * i], xy[2 * i + 1]);
    }
    void PlatformLabel(int x, int y, bool below, const char* name) override {
        if (!name || !name[0]) return;
        const unsigned align = dc_.SetTextAlign(below ? plat::TA_LEFT | plat::TA_TOP : plat::TA_LEFT | plat::TA_BOTTOM);
        const plat::COLORREF old = dc_.SetTextColor(kBlack);
        dc_.TextOut(x, y, name);
        dc_.SetTextColor(old);
        dc_.SetTextAlign(align);
    }
    void Flush() {
        // A lone point makes no line. GDI's Polyline does not move the current position, so the
        // MoveTo after it does, for a LineTo that opens the next run.
        if (points_.size() >= 2) dc_.Polyline(points_.data(), static_cast<int>(points_.size()));
        if (!points_.empty()) dc_.MoveTo(points_.back().x, points_.back().y);
        points_.clear();
    }

private:
    plat::DC& dc_;
    std::vector<plat::Point>& points_;
};

// What one drawing pass reuses for every dia: the line's points and the label fonts by angle.
struct PassBuffers {
    std::vector<plat::Point> points;
    std::vector<std::pair<int, plat::Font>> fonts;
    // Looks the font up by angle in tenths of a degree and makes it on a miss; the spec is no part
    // of the key, so a pass must use one spec throughout. The returned reference lasts until the
    // next call, which may move or erase entries. Past 256 angles the oldest font goes.
    const plat::Font& LabelFont(const FontSpec& spec, int escapement) {
        for (const auto& f : fonts)
            if (f.first == escapement) return f.second;
        plat::Font font;
        CreateFontFromSpec(&font, spec, true, 0, escapement, 0);
        if (fonts.size() >= 256) fonts.erase(fonts.begin());
        fonts.emplace_back(escapement, font);
        return fonts.back().second;
    }
};

void StyleLine(plat::DC& dc, const LineStyle& s, int x1, int y1, int x2, int y2) {
    const plat::Pen old = dc.SelectPen(plat::PenFromLineStyle(dc, s.nPenStyle, s.nPointWidth, s.colour));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.SelectPen(old);
}

const LineStyle& Style(const DiagramView& v, int id) { return v.lineStyles[StyleSlot(id)]; }

bool IsDepartureKind(int k) { return k == DEV_DEPARTURE || k == DEV_OPERATIONAL_STOP; }

// Cuts a coupling chain that leads back to the dia itself.
void RepairCouplingCycle(Diagram* table, int count, int d) {
    // Walks the front links, then the rear links. If dia 3 has 5 in front and 5 has 3, the walk
    // from 3 comes back to 3 and its own link is set to 0 in the table. The guard ends a walk
    // caught in a loop that does not pass through d.
    for (int Diagram::*link : {&Diagram::frontCoupled, &Diagram::rearCoupled}) {
        int i = table[d].*link;
        for (int guard = 0; i >= 1 && i <= count && guard <= count; ++guard) {
            if (i == d) {
                table[d].*link = 0;
                break;
            }
            i = table[i].*link;
        }
    }
}

void DrawOneDia(DiagramView& v, plat::DC& dc, Diagram* table, int count, int d, int layer, DiagramPicture& pic,
                PassBuffers& pass) {
    Diagram& dg = table[d];
    if (dg.direction == 0 || !dg.events) return;
    // Comes before CouplingOffset, which on a chain leading back to d would count up to its guard
    // and shift the line by 3 pixels for each count.
    RepairCouplingCycle(table, count, d);
    // Every layer is filtered by the dia's own stops: the plan dias of a run and the recorded
    // dias are no records of the live table.
    if (v.controller && !v.controller->ExtractionShowsEvents(dg.events)) return;
    if (!v.DirectionShown(dg.direction)) return;
    const int offset = v.CouplingOffset(table, count, d);
    const DType* type = dg.dType >= 0 && dg.dType < kDTypeSlots ? &g_dTypes[dg.dType] : nullptr;
    int penStyle = type ? type->lineStyle.nPenStyle : 0;
    int width = type ? type->lineStyle.nPointWidth : 250;
    const plat::COLORREF typeColour = type ? type->lineStyle.colour : kBlack;
    plat::COLORREF colour = typeColour;
    const int state = v.SelectionState(table, count, d, layer);
    // An id of -1 keeps the train type's own style. Otherwise the chosen style replaces pen and
    // width, while its colour counts only if it is not white: white stands for the type's colour.
    const int id = v.DiaStyleId(layer, state);
    if (id >= 0) {
        const LineStyle& s = Style(v, id);
        penStyle = s.nPenStyle;
        width = s.nPointWidth;
        if ((s.colour & 0xFFFFFF) != kWhite) colour = s.colour;
    }
    // The line is drawn as w x w one-pixel lines: a width from a damaged dia file or settings file
    // (the widths offered go up to 5 pt) is held to an inch, so that a paint cannot run for hours.
    constexpr int kWidestPen = 72000;  // 1/1000 pt: one inch
    // Widths are thousandths of a point: at 96 dpi 1500 gives 1500 * 96 / 72000 = 2 pixels, and
    // 250 rounds to 0 and is raised to 1.
    const int w = std::max(1, plat::MulDiv(std::min(width, kWidestPen), dc.GetDeviceCaps(plat::LOGPIXELSY), 72000));
    const plat::Pen old = dc.SelectPen(plat::PenFromLineStyle(dc, penStyle, 0, colour));
    LabelAnchor a;
    {
        // The first pass collects the label anchors and writes the platform labels; the others
        // repeat the line shifted by i to the right and j down, so w = 3 adds 8 lines. The end of
        // the block ends the sink, and with it the last polyline, before the label and the pen
        // change.
        DcSink sink(dc, pass.points);
        v.anchor = LabelAnchor{};
        v.TrainLine(table, count, d, offset, 0, true, sink);
        a = v.anchor;
        for (int i = 0; i < w; ++i)
            for (int j = 0; j < w; ++j) {
                if (i == 0 && j == 0) continue;
                v.TrainLine(table, count, d, offset + i, j, false, sink);
            }
    }
    // A shifted pass may fill an anchor that the first one left open, so the first pass's anchors
    // are put back.
    v.anchor = a;
    const int left = v.graphLeft + v.nameColumn;
    // No label without a second anchor to give the slope, with both anchors left of the graph, for
    // a dia coupled behind another, or for a recorded dia while the plan layer is on.
    const bool skipLabel = !a.has2 || (a.x1 < left && a.x2 < left) || dg.frontCoupled != 0 ||
                           (layer == kLayerResult && v.flags.ViewPlan);
    if (!skipLabel) {
        const std::string text = v.LabelText(table, d);
        if (!text.empty()) {
            // Escapement is in tenths of a degree, counter-clockwise, while y grows downwards,
            // hence y1 - y2. From (100, 300) to (200, 200) the line rises at 45 degrees and gives
            // 450; a falling line gives a negative angle.
            const double angle = std::atan2(a.y1 - a.y2, a.x2 - a.x1) * 1800.0 / 3.14159265358979323846;
            // The label names the train, so it keeps the train type's colour whatever the style.
            dc.SetTextColor(typeColour);
            dc.SetTextAlign(plat::TA_LEFT | plat::TA_BOTTOM);
            const plat::Font previous = dc.SelectFont(pass.LabelFont(pic.font, static_cast<int>(angle)));
            dc.TextOut(a.x1, a.y1, text);
            dc.SelectFont(previous);
        }
    }
    dc.SelectPen(old);
}

// The dias of a unit's run history (the last run left out) and then its current chain.
template <class Visit>
void ForUnitDias(int u, Visit visit) {
    const Unit& unit = g_units[u];
    int prev = 0;
    // A dia is visited when the next record names another one, so repeats in a row collapse:
    // records 4, 4, -7, 9 visit 4 and 7, and 9 is left out. A dia that comes back later in the
    // history can be visited again.
    for (const RunRecord* r = unit.runBuffer; r && r < unit.runWrite; ++r) {
        const int dd = std::abs(r->diagram);
        if (prev && dd != prev && IsDiagramIndex(prev)) visit(prev);
        prev = dd;
    }
    const int current = std::abs(unit.diagram);
    if (IsDiagramIndex(current)) WalkDiagramLinks(current, &Diagram::nextDiagram, [&](int i) {
            visit(i);
            return true;
        });
}

// What the recorded dias are built from: the units' run records, the fields the runs copy from
// their dias, and the list capacity that bounds a run. Building them allocates a list for every
// run, so a redraw builds them only when one of these changed since the last build.
struct RecordedSource {
    unsigned long long records = 0;
    std::uint64_t fingerprint = 0;
    const Diagram* built = nullptr;  // the table the last build made (another build replaces it)
    int builtCount = 0;
    bool operator==(const RecordedSource& o) const {
        return records == o.records && fingerprint == o.fingerprint && built == o.built && builtCount == o.builtCount;
    }
};

// 64-bit FNV-1a: each byte is xored in before the multiplication, so the order of the values
// matters.
class Fnv {
public:
    void Add(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Value(const T& v) {
        Add(&v, sizeof v);
    }
    void Text(const char* s, std::size_t size) { Add(s, strnlen(s, size)); }
    std::uint64_t Get() const { return h_; }

private:
    std::uint64_t h_ = 14695981039346656037ull;
};

// If BuildRecordedDiagrams copies a further dia field, that field must be hashed here too, or a
// change to it leaves the old recorded dias on screen.
RecordedSource CurrentRecordedSource() {
    RecordedSource s;
    s.records = RunRecordChanges();
    s.built = g_recordedDiagrams;
    s.builtCount = g_recordedDiagramCount;
    Fnv h;
    h.Value(g_units);
    h.Value(g_unitCount);
    for (int u = 1; IsUnitIndex(u); ++u) {
        h.Value(g_units[u].runBuffer);
        h.Value(g_units[u].runWrite);
    }
    h.Value(g_diagrams);
    h.Value(g_diagramCount);
    h.Value(CurrentDEventListCapacity());
    for (int d = 1; g_diagrams && d <= g_diagramCount; ++d) {
        const Diagram& dg = g_diagrams[d];
        for (int f : {dg.direction, dg.nextDiagram, dg.crew, dg.dType, dg.reserved16, dg.carNumber, dg.frontCoupled,
                      dg.rearCoupled})
            h.Value(f);
        h.Text(dg.trainNumber, sizeof dg.trainNumber);
        h.Text(dg.destText, sizeof dg.destText);
        h.Text(dg.nickname, sizeof dg.nickname);
        h.Text(dg.remarks, sizeof dg.remarks);
    }
    s.fingerprint = h.Get();
    return s;
}

RecordedSource g_recordedSource;
int g_recordedBuilds = 0;

void KeepRecordedDiagramsCurrent() {
    if (g_recordedDiagrams && CurrentRecordedSource() == g_recordedSource) return;
    BuildRecordedDiagrams();
    ++g_recordedBuilds;
    // Taken again after the build because it holds the new table's pointer and count; a snapshot
    // from before could differ from the new table and lead to another build at the next redraw.
    g_recordedSource = CurrentRecordedSource();
}

// Later layers cover earlier ones. During a run the plan lines come from g_initialDiagrams, at
// other times from the live table; the changed layer is drawn only during a run. One PassBuffers
// serves all layers, so fonts and points are reused across them.
void DrawLayers(DiagramView& v, plat::DC& dc, DiagramPicture& pic) {
    PassBuffers pass;
    pass.points.reserve(256);
    if (v.flags.ViewPlan && g_simStarted && g_initialDiagrams)
        for (int d = 1; d <= g_initialDiagramCount; ++d)
            if (v.IsShownPlanDia(g_initialDiagrams[d]))
                DrawOneDia(v, dc, g_initialDiagrams, g_initialDiagramCount, d, kLayerPlan, pic, pass);
    if (v.flags.ViewChange && g_simStarted)
        for (int u = 1; IsUnitIndex(u); ++u)
            ForUnitDias(u, [&](int d) {
                const Diagram& dg = g_diagrams[d];
                if (dg.editLink > 0 || dg.editMark) DrawOneDia(v, dc, g_diagrams, g_diagramCount, d, kLayerChanged, pic, pass);
            });
    if (v.flags.ViewPlan && !g_simStarted)
        for (int d = 1; d <= g_diagramCount; ++d)
            if (v.IsShownPlanDia(g_diagrams[d]) && g_diagrams[d].editLink >= 0)
                DrawOneDia(v, dc, g_diagrams, g_diagramCount, d, kLayerPlan, pic, pass);
    if (v.flags.ViewResult) {
        if (g_simStarted) KeepRecordedDiagramsCurrent();
        for (int d = 1; g_recordedDiagrams && d <= g_recordedDiagramCount; ++d)
            DrawOneDia(v, dc, g_recordedDiagrams, g_recordedDiagramCount, d, kLayerResult, pic, pass);
    }
}

std::string TitleText(const DiagramView& v, int page, int pages) {
    // The direction is named only when exactly one of the two is shown. Page numbers count from 1:
    // page 0 of 3 reads 1／3, and a single page has none.
    const char* dir = v.flags.ViewDown && !v.flags.ViewUp ? "下り" : !v.flags.ViewDown && v.flags.ViewUp ? "上り" : "";
    const std::string title = g_diaSetting.DiaTitle;
    if (v.printing && pages > 1) {
        if (dir[0]) return plat::Format("%s　%s　%d／%d", title.c_str(), dir, page + 1, pages);
        return plat::Format("%s　%d／%d", title.c_str(), page + 1, pages);
    }
    return dir[0] ? title + "　" + dir : title;
}

}  // namespace

int RecordedDiagramBuilds() { return g_recordedBuilds; }

std::string DiagramCaption(const DiagramView& v, const std::string& title, bool extraction) {
    static const char* const kLayers[8] = {"　（表示なし）",   "　（実績ダイヤ）", "　（変更ダイヤ）",   "　（変更＋実績）",
                                           "　（計画ダイヤ）", "　（計画＋実績）", "　（計画＋変更）", "　（計画＋変更＋実績）"};
    const int k = v.displayTarget + 1;
    std::string s = title + "　" + (IsLiveDModeIndex(k) ? g_dModes[k].name : "");
    s += kLayers[(v.flags.ViewPlan ? 4 : 0) + (v.flags.ViewChange ? 2 : 0) + (v.flags.ViewResult ? 1 : 0)];
    if (extraction) s += "　【抽出表示】";
    return s;
}

// Measures with the font already selected into dc; the font argument has no effect.
// ReduceDisplayTarget comes first because ComputeRows uses displayTarget as an index.
void LayOutDiagram(DiagramView& v, plat::DC& dc, const FontSpec& font) {
    (void)font;
    v.ReduceDisplayTarget();
    const int zero = dc.GetTextExtent("0").cy;
    const std::string title = TitleText(v, 0, 0);
    const int titleHeight = dc.GetTextExtent(title.empty() ? std::string(" ") : title).cy;
    v.ComputeRows(zero, titleHeight, [&](const char* s) { return dc.GetTextExtent(s).cx; });
    v.ChooseGridSteps();
}

void DrawDiagram(DiagramView& v, plat::DC& dc, int page, int pages, DiagramPicture& pic) {
    if (!g_stations || g_stationCount <= 0) return;
    FontSpec spec = pic.font;
    // A negative height asks GDI for character height: 10 points at 96 dpi give -13. The spec goes
    // back into pic so that the slanted labels use the same height.
    spec.Height = -plat::MulDiv(spec.PointSize, dc.GetDeviceCaps(plat::LOGPIXELSY), 72);
    plat::Font font;
    CreateFontFromSpec(&font, spec, false, 0, 0, 0);
    const plat::Font oldFont = dc.SelectFont(font);
    pic.font = spec;
    LayOutDiagram(v, dc, spec);
    pic.caption = DiagramCaption(v, pic.caption, v.controller && v.controller->IsExtractionOn());
    dc.SetBkMode(plat::TRANSPARENT);
    const int left = v.graphLeft + v.nameColumn;
    const int top = v.graphTop + v.topMargin;
    // Time grid: minor lines, then the major ones over them.
    for (int pass = 0; pass < 2; ++pass) {
        const int step = pass == 0 ? v.minorStep : v.majorStep;
        const LineStyle& s = Style(v, pass == 0 ? 1 : 0);
        const plat::Pen old = dc.SelectPen(plat::PenFromLineStyle(dc, s.nPenStyle, s.nPointWidth, s.colour));
        // Starts on the multiple of step at or before timeStart: 5000 with step 1200 gives 4800.
        // The x test then drops lines that fall outside the graph.
        const int first = std::max(0, v.timeStart / step * step);
        for (int t = first; t <= kDiagramDayEnd && t <= v.timeEnd + step; t += step) {
            const int x = v.TimeToX(t, 0);
            if (x < left || x > v.graphRight) continue;
            dc.MoveTo(x, top);
            dc.LineTo(x, v.graphBottom);
        }
        dc.SelectPen(old);
    }
    // Station rows.
    for (int t = 1; t <= g_targetCount; ++t) {
        if (DiagramView::RowY(t) == 0) continue;
        const LineStyle& s = Style(v, v.StationScaleStyle(t));
        const Target& tg = g_targets[t];
        if (DiagramView::PlatformDisplay(t)) {
            for (int j = 0; j < tg.platformCount; ++j)
                if (tg.platforms[j].spare) StyleLine(dc, s, left, tg.platforms[j].spare, v.graphRight, tg.platforms[j].spare);
        } else {
            StyleLine(dc, s, left, tg.viewWords[0], v.graphRight, tg.viewWords[0]);
        }
    }
    // Must precede DrawLayers, whose choice of style reads the emphasis list.
    v.BuildEmphasis(pic.boardTrain, pic.diaEditDia, g_simStarted);
    DrawLayers(v, dc, pic);
    if (v.mode != kDiagramPrint) {
        // The clock line is not tested against the edges; left or right of the graph the margins
        // painted next cover it. Green shows that the window follows the clock, grey that it does
        // not.
        const plat::Pen old = dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, v.flattery ? plat::RGB(0, 127, 0) : plat::RGB(128, 128, 128)));
        const int x = v.TimeToX(g_simTime, 0);
        dc.MoveTo(x, top);
        dc.LineTo(x, v.graphBottom);
        dc.SelectPen(old);
    }
    dc.FillSolidRect(plat::Rect{0, 0, left, v.clientHeight}, kWhite);
    dc.FillSolidRect(plat::Rect{v.graphRight + 1, 0, std::max(v.clientWidth, v.graphRight + 1), v.clientHeight}, kWhite);
    dc.SetTextColor(kBlack);
    if (v.flags.ViewTitle) {
        dc.SetTextAlign(plat::TA_LEFT | plat::TA_TOP);
        dc.TextOut(v.graphLeft, v.graphTop, TitleText(v, page, pages));
    }
    dc.SetTextAlign(plat::TA_CENTER | plat::TA_BOTTOM);
    for (int t = 0; t <= kDiagramDayEnd; t += v.majorStep) {
        const int x = v.TimeToX(t, 0);
        if (x < left || x > v.graphRight) continue;
        dc.TextOut(x, top, plat::Format("%2d:%02d", t / 3600, (t / 60) % 60));
    }
    dc.SetTextAlign(plat::TA_LEFT | plat::TA_BOTTOM);
    for (int t = 1; t <= g_targetCount; ++t) {
        const int y = DiagramView::RowY(t);
        if (y == 0) continue;
        // The white margin also covers the name column, so the row line's piece through that
        // column is drawn only now. Targets without a key get their name only in kDiagramPos mode.
        StyleLine(dc, Style(v, v.StationScaleStyle(t)), v.graphLeft, y, left, y);
        if (g_targets[t].key != 0 || v.mode == kDiagramPos) dc.TextOut(v.graphLeft, y, g_targets[t].shortName);
    }
    dc.SelectFont(oldFont);
}

// In kDiagramPos mode this draws just the dragged row at the pointer; otherwise it draws a rough
// line of the selected dia on target rows, without platform rows, passes or labels. The rows come
// from an earlier layout.
void DrawDragOverlay(DiagramView& v, plat::DC& dc, int posPointerY, int dragActive) {
    if (!g_stations || g_stationCount <= 0 || g_diagramCount <= 0) return;
    if (v.mode == kDiagramPos) {
        if (!v.posSelectedTarget || !dragActive) return;
        StyleLine(dc, Style(v, v.StationScaleStyle(v.posSelectedTarget)), v.graphLeft, posPointerY, v.graphRight, posPointerY);
        return;
    }
    const int d = v.selectedDia;
    if (!IsDiagramIndex(d) || !g_diagrams[d].events) return;
    const Diagram& dg = g_diagrams[d];
    const plat::COLORREF colour = dg.dType >= 0 && dg.dType < kDTypeSlots ? g_dTypes[dg.dType].lineStyle.colour : kBlack;
    const plat::Pen old = dc.SelectPen(plat::Pen(plat::PS_DASHDOT, 1, colour));
    const int left = v.graphLeft + v.nameColumn;
    auto row = [](int rail) { return IsRailIndex(rail) ? DiagramView::RowY(g_rails[rail].target) : 0; };
    // The start is the first event that is no header or pass and has a shown row; the search
    // relies on the closing DEV_END.
    const DEvent* e = dg.events;
    while (e->kind != DEV_END && (e->kind == DEV_HEADER || e->kind == DEV_PASS || row(e->rail) == 0)) ++e;
    if (e->kind == DEV_END) {
        dc.SelectPen(old);
        return;
    }
    dc.MoveTo(v.TimeToX(e->time, 1), row(e->rail));
    for (++e; e->kind != DEV_END; ++e) {
        const bool stop = IsDepartureKind(e->kind) || e->kind == DEV_ARRIVAL;
        if (!stop || row(e->rail) == 0) continue;
        const int y = row(e->rail);
        const int x = v.TimeToX(e->time, 1);
        if (x > v.graphRight) break;
        // A departure without its own arrival just before it gets one reckoned back by the stop
        // time: 36060 with a stop time of 60 shows the train standing from 36000.
        if (IsDepartureKind(e->kind) && !(e > dg.events && e[-1].rail == e->rail && e[-1].kind == DEV_ARRIVAL)) {
            const int ax = v.TimeToX(e->time - LookupStopTime(g_stopTimes, 0, e->rail, 0), 1);
            if (ax < left) dc.MoveTo(ax, y);
            else dc.LineTo(ax, y);
        }
        if (x < left) dc.MoveTo(x, y);
        else dc.LineTo(x, y);
    }
    dc.SelectPen(old);
}

}  // namespace views
