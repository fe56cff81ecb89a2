// The track panel on the shipped sample line, driven through its handlers at the positions its
// hit tests give, and checked in the tables and the message list.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../../bench/headless_env.h"
#include "app/main_settings.h"
#include "app/panel_line_styles.h"
#include "dialogs/station_dialog.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/operation.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_private.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "services/busy_lock.h"
#include "services/run_state.h"
#include "services/window_ops.h"
#include "sim/route_requests.h"
#include "sim/simulation_tick.h"
#include "views/common/shared_keys.h"
#include "views/operation/track_panel_rows.h"
#include "views/operation/track_panel_view.h"

namespace {

std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (int back = kMessageLines - 1; back >= 0; --back) {
        const char* m = g_messageList->GetMessage(back);
        if (m && *m && std::string(m) != "　") out.push_back(m);
    }
    return out;
}

bool Posted(const std::string& text) {
    for (const std::string& m : Messages())
        if (m.find(text) != std::string::npos) return true;
    return false;
}

// A dia-edit window that records the points it is asked to switch.
class FakeDiaEdit : public DiaEditWindowBase {
public:
    void* WindowHandle() override { return this; }
    void Redraw() override {}
    int GetDia() override { return dia; }
    void AutoMeasureAndSet() override {}
    void SwitchPoint(int p) override { switched.push_back(p); }
    int dia = 0;
    std::vector<int> switched;
};

class TrackPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        plat::EnsureApplication();
        res::RegisterResources();
    }
    void SetUp() override {
        bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
        ASSERT_EQ(env.error, "");
        g_messageList = &env.messages;  // other tests of this program take it away
        ASSERT_TRUE(env.Load("data/system_map/VelmoraIkebukuroLine_TwoTypeDia.kqb"));
        g_panelMode = 0;
        g_simStarted = 0;
        DefaultMainLineStyles(styles_);
        view_ = std::make_unique<DisplayView>(nullptr, &env.vm, &font_, styles_);
        view_->SetLinks(PtrIntPair(nullptr, 2), nullptr, 0, nullptr, nullptr, nullptr);
        view_->Resize(1000, 700);
        env.messages.Clear();
        interlocking_ = g_mapSetting.UseInterlocking;
    }
    void TearDown() override {
        g_mapSetting.UseInterlocking = interlocking_;
        g_panelMode = 0;
        plat::Menu::SetPopupResponder(nullptr);
    }
    plat::Point At(ScreenPoint p) { return {p.x, p.y}; }
    // A lever with a normal button of the same direction, free of routes.
    bool FindLever(int* lever, int* leverRail, int* buttonRail) {
        std::vector<int> path(static_cast<std::size_t>(g_railCount) + 1);
        for (int l = 1; IsRouteLeverIndex(l); ++l) {
            const int lr = FindRailOfRouteLever(l);
            if (!lr) continue;
            ReleaseRoute(l);
            g_routeLevers[l].retryTime = 0;
            for (int b = 1; IsRouteButtonIndex(b); ++b) {
                const int br = FindRailOfRouteButton(b);
                if (!br || g_routeButtons[b].lever || !FindRoutePath(path.data(), lr, br, 0)) continue;
                *lever = l, *leverRail = lr, *buttonRail = br;
                return true;
            }
        }
        return false;
    }
    // The first point whose box centre c hits that point and no train label (nor a lever, with
    // clearOfLevers); 0 when there is none.
    int PointAtItsBox(plat::Point* c, bool clearOfLevers = false) const {
        const PanelLayout& lay = view_->layout();
        for (int i = 1; IsPointIndex(i); ++i) {
            *c = {(lay.boxMinX()[i] + lay.boxMaxX()[i]) / 2, (lay.boxMinY()[i] + lay.boxMaxY()[i]) / 2};
            if (lay.HitTestPoint(c->x, c->y, 0) == i && !(clearOfLevers && lay.HitTestLever(c->x, c->y)) &&
                !lay.HitTestTrainLabel(c->x, c->y))
                return i;
        }
        return 0;
    }
    // Menu items (id, text) the panel's context menu offers for a right click at p.
    std::vector<std::pair<int, std::string>> MenuAt(plat::Point p, int choose = 0) {
        std::vector<std::pair<int, std::string>> items;
        bool shown = false;
        plat::Menu::SetPopupResponder([&](plat::Menu& m, plat::Point) {
            shown = true;
            for (int i = 0; i < m.GetMenuItemCount(); ++i)
                items.emplace_back(m.GetMenuItemID(i), m.GetMenuString(static_cast<unsigned>(i), plat::MF_BYPOSITION));
            return choose;
        });
        view_->OnRButtonDown(0, p);
        plat::Menu::SetPopupResponder(nullptr);
        if (!shown) items.emplace_back(-100, "no menu");
        return items;
    }
    // Every pixel of the back buffer (the fixture's 1000 x 700 panel).
    std::vector<plat::COLORREF> Picture() const {
        std::vector<plat::COLORREF> px;
        for (int y = 0; y < 700; ++y)
            for (int x = 0; x < 1000; ++x) px.push_back(view_->backBuffer().GetPixel(x, y));
        return px;
    }
    static bool Has(const std::vector<std::pair<int, std::string>>& items, int id) {
        for (const auto& i : items)
            if (i.first == id) return true;
        return false;
    }

    FontSpec font_ = DefaultFontSpec();
    LineStyle styles_[kPanelLineStyleCount];
    std::unique_ptr<DisplayView> view_;
    int interlocking_ = 0;
};

TEST_F(TrackPanelTest, LeverThenButtonSetsTheRouteAndAWrongButtonIsRefused) {
    g_mapSetting.UseInterlocking = 1;
    int l = 0, lr = 0, br = 0;
    ASSERT_TRUE(FindLever(&l, &lr, &br));
    const PanelLayout& lay = view_->layout();
    ASSERT_EQ(lay.HitTestLever(lay.LeverMark(l).x, lay.LeverMark(l).y), lr);
    view_->OnLButtonDown(0, At(lay.LeverMark(l)));
    EXPECT_EQ(view_->selectedLever(), lr);
    view_->OnLButtonDown(0, At(lay.ButtonMark(g_rails[br].routeButton)));
    EXPECT_EQ(view_->selectedLever(), 0);
    ASSERT_EQ(g_routeLevers[l].setButton, g_rails[br].routeButton) << (Messages().empty() ? "" : Messages().back());
    EXPECT_EQ(g_routeButtons[g_rails[br].routeButton].lever, l);

    // Clicking the lever of a set route without a train in it cancels the route.
    view_->OnLButtonDown(0, At(lay.LeverMark(l)));
    EXPECT_EQ(g_routeLevers[l].setButton, 0);

    // A button of the other direction cannot be reached: the core refuses and says why.
    int other = 0;
    for (int k = 1; IsRailIndex(k) && !other; ++k)
        if (g_rails[k].routeButton && g_rails[k].direction != g_rails[lr].direction) other = k;
    ASSERT_NE(other, 0);
    view_->OnLButtonDown(0, At(lay.LeverMark(l)));
    view_->OnLButtonDown(0, At(lay.ButtonMark(g_rails[other].routeButton)));
    EXPECT_EQ(g_routeLevers[l].setButton, 0);
    EXPECT_EQ(view_->selectedLever(), 0);
    EXPECT_FALSE(Messages().empty());
}

// Data opened while a start lever is chosen (the panels are refreshed after every load) leaves
// no lever chosen: a button clicked next sets no route from a lever the dispatcher never chose.
TEST_F(TrackPanelTest, ALoadDropsTheChosenStartLever) {
    g_mapSetting.UseInterlocking = 1;
    int lever = 0, leverRail = 0, buttonRail = 0;
    ASSERT_TRUE(FindLever(&lever, &leverRail, &buttonRail));
    view_->Refresh();
    const PanelLayout& lay = view_->layout();
    const ScreenPoint m = lay.LeverMark(lever);
    ASSERT_EQ(lay.HitTestLever(m.x, m.y), leverRail);
    view_->OnLButtonDown(0, At(m));
    ASSERT_EQ(view_->selectedLever(), leverRail);
    view_->Refresh();  // as after a load
    EXPECT_EQ(view_->selectedLever(), 0);
    const ScreenPoint b = lay.ButtonMark(g_rails[buttonRail].routeButton);
    view_->OnLButtonDown(0, At(b));
    EXPECT_EQ(g_routeLevers[lever].setButton, 0);
}

// The panel switched off while a start lever is chosen (the main window only redraws the panels):
// a click where a button stood, now drawn nowhere, sets no route whose locks would hold the
// points against the hand.
TEST_F(TrackPanelTest, ALeverChosenBeforeTheInterlockingIsSwitchedOffSetsNoRoute) {
    g_mapSetting.UseInterlocking = 1;
    int lever = 0, leverRail = 0, buttonRail = 0;
    ASSERT_TRUE(FindLever(&lever, &leverRail, &buttonRail));
    view_->Refresh();
    const PanelLayout& lay = view_->layout();
    view_->OnLButtonDown(0, At(lay.LeverMark(lever)));
    ASSERT_EQ(view_->selectedLever(), leverRail);
    g_mapSetting.UseInterlocking = 0;
    view_->OnLButtonDown(0, At(lay.ButtonMark(g_rails[buttonRail].routeButton)));
    EXPECT_EQ(g_routeLevers[lever].setButton, 0);
    for (int c = 1; IsPRailIndex(c); ++c) EXPECT_EQ(g_pRails[c].routeLock, 0) << c;
    EXPECT_EQ(view_->selectedLever(), 0);
}

TEST_F(TrackPanelTest, PointsAreThrownByClickWithoutInterlockingAndCtrlCyclesEveryMode) {
    g_mapSetting.UseInterlocking = 0;
    view_->Refresh();
    const PanelLayout& lay = view_->layout();
    int p = 0;
    plat::Point c{};
    for (int i = 1; IsPointIndex(i) && !p; ++i) {
        c = {(lay.boxMinX()[i] + lay.boxMaxX()[i]) / 2, (lay.boxMinY()[i] + lay.boxMaxY()[i]) / 2};
        if (lay.HitTestPoint(c.x, c.y, 0) == i && g_points[i].positions >= 2) p = i;
    }
    ASSERT_NE(p, 0);
    const int before = g_points[p].position;
    view_->OnLButtonDown(0, c);
    EXPECT_NE(g_points[p].position, before);

    const char* texts[6] = {"復位", "要求", "通知", "順序", "併用", "手動"};
    g_points[p].controlMode = g_points[p].savedMode = 0;
    for (int k = 0; k < 6; ++k) {
        view_->OnLButtonDown(plat::MK_CONTROL, c);
        EXPECT_EQ(g_points[p].controlMode, (k + 1) % 6);
        EXPECT_EQ(g_points[p].savedMode, g_points[p].controlMode);
        EXPECT_EQ(Messages().back(), std::string("ポイントが") + texts[k] + "制御に設定されました。");
    }
}

// Before a start a click on a station box opens the station dialog for that station; once the
// simulation has started the same click opens nothing.
TEST_F(TrackPanelTest, AStationBoxOpensTheStationDialogOnlyBeforeAStart) {
    g_mapSetting.UseInterlocking = 0;
    view_->Refresh();
    const PanelLayout& lay = view_->layout();
    plat::Point c{};
    int station = 0;
    for (int y = 0; y < 700 && !station; y += 3)
        for (int x = 0; x < 1000 && !station; x += 3) {
            const int s = lay.HitTestStationDraw(x, y, 0);
            if (s && !lay.HitTestPoint(x, y, 0) && !lay.HitTestLever(x, y) && !lay.HitTestLeverButton(x, y) &&
                !lay.HitTestButton(x, y) && !lay.HitTestTrainLabel(x, y))
                station = g_stationDraws[s].station, c = {x, y};
        }
    ASSERT_NE(0, station);
    // The dialog edits the box's station, not the station of the box's own index: the box is
    // made to name a station whose index differs from the box's.
    const int box = lay.HitTestStationDraw(c.x, c.y, 0);
    for (int s = 1; IsStationIndex(s); ++s)
        if (s != box) station = s;
    ASSERT_NE(station, box);
    const int keepStation = g_stationDraws[box].station;
    g_stationDraws[box].station = station;
    int opened = 0, openedFor = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        if (auto* sd = dynamic_cast<StationDialog*>(&d)) ++opened, openedFor = sd->station();
        d.ClickDlgButton(plat::IDCANCEL);
    });
    g_simStarted = 0;
    view_->OnLButtonDown(0, c);
    EXPECT_EQ(1, opened);
    EXPECT_EQ(station, openedFor);
    g_simStarted = 1;
    view_->OnLButtonDown(0, c);
    EXPECT_EQ(1, opened);
    g_simStarted = 0;
    g_stationDraws[box].station = keepStation;
    plat::Dialog::SetModalHook(nullptr);
}

// Esc with a dia-edit window linked: before a start the main window closes it; once running the
// dia-edit window is asked to close, so that it asks its own commit question.
TEST_F(TrackPanelTest, EscClosesTheLinkedDiaEditWindowByTheMainWindowOrByItsOwnQuestion) {
    std::vector<std::pair<void*, unsigned>> sent;
    WindowOps ops = GetWindowOps();
    ops.sendMessage = [&](void* w, unsigned m, std::uintptr_t, std::intptr_t) -> std::intptr_t {
        sent.emplace_back(w, m);
        return 0;
    };
    const WindowOps previous = SetWindowOps(ops);
    FakeDiaEdit edit;
    view_->SetLinks(PtrIntPair(nullptr, 2), nullptr, 0, &edit, nullptr, nullptr);
    const std::pair<void*, unsigned> close{&edit, plat::WM_CLOSE};
    g_simStarted = 0;
    view_->OnKeyDown(plat::VK_ESCAPE, 1, 0);  // to the main window, which this fixture has none of
    EXPECT_TRUE(sent.empty());
    g_simStarted = 1;
    view_->OnKeyDown(plat::VK_ESCAPE, 1, 0);
    g_simStarted = 0;
    SetWindowOps(previous);
    EXPECT_EQ((std::vector<std::pair<void*, unsigned>>{close}), sent);
}

TEST_F(TrackPanelTest, UnderInterlockingAPointClickIsRefusedUnlessTheDiaEditWindowTakesIt) {
    g_mapSetting.UseInterlocking = 1;
    plat::Point c{};
    const int p = PointAtItsBox(&c, true);
    ASSERT_NE(p, 0);
    view_->OnLButtonDown(0, c);
    EXPECT_EQ(Messages().back(), "指定されたポイントは操作出来ません。発点てこを操作して下さい。");

    g_messageList->Clear();
    FakeDiaEdit edit;
    view_->SetLinks(PtrIntPair(nullptr, 2), nullptr, 0, &edit, nullptr, nullptr);
    view_->OnLButtonDown(0, c);
    ASSERT_EQ(edit.switched.size(), 1u);
    EXPECT_EQ(edit.switched[0], p);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TrackPanelTest, TrainOrdersFromTheContextMenu) {
    int t = 0;
    for (int i = 1; IsTrainIndex(i) && !t; ++i)
        if (IsRailIndex(g_trains[i].headRail)) t = i;
    ASSERT_NE(t, 0);
    const plat::Point at = At(view_->layout().TrainLabelPoint(t));
    ASSERT_EQ(view_->layout().HitTestTrainLabel(at.x, at.y), t);
    auto items = MenuAt(at);
    EXPECT_TRUE(Has(items, ID_TRAIN_FOLLOW));
    EXPECT_TRUE(Has(items, ID_TRAIN_EDIT_TRAIN_UNIT));  // before the start
    EXPECT_FALSE(Has(items, ID_TRAIN_FIX_CURRENT_DIAGRAM));
    EXPECT_TRUE(Has(items, ID_PANEL_NEW_WINDOW_TRAIN));
    ASSERT_EQ(view_->contextTrain(), t);

    Train& tr = g_trains[t];
    struct Step {
        int command;
        int order, offset, departure;
    };
    const Step steps[] = {
        {ID_TRAIN_DEPART_LATE_FIRST + 6, 2, 300, 2},    // 延発 5分
        {ID_TRAIN_DEPART_LATE_FIRST + 6, 0, 0, 0},      // again: withdrawn
        {ID_TRAIN_DEPART_LATE_FIRST + 6, 2, 300, 0},
        {ID_TRAIN_DEPART_LATE_FIRST + 3, 2, 600, 0},    // 延発 10分
        {ID_TRAIN_DEPART_EARLY_FIRST + 8, 2, -180, 0},  // 早発 3分
        {ID_TRAIN_DEPART_NOW, 1, 0, 0},
        {ID_TRAIN_DEPART_NOW, 0, 0, 0},
    };
    for (const Step& s : steps) {
        view_->OnCommand(static_cast<unsigned>(s.command), 0);
        EXPECT_EQ(tr.departureOrder, s.order) << s.command;
        EXPECT_EQ(tr.departureOffset, s.offset) << s.command;
    }
    view_->OnCommand(ID_TRAIN_SUSPEND, 0);
    EXPECT_EQ(tr.order, 2);
    view_->OnCommand(ID_TRAIN_NOTICE, 0);
    EXPECT_EQ(tr.order, 3);
    EXPECT_EQ(tr.suspendTarget, 0);
    view_->OnCommand(ID_TRAIN_NOTICE, 0);
    EXPECT_EQ(tr.order, 1);
    view_->OnCommand(ID_TRAIN_FOLLOW, 0);
    EXPECT_EQ(view_->followedTrain(), t);
    view_->OnCommand(ID_TRAIN_FOLLOW, 0);
    EXPECT_EQ(view_->followedTrain(), 0);

    // Offsets are ticked in the menu: 早発 5分 for -300.
    tr.departureOrder = 2;
    tr.departureOffset = -300;
    bool ticked = false;
    plat::Menu::SetPopupResponder([&](plat::Menu& m, plat::Point) {
        ticked = (m.GetMenuState(ID_TRAIN_DEPART_EARLY_FIRST + 6, plat::MF_BYCOMMAND) & plat::MF_CHECKED) != 0;
        return 0;
    });
    view_->OnRButtonDown(0, at);
    EXPECT_TRUE(ticked);
}

// An order from the context menu shows on the panel at once, also before a start when no tick
// redraws it: after each order the panel looks as a fresh paint of the tables does.
TEST_F(TrackPanelTest, ATrainOrderShowsOnThePanelAtOnceBeforeAStart) {
    int t = 0;
    for (int i = 1; IsTrainIndex(i) && !t; ++i) {
        const ScreenPoint l = view_->layout().TrainLabelPoint(i);
        if (IsRailIndex(g_trains[i].headRail) && g_trains[i].state < 13 && l.x > 150 && l.x < 850 && l.y > 30 &&
            l.y < 670)
            t = i;
    }
    ASSERT_NE(t, 0);
    ASSERT_EQ(g_simStarted, 0);
    view_->Redraw();
    MenuAt(At(view_->layout().TrainLabelPoint(t)));
    ASSERT_EQ(view_->contextTrain(), t);
    // Each order changes the train's status mark: 発車, 早発, none, 延発, 発車.
    for (int command : {ID_TRAIN_DEPART_NOW, ID_TRAIN_DEPART_EARLY_FIRST + 8, ID_TRAIN_NOTICE,
                        ID_TRAIN_DEPART_LATE_FIRST + 6, ID_TRAIN_DEPART_NOW}) {
        const auto before = Picture();
        view_->OnCommand(static_cast<unsigned>(command), 0);
        const auto shown = Picture();
        EXPECT_FALSE(shown == before) << command;
        view_->Redraw();
        EXPECT_TRUE(shown == Picture()) << command;
    }
}

// The route of the edited dia and the edit colours of the labels come with the dia edit window's
// link and go with it at once: before a start nothing else redraws the panel, which kept showing
// the route of a dia no longer edited after Esc closed the window.
TEST_F(TrackPanelTest, ThePanelShowsTheDiaEditWindowsRouteComeAndGoWithItsLink) {
    int dia = 0;  // the dia of a train on the panel
    for (int t = 1; IsTrainIndex(t) && !dia; ++t)
        if (IsRailIndex(g_trains[t].headRail) && IsDiagramIndex(std::abs(g_trains[t].diagram)) &&
            g_diagrams[std::abs(g_trains[t].diagram)].events)
            dia = std::abs(g_trains[t].diagram);
    ASSERT_NE(dia, 0);
    ASSERT_EQ(g_simStarted, 0);
    view_->Redraw();
    const auto plain = Picture();
    FakeDiaEdit edit;
    edit.dia = dia;
    view_->SetLinks(PtrIntPair(nullptr, 2), nullptr, 0, &edit, nullptr, nullptr);
    EXPECT_EQ(view_->routeDiagram(), dia);
    const auto edited = Picture();
    EXPECT_FALSE(edited == plain);
    view_->Redraw();
    EXPECT_TRUE(edited == Picture());
    view_->SetLinks(PtrIntPair(nullptr, 2), nullptr, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(view_->routeDiagram(), 0);
    EXPECT_TRUE(Picture() == plain);
}

// The status window lists a train's order: before a start nothing but the order itself redraws
// it.
// The menu's loop lets the timer run the clock on. A coupling in those seconds deletes a train
// before the one clicked: the order chosen goes to the train clicked, not to the one behind it
// that took its number.
TEST_F(TrackPanelTest, AnOrderGoesToTheTrainClickedAfterACouplingWhileTheMenuWasOpen) {
    int t = 0;
    for (int i = 3; IsTrainIndex(i) && !t; ++i)
        if (IsRailIndex(g_trains[i].headRail) && IsUnitIndex(g_trains[i].firstUnit) && IsTrainIndex(i + 1)) t = i;
    ASSERT_NE(t, 0);
    const plat::Point at = At(view_->layout().TrainLabelPoint(t));
    ASSERT_EQ(view_->layout().HitTestTrainLabel(at.x, at.y), t);
    const int unit = g_trains[t].firstUnit;
    const int behind = g_trains[t + 1].firstUnit;
    for (int i : {t, t + 1}) g_trains[i].order = 0;
    plat::Menu::SetPopupResponder([&](plat::Menu&, plat::Point) {
        // As a coupling leaves it: train 1's units run in train 2, train 1 is gone.
        for (int u = 1; IsUnitIndex(u); ++u)
            if (g_units[u].train == 1) g_units[u].train = 2;
        DeleteTrainAt(1);
        return ID_TRAIN_SUSPEND;
    });
    view_->OnRButtonDown(0, at);
    plat::Menu::SetPopupResponder(nullptr);
    ASSERT_EQ(g_trains[t - 1].firstUnit, unit);
    EXPECT_EQ(g_trains[t - 1].order, 2);  // the train clicked, one number lower now
    ASSERT_EQ(g_trains[t].firstUnit, behind);
    EXPECT_EQ(g_trains[t].order, 0);
    EXPECT_EQ(view_->contextTrain(), t - 1);
}

TEST_F(TrackPanelTest, ATrainOrderRedrawsTheStatusWindowBeforeAStart) {
    struct Ranking : RankingWindowBase {
        void* WindowHandle() override { return this; }
        void Redraw() override { ++redraws; }
        void Refresh() override {}
        int redraws = 0;
    } ranking;
    ViewManager& vm = bench::HeadlessEnv::Get().vm;
    vm.SetRankingWindow(&ranking);
    int t = 0;
    for (int i = 1; IsTrainIndex(i) && !t; ++i) {
        const ScreenPoint l = view_->layout().TrainLabelPoint(i);
        if (IsRailIndex(g_trains[i].headRail) && l.x > 150 && l.x < 850 && l.y > 30 && l.y < 670) t = i;
    }
    ASSERT_NE(t, 0);
    ASSERT_EQ(g_simStarted, 0);
    view_->Redraw();
    MenuAt(At(view_->layout().TrainLabelPoint(t)));
    ASSERT_EQ(view_->contextTrain(), t);
    for (int command : {ID_TRAIN_SUSPEND, ID_TRAIN_SUSPEND, ID_TRAIN_NOTICE, ID_TRAIN_RESUME}) {
        ranking.redraws = 0;
        view_->OnCommand(static_cast<unsigned>(command), 0);
        EXPECT_EQ(1, ranking.redraws) << command;
    }
    vm.SetRankingWindow(nullptr);
}

TEST_F(TrackPanelTest, ContextMenuOfEmptyTrackAndOfOtherModes) {
    const plat::Point far{-5000, -5000};
    auto items = MenuAt(far);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].first, ID_PANEL_NEW_WINDOW_AT);
    g_panelMode = kPanelRailInfo;
    items = MenuAt(far);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].first, -100);
}

TEST_F(TrackPanelTest, RebuildKeepsARouteWithATrainInsideAndNormalRouteKeepsOtherLeversMarks) {
    g_mapSetting.UseInterlocking = 1;
    int l = 0, lr = 0, br = 0;
    ASSERT_TRUE(FindLever(&l, &lr, &br));
    ASSERT_EQ(RequestRoute(lr, br, nullptr, 0, 1), 1);
    int inside = 0;
    for (int k = 1; IsRailIndex(k) && !inside; ++k)
        if (IsPRailIndex(g_rails[k].pRail) && g_pRails[g_rails[k].pRail].routeLock == l && k != lr) inside = k;
    ASSERT_NE(inside, 0);
    int t = 1;
    ASSERT_TRUE(IsTrainIndex(t));
    const int keepRail = g_trains[t].headRail;
    g_trains[t].headRail = inside;
    g_rails[inside].occupant = t;
    ASSERT_EQ(FindTrainInLeverRoute(l), t);
    auto items = MenuAt(At(view_->layout().LeverMark(l)), ID_LEVER_REBUILD);
    EXPECT_TRUE(Has(items, ID_LEVER_REBUILD));
    EXPECT_EQ(g_routeLevers[l].setButton, g_rails[br].routeButton);
    EXPECT_TRUE(Posted("編成が進路内に存在します。"));
    g_trains[t].headRail = keepRail;
    g_rails[inside].occupant = 0;

    // Another lever's normal-route mark outside this route stays; this lever's stale one goes.
    int outside = 0, stale = 0;
    for (int k = 1; IsRailIndex(k); ++k) {
        const bool locked = IsPRailIndex(g_rails[k].pRail) && g_pRails[g_rails[k].pRail].routeLock == l;
        if (!locked && !outside) outside = k;
        else if (!locked && !stale) stale = k;
    }
    const int otherLever = l == 1 ? 2 : 1;
    g_rails[outside].routeSetLever = otherLever;
    g_rails[stale].routeSetLever = l;
    view_->NormalRouteOfLever(lr);
    EXPECT_EQ(g_rails[outside].routeSetLever, otherLever);
    EXPECT_EQ(g_rails[stale].routeSetLever, 0);
    EXPECT_EQ(g_rails[inside].direction == g_routeLevers[l].direction ? l : g_rails[inside].routeSetLever,
              g_rails[inside].routeSetLever);
    ReleaseRoute(l);
}

// 定位設定 of a lever shows at once: a lever under return-to-normal control is drawn in the
// colour of its normal route as soon as its set route becomes the normal one.
TEST_F(TrackPanelTest, ALeversNormalRouteShowsInItsColourAtOnce) {
    g_mapSetting.UseInterlocking = 1;
    int l = 0, lr = 0, br = 0;
    ASSERT_TRUE(FindLever(&l, &lr, &br));
    ASSERT_EQ(RequestRoute(lr, br, nullptr, 0, 1), 1);
    g_routeLevers[l].controlMode = 1;
    g_routeLevers[l].targetButton = 0;  // the normal route is another one
    view_->Redraw();
    const auto before = Picture();
    auto items = MenuAt(At(view_->layout().LeverMark(l)), ID_LEVER_SET_NORMAL);
    EXPECT_TRUE(Has(items, ID_LEVER_SET_NORMAL));
    EXPECT_EQ(g_routeLevers[l].targetButton, g_routeLevers[l].setButton);
    const auto shown = Picture();
    EXPECT_FALSE(shown == before);
    view_->Redraw();
    EXPECT_TRUE(shown == Picture());
    ReleaseRoute(l);
}

// The set-up items of the context menu change what the map saves: each marks the data modified.
TEST_F(TrackPanelTest, TheSetUpItemsOfPointsLeversAndButtonsMarkTheDataModified) {
    g_mapSetting.UseInterlocking = 0;
    view_->Refresh();
    plat::Point c{};
    const int p = PointAtItsBox(&c);
    ASSERT_NE(p, 0);
    g_dataModified = 0;
    MenuAt(c, ID_POINT_SET_NORMAL);
    EXPECT_EQ(g_points[p].normalPosition, g_points[p].position);
    EXPECT_EQ(g_dataModified, 1) << "定位設定";
    g_dataModified = 0;
    MenuAt(c, ID_POINT_PLACE_LABEL);
    ASSERT_EQ(view_->placingPointLabel(), p);
    EXPECT_EQ(g_dataModified, 0);  // only the click that places it is an edit
    view_->OnLButtonDown(0, {-3000, -3000});
    EXPECT_EQ(g_dataModified, 1) << "位置修正";

    g_mapSetting.UseInterlocking = 1;
    view_->Refresh();
    int l = 0, lr = 0, br = 0;
    ASSERT_TRUE(FindLever(&l, &lr, &br));
    const PanelLayout& lay = view_->layout();
    const int shown = g_routeLevers[l].shown;
    g_dataModified = 0;
    MenuAt(At(lay.LeverMark(l)), ID_LEVER_SHOW);
    EXPECT_NE(g_routeLevers[l].shown, shown);
    EXPECT_EQ(g_dataModified, 1) << "てこ表示";
    g_dataModified = 0;
    MenuAt(At(lay.LeverMark(l)), ID_LEVER_SET_NORMAL);
    EXPECT_EQ(g_dataModified, 1) << "定位設定 (lever)";
    const int b = g_rails[br].routeButton;
    const int buttonShown = g_routeButtons[b].shown;
    g_dataModified = 0;
    MenuAt(At(lay.ButtonMark(b)), ID_BUTTON_SHOW);
    EXPECT_NE(g_routeButtons[b].shown, buttonShown);
    EXPECT_EQ(g_dataModified, 1) << "ボタン表示";
}

// The control modes of points and levers and a lever's 停車後進路設定 are saved with the map:
// changed before a start they mark the data modified, so that a quit asks to save them; changed
// during a run they are the run's own state.
TEST_F(TrackPanelTest, ControlModesChangedBeforeAStartMarkTheDataModified) {
    g_mapSetting.UseInterlocking = 0;
    view_->Refresh();
    plat::Point c{};
    const int p = PointAtItsBox(&c);
    ASSERT_NE(p, 0);
    int l = 0, lr = 0, br = 0;
    ASSERT_TRUE(FindLever(&l, &lr, &br));
    const std::function<void()> pointClick = [&] { view_->OnLButtonDown(plat::MK_CONTROL, c); };
    const std::function<void()> pointMenu = [&] { MenuAt(c, ID_POINT_MODE_NOTICE); };
    const std::function<void()> leverClick = [&] {
        view_->OnLButtonDown(plat::MK_CONTROL, At(view_->layout().LeverMark(l)));
    };
    const std::function<void()> leverMenu = [&] { MenuAt(At(view_->layout().LeverMark(l)), ID_LEVER_MODE_RESTORE); };
    const std::function<void()> afterStop = [&] {
        MenuAt(At(view_->layout().LeverMark(l)), ID_LEVER_ROUTE_AFTER_STOP);
    };
    struct Case {
        const char* what;
        int interlocking;
        const std::function<void()>* act;
        std::function<int()> value;
    } cases[] = {
        {"point Ctrl+click", 0, &pointClick, [&] { return g_points[p].controlMode; }},
        {"point 通知制御", 0, &pointMenu, [&] { return g_points[p].controlMode; }},
        {"lever Ctrl+click", 1, &leverClick, [&] { return g_routeLevers[l].controlMode; }},
        {"lever 復位制御", 1, &leverMenu, [&] { return g_routeLevers[l].controlMode; }},
        {"停車後進路設定", 1, &afterStop, [&] { return g_routeLevers[l].stationStop; }},
    };
    for (const Case& k : cases) {
        for (const int started : {0, 1}) {
            g_points[p].controlMode = g_points[p].savedMode = 0;
            g_routeLevers[l].controlMode = 0;
            g_mapSetting.UseInterlocking = k.interlocking;
            view_->Refresh();
            g_simStarted = started;
            g_dataModified = 0;
            const int before = k.value();
            (*k.act)();
            EXPECT_NE(k.value(), before) << k.what;
            EXPECT_EQ(g_dataModified, started ? 0 : 1) << k.what << (started ? " during a run" : "");
            g_simStarted = 0;
        }
    }
}

TEST_F(TrackPanelTest, DoubleClickOnAStoppedTrainUsesItsDiaWithoutTheSign) {
    int t = 0;
    for (int i = 1; IsTrainIndex(i) && !t; ++i)
        if (IsRailIndex(g_trains[i].headRail) && IsDiagramIndex(g_trains[i].diagram)) t = i;
    ASSERT_NE(t, 0);
    const int d = g_trains[t].diagram;
    g_trains[t].diagram = -d;
    view_->OnLButtonDblClk(0, At(view_->layout().TrainLabelPoint(t)));
    g_trains[t].diagram = d;
    EXPECT_TRUE(Posted(std::string("初期ダイヤ") + g_diagrams[d].trainNumber + "を編集できます。"));
}

TEST_F(TrackPanelTest, RouteMarksOfARingWithoutPointsEnd) {
    FakeDiaEdit edit;
    int d = 0;
    for (int i = 1; IsDiagramIndex(i) && !d; ++i)
        if (g_diagrams[i].events && g_diagrams[i].direction) d = i;
    ASSERT_NE(d, 0);
    DEvent* first = FirstDEvent(g_diagrams[d].events);
    ASSERT_NE(first->kind, DEV_END);
    // The first rail leads round a ring of two rails that never reaches the next event.
    const int a = first->rail;
    const int ring = a == 1 ? 2 : 1;
    const Rail keepA = g_rails[a], keepRing = g_rails[ring];
    const int keepPA = g_rails[a].pRail, keepPR = g_rails[ring].pRail;
    g_rails[a].nextRail = ring;
    g_rails[ring].nextRail = a;
    g_rails[a].pRail = g_rails[ring].pRail = 0;
    edit.dia = d;
    view_->SetLinks(PtrIntPair(nullptr, 2), nullptr, 0, &edit, nullptr, nullptr);
    view_->Redraw();  // returns: the walk is bounded
    EXPECT_EQ(view_->routeDiagram(), d);
    EXPECT_NE(g_rails[ring].pathMark, 0);
    g_rails[a].nextRail = keepA.nextRail;
    g_rails[ring].nextRail = keepRing.nextRail;
    g_rails[a].pRail = keepPA;
    g_rails[ring].pRail = keepPR;
}

// Ctrl and Shift come from the one reader of held keys: Ctrl with an arrow zooms, Shift makes the step small.
TEST_F(TrackPanelTest, ArrowsZoomByTheStepOfTheHeldKeys) {
    struct Released {
        ~Released() { SetHeldKeysReader(nullptr); }
    } released;
    const struct {
        HeldKeys (*held)();
        unsigned vk;
        int step;
    } cases[] = {
        {[] { return HeldKeys{false, true}; }, plat::VK_RIGHT, 256},
        {[] { return HeldKeys{true, true}; }, plat::VK_RIGHT, 64},
        {[] { return HeldKeys{false, true}; }, plat::VK_LEFT, -256},
        {[] { return HeldKeys{true, true}; }, plat::VK_DOWN, 0},  // the vertical scale
        {[] { return HeldKeys{}; }, plat::VK_RIGHT, 0},           // scrolls instead
    };
    for (const auto& c : cases) {
        view_->SetScale(2048, 2048);
        SetHeldKeysReader(c.held);
        view_->OnKeyDown(c.vk, 1, 0);
        EXPECT_EQ(view_->layout().scaleX, 2048 + c.step) << c.vk << " step " << c.step;
    }
}

TEST_F(TrackPanelTest, ScalesStayPositiveAndANegativeFollowedTrainIsNone) {
    view_->SetScale(0, -4096);
    EXPECT_GT(view_->layout().scaleX, 0);
    EXPECT_GT(view_->layout().scaleY, 0);
    EXPECT_EQ(view_->layout().ToPanelX(100), 100 * 4096 / view_->layout().scaleX);
    for (int i = 0; i < 80; ++i) view_->OnCommand(ID_PANEL_ZOOM_X_OUT_LARGE, 0);
    EXPECT_GE(view_->layout().scaleX, kMinPanelScale);
    view_->SetFollowedTrain(-3);
    EXPECT_EQ(view_->followedTrain(), 0);
}

TEST_F(TrackPanelTest, CaptionWithLongStationNamesIsBoundedOnACharacterBoundary) {
    std::vector<std::string> keep;
    for (int s = 1; IsStationIndex(s); ++s) {
        keep.push_back(g_stations[s].name);
        std::string name;
        while (name.size() < 250) name += "駅";
        plat::CopyText(g_stations[s].name, name.c_str());
    }
    view_->SetScale(512, 512);
    const std::string caption = view_->CaptionText();
    EXPECT_LT(caption.size(), 256u);
    EXPECT_EQ(caption.substr(0, 4), "No.0");
    EXPECT_EQ(plat::TruncateLength(caption, caption.size()), caption.size());
    for (int s = 1; IsStationIndex(s); ++s) plat::CopyText(g_stations[s].name, keep[static_cast<std::size_t>(s - 1)].c_str());
}

TEST_F(TrackPanelTest, TheVisibleStretchNamesTheCentreWhenEveryCornerShowsOneStation) {
    ASSERT_GE(g_stationDrawCount, 5);
    ASSERT_GE(g_stationCount, 3);
    PanelLayout lay;
    lay.width = 1000;
    lay.height = 700;
    // Boxes 1..4 near the corners, box 5 at the centre; every other box out of sight.
    const int boxes[5][4] = {{10, 10, 60, 40}, {940, 10, 990, 40}, {10, 660, 60, 690}, {940, 660, 990, 690},
                             {480, 330, 520, 370}};
    struct Case {
        int corners[4];  // stations of the boxes at top left, top right, bottom left, bottom right
        int centre;
        std::string want;
    };
    const std::string a = g_stations[1].name, b = g_stations[2].name, c = g_stations[3].name;
    const Case cases[] = {
        {{1, 1, 1, 1}, 2, b},            // one station in every corner, another in the middle
        {{1, 1, 1, 1}, 1, a},
        {{1, 1, 3, 3}, 2, a + "-" + c},  // top and bottom rows
        {{1, 3, 1, 3}, 2, a + "-" + c},  // left and right columns
    };
    for (int i = 1; IsStationDrawIndex(i); ++i) {
        StationDraw& s = g_stationDraws[i];
        s.row = 0;
        s.drawX1 = s.drawX2 = -5000;
    }
    for (const Case& k : cases) {
        for (int i = 0; i < 5; ++i) {
            StationDraw& s = g_stationDraws[i + 1];
            s.drawX1 = boxes[i][0], s.drawY1 = boxes[i][1], s.drawX2 = boxes[i][2], s.drawY2 = boxes[i][3];
            s.station = i < 4 ? k.corners[i] : k.centre;
        }
        char text[256];
        DescribeVisibleStretch(lay, text, sizeof text);
        EXPECT_EQ(text, k.want) << "centre " << k.centre;
    }
}

TEST_F(TrackPanelTest, RowsClearedLaidOutAndBrokenKeepEveryElementOnALiveRow) {
    ASSERT_GT(g_rowCount, 0);
    view_->OnCommand(ID_PANEL_CLEAR_ROW, 0);
    EXPECT_EQ(g_rowCount, 1);
    for (int k = 1; IsRailIndex(k); ++k) ASSERT_EQ(g_rails[k].row, 1);
    view_->OnCommand(ID_PANEL_AUTO_ROW, 0);
    EXPECT_GT(g_rowCount, 1);
    auto live = [](int row) { return row >= 1 && row <= g_rowCount; };
    for (int k = 1; IsRailIndex(k); ++k) ASSERT_TRUE(live(g_rails[k].row)) << k;
    for (int l = 1; IsRouteLeverIndex(l); ++l) ASSERT_TRUE(live(g_routeLevers[l].row) || g_routeLevers[l].row == 0);

    // A break at the very end empties the last row; a mark standing at the end comes back.
    view_->OnCommand(ID_PANEL_CLEAR_ROW, 0);
    view_->OnCommand(ID_PANEL_ROW_PAUSE, 0);
    ASSERT_EQ(g_panelMode, kPanelRowPause);
    const int maxX = MaxLayoutX();
    ASSERT_TRUE(IsRouteLeverIndex(1));
    g_routeLevers[1].labelX = maxX;
    view_->SetBreakPosition(maxX);
    view_->ApplyBreak();
    EXPECT_EQ(g_rowCount, 1);
    EXPECT_TRUE(live(g_routeLevers[1].labelRow));
    EXPECT_GE(view_->currentRow(), 1);
    EXPECT_LE(view_->currentRow(), g_rowCount);
    view_->OnKeyDown(plat::VK_ESCAPE, 1, 0);
    EXPECT_EQ(g_panelMode, 0);
}

TEST_F(TrackPanelTest, EveryDeletedRowRenumbersTheInterlockingMarks) {
    view_->OnCommand(ID_PANEL_AUTO_ROW, 0);
    ASSERT_GE(g_rowCount, 3);
    ASSERT_TRUE(IsRouteLeverIndex(1) && IsRouteButtonIndex(1));
    g_routeLevers[1].row = 3;
    g_routeLevers[1].labelRow = 3;
    g_routeButtons[1].row = 3;
    DeleteRowAt(1);
    EXPECT_EQ(g_routeLevers[1].row, 2);
    EXPECT_EQ(g_routeLevers[1].labelRow, 2);
    EXPECT_EQ(g_routeButtons[1].row, 2);
}

TEST_F(TrackPanelTest, ScrollRangesFollowTheDrawing) {
    PanelLayout lay;
    lay.width = 600;
    lay.height = 400;
    // Only the extent matters here: the sample line is far wider than the client.
    lay.ApplyScroll(false, 4, 100000);
    EXPECT_EQ(lay.h.pos, lay.h.max - lay.h.page + 1);
    lay.ApplyScroll(false, 6, 0);
    EXPECT_EQ(lay.h.pos, lay.h.min);
    EXPECT_EQ(lay.offsetX, -20 * lay.h.pos);
    lay.scaleY = 1365;
    lay.BuildPointBoxes();
    EXPECT_EQ(lay.thickness, 0);
    lay.scaleY = 1366;
    lay.BuildPointBoxes();
    EXPECT_EQ(lay.thickness, 1);
}

// The station boxes stand above the rails: a panel lower than the drawing scrolls up as far as
// the top of the panel's plane, as it scrolls left as far as its left edge, so the first row's
// station names are not cut off out of reach.
TEST_F(TrackPanelTest, ASmallPanelScrollsUpToTheStationBoxesAboveTheTopRails) {
    view_->Resize(384, 220);
    const PanelLayout& lay = view_->layout();
    auto topBox = [&lay] {
        int top = INT_MAX;
        for (int i = 1; IsStationDrawIndex(i); ++i) {
            const StationDraw& s = g_stationDraws[i];
            top = std::min(top, lay.RowToScreenY(s.row, std::min(s.drawY1, s.drawY2)));
        }
        return top;
    };
    view_->ScrollRequest(true, 6);  // to the top
    EXPECT_LE(lay.v.min, 0);
    EXPECT_GE(topBox(), 0);
    view_->AdjustSpan();  // lays row 1 out from the top of the plane and scrolls to the top
    EXPECT_GE(topBox(), 0);
    EXPECT_GT(lay.v.max, lay.v.page);  // still scrolls down over the whole drawing
}

TEST_F(TrackPanelTest, RailInformationModeAlternatesBetweenTheTwoNearestRails) {
    view_->OnKeyDown(plat::VK_F1 + 5, 1, 0);
    ASSERT_EQ(g_panelMode, kPanelRailInfo);
    EXPECT_TRUE(Posted("線路をダブルクリックしてください。"));
    ScreenLine e = view_->layout().RailEnds(5);
    plat::Point mid{(e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2};
    view_->OnLButtonDown(0, mid);
    const int first = view_->highlightedItem();
    view_->OnLButtonDown(0, mid);
    const int second = view_->highlightedItem();
    view_->OnLButtonDown(0, mid);
    EXPECT_NE(first, second);
    EXPECT_EQ(view_->highlightedItem(), first);
    view_->OnKeyDown(plat::VK_ESCAPE, 1, 0);
    EXPECT_EQ(g_panelMode, 0);
}

// Enter in rail information mode opens the dialog as a double click does, and so is refused
// with the busy box while another panel's dialog holds the busy lock, instead of opening a
// second modal dialog beside it.
TEST_F(TrackPanelTest, EnterInRailInformationModeIsRefusedWhileAnotherPanelsDialogIsUp) {
    DisplayView other(nullptr, &bench::HeadlessEnv::Get().vm, &font_, styles_);
    other.SetLinks(PtrIntPair(nullptr, 2), nullptr, 1, nullptr, nullptr, nullptr);
    other.Resize(600, 400);
    other.ToggleRailInformation();  // every panel in rail information mode, this one on rail 1
    ASSERT_EQ(g_panelMode, kPanelRailInfo);
    ScreenLine e = view_->layout().RailEnds(5);
    view_->OnLButtonDown(0, {(e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2});
    ASSERT_NE(view_->highlightedItem(), 0);

    BusyLock lock(nullptr);
    struct Installed {
        BusyLock* keep = g_busyLock;
        explicit Installed(BusyLock* l) { g_busyLock = l; }
        ~Installed() {
            g_busyLock = keep;
            plat::Dialog::SetModalHook(nullptr);
        }
    } installed(&lock);
    plat::ScriptedMessageBoxes boxes;
    int dialogs = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        if (dialogs++ == 0) other.OnKeyDown(plat::VK_RETURN, 1, 0);
        d.ClickDlgButton(plat::IDCANCEL);
    });
    view_->OnKeyDown(plat::VK_RETURN, 1, 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(boxes.shown().size(), 1u);
    if (!boxes.shown().empty()) {
        EXPECT_EQ(boxes.shown()[0].caption, "操作エラー");
        EXPECT_EQ(boxes.shown()[0].text, "運行管理盤ウインドウが作業中です。\n");
    }
    // With the first dialog closed the same key opens the other panel's.
    other.OnKeyDown(plat::VK_RETURN, 1, 0);
    EXPECT_EQ(dialogs, 2);
}

}  // namespace

namespace {

// The panel of a running line: trains move and their labels follow; with VELMORA_SCREENSHOT_DIR
// the pictures are kept as PNG files.
TEST_F(TrackPanelTest, ARunningLineMovesItsTrainLabels) {
    bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
    view_->options().clockPosition = 1;
    view_->SetScale(2048, 4096);
    std::vector<ScreenPoint> before;
    for (int t = 1; IsTrainIndex(t); ++t) before.push_back(view_->layout().TrainLabelPoint(t));
    env.vm.StartSimulation(nullptr);
    ASSERT_EQ(g_simRunning, 1);
    const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
    for (int shot = 0; shot < 3; ++shot) {
        for (int s = 0; s < 200; ++s) RunSimulatedSecond(&env.vm);
        view_->Redraw();
        if (dir) view_->backBuffer().SaveFile(std::string(dir) + "\\panel" + std::to_string(shot) + ".png");
    }
    int moved = 0;
    for (int t = 1; IsTrainIndex(t); ++t) {
        ScreenPoint p = view_->layout().TrainLabelPoint(t);
        if (p.x != before[static_cast<std::size_t>(t - 1)].x || p.y != before[static_cast<std::size_t>(t - 1)].y) ++moved;
    }
    EXPECT_GT(moved, 0);
    env.vm.StopSimulation(nullptr);
    env.vm.ResetToInitialState(nullptr);
}

}  // namespace

#include "platform/sys/profile.h"
#include "platform/ui/dialog.h"
#include "resources/resource_ids.h"
#include "views/operation/track_panel_window.h"

namespace {

class TrackPanelWindowTest : public TrackPanelTest {
protected:
    void SetUp() override {
        TrackPanelTest::SetUp();
        bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
        g_viewManager = &env.vm;
        plat::CopyText(g_settingsIniFile, (std::string(g_folderTable[kFolderSystemTemp]) + "qvex.ini").c_str());
    }
    void TearDown() override {
        bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
        for (int i = 0; i < kDisplayWindowSlots; ++i) env.vm.CloseDisplayWindow(i);
        g_viewManager = nullptr;
        g_settingsIniFile[0] = '\0';
        TrackPanelTest::TearDown();
    }
    DisplayWindow* Panel(int i) { return dynamic_cast<DisplayWindow*>(bench::HeadlessEnv::Get().vm.displayWindow(i)); }
};

TEST_F(TrackPanelWindowTest, SixteenPanelsAtMostEachWithItsWindowStateInTheSettings) {
    ViewManager& vm = bench::HeadlessEnv::Get().vm;
    ASSERT_NE(OpenTrackPanel(vm, 0), nullptr);
    for (int i = 0; i < 20; ++i) vm.NewDisplayWindow(1024, 1024, 0, 0, 0);
    int open = 0;
    for (int i = 0; i < kDisplayWindowSlots; ++i) open += vm.displayWindow(i) != nullptr;
    EXPECT_EQ(open, 16);
    EXPECT_EQ(Panel(5)->view()->layout().scaleX, 1024 + 2048);
    EXPECT_EQ(Panel(5)->GetCaption().substr(0, 4), "No.5");
    Panel(5)->MoveWindow({210, 120, 610, 420});
    vm.CloseDisplayWindow(5);
    EXPECT_EQ(vm.displayWindow(5), nullptr);
    EXPECT_EQ(plat::GetPrivateProfileInt("DisplayWindow05", "PosLeft", -1, g_settingsIniFile), 210);
    EXPECT_EQ(plat::GetPrivateProfileInt("DisplayWindow05", "PosBottom", -1, g_settingsIniFile), 420);
    vm.OpenDisplayWindow(5);
    EXPECT_EQ(Panel(5)->GetWindowRect().left, 210);
}

// Window > Close on a panel other than 0 deletes the panel from inside the command of its own
// menu; Qt still finishes that choice on the menu afterwards, so the menu must outlive it.
TEST_F(TrackPanelWindowTest, ClosingAPanelFromItsOwnMenuKeepsTheMenuUntilTheEventLoop) {
    ViewManager& vm = bench::HeadlessEnv::Get().vm;
    ASSERT_NE(OpenTrackPanel(vm, 0), nullptr);
    vm.NewDisplayWindow(0, 0, 0, 0, 0);
    ASSERT_NE(Panel(1), nullptr);
    QWidget* top = plat::WidgetOf(Panel(1));
    ASSERT_NE(top, nullptr);
    QMenuBar* bar = top->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* close = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && !close) close = a->menu()->findChild<QAction*>(QString::number(ID_PANEL_CLOSE));
    ASSERT_NE(close, nullptr);
    QPointer<QWidget> chosen(qobject_cast<QWidget*>(close->parent()));
    ASSERT_FALSE(chosen.isNull());
    close->trigger();
    EXPECT_EQ(vm.displayWindow(1), nullptr);
    EXPECT_FALSE(chosen.isNull());
    plat::Application::ProcessEvents();
    EXPECT_TRUE(chosen.isNull());
    EXPECT_NE(vm.displayWindow(0), nullptr);
}

TEST_F(TrackPanelWindowTest, ViewStateTravelsWithTheDiaFile) {
    bench::HeadlessEnv& env = bench::HeadlessEnv::Get();
    ViewManager& vm = env.vm;
    ASSERT_NE(OpenTrackPanel(vm, 0), nullptr);
    vm.OpenDisplayWindow(3);
    ASSERT_NE(Panel(3), nullptr);
    Panel(3)->SetScale(3000, 5000);
    Panel(3)->view()->options().railView = 2;
    Panel(3)->view()->options().clockPosition = 4;
    Panel(3)->SetFollowedTrain(2);
    const std::string text = std::string(g_folderTable[kFolderSystemTemp]) + "panels.kqp";
    ASSERT_EQ(vm.SaveDiaData(text.c_str(), nullptr, 0, nullptr, nullptr), 1);
    vm.CloseDisplayWindow(3);
    // Loaded over a map without points: the panels' point boxes follow the loaded points.
    const int points = g_pointCount;
    g_pointCount = 0;
    Panel(0)->Refresh();
    // A start lever chosen on a panel belongs to the data it was chosen in.
    g_mapSetting.UseInterlocking = 1;
    int lever = 0, leverRail = 0, buttonRail = 0;
    ASSERT_TRUE(FindLever(&lever, &leverRail, &buttonRail));
    auto* first = Panel(0)->view();
    first->OnLButtonDown(0, At(first->layout().LeverMark(lever)));
    ASSERT_EQ(first->selectedLever(), leverRail);
    ASSERT_EQ(vm.OpenDataFile(text.c_str(), nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(g_pointCount, points);
    EXPECT_EQ(Panel(0)->view()->selectedLever(), 0) << "the panels are refreshed with the new data";
    ASSERT_NE(Panel(3), nullptr);
    EXPECT_EQ(Panel(3)->view()->layout().scaleX, 3000);
    EXPECT_EQ(Panel(3)->view()->layout().scaleY, 5000);
    EXPECT_EQ(Panel(3)->view()->options().railView, 2);
    EXPECT_EQ(Panel(3)->view()->options().clockPosition, 4);
    EXPECT_EQ(Panel(3)->view()->followedTrain(), 2);
    for (int i : {0, 3})
        EXPECT_EQ(Panel(i)->view()->layout().boxMinX().size(), static_cast<std::size_t>(std::max(g_pointCount + 1, 2)));
    EXPECT_EQ(vm.displayWindow(4), nullptr);
}

// The frame's caption (and the Window menu, which shows it) names the followed train as it runs
// now: the train goes on under the next dia of its operation, and the follow rule scrolls.
TEST_F(TrackPanelWindowTest, TheCaptionOfAFollowingPanelNamesTheTrainsDiaOfNow) {
    ViewManager& vm = bench::HeadlessEnv::Get().vm;
    ASSERT_NE(OpenTrackPanel(vm, 0), nullptr);
    DisplayWindow* panel = Panel(0);
    panel->view()->Resize(1000, 700);
    int train = 0;
    for (int t = 1; IsTrainIndex(t) && !train; ++t)
        if (IsRailIndex(g_trains[t].headRail) && g_trains[t].diagram > 0) train = t;
    ASSERT_NE(train, 0);
    int next = 0;
    for (int d = 1; IsDiagramIndex(d) && !next; ++d)
        if (d != g_trains[train].diagram && std::string(g_diagrams[d].trainNumber) !=
                                                 g_diagrams[g_trains[train].diagram].trainNumber)
            next = d;
    ASSERT_NE(next, 0);
    const int dia = g_trains[train].diagram;
    for (const bool scrolls : {true, false}) {
        SCOPED_TRACE(scrolls ? "the follow rule scrolls" : "the train stands where it was");
        g_trains[train].diagram = dia;
        panel->SetFollowedTrain(train);
        ASSERT_NE(panel->GetCaption().find(g_diagrams[dia].trainNumber), std::string::npos);
        g_trains[train].diagram = next;
        // A centre recorded far away (by this or another panel) makes the rule scroll.
        if (scrolls) g_lastFollowCentreX = g_lastFollowCentreX + 100000;
        panel->Redraw();
        EXPECT_EQ(panel->GetCaption(), panel->view()->CaptionText());
        EXPECT_NE(panel->GetCaption().find(g_diagrams[next].trainNumber), std::string::npos) << panel->GetCaption();
        EXPECT_NE(panel->GetWindowText().find(panel->view()->CaptionText()), std::string::npos);
    }
    g_trains[train].diagram = dia;
    panel->SetFollowedTrain(0);
}

TEST_F(TrackPanelWindowTest, PanelsOpenWithTheCompactTitleBarWhileThatOptionIsOn) {
    ViewManager& vm = bench::HeadlessEnv::Get().vm;
    const int keep = g_toolWindowStyle;
    for (const bool compact : {true, false}) {
        vm.CloseDisplayWindow(0);  // the load of the fixture may have opened it
        g_toolWindowStyle = compact ? plat::WS_EX_TOOLWINDOW : 0;
        ASSERT_NE(OpenTrackPanel(vm, 0), nullptr);
        vm.NewDisplayWindow(0, 0, 0, 0, 0);
        ASSERT_NE(Panel(1), nullptr);
        EXPECT_EQ(Panel(0)->IsToolWindow(), compact);
        EXPECT_EQ(Panel(1)->IsToolWindow(), compact);
        vm.CloseDisplayWindow(1);
        vm.CloseDisplayWindow(0);
    }
    g_toolWindowStyle = keep;
}

TEST_F(TrackPanelWindowTest, ScalesAndTheFollowedTrainFromAFileAreBroughtIntoRange) {
    ViewManager& vm = bench::HeadlessEnv::Get().vm;
    ASSERT_NE(OpenTrackPanel(vm, 0), nullptr);
    const std::string ini = std::string(g_folderTable[kFolderSystemTemp]) + "view.ini";
    plat::WritePrivateProfileString("DisplayWindow00", "ScaleX", "0", ini.c_str());
    plat::WritePrivateProfileString("DisplayWindow00", "ScaleY", "-300", ini.c_str());
    plat::WritePrivateProfileString("DisplayWindow00", "FlatteryTrain", "-7", ini.c_str());
    Panel(0)->LoadViewState("DisplayWindow00", ini.c_str());
    EXPECT_GE(Panel(0)->view()->layout().scaleX, kMinPanelScale);
    EXPECT_GE(Panel(0)->view()->layout().scaleY, kMinPanelScale);
    EXPECT_EQ(Panel(0)->view()->followedTrain(), 0);
    Panel(0)->Redraw();  // no division by zero
}

TEST_F(TrackPanelWindowTest, ThePanelOpensThePointKeyAndRailInformationDialogs) {
    g_mapSetting.UseInterlocking = 0;
    view_->Refresh();
    plat::Point c{};
    const int p = PointAtItsBox(&c);
    ASSERT_NE(p, 0);
    int opened = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        opened = d.TemplateId();
        d.SetDlgItemText(IDC_POINT_KEY, "QZ9");
        d.ClickDlgButton(1);
    });
    g_dataModified = 0;
    auto items = MenuAt(c, ID_POINT_KEY_SETTING);
    EXPECT_TRUE(Has(items, ID_POINT_KEY_SETTING));
    EXPECT_EQ(opened, IDD_POINT_INIT);
    EXPECT_STREQ(g_points[p].key, "QZ9");
    EXPECT_EQ(g_dataModified, 1);  // the key is saved with the map

    std::string title;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        title = d.GetWindowText();
        d.ClickDlgButton(2);
    });
    view_->ToggleRailInformation();
    view_->OnKeyDown(plat::VK_RETURN, 1, 0);
    EXPECT_EQ(title, "線路情報表示（変更はできません）");
    plat::Dialog::SetModalHook(nullptr);
    g_panelMode = 0;
}

}  // namespace

#include "platform/ui/clipboard.h"

namespace {

TEST_F(TrackPanelTest, APointLabelIsPlacedByTheNextClickAndAClickInAFastRunOnlyEndsIt) {
    g_mapSetting.UseInterlocking = 0;
    view_->Refresh();
    int p = 1;
    ASSERT_TRUE(IsPointIndex(p));
    // The point's context menu, without choosing from it.
    MenuAt({(view_->layout().boxMinX()[p] + view_->layout().boxMaxX()[p]) / 2,
            (view_->layout().boxMinY()[p] + view_->layout().boxMaxY()[p]) / 2});
    ASSERT_EQ(view_->contextPoint(), p);
    view_->OnCommand(ID_POINT_PLACE_LABEL, 0);
    EXPECT_EQ(view_->placingPointLabel(), p);
    EXPECT_EQ(Messages().back(), "ポイント記号の表示位置を、クリックして下さい。");
    const PanelLayout& lay = view_->layout();
    const plat::Point click{-3000, -3000};
    view_->OnLButtonDown(0, click);
    EXPECT_EQ(view_->placingPointLabel(), 0);
    const Point& pt = g_points[p];
    EXPECT_NEAR(lay.RowToScreenX(pt.labelRow, pt.labelX), click.x, 1);
    EXPECT_NEAR(lay.RowToScreenY(pt.labelRow, pt.labelY), click.y, 1);

    g_fastSimTarget = g_simTime + 600;
    const int before = g_points[p].position;
    view_->OnLButtonDown(0, {(lay.boxMinX()[p] + lay.boxMaxX()[p]) / 2, (lay.boxMinY()[p] + lay.boxMaxY()[p]) / 2});
    EXPECT_FALSE(IsFastSimulating());
    EXPECT_EQ(g_points[p].position, before);
    g_fastSimTarget = 0;
}

TEST_F(TrackPanelTest, APendingLabelPlacementOfAPointNoLongerInTheMapIsDropped) {
    g_mapSetting.UseInterlocking = 0;
    view_->Refresh();
    const int p = g_pointCount;
    ASSERT_TRUE(IsPointIndex(p));
    MenuAt({(view_->layout().boxMinX()[p] + view_->layout().boxMaxX()[p]) / 2,
            (view_->layout().boxMinY()[p] + view_->layout().boxMaxY()[p]) / 2});
    ASSERT_EQ(view_->contextPoint(), p);
    view_->OnCommand(ID_POINT_PLACE_LABEL, 0);
    ASSERT_EQ(view_->placingPointLabel(), p);
    // Data with fewer points is loaded before the click that was to place the label.
    const Point keep = g_points[p];
    g_pointCount = p - 1;
    view_->Refresh();
    view_->OnLButtonDown(0, {-3000, -3000});
    g_pointCount = p;
    EXPECT_EQ(view_->placingPointLabel(), 0);
    EXPECT_EQ(g_points[p].labelX, keep.labelX);
    EXPECT_EQ(g_points[p].labelY, keep.labelY);
}

// A placement chosen in the data before is not carried into data opened meanwhile, where the
// next click would move the label of whatever point has that number there.
TEST_F(TrackPanelTest, ALoadDropsAPendingLabelPlacement) {
    g_mapSetting.UseInterlocking = 0;
    view_->Refresh();
    plat::Point c{};
    const int p = PointAtItsBox(&c);
    ASSERT_NE(p, 0);
    MenuAt(c, ID_POINT_PLACE_LABEL);
    ASSERT_EQ(view_->placingPointLabel(), p);
    view_->Refresh();  // as after a load
    EXPECT_EQ(view_->placingPointLabel(), 0);
    const Point keep = g_points[p];
    g_dataModified = 0;
    view_->OnLButtonDown(0, {-3000, -3000});
    EXPECT_EQ(g_points[p].labelX, keep.labelX);
    EXPECT_EQ(g_points[p].labelY, keep.labelY);
    EXPECT_EQ(g_dataModified, 0);
}

TEST_F(TrackPanelTest, F2PutsTheWholePanelOnTheClipboard) {
    view_->SetScale(4096, 4096);
    view_->OnKeyDown(plat::VK_F1 + 1, 1, 0);
    plat::Bitmap copy;
    ASSERT_TRUE(plat::GetClipboardBitmap(&copy));
    const ScrollRecord& h = view_->layout().h;
    EXPECT_EQ(copy.Width(), (h.max - h.min) * 20);
    EXPECT_GT(copy.Width(), 1000);
    EXPECT_EQ(view_->layout().width, 1000);  // the view keeps its own size
    EXPECT_EQ(view_->backBuffer().Width(), 1000);
}

}  // namespace

namespace {

// Three rows whose last one starts at the very end: a break on row 1 drops it, and the editing
// goes on at a live row (the row before the first wraps round to the last).
TEST_F(TrackPanelTest, DroppingTheLastRowWhileEditingTheFirstKeepsALiveCurrentRow) {
    view_->OnCommand(ID_PANEL_CLEAR_ROW, 0);
    const int maxX = MaxLayoutX(), minX = MinLayoutX();
    GrowRowTable(3);
    CopyRow(&g_rows[2], &g_rows[1]);
    CopyRow(&g_rows[3], &g_rows[1]);
    g_rowCount = 3;
    g_rows[1].shiftX = -minX;
    g_rows[2].shiftX = -(minX + maxX) / 2;
    g_rows[3].shiftX = -maxX;
    view_->OnCommand(ID_PANEL_ROW_PAUSE, 0);
    ASSERT_EQ(view_->currentRow(), 1);
    int b = NextBreak((minX + maxX) / 3, maxX);
    ASSERT_LT(b, maxX);
    view_->SetBreakPosition(b);
    view_->ApplyBreak();
    EXPECT_EQ(g_rowCount, 2);
    EXPECT_EQ(view_->currentRow(), 2);
    view_->OnKeyDown(plat::VK_ESCAPE, 1, 0);
}

}  // namespace

namespace {

TEST_F(TrackPanelWindowTest, ClosingPanelZeroAsksFirstOthersCloseAndToolbarButtonsShowTheirPanels) {
    ViewManager& vm = bench::HeadlessEnv::Get().vm;
    ASSERT_NE(OpenTrackPanel(vm, 0), nullptr);
    plat::ScriptedMessageBoxes boxes;
    boxes.Answer(plat::IDNO);
    Panel(0)->OnClose();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "終了確認");
    EXPECT_NE(vm.displayWindow(0), nullptr);

    Panel(0)->OnCommand(40512, 0);  // the toolbar's third panel button is panel 2
    ASSERT_NE(Panel(2), nullptr);
    Panel(0)->OnCommand(40511, 0);
    ASSERT_NE(Panel(3), nullptr);
    Panel(3)->OnClose();
    EXPECT_EQ(vm.displayWindow(3), nullptr);
    EXPECT_NE(vm.displayWindow(2), nullptr);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

// A click flips a toolbar button by itself: a click that changes nothing leaves the panel button
// of an open panel pressed and the fast-simulation button released when no target was chosen.
TEST_F(TrackPanelWindowTest, AToolbarClickThatChangesNothingKeepsTheButtonStates) {
    ViewManager& vm = bench::HeadlessEnv::Get().vm;
    ASSERT_NE(OpenTrackPanel(vm, 0), nullptr);
    vm.NewDisplayWindow(0, 0, 0, 0, 0);
    ASSERT_NE(Panel(1), nullptr);
    QWidget* top = plat::WidgetOf(Panel(0));
    ASSERT_NE(top, nullptr);
    auto button = [top](int id) { return top->findChild<QAction*>(QString::number(id)); };
    QAction* panel0 = button(40509);
    QAction* panel1 = button(40510);
    QAction* panel2 = button(40512);
    QAction* fast = button(ID_PANEL_FAST_SIMULATION);
    ASSERT_TRUE(panel0 && panel1 && panel2 && fast);
    ASSERT_TRUE(panel0->isChecked());
    panel0->trigger();  // panel 0 is open already
    EXPECT_TRUE(panel0->isChecked());
    panel1->trigger();
    EXPECT_TRUE(panel1->isChecked());
    EXPECT_FALSE(panel2->isChecked());
    fast->trigger();  // no target time is chosen here, so no fast run starts
    EXPECT_EQ(g_fastSimTarget, 0);
    EXPECT_FALSE(fast->isChecked());
}

// A hidden toolbar is not kept up to date; shown again, it shows the state as it stands.
TEST_F(TrackPanelWindowTest, AToolbarShownAgainShowsThePanelsOpenedWhileItWasHidden) {
    ViewManager& vm = bench::HeadlessEnv::Get().vm;
    ASSERT_NE(OpenTrackPanel(vm, 0), nullptr);
    QWidget* top = plat::WidgetOf(Panel(0));
    ASSERT_NE(top, nullptr);
    QAction* panel1 = top->findChild<QAction*>(QString::number(40510));
    ASSERT_NE(panel1, nullptr);
    Panel(0)->OnCommand(ID_PANEL_TOOLBAR, 0);  // hidden
    vm.NewDisplayWindow(0, 0, 0, 0, 0);
    ASSERT_NE(Panel(1), nullptr);
    EXPECT_FALSE(panel1->isChecked());
    Panel(0)->OnCommand(ID_PANEL_TOOLBAR, 0);  // shown again
    EXPECT_TRUE(panel1->isChecked());
}

// Every menu popup shows the options as they stand.
TEST_F(TrackPanelWindowTest, MenuTicksFollowTheOptionsAndTheInterlocking) {
    ViewManager& vm = bench::HeadlessEnv::Get().vm;
    ASSERT_NE(OpenTrackPanel(vm, 0), nullptr);
    DisplayWindow* w = Panel(0);
    w->OnCommand(ID_PANEL_RAIL_VIEW_OCCUPANCY, 0);
    w->OnCommand(ID_PANEL_INTER_VIEW_MAIN, 0);
    w->OnCommand(ID_PANEL_SMART_VIEW, 0);
    g_mapSetting.UseInterlocking = 0;
    plat::Menu* bar = w->GetMenu();
    ASSERT_NE(bar, nullptr);
    plat::Menu* view = nullptr;
    for (int i = 0; i < bar->GetMenuItemCount() && !view; ++i)
        if (plat::Menu* m = bar->GetSubMenu(i); m && m->GetMenuState(ID_PANEL_SMART_VIEW, plat::MF_BYCOMMAND) != -1) view = m;
    ASSERT_NE(view, nullptr);
    w->OnInitMenuPopup(*view, 0, false);
    auto checked = [view](int id) { return (view->GetMenuState(id, plat::MF_BYCOMMAND) & plat::MF_CHECKED) != 0; };
    auto greyed = [view](int id) { return (view->GetMenuState(id, plat::MF_BYCOMMAND) & plat::MF_GRAYED) != 0; };
    EXPECT_TRUE(checked(ID_PANEL_RAIL_VIEW_OCCUPANCY));
    EXPECT_FALSE(checked(ID_PANEL_RAIL_VIEW_ASPECT_LIMIT));
    EXPECT_TRUE(checked(ID_PANEL_INTER_VIEW_MAIN));
    EXPECT_TRUE(checked(ID_PANEL_SMART_VIEW));
    EXPECT_TRUE(checked(ID_PANEL_VIEW_TYPE_BRIEF));
    EXPECT_TRUE(greyed(ID_PANEL_INTER_VIEW_MAIN));  // greyed but still ticked
    EXPECT_TRUE(greyed(ID_PANEL_SPEED_ASPECT_VIEW));
}

}  // namespace

namespace {

plat::COLORREF PixelAt(DisplayView& v, ScreenPoint p) { return v.backBuffer().GetPixel(p.x, p.y); }

// Drawing probes: a rail without links is not drawn, InterView 0 hides levers, the occupation
// view paints an occupied rail red.
TEST_F(TrackPanelTest, LayersFollowTheOptions) {
    g_mapSetting.UseInterlocking = 1;
    view_->SetScale(4096, 8192);
    auto middle = [this](int k) {
        ScreenLine e = view_->layout().RailEnds(k);
        return ScreenPoint{(e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2 + view_->layout().thickness / 2};
    };
    auto onScreen = [](ScreenPoint p) { return p.x > 0 && p.x < 1000 && p.y > 0 && p.y < 700; };
    int rail = 0;
    for (int k = 1; IsRailIndex(k) && !rail; ++k) {
        ScreenLine e = view_->layout().RailEnds(k);
        const Rail* twin = RailAt(g_rails[k].twinRail);
        const bool locked = IsPRailIndex(g_rails[k].pRail) && g_pRails[g_rails[k].pRail].routeLock != 0;
        if (std::abs(e.x2 - e.x1) > 40 && e.y1 == e.y2 && onScreen(middle(k)) && !g_rails[k].occupant &&
            !(twin && twin->occupant) && !locked &&
            !view_->layout().HitTestTrainLabel(middle(k).x, middle(k).y))
            rail = k;
    }
    ASSERT_NE(rail, 0);
    view_->Redraw();
    ASSERT_NE(PixelAt(*view_, middle(rail)), plat::RGB(0, 0, 0));
    view_->OnCommand(ID_PANEL_RAIL_VIEW_OCCUPANCY, 0);
    EXPECT_EQ(PixelAt(*view_, middle(rail)), plat::RGB(255, 255, 255));
    g_rails[rail].occupant = 1;
    view_->Redraw();
    EXPECT_EQ(PixelAt(*view_, middle(rail)), plat::RGB(255, 0, 0));
    g_rails[rail].occupant = 0;
    const int next = g_rails[rail].nextRail, prev = g_rails[rail].prevRail;
    g_rails[rail].nextRail = g_rails[rail].prevRail = 0;
    view_->Redraw();
    EXPECT_EQ(PixelAt(*view_, middle(rail)), plat::RGB(0, 0, 0));
    g_rails[rail].nextRail = next;
    g_rails[rail].prevRail = prev;

    // With InterView 0 the panel looks as if no rail carried a lever or a button.
    view_->OnCommand(ID_PANEL_RAIL_VIEW_ASPECT_LIMIT, 0);
    auto picture = [this] {
        view_->Redraw();
        std::vector<plat::COLORREF> px;
        for (int y = 0; y < 700; ++y)
            for (int x = 0; x < 1000; ++x) px.push_back(view_->backBuffer().GetPixel(x, y));
        return px;
    };
    const auto full = picture();
    view_->options().interView = 0;
    const auto none = picture();
    std::vector<std::pair<int, int>> marks;
    for (int k = 1; IsRailIndex(k); ++k) {
        marks.emplace_back(g_rails[k].routeLever, g_rails[k].routeButton);
        g_rails[k].routeLever = g_rails[k].routeButton = 0;
    }
    const auto bare = picture();
    for (int k = 1; IsRailIndex(k); ++k) {
        g_rails[k].routeLever = marks[static_cast<std::size_t>(k - 1)].first;
        g_rails[k].routeButton = marks[static_cast<std::size_t>(k - 1)].second;
    }
    EXPECT_TRUE(none == bare);
    EXPECT_FALSE(none == full);
}

}  // namespace

namespace {

TEST_F(TrackPanelTest, OrderChangeOpensTheOrderDialogWithTheClockHeldUnlessThePointIsApproachLocked) {
    g_mapSetting.UseInterlocking = 0;
    view_->Refresh();
    plat::Point c{};
    const int p = PointAtItsBox(&c);
    ASSERT_NE(p, 0);
    MenuAt(c);
    ASSERT_EQ(view_->contextPoint(), p);
    g_simActive = 1;
    int opened = 0, activeInside = -1;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        opened = d.TemplateId();
        activeInside = g_simActive;
        d.ClickDlgButton(2);
    });
    view_->OnCommand(ID_POINT_CHANGE_ORDER, 0);
    EXPECT_EQ(opened, IDD_ROUTE_ORDER);
    EXPECT_EQ(activeInside, 0);
    EXPECT_EQ(g_simActive, 1);

    opened = 0;
    const int rail = g_points[p].rails[0];
    const int claim = g_rails[rail].claim;
    g_rails[rail].claim = 1;
    view_->OnCommand(ID_POINT_CHANGE_ORDER, 0);
    g_rails[rail].claim = claim;
    plat::Dialog::SetModalHook(nullptr);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(Messages().back(), "指定されたポイントは鎖錠中です。");
}

}  // namespace

namespace {

// 進路構成 throws the point for its waiting train as the automatic control does: request and
// notice control stay as they are and the point is thrown to the train's rail.
TEST_F(TrackPanelTest, RouteBuildForTheWaitingTrainKeepsRequestAndNoticeControl) {
    g_mapSetting.UseInterlocking = 0;
    view_->Refresh();
    const PanelLayout& lay = view_->layout();
    // A free point hit at its box centre, and a rail of it that another position opens.
    plat::Point c{};
    int p = 0, rail = 0;
    for (int i = 1; IsPointIndex(i) && !p; ++i) {
        c = {(lay.boxMinX()[i] + lay.boxMaxX()[i]) / 2, (lay.boxMinY()[i] + lay.boxMaxY()[i]) / 2};
        const Point& pt = g_points[i];
        if (lay.HitTestPoint(c.x, c.y, 0) != i || lay.HitTestTrainLabel(c.x, c.y)) continue;
        bool free = true;
        for (int j = 0; j < pt.railCount; ++j) {
            const Rail& r = g_rails[pt.rails[j]];
            free = free && r.claim <= 0 && r.occupant == 0 && !(IsPRailIndex(r.pRail) && g_pRails[r.pRail].routeLock);
        }
        for (int j = 0; j < pt.railCount && free && !p; ++j)
            for (int q = 0; q < pt.positions && !p; ++q)
                if (pt.passable[j][q] && !pt.passable[j][pt.position]) p = i, rail = pt.rails[j];
    }
    ASSERT_NE(p, 0);
    MenuAt(c);
    ASSERT_EQ(view_->contextPoint(), p);
    Point& pt = g_points[p];
    const int start = pt.position;
    for (int mode : {2, 3}) {  // request, notice
        g_messageList->Clear();
        SetPointPosition(p, start);
        pt.controlMode = pt.savedMode = mode;
        pt.holder = 1;
        pt.holderRail = rail;
        view_->OnCommand(ID_POINT_ROUTE_BUILD, 0);
        EXPECT_EQ(pt.controlMode, mode);
        EXPECT_EQ(pt.savedMode, mode);
        EXPECT_NE(pt.position, start) << mode;
        EXPECT_FALSE(Posted("一時的に解除されました。")) << mode;
        EXPECT_FALSE(Posted("進路構成に失敗しました。")) << mode;
    }
}

TEST_F(TrackPanelTest, ShowTrainKeepsFollowingItsOwnTrainAndStopsForAnother) {
    ASSERT_GE(g_trainCount, 2);
    view_->SetFollowedTrain(1);
    view_->ShowTrain(1);
    EXPECT_EQ(view_->followedTrain(), 1);
    EXPECT_NE(view_->CaptionText().find("No.0  "), std::string::npos);  // the train's caption
    const ScreenPoint before = view_->layout().TrainLabelPoint(2);
    const int unscrolled = view_->layout().ToPanelX(before.x - view_->layout().offsetX);
    view_->ShowTrain(2);
    EXPECT_EQ(view_->followedTrain(), 0);
    // Centred once on train 2's label, as far as the scroll range lets it.
    const ScrollRecord& h = view_->layout().h;
    const int wanted = (view_->layout().ToScreenX(unscrolled) - 500) / 20;
    EXPECT_EQ(h.pos, std::min(std::max(wanted, h.min), h.max - h.page + 1));
    EXPECT_EQ(view_->CaptionText().substr(0, 5), "No.0 ");
}

}  // namespace

namespace {

TEST_F(TrackPanelTest, RowCommandsWithoutRowsAndTheTwoModesLeaveEachOther) {
    const int rows = g_rowCount;
    g_rowCount = 0;
    for (int cmd : {ID_PANEL_ROW_PAUSE, ID_PANEL_ROW_POSITION, ID_PANEL_AUTO_ROW, ID_PANEL_CLEAR_ROW}) {
        view_->OnCommand(static_cast<unsigned>(cmd), 0);
        EXPECT_EQ(g_panelMode, 0) << cmd;
        EXPECT_EQ(g_rowCount, 0) << cmd;
    }
    view_->OnCommand(ID_PANEL_ADJUST_SPAN, 0);
    EXPECT_EQ(view_->layout().h.pos, view_->layout().h.min);
    g_rowCount = rows;

    view_->OnCommand(ID_PANEL_ROW_PAUSE, 0);
    EXPECT_EQ(g_panelMode, kPanelRowPause);
    EXPECT_EQ(view_->currentRow(), 1);
    EXPECT_TRUE(Posted("1行目の右端を指定して下さい。"));
    view_->OnCommand(ID_PANEL_ROW_POSITION, 0);  // leaves row pause editing, does not switch
    EXPECT_EQ(g_panelMode, 0);
}

// The rows are saved with the map: every row edit marks the data modified; entering or leaving
// an editing mode, and the commands on a map without rows, do not.
TEST_F(TrackPanelTest, RowEditsMarkTheDataModifiedAndTheModesAloneDoNot) {
    ASSERT_GT(g_rowCount, 0);
    auto command = [this](int cmd) { return [this, cmd] { view_->OnCommand(static_cast<unsigned>(cmd), 0); }; };
    auto key = [this](unsigned vk) { return [this, vk] { view_->OnKeyDown(vk, 1, 0); }; };
    const struct {
        const char* what;
        int mode;  // the editing mode entered before, 0 none
        std::function<void()> act;
        int marked;
    } cases[] = {
        {"clear", 0, command(ID_PANEL_CLEAR_ROW), 1},
        {"auto", 0, command(ID_PANEL_AUTO_ROW), 1},
        {"spacing", 0, command(ID_PANEL_ADJUST_SPAN), 1},
        {"pause on", 0, command(ID_PANEL_ROW_PAUSE), 0},
        {"break to the right", ID_PANEL_ROW_PAUSE, key(plat::VK_RIGHT), 1},
        {"next row", ID_PANEL_ROW_PAUSE, key(plat::VK_SPACE), 0},
        {"position on", 0, command(ID_PANEL_ROW_POSITION), 0},
        {"origin down", ID_PANEL_ROW_POSITION, key(plat::VK_DOWN), 1},
    };
    for (const auto& c : cases) {
        if (c.mode) view_->OnCommand(static_cast<unsigned>(c.mode), 0);
        g_dataModified = 0;
        c.act();
        EXPECT_EQ(g_dataModified, c.marked) << c.what;
        if (g_panelMode) view_->OnKeyDown(plat::VK_ESCAPE, 1, 0);
        ASSERT_EQ(g_panelMode, 0) << c.what;
    }
    const int rows = g_rowCount;
    g_rowCount = 0;
    g_dataModified = 0;
    for (int cmd : {ID_PANEL_AUTO_ROW, ID_PANEL_CLEAR_ROW, ID_PANEL_ADJUST_SPAN}) view_->OnCommand(static_cast<unsigned>(cmd), 0);
    g_rowCount = rows;
    EXPECT_EQ(g_dataModified, 0);
}

// Data opened during row editing may have no rows (a WinDIA import has none): the editing still
// ends, by the load itself, by Esc and by the mode's own command.
TEST_F(TrackPanelTest, RowEditingEndsWhenTheDataOpenedMeanwhileHasNoRows) {
    const int rows = g_rowCount;
    ASSERT_GT(rows, 0);
    for (int cmd : {ID_PANEL_ROW_PAUSE, ID_PANEL_ROW_POSITION})
        for (int way = 0; way < 3; ++way) {
            view_->OnCommand(static_cast<unsigned>(cmd), 0);
            ASSERT_NE(g_panelMode, 0);
            view_->SetScrollPosition(5, 5);
            ASSERT_GT(view_->layout().h.pos, view_->layout().h.min);
            g_rowCount = 0;
            if (way == 0) view_->EndRowEdit();
            if (way == 1) view_->OnKeyDown(plat::VK_ESCAPE, 1, 0);
            if (way == 2) view_->OnCommand(static_cast<unsigned>(cmd), 0);
            EXPECT_EQ(g_panelMode, 0) << cmd << " " << way;
            EXPECT_EQ(view_->layout().h.pos, view_->layout().h.min) << cmd << " " << way;
            // Without rows neither mode can be entered again.
            view_->OnCommand(static_cast<unsigned>(cmd), 0);
            EXPECT_EQ(g_panelMode, 0) << cmd << " " << way;
            g_rowCount = rows;
            g_panelMode = 0;
        }
}

TEST_F(TrackPanelTest, RowSpacingBoundsARowByTheTopLeftAndBottomRightOfTheBoxesAbove) {
    ASSERT_GE(g_rowCount, 2);
    ASSERT_GE(g_railCount, 1);
    ASSERT_GE(g_stationDrawCount, 1);
    // Nothing on rows 1 and 2 but one box on row 1 and one rail on row 2.
    for (int k = 1; IsRailIndex(k); ++k) g_rails[k].row = 0;
    for (int i = 1; IsStationDrawIndex(i); ++i) g_stationDraws[i].row = 0;
    for (int r : {1, 2}) g_rows[r].originX = g_rows[r].originY = g_rows[r].shiftX = g_rows[r].shiftY = 0;
    StationDraw& box = g_stationDraws[1];
    box.row = 1;
    box.drawX1 = 400, box.drawY1 = 20, box.drawX2 = 500, box.drawY2 = 80;
    Rail& rail = g_rails[1];
    rail.row = 2;
    rail.drawX1 = 100, rail.drawY1 = 0, rail.drawX2 = 300, rail.drawY2 = 300;
    view_->RowSpacing(2);
    // Above: 20 + 8 at the box's left column (and left of it), 80 + 8 from its right column on;
    // below: 0 - 16 up to column 300, 300 - 16 beyond. The closest pair is 28 over -16.
    EXPECT_EQ(g_rows[2].originY, 44);
}

TEST_F(TrackPanelTest, ABreakSendsWhatLiesBeyondItToTheNextRow) {
    view_->OnCommand(ID_PANEL_CLEAR_ROW, 0);
    const int B = (MinLayoutX() + MaxLayoutX()) / 2;
    struct Case {
        int rail, x1, x2, row;
    } const cases[] = {{1, B - 100, B + 100, 1}, {2, B, B + 100, 2}, {3, B - 100, B, 1}, {4, B + 100, B, 2}};
    std::vector<Rail> keep;
    for (const Case& c : cases) {
        keep.push_back(g_rails[c.rail]);
        g_rails[c.rail].drawX1 = c.x1;
        g_rails[c.rail].drawX2 = c.x2;
    }
    view_->OnCommand(ID_PANEL_ROW_PAUSE, 0);
    view_->SetBreakPosition(B);
    view_->ApplyBreak();
    for (const Case& c : cases) EXPECT_EQ(g_rails[c.rail].row, c.row) << c.rail;
    EXPECT_EQ(g_rows[2].shiftX, -B);
    view_->OnKeyDown(plat::VK_ESCAPE, 1, 0);
    for (std::size_t i = 0; i < keep.size(); ++i) {
        g_rails[cases[i].rail].drawX1 = keep[i].drawX1;
        g_rails[cases[i].rail].drawX2 = keep[i].drawX2;
    }
}

// The shipped line folds its rows by their shifts, so row pause editing starts at the fold the
// panel shows and a break applied there leaves every element where it was drawn.
TEST_F(TrackPanelTest, RowPauseEditingOfTheSampleLineStartsAtItsFoldAndKeepsTheLayout) {
    ASSERT_GE(g_rowCount, 2);
    int fold = INT_MAX;
    for (int k = 1; IsRailIndex(k); ++k)
        if (g_rails[k].row == 2) fold = std::min({fold, g_rails[k].drawX1, g_rails[k].drawX2});
    ASSERT_NE(fold, INT_MAX);
    struct Drawn {
        int row, x1, y1, x2, y2;
        bool operator==(const Drawn& o) const {
            return row == o.row && x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
        }
    };
    auto drawn = [](int k) {
        const Rail& r = g_rails[k];
        return Drawn{r.row, r.drawX1 + RowOffsetX(r.row), r.drawY1 + RowOffsetY(r.row), r.drawX2 + RowOffsetX(r.row),
                     r.drawY2 + RowOffsetY(r.row)};
    };
    std::vector<Drawn> before;
    for (int k = 1; IsRailIndex(k); ++k) before.push_back(drawn(k));

    view_->OnCommand(ID_PANEL_ROW_PAUSE, 0);
    EXPECT_EQ(view_->currentRow(), 1);
    EXPECT_EQ(view_->breakPosition(), fold);
    view_->SetBreakPosition(fold);
    view_->ApplyBreak();
    view_->OnKeyDown(plat::VK_ESCAPE, 1, 0);
    ASSERT_EQ(g_panelMode, kPanelNormal);
    for (int k = 1; IsRailIndex(k); ++k) EXPECT_TRUE(drawn(k) == before[static_cast<std::size_t>(k - 1)]) << k;
}

TEST_F(TrackPanelTest, CtrlClickOnALeverCyclesItsModeAndAnOpposingRouteRefusesTheTwin) {
    g_mapSetting.UseInterlocking = 1;
    int l = 0, lr = 0, br = 0;
    ASSERT_TRUE(FindLever(&l, &lr, &br));
    const ScreenPoint m = view_->layout().LeverMark(l);
    g_routeLevers[l].controlMode = 0;
    const char* texts[3] = {"進路が復位制御に設定されました。", "進路が要求制御に設定されました。",
                            "進路が手動制御に設定されました。"};
    for (int k = 0; k < 3; ++k) {
        view_->OnLButtonDown(plat::MK_CONTROL, At(m));
        EXPECT_EQ(g_routeLevers[l].controlMode, (k + 1) % 3);
        EXPECT_EQ(Messages().back(), texts[k]);
    }
    EXPECT_EQ(view_->selectedLever(), 0);

    // A lever whose twin rail ends a set route cannot start one.
    int twinLever = 0;
    for (int k = 1; IsRailIndex(k) && !twinLever; ++k) {
        const int t = g_rails[k].twinRail;
        if (g_rails[k].routeLever && IsRailIndex(t) && g_rails[t].routeButton) twinLever = k;
    }
    ASSERT_NE(twinLever, 0);
    const int button = g_rails[g_rails[twinLever].twinRail].routeButton;
    const int keep = g_routeButtons[button].lever;
    g_routeButtons[button].lever = l;
    view_->OnLButtonDown(0, At(view_->layout().LeverMark(g_rails[twinLever].routeLever)));
    g_routeButtons[button].lever = keep;
    EXPECT_EQ(view_->selectedLever(), 0);
    EXPECT_EQ(Messages().back(), "指定された発点は競合する対向進路が設定されています。");
}

}  // namespace

#include "storage/snapshot.h"

namespace {

// Marks brought back by a snapshot (a rollback, or executed data with its running state) lie
// where an earlier route was shown; the next paint of another route leaves none of them behind.
TEST_F(TrackPanelTest, RouteMarksBroughtBackByASnapshotAreClearedByTheNextPaint) {
    FakeDiaEdit edit;
    view_->SetLinks(PtrIntPair(nullptr, 2), nullptr, 0, &edit, nullptr, nullptr);
    auto marks = [](int d, FakeDiaEdit& e, DisplayView& v) {
        e.dia = d;
        v.Redraw();
        std::vector<int> m;
        for (int k = 1; IsRailIndex(k); ++k) m.push_back(g_rails[k].pathMark);
        for (int s = 1; IsStationIndex(s); ++s) m.push_back(g_stations[s].pathMark);
        return m;
    };
    // Two dias whose routes differ.
    int d1 = 0, d2 = 0;
    std::vector<int> first, second;
    for (int i = 1; IsDiagramIndex(i) && !d2; ++i) {
        if (!g_diagrams[i].events || FirstDEvent(g_diagrams[i].events)->kind == DEV_END) continue;
        std::vector<int> m = marks(i, edit, *view_);
        if (!d1) {
            d1 = i, first = m;
        } else if (m != first) {
            d2 = i, second = m;
        }
    }
    ASSERT_NE(d2, 0);
    marks(d1, edit, *view_);
    Snapshot* s = NewSnapshot(0);
    CaptureSnapshot(s);
    marks(d2, edit, *view_);
    ASSERT_EQ(1, RestoreSnapshot(s));
    DestroySnapshot(s);
    EXPECT_EQ(marks(d2, edit, *view_), second);
    edit.dia = 0;
    view_->Redraw();
}

}  // namespace

namespace {

// The rows are shared by every panel: when they change under a panel (another panel lays them
// out anew, or the start of a run ends a row edit and the rows apply again), a click on a point
// where the panel now draws it throws that point.
TEST_F(TrackPanelTest, AClickThrowsThePointWhereItIsDrawnAfterTheRowsChangedElsewhere) {
    g_mapSetting.UseInterlocking = 0;
    ASSERT_GT(g_rowCount, 1);
    DisplayView other(nullptr, &bench::HeadlessEnv::Get().vm, &font_, styles_);
    other.SetLinks(PtrIntPair(nullptr, 2), nullptr, 1, nullptr, nullptr, nullptr);
    other.Resize(800, 600);
    const struct {
        const char* what;
        std::function<void()> before, change;
    } cases[] = {
        {"a start ends the row pause edit",
         [this] {
             view_->OnCommand(ID_PANEL_ROW_PAUSE, 0);
             ASSERT_EQ(g_panelMode, kPanelRowPause);
         },
         [] { g_panelMode = 0; }},  // as the start of the simulation sets it
        {"another panel clears the rows", [] {}, [&other] { other.OnCommand(ID_PANEL_CLEAR_ROW, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view_->Refresh();
        c.before();
        const PanelLayout& lay = view_->layout();
        const std::vector<int> x1 = lay.boxMinX(), y1 = lay.boxMinY(), x2 = lay.boxMaxX(), y2 = lay.boxMaxY();
        c.change();
        // Where the panel draws each point now; a point is taken that has left its box.
        PanelLayout drawn = view_->layout();
        drawn.BuildPointBoxes();
        int p = 0;
        plat::Point at{};
        for (int i = 1; IsPointIndex(i) && !p; ++i) {
            at = {(drawn.boxMinX()[i] + drawn.boxMaxX()[i]) / 2, (drawn.boxMinY()[i] + drawn.boxMaxY()[i]) / 2};
            if (drawn.HitTestPoint(at.x, at.y, 0) == i && g_points[i].positions >= 2 &&
                !drawn.HitTestTrainLabel(at.x, at.y) && !(x1[i] < at.x && at.x < x2[i] && y1[i] < at.y && at.y < y2[i]))
                p = i;
        }
        ASSERT_NE(p, 0) << "the change moves no point";
        const int position = g_points[p].position;
        view_->OnLButtonDown(0, at);
        EXPECT_NE(g_points[p].position, position);
    }
}

}  // namespace

namespace {

// Automatic row layout depends on where the line lies only through its breaks: the same line
// moved right, past the panel's width, is folded into the same rows drawn at the same places.
TEST_F(TrackPanelTest, AutomaticRowLayoutOfALineThatStartsFarRightFoldsItAsAtTheLeft) {
    auto drawn = [] {
        std::vector<int> at;
        for (int k = 1; IsRailIndex(k); ++k) {
            const Rail& r = g_rails[k];
            at.insert(at.end(), {r.row, r.drawX1 + RowOffsetX(r.row), r.drawY1 + RowOffsetY(r.row),
                                 r.drawX2 + RowOffsetX(r.row), r.drawY2 + RowOffsetY(r.row)});
        }
        return at;
    };
    auto move = [](int d) {
        for (int k = 1; IsRailIndex(k); ++k) g_rails[k].drawX1 += d, g_rails[k].drawX2 += d;
        for (int i = 1; IsStationDrawIndex(i); ++i) g_stationDraws[i].drawX1 += d, g_stationDraws[i].drawX2 += d;
        for (int p = 1; IsPointIndex(p); ++p) g_points[p].labelX += d;
        for (int j = 1; IsJumpIndex(j); ++j) g_jumps[j].x1 += d, g_jumps[j].x2 += d;
        for (int l = 1; IsRouteLeverIndex(l); ++l) g_routeLevers[l].x += d, g_routeLevers[l].labelX += d;
        for (int b = 1; IsRouteButtonIndex(b); ++b) g_routeButtons[b].x += d;
    };
    move(-MinLayoutX());  // the line from x 0
    view_->OnCommand(ID_PANEL_AUTO_ROW, 0);
    const int rows = g_rowCount;
    ASSERT_GT(rows, 2);
    const std::vector<int> before = drawn();

    move(5000);
    ASSERT_GT(MinLayoutX(), view_->layout().ToPanelX(1000));
    view_->OnCommand(ID_PANEL_AUTO_ROW, 0);
    EXPECT_EQ(g_rowCount, rows);
    EXPECT_TRUE(drawn() == before);
}

// In row position editing each arrow moves the current row's origin by 20 panel units, at any
// zoom: a panel zoomed out or in between whole steps moves it as far as one at the plain scale.
TEST_F(TrackPanelTest, ArrowsMoveTheRowOriginByTwentyPanelUnitsAtEveryZoom) {
    ASSERT_GE(g_rowCount, 2);
    const struct {
        unsigned vk;
        int dx, dy;
    } moves[] = {{plat::VK_RIGHT, 20, 0}, {plat::VK_DOWN, 0, 20}, {plat::VK_LEFT, -20, 0}, {plat::VK_UP, 0, -20}};
    for (int scale : {64, 1000, 3000, 4096, 5000, 12345}) {
        view_->SetScale(scale, scale);
        view_->OnCommand(ID_PANEL_ROW_POSITION, 0);
        ASSERT_EQ(g_panelMode, kPanelRowPosition);
        view_->OnKeyDown(plat::VK_SPACE, 1, 0);  // row 2
        ASSERT_EQ(view_->currentRow(), 2);
        for (const auto& m : moves) {
            const int x = g_rows[2].originX, y = g_rows[2].originY;
            view_->OnKeyDown(m.vk, 1, 0);
            EXPECT_EQ(g_rows[2].originX, x + m.dx) << scale << " " << m.vk;
            EXPECT_EQ(g_rows[2].originY, y + m.dy) << scale << " " << m.vk;
        }
        view_->OnKeyDown(plat::VK_ESCAPE, 1, 0);
        ASSERT_EQ(g_panelMode, 0);
    }
}

// A break in the last row makes a new row of what lies beyond it, placed below that row, not on it.
TEST_F(TrackPanelTest, ABreakInTheLastRowPlacesTheNewRowBelowIt) {
    const int last = g_rowCount;
    ASSERT_GE(last, 1);
    auto ys = [](int row) {
        int lo = INT_MAX, hi = INT_MIN;
        for (int k = 1; IsRailIndex(k); ++k)
            if (g_rails[k].row == row)
                lo = std::min({lo, g_rails[k].drawY1 + RowOffsetY(row), g_rails[k].drawY2 + RowOffsetY(row)}),
                hi = std::max({hi, g_rails[k].drawY1 + RowOffsetY(row), g_rails[k].drawY2 + RowOffsetY(row)});
        return std::make_pair(lo, hi);
    };
    view_->OnCommand(ID_PANEL_ROW_PAUSE, 0);
    while (view_->currentRow() != last) view_->OnKeyDown(plat::VK_SPACE, 1, 0);
    const int b = NextBreak((-g_rows[last].shiftX + MaxLayoutX()) / 2, MaxLayoutX());
    ASSERT_LT(b, MaxLayoutX());
    view_->SetBreakPosition(b);
    view_->ApplyBreak();
    view_->OnKeyDown(plat::VK_ESCAPE, 1, 0);
    ASSERT_EQ(g_rowCount, last + 1);
    EXPECT_EQ(g_rows[last + 1].shiftX, -b);
    const auto above = ys(last), added = ys(last + 1);
    ASSERT_NE(added.first, INT_MAX);
    // Spacing keeps 16 units above and below the rails of each row.
    EXPECT_GE(added.first - 16, above.second + 16);
}

}  // namespace
