/*
 * Paints the timetable on a drawing surface. LayoutTimetable measures the layout in the device's
 * font, then DrawTimetableSections goes through the down and up sections and has a BandPainter
 * draw them band by band. The current place, first column and count of rows already passed live in
 * the TimetableLayout, so bands must be drawn in order, each from the bandY the one before left.
 * Draw writes the station labels and Column the trains; both walk the same station list with the
 * same row tests, which keeps times level with their labels. Hit maps are filled only when not
 * printing.
 */
#include "views/dia/timetable_drawing.h"

#include <algorithm>
#include <cstring>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/dmode.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/route_search.h"
#include "model/settings.h"
#include "model/target.h"
#include "platform/text/cp932.h"
#include "platform/ui/dc.h"
#include "platform/ui/print.h"
#include "platform/ui/resource.h"
#include "resources/resource_ids.h"
#include "views/common/draw_helpers.h"
#include "views/common/line_style_ui.h"

namespace views {

namespace {

constexpr plat::COLORREF kWhite = plat::RGB(255, 255, 255);
constexpr plat::COLORREF kBlack = plat::RGB(0, 0, 0);
constexpr plat::COLORREF kGrey = plat::RGB(128, 128, 128);
constexpr plat::COLORREF kSilver = plat::RGB(192, 192, 192);

void Line(plat::DC& dc, int x1, int y1, int x2, int y2, plat::COLORREF c) {
    dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, c));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

// The pen takes the fill colour as well, since Rectangle outlines with the selected pen and would
// otherwise leave a border in the colour of the last line drawn.
void Fill(plat::DC& dc, int l, int t, int r, int b, plat::COLORREF c) {
    dc.SelectPen(plat::Pen(plat::PS_SOLID, 1, c));
    dc.SelectBrush(plat::Brush(c));
    dc.Rectangle(l, t, r, b);
}

void Text(plat::DC& dc, int x, int y, unsigned align, plat::COLORREF c, const std::string& s) {
    dc.SetTextAlign(align);
    dc.SetTextColor(c);
    dc.TextOut(x, y, s);
}

// A dType outside the table gives black, so g_dTypes is not indexed out of range.
plat::COLORREF TypeColour(const Diagram& d) {
    return d.dType >= 0 && d.dType < kDTypeSlots ? g_dTypes[d.dType].lineStyle.colour : kBlack;
}

// In vertical writing the long vowel mark and the parentheses have to be turned, unlike other
// characters.
bool IsRotated(const std::string& ch) { return ch == "ー" || ch == "（" || ch == "）"; }

// One character of vertical writing, its top at y.
void VerticalChar(plat::DC& dc, const FontSpec& font, int x, int y, plat::COLORREF c, const std::string& ch) {
    // Set before the branch because DrawRotatedText is given no colour of its own.
    dc.SetTextColor(c);
    if (IsRotated(ch)) {
        const plat::Size s = dc.GetTextExtent(ch);
        DrawRotatedText(font, x + s.cx / 2, y + s.cy / 2, ch, dc);
        return;
    }
    Text(dc, x, y, plat::TA_CENTER | plat::TA_TOP, c, ch);
}

// The characters of a text, a double-byte character as one.
std::vector<std::string> Characters(const char* s) {
    std::vector<std::string> out;
    for (const char* p = s; *p;) {
        // A lead byte with nothing after it counts as one byte, so p cannot step over the
        // terminating zero.
        const int n = plat::IsLeadByte(static_cast<unsigned char>(*p)) && p[1] ? 2 : 1;
        out.emplace_back(p, static_cast<std::size_t>(n));
        p += n;
    }
    return out;
}

// Holds references only, so the layout, surface and paint settings must outlive it. The layout is
// not const because Draw moves bandY and records hits in it.
class BandPainter {
public:
    BandPainter(TimetableLayout& l, plat::DC& dc, const TimetablePaint& p) : L(l), dc(dc), P(p) {}

    void Draw(int section, bool ascending, int b);

private:
    void Column(int dia, int x0, int titleHeight, int bandBottom, const std::vector<int>& list, int last);
    void Nickname(const Diagram& d, int x0, int y);

    TimetableLayout& L;
    plat::DC& dc;
    const TimetablePaint& P;
};

// Draws one band and moves bandY to its lower edge. The section picks the trains, while ascending
// picks the station order, as either section can run through the list either way. The band number
// b, counted from 1, is used only in the title.
void BandPainter::Draw(int section, bool ascending, int b) {
    const int sectionDias = section == kSectionDown ? L.downDias : L.upDias;
    const int columns = std::min(sectionDias - L.columnCounter, L.columnsPerBand);
    const int stationRows = ascending ? L.downStationRows : L.upStationRows;
    int u = stationRows;
    // Takes off the rows of this band that are scrolled away; rowCounter holds the rows of the
    // bands before it. With 12 station rows, rowCounter 0 and scrollRow 5, 7 rows are left; with
    // rowCounter 20 the whole band remains.
    if (L.scrollRow > 0 && L.scrollRow > L.rowCounter) u -= L.scrollRow - L.rowCounter;
    const int visible = std::max(0, std::min(u, (L.areaBottom - L.headerHeight - L.bandY) / L.rowHeight));
    const int bandRight = L.bandX + L.stationColumnWidth + columns * L.columnWidth;
    int rowsBottom = L.bandY + L.headerHeight + visible * L.rowHeight;
    // A negative u means the scroll has gone past the station rows into the remarks. With 12 rows,
    // scrollRow 15 and a longest remark of 8, u is -3 and visible 0, so at most 5 remark lines are
    // left, or fewer if the area ends sooner.
    const int remarkLines = std::min((L.areaBottom - L.smallGap - L.innerGap - rowsBottom) / L.textHeight,
                                     L.longestRemark + u - visible);
    if (remarkLines > 0) rowsBottom += L.smallGap + remarkLines * L.textHeight + 2 * L.innerGap;
    // Nothing of the band shows, so bandY stays where it is and the next band takes this place.
    if (columns <= 0 || (visible <= 0 && remarkLines <= 0)) return;
    const int bandBottom = rowsBottom + L.smallGap;
    dc.SetBkMode(plat::TRANSPARENT);
    const int titleHeight = L.flags.title ? L.rowHeight : 0;
    if (!L.printing) {
        Fill(dc, L.areaLeft, L.bandY + titleHeight, bandRight, L.bandY + L.headerHeight, kSilver);
        Fill(dc, L.areaLeft, L.bandY + titleHeight, L.bandX + L.stationColumnWidth + 1, bandBottom, kSilver);
    }
    Line(dc, L.areaLeft, L.bandY + L.headerHeight, bandRight, L.bandY + L.headerHeight, kGrey);
    Line(dc, L.areaLeft, L.bandY + titleHeight, bandRight, L.bandY + titleHeight, kBlack);
    if (L.flags.title) {
        const char* dir = section == kSectionDown ? "下り" : "上り";
        // On screen with xAxis set a section is one sideways scrolling band, so a band number and
        // total would say nothing.
        const std::string title =
            L.flags.xAxis && !L.printing
                ? plat::Format("%s　%s", g_diaSetting.DiaTitle, dir)
                : plat::Format("%s　%s　%d／%d", g_diaSetting.DiaTitle, dir, b,
                               section == kSectionDown ? L.downBands : L.upBands);
        Text(dc, L.bandX, L.bandY + L.innerGap + L.smallGap, plat::TA_LEFT | plat::TA_TOP, kBlack, title);
    }
    // Station rows.
    const std::vector<int>& list = ascending ? L.ascending : L.descending;
    const int last = ascending ? L.lastAscending : L.lastDescending;
    const int right = L.bandX + L.stationColumnWidth;
    const int x = L.bandX + L.smallGap;
    int y = L.bandY + L.headerHeight + L.smallGap + L.innerGap;
    // Counts rows across bands. Rows below scrollRow raise the counter without moving y, which is
    // how scrolled rows disappear; Column repeats this count exactly.
    int counter = L.rowCounter;
    // Records the station and row kind for each pixel line of the row, with index 0 for the down
    // section and 1 for up. The loop bounds keep rows partly outside the picture within the map.
    auto mark = [&](int t, int kind) {
        if (L.printing) return;
        auto& tm = L.rowTarget[section == kSectionUp];
        auto& km = L.rowKind[section == kSectionUp];
        for (int py = std::max(0, y); py < y + L.rowHeight && py < static_cast<int>(tm.size()); ++py) {
            tm[static_cast<std::size_t>(py)] = t;
            km[static_cast<std::size_t>(py)] = kind;
        }
    };
    // The line starts at the left edge of the row label, not of the band, so it does not cross the
    // station name, which is centred over all the station's rows.
    auto rule = [&](const char* label) {
        const int w = dc.GetTextExtent(label).cx;
        Line(dc, right - w, y - L.innerGap - L.smallGap, bandRight, y - L.innerGap - L.smallGap, kGrey);
    };
    for (int t : list) {
        if (!t || y >= bandBottom) continue;
        int d = 0;
        if (L.ShowsArrivalRow(t, last)) {
            // No test of y is needed here because the loop's head has just made it; the two rows
            // below test again, as y may have moved since.
            if (counter >= L.scrollRow) {
                Text(dc, right, y, plat::TA_RIGHT | plat::TA_TOP, kBlack, "着");
                mark(t, kRowArrival);
                y += L.rowHeight;
                rule("着");
                ++d;
            }
            ++counter;
        }
        if (g_targets[t].trackSeparator) {
            if (counter >= L.scrollRow && y < bandBottom) {
                // Needed when the station has no arrival row above; after one it only repeats the
                // same line.
                rule("番");
                Text(dc, right, y, plat::TA_RIGHT | plat::TA_TOP, kBlack, "番");
                mark(t, kRowTrack);
                y += L.rowHeight;
                rule("番");
                ++d;
            }
            ++counter;
        }
        if (L.ShowsDepartureRow(t, last)) {
            if (counter >= L.scrollRow && y < bandBottom) {
                Text(dc, right, y, plat::TA_RIGHT | plat::TA_TOP, kBlack, "発");
                mark(t, kRowDeparture);
                y += L.rowHeight;
                ++d;
            }
            ++counter;
        }
        // Here d is the number of rows drawn, so the name is centred on the visible ones. With a
        // row height of 20, one row puts it 20 above y, on that row, and three put it 40 above, on
        // the middle row.
        if (d > 0)
            Text(dc, x, y - (d + 1) * L.rowHeight / 2, plat::TA_LEFT | plat::TA_TOP, kBlack, g_targets[t].shortName);
    }
    if (y < bandBottom) Line(dc, L.bandX, y - L.innerGap - L.smallGap, bandRight, y - L.innerGap - L.smallGap, kGrey);
    // Columns.
    int x0 = L.bandX + L.stationColumnWidth + 1 + L.columnWidth / 2;
    int c = 0;
    for (int dia : L.serial) {
        // The centre of a column after the last one lies beyond bandRight, so this ends the band
        // after its own columns.
        if (x0 > bandRight) break;
        if (!L.IsShownInSection(dia, section)) continue;
        // Skips the trains already drawn in earlier bands or scrolled off to the left: with
        // columnCounter 10 the eleventh shown train comes first.
        if (++c > L.columnCounter) {
            Column(dia, x0, titleHeight, bandBottom, list, last);
            x0 += L.columnWidth;
        }
    }
    // Grid and frame.
    for (int gx = right; gx <= bandRight; gx += L.columnWidth) Line(dc, gx, L.bandY + titleHeight, gx, bandBottom, kGrey);
    Line(dc, L.areaLeft, bandBottom, bandRight, bandBottom, kBlack);
    Line(dc, L.areaLeft, L.bandY + titleHeight, L.areaLeft, bandBottom, kBlack);
    Line(dc, bandRight, L.bandY + titleHeight, bandRight, bandBottom, kBlack);
    if (!L.printing) L.bands.push_back(TimetableBandHit{section, L.bandY, bandBottom, L.columnCounter, columns});
    L.bandY = bandBottom;
}

// Writes the nickname downwards, in two lines when it is too long for one, the right line first. A
// car number adds two places, one for the digits and one for the character after them; 0 means no
// number.
void BandPainter::Nickname(const Diagram& d, int x0, int y) {
    std::vector<std::string> chars = Characters(d.nickname);
    const int n = static_cast<int>(chars.size()) + (d.carNumber ? 2 : 0);
    const int offset = dc.GetTextExtent("　").cx / 2 + L.innerGap;
    const bool two = n > L.nicknameLines;
    const int xs[2] = {two ? x0 + offset : x0, x0 - offset};
    const plat::COLORREF colour = TypeColour(d);
    int written = 0;
    // With nicknameLines 6, place 5 is the last of the right line and place 6 the top of the left
    // one.
    auto at = [&](int i) { return plat::Point{xs[i / L.nicknameLines > 0 ? 1 : 0], y + (i % L.nicknameLines) * L.textHeight}; };
    for (const std::string& ch : chars) {
        const plat::Point p = at(written++);
        VerticalChar(dc, *P.font, p.x, p.y, colour, ch);
    }
    if (d.carNumber) {
        // Keeps the number and its suffix in one line. With nicknameLines 6 and five characters,
        // only place 5 is free on the right, so the number moves to place 6 and the suffix to 7.
        if (written == L.nicknameLines - 1) written = L.nicknameLines;
        const plat::Point p = at(written++);
        Text(dc, p.x, p.y, plat::TA_CENTER | plat::TA_TOP, colour, plat::Format("%d", d.carNumber));
        const plat::Point q = at(written);
        Text(dc, q.x, q.y, plat::TA_CENTER | plat::TA_TOP, colour, "号");
    }
}

// Draws one train: heading texts, a cell for each visible row, then the remarks. Its y and counter
// must advance under the same conditions as the labels in Draw, so a change to a row test belongs
// in both.
void BandPainter::Column(int dia, int x0, int titleHeight, int bandBottom, const std::vector<int>& list, int last) {
    Diagram& D = g_diagrams[dia];
    const TimetableDiaFlags& f = L.dias[static_cast<std::size_t>(dia)];
    const plat::COLORREF type = TypeColour(D);
    int y = L.bandY + titleHeight + L.innerGap + L.smallGap;
    const unsigned centre = plat::TA_CENTER | plat::TA_TOP;
    if (L.flags.trainName) {
        Text(dc, x0, y, centre, type, D.trainNumber);
        y += L.rowHeight;
    }
    if (L.flags.type) {
        if (D.dType >= 0 && D.dType < kDTypeSlots) Text(dc, x0, y, centre, type, g_dTypes[D.dType].shortName);
        // Moves on even without a valid type, so the destination keeps its row.
        y += L.rowHeight;
    }
    if (L.flags.forName) {
        Text(dc, x0, y, centre, type, D.destText);
        y += L.rowHeight;
    }
    if (L.flags.nickName) Nickname(D, x0, y);
    // Restarts below the header whatever the heading texts used, level with the first station
    // label.
    y = L.bandY + L.headerHeight + L.smallGap + L.innerGap;
    int counter = L.rowCounter;
    bool started = false, ended = false, boarded = false, alighted = false;
    const int kind = FirstArrivalKind(D);
    const LineStyle* st = P.styles;
    const bool selected = !L.printing && dia == P.selectedDia;
    auto cell = [&](plat::COLORREF colour) {
        // White stands for no highlight and is not painted, so a style set to white shows nothing
        // either.
        if (colour == kWhite) return;
        Fill(dc, x0 - L.columnWidth / 2, y - L.innerGap, x0 + L.columnWidth / 2, y + L.rowHeight - L.innerGap - L.smallGap,
             colour);
    };
    for (int t : list) {
        if (!t || y >= bandBottom) continue;
        DEvent* e = EventAtTarget(D, t);
        if (e && e == f.first) started = true;
        // Set before the cells are made, so the "between stations" marks stop at the last event's
        // own station.
        if (e && e == f.last) ended = true;
        if (t == D.searchWords[kSearchBegin]) boarded = true;
        std::string arr = "･･", dep = "･･";
        plat::COLORREF arrColour = kGrey, trackColour = kGrey, depColour = kGrey;
        const DEvent* trackEvent = e;
        const Target& T = g_targets[t];
        // A departure without an arrival event gets an estimated arrival, the departure less the
        // stop time for that rail: leaving at 10:05:00 with a stop time of 30 seconds gives
        // 10:04:30. At the train's first place no arrival is shown.
        if (e && e->kind == DEV_DEPARTURE) {
            trackColour = type;
            const bool first = IsAtFirstPlaceOfDiagram(e, &D);
            const std::string estimate = L.FormatTime(e->time - LookupStopTime(g_stopTimes, t, e->rail, 0));
            if (T.timeDisplay == 1) {
                if (!first) arr = estimate, arrColour = type;
                dep = L.FormatTime(e->time), depColour = type;
            } else if (t == last) {
                if (!first) arr = estimate, arrColour = type;
            } else {
                dep = L.FormatTime(e->time), depColour = type;
            }
        } else if (e && e->kind == DEV_ARRIVAL) {
            trackColour = type;
            arr = L.FormatTime(e->time), arrColour = type;
            const DEvent* d = FindDepartureEvent(e, true);
            if (T.timeDisplay == 1) {
                if (d) dep = L.FormatTime(d->time), depColour = type;
            } else {
                // Where the station does not show both times, a train that goes no further shows
                // its arrival time in the departure row.
                dep = L.FormatTime(d ? d->time : e->time), depColour = type;
            }
            // The track row then names the platform the train leaves from, should it differ from
            // the one it arrived at.
            if (d) trackEvent = d;
        } else if (e && e->kind == DEV_PASS) {
            arrColour = type;
            if (!L.flags.pass) {
                arr = dep = "ﾚ";
                depColour = type;
            } else {
                // The passing time keeps the grey depColour, which sets it apart from the times of
                // real stops.
                arr = "ﾚ";
                dep = L.FormatTime(e->time);
            }
        } else if (started && !ended) {
            // The train is under way but has no event at this station.
            dep = "||";
        }
        plat::COLORREF background = kWhite;
        if (selected && P.selectedTarget == 0) background = st[0].colour;
        // The first arrival colour replaces that of a selected column between the search's begin
        // and end stations; a single selected cell overrides both in bg.
        if (boarded && !alighted) {
            if (kind == kSearchDirect) background = st[1].colour;
            else if (kind == kSearchLastLeg || kind == kSearchEarlierLeg) background = st[2].colour;
        }
        auto bg = [&](int rowKind) {
            cell(selected && P.selectedTarget == t && P.selectedRowKind == rowKind ? st[0].colour : background);
        };
        if (L.ShowsArrivalRow(t, last)) {
            if (counter >= L.scrollRow) {
                bg(kRowArrival);
                Text(dc, x0, y, centre, arrColour, arr);
                y += L.rowHeight;
            }
            ++counter;
        }
        // The background for this station is already chosen, so the end station stays coloured in
        // all its rows and the next one is the first without.
        if (t == D.searchWords[kSearchEnd]) alighted = true;
        if (T.trackSeparator) {
            if (counter >= L.scrollRow && y < bandBottom) {
                bg(kRowTrack);
                std::string track = started && !ended ? "X" : "･･";
                // Without an event the loop ends at once and the mark stays. There is no break, so
                // if several platforms match the rail, the last one gives the name.
                for (int i = 0; trackEvent && i < T.platformCount && T.platforms; ++i)
                    if (T.platforms[i].railA == trackEvent->rail || T.platforms[i].railB == trackEvent->rail)
                        track = T.platforms[i].shortName;
                Text(dc, x0, y, centre, trackColour, track);
                y += L.rowHeight;
            }
            ++counter;
        }
        if (L.ShowsDepartureRow(t, last)) {
            if (counter >= L.scrollRow && y < bandBottom) {
                bg(kRowDeparture);
                Text(dc, x0, y, centre, depColour, dep);
                y += L.rowHeight;
            }
            ++counter;
        }
    }
    if (L.flags.remark && D.remarks[0]) {
        y += L.innerGap;
        for (const std::string& ch : Characters(D.remarks)) {
            // Remark characters count as rows and scroll on from the stations; one that would
            // cross the lower edge is left out whole.
            if (counter >= L.scrollRow && y + L.textHeight <= bandBottom) {
                VerticalChar(dc, *P.font, x0, y, type, ch);
                y += L.textHeight;
            }
            ++counter;
        }
    }
}

}  // namespace

// The array needs room for three styles, and their order is fixed: the drawing and the station
// pages read them by index.
void DefaultTimetableStyles(LineStyle* styles) {
    const struct {
        int pen;
        plat::COLORREF colour;
        const char* name;
    } kStyles[3] = {{0, plat::RGB(192, 192, 192), "選択ダイヤ"},
                    {0, plat::RGB(135, 206, 235), "先着列車－直通"},
                    {2, plat::RGB(255, 182, 193), "先着列車－乗換"}};
    for (int i = 0; i < 3; ++i) {
        styles[i].id = i;
        styles[i].ForLine = 0;
        styles[i].nPenStyle = kStyles[i].pen;
        styles[i].nPointWidth = 250;
        styles[i].colour = kStyles[i].colour;
        plat::CopyText(styles[i].ItemName, kStyles[i].name);
    }
}

void LayoutTimetable(TimetableLayout& layout, plat::DC& dc, FontSpec& font) {
    const int dpi = dc.GetDeviceCaps(plat::LOGPIXELSY);
    // Written back to the caller's font, which the drawing then uses, so this must run for each
    // device before drawing on it. A size of 9 points gives -12 at 96 dpi and -75 at 600; the
    // minus sign asks for character height rather than cell height.
    font.Height = -plat::MulDiv(font.PointSize, dpi, 72);
    plat::Font f;
    CreateFontFromSpec(&f, font, false, 0, 0, 0);
    const plat::Font old = dc.SelectFont(f);
    TextMeasure m;
    m.dpiY = dpi;
    m.width = [&dc](const std::string& s) { return dc.GetTextExtent(s).cx; };
    m.height = [&dc](const std::string& s) { return dc.GetTextExtent(s).cy; };
    layout.Layout(m);
    dc.SelectFont(old);
}

std::string DrawTimetableSections(TimetableLayout& L, plat::DC& dc, const TimetablePaint& paint, plat::PrintDC* printer) {
    // The mode table is counted from 1, displayTarget from 0.
    const int k = paint.displayTarget + 1;
    const std::string caption = plat::Format("%s　%s", plat::LoadString(IDS_TIMETABLE_WINDOW).c_str(),
                                             IsLiveDModeIndex(k) ? g_dModes[k].name : "");
    L.ClearHitMaps();
    // Draw divides by rowHeight, and the band loop below would not end if columnsPerBand were 0.
    // The hit maps are already cleared, so nothing stale can be hit.
    if (L.columnsPerBand <= 0 || L.rowHeight <= 0) return caption;
    plat::Font f;
    CreateFontFromSpec(&f, *paint.font, false, 0, 0, 0);
    const plat::Font old = dc.SelectFont(f);
    BandPainter painter(L, dc, paint);
    const bool right = g_mapSetting.RightDown != 0;
    L.bandX = L.areaLeft;
    L.bandY = L.areaTop;
    L.rowCounter = 0;
    if (L.flags.xAxis && !L.printing) {
        L.columnCounter = L.h.pos;
        L.scrollRow = L.v.pos;
        if (L.flags.down) {
            painter.Draw(kSectionDown, right, 1);
            // Rows run on through both sections: with 30 station rows and a longest remark of 10,
            // the up section starts at row 40, and a scroll position of 42 hides its first two.
            L.rowCounter += L.downStationRows + L.longestRemark;
        }
        L.sectionBoundary = L.bandY;
        if (L.flags.up) {
            painter.Draw(kSectionUp, !right, 1);
            L.rowCounter += L.upStationRows + L.longestRemark;
        }
    } else {
        if (printer) printer->StartPage();
        L.scrollRow = L.printing ? 0 : L.v.pos;
        auto section = [&](int s, bool asc, int dias, int rows) {
            L.columnCounter = 0;
            for (int b = 1; L.columnCounter < dias; ++b) {
                // Starts a new page when the header and station rows do not fit; remarks are not
                // counted, as Draw cuts them to the room left. The test against areaTop keeps a
                // band taller than the page from leaving a blank page before it.
                if (printer && L.areaBottom < L.bandY + L.headerHeight + rows * L.rowHeight && L.bandY > L.areaTop) {
                    printer->EndPage();
                    printer->StartPage();
                    L.bandY = L.areaTop;
                }
                painter.Draw(s, asc, b);
                L.rowCounter += L.longestRemark + rows;
                L.columnCounter += L.columnsPerBand;
            }
        };
        if (L.flags.down) section(kSectionDown, right, L.downDias, L.downStationRows);
        L.sectionBoundary = L.bandY;
        if (L.flags.up) section(kSectionUp, !right, L.upDias, L.upStationRows);
        if (printer) printer->EndPage();
    }
    dc.SelectFont(old);
    return caption;
}

}  // namespace views
