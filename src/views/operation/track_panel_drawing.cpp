// Painting of a track panel, layer by layer, from the tables and the view's state.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/panel_line_styles.h"
#include "app/draw_values.h"
#include "views/common/draw_helpers.h"
#include "views/common/line_style_ui.h"
#include "model/accident.h"
#include "model/diagram.h"
#include "model/dia_type.h"
#include "model/map_setting.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/series.h"
#include "model/station.h"
#include "model/track_conflict.h"
#include "model/train.h"
#include "platform/text/cp932.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "services/child_windows.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "views/operation/track_panel_view.h"

using plat::COLORREF;
using plat::RGB;

namespace {

// The colours of draw_values.h and these few of the panel's own.
constexpr COLORREF kDarkGrey = RGB(95, 95, 95);
constexpr COLORREF kSilver = kLightGrey;
constexpr COLORREF kYellow = RGB(255, 255, 0);

// Indexed by the marks ComputeRouteMarks sets: 0 no mark, 1 a rail between events or an event of
// another kind, 2 the start of the dia, 3 a departure, 4 a pass, 5 the end, 6 an operational stop.
constexpr COLORREF kRouteMarkColours[7] = {kGrey, kWhite, kMagenta, kBlue, kCyan, kRed, RGB(0, 128, 0)};

COLORREF RouteMarkColour(int mark) { return (mark >= 0 && mark <= 6) ? kRouteMarkColours[mark] : kGrey; }

// The connection lets trains through as the points stand.
bool ConnectionOpen(const Rail& r) { return IsPRailIndex(r.pRail) && g_pRails[r.pRail].open != 0; }
bool ConnectionHasPoint(const Rail& r) { return IsPRailIndex(r.pRail) && g_pRails[r.pRail].point != 0; }
int ConnectionLock(const Rail& r) { return IsPRailIndex(r.pRail) ? g_pRails[r.pRail].routeLock : 0; }

// The start belongs to the period and the end does not: from 600 to 900 it is active at 600 and
// over at 900. Null counts as inactive.
bool DisruptionActive(const AccidentSchedule* s) { return s && s->start <= g_simTime && g_simTime < s->end; }

// The font the panel draws with, made again only when its record changes.
struct PanelFont {
    FontSpec record{};
    bool made = false;
    plat::Font font;
};

// One font is kept for all panels, and a call with a different record replaces it. So PaintPanel
// has to put the old font back into the DC before it returns, and the reference should not be
// kept.
PanelFont& FontFor(const FontSpec& record) {
    static PanelFont cache;
    if (!cache.made || std::memcmp(&cache.record, &record, sizeof record) != 0) {
        CreateFontFromSpec(&cache.font, record, false, 0, 0, 0);
        cache.record = record;
        cache.made = true;
    }
    return cache;
}

}  // namespace

// Colour of panel item k: from the view's own styles if it has them, else from defaults built on
// first use and shared by all views; an index outside the range gives white.
COLORREF DisplayView::Item(int k) const {
    if (lineStyles_ && k >= 0 && k < kPanelLineStyleCount) return lineStyles_[k].colour;
    static LineStyle defaults[kPanelLineStyleCount];
    static bool made = false;
    if (!made) {
        DefaultMainLineStyles(defaults);
        made = true;
    }
    return (k >= 0 && k < kPanelLineStyleCount) ? defaults[k].colour : kWhite;
}

void DisplayView::TextAt(plat::DC& dc, int x, int y, const char* text) {
    text_.assign(text);  // keeps its capacity from frame to frame
    dc.TextOut(x, y, text_);
}

// ---- route marks --------------------------------------------------------------------------------

namespace {

void SetRailMark(int rail, int mark) { g_rails[rail].pathMark = mark; }

// Every rail and station: marks also come back with a snapshot (rollback, executed data), where
// another route was shown when it was taken.
void ClearRouteMarks() {
    for (int r = 1; IsRailIndex(r); ++r) g_rails[r].pathMark = 0;
    for (int s = 1; IsStationIndex(s); ++s) g_stations[s].pathMark = 0;
}

// Marks the rail of an event and its station. Rails between events go through SetRailMark alone,
// so a station that is merely run through is not coloured by them.
void MarkRail(int rail, int mark) {
    if (!IsRailIndex(rail)) return;
    SetRailMark(rail, mark);
    const int s = g_rails[rail].station;
    if (IsStationIndex(s)) g_stations[s].pathMark = mark;
}

// Rails after `from` along the first links up to `to` (not included) get mark 1; a point, a
// zero link or as many steps as there are rails end the walk, so a ring cannot hold it.
void MarkRailsBetween(int from, int to) {
    // Links carry a sign, so abs gives the rail number: both 12 and -12 lead to rail 12.
    int r = IsRailIndex(from) ? std::abs(g_rails[from].nextRail) : 0;
    for (int steps = 0; IsRailIndex(r) && r != to && steps < g_railCount; ++steps) {
        if (ConnectionHasPoint(g_rails[r])) break;
        SetRailMark(r, 1);
        r = std::abs(g_rails[r].nextRail);
    }
}

}  // namespace

// Chooses the dia whose route the panel shows and writes the marks that DrawStations and DrawRails
// read. A dia being edited comes before the train on the board; if neither applies, routeDiagram_
// stays 0. From the running train's present event, or else the first, it walks the events and
// marks their rails and those between.
void DisplayView::ComputeRouteMarks() {
    routeDiagram_ = 0;
    routeTrain_ = 0;
    bool boarded = false;
    if (diaEdit_) {
        const int d = diaEdit_->GetDia();
        if (!IsDiagramIndex(d)) return;
        routeDiagram_ = d;
        // The train counts as this dia's runner only if the unit, its train and the train's
        // current diagram agree. With routeTrain_ set, DrawRails draws the route beside the rails
        // instead of recolouring them.
        if (g_simStarted) {
            const int u = g_diagrams[d].unit;
            if (IsUnitIndex(u) && IsTrainIndex(g_units[u].train) && g_trains[g_units[u].train].diagram == d)
                routeTrain_ = g_units[u].train;
        }
    } else if (board_ && g_simStarted && options_.routeView) {
        const int t = board_->GetTrain();
        if (IsTrainIndex(t) && g_trains[t].diagram > 0 && IsDiagramIndex(g_trains[t].diagram)) {
            routeTrain_ = t;
            routeDiagram_ = g_trains[t].diagram;
            boarded = true;
        }
    }
    if (!routeDiagram_) return;
    ClearRouteMarks();

    Diagram& dia = g_diagrams[routeDiagram_];
    if (!dia.events) return;
    DEvent* e = FirstDEvent(dia.events);
    DEvent* const end = dia.events + std::max(dia.eventCapacity, 1);
    bool atHead = true;
    int runner = 0;
    if (g_simStarted && IsUnitIndex(dia.unit) && g_units[dia.unit].diagram == routeDiagram_) {
        runner = g_units[dia.unit].train;
        // The train's event is taken over only if it lies inside this dia's array, since the walk
        // below runs by pointer up to end. The first rail then gets the mark of its event and not
        // the start mark.
        if (IsTrainIndex(runner) && g_trains[runner].event && g_trains[runner].event != e &&
            g_trains[runner].event >= dia.events && g_trains[runner].event < end) {
            e = g_trains[runner].event;
            atHead = false;
        }
    }
    if (!e || e < dia.events || e >= end) return;
    if (routeTrain_) {
        // Leads from the train's head rail to the first event's rail with mark 1. The head rail
        // gets no mark in this walk, and a point or g_railCount steps end it.
        const int own = g_trains[routeTrain_].headRail;
        int r = own;
        for (int steps = 0; IsRailIndex(r) && r != e->rail && steps < g_railCount; ++steps) {
            if (r != own) {
                if (ConnectionHasPoint(g_rails[r])) break;
                SetRailMark(r, 1);
            }
            r = std::abs(g_rails[r].nextRail);
        }
    }
    bool first = true;
    for (DEvent* ev = e; ev < end;) {
        // Successive events on one rail are treated as one, with the last deciding the mark: rails
        // 5, 5, 8 give rail 5 the mark of its second event, then comes rail 8. The end event stops
        // the search, so nothing behind it is read.
        DEvent* last = ev;
        while (last->kind != DEV_END && last + 1 < end && (last + 1)->rail == last->rail) ++last;
        int mark;
        if (first && atHead)
            mark = 2;
        else
            mark = last->kind == DEV_DEPARTURE ? 3
                   : last->kind == DEV_PASS ? 4
                   : last->kind == DEV_OPERATIONAL_STOP ? 6
                   : last->kind == DEV_END ? 5
                                           : 1;
        MarkRail(last->rail, mark);
        if (last->kind == DEV_END) break;
        // For the train on the board the route ends at the next departure. If its head is still on
        // that rail with state 13 or less, that departure is the one it has yet to make, and the
        // walk goes on to the following one.
        if (boarded && last->kind == DEV_DEPARTURE) {
            const Train& t = g_trains[routeTrain_];
            if (!(t.state <= 13 && t.headRail == last->rail)) break;
        }
        DEvent* next = last + 1;
        if (next >= end) break;
        MarkRailsBetween(last->rail, next->rail);
        ev = next;
        first = false;
    }
}

// ---- the panel ------------------------------------------------------------------------------------

// Outside any painting: showing or hiding a scroll bar resizes the view, which makes a new buffer.
void DisplayView::UpdateScrollBars() {
    if (!hasWindow_) return;
    auto bar = [this](int which, const ScrollRecord& s) {
        plat::ScrollInfo info;
        info.nMin = s.min;
        info.nMax = s.max;
        info.nPage = static_cast<unsigned>(std::max(s.page, 0));
        info.nPos = s.pos;
        SetScrollInfo(which, info, true);
    };
    bar(plat::SB_HORZ, layout_.h);
    bar(plat::SB_VERT, layout_.v);
}

// Paints one frame. Layout options and route marks must be ready before the layers, and DrawRails
// must run before DrawButtons and DrawLevers because it fills the lists they go through. Later
// layers cover earlier ones, so the trains lie on top of the track.
void DisplayView::PaintPanel(plat::DC& dc) {
    FontSpec font = font_ ? *font_ : DefaultFontSpec();
    // Points become pixels at the device's resolution: 9 points at 96 dpi give 9 * 96 / 72 = 12,
    // stored as -12, since GDI takes a negative height as the character height.
    font.Height = -plat::MulDiv(font.PointSize, dc.GetDeviceCaps(plat::LOGPIXELSY), 72);
    if (font_) font_->Height = font.Height;
    plat::Font oldFont = dc.SelectFont(FontFor(font).font);

    layout_.interView = options_.interView;
    layout_.trackView = options_.trackView;
    ComputeRouteMarks();
    const bool marks = routeDiagram_ != 0;

    if (g_panelMode == kPanelRowPause) {
        const int x = layout_.ToScreenX(breakPos_) + layout_.offsetX;
        DrawLine(x, 0, x, layout_.height, kGrey, dc);
    } else if (g_panelMode == kPanelRowPosition && IsRowIndex(currentRow_)) {
        const Row& row = g_rows[currentRow_];
        const int x = layout_.ToScreenX(row.originX) + layout_.offsetX;
        const int y = layout_.ToScreenY(row.originY) + layout_.offsetY;
        DrawLine(x - 10, y, x + 10, y, kGreen, dc);
        DrawLine(x, y - 10, x, y + 10, kGreen, dc);
    }
    dc.SetBkMode(plat::TRANSPARENT);

    DrawPointLabels(dc);
    DrawJumps(dc);
    DrawStations(dc, marks);
    DrawRails(dc, marks);
    if (g_mapSetting.UseInterlocking) {
        DrawButtons(dc);
        DrawLevers(dc);
    }
    DrawTrains(dc);

    DrawClockLabel(options_.clockPosition, plat::Rect{0, 0, layout_.width, layout_.height}, dc);
    dc.SelectFont(oldFont);
}

void DisplayView::DrawPointLabels(plat::DC& dc) {
    dc.SetTextAlign(plat::TA_CENTER | plat::TA_TOP);
    for (int p = 1; IsPointIndex(p); ++p) {
        const Point& pt = g_points[p];
        COLORREF c;
        if (g_mapSetting.UseInterlocking) {
            c = kWhite;
        } else {
            switch (pt.controlMode) {
                case 1: c = Item(pt.position == pt.normalPosition ? kItemPointRestoreNormal : kItemPointRestoreReverse); break;
                case 2: c = Item(kItemPointRequest); break;
                case 3: c = Item(kItemPointNotice); break;
                case 4: c = Item(kItemPointOrder); break;
                case 5: c = Item(kItemPointCombined); break;
                default: c = Item(kItemPointManual); break;
            }
        }
        // The two greys override the mode colour. While a label is being placed only that point
        // keeps its colour, and a disruption mark greys even that one.
        if (placingPointLabel_ != 0 && placingPointLabel_ != p) c = kGrey;
        if (pt.disruptionMark != 0) c = kGrey;
        dc.SetTextColor(c);
        TextAt(dc, layout_.RowToScreenX(pt.labelRow, pt.labelX), layout_.RowToScreenY(pt.labelRow, pt.labelY), pt.key);
    }
}

void DisplayView::DrawJumps(plat::DC& dc) {
    dc.SetTextColor(Item(kItemJumpText));
    for (int j = 1; IsJumpIndex(j); ++j) {
        const Jump& jp = g_jumps[j];
        text_.assign(jp.label);
        const int h = dc.GetTextExtent(text_).cy;
        dc.SetTextAlign(plat::TA_LEFT | plat::TA_TOP);
        dc.TextOut(layout_.RowToScreenX(jp.row1, jp.x1), layout_.RowToScreenY(jp.row1, jp.y1) - h / 2, text_);
        dc.SetTextAlign(plat::TA_RIGHT | plat::TA_TOP);
        TextAt(dc, layout_.RowToScreenX(jp.row2, jp.x2), layout_.RowToScreenY(jp.row2, jp.y2) - h / 2, jp.reversedLabel);
    }
}

void DisplayView::DrawStations(plat::DC& dc, bool marks) {
    dc.SetTextAlign(plat::TA_CENTER | plat::TA_TOP);
    dc.SetTextColor(Item(kItemStationText));
    for (int i = 1; IsStationDrawIndex(i); ++i) {
        const StationDraw& s = g_stationDraws[i];
        COLORREF c = Item(kItemStationFill);
        if (marks && IsStationIndex(s.station) && g_stations[s.station].pathMark != 0)
            c = RouteMarkColour(g_stations[s.station].pathMark);
        if (g_panelMode == kPanelStationHighlight) c = s.station == highlightedStation_ ? kWhite : kGrey;
        const int x1 = layout_.RowToScreenX(s.row, s.drawX1), x2 = layout_.RowToScreenX(s.row, s.drawX2);
        const int y1 = layout_.RowToScreenY(s.row, s.drawY1), y2 = layout_.RowToScreenY(s.row, s.drawY2);
        DrawRectangle(x1, y1, x2, y2, c, c, dc);
        if (!IsStationIndex(s.station)) continue;
        text_.assign(g_stations[s.station].shortName);
        const int h = dc.GetTextExtent(text_).cy;
        dc.TextOut((x1 + x2) / 2, (y1 + y2) / 2 - h / 2, text_);
    }
    dc.SetTextAlign(plat::TA_LEFT | plat::TA_TOP);
}

// Draws each linked rail as a band, its colour settled by a chain of tests in which a later
// assignment wins, and collects the rails with levers and buttons for the layers after it.
void DisplayView::DrawRails(plat::DC& dc, bool marks) {
    leverRails_.clear();
    buttonRails_.clear();
    const bool interlocking = g_mapSetting.UseInterlocking != 0;
    const int thick = layout_.thickness;
    for (int k = 1; IsRailIndex(k); ++k) {
        Rail& r = g_rails[k];
        // Collected before the test for missing links below, so a lever or button on a rail that
        // is not drawn still reaches its own layer.
        if (r.routeLever) leverRails_.push_back(k);
        if (r.routeButton) buttonRails_.push_back(k);
        COLORREF c;
        const int lock = ConnectionLock(r);
        // A route without a running train, such as that of a dia under edit before a start,
        // recolours the whole panel by marks; with a train the rails keep their usual colours.
        if (marks && routeTrain_ == 0) {
            c = RouteMarkColour(r.pathMark);
        } else if (g_panelMode == kPanelRowPause || g_panelMode == kPanelRowPosition) {
            if (r.row != currentRow_) {
                c = kDarkGrey;
            } else {
                c = ConnectionOpen(r) ? TrackColour(k, options_.railView) : kGrey;
                if (!interlocking && r.claim < 0) c = kDarkGrey;
                if (interlocking && lock != 0) c = kWhite;
            }
        } else if (g_panelMode == kPanelRailInfo || g_panelMode == kPanelStationHighlight) {
            c = k == highlightedItem_ ? kWhite : kGrey;
        } else {
            c = TrackColour(k, options_.railView);
            if (!ConnectionOpen(r)) c = kGrey;
            if (!interlocking && r.claim < 0) c = kDarkGrey;
            if (interlocking && IsRouteLeverIndex(lock)) {
                const RouteLever& L = g_routeLevers[lock];
                // Yellow marks the free rails of a locked route: those running the lever's way,
                // and a rail with a button if the lever is shown. The lever's own rail and
                // occupied rails keep their colour.
                if (options_.interView == 2) {
                    if (r.occupant == 0 && r.routeLever != lock &&
                        ((r.routeButton == 0 && r.direction == L.direction) || (r.routeButton != 0 && L.shown)))
                        c = kYellow;
                } else if (r.routeLever != lock && r.routeButton == 0) {
                    c = r.direction == L.direction ? kWhite : kGrey;
                }
            }
            if (IsAccidentRailIndex(r.accident)) {
                const AccidentRail& a = g_accidentRails[r.accident];
                // A disruption that merely limits the speed leaves the colour alone: stopFlag 0
                // with speedLimit 45 is not marked, while stopFlag 0 with speedLimit 0 is.
                if (DisruptionActive(a.schedule) && !(a.stopFlag == 0 && a.speedLimit != 0)) c = kSilver;
            }
        }
        if (r.nextRail == 0 && r.prevRail == 0) continue;
        ScreenLine e = layout_.RailEnds(k);
        plat::Pen old = dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, c));
        // The band is made of one-pixel lines, one below the other: thickness 3 at y 100 covers
        // 100, 101 and 102.
        for (int i = 0; i < thick; ++i) {
            dc.MoveTo(e.x1, e.y1 + i);
            dc.LineTo(e.x2, e.y2 + i);
        }
        dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, kWhite));
        // White ticks set the ends of the rail apart. LineTo leaves out its last pixel, so with
        // thickness 3 at y 100 the tick runs from 99 to 102, starting one pixel above the band.
        dc.MoveTo(e.x1, e.y1 - 1);
        dc.LineTo(e.x1, e.y1 + thick);
        dc.MoveTo(e.x2, e.y2 - 1);
        dc.LineTo(e.x2, e.y2 + thick);
        if (routeTrain_ && r.pathMark != 0 && k != g_trains[routeTrain_].headRail) {
            // The route of a running train is a second band right next to the first, below it for
            // direction 1 and above it otherwise, so the track colour stays visible. It is silver
            // where the connection is closed.
            const int shift = r.direction == 1 ? thick : -thick;
            dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, ConnectionOpen(r) ? kWhite : kSilver));
            for (int i = 0; i < thick; ++i) {
                dc.MoveTo(e.x1, e.y1 + shift + i);
                dc.LineTo(e.x2, e.y2 + shift + i);
            }
        }
        dc.SelectPen(old);
    }
}

void DisplayView::DrawButtons(plat::DC& dc) {
    // With a lever selected, a button is a candidate if no lever holds it and its rail has the
    // lever's direction; the others get the not-candidate colour. Without a selection the colour
    // tells free buttons from those with a route.
    const int selectedDir = IsRailIndex(selectedLever_) ? g_rails[selectedLever_].direction : 0;
    for (int k : buttonRails_) {
        const int b = g_rails[k].routeButton;
        if (!layout_.ButtonVisible(b)) continue;
        const RouteButton& rb = g_routeButtons[b];
        COLORREF c;
        if (!selectedLever_)
            c = Item(rb.lever != 0 ? kItemButtonRouteSet : kItemButtonFree);
        else
            c = Item(rb.lever == 0 && g_rails[k].direction == selectedDir ? kItemButtonCandidate : kItemButtonNotCandidate);
        ScreenPoint m = layout_.ButtonMark(b);
        DrawEllipse(m.x - 4, m.y - 4, m.x + 5, m.y + 5, kBlack, c, dc);
    }
}

void DisplayView::DrawLevers(plat::DC& dc) {
    for (int k : leverRails_) {
        const int l = g_rails[k].routeLever;
        if (!IsRouteLeverIndex(l)) continue;
        const RouteLever& L = g_routeLevers[l];
        if (layout_.LeverVisible(l)) {
            COLORREF c;
            if (selectedLever_)
                c = Item(k == selectedLever_ ? kItemLeverSelected : kItemLeverNotSelected);
            else if (L.controlMode == 1)
                c = Item(L.targetButton == L.setButton ? kItemLeverRestoreNormal : kItemLeverRestoreReverse);
            else if (L.controlMode == 2)
                c = Item(kItemLeverRequest);
            else
                c = Item(kItemLeverManual);
            // An upright handle means no route. With a route, or while selected, it leans 45
            // degrees (0.785 rad), to the left for direction 1 and to the right otherwise.
            const bool leans = k == selectedLever_ || LeverHasRoute(L);
            double angle = leans ? (L.direction == 1 ? 0.7853981634 : -0.7853981634) : 0.0;
            const double cs = std::cos(angle), sn = std::sin(angle);
            // The handle's half width and its length, turned by the angle and cut to whole pixels.
            // Direction 1 gives c2 = 1, s2 = -1, s12 = 8 and c12 = 8, so the far end lies about 8
            // pixels left of and above the mark; upright it is 12 above.
            const int c2 = static_cast<int>(2 * cs), s2 = static_cast<int>(-2 * sn);
            const int s12 = static_cast<int>(12 * sn), c12 = static_cast<int>(12 * cs);
            ScreenPoint m = layout_.LeverMark(l);
            const plat::Point poly[4] = {{m.x + c2, m.y + s2},
                                         {m.x - c2, m.y - s2},
                                         {m.x - s12 - c2, m.y - c12 - s2},
                                         {m.x + c2 - s12, m.y + s2 - c12}};
            DrawPolygon(poly, 4, kBlack, c, dc);
            DrawEllipse(m.x - 4, m.y - 4, m.x + 5, m.y + 5, kBlack, c, dc);
        }
        if (layout_.LeverButtonVisible(l)) {
            ScreenPoint m = layout_.LeverButtonMark(l);
            DrawEllipse(m.x - 5, m.y - 5, m.x + 6, m.y + 6, kWhite, TrackColourSpecial(k, 0), dc);
            // For direction 1 the stem and its cross bar lie to the right of the button, from 5 to
            // 10 pixels out, otherwise to the left.
            const int tail = L.direction == 1 ? 10 : -10;
            DrawLine(m.x + tail / 2, m.y, m.x + tail, m.y, kWhite, dc);
            DrawLine(m.x + tail, m.y - 5, m.x + tail, m.y + 5, kWhite, dc);
        }
    }
}

// Draws the labels in two passes. The first enters the label cells of all trains on a rail, so
// that in the second the test for crowding does not depend on which trains were drawn before.
void DisplayView::DrawTrains(plat::DC& dc) {
    layout_.ClearLabelGrid();
    for (int t = 1; IsTrainIndex(t); ++t)
        if (IsRailIndex(g_trains[t].headRail)) layout_.MarkLabelCells(t, layout_.TrainLabelPoint(t));

    if (routeTrain_) {
        ScreenLine e = layout_.RailEnds(g_trains[routeTrain_].headRail);
        ScreenPoint l = layout_.TrainLabelPoint(routeTrain_);
        if (e.x1 < e.x2) {
            DrawLine(e.x1, e.y1 + 2, l.x, l.y + 3, kWhite, dc);
            DrawLine(e.x1, e.y1 + 3, l.x, l.y + 4, kWhite, dc);
        } else {
            DrawLine(e.x1, e.y1 - 2, l.x, l.y - 1, kWhite, dc);
            DrawLine(e.x1, e.y1 - 1, l.x, l.y, kWhite, dc);
        }
    }
    text_.assign("　");
    const int h = dc.GetTextExtent(text_).cy + 1;
    const int boardTrain = board_ ? board_->GetTrain() : 0;
    const int editedDia = diaEdit_ ? diaEdit_->GetDia() : 0;
    const int routeWarning = g_mapSetting.RouteWarningDist;
    char status[16], delay[16], type[64], dest[64], number[40];
    for (int ti = 1; IsTrainIndex(ti); ++ti) {
        const Train& t = g_trains[ti];
        if (!IsRailIndex(t.headRail)) continue;
        const ScreenPoint lp = layout_.TrainLabelPoint(ti);
        // Looks for filled cells 50 pixels to the left over one text height. With h = 17 the
        // probes lie 17, 9 and 1 above the label point; the step is at least 1, so the loop
        // advances. A crowded label drops delay, type and destination and keeps status, number and
        // icon.
        bool crowded = false;
        for (int y = lp.y - h; y < lp.y && !crowded; y += std::max(h / 2, 1))
            crowded = layout_.LabelCell(lp.x - 50, y) != 0;

        // Status mark.
        const bool smart = options_.smartView != 0;
        const char* mark = "";
        COLORREF markColour = kWhite;
        // The first match wins, so a unit accident hides the other marks. Smart view uses one
        // character and leaves out the signal, route and electrification marks.
        if (t.unitAccident) {
            mark = smart ? "故" : "故障", markColour = kRed;
        } else if (t.departureOrder == 1 && t.state < 13) {
            mark = smart ? "発" : "発車", markColour = kGreen;
        } else if (t.departureOrder == 2 && t.state < 13) {
            mark = t.departureOffset > 0 ? (smart ? "延" : "延発") : (smart ? "早" : "早発");
            markColour = kGreen;
        } else if (t.order == 2 && t.suspendTarget == 0 && t.state == 9) {
            mark = smart ? "抑" : "抑止", markColour = kRed;
        } else if (t.order == 3 && t.state == 10) {
            mark = smart ? "通" : "通知", markColour = kBlue;
        } else if (!smart) {
            markColour = kOrange;
            if ((t.state == 17 && t.speed == 0) || t.state == 6)
                mark = "信号";
            else if (t.state == 7)
                mark = "進路";
            else if (t.state == 8)
                mark = "電化";
            else if (t.state >= 14 && t.diagram >= 1 && t.stopRail == 0 && t.stopDistance < routeWarning)
                mark = "進路";
        }
        plat::CopyText(status, mark);
        delay[0] = type[0] = dest[0] = '\0';
        // A negative diagram number takes its texts from the dia of the positive value, so -12
        // shows those of dia 12.
        const int d = std::abs(t.diagram);
        const bool atEnd = t.event && t.event->kind == DEV_END;
        if (!crowded) {
            // Whole minutes, rounded down: 59 seconds show nothing and 150 show 2. Smart view
            // shows the bare number, and only where there is no status mark.
            if (t.delay >= 60 && !atEnd) {
                if (!smart)
                    std::snprintf(delay, sizeof delay, "%d遅", t.delay / 60);
                else if (!status[0])
                    std::snprintf(delay, sizeof delay, "%d", t.delay / 60);
            }
            if (IsDiagramIndex(d)) {
                FormatTrainTypeName(type, sizeof type, d, options_.viewType, 1);
                FormatDestinationName(dest, sizeof dest, d, options_.viewFor, 1);
            }
        }
        const char* trainNumber = IsDiagramIndex(d) ? g_diagrams[d].trainNumber : "";
        if (t.direction == 1)
            plat::FormatText(number, sizeof number, "←%s", trainNumber);
        else if (t.direction == 2)
            plat::FormatText(number, sizeof number, "%s→", trainNumber);
        else
            plat::CopyText(number, trainNumber);
        COLORREF numberColour = TrainStateText(t, kWhite, &stateText_, options_.trackView != 0);
        COLORREF destColour = kWhite;
        COLORREF typeColour = kWhite;
        if (IsDiagramIndex(d)) {
            const int dt = g_diagrams[d].dType;
            if (dt >= 0 && dt < kDTypeSlots && g_dTypes[dt].lineStyle.colour != 0) typeColour = g_dTypes[dt].lineStyle.colour;
        }
        // While a dia is edited, number and destination turn green for a train running it and grey
        // for the others; the type keeps its colour.
        if (IsDiagramIndex(editedDia)) numberColour = destColour = t.diagram == editedDia ? kGreen : kGrey;

        int iconW = 0, iconH = 0;
        const plat::Bitmap* icon = nullptr;
        if (IsUnitIndex(t.firstUnit)) {
            const int s = g_units[t.firstUnit].series;
            if (s >= 1 && s < kSeriesMax) {
                iconW = g_series[s].iconWidth;
                iconH = g_series[s].iconHeight;
                icon = static_cast<const plat::Bitmap*>(g_series[s].icon.handle);
            }
        }
        const bool drawIcon = options_.viewImage16 && icon && !icon->IsNull();
        const char* pieces[5] = {status, delay, type, dest, number};
        int widths[5];
        int sum = 0;
        for (int i = 0; i < 5; ++i) {
            text_.assign(pieces[i]);
            widths[i] = pieces[i][0] ? dc.GetTextExtent(text_).cx : 0;
            sum += widths[i];
        }
        text_.assign(number);
        const int numberHeight = dc.GetTextExtent(text_).cy;
        // Centres the row on the label point: with texts of 60 and an icon of 16 it starts 42
        // pixels to the left.
        int x = lp.x - (sum + iconW + 8) / 2;
        dc.SetTextAlign(plat::TA_LEFT | plat::TA_BOTTOM);
        int numberX = x;
        auto piece = [&](int i, COLORREF c) {
            // Where the number lands depends on the direction, so its position is noted here for
            // the highlight frames drawn afterwards.
            if (i == 4) numberX = x;
            if (pieces[i][0]) {
                dc.SetTextColor(c);
                TextAt(dc, x, lp.y, pieces[i]);
            }
            x += widths[i] + 2;
        };
        auto iconPiece = [&] {
            if (drawIcon) dc.BitBlt(x, lp.y - iconH, iconW, iconH, *icon, 0, 0);
            x += iconW + 2;
        };
        // The number stands at the end its arrow points to: on the left for direction 1, where
        // status and delay move to the right end, and on the right otherwise. Type and destination
        // keep their order.
        if (t.direction != 1) {
            piece(0, markColour);
            piece(1, kMagenta);
            piece(2, typeColour);
            piece(3, destColour);
            iconPiece();
            piece(4, numberColour);
        } else {
            piece(4, numberColour);
            iconPiece();
            piece(2, typeColour);
            piece(3, destColour);
            piece(1, kMagenta);
            piece(0, markColour);
        }
        auto highlight = [&](int item) {
            if (!lineStyles_) return;
            DrawLineStyleRect(lineStyles_[item], numberX - 1, lp.y - numberHeight - 1, numberX + widths[4] + 1, lp.y, dc);
        };
        if (options_.boardView && boardTrain == ti) highlight(kItemBoardHighlight);
        if (options_.flatteryView && followedTrain_ == ti) highlight(kItemFollowHighlight);
        dc.SetTextAlign(plat::TA_CENTER | plat::TA_TOP);
        DrawRectangle(lp.x - 2, lp.y, lp.x + 3, lp.y + 4, kWhite, kWhite, dc);
        bool crowdedBelow = false;
        // Three probes, at 0, 7 and 14 pixels below the label point; a filled cell at one of them
        // suppresses the status label.
        for (int y = lp.y; y < lp.y + 15 && !crowdedBelow; y += 7) crowdedBelow = layout_.LabelCell(lp.x - 30, y) != 0;
        if (!crowdedBelow && !options_.trackView) {
            dc.SetTextColor(kWhite);
            dc.SetTextAlign(plat::TA_LEFT | plat::TA_TOP);  // the label centres itself
            DrawTrainStatusLabelDefault(lp.x, lp.y + 5, t, dc);
        }
    }
    dc.SetTextAlign(plat::TA_LEFT | plat::TA_TOP);
}
