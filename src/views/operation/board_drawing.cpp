// The board window's picture of its followed train: header, photo, identity, place, stop target,
// mode and load, the speed meter, gradient and curve, the rest of the timetable and the
// announcement line.
#include <algorithm>
#include <cstdlib>

#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/train.h"
#include "model/time_texts.h"
#include "platform/text/cp932.h"
#include "services/run_state.h"
#include "services/texts.h"
#include "sim/braking.h"
#include "sim/train_texts.h"
#include "views/operation/board_window.h"
#include "views/operation/train_labels.h"

namespace views {

// Paints the followed train from top to bottom in one pass, with y as the running cursor: each
// section draws at y and moves it down by what it used, so sections that are switched off close
// up. Draw is the guard around DrawBoard, which does the layout and calls DrawMeter for the dial.
// The picture is built from the global train, rail, series and diagram tables, and the
// announcement line is pinned to the bottom edge, independent of y.
void BoardWindow::Draw(plat::DC& dc) {
    if (g_trainCount <= 0 || !drawingAllowed_ || !g_timerEnabled || !GetTrain()) return;
    // Both switches stay off while the board is painted, so a nested Draw returns at the guard
    // above. They must be put back on every way out: a return added in between would leave the
    // board blank and g_timerEnabled at 0.
    const int savedTimer = g_timerEnabled;
    g_timerEnabled = 0;
    drawingAllowed_ = false;
    DrawBoard(dc);
    drawingAllowed_ = true;
    g_timerEnabled = savedTimer;
}

// Returns the y below the speed label rather than a height, so the caller assigns it instead of
// adding it.
int BoardWindow::DrawMeter(plat::DC& dc, int cx, int y, int train) {
    DrawRoundMeter(cx, y + 40, 40, g_trains[train], dc);
    dc.SetTextColor(kBlack);
    return DrawTrainStatusLabelDefault(cx, y + 82, g_trains[train], dc).y + 2;
}

void BoardWindow::DrawBoard(plat::DC& dc) {
    const int train = GetTrain();
    const Train& t = g_trains[train];
    const WindowTextScope scope(dc, fontHeight_);
    const int W = ClientWidth(), H = ClientHeight();
    // Left margin that centres a column 150 pixels wide: W = 250 gives 50, while W = 120 would
    // give -15 and is held at 2.
    const int m = std::max((W - 150) / 2, 2);
    // t.diagram can carry a sign; the table lookups below need the plain number.
    const int d = std::abs(t.diagram);
    const bool onTimetable = IsOnTimetable(train);
    const bool parked = !onTimetable;
    const int rowH = dc.GetTextExtent("　").cy;
    const int series = IsUnitIndex(t.firstUnit) ? g_units[t.firstUnit].series : 0;
    const bool seriesOk = IsSeriesIndex(series);
    // Returns where the value has to start: the right edge of the caption, or x unchanged when
    // captions are off, so the value moves into the caption's place.
    auto label = [&](int x, int y, const char* text) -> int {
        if (!flags_.explanation) return x;
        return DrawColouredText(dc, x, y, plat::Format("%s:", text), kGrey).right;
    };

    // 1. header
    const std::string header = plat::Format("%s編成 %s %d両", t.displayName, seriesOk ? g_series[series].name : "",
                                            t.carCount);
    const plat::Size hs = dc.GetTextExtent(header);
    dc.TextOut(std::max(m, (W - hs.cx) / 2), 2, header);
    int y = hs.cy + 4;
    // 2. photo
    if (flags_.picture && seriesOk && g_series[series].image[0]) {
        BlitSeriesImage(series, m, y, dc);
        y += 102;
    }
    // 3. identity
    {
        const int x = label(m, y, TextNum());
        const Extent e = DrawDiagramIdentity(dc, x, y, d, parked);
        // Advances by at least one text row, even when the identity drawn is lower than that.
        y = std::max(e.bottom, y + rowH) + 2;
    }
    // 4. place
    {
        int x = label(m, y, TextState());
        x = DrawColouredText(dc, x, y, IsRailIndex(t.headRail) ? g_rails[t.headRail].name : "", kBlack).right;
        std::string state;
        const Colour c = TrainStateText(t, kBlack, &state, true);
        DrawColouredText(dc, x + 4, y, state, c);
        y += rowH + 2;
    }
    // 5. stop target
    const std::string distance = StopDistanceText(t.stopDistance, t.stopDistanceFine);
    // On the timetable with an event still ahead: the train label, if the detailed timetable is
    // off, then distance and time.
    if (onTimetable && t.event && t.event->kind != DEV_END) {
        if (!flags_.diaGram) {
            dc.SetTextColor(kBlack);
            y += DrawTrainLabel(m, y, t, true, dc).cy + 2;
        }
        int x = m;
        if (t.stopRail) {
            x = label(x, y, TextDist());
            x = DrawColouredText(dc, x, y, distance, kBlack).right;
        } else {
            x = DrawColouredText(dc, x, y, "進路不定", kOrange).right;
        }
        DrawTrainTimeLabel(x + 4, y, t, dc);
        y += rowH + 2;
    } else if (onTimetable) {
        // Nothing is left to stop for, but the rows the branch above would use stay empty, so the
        // sections below keep roughly their place when the timetable ends.
        y += (rowH + 2) * (flags_.diaGram ? 1 : 2);
    } else if (t.stopRail) {
        int x = DrawColouredText(dc, m, y, IsRailIndex(t.stopRail) ? g_rails[t.stopRail].name : "", kGrey).right;
        x = label(x + 4, y, TextDist());
        DrawColouredText(dc, x, y, distance, kBlack);
        y += rowH + 2;
    } else {
        DrawColouredText(dc, m, y, "進路不定", kOrange);
        y += rowH + 2;
    }
    // 6. mode, speed, load
    {
        char mode[128];
        const plat::COLORREF c = TrainModeText(mode, sizeof mode, train);
        int x = DrawColouredText(dc, m, y, mode, c).right + 4;
        if (!flags_.meter) {
            // Centred 24 pixels on: half the label of three-digit speeds at the middle font. A
            // wider label (a larger font) moves right as far as it must not to cover the mode.
            dc.SetTextColor(kBlack);
            const int half = (TrainStatusLabelSize(t, dc).cx + 1) / 2;
            x = DrawTrainStatusLabelDefault(x + std::max(24, half), y, t, dc).x + 4;
        }
        DrawColouredText(dc, x, y, plat::Format("%3d%%", t.loadPercent), kBlack);
        y += rowH + 2;
    }
    // 7. next operation
    auto nextOperation = [&](int x, int yy, int dia) {
        // Draws one row and returns the following diagram number for the walk in section 10; y is
        // left to the caller. An invalid dia gives 0.
        x = label(x, yy, TextTurnState());
        const int next = IsDiagramIndex(dia) ? g_diagrams[dia].nextDiagram : 0;
        if (IsDiagramIndex(next)) DrawDiagramIdentity(dc, x, yy, next, parked);
        else DrawColouredText(dc, x, yy, "次運用なし", kGrey);
        return next;
    };
    // With the detailed timetable on, section 10 draws this row after each diagram instead.
    if (!flags_.diaGram) {
        nextOperation(m, y, d);
        y += rowH + 2;
    }
    // 8. meter
    if (flags_.meter) {
        // The dial moves 19 pixels left to make room for the track image and limit at its right.
        const int cx = W / 2 - (g_mapSetting.SafetyDevice == 1 ? 19 : 0);
        const int bottom = DrawMeter(dc, cx, y, train);
        if (g_mapSetting.SafetyDevice == 1) {
            if (t.cabSpeedValid) BlitTrackImage(t.headRail, cx + 46, y + 2, dc);
            const int limit = SpeedLimitAt(train);
            // A limit equal to the map's maximum speed is no restriction here and is not written.
            if (limit != g_mapSetting.MaxSpeed) {
                // Centred on the image's left edge, as every text of the meter is centred.
                const std::string text = plat::Format("制%d", limit);
                DrawColouredText(dc, cx + 46 - dc.GetTextExtent(text).cx / 2, y + 2 + 66, text, kBlack);
            }
        }
        y = bottom + 2;
    }
    // 9. gradient and curve
    if (g_mapSetting.UseCharacteristic && t.characteristic) {
        const int g = GradientAt(train), c = CurveAt(train);
        // The sign selects the word and the number is shown positive: -25 becomes 下：25‰. Zero
        // gives an empty text, but the row is still used up.
        const std::string gt = g > 0 ? plat::Format("上：%d‰", g) : g < 0 ? plat::Format("下：%d‰", -g) : "";
        const std::string ct = c > 0 ? plat::Format("右：%dm", c) : c < 0 ? plat::Format("左：%dm", -c) : "";
        const std::string text = plat::Format("%s　%s", gt.c_str(), ct.c_str());
        dc.SetTextColor(kBlack);
        dc.TextOut(W / 2 - dc.GetTextExtent(text).cx / 2, y, text);
        y += rowH + 2;
    }
    // 10. timetable detail
    if (flags_.diaGram && onTimetable) {
        int dia = d;
        // Once the simulation has started the list begins at the train's current event, so passed
        // stops drop out; before that it shows the diagram from its first event.
        const DEvent* e = g_simStarted ? t.event : (IsDiagramIndex(d) ? FirstDEvent(g_diagrams[d].events) : nullptr);
        bool first = true;
        int walked = 0;
        // Next-diagram links may form a ring, so walked ends the loop after at most g_diagramCount
        // + 1 diagrams. The H - 30 limit keeps the rows clear of the announcement line.
        while (dia > 0 && y < H - 30 && walked++ <= g_diagramCount) {
            for (; e && e->kind != DEV_END && y < H - 30; ++e) {
                // Skipped before first is cleared, so the blue highlight goes to the first row
                // really drawn.
                if (e->kind == DEV_POINT_BRANCH || e->kind == DEV_POINT_PASSAGE || e->kind == DEV_ADJUSTMENT) continue;
                const int x = DrawColouredText(dc, m, y, IsRailIndex(e->rail) ? g_rails[e->rail].name : "",
                                               first ? kBlue : kBlack)
                                  .right;
                first = false;
                std::string time;
                if (e->kind == DEV_DEPARTURE) time = FormatClock(e->time, 1) + TextDe();
                else if (e->kind == DEV_OPERATIONAL_STOP) time = FormatClock(e->time, 1) + TextDeOperational();
                else if (e->kind == DEV_ARRIVAL) time = FormatClock(e->time, 1) + TextAr();
                else if (e->kind == DEV_PASS) time = "　　↓　　";
                else time = "　　　　　";
                DrawColouredText(dc, x + 4, y, time, kBlack);
                y += rowH + 2;
            }
            // The inner loop also ends when the space runs out; without this the next operation
            // would be drawn in the middle of an unfinished diagram.
            if (y >= H - 30) break;
            y += 4;
            const int next = nextOperation(m, y, dia);
            y += rowH + 2;
            dia = next;
            e = IsDiagramIndex(dia) ? FirstDEvent(g_diagrams[dia].events) : nullptr;
        }
    }
    // 11. announcement line
    dc.SetTextAlign(plat::TA_LEFT | plat::TA_BOTTOM);
    dc.SetTextColor(kWhite);
    dc.SetBkColor(kBlack);
    dc.SetBkMode(plat::OPAQUE);
    // In opaque mode the spaces paint the black bar on which the text then runs.
    dc.TextOut(m, H - 2, std::string(40, ' '));
    // The ticker advances as part of painting, before ticker_.x is read, so its pace follows how
    // often the board is redrawn.
    AdvanceTicker(ticker_, W, dc.GetTextExtent(ticker_.shown).cx);
    dc.TextOut(m + ticker_.x, H - 2, ticker_.shown);
}

}  // namespace views
