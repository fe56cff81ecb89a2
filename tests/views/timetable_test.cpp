// The timetable window on a three-station line built in code: layout figures with fixed text
// metrics, the cells and hit tests of a real drawing, selection and keys of the window, and the
// HTML station timetables.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/dia_edit/dia_edit_controller.h"
#include "app/main_settings.h"
#include "dialogs/station_dialog.h"
#include "model/dia_fixture.h"
#include "model/dmode.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/temp_folder.h"
#include "platform/fs/file.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/sys/profile.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dc.h"
#include "platform/ui/print.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "resources/target_dialog_ids.h"
#include "model/route_search.h"
#include "model/settings.h"
#include "platform/ui/dialog.h"
#include "scripted_shell.h"
#include "services/view_manager.h"
#include "views/common/child_window.h"
#include "views/dia/timetable_drawing.h"
#include "views/dia/timetable_html.h"
#include "views/dia/timetable_layout.h"
#include "views/dia/timetable_window.h"
#include "shown_path.h"

namespace {

using diatest::Ev;
using views::TimetableLayout;

constexpr plat::COLORREF kSilver = plat::RGB(192, 192, 192);

class TimetableView : public diatest::DiaTest {
protected:
    // Twelve dias in both directions, and a shown window whose prints go to the PDF file with
    // the print dialog answered OK.
    std::unique_ptr<views::TimeTableWindow> TwelveDiasPrintedTo(const std::string& pdf) {
        for (int d = 1; d <= 12; ++d) Run(d, d % 2 ? 1 : 2, plat::Format("%d", 100 + d).c_str(), 5 * 3600 + d * 600);
        auto w = std::make_unique<views::TimeTableWindow>(nullptr, nullptr);
        w->ShowWindow(plat::SW_SHOW);
        w->printerSetup().UsePdfFile(pdf);
        plat::PrintDialog::SetTestResponder([](plat::PrintDialog&) { return plat::IDOK; });
        return w;
    }
    void SetUp() override {
        DiaTest::SetUp();
        plat::EnsureApplication();
        res::RegisterResources();
        views::SetOperationWindowSettings({});
        g_mapSetting.RightDown = 0;  // direction 1 runs down
        AllocTargetTable(8);
        g_targetCount = 3;
        const char* names[] = {"", "AA", "BB", "CC"};
        for (int t = 1; t <= 3; ++t) {
            InitTarget(&g_targets[t]);
            plat::CopyText(g_targets[t].shortName, names[t]);
            plat::CopyText(g_targets[t].name, names[t]);
            g_targets[t].axisPosition[0] = 3 - t;  // down (descending positions) runs AA, BB, CC
        }
        diatest::MakeRails(6);
        for (int r = 1; r <= 6; ++r) g_rails[r].target = (r + 1) / 2;
        ResetDModes();
        g_dModeCount = 1;
        plat::CopyText(g_dModes[1].name, "全線");
        g_dTypes[1].passengerService = 1;
        g_dTypes[1].lineStyle.colour = plat::RGB(200, 0, 0);
        plat::CopyText(g_dTypes[1].shortName, "普通");
        plat::CopyText(g_dTypes[1].letterName, "普");
        MakeTable(16);
        views::DefaultTimetableStyles(styles_);
    }
    void TearDown() override {
        plat::Application::ProcessEvents();
        FreeTargetTable();
        g_targetCount = 0;
        ResetDModes();
        g_dTypes[1] = DType{};
        DiaTest::TearDown();
    }

    // Dia d of direction dir, type 1, unit 1: departs at the first rail, stops at the middle,
    // arrives at the last.
    static void Run(int d, int dir, const char* number, int t0) {
        const int a = dir == 1 ? 1 : 6, b = dir == 1 ? 3 : 4, c = dir == 1 ? 5 : 2;
        diatest::SetEvents(d, dir, {Ev(a, t0, DEV_DEPARTURE), Ev(b, t0 + 300, DEV_ARRIVAL), Ev(b, t0 + 330, DEV_DEPARTURE),
                                    Ev(c, t0 + 600, DEV_ARRIVAL)});
        Diagram& g = g_diagrams[d];
        g.dType = 1;
        g.unit = 1;
        plat::CopyText(g.trainNumber, number);
    }
    static void Order() {
        views::SetTargetRowPositions(0);
        ComputeDiagramMeanTimes();
        AssignDiagramSerialOrder(0);
    }
    // 8 pixels a byte, 16 high, 144 dpi: both gaps 1.
    static views::TextMeasure Fixed() {
        views::TextMeasure m;
        m.width = [](const std::string& s) { return 8 * static_cast<int>(s.size()); };
        m.height = [](const std::string&) { return 16; };
        m.dpiY = 144;
        return m;
    }
    static void Area(TimetableLayout& l, int right, int bottom) {
        l.areaLeft = 0;
        l.areaTop = 0;
        l.areaRight = right;
        l.areaBottom = bottom;
        l.clientWidth = right;
        l.clientHeight = bottom;
    }
    // Laid out and drawn on a white picture as the screen would be.
    static void DrawOn(TimetableLayout& l, plat::Bitmap& b, FontSpec& font, const LineStyle* styles, int dia = 0) {
        plat::DC dc(b);
        Area(l, b.Width(), b.Height());
        views::LayoutTimetable(l, dc, font);
        views::TimetablePaint p;
        p.styles = styles;
        p.font = &font;
        p.selectedDia = dia;
        views::DrawTimetableSections(l, dc, p);
    }
    // The lowest pixel row the drawing mapped to a station row of the section.
    static int LastMappedRow(const TimetableLayout& l, int section) {
        for (int y = l.clientHeight - 1; y >= 0; --y)
            if (l.RowTargetAt(section, y)) return y;
        return -1;
    }
    LineStyle styles_[3];
};

TEST_F(TimetableView, TimeTexts) {
    struct Case {
        int second, colon, t;
        const char* text;
    } cases[] = {
        {0, 0, 9 * 3600 + 5 * 60, " 905"},     {0, 1, 9 * 3600 + 5 * 60, " 9:05"},
        {1, 0, 9 * 3600 + 307, " 90507"},      {1, 1, 9 * 3600 + 307, " 9:05:07"},
        {0, 1, 3600 + 600, "25:10"},           {0, 1, 0, " 0:00"},
        {0, 1, 23 * 3600 + 59 * 60, "23:59"},
    };
    TimetableLayout l;
    for (const Case& c : cases) {
        l.flags.second = c.second;
        l.flags.colon = c.colon;
        EXPECT_EQ(c.text, l.FormatTime(c.t)) << c.t;
    }
    g_wdiaMode = 1;
    l.flags.second = 0;
    EXPECT_EQ("24:00", l.FormatTime(0));
}

// The timetable keeps its row positions to itself: the diagram window's row places in the targets'
// view words stay as they are, whatever display target the timetable shows.
TEST_F(TimetableView, RowPositionsLeaveTheDiagramsViewWordsAlone) {
    Run(1, 1, "101", 6 * 3600);
    for (int t = 1; t <= g_targetCount; ++t) g_targets[t].viewWords[0] = 1000 - 7 * t;
    Order();
    for (int t = 1; t <= g_targetCount; ++t) EXPECT_EQ(1000 - 7 * t, g_targets[t].viewWords[0]) << t;
    TimetableLayout l;
    Area(l, 400, 300);
    l.Layout(Fixed());
    EXPECT_GT(l.downStationRows, 0);
    for (int t = 1; t <= g_targetCount; ++t) EXPECT_EQ(1000 - 7 * t, g_targets[t].viewWords[0]) << t;
}

// The display target dialog takes any position an int holds; the largest one is the last row, not
// a station dropped from the timetable.
TEST_F(TimetableView, TheLargestRowPositionIsStillShownLast) {
    g_targets[1].axisPosition[0] = 2147483647;
    Run(1, 1, "101", 6 * 3600);
    Order();
    TimetableLayout l;
    Area(l, 400, 300);
    l.Layout(Fixed());
    EXPECT_EQ((std::vector<int>{3, 2, 1}), l.ascending);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), l.descending);
    EXPECT_EQ(1, l.lastAscending);
    EXPECT_EQ(1, l.downDias);
}

TEST_F(TimetableView, LayoutFigures) {
    Run(1, 1, "101", 6 * 3600);
    Run(2, 1, "103", 7 * 3600);
    Run(3, 1, "105", 8 * 3600);
    Run(4, 2, "102", 6 * 3600);
    // One stop and passes only: not shown.
    diatest::SetEvents(5, 1, {Ev(1, 9 * 3600, DEV_DEPARTURE), Ev(3, 9 * 3600 + 200, DEV_PASS), Ev(5, 9 * 3600 + 400, DEV_PASS)});
    g_diagrams[5].dType = 1;
    g_diagrams[5].unit = 1;
    Order();
    TimetableLayout l;
    l.flags.xAxis = 0;
    Area(l, 105, 300);
    l.Layout(Fixed());
    EXPECT_EQ(1, l.smallGap);
    EXPECT_EQ(35, l.columnWidth);  // " 000" + 2 inner gaps + small gap
    EXPECT_EQ(19, l.rowHeight);
    EXPECT_EQ(19 * 4 + 4 + 1, l.headerHeight);  // four lines, the empty nickname block, one gap
    EXPECT_EQ(35, l.stationColumnWidth);
    EXPECT_EQ(2, l.columnsPerBand);
    EXPECT_EQ(3, l.downDias);
    EXPECT_EQ(1, l.upDias);
    EXPECT_EQ(2, l.downBands);
    EXPECT_EQ(1, l.upBands);
    EXPECT_EQ(3, l.downStationRows);
    EXPECT_EQ(6, l.rowsPerPage);  // two bands' rows fit on 300 pixels
    EXPECT_EQ(9, l.v.max);
    EXPECT_EQ(1, l.h.max);
    EXPECT_FALSE(l.IsShownInSection(5, views::kSectionDown));
    // Down lists AA first, the last target shows an arrival row and no departure row.
    EXPECT_EQ(1, l.descending[0]);
    EXPECT_EQ(3, l.lastDescending);
    EXPECT_TRUE(l.ShowsArrivalRow(3, 3));
    EXPECT_FALSE(l.ShowsDepartureRow(3, 3));
    EXPECT_FALSE(l.ShowsArrivalRow(2, 3));
    EXPECT_EQ(1, l.ColumnOfDia(views::kSectionDown, 2));
    EXPECT_EQ(3, l.DiaAtColumn(views::kSectionDown, 2));
    EXPECT_EQ(0, l.DiaAtColumn(views::kSectionDown, 3));
    // Scrolling to a dia: the rows of the bands before its own.
    int hpos = -1, vpos = -1;
    ASSERT_TRUE(l.PositionsOfDia(3, &hpos, &vpos));
    EXPECT_EQ(3, vpos);  // second down band
    ASSERT_TRUE(l.PositionsOfDia(4, &hpos, &vpos));
    EXPECT_EQ(6, vpos);  // below both down bands
    EXPECT_FALSE(l.PositionsOfDia(5, &hpos, &vpos));

    // Filters: a dia without operation, a coupled one.
    g_diagrams[2].unit = 0;
    g_diagrams[3].frontCoupled = 1;
    l.flags.suspense = 0;
    l.flags.dbl = 0;
    l.Layout(Fixed());
    EXPECT_EQ(1, l.downDias);
    // Horizontal mode: one band each, as many columns as the larger section.
    l.flags.xAxis = 1;
    l.flags.suspense = l.flags.dbl = 1;
    l.Layout(Fixed());
    EXPECT_EQ(3, l.h.max);
    EXPECT_EQ(1, l.downBands);
}

TEST_F(TimetableView, ScrollClampsToTheRange) {
    views::TimetableScroll bar{9, 6, 0};
    const struct {
        int code, pos, expect;
    } steps[] = {{views::kScrollLineUp, 0, 0},   {views::kScrollLineDown, 0, 1},  {views::kScrollPageDown, 0, 4},
                 {views::kScrollPageDown, 0, 4}, {views::kScrollThumbTrack, 2, 2}, {views::kScrollBottom, 0, 4},
                 {views::kScrollTop, 0, 0},       {99, 0, 0}};
    for (const auto& s : steps) {
        TimetableLayout::Scroll(bar, s.code, s.pos);
        EXPECT_EQ(s.expect, bar.pos) << s.code;
    }
    views::TimetableScroll fits{3, 6, 0};
    TimetableLayout::Scroll(fits, views::kScrollPageDown, 0);
    EXPECT_EQ(0, fits.pos);
}

// The font's height in pixels is its point size at the device's resolution, rounded as the
// diagram window rounds it (96 dpi here): 8 and 11 points are 10.7 and 14.7 pixels.
TEST_F(TimetableView, TheFontHeightIsThePointSizeRounded) {
    Run(1, 1, "101", 6 * 3600);
    Order();
    const struct {
        int points, height;
    } cases[] = {{8, -11}, {9, -12}, {10, -13}, {11, -15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        FontSpec font;
        font.PointSize = c.points;
        plat::Bitmap b(300, 300);
        TimetableLayout l;
        DrawOn(l, b, font, styles_);
        EXPECT_EQ(c.height, font.Height);
    }
}

// Band mode without any shown station, or in a window narrower than one column: nothing to
// divide by, so no dia is found and no position is proposed.
TEST_F(TimetableView, EmptyBandsFindNothing) {
    Run(1, 1, "101", 6 * 3600);
    for (int t = 1; t <= 3; ++t) g_targets[t].axisPosition[0] = -1;
    Order();
    FontSpec font;
    plat::Bitmap b(300, 300);
    TimetableLayout l;
    l.flags.xAxis = 0;
    DrawOn(l, b, font, styles_);
    EXPECT_EQ(0, l.downStationRows);
    for (int y : {0, 50, 150, 299}) EXPECT_EQ(0, l.DiaAtPoint(200, y));

    for (int t = 1; t <= 3; ++t) g_targets[t].axisPosition[0] = 3 - t;
    Order();
    plat::Bitmap narrow(40, 300);
    DrawOn(l, narrow, font, styles_);
    EXPECT_LE(l.columnsPerBand, 0);
    int h = -1, v = -1;
    EXPECT_FALSE(l.PositionsOfDia(1, &h, &v));
    EXPECT_EQ(0, l.DiaAtPoint(39, 100));
}

// With remarks the bands are taller than their station rows: a click in a lower band finds the
// dia drawn there.
TEST_F(TimetableView, ClickBelowTheFirstBandWithRemarks) {
    for (int d = 1; d <= 6; ++d) {
        Run(d, d <= 5 ? 1 : 2, plat::Format("%d", 100 + d).c_str(), 5 * 3600 + d * 600);
        plat::CopyText(g_diagrams[d].remarks, "毎日運転の急行列車");
    }
    Order();
    FontSpec font;
    TimetableLayout l;
    l.flags.xAxis = 0;
    plat::Bitmap wide(2000, 200);
    DrawOn(l, wide, font, styles_);
    // Two columns a band.
    plat::Bitmap b(l.stationColumnWidth + 2 * l.columnWidth + 1, 1400);
    DrawOn(l, b, font, styles_);
    ASSERT_GT(l.longestRemark, 0);
    ASSERT_GE(l.columnsPerBand, 1);
    ASSERT_GE(l.downBands, 2);
    const int x = l.areaLeft + l.stationColumnWidth + l.columnWidth / 2;
    const int y = LastMappedRow(l, views::kSectionDown);
    ASSERT_GT(y, 0);
    const int firstOfLastBand = (l.downBands - 1) * l.columnsPerBand;
    EXPECT_EQ(l.DiaAtColumn(views::kSectionDown, firstOfLastBand), l.DiaAtPoint(x, y));
    // The up section below the down bands.
    const int yu = LastMappedRow(l, views::kSectionUp);
    int section = -1;
    EXPECT_EQ(6, l.DiaAtPoint(x, yu, &section));
    EXPECT_EQ(views::kSectionUp, section);
    // Down hidden: the up band moves to the top and is found there.
    l.flags.down = 0;
    DrawOn(l, b, font, styles_);
    EXPECT_EQ(6, l.DiaAtPoint(x, LastMappedRow(l, views::kSectionUp)));
    EXPECT_EQ(0, l.RowTargetAt(views::kSectionDown, LastMappedRow(l, views::kSectionUp)));
}

TEST_F(TimetableView, AdjustmentEntriesAreNoEventsOfTheTimetable) {
    // Time steps put an adjustment before a place's first entry, repeating its rail: at BB
    // before the departure, at CC before the last arrival.
    diatest::SetEvents(1, 1, {Ev(1, 6 * 3600, DEV_DEPARTURE), Ev(3, 6 * 3600 + 300, DEV_ADJUSTMENT),
                              Ev(3, 6 * 3600 + 315, DEV_DEPARTURE), Ev(5, 6 * 3600 + 600, DEV_ADJUSTMENT),
                              Ev(5, 6 * 3600 + 615, DEV_ARRIVAL)});
    g_diagrams[1].dType = 1;
    g_diagrams[1].unit = 1;
    const DEvent* atBB = views::EventAtTarget(g_diagrams[1], 2);
    ASSERT_NE(nullptr, atBB);
    EXPECT_EQ(DEV_DEPARTURE, atBB->kind);
    EXPECT_EQ(6 * 3600 + 315, atBB->time);
    EXPECT_EQ(DEV_ARRIVAL, views::EventAtTarget(g_diagrams[1], 3)->kind);
    // So the dia stops at all three stations and has its column.
    Order();
    FontSpec font;
    plat::Bitmap b(400, 400);
    TimetableLayout l;
    l.flags.xAxis = 0;
    l.flags.up = 0;
    DrawOn(l, b, font, styles_);
    EXPECT_EQ(1, l.downDias);
    EXPECT_EQ(1, l.DiaAtColumn(views::kSectionDown, 0));
}

TEST_F(TimetableView, CellsShowTimesPassesAndSelection) {
    Run(1, 1, "101", 6 * 3600);
    // Passes BB.
    diatest::SetEvents(2, 1, {Ev(1, 7 * 3600, DEV_DEPARTURE), Ev(3, 7 * 3600 + 200, DEV_PASS), Ev(5, 7 * 3600 + 500, DEV_ARRIVAL)});
    g_diagrams[2].dType = 1;
    g_diagrams[2].unit = 1;
    Order();
    FontSpec font;
    plat::Bitmap plain(400, 400), selected(400, 400);
    TimetableLayout l;
    l.flags.xAxis = 0;
    l.flags.up = 0;
    DrawOn(l, plain, font, styles_);
    const int dia = l.DiaAtColumn(views::kSectionDown, 0);
    DrawOn(l, selected, font, styles_, dia);
    // The selected column's cells are silver, the other column's are not.
    const int x0 = l.areaLeft + l.stationColumnWidth + 2, x1 = x0 + l.columnWidth - 4;
    const int top = l.areaTop + l.headerHeight + 2, bottom = top + 2 * l.rowHeight;
    auto silver = [&](const plat::Bitmap& b, int from, int to) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = from; x < to; ++x) n += b.GetPixel(x, y) == kSilver;
        return n;
    };
    EXPECT_EQ(0, silver(plain, x0, x1));
    EXPECT_GT(silver(selected, x0, x1), (x1 - x0) * l.rowHeight);
    EXPECT_EQ(0, silver(selected, x0 + l.columnWidth, x1 + l.columnWidth));
    // Times in type colour in both columns.
    auto red = [&](const plat::Bitmap& b, int from, int to) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = from; x < to; ++x) n += (b.GetPixel(x, y) & 0xFF) > 120 && ((b.GetPixel(x, y) >> 8) & 0xFF) < 60;
        return n;
    };
    EXPECT_GT(red(plain, x0, x1), 10);
    EXPECT_GT(red(plain, x0 + l.columnWidth, x1 + l.columnWidth), 5);
}

TEST_F(TimetableView, BaseStationAndFirstArrivalRunTheirDialogs) {
    Run(1, 1, "101", 6 * 3600);
    Run(2, 1, "103", 7 * 3600);
    Run(3, 2, "102", 6 * 3600);
    g_diagrams[3].searchWords[kSearchMark] = 2;  // left from an earlier search
    views::TimeTableWindow w(nullptr, nullptr);
    g_diaSetting.base_target = 0;
    struct Step {
        int command, button;
        int pickA, pickB;
    };
    const Step steps[] = {{ID_TIMETABLE_BASE_STATION, plat::IDCANCEL, 2, 0},
                          {ID_TIMETABLE_BASE_STATION, plat::IDOK, 2, 0},
                          {ID_TIMETABLE_FIRST_ARRIVAL, plat::IDCANCEL, 0, 2},
                          {ID_TIMETABLE_FIRST_ARRIVAL, plat::IDOK, 0, 2}};
    std::vector<int> templates;
    for (const Step& s : steps) {
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            templates.push_back(d.TemplateId());
            if (s.command == ID_TIMETABLE_BASE_STATION) {
                d.GetComboBox(IDC_BS_TARGET).SetCurSel(s.pickA);
            } else {
                d.GetComboBox(IDC_FA_START).SetCurSel(s.pickA);
                d.GetComboBox(IDC_FA_END).SetCurSel(s.pickB);
            }
            d.ClickDlgButton(s.button);
        });
        g_dataModified = 0;
        EXPECT_TRUE(w.OnCommand(static_cast<unsigned>(s.command), 0));
        if (s.command == ID_TIMETABLE_BASE_STATION) {
            EXPECT_EQ(s.button == plat::IDOK ? 3 : 0, g_diaSetting.base_target);
            EXPECT_EQ(s.button == plat::IDOK ? 1 : 0, g_dataModified);  // saved with the dia settings
        } else if (s.button == plat::IDCANCEL) {
            EXPECT_EQ(2, views::FirstArrivalKind(g_diagrams[3]));  // nothing searched
            EXPECT_EQ(1, w.firstArrivalStart());
            EXPECT_EQ(1, w.firstArrivalEnd());
        }
    }
    plat::Dialog::SetModalHook(nullptr);
    EXPECT_EQ(std::vector<int>({IDD_BASE_STATION, IDD_BASE_STATION, IDD_FIRST_ARRIVAL_EXTRACT, IDD_FIRST_ARRIVAL_EXTRACT}),
              templates);
    EXPECT_EQ(1, w.firstArrivalStart());
    EXPECT_EQ(3, w.firstArrivalEnd());
    // Both down dias run through from AA to CC; the up dia's old mark is gone.
    EXPECT_EQ(1, views::FirstArrivalKind(g_diagrams[1]));
    EXPECT_EQ(1, views::FirstArrivalKind(g_diagrams[2]));
    EXPECT_EQ(0, views::FirstArrivalKind(g_diagrams[3]));
    g_diaSetting.base_target = 0;
    g_dataModified = 0;
}

TEST_F(TimetableView, PageSettingsAndLineColoursRunTheirDialogs) {
    Run(1, 1, "101", 6 * 3600);
    TempFolder temp;
    const std::string ini = temp.In("qvex.ini");
    views::OperationWindowSettings settings;
    settings.iniFile = ini;
    views::SetOperationWindowSettings(settings);
    views::TimeTableWindow w(nullptr, nullptr);
    w.ShowWindow(plat::SW_SHOW);
    plat::Application::ProcessEvents();
    const int leftBefore = w.layout().areaLeft;
    ASSERT_EQ(4, leftBefore);
    // Only the display kind moves the window's area; the print kind is kept for the next print.
    const struct {
        unsigned command;
        int button;
        const char* section;
        const char* stored;
        int areaLeft;
    } cases[] = {{ID_TIMETABLE_DISPLAY_PAGE_SETTING, plat::IDCANCEL, "DiaGramCopyFigureDisply", "", 4},
                 {ID_TIMETABLE_DISPLAY_PAGE_SETTING, plat::IDOK, "DiaGramCopyFigureDisply", "30", 30},
                 {ID_TIMETABLE_PRINT_PAGE_SETTING, plat::IDOK, "DiaGramCopyFigurePrint", "30", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        SCOPED_TRACE(c.button);
        int shown = 0;
        std::string unit;
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            shown = d.TemplateId();
            unit = d.GetDlgItemText(IDC_CF_MARGIN_LEFT_UNIT);
            d.SetDlgItemText(IDC_CF_MARGIN_LEFT, "30");
            d.ClickDlgButton(c.button);
        });
        EXPECT_TRUE(w.OnCommand(c.command, 0));
        plat::Dialog::SetModalHook(nullptr);
        EXPECT_EQ(IDD_COPY_FIGURE, shown);
        EXPECT_EQ(c.command == ID_TIMETABLE_PRINT_PAGE_SETTING, unit == "[mm]");
        EXPECT_EQ(c.stored, plat::ReadProfileString(c.section, "MarginLeft", "", ini.c_str()));
        EXPECT_EQ(c.areaLeft, w.layout().areaLeft);
    }
    // The display settings are shared with the diagram window: a resize or the toolbar takes
    // them as they are now.
    plat::WritePrivateProfileString("DiaGramCopyFigureDisply", "MarginLeft", "12", ini.c_str());
    w.MoveWindow(plat::Rect{0, 0, 520, 430});
    plat::Application::ProcessEvents();
    EXPECT_EQ(12, w.layout().areaLeft);
    plat::WritePrivateProfileString("DiaGramCopyFigureDisply", "MarginLeft", "16", ini.c_str());
    EXPECT_TRUE(w.OnCommand(ID_TIMETABLE_TOOLBAR, 0));
    EXPECT_EQ(16, w.layout().areaLeft);
    EXPECT_EQ(0, w.flags().toolBar);

    // The colours are the window's own and change on OK only.
    plat::SetColorDialogResponder([](plat::COLORREF* c) {
        *c = plat::RGB(10, 20, 30);
        return true;
    });
    const plat::COLORREF before = w.lineStyles()[0].colour;
    ASSERT_NE(plat::RGB(10, 20, 30), before);
    for (int button : {plat::IDCANCEL, plat::IDOK}) {
        int shown = 0, items = 0;
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            shown = d.TemplateId();
            items = d.GetListBox(IDC_LC_ITEMS).GetCount();
            d.GetListBox(IDC_LC_ITEMS).SetCurSel(0);
            d.OnCommand(IDC_LC_ITEMS, plat::LBN_SELCHANGE);
            d.ClickDlgButton(IDC_LC_COLOUR);
            d.ClickDlgButton(button);
        });
        EXPECT_TRUE(w.OnCommand(ID_TIMETABLE_LINE_COLOR, 0));
        plat::Dialog::SetModalHook(nullptr);
        EXPECT_EQ(IDD_LINE_COLOR, shown);
        EXPECT_EQ(3, items);
        EXPECT_EQ(button == plat::IDOK ? plat::RGB(10, 20, 30) : before, w.lineStyles()[0].colour);
    }
    plat::SetColorDialogResponder(nullptr);
    views::SetOperationWindowSettings({});
}

TEST_F(TimetableView, WindowSectionsKeysAndClicks) {
    Run(1, 1, "101", 6 * 3600);
    Run(2, 1, "103", 7 * 3600);
    Run(3, 2, "102", 6 * 3600);
    std::vector<unsigned> passed;
    views::OperationWindowSettings s;
    s.sharedKey = [&](unsigned vk, void*) { passed.push_back(vk); };
    views::SetOperationWindowSettings(s);
    views::TimeTableWindow w(nullptr, nullptr);
    w.ShowWindow(plat::SW_SHOW);
    w.MoveWindow(plat::Rect{0, 0, 500, 600});
    plat::Application::ProcessEvents();
    EXPECT_NE(std::string::npos, w.GetWindowText().find("全線"));

    // Sections are never both hidden.
    w.OnCommand(ID_TIMETABLE_UP_ONLY, 0);
    EXPECT_FALSE(w.flags().down);
    EXPECT_TRUE(w.flags().up);
    w.OnCommand(ID_TIMETABLE_VIEW_UP, 0);
    EXPECT_TRUE(w.flags().down);
    EXPECT_FALSE(w.flags().up);
    w.OnCommand(ID_TIMETABLE_BOTH_DIRECTIONS, 0);
    EXPECT_TRUE(w.flags().down && w.flags().up);

    // Digits stay here, letters go on.
    w.OnKeyDown('5', 1, 0);
    w.OnKeyDown(plat::VK_NUMPAD0 + 3, 1, 0);
    w.OnKeyDown('A', 1, 0);
    EXPECT_EQ(std::vector<unsigned>{'A'}, passed);

    // A click on a column header selects it; Right goes on in timetable order, Escape clears.
    TimetableLayout& l = w.layout();
    const int x = l.areaLeft + l.stationColumnWidth + l.columnWidth / 2;
    const int first = l.DiaAtColumn(views::kSectionDown, 0);
    w.OnLButtonDown(0, plat::Point{x, l.areaTop + l.rowHeight + 2});
    EXPECT_EQ(first, w.selectedDia());
    EXPECT_EQ(0, w.selectedTarget());
    w.OnKeyDown(plat::VK_RIGHT, 1, 0);
    EXPECT_EQ(TimetableLayout::NextDia(first), w.selectedDia());
    w.OnKeyDown(plat::VK_ESCAPE, 1, 0);
    EXPECT_EQ(0, w.selectedDia());
    // A click on a station row of the selected column selects that cell.
    w.OnLButtonDown(0, plat::Point{x, l.areaTop + l.rowHeight + 2});
    const int y = LastMappedRow(l, views::kSectionDown);
    w.OnLButtonDown(0, plat::Point{x, y});
    EXPECT_EQ(first, w.selectedDia());
    EXPECT_EQ(3, w.selectedTarget());
    EXPECT_EQ(views::kRowArrival, w.selectedRowKind());
    ASSERT_NE(nullptr, w.FindSelectedEvent(true));
    EXPECT_EQ(DEV_ARRIVAL, w.FindSelectedEvent(true)->kind);
}

// Scrolled to the last rows of the band mode, a view with fewer rows (horizontal mode, one section
// hidden) brings the position back into its range and shows its station rows.
TEST_F(TimetableView, AViewWithFewerRowsKeepsThePositionInItsRange) {
    for (int d = 1; d <= 12; ++d) Run(d, d % 2 ? 1 : 2, plat::Format("%d", 100 + d).c_str(), 5 * 3600 + d * 600);
    const unsigned changes[] = {ID_TIMETABLE_X_AXIS, ID_TIMETABLE_DOWN_ONLY, ID_TIMETABLE_UP_ONLY};
    for (unsigned change : changes) {
        SCOPED_TRACE(change);
        views::TimeTableWindow w(nullptr, nullptr);
        w.ShowWindow(plat::SW_SHOW);
        w.MoveWindow(plat::Rect{0, 0, 140, 300});
        plat::Application::ProcessEvents();
        TimetableLayout& l = w.layout();
        if (l.flags.xAxis) w.OnCommand(ID_TIMETABLE_X_AXIS, 0);
        ASSERT_FALSE(l.flags.xAxis);
        w.OnCommand(ID_TIMETABLE_ROW_PAGE_DOWN, 0);
        w.OnCommand(ID_TIMETABLE_ROW_PAGE_DOWN, 0);
        w.ScrollRows(views::kScrollBottom, 0);
        ASSERT_GT(l.v.pos, 2 * (l.downStationRows + l.longestRemark));
        w.OnCommand(change, 0);
        EXPECT_LE(l.v.pos, std::max(0, l.v.max - l.v.page + 1));
        const int section = change == ID_TIMETABLE_UP_ONLY ? views::kSectionUp : views::kSectionDown;
        EXPECT_GT(LastMappedRow(l, section), 0);
    }
}

// 次 and 前 wrap over the display targets; without any the first stays, with the stations it shows.
TEST_F(TimetableView, NextAndPreviousDisplayTargetWrap) {
    Run(1, 1, "101", 6 * 3600);
    for (int t = 1; t <= 3; ++t) g_targets[t].axisPosition[1] = -1;  // the second shows none
    const struct {
        int count;
        std::vector<unsigned> commands;
        std::vector<int> targets;
    } cases[] = {
        {0, {ID_TIMETABLE_NEXT_TARGET, ID_TIMETABLE_PREVIOUS_TARGET, ID_TIMETABLE_PREVIOUS_TARGET}, {0, 0, 0}},
        {2, {ID_TIMETABLE_NEXT_TARGET, ID_TIMETABLE_NEXT_TARGET, ID_TIMETABLE_PREVIOUS_TARGET}, {1, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        g_dModeCount = c.count;
        views::TimeTableWindow w(nullptr, nullptr);
        w.ShowWindow(plat::SW_SHOW);
        plat::Application::ProcessEvents();
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            EXPECT_TRUE(w.OnCommand(c.commands[i], 0));
            EXPECT_EQ(c.targets[i], w.displayTarget()) << i;
            EXPECT_EQ(c.targets[i] == 0 ? 3 : 0, w.layout().downStationRows) << i;
        }
    }
}

// A click on a station name opens the station dialog on the target drawn there, in the section the
// point lies in; OK keeps what was typed, and the selection stays as it was.
TEST_F(TimetableView, StationNameClickOpensTheStationDialog) {
    Run(1, 1, "101", 6 * 3600);
    Run(2, 2, "102", 6 * 3600);
    views::TimeTableWindow w(nullptr, nullptr);
    w.ShowWindow(plat::SW_SHOW);
    w.MoveWindow(plat::Rect{0, 0, 500, 600});
    plat::Application::ProcessEvents();
    TimetableLayout& l = w.layout();
    w.SelectDia(1, true);
    const struct {
        int section, button, target;
        const char* shortName;
    } cases[] = {{views::kSectionDown, plat::IDCANCEL, 3, "CC"},
                 {views::kSectionDown, plat::IDOK, 3, "ＣＣ"},
                 {views::kSectionUp, plat::IDOK, 1, "ＡＡ"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const int y = LastMappedRow(l, c.section);
        ASSERT_GT(y, 0);
        int shown = 0, target = 0;
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            shown = d.TemplateId();
            if (auto* s = dynamic_cast<StationDialog*>(&d)) target = s->target();
            d.SetDlgItemText(IDC_STATION_SHORT_NAME, c.shortName);
            d.ClickDlgButton(c.button);
        });
        w.OnLButtonDown(0, plat::Point{l.areaLeft + 2, y});
        plat::Dialog::SetModalHook(nullptr);
        EXPECT_EQ(IDD_STATION, shown);
        EXPECT_EQ(c.target, target);
        EXPECT_STREQ(c.shortName, g_targets[c.target].shortName);
        EXPECT_EQ(1, w.selectedDia());
    }
    // Above the station rows nothing is drawn: no dialog.
    int shown = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        shown = d.TemplateId();
        d.ClickDlgButton(plat::IDCANCEL);
    });
    w.OnLButtonDown(0, plat::Point{l.areaLeft + 2, l.areaTop + 2});
    plat::Dialog::SetModalHook(nullptr);
    EXPECT_EQ(0, shown);
}

// The load cross-section is not among the views that the redraw of all views covers, yet it shows
// the targets' names and the stations' sizes that the station dialog changes.
TEST_F(TimetableView, StationDialogOkRedrawsTheLoadCrossSection) {
    struct Graph : PassengerGraphWindowBase {
        int redraws = 0;
        void* WindowHandle() override { return this; }
        void Redraw() override { ++redraws; }
        void CheckStationLinks() override {}
    } graph;
    struct Edit : PassengerEditWindowBase {
        int redraws = 0;
        void* WindowHandle() override { return this; }
        void Redraw() override { ++redraws; }
    } edit;
    Run(1, 1, "101", 6 * 3600);
    ViewManager vm(nullptr, nullptr, nullptr);
    vm.SetPassengerGraphWindow(&graph);
    vm.SetPassengerEditWindow(&edit);
    views::TimeTableWindow w(nullptr, &vm);
    w.ShowWindow(plat::SW_SHOW);
    w.MoveWindow(plat::Rect{0, 0, 500, 600});
    plat::Application::ProcessEvents();
    const int y = LastMappedRow(w.layout(), views::kSectionDown);
    ASSERT_GT(y, 0);
    for (const int button : {plat::IDCANCEL, plat::IDOK}) {
        SCOPED_TRACE(button);
        const int before = graph.redraws;
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            d.SetDlgItemText(IDC_STATION_SHORT_NAME, "ＸＸ");
            d.ClickDlgButton(button);
        });
        w.OnLButtonDown(0, plat::Point{w.layout().areaLeft + 2, y});
        plat::Dialog::SetModalHook(nullptr);
        EXPECT_EQ(button == plat::IDOK ? before + 1 : before, graph.redraws);
        // The passenger edit window lists the stations by their short names.
        EXPECT_EQ(button == plat::IDOK ? 1 : 0, edit.redraws);
    }
    EXPECT_STREQ("ＸＸ", g_targets[3].shortName);
    vm.SetPassengerEditWindow(nullptr);
    vm.SetPassengerGraphWindow(nullptr);
}

TEST_F(TimetableView, PrintsPagesToPdf) {
    TempFolder temp;
    const std::unique_ptr<views::TimeTableWindow> window = TwelveDiasPrintedTo(temp.In("tt.pdf"));
    views::TimeTableWindow& w = *window;
    EXPECT_TRUE(w.OnFilePrint());
    plat::PrintDialog::SetTestResponder(nullptr);
    std::string pdf;
    ASSERT_TRUE(plat::ReadFileBytes(temp.In("tt.pdf").c_str(), &pdf));
    EXPECT_EQ(0u, pdf.find("%PDF"));
    EXPECT_GT(pdf.size(), 2000u);
    // The window is back on its screen layout.
    EXPECT_FALSE(w.layout().printing);
    EXPECT_TRUE(w.flags().xAxis);
}

// A print file that could not be written whole (files may grow no larger than a few kilobytes, as
// on a full disk) is told, and the window is back on its screen layout all the same.
TEST_F(TimetableView, APrintThatDidNotEndWholeIsTold) {
    TempFolder temp;
    const std::unique_ptr<views::TimeTableWindow> window = TwelveDiasPrintedTo(temp.In("tt.pdf"));
    views::TimeTableWindow& w = *window;
    plat::ScriptedMessageBoxes boxes;
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    void (*const xfsz)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const bool printed = w.OnFilePrint();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, xfsz);
    plat::PrintDialog::SetTestResponder(nullptr);
    EXPECT_FALSE(printed);
    ASSERT_EQ(1u, boxes.shown().size());
    EXPECT_EQ("印刷を終了できませんでした。\n", boxes.shown()[0].text);
    EXPECT_EQ("プリント失敗", boxes.shown()[0].caption);
    EXPECT_FALSE(w.layout().printing);
    EXPECT_TRUE(w.flags().xAxis);
}

TEST_F(TimetableView, FileNamesStayInTheFolder) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"..\\..\\etc", "______etc"}, {"a/b", "a_b"},   {"表示駅", "表示駅"},  // 0x5C trail bytes stay
        {"\x01x", "_x"},                {"", "_"},         {"C:x", "C_x"},
        {".hidden", "_hidden"},          {"a.b", "a.b"},    {"x<b>&\"", "x_b_&_"},
        // A lead byte without its trail byte would join the "（" that follows the name.
        {"駅\x81", "駅_"},              {"\x81/x", "__x"}, {"a\x80\xFF", "a__"},
        {"ｱｲ", "ｱｲ"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, views::SafeFileNamePart(c.in)) << c.in;
}

TEST_F(TimetableView, HtmlPagesAreEscapedAndSafe) {
    Run(1, 1, "101", 6 * 3600);
    Run(2, 1, "103", 3600 + 600);  // 1:10, the next day's 25 o'clock
    Run(3, 1, "105", 6 * 3600 + 1800);
    plat::CopyText(g_targets[1].name, "..\\..\\x<b>&\"");
    plat::CopyText(g_diagrams[1].destText, "<script>");
    g_diagrams[3].searchWords[1] = 1;  // first-arriving
    Order();
    TimetableLayout l;
    Area(l, 400, 400);
    l.Layout(Fixed());
    TempFolder temp;
    const std::string out = temp.In("out\\");
    ASSERT_TRUE(plat::CreateFolders(out.c_str()));
    views::StationHtmlOptions o;
    o.viewForPos = 4;
    EXPECT_EQ(3, views::WriteStationTimetableHtml(l, styles_, out, o, true, nullptr));
    // Every file is inside the folder, nothing beside it.
    EXPECT_EQ(3u, plat::FindFiles((out + "*.htm").c_str()).size());
    EXPECT_EQ(1u, plat::FindFiles((temp.Path() + "*").c_str()).size());
    std::string bytes;
    ASSERT_TRUE(plat::ReadFileBytes((out + "______x_b_&_（下り）.htm").c_str(), &bytes));
    EXPECT_NE(std::string::npos, bytes.find("charset=Shift_JIS"));
    EXPECT_NE(std::string::npos, bytes.find("x&lt;b&gt;&amp;&quot;（下り）\r\n"));
    EXPECT_NE(std::string::npos, bytes.find("&lt;script&gt;"));
    EXPECT_EQ(std::string::npos, bytes.find("<script>"));
    // Hours in operating-day order, 25 o'clock last; the marked dia bold.
    const std::size_t h6 = bytes.find("<TH>\r\n 6\r\n"), h25 = bytes.find("<TH>\r\n25\r\n");
    ASSERT_NE(std::string::npos, h6);
    ASSERT_NE(std::string::npos, h25);
    EXPECT_LT(h6, h25);
    EXPECT_NE(std::string::npos, bytes.find("<B><FONT COLOR=\"#C80000\">30<SMALL>"));
    // The last station has arrivals only: head and tail.
    std::string last;
    ASSERT_TRUE(plat::ReadFileBytes((out + "CC（下り）.htm").c_str(), &last));
    EXPECT_EQ(std::string::npos, last.find("<TH>\r\n"));
    EXPECT_NE(std::string::npos, last.find("</TABLE>\r\n</BODY>\r\n</HTML>\r\n"));
}

// Stations whose cleaned names give one file name, also one that differs only in the case of its
// letters (the folder is looked up without regard to case), each get a file of their own, the
// same one in both directions; a name that a suffix would give is left to its own station.
TEST_F(TimetableView, StationsWhoseNamesCleanAlikeGetAFileEach) {
    const struct {
        const char* names[3];
        const char* files[3];
    } cases[] = {
        {{"a/b", "a:b", "CC"}, {"a_b", "a_b(2)", "CC"}},
        {{"a/b", "a:b", "a_b(2)"}, {"a_b", "a_b(3)", "a_b(2)"}},
        {{"ab", "AB", "aB"}, {"ab", "AB(2)", "aB(3)"}},
        {{"CC", "BB", "CC"}, {"CC", "BB", "CC(2)"}},
    };
    Run(1, 1, "101", 6 * 3600);
    Run(2, 2, "102", 7 * 3600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names[1]);
        for (int t = 1; t <= 3; ++t) plat::CopyText(g_targets[t].name, c.names[t - 1]);
        Order();
        TimetableLayout l;
        Area(l, 400, 400);
        l.Layout(Fixed());
        TempFolder temp;
        const std::string out = temp.In("out\\");
        ASSERT_TRUE(plat::CreateFolders(out.c_str()));
        EXPECT_EQ(3, views::WriteStationTimetableHtml(l, styles_, out, views::StationHtmlOptions{}, true, nullptr));
        EXPECT_EQ(3, views::WriteStationTimetableHtml(l, styles_, out, views::StationHtmlOptions{}, false, nullptr));
        EXPECT_EQ(6u, plat::FindFiles((out + "*.htm").c_str()).size());
        for (int t = 1; t <= 3; ++t)
            for (const char* dir : {"（下り）", "（上り）"}) {
                std::string page;
                ASSERT_TRUE(plat::ReadFileBytes((out + c.files[t - 1] + dir + ".htm").c_str(), &page))
                    << c.files[t - 1] << dir;
                EXPECT_NE(std::string::npos, page.find(std::string(c.names[t - 1]) + dir + "\r\n")) << c.files[t - 1];
            }
    }
}

// The pages go into the folder whatever its name ends in: 表 ends in the byte of '\'.

// A lead byte takes only a real trail byte with it: a browser reads a lead byte before '<' as a
// bad character and then the '<' as markup, so a name from the data could open a tag.
TEST_F(TimetableView, HtmlEscapeLeavesNoMarkupAfterABrokenCharacter) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"x<b>&\"", "x&lt;b&gt;&amp;&quot;"}, {"表示", "表示"},  // 0x5C trail bytes stay
        {"\x81<b>", "\x81&lt;b&gt;"},          {"\xE0&\"", "\xE0&amp;&quot;"},
        {"a\x81", "a\x81"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, views::HtmlEscape(c.in)) << c.in;
    Run(1, 1, "101", 6 * 3600);
    plat::CopyText(g_targets[1].name, "\x81<script>");
    plat::CopyText(g_diagrams[1].destText, "\x9F<i>");
    Order();
    TimetableLayout l;
    Area(l, 400, 400);
    l.Layout(Fixed());
    views::StationHtmlOptions o;
    o.viewForPos = 4;
    const std::string page = views::StationTimetableHtml(l, styles_, o, 1, true);
    EXPECT_EQ(std::string::npos, page.find("<script")) << page;
    EXPECT_EQ(std::string::npos, page.find("<i")) << page;
}

TEST_F(TimetableView, HtmlPagesGoIntoTheFolderNamedInAnyWay) {
    Run(1, 1, "101", 6 * 3600);
    Order();
    TimetableLayout l;
    Area(l, 400, 400);
    l.Layout(Fixed());
    for (const char* name : {"時刻表", "時刻表\\", "out"}) {
        SCOPED_TRACE(name);
        TempFolder temp;
        const std::string folder = temp.In(name);
        ASSERT_TRUE(plat::CreateFolders(folder.c_str()));
        EXPECT_EQ(3, views::WriteStationTimetableHtml(l, styles_, folder, views::StationHtmlOptions{}, true, nullptr));
        std::string inside = folder;
        if (!plat::EndsWithBackslash(inside)) inside += '\\';
        EXPECT_EQ(3u, plat::FindFiles((inside + "*.htm").c_str()).size());
        EXPECT_EQ(1u, plat::FindFiles((temp.Path() + "*").c_str()).size());
        EXPECT_TRUE(plat::PathExists((inside + "AA（下り）.htm").c_str(), true, false));
    }
}

// A page that cannot be opened, and one that is opened but cannot be written whole (files may grow
// no larger than a few bytes, as on a full disk): each has its own box, the export of the
// direction stops, and the page a former export wrote stays as it was.
TEST_F(TimetableView, HtmlPagesThatFailAreReportedAsNotOpenedOrNotClosed) {
    Run(1, 1, "101", 6 * 3600);
    Order();
    TimetableLayout l;
    Area(l, 400, 400);
    l.Layout(Fixed());
    TempFolder temp;
    temp.Write(u8"CC（下り）.htm", "former page");
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    const struct {
        std::string folder;
        bool small;
        std::string text;
    } cases[] = {
        {temp.In("missing"), false, "書き込みファイル'" + testpaths::Shown(temp.In("missing\\CC（下り）.htm")) + "'は開けませんでした。\n"},
        {temp.Path(), true, "書き込みファイル'" + testpaths::Shown(temp.In("CC（下り）.htm")) + "'は閉じられませんでした。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        plat::ScriptedMessageBoxes boxes;
        int result = 0;
        {
            void (*const xfsz)(int) = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = saved;
            small.rlim_cur = 8;
            if (c.small) {
                ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
            }
            result = views::WriteStationTimetableHtml(l, styles_, c.folder, views::StationHtmlOptions{}, true, nullptr);
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, xfsz);
        }
        EXPECT_EQ(-1, result);
        ASSERT_EQ(1u, boxes.shown().size());
        EXPECT_EQ("ファイル書き込みエラー", boxes.shown()[0].caption);
        EXPECT_EQ(c.text, boxes.shown()[0].text);
        EXPECT_EQ("former page", temp.Read(u8"CC（下り）.htm"));
        // The first page ended the export, and no temporary file was left beside it.
        EXPECT_EQ(1u, plat::FindFiles((temp.Path() + "*").c_str()).size());
    }
}

TEST_F(TimetableView, CopiesThePictureToTheClipboard) {
    Run(1, 1, "101", 6 * 3600);
    Run(2, 2, "102", 6 * 3600);
    views::TimeTableWindow w(nullptr, nullptr);
    w.ShowWindow(plat::SW_SHOW);
    w.MoveWindow(plat::Rect{0, 0, 400, 500});
    plat::Application::ProcessEvents();
    ASSERT_TRUE(w.CopyToClipboard());
    plat::Metafile m;
    ASSERT_TRUE(plat::GetClipboardMetafile(&m));
    EXPECT_NE(std::string::npos, m.svg.find("<svg"));
    const plat::Bitmap b = m.Render();
    int ink = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) ink += (b.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(ink, 500);
}

// Space on a selected cell switches the stop through the dia-edit controller, as an edit of the
// dia edit window: the data are marked changed.
TEST_F(TimetableView, SpaceSwitchesStopAndPassThroughTheController) {
    Run(1, 1, "101", 6 * 3600);
    const int undo = g_useUndo;
    g_useUndo = 0;
    ViewManager vm(nullptr, nullptr, nullptr);
    DiaEditController controller(nullptr, &vm);
    vm.SetDiaEditController(&controller);
    {
        views::TimeTableWindow w(nullptr, &vm);
        vm.SetTimetableWindow(&w);
        EXPECT_EQ(&w, controller.timetableWindow());
        w.SelectDia(1, true);
        w.SelectCell(2, views::kRowDeparture);
        auto kindsAtBB = [] {
            std::vector<int> k;
            for (DEvent* e = FirstDEvent(g_diagrams[1].events); e->kind != DEV_END; ++e)
                if (e->rail == 3) k.push_back(e->kind);
            return k;
        };
        plat::ScriptedMessageBoxes boxes;
        boxes.SetDefaultAnswer(plat::IDNO);  // the times after the place stay as they are
        g_dataModified = 0;
        w.OnKeyDown(plat::VK_SPACE, 1, 0);
        EXPECT_EQ(std::vector<int>{DEV_PASS}, kindsAtBB());
        EXPECT_EQ(1, g_dataModified);  // an edit like any other of the dia
        g_dataModified = 0;
        w.OnKeyDown(plat::VK_SPACE, 1, 0);
        EXPECT_EQ(std::vector<int>{DEV_DEPARTURE}, kindsAtBB());
        EXPECT_EQ(1, g_dataModified);

        // The track row fits no event: Space goes on to the shared keys (none set here).
        w.SelectCell(2, views::kRowTrack);
        EXPECT_EQ(nullptr, w.FindSelectedEvent(true));
    }
    EXPECT_EQ(nullptr, controller.timetableWindow());
    EXPECT_EQ(nullptr, vm.timetableWindow());
    g_useUndo = undo;
}

// Enter retimes the selected departure through the time dialog; a second click on the selected
// track cell moves the stop to the sibling track, while other cells are only selected.
TEST_F(TimetableView, EnterRetimesAndTheTrackRowSwitchesTrackThroughTheController) {
    Run(1, 1, "101", 6 * 3600);
    Run(2, 1, "103", 7 * 3600);
    g_targets[2].trackSeparator = 1;  // BB shows its 番 row
    g_rails[4].direction = 1;         // and has a second down track
    const int undo = g_useUndo;
    g_useUndo = 0;
    plat::ScriptedMessageBoxes boxes;
    ScriptedShell shell;
    std::vector<std::pair<int, int>> asked;  // the rail and time of each event the dialog was on
    shell.eventTimeDialog = [&](void*, DEvent* e) {
        asked.emplace_back(e->rail, e->time);
        e->time += 120;
        return 1;
    };
    ViewManager vm(nullptr, nullptr, nullptr);
    vm.SetMainWindow(&shell);
    g_viewManager = &vm;
    DiaEditController controller(nullptr, &vm);
    vm.SetDiaEditController(&controller);
    auto bbDeparture = [](int d) -> DEvent* {
        for (DEvent* e = FirstDEvent(g_diagrams[d].events); e->kind != DEV_END; ++e)
            if (g_rails[e->rail].target == 2 && e->kind == DEV_DEPARTURE) return e;
        return nullptr;
    };
    {
        views::TimeTableWindow w(nullptr, &vm);
        vm.SetTimetableWindow(&w);
        w.ShowWindow(plat::SW_SHOW);
        w.MoveWindow(plat::Rect{0, 0, 500, 700});
        plat::Application::ProcessEvents();

        // Enter on the track row fits no event: no dialog.
        w.SelectDia(1, true);
        w.SelectCell(2, views::kRowTrack);
        w.OnKeyDown(plat::VK_RETURN, 1, 0);
        EXPECT_TRUE(asked.empty());
        w.SelectCell(2, views::kRowDeparture);
        w.OnKeyDown(plat::VK_RETURN, 1, 0);
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ(3, asked[0].first);  // BB's departure
        EXPECT_EQ(6 * 3600 + 330, asked[0].second);
        ASSERT_NE(nullptr, bbDeparture(1));
        EXPECT_EQ(6 * 3600 + 450, bbDeparture(1)->time);
        EXPECT_EQ(7 * 3600 + 330, bbDeparture(2)->time);  // the other dia is left alone

        // The pixel rows of BB's cells in the down section.
        TimetableLayout& l = w.layout();
        auto rowOf = [&](int kind) {
            for (int y = 0; y < l.clientHeight; ++y)
                if (l.RowTargetAt(views::kSectionDown, y) == 2 && l.RowKindAt(views::kSectionDown, y) == kind) return y;
            return -1;
        };
        const int track = rowOf(views::kRowTrack), departure = rowOf(views::kRowDeparture);
        ASSERT_GE(track, 0);
        ASSERT_GE(departure, 0);
        int column = -1;
        for (int k = 0; k < l.downDias; ++k)
            if (l.DiaAtColumn(views::kSectionDown, k) == 1) column = k;
        ASSERT_GE(column, 0);
        const int x = l.areaLeft + l.stationColumnWidth + column * l.columnWidth + l.columnWidth / 2;
        auto railsAtBB = [] {
            std::vector<int> r;
            for (DEvent* e = FirstDEvent(g_diagrams[1].events); e->kind != DEV_END; ++e)
                if (g_rails[e->rail].target == 2) r.push_back(e->rail);
            return r;
        };
        // A second click on the departure cell only selects it again.
        w.OnLButtonDown(0, plat::Point{x, departure});
        w.OnLButtonDown(0, plat::Point{x, departure});
        EXPECT_EQ(views::kRowDeparture, w.selectedRowKind());
        EXPECT_EQ((std::vector<int>{3, 3}), railsAtBB());
        // The first click on the track cell selects it, the second moves both entries there.
        w.OnLButtonDown(0, plat::Point{x, track});
        EXPECT_EQ(views::kRowTrack, w.selectedRowKind());
        EXPECT_EQ((std::vector<int>{3, 3}), railsAtBB());
        w.OnLButtonDown(0, plat::Point{x, track});
        EXPECT_EQ((std::vector<int>{4, 4}), railsAtBB());
        EXPECT_EQ(1, w.selectedDia());
        w.OnLButtonDown(0, plat::Point{x, track});
        EXPECT_EQ((std::vector<int>{3, 3}), railsAtBB());
    }
    g_viewManager = nullptr;
    g_useUndo = undo;
}

// Another window may have put the route display on a dia of its own (the dia edit window opened
// on a dia clicked in the diagram): the track cell still moves the selected column's dia.
TEST_F(TimetableView, TheTrackRowMovesTheSelectedDiaWhateverTheRouteDisplayShows) {
    Run(1, 1, "101", 6 * 3600);
    Run(2, 1, "103", 7 * 3600);
    g_targets[2].trackSeparator = 1;
    g_rails[4].direction = 1;
    const int undo = g_useUndo;
    g_useUndo = 0;
    plat::ScriptedMessageBoxes boxes;
    ViewManager vm(nullptr, nullptr, nullptr);
    g_viewManager = &vm;
    DiaEditController controller(nullptr, &vm);
    vm.SetDiaEditController(&controller);
    auto railsAtBB = [](int d) {
        std::vector<int> r;
        for (DEvent* e = FirstDEvent(g_diagrams[d].events); e->kind != DEV_END; ++e)
            if (g_rails[e->rail].target == 2) r.push_back(e->rail);
        return r;
    };
    {
        views::TimeTableWindow w(nullptr, &vm);
        vm.SetTimetableWindow(&w);
        w.ShowWindow(plat::SW_SHOW);
        w.MoveWindow(plat::Rect{0, 0, 500, 700});
        plat::Application::ProcessEvents();
        TimetableLayout& l = w.layout();
        int track = -1;
        for (int y = 0; y < l.clientHeight && track < 0; ++y)
            if (l.RowTargetAt(views::kSectionDown, y) == 2 && l.RowKindAt(views::kSectionDown, y) == views::kRowTrack) track = y;
        ASSERT_GE(track, 0);
        int column = -1;
        for (int k = 0; k < l.downDias; ++k)
            if (l.DiaAtColumn(views::kSectionDown, k) == 1) column = k;
        ASSERT_GE(column, 0);
        const int x = l.areaLeft + l.stationColumnWidth + column * l.columnWidth + l.columnWidth / 2;
        w.OnLButtonDown(0, plat::Point{x, track});  // selects dia 1
        w.OnLButtonDown(0, plat::Point{x, track});  // and its track cell
        ASSERT_EQ(1, w.selectedDia());
        ASSERT_EQ(views::kRowTrack, w.selectedRowKind());
        controller.SetRouteDisplayDia(2);
        w.OnLButtonDown(0, plat::Point{x, track});
        EXPECT_EQ((std::vector<int>{4, 4}), railsAtBB(1));
        EXPECT_EQ((std::vector<int>{3, 3}), railsAtBB(2));
        EXPECT_EQ(1, controller.routeDisplayDia());
    }
    g_viewManager = nullptr;
    g_useUndo = undo;
}

// Space and Enter edit the selected column's dia with its own undo point, also after another
// window put the route display on another dia and edited that one: undoing the timetable's edit
// keeps the other edit.
TEST_F(TimetableView, UndoAfterAKeyEditTakesBackOnlyThatEdit) {
    Run(1, 1, "101", 6 * 3600);
    Run(2, 1, "103", 7 * 3600);
    const int undo = g_useUndo;
    g_useUndo = 1;
    plat::ScriptedMessageBoxes boxes;
    boxes.SetDefaultAnswer(plat::IDNO);  // the times after the place stay as they are
    ScriptedShell shell;
    shell.eventTimeDialog = [](void*, DEvent* e) {
        e->time += 120;
        return 1;
    };
    ViewManager vm(nullptr, nullptr, nullptr);
    vm.SetMainWindow(&shell);
    g_viewManager = &vm;
    DiaEditController controller(nullptr, &vm);
    vm.SetDiaEditController(&controller);
    auto atBB = [](int d, int kind) -> DEvent* {
        for (DEvent* e = FirstDEvent(g_diagrams[d].events); e->kind != DEV_END; ++e)
            if (g_rails[e->rail].target == 2 && e->kind == kind) return e;
        return nullptr;
    };
    struct Case {
        unsigned key;
        int kindAfter;  // of dia 1's entry at BB after the key
        int timeAfter;
    };
    const Case cases[] = {{plat::VK_SPACE, DEV_PASS, 6 * 3600 + 330}, {plat::VK_RETURN, DEV_DEPARTURE, 6 * 3600 + 450}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Run(1, 1, "101", 6 * 3600);
        Run(2, 1, "103", 7 * 3600);
        views::TimeTableWindow w(nullptr, &vm);
        vm.SetTimetableWindow(&w);
        w.SelectDia(1, true);
        w.SelectCell(2, views::kRowDeparture);
        controller.SetRouteDisplayDia(2);  // the dia edit window opened on dia 2
        ASSERT_NE(nullptr, atBB(2, DEV_DEPARTURE));
        atBB(2, DEV_DEPARTURE)->time += 60;  // and retimed it there
        w.OnKeyDown(c.key, 1, 0);
        ASSERT_NE(nullptr, atBB(1, c.kindAfter));
        EXPECT_EQ(c.timeAfter, atBB(1, c.kindAfter)->time);
        controller.Undo();
        ASSERT_NE(nullptr, atBB(1, DEV_DEPARTURE));
        EXPECT_EQ(6 * 3600 + 330, atBB(1, DEV_DEPARTURE)->time);
        ASSERT_NE(nullptr, atBB(2, DEV_DEPARTURE));
        EXPECT_EQ(7 * 3600 + 390, atBB(2, DEV_DEPARTURE)->time);
        vm.SetTimetableWindow(nullptr);
    }
    g_viewManager = nullptr;
    g_useUndo = undo;
}

}  // namespace
