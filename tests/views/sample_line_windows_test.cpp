// The train windows on the shipped sample line after a few minutes of its morning: every window
// shows the running railway. With VELMORA_SCREENSHOT_DIR set, each window's picture is kept there
// as a PNG.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/route_search.h"
#include "model/target.h"
#include "model/track_conflict.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/text/cp932.h"
#include "platform/ui/dialog.h"
#include "resources/command_ids.h"
#include "resources/timetable_dialog_ids.h"
#include "run_program.h"
#include "views/dia/timetable_window.h"
#include "views/operation/board_window.h"
#include "views/operation/log_window.h"
#include "views/operation/message_window.h"
#include "views/operation/operation_windows.h"
#include "views/operation/passenger_edit_window.h"
#include "views/operation/passenger_graph_window.h"
#include "views/operation/ranking_window.h"
#include "views/operation/train_info_window.h"
#include "views/sample_line_fixture.h"

namespace {

using viewstest::SampleLine;

// Loads the line, runs it for a while, opens seven windows and then runs one more minute with them
// open. The checks come after a final redraw and read pixels and lookup tables instead of
// comparing pictures, so the limits are low minimums that leave room for differences in drawing.
TEST_F(SampleLine, EveryWindowShowsTheRunningLine) {
    plat::ScriptedMessageBoxes boxes;
    ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));
    ASSERT_GT(g_trainCount, 2);
    // The end is given relative to the time the load left in g_simTime, so the test does not
    // depend on the hour at which the sample starts.
    const DayRunResult r = RunDay(vm_, g_simTime + 1500);
    ASSERT_TRUE(r.started);

    ViewManager::Factories factories;
    views::AddOperationWindowFactories(&factories);
    // The view manager creates the board and the train information window through these factories,
    // so they must be set before the two Open calls below.
    vm_.SetFactories(factories);
    vm_.OpenBoardWindow();
    vm_.OpenTrainInfoWindow();
    ASSERT_NE(nullptr, vm_.boardWindow());
    // These five windows belong to the test through their unique_ptrs, while the board and the
    // information window are opened and closed by the view manager.
    std::unique_ptr<views::LogWindow> log(views::OpenLogWindow(nullptr, &vm_));
    std::unique_ptr<views::MsgWindow> msg(views::OpenMessageWindow(nullptr, &vm_));
    std::unique_ptr<views::RankingWindow> ranking(views::OpenRankingWindow(nullptr, &vm_));
    std::unique_ptr<views::PassengerEditWindow> edit(views::OpenPassengerEditWindow(nullptr, &vm_));
    std::unique_ptr<views::PassengerGraphWindow> graph(views::OpenPassengerGraphWindow(nullptr, &vm_));
    auto* board = static_cast<views::BoardWindow*>(vm_.boardWindow());
    auto* info = static_cast<views::TrainInfoWindow*>(vm_.trainInfoWindow());
    const plat::Rect places[] = {{0, 0, 330, 560}, {340, 0, 940, 180}, {340, 190, 940, 330}, {340, 340, 940, 560},
                                 {950, 0, 1200, 560}, {0, 570, 700, 990}, {710, 570, 1100, 990}};
    // Pairs with places by index, so the order here decides where each window goes; the loop count
    // of 7 must match both arrays.
    plat::FrameWindow* frames[] = {board, info, log.get(), msg.get(), ranking.get(), edit.get(), graph.get()};
    for (int k = 0; k < 7; ++k) {
        frames[k]->ShowWindow(plat::SW_SHOW);
        frames[k]->MoveWindow(places[k]);
    }
    // Lets the windows take their new sizes before anything is drawn for the checks.
    plat::Application::ProcessEvents();

    // Follow a moving train; pick three for the information window.
    int moving = 0;
    // Trains are numbered from 1, so 0 can stand for none found. The first train that has a dia
    // and is moving is kept.
    for (int t = 1; t <= g_trainCount; ++t)
        if (g_trains[t].diagram > 0 && IsMovingState(g_trains[t].state) && !moving) moving = t;
    ASSERT_NE(0, moving);
    vm_.ShowTrainInBoardWindow(moving);
    // Shows trains 3, 2, 1 and then the moving one. The train shown last must come to the front of
    // the window's list, which is checked below.
    for (int t = std::min(g_trainCount, 3); t >= 1; --t) vm_.ShowTrainInTrainInfoWindow(t);
    vm_.ShowTrainInTrainInfoWindow(moving);
    views::RebuildStationLinks();
    graph->CheckStationLinks();

    // A minute more with the windows open, the ticker running every 200 ms of it.
    const int rail = g_trains[moving].headRail, position = g_trains[moving].headPositionFine;
    // The timer handler is called by hand, 60 times 5 or 300 calls, so the minute passes without
    // waiting for a real timer.
    for (int s = 0; s < 60; ++s) {
        RunSimulatedSecond(&vm_);
        for (int k = 0; k < 5; ++k) board->OnTimer(views::BoardWindow::kTimerId);
    }
    // The edit window on the first pair with a curve of its own.
    for (int i = 0; i < g_passengerDemandCount; ++i)
        if (g_passengerDemands[i].toStation != 0 && g_passengerDemands[i].count > 0) {
            // The pair is written straight into the window's view, so it shows only after the
            // Redraw below.
            edit->view().origin = g_passengerDemands[i].fromStation;
            edit->view().destination = g_passengerDemands[i].toStation;
            break;
        }
    vm_.RedrawAllViews();
    // The edit window's pair was changed behind its back, and the redraw of all views does not
    // cover the passenger graph, so both are redrawn here.
    edit->Redraw();
    graph->Redraw();

    EXPECT_FALSE(views::LogLines().empty());
    EXPECT_GT(NotWhite(log->BackBuffer()), 500);
    EXPECT_GT(NotWhite(msg->BackBuffer()), 500);
    EXPECT_EQ(moving, info->picked().trains().front());
    int columns = 0, followed = 0;
    // Each entry holds a train number, or 0 where no train is drawn. The followed train must fill
    // more than 40 of the more than 200 used entries.
    for (int v : info->columnMap()) {
        columns += v != 0;
        followed += v == moving;
    }
    EXPECT_GT(columns, 200);
    EXPECT_GT(followed, 40);
    int rows = 0;
    for (int v : ranking->trainRows()) rows += v != 0;
    EXPECT_GT(rows, 100);
    // Holds when at least one of the two is filled, since the text may be waiting or already on
    // show at this moment.
    EXPECT_FALSE(board->ticker().shown.empty() && board->ticker().composed.empty());
    EXPECT_GT(NotWhite(board->BackBuffer()), 5000);
    // Either change proves movement: on the same rail the position differs, and on a new rail the
    // position could happen to be equal.
    EXPECT_TRUE(g_trains[moving].headRail != rail || g_trains[moving].headPositionFine != position);
    EXPECT_GT(graph->loads().largest, 1);
    int blue = 0;
    const plat::Bitmap& curve = edit->BackBuffer();
    // Only pure blue pixels from row 100 down are counted, so blue above that row cannot pass for
    // the curve.
    for (int y = 100; y < curve.Height(); ++y)
        for (int x = 0; x < curve.Width(); ++x) blue += (curve.GetPixel(x, y) & 0xFFFFFF) == plat::RGB(0, 0, 255);
    EXPECT_GT(blue, 50);

    // The EXPECT checks above do not end the test, so the pictures are kept even when one of them
    // fails.
    Keep(*board, "board");
    Keep(*info, "train_info");
    Keep(*log, "log");
    Keep(*msg, "message");
    Keep(*ranking, "status");
    Keep(*edit, "passenger_edit");
    Keep(*graph, "passenger_graph");
    vm_.CloseBoardWindow();
    vm_.CloseTrainInfoWindow();
    // The view manager and the message list outlive these windows, which are destroyed when the
    // test body ends. Their pointers are cleared first because TearDown still processes events.
    vm_.SetLogWindow(nullptr);
    vm_.SetMessageWindow(nullptr);
    vm_.SetRankingWindow(nullptr);
    vm_.SetPassengerEditWindow(nullptr);
    vm_.SetPassengerGraphWindow(nullptr);
    g_messageList->SetWindow(nullptr);
}

// The timetable of the line as the dispatcher opens it: both sections drawn, a column selected
// by a click, printed in pages, and the HTML pages of one station holding its departures.
TEST_F(SampleLine, TimetableWindowShowsPrintsAndExportsTheLine) {
    plat::ScriptedMessageBoxes boxes;
    ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));
    std::unique_ptr<views::TimeTableWindow> w(views::OpenTimetableWindow(nullptr, &vm_));
    ASSERT_EQ(w.get(), vm_.timetableWindow());
    w->ShowWindow(plat::SW_SHOW);
    w->MoveWindow(plat::Rect{0, 0, 1100, 760});
    plat::Application::ProcessEvents();
    // A reference to the window's own layout, so the figures read below follow each command and
    // redraw.
    views::TimetableLayout& l = w->layout();
    EXPECT_GT(l.downDias, 3);
    EXPECT_GT(l.upDias, 3);
    EXPECT_GT(l.downStationRows, 3);
    EXPECT_GT(NotWhite(w->BackBuffer()), 5000);
    Keep(*w, "timetable");
    // Band mode wraps the columns into bands of both sections.
    w->OnCommand(ID_TIMETABLE_X_AXIS, 0);
    // The horizontal bar goes with band mode: the drawing follows the new client size.
    EXPECT_GT(NotWhite(w->BackBuffer()), 5000);
    // With two sections, three bands mean that at least one section wrapped, for example two down
    // bands and one up band.
    EXPECT_GE(l.downBands + l.upBands, 3);
    // The middle of the first dia column, just right of the station names. The click lands in the
    // second header line, and a click on a header selects the whole column.
    const int x = l.areaLeft + l.stationColumnWidth + l.columnWidth / 2;
    w->OnLButtonDown(0, plat::Point{x, l.areaTop + l.rowHeight + 2});
    EXPECT_EQ(l.DiaAtColumn(views::kSectionDown, 0), w->selectedDia());
    Keep(*w, "timetable_bands");

    w->printerSetup().UsePdfFile(temp_.In("timetable.pdf"));
    plat::PrintDialog::SetTestResponder([](plat::PrintDialog&) { return plat::IDOK; });
    EXPECT_TRUE(w->OnFilePrint());
    // The responder is static and would otherwise answer the print dialogs of later tests.
    plat::PrintDialog::SetTestResponder(nullptr);
    std::string pdf;
    ASSERT_TRUE(plat::ReadFileBytes(temp_.In("timetable.pdf").c_str(), &pdf));
    EXPECT_EQ(0u, pdf.find("%PDF"));
    if (const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        std::string kept;
        if (plat::FromOsPath(std::string(dir) + "/timetable.pdf", &kept)) plat::AtomicWriteFile(kept.c_str(), pdf, false);
    }

    // Through 駅時刻表出力: a new folder, created on the question's Yes.
    const std::string folder = temp_.In("export_html\\");
    // The answer is queued before the dialog runs, because the question comes up inside
    // RunExportDialog.
    boxes.Answer(plat::IDYES);
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        d.SetDlgItemText(IDC_STE_FOLDER, folder);
        d.ClickDlgButton(plat::IDOK);
    });
    const int written = w->RunExportDialog();
    plat::Dialog::SetModalHook(nullptr);
    // The folder was typed with a trailing backslash and is remembered without it.
    EXPECT_EQ(temp_.In("export_html"), views::TimeTableWindow::HtmlFolder());
    // The folder is new, so the files found there are just the pages of this export.
    EXPECT_EQ(written, static_cast<int>(plat::FindFiles((folder + "*.htm").c_str()).size()));
    EXPECT_GT(written, 4);
    // The first station of the down section: one entry per shown down dia departing there.
    const int t = l.lastAscending ? (g_mapSetting.RightDown ? l.ascending[0] : l.descending[0]) : 0;
    // t is 0 when the layout has no last ascending station. Otherwise it is the top row of the
    // down section, taken from the ascending or the descending list as RightDown says.
    ASSERT_NE(0, t);
    int departures = 0;
    for (int d = 1; d <= g_diagramCount; ++d) {
        if (!l.IsShownInSection(d, views::kSectionDown)) continue;
        for (DEvent* e = FirstDEvent(g_diagrams[d].events); e && e->kind != DEV_END; ++e)
            if (e->kind == DEV_DEPARTURE && g_rails[e->rail].target == t) {
                // The break counts a dia once, even if it departs from this station again later.
                ++departures;
                break;
            }
    }
    ASSERT_GT(departures, 3);
    std::string page;
    ASSERT_TRUE(plat::ReadFileBytes((folder + views::SafeFileNamePart(g_targets[t].name) + "（下り）.htm").c_str(), &page));
    int entries = 0;
    // Each departure on the page opens one such tag, so counting the tags counts the entries.
    for (std::size_t p = page.find("<FONT COLOR="); p != std::string::npos; p = page.find("<FONT COLOR=", p + 1)) ++entries;
    EXPECT_EQ(departures, entries);
    // Hours rise through the page.
    int last = -1;
    for (std::size_t p = page.find("<TH>\r\n"); p != std::string::npos; p = page.find("<TH>\r\n", p + 1)) {
        // The searched text is 6 characters long, so the hour starts at p + 6; atoi skips the
        // blank in front of a one-digit hour such as " 6".
        const int hour = std::atoi(page.c_str() + p + 6);
        // The comparison is strict, so an hour may head only one row. Starting from -1 lets hour 0
        // pass as the first.
        EXPECT_GT(hour, last);
        last = hour;
    }
    // Also fails when the page has no hour row at all, since last is then still -1.
    EXPECT_GE(last, 5);
}

// One exported page read by an HTML parser (the script beside this test) holds the departures of
// its station in the dia table: hours, minutes, type above, destination below, colours.
TEST_F(SampleLine, TimetablePageReadByAnHtmlParserHoldsTheStationsDepartures) {
    plat::ScriptedMessageBoxes boxes;
    ASSERT_EQ(1, vm_.OpenDataFile(file_.c_str(), nullptr, nullptr, nullptr));
    std::unique_ptr<views::TimeTableWindow> w(views::OpenTimetableWindow(nullptr, &vm_));
    w->ShowWindow(plat::SW_SHOW);
    w->MoveWindow(plat::Rect{0, 0, 1100, 760});
    plat::Application::ProcessEvents();
    views::TimetableLayout& l = w->layout();
    // The same choice of station as in the test above: the top row of the down section.
    const int t = l.lastAscending ? (g_mapSetting.RightDown ? l.ascending[0] : l.descending[0]) : 0;
    ASSERT_NE(0, t);

    // The departures at t from the dia table, in day order.
    struct Expected {
        int time, dia;
    };
    std::vector<Expected> want;
    for (int d = 1; d <= g_diagramCount; ++d) {
        if (!l.IsShownInSection(d, views::kSectionDown)) continue;
        for (DEvent* e = FirstDEvent(g_diagrams[d].events); e && e->kind != DEV_END; ++e)
            if (e->kind == DEV_DEPARTURE && g_rails[e->rail].target == t) {
                // The normalized time is used for sorting, so that departures after midnight take
                // their place in the operating day.
                want.push_back({NormalizeDayTime(e->time), d});
                break;
            }
    }
    // Stable, so dias departing at the same time stay in the order of their numbers.
    std::stable_sort(want.begin(), want.end(), [](const Expected& a, const Expected& b) { return a.time < b.time; });
    ASSERT_GT(want.size(), 3u);
    // The first one is marked as a first arrival that runs through.
    const int marked = want.front().dia;
    // Set before the export so that the page shows the mark; this is the only departure expected
    // to have a background colour.
    g_diagrams[marked].searchWords[kSearchMark] = kSearchDirect;

    views::StationHtmlOptions o;
    o.doubleTable = 1;
    o.smallFontType = 1;
    o.smallFontFor = 0;
    o.viewTypePos = 1;
    o.viewForPos = 2;
    const std::string folder = temp_.In("parsed_html\\");
    ASSERT_GT(w->ExportStationTimetables(folder, o), 4);
    std::string page, parsed;
    // The script runs outside the program and needs the path in the system's form, not in the
    // program's own.
    ASSERT_TRUE(plat::ToOsPath(folder + views::SafeFileNamePart(g_targets[t].name) + "（下り）.htm", &page));
    const std::string out = temp_.Os() + "/parsed.txt";
    const std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/views/station_timetable_page.py";
    ASSERT_EQ(0, testsupport::RunProgram({"python3", script, page}, out)) << "python3 (scripts/setup installs it)";
    // The same file as out above, now named by its program path.
    ASSERT_TRUE(plat::ReadFileBytes(temp_.In("parsed.txt").c_str(), &parsed));

    // A colour value holds red in its lowest byte, so the bytes are written from the low end:
    // RGB(200, 0, 0) becomes #C80000.
    auto colour = [](std::uint32_t c) { return plat::Format("#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    // Compared in the program's code page; the script writes UTF-8.
    parsed = plat::Utf8ToCp932(parsed);
    std::vector<std::string> expected{std::string("station\t") + g_targets[t].name + "（下り）"};
    for (const Expected& e : want) {
        char type[64] = "", dest[64] = "";
        FormatTrainTypeName(type, sizeof type, e.dia, 1, 0);
        FormatDestinationName(dest, sizeof dest, e.dia, 1, 0);
        // The marked dia takes the window's second line style as its background; "-" is what the
        // script writes for none.
        const std::string background = e.dia == marked ? colour(w->lineStyles()[1].colour) : "-";
        // The time is in seconds: 21930 gives hour 6 and minute 05, and the seconds are dropped.
        // Hours are not wrapped at 24.
        expected.push_back(plat::Format("departure\t%d\t%02d\t%s\t\t\t%s\t", e.time / 3600, (e.time / 60) % 60, type, dest) +
                           colour(g_dTypes[g_diagrams[e.dia].dType].lineStyle.colour) + "\t" + background + "\t0");
    }
    std::vector<std::string> got;
    std::istringstream lines(parsed);
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    // The whole lists are compared, so a missing, extra or misplaced departure fails as well as a
    // wrong field.
    EXPECT_EQ(expected, got);
}

}  // namespace
