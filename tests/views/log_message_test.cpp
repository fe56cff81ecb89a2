// The log window's lines from the event ring, the message window's row map and the train
// information window's picked list and columns.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "app/app_fakes.h"
#include "model/rail.h"
#include "model/run_record.h"
#include "platform/text/cp932.h"
#include "platform/ui/menu.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "sim/diagram_end.h"
#include "sim/train_state.h"
#include "views/operation/board_window.h"
#include "views/operation/log_window.h"
#include "views/operation/message_window.h"
#include "views/operation/track_panel_window.h"
#include "views/operation/train_info_window.h"
#include "views/operation/train_labels.h"
#include "views_fixture.h"

// After the fakes: Qt's keyword macros would clash with their names.
#include <QImage>
#include <QWidget>

#include "platform/ui/ui_private.h"

namespace {

using viewstest::kDeparture;
using viewstest::ViewsTest;
using simtest::PlatformRail;

LogEntry Entry(int kind, int scheduled, int actual) { return LogEntry{1, 1, kind, PlatformRail(2), 45, scheduled, actual}; }

class LogLines : public ViewsTest {};

TEST_F(LogLines, EachKindShowsItsMarkTimeAndDelay) {
    AddRunningTrain("101M");
    struct Case {
        int kind, scheduled, actual;
        const char* time;
        const char* delay;  // centred to 7 bytes
    } cases[] = {
        {1, 6 * 3600, 6 * 3600, "06:00:00発 ", " 定刻  "},
        {2, 6 * 3600, 6 * 3600 + 90, "06:00:00着 ", "01:30遅"},
        {3, 6 * 3600, 6 * 3600 + 90, "06:00:00通 ", "       "},
        {7, 6 * 3600, 6 * 3600 - 30, "06:00:00運 ", " 定刻  "},
        {9, 6 * 3600, 6 * 3600, "06:00:00着 ", "       "},
        {1, 0, 6 * 3600, "00:00:00発 ", " 定刻  "},  // no schedule: no delay either
        {5, 6 * 3600, 6 * 3600 + 90, "", "01:30遅"},
    };
    for (const Case& c : cases) {
        const views::LogLine l = views::FormatLogLine(Entry(c.kind, c.scheduled, c.actual));
        EXPECT_EQ(c.time, l[3]) << c.kind;
        EXPECT_EQ(c.delay, l[4]) << c.kind;
        EXPECT_EQ(" 45%", l[5]);
        EXPECT_EQ("101M  ", l[1]);
        EXPECT_EQ("01編成　", l[0]);  // wider than 6 bytes: kept whole
    }
    LogEntry off = Entry(9, 0, 0);
    off.diagram = -1;
    EXPECT_EQ("ダイヤ外", views::FormatLogLine(off)[1]);
}

TEST_F(LogLines, TheRingListsTheLatest49NewestFirst) {
    const int t = AddRunningTrain("101M");
    InitRunRecords();
    EXPECT_TRUE(views::LogLines().empty());
    for (int k = 0; k < 50; ++k) {
        g_trains[t].loadPercent = k;
        RecordTrainEvent(&g_trains[t], kRecordCurrentEvent);
    }
    EXPECT_EQ(g_logEntries, g_logWritePos);
    const std::vector<views::LogLine> lines = views::LogLines();
    ASSERT_EQ(49u, lines.size());
    EXPECT_EQ(" 49%", lines.front()[5]);
    EXPECT_EQ("  1%", lines.back()[5]);
}

// Pieces that fit their column keep the padded layout; one that fills or outgrows its column is
// kept apart from the next by a blank, unless the next starts with one.
TEST(LogPieceLefts, APieceThatOutgrowsItsColumnKeepsABlankBeforeTheNext) {
    const auto width = [](const std::string& s) { return 7 * static_cast<int>(s.size()); };
    struct Case {
        views::LogLine line;
        std::array<int, 6> lefts;
    } cases[] = {
        {{"01編成　", "101M  ", "ホーム1  ", "06:00:00発 ", " 定刻  ", " 45%"}, {0, 56, 98, 161, 238, 287}},
        {{"01編成　", "101M  ", "Ikebukuro Track 4", "06:00:00発 ", " 定刻  ", " 45%"}, {0, 56, 98, 224, 301, 350}},
        {{"01編成　", "ダイヤ外", "Depot    ", "06:00:00着 ", "       ", "  0%"}, {0, 56, 119, 182, 259, 308}},
        {{"01編成　", "101M  ", "ホーム1  ", "06:00:00着 ", "01:30遅", " 45%"}, {0, 56, 98, 161, 238, 287}},
        {{"01編成　", "101M  ", "ホーム1  ", "06:00:00着 ", "01:30遅", "100%"}, {0, 56, 98, 161, 238, 294}},
        // The last byte is '@' after a character whose trail byte is that of a full-width blank.
        {{"01編成　", "101M  ", "ａ@", "06:00:00発 ", " 定刻  ", " 45%"}, {0, 56, 98, 126, 203, 252}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.lefts, views::LogPieceLefts(c.line, width)) << c.line[2];
}

TEST(DelayText, AnEarlyTrainKeepsOneSign) {
    EXPECT_EQ("01:30遅", views::DelayText(90));
    EXPECT_EQ("00:00遅", views::DelayText(0));
    EXPECT_EQ("-01:30", views::DelayText(-90));
    EXPECT_EQ("-00:59", views::DelayText(-59));
    EXPECT_EQ("35791394:07遅", views::DelayText(2147483647));
}

TEST(PickedTrains, TheLatestPickLeadsAndTheOthersKeepTheirOrder) {
    views::PickedTrains p;
    p.Add(4);
    EXPECT_EQ(std::vector<int>({4}), p.trains());
    p.Add(7);
    p.Add(2);
    EXPECT_EQ(std::vector<int>({2, 7, 4}), p.trains());
    p.Add(2);
    EXPECT_EQ(std::vector<int>({2, 7, 4}), p.trains());
    p.Add(4);
    EXPECT_EQ(std::vector<int>({4, 2, 7}), p.trains());
    p.Clear();
    EXPECT_TRUE(p.trains().empty());
}

TEST(RowMap, MarksTheLineAndClampsRowsBelowTheMap) {
    std::vector<int> map(11, 0);
    views::MarkRows(map, 2, 3, 5);
    EXPECT_EQ(std::vector<int>({0, 0, 5, 5, 5, 5, 0, 0, 0, 0, 0}), map);
    views::MarkRows(map, 9, 4, 6);
    EXPECT_EQ(6, map[10]);
    EXPECT_EQ(6, views::TrainAtRow(map, 9));
    EXPECT_EQ(0, views::TrainAtRow(map, 11));
    EXPECT_EQ(0, views::TrainAtRow(map, -1));
}

class TrainPopup : public ViewsTest {};

TEST_F(TrainPopup, OffersOnlyTheOpenWindows) {
    const int t = AddRunningTrain("101M");
    struct Case {
        int train;
        bool board, info;
        std::vector<int> ids;
    } cases[] = {
        {t, false, true, {0, 0, 209}},
        {t, true, true, {0, 0, 208, 209}},
        {t, true, false, {0, 0, 208}},
        {0, true, true, {}},
        {t, false, false, {}},
    };
    for (const Case& c : cases) {
        auto menu = plat::Menu::CreatePopupMenu();
        views::FillTrainPopup(*menu, c.train, c.board, c.info);
        std::vector<int> ids;
        for (int i = 0; i < menu->GetMenuItemCount(); ++i) ids.push_back(menu->GetMenuItemID(i));
        EXPECT_EQ(c.ids, ids);
        if (!ids.empty()) {
            EXPECT_EQ("101M 普通 終点", menu->GetMenuString(0, plat::MF_BYPOSITION));
        }
    }
}

class Windows : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        res::RegisterResources();
    }
};

TEST_F(Windows, TheMessageWindowMapsItsLinesToTheirTrains) {
    const int t = AddRunningTrain("101M");
    g_trains[t].state = kStateSignalWait;
    messages_.AddMessage("列車が到着しました。");
    views::MsgWindow w(nullptr, nullptr);
    Place(w, 400, 300);
    w.Redraw();
    const std::vector<int>& map = w.rowMap();
    ASSERT_EQ(static_cast<std::size_t>(w.ClientHeight()) + 1, map.size());
    // Every key of the composed lines lands on the rows of its line.
    bool sawTrain = false;
    for (int i = 0; i < kMessageLines; ++i)
        if (messages_.GetStatusKey(i) == t) sawTrain = true;
    int mapped = 0;
    for (int v : map) mapped += v == t;
    EXPECT_EQ(sawTrain, mapped > 0);
    EXPECT_GT(CountNotWhite(w.BackBuffer(), 0, 0, w.ClientWidth(), 20), 0);
    const int before = static_cast<int>(map.size());
    Place(w, 400, 200);
    EXPECT_LT(static_cast<int>(w.rowMap().size()), before);
    EXPECT_EQ(static_cast<std::size_t>(w.ClientHeight()) + 1, w.rowMap().size());
}

// What the window's paint handler puts on the screen: the greeting before a start, and a train's
// status line whole on the last whole row of the window.
TEST_F(Windows, TheMessageWindowPaintsItsLinesInsideTheWindow) {
    views::MsgWindow w(nullptr, nullptr);
    Place(w, 380, 170);
    // Text drawn on its own with the window's font: its height, and what a whole line paints.
    const auto alone = [&w](const char* text, int* height) {
        plat::Bitmap b(w.ClientWidth(), 100);
        plat::DC dc(b);
        plat::Font font;
        views::MakeWindowFont(&font, dc);
        const plat::Font old = dc.SelectFont(font);
        dc.SetTextColor(0);
        dc.SetBkMode(plat::TRANSPARENT);
        dc.TextOut(0, 0, text);
        *height = dc.GetTextExtent("　").cy;
        dc.SelectFont(old);
        return CountNotWhite(b, 0, 0, b.Width(), b.Height());
    };
    // The client area as the paint handler puts it on the screen: its non-white pixels and the
    // first pixel row that has any.
    const auto painted = [&w](int* firstRow) {
        QWidget* top = plat::TopWidgetOf(&w);
        const plat::Point origin = w.ClientToScreen({0, 0});
        const QPoint at = top->mapFromGlobal(QPoint(origin.x, origin.y));
        const QImage image = top->grab().toImage();
        int n = 0;
        *firstRow = -1;
        for (int y = 0; y < w.ClientHeight(); ++y)
            for (int x = 0; x < w.ClientWidth(); ++x)
                if ((image.pixel(at.x() + x, at.y() + y) & 0xFFFFFF) != 0xFFFFFF) {
                    ++n;
                    if (*firstRow < 0) *firstRow = y;
                }
        return n;
    };
    int h = 0;
    alone("", &h);
    ASSERT_GT(h, 0);
    // Eleven whole rows and two pixel rows of a twelfth.
    const int frame = 170 - w.ClientHeight();
    Place(w, 380, 11 * (h + 1) + 2 + frame);
    ASSERT_EQ(11 * (h + 1) + 2, w.ClientHeight());

    messages_.AddMessage("");
    messages_.AddMessage("Thank you for the use");
    messages_.AddMessage("");
    w.Redraw();
    int first = 0;
    EXPECT_EQ(alone("Thank you for the use", &h), painted(&first));

    // The clock runs: the greeting is gone and one train waits at a signal.
    messages_.Clear();
    const int t = AddRunningTrain("101M");
    g_trains[t].state = kStateSignalWait;
    w.Redraw();
    int row = -1;
    for (int i = 0; i < kMessageLines && row < 0; ++i)
        if (messages_.GetStatusKey(i) == t) row = i;
    ASSERT_GE(row, 0);
    const int whole = alone(messages_.GetStatusLine(row), &h);
    ASSERT_GT(whole, 50);
    EXPECT_EQ(whole, painted(&first));
    EXPECT_EQ(10 * (h + 1), first - first % (h + 1));  // on the last whole row
    EXPECT_EQ(t, w.rowMap()[static_cast<std::size_t>(first)]);
}

// A track name longer than its column: the scheduled time does not run into it on the screen.
TEST_F(Windows, TheLogWindowKeepsALongTrackNameApartFromTheTime) {
    const int t = AddRunningTrain("101M");
    InitRunRecords();
    plat::CopyText(g_rails[g_trains[t].headRail].name, "Ikebukuro Track 4");
    RecordTrainEvent(&g_trains[t], kRecordCurrentEvent);
    views::LogWindow w(nullptr, nullptr);
    Place(w, 600, 100);
    w.Redraw();
    const views::LogLine line = views::LogLines().at(0);
    ASSERT_EQ("Ikebukuro Track 4", line[2]);
    plat::Bitmap b(10, 10);
    plat::DC dc(b);
    plat::Font font;
    views::MakeWindowFont(&font, dc);
    const plat::Font old = dc.SelectFont(font);
    const int nameEnd = dc.GetTextExtent(line[0]).cx + dc.GetTextExtent(line[1]).cx + dc.GetTextExtent(line[2]).cx;
    const int blank = dc.GetTextExtent(" ").cx;
    const int height = dc.GetTextExtent(line[3]).cy;
    dc.SelectFont(old);
    ASSERT_GT(blank, 3);
    EXPECT_GT(CountNotWhite(w.BackBuffer(), nameEnd - blank, 0, nameEnd, height), 0);  // the name's "4"
    EXPECT_EQ(0, CountNotWhite(w.BackBuffer(), nameEnd + 1, 0, nameEnd + blank - 1, height));
    EXPECT_GT(CountNotWhite(w.BackBuffer(), nameEnd + blank, 0, nameEnd + 2 * blank, height), 0);  // "0"
}

TEST_F(Windows, TheTrainInformationWindowSkipsTrainsPastTheTableAndMapsColumns) {
    const int a = AddRunningTrain("101M");
    const int b = AddRunningTrain("103M");
    views::TrainInfoWindow w(nullptr, nullptr);
    Place(w, 600, 160);
    w.AddTrain(a);
    w.AddTrain(9);  // beyond the trains: no column
    w.AddTrain(b);
    EXPECT_EQ(std::vector<int>({b, 9, a}), w.picked().trains());
    const std::vector<int>& map = w.columnMap();
    int first = -1, second = -1;
    for (int x = 0; x < static_cast<int>(map.size()); ++x) {
        if (map[x] == b && first < 0) first = x;
        if (map[x] == a && second < 0) second = x;
    }
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    for (int v : map) EXPECT_NE(9, v);
    // Its column starts with the grey divider.
    EXPECT_EQ(kGrey, w.BackBuffer().GetPixel(second, 40) & 0xFFFFFF);
    w.ClearTrains();
    for (int v : w.columnMap()) EXPECT_EQ(0, v);
}

// Train 2 couples onto train 1 and is deleted; train 3 takes its number. The board and the
// train information window keep showing the trains they showed, and list the joined one once.
TEST_F(Windows, ACouplingLeavesTheBoardAndTheListedTrainsOnTheSameTrains) {
    for (const char* number : {"101M", "103M", "105M"}) AddRunningTrain(number);
    ViewManager vm(nullptr, nullptr, nullptr);
    ViewManager::Factories f;
    f.boardWindow = views::CreateBoardWindow;
    f.trainInfoWindow = views::CreateTrainInfoWindow;
    vm.SetFactories(f);
    g_viewManager = &vm;
    vm.OpenBoardWindow();
    vm.OpenTrainInfoWindow();
    auto* info = static_cast<views::TrainInfoWindow*>(vm.trainInfoWindow());
    ASSERT_TRUE(vm.boardWindow() && info);
    auto unitOf = [](int train) { return std::string(g_units[g_trains[train].firstUnit].name); };
    // Two track panels: one follows the train behind the joining one, one the joining train.
    DisplayWindowBase* behind = OpenTrackPanel(vm, 0);
    DisplayWindowBase* joining = OpenTrackPanel(vm, 1);
    ASSERT_TRUE(behind && joining);
    behind->SetFollowedTrain(3);
    joining->SetFollowedTrain(2);
    vm.boardWindow()->SetTrain(3);
    for (int t : {1, 3, 2}) info->AddTrain(t);
    const std::string third = unitOf(3);
    CoupleTrains(g_trains[2].firstUnit, 2, 1);
    ASSERT_EQ(2, g_trainCount);
    EXPECT_EQ(2, vm.boardWindow()->GetTrain());
    EXPECT_EQ(third, unitOf(2));
    EXPECT_EQ(std::vector<int>({1, 2}), info->picked().trains());
    EXPECT_EQ(2, behind->FollowedTrain());
    EXPECT_EQ(1, joining->FollowedTrain());  // it joined train 1
    vm.CloseDisplayWindow(1);
    vm.CloseDisplayWindow(0);
    vm.CloseTrainInfoWindow();
    vm.CloseBoardWindow();
}

TEST_F(Windows, ClicksAndPopupItemsReachTheTrainsWindows) {
    const int a = AddRunningTrain("101M");
    apptest::CallLog calls;
    ViewManager vm(nullptr, nullptr, nullptr);
    ViewManager::Factories f;
    f.displayWindow = [&](void*, ViewManager*, int n, LineStyle*) -> DisplayWindowBase* {
        return new apptest::FakeDisplay(&calls, n);
    };
    f.boardWindow = [&](void*, ViewManager*) -> BoardWindowBase* { return new apptest::FakeBoard(&calls); };
    vm.SetFactories(f);
    vm.OpenDisplayWindow(0);
    EXPECT_TRUE(views::HandleTrainPopupCommand(&vm, ID_POPUP_BOARD_WINDOW, a));  // no board yet: nothing
    EXPECT_TRUE(views::HandleTrainPopupCommand(&vm, ID_POPUP_TRAIN_INFO_WINDOW, a));
    EXPECT_TRUE(calls.With("board.SetTrain").empty());
    vm.OpenBoardWindow();
    calls.Clear();
    EXPECT_TRUE(views::HandleTrainPopupCommand(&vm, ID_POPUP_BOARD_WINDOW, a));
    EXPECT_FALSE(views::HandleTrainPopupCommand(&vm, 212, a));
    EXPECT_EQ(std::vector<std::string>({"board.SetTrain(1)"}), calls.With("board.SetTrain"));

    // A click on a train's column: the board shows it and the current panel follows it.
    views::TrainInfoWindow w(nullptr, &vm);
    w.SetBoardWindow(vm.boardWindow());
    Place(w, 400, 160);
    w.AddTrain(a);
    int x = 0;
    while (x < static_cast<int>(w.columnMap().size()) && w.columnMap()[x] != a) ++x;
    calls.Clear();
    w.OnLButtonDown(0, plat::Point{x + 2, 10});
    EXPECT_EQ(1, calls.Count("board.SetTrain(1)"));
    EXPECT_EQ(1, calls.Count("panel0.SetFollowedTrain(1)"));
    calls.Clear();
    w.OnLButtonDown(0, plat::Point{1, 10});  // the caption column
    EXPECT_TRUE(calls.calls.empty());
    vm.CloseBoardWindow();
}

TEST(StopDistance, MetresFromTenOnElseCentimetresOfTheFineDistance) {
    EXPECT_EQ("12m", views::StopDistanceText(12, 12 * 1024));
    EXPECT_EQ("10m", views::StopDistanceText(10, 10 * 1024));
    EXPECT_EQ("900cm", views::StopDistanceText(9, 9 * 1024));
    EXPECT_EQ("700cm", views::StopDistanceText(7, 7168));
    EXPECT_EQ("50cm", views::StopDistanceText(0, 512));
}

}  // namespace
