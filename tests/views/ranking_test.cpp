// The status window: its rows, keys, filters, sort order, sections and scrolling.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "app/app_fakes.h"
#include "model/run_record.h"
#include "model/train.h"
#include "services/shell_settings.h"
#include "platform/ui/menu.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "services/view_manager.h"
#include "sim/train_state.h"
#include "views/operation/log_window.h"
#include "views/operation/ranking_window.h"
#include "views/operation/train_labels.h"
#include "views_fixture.h"

namespace {

using viewstest::ViewsTest;
using views::RankingRow;
using views::RankingSection;

class Ranking : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        for (int k = 0; k < 3; ++k) trains_.push_back(AddRunningTrain(("10" + std::to_string(k)).c_str()));
        for (int t : trains_) g_trains[t].maxLoadPercent = 100;
    }
    static std::vector<int> Indices(const std::vector<RankingRow>& rows) {
        std::vector<int> v;
        for (const RankingRow& r : rows) v.push_back(r.index);
        return v;
    }
    std::vector<int> trains_;
};

TEST_F(Ranking, EqualKeysDoNotKeepTheirOrderWhenSorted) {
    g_trains[1].loadPercent = 50;
    g_trains[2].loadPercent = 50;
    g_trains[3].loadPercent = 10;
    EXPECT_EQ(std::vector<int>({3, 2, 1}), Indices(views::RankingRows(views::kSectionLoad, {1, 1, 1, 0})));
    EXPECT_EQ(std::vector<int>({1, 2, 3}), Indices(views::RankingRows(views::kSectionLoad, {1, 1, 0, 0})));
    EXPECT_EQ(std::vector<int>({1, 2, 3}), Indices(views::RankingRows(views::kSectionLoad, {1, 1, 2, 0})));
}

TEST_F(Ranking, FiltersKeepOnlyTheRowsThatPassTheirRule) {
    g_trains[1].loadPercent = 61;  // above 60 % of the limit
    g_trains[2].loadPercent = 60;
    g_trains[3].loadPercent = 81;
    EXPECT_EQ(std::vector<int>({1, 3}), Indices(views::RankingRows(views::kSectionLoad, {1, 1, 0, 1})));
    const std::vector<RankingRow> rows = views::RankingRows(views::kSectionLoad, {1, 1, 0, 0});
    EXPECT_EQ(kMagenta, rows[0].colour);
    EXPECT_EQ(kBlack, rows[1].colour);
    EXPECT_EQ(kRed, rows[2].colour);
    EXPECT_EQ("  81%", rows[2].value);

    g_trains[1].delay = 61;
    g_trains[2].delay = 601;
    g_trains[3].delay = 60;
    EXPECT_EQ(std::vector<int>({2, 1}), Indices(views::RankingRows(views::kSectionDelay, {1, 1, 2, 1})));

    g_trains[1].order = kOrderNormal;
    g_trains[2].order = kOrderNotice;
    g_trains[3].order = kOrderSuspend;
    EXPECT_EQ(std::vector<int>({2, 3}), Indices(views::RankingRows(views::kSectionStatus, {1, 1, 1, 1})));
    EXPECT_EQ(kBlue, views::RankingRows(views::kSectionStatus, {1, 1, 0, 0})[1].colour);

    for (int t : trains_) g_trains[t].capacity = 100;
    g_stations[1].waitingTotal = 201;
    g_stations[2].waitingTotal = 150;
    g_stations[3].waitingTotal = 100;
    const std::vector<RankingRow> st = views::RankingRows(views::kSectionStation, {1, 1, 0, 1});
    EXPECT_EQ(std::vector<int>({1, 2}), Indices(st));
    EXPECT_EQ(kRed, st[0].colour);
    EXPECT_EQ(" 201人", st[0].value);
    EXPECT_EQ("駅1", st[0].name);
}

TEST_F(Ranking, AnEarlyTrainsDelayReadsWithOneSign) {
    g_trains[1].delay = -90;
    g_trains[2].delay = 90;
    const std::vector<RankingRow> rows = views::RankingRows(views::kSectionDelay, {1, 1, 0, 0});
    EXPECT_EQ("-01:30", rows[0].value);
    EXPECT_EQ("01:30遅", rows[1].value);
    EXPECT_EQ(kBlack, rows[0].colour);
}

// The late mark of the delay texts the status and log windows draw is the interface's own.
TEST_F(Ranking, TheDelayReadsInTheInterfacesLanguage) {
    g_trains[1].delay = 0;
    g_trains[2].delay = 90;
    const LogEntry arrival{g_trains[2].firstUnit, g_trains[2].diagram, 2, g_trains[2].headRail, 45, 6 * 3600,
                           6 * 3600 + 90};
    struct Case {
        int english;
        const char* onTime;  // status, train 1
        const char* late;    // status, train 2
        const char* logged;  // log, the late arrival
    } cases[] = {
        {0, "00:00遅", "01:30遅", "01:30遅"},
        {1, "00:00Delay", "01:30Delay", "01:30Delay"},
    };
    for (const Case& c : cases) {
        g_englishUi = c.english;
        const std::vector<RankingRow> rows = views::RankingRows(views::kSectionDelay, {1, 1, 0, 0});
        ASSERT_EQ(3u, rows.size());
        EXPECT_EQ(c.onTime, rows[0].value) << c.english;
        EXPECT_EQ(c.late, rows[1].value) << c.english;
        EXPECT_EQ(c.logged, views::FormatLogLine(arrival)[4]) << c.english;
    }
    g_englishUi = 0;
}

TEST(RankingSections, MovingToTheTopRenumbersTheLevels) {
    views::RankingSections s = views::DefaultRankingSections();
    s[2].shown = 0;
    views::MoveSectionToTop(s, 2);
    EXPECT_EQ(2, s[0].level);
    EXPECT_EQ(3, s[1].level);
    EXPECT_EQ(0, s[2].level);
    EXPECT_EQ(5, s[3].level);
    EXPECT_EQ(1, s[2].shown);
    EXPECT_EQ(std::vector<int>({2, 0, 1, 3}), views::SectionsByLevel(s));
    plat::EnsureApplication();
    auto menu = plat::Menu::CreatePopupMenu();
    views::FillSectionMenus(*menu, s);
    ASSERT_EQ(4, menu->GetMenuItemCount());
    EXPECT_EQ("列車遅延(&D)", menu->GetMenuString(0, plat::MF_BYPOSITION));
    EXPECT_EQ(-1, menu->GetSubMenu(0)->GetMenuState(kStatusTopCommandIds[2], plat::MF_BYCOMMAND));
    EXPECT_NE(-1, menu->GetSubMenu(1)->GetMenuState(kStatusTopCommandIds[0], plat::MF_BYCOMMAND));
    EXPECT_EQ(static_cast<int>(plat::MF_CHECKED),
              menu->GetSubMenu(0)->GetMenuState(kStatusOrderCommandIds[2][0], plat::MF_BYCOMMAND) & plat::MF_CHECKED);
}

// Levels come from the settings ini: any int of it is drawn in its order, and one at the top of
// the range stays last when another section moves to the top.
TEST(RankingSections, LevelsAtTheEndsOfTheRangeKeepTheirOrder) {
    struct Case {
        const char* what;
        std::array<int, 4> levels;
        std::vector<int> drawn;
    };
    const Case cases[] = {
        {"the defaults", {1, 2, 3, 4}, {0, 1, 2, 3}},
        {"ties by number", {2, 2, 0, 2}, {2, 0, 1, 3}},
        {"the largest level", {INT_MAX, 1, INT_MAX - 1, 0}, {3, 1, 2, 0}},
        {"below -1 is not drawn", {-1, INT_MIN, -2, 5}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        views::RankingSections s = views::DefaultRankingSections();
        for (int n = 0; n < 4; ++n) s[n].level = c.levels[n];
        EXPECT_EQ(c.drawn, views::SectionsToDraw(s));
    }
    views::RankingSections s = views::DefaultRankingSections();
    s[0].level = INT_MAX;
    s[1].shown = 0;  // hidden sections are not drawn
    EXPECT_EQ(std::vector<int>({2, 3, 0}), views::SectionsToDraw(s));
    views::MoveSectionToTop(s, 3);
    EXPECT_EQ(INT_MAX, s[0].level);
    EXPECT_EQ(std::vector<int>({3, 1, 2, 0}), views::SectionsByLevel(s));
}

TEST(RankingSections, CommandsChangeTheirSection) {
    views::RankingSections s = views::DefaultRankingSections();
    EXPECT_TRUE(views::ApplySectionCommand(s, 196));
    EXPECT_EQ(0, s[2].shown);
    EXPECT_TRUE(views::ApplySectionCommand(s, 193));
    EXPECT_EQ(2, s[1].order);
    EXPECT_TRUE(views::ApplySectionCommand(s, 207));
    EXPECT_EQ(1, s[3].extract);
    EXPECT_TRUE(views::ApplySectionCommand(s, 184));
    EXPECT_EQ(0, s[0].level);
    EXPECT_FALSE(views::ApplySectionCommand(s, 208));
}

TEST_F(Ranking, TheScrollRangeCountsEveryRowOfTheShownSections) {
    views::RankingSections s = views::DefaultRankingSections();
    // 3 trains and 3 stations: (3 + 1) * 4 - 2.
    EXPECT_EQ(14, views::CountTotalRows(s));
    s[1].shown = 0;
    EXPECT_EQ(10, views::CountTotalRows(s));
    for (auto& x : s) x.shown = 0;
    EXPECT_EQ(0, views::CountTotalRows(s));

    struct Case {
        int code, thumb, pos, visible, total, expected;
    } cases[] = {
        {plat::SB_PAGEDOWN, 0, 0, 3, 20, 1},  // three lines page by one
        {plat::SB_PAGEDOWN, 0, 0, 10, 20, 6},
        {plat::SB_BOTTOM, 0, 0, 10, 20, 11},  // one beyond total - visible
        {plat::SB_TOP, 0, 7, 10, 20, 0},
        {plat::SB_LINEUP, 0, 0, 10, 20, 0},
        {plat::SB_THUMBTRACK, 4, 0, 10, 20, 4},
        {plat::SB_LINEDOWN, 0, 0, 30, 20, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, views::ScrollTo(c.code, c.thumb, c.pos, c.visible, c.total)) << c.code;
}

// Duties added in the trainset dialog (or deleted, or an undo) change the train count with no data
// file opened: the scroll range must follow at the next redraw, or the last rows cannot be reached.
TEST_F(Ranking, TheScrollRangeFollowsTheTrainCountAtTheNextRedraw) {
    res::RegisterResources();
    views::RankingWindow w(nullptr, nullptr);
    Place(w, 300, 100);
    EXPECT_EQ(14, w.totalRows());
    for (int k = 0; k < 5; ++k) AddRunningTrain(("20" + std::to_string(k)).c_str());
    w.Redraw();
    EXPECT_EQ(29, w.totalRows());  // (8 + 1) * 3 + (3 + 1) - 2
    w.OnVScroll(plat::SB_BOTTOM, 0);
    EXPECT_EQ(29 - w.visibleRows() + 1, w.scrollPos());
    // Fewer trains again: the position comes back within the shorter range.
    g_trainCount = 3;
    w.Redraw();
    EXPECT_EQ(14, w.totalRows());
    EXPECT_EQ(14 - w.visibleRows() + 1, w.scrollPos());
}

TEST_F(Ranking, AFilteredSectionWithoutMatchesShowsItsTitleInTheWindow) {
    res::RegisterResources();
    views::RankingWindow w(nullptr, nullptr);
    Place(w, 300, 400);
    for (int n = 0; n < 4; ++n) w.OnCommand(kStatusViewCommandIds[n], 0);  // all hidden
    EXPECT_EQ(0, CountNotWhite(w.BackBuffer(), 0, 0, w.ClientWidth(), w.ClientHeight()));
    w.OnCommand(kStatusViewCommandIds[2], 0);
    w.OnCommand(kStatusExtractCommandIds[2], 0);  // nobody is late: two lines, no train rows
    const int lines = CountNotWhite(w.BackBuffer(), 0, 0, w.ClientWidth(), w.ClientHeight());
    EXPECT_GT(lines, 0);
    for (int v : w.trainRows()) EXPECT_EQ(0, v);
    w.OnCommand(kStatusExtractCommandIds[2], 0);  // every train has a row now
    EXPECT_EQ(1, w.trainRows()[1]);
    g_trains[2].delay = 700;
    w.OnCommand(kStatusOrderCommandIds[2][2], 0);  // latest first
    EXPECT_EQ(2, w.trainRows()[1]);
    EXPECT_GT(CountColour(w.BackBuffer(), kRed, 0, 0, w.ClientWidth(), 20), 0);
}

// A popup's command comes after its menu has closed, and the clock runs on meanwhile. A coupling
// in those seconds deletes a train and moves the ones behind it down: the board gets the train
// whose row was clicked, not the one that took its number.
TEST_F(Ranking, ThePopupGivesTheTrainClickedAfterACouplingMovedTheNumbers) {
    res::RegisterResources();
    apptest::CallLog calls;
    ViewManager vm(nullptr, nullptr, nullptr);
    ViewManager::Factories f;
    f.boardWindow = [&](void*, ViewManager*) -> BoardWindowBase* { return new apptest::FakeBoard(&calls); };
    vm.SetFactories(f);
    vm.OpenBoardWindow();
    views::RankingWindow w(nullptr, &vm);
    Place(w, 300, 400);
    int y = -1;
    for (std::size_t i = 0; i < w.trainRows().size() && y < 0; ++i)
        if (w.trainRows()[i] == 3) y = static_cast<int>(i);
    ASSERT_GE(y, 0);
    const int unit = g_trains[3].firstUnit;
    plat::Menu::SetPopupResponder([](plat::Menu&, plat::Point) { return 0; });
    w.OnRButtonDown(0, plat::Point{10, y});
    plat::Menu::SetPopupResponder(nullptr);
    // As a coupling leaves it: train 1's unit runs in train 2, train 1 is gone.
    g_units[g_trains[1].firstUnit].train = 2;
    DeleteTrainAt(1);
    ASSERT_EQ(g_trains[2].firstUnit, unit);
    calls.Clear();
    EXPECT_TRUE(w.OnCommand(ID_POPUP_BOARD_WINDOW, 0));
    EXPECT_EQ(calls.With("board.SetTrain"), std::vector<std::string>{"board.SetTrain(2)"});
    vm.CloseBoardWindow();
}

}  // namespace
