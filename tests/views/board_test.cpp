// The board window: its orders and manual running, the menu rules, the announcement ticker and
// what it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/app_fakes.h"
#include "model/operation.h"
#include "model/target.h"
#include "platform/text/cp932.h"
#include "platform/ui/menu.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "services/child_windows.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "sim/running_helpers.h"
#include "sim/simulation_tick.h"
#include "sim/sound_output.h"
#include "sim/train_state.h"
#include "sim/train_texts.h"
#include "storage/crew_texts.h"
#include "views/operation/board_window.h"
#include "views/operation/train_labels.h"
#include "timer_firing.h"
#include "views_fixture.h"

namespace {

using viewstest::kDeparture;
using viewstest::ViewsTest;
using simtest::PlatformRail;

// What the rules did to a menu, by command.
class RecordingMenu : public MenuHolder {
public:
    void CheckItem(int c, bool on) override { checked[c] = on; }
    void GreyItem(int c) override { grey[c] = true; }
    void RemoveItem(int c) override { removed[c] = true; }
    void SetItemText(int c, const char* t) override { text[c] = t; }
    std::map<int, bool> checked, grey, removed;
    std::map<int, std::string> text;
};

class Board : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        for (int k = 0; k < 3; ++k) trains_[k] = AddRunningTrain("101M");
        for (int s = 0; s < storage::kCrewMessageCount; ++s)
            plat::FormatText(g_crewMessages[s], storage::kCrewMessageSize, "S%02d", s);
    }
    void TearDown() override {
        for (auto& m : g_crewMessages) m[0] = '\0';
        ViewsTest::TearDown();
    }
    int trains_[3] = {};
};

TEST_F(Board, DepartureOffsetsToggleAndReplaceEachOther) {
    views::SetDepartureOffset(1, 5);
    views::SetDepartureOffset(1, 5);
    EXPECT_EQ(kDepartByTimetable, g_trains[1].departureOrder);
    EXPECT_EQ(0, g_trains[1].departureOffset);
    EXPECT_TRUE(views::ApplyTrainOrder(1, ID_TRAIN_DEPART_LATE_FIRST + 6));   // 延発 5分
    EXPECT_TRUE(views::ApplyTrainOrder(1, ID_TRAIN_DEPART_EARLY_FIRST + 6));  // 早発 5分
    EXPECT_EQ(kDepartWithOffset, g_trains[1].departureOrder);
    EXPECT_EQ(-300, g_trains[1].departureOffset);
    EXPECT_TRUE(views::ApplyTrainOrder(1, ID_TRAIN_DEPART_NOW));
    EXPECT_EQ(kDepartNow, g_trains[1].departureOrder);
    EXPECT_EQ(0, g_trains[1].departureOffset);
    EXPECT_TRUE(views::ApplyTrainOrder(1, ID_TRAIN_NOTICE));
    EXPECT_EQ(kOrderNotice, g_trains[1].order);
    EXPECT_EQ(kDepartByTimetable, g_trains[1].departureOrder);
    EXPECT_TRUE(views::ApplyTrainOrder(1, ID_TRAIN_NOTICE));
    EXPECT_EQ(kOrderNormal, g_trains[1].order);
    EXPECT_FALSE(views::ApplyTrainOrder(1, ID_BOARD_METER));
}

TEST_F(Board, OrdersOfAStaleTrainIndexTouchNoRecord) {
    // After a load with fewer trains the stored index lies past the count, inside the table.
    views::BoardWindow w(nullptr, nullptr);
    w.SetTrain(5);
    EXPECT_EQ(0, w.GetTrain());
    g_trains[5].order = kOrderNormal;
    g_trains[5].departureOrder = kDepartByTimetable;
    g_trains[5].diagram = -1;
    g_simStarted = 1;
    for (int id : {ID_TRAIN_NOTICE, ID_TRAIN_DEPART_NOW, ID_TRAIN_DEPART_LATE_FIRST, ID_BOARD_MANUAL_STOP,
                   ID_BOARD_RUN_LEFTWARD})
        w.OnCommand(static_cast<unsigned>(id), 0);
    EXPECT_EQ(kOrderNormal, g_trains[5].order);
    EXPECT_EQ(kDepartByTimetable, g_trains[5].departureOrder);
    EXPECT_FALSE(views::ApplyTrainOrder(4, ID_TRAIN_NOTICE));
    EXPECT_FALSE(views::ManualStop(4));
    EXPECT_FALSE(views::ManualRun(4, 1));
}

// The status window lists the order and the train information window the mode; a train run or
// stopped by hand shows everywhere. Before a start, or with the clock stopped, nothing else
// redraws those windows.
TEST_F(Board, OrdersAndManualRunningRedrawEveryWindow) {
    apptest::CallLog calls;
    ViewManager vm(nullptr, nullptr, nullptr);
    ViewManager::Factories f;
    f.displayWindow = [&](void*, ViewManager*, int n, LineStyle*) -> DisplayWindowBase* {
        return new apptest::FakeDisplay(&calls, n);
    };
    f.trainInfoWindow = [&](void*, ViewManager*) -> TrainInfoWindowBase* { return new apptest::FakeTrainInfo(&calls); };
    vm.SetFactories(f);
    vm.OpenDisplayWindow(0);
    vm.OpenTrainInfoWindow();
    apptest::FakeRanking ranking(&calls);
    vm.SetRankingWindow(&ranking);
    views::BoardWindow w(nullptr, &vm);
    w.SetTrain(2);
    auto redrawnEverywhere = [&](int id) {
        calls.Clear();
        w.OnCommand(static_cast<unsigned>(id), 0);
        EXPECT_GE(calls.Count("ranking.Redraw"), 1) << id;
        EXPECT_GE(calls.Count("trainInfo.Redraw"), 1) << id;
        EXPECT_GE(calls.Count("panel0.Redraw"), 1) << id;
    };
    ASSERT_EQ(g_simStarted, 0);
    for (int id : {ID_TRAIN_SUSPEND, ID_TRAIN_RESUME, ID_TRAIN_NOTICE, ID_TRAIN_DEPART_EARLY_FIRST + 3,
                   ID_TRAIN_DEPART_NOW, ID_TRAIN_DEPART_LATE_FIRST + 6})
        redrawnEverywhere(id);
    calls.Clear();
    w.OnCommand(ID_BOARD_METER, 0);  // not an order: the other windows stay as they are
    EXPECT_EQ(0, calls.Count("panel0.Redraw"));
    EXPECT_EQ(0, calls.Count("ranking.Redraw"));
    // Started, the clock stopped: 停止 takes the train off its timetable, a run turns it round
    // on its twin or starts it.
    g_simStarted = 1;
    g_simRunning = 0;
    g_trains[2].state = kStateReady;
    redrawnEverywhere(ID_BOARD_MANUAL_STOP);
    ASSERT_LT(g_trains[2].diagram, 0);
    redrawnEverywhere(g_trains[2].direction == 1 ? ID_BOARD_RUN_LEFTWARD : ID_BOARD_RUN_RIGHTWARD);
    EXPECT_EQ(kStateBell, g_trains[2].state);
    vm.SetRankingWindow(nullptr);
    vm.CloseTrainInfoWindow();
    vm.CloseDisplayWindow(0);
}

// ダイヤ修正 and 運用変更 are the dia-edit controller's, asked with the board as owner.
TEST_F(Board, DiaOrdersGoToTheControllerWithTheBoardAsOwner) {
    struct Recorder : DiaEditControllerBase {
        void TakeUndoSnapshot() override {}
        void AutoMeasureAllDias(PtrIntPair) override {}
        void FixCurrentDiagram(int train, PtrIntPair owner) override { fixed.push_back({train, owner.second}); }
        void ReplaceCurrentDiagram(int train, PtrIntPair owner) override { replaced.push_back({train, owner.second}); }
        std::vector<std::pair<int, int>> fixed, replaced;
    } controller;
    ViewManager vm(nullptr, nullptr, nullptr);
    views::BoardWindow w(nullptr, &vm);
    w.SetTrain(2);
    w.OnCommand(ID_TRAIN_FIX_CURRENT_DIAGRAM, 0);  // no controller yet: nothing happens
    vm.SetDiaEditController(&controller);
    w.OnCommand(ID_TRAIN_FIX_CURRENT_DIAGRAM, 0);
    w.OnCommand(ID_TRAIN_REPLACE_CURRENT_DIAGRAM, 0);
    const std::vector<std::pair<int, int>> expected{{2, kKindBoardWindow}};
    EXPECT_EQ(expected, controller.fixed);
    EXPECT_EQ(expected, controller.replaced);
    vm.SetDiaEditController(nullptr);
}

// A board opened on no train in particular shows train 1, and the sound output follows it.
TEST_F(Board, TheSoundOutputFollowsTheTrainTheNewBoardShows) {
    SoundManager sound;
    g_soundManager = &sound;
    {
        views::BoardWindow w(nullptr, nullptr);
        EXPECT_EQ(1, w.GetTrain());
        EXPECT_EQ(1, sound.FollowedTrain());
        EXPECT_EQ(0, w.ticker().x);
        EXPECT_TRUE(w.ticker().shown.empty());
    }
    sound.LoadTrainSounds(0);
    const int trains = g_trainCount;
    g_trainCount = 0;  // nothing to follow: the sound output is left alone
    {
        views::BoardWindow w(nullptr, nullptr);
        EXPECT_EQ(0, sound.FollowedTrain());
    }
    g_trainCount = trains;
    g_soundManager = nullptr;
}

TEST_F(Board, NextAndPreviousWrapRound) {
    views::BoardWindow w(nullptr, nullptr);
    w.SetTrain(3);
    w.OnCommand(ID_BOARD_NEXT, 0);
    EXPECT_EQ(1, w.GetTrain());
    w.OnCommand(ID_BOARD_PREVIOUS, 0);
    EXPECT_EQ(3, w.GetTrain());
}

TEST_F(Board, ManualRunningActsOnlyOffTheTimetable) {
    g_simStarted = 1;
    Train& t = g_trains[1];
    t.state = kStateReady;
    EXPECT_FALSE(views::ManualRun(1, 2));  // on its timetable
    EXPECT_EQ(kStateReady, t.state);
    EXPECT_TRUE(views::ManualStop(1));
    EXPECT_LT(t.diagram, 0);
    EXPECT_EQ(kStateReady, t.state);
    // Facing the other way on a rail without a twin: nothing.
    EXPECT_FALSE(views::ManualRun(1, t.direction == 1 ? 2 : 1));
    EXPECT_EQ(kStateReady, t.state);
    // Facing the wanted way at a station: the departure bell.
    EXPECT_TRUE(views::ManualRun(1, t.direction));
    EXPECT_EQ(kStateBell, t.state);
}

// A train taken off its timetable and turned on a twin track stays off it: the next run command
// starts it, and the manual items stay available.
TEST_F(Board, ATrainTurnedByHandStaysOffItsTimetable) {
    g_simStarted = 1;
    Train& t = g_trains[1];
    const int head = t.headRail, twin = PlatformRail(2) + 1;
    ASSERT_GT(t.headPosition, t.consistLength);  // the turn stays within the rail
    g_rails[head].twinRail = twin;
    g_rails[twin].twinRail = head;
    t.state = kStateReady;
    ASSERT_TRUE(views::ManualStop(1));
    const int off = t.diagram;
    ASSERT_LT(off, 0);
    const int back = t.direction == 1 ? 2 : 1;
    ASSERT_TRUE(views::ManualRun(1, back));
    EXPECT_EQ(twin, t.headRail);
    EXPECT_EQ(back, t.direction);
    EXPECT_EQ(off, t.diagram);
    RecordingMenu menu;
    views::ApplyBoardMenuRules(menu, 1, false, views::BoardViewFlags{});
    EXPECT_FALSE(menu.grey[ID_BOARD_RUN_LEFTWARD]);
    EXPECT_FALSE(menu.grey[ID_BOARD_RUN_RIGHTWARD]);
    t.state = kStateReady;  // the turn is over
    EXPECT_TRUE(views::ManualRun(1, back));
    EXPECT_TRUE(t.state == kStateBell || t.state == kStateAccelerating) << t.state;
}

// 停止 on a train running between stations brakes it to a stop where it is; the run command in
// its direction given while it still brakes takes the stop back and it runs on to its next stop.
TEST_F(Board, TheRunCommandTakesBackAStopWhileTheTrainStillBrakes) {
    g_simStarted = 1;
    // The other two stand off their timetables at the last platform.
    for (int other : {2, 3}) {
        PlaceTrainOnRail(&g_trains[other], PlatformRail(3));
        g_trains[other].diagram = -g_trains[other].diagram;
    }
    simtest::Settle();
    Train& t = g_trains[1];
    ASSERT_TRUE(views::ManualStop(1));
    t.state = kStateReady;
    ASSERT_TRUE(views::ManualRun(1, t.direction));
    for (int s = 0; s < 600 && !(t.headRail == PlatformRail(1) + 1 && t.speed >= 40); ++s) RunSimulatedSecond(nullptr);
    ASSERT_EQ(t.headRail, PlatformRail(1) + 1);
    ASSERT_TRUE(views::ManualStop(1));
    RunSimulatedSecond(nullptr);
    ASSERT_TRUE(IsMovingState(t.state));
    ASSERT_LE(t.stopDistanceFine, 0);
    ASSERT_TRUE(views::ManualRun(1, t.direction));
    EXPECT_EQ(t.stopRail, PlatformRail(2));
    EXPECT_GT(t.stopDistance, 100);
    for (int s = 0; s < 600 && IsMovingState(t.state); ++s) RunSimulatedSecond(nullptr);
    EXPECT_EQ(t.headRail, PlatformRail(2));  // on at its next stop, not where it was stopped
}

TEST_F(Board, MenusGreyWhatTheFollowedTrainCannotTake) {
    const views::BoardViewFlags flags;
    {   // before the first start
        RecordingMenu m;
        views::ApplyBoardMenuRules(m, 1, false, flags);
        EXPECT_TRUE(m.grey[ID_BOARD_RUN_LEFTWARD] && m.grey[ID_BOARD_RUN_RIGHTWARD] && m.grey[ID_BOARD_MANUAL_STOP]);
        EXPECT_TRUE(m.grey[ID_TRAIN_FIX_CURRENT_DIAGRAM] && m.grey[ID_TRAIN_REPLACE_CURRENT_DIAGRAM]);
        EXPECT_FALSE(m.grey[ID_TRAIN_SUSPEND]);
        EXPECT_TRUE(m.checked[ID_BOARD_FONT_MEDIUM]);
    }
    g_simStarted = 1;
    {   // no train to follow (a stale index reads as none)
        RecordingMenu m;
        views::ApplyBoardMenuRules(m, 0, false, flags);
        EXPECT_TRUE(m.grey[ID_BOARD_MANUAL_STOP]);
        EXPECT_TRUE(m.grey[ID_TRAIN_SUSPEND] && m.grey[ID_TRAIN_REPLACE_CURRENT_DIAGRAM] && m.grey[ID_TRAIN_NOTICE]);
        EXPECT_EQ("--", m.text[ID_TRAIN_SUSPEND_AT_3]);
        EXPECT_TRUE(m.grey[ID_TRAIN_SUSPEND_AT_3]);
        RecordingMenu p;
        views::ApplyBoardMenuRules(p, 0, true, flags);
        EXPECT_TRUE(p.removed[ID_TRAIN_SUSPEND] && p.removed[ID_TRAIN_DEPART_EARLY_LAST]);
    }
    {   // a train that runs no diagram (0) is off its timetable like a parked one
        g_trains[2].diagram = 0;
        RecordingMenu m;
        views::ApplyBoardMenuRules(m, 2, false, flags);
        EXPECT_TRUE(m.grey[ID_TRAIN_SUSPEND] && m.grey[ID_TRAIN_DEPART_NOW] && m.grey[ID_TRAIN_FIX_CURRENT_DIAGRAM]);
        EXPECT_FALSE(m.grey[ID_TRAIN_REPLACE_CURRENT_DIAGRAM]);
        EXPECT_FALSE(m.grey[ID_BOARD_RUN_LEFTWARD]);
        EXPECT_FALSE(m.grey[ID_BOARD_RUN_RIGHTWARD]);
    }
    {   // on its timetable, with a late departure of 3 minutes
        g_trains[3].departureOrder = kDepartWithOffset;
        g_trains[3].departureOffset = 180;
        RecordingMenu m;
        views::ApplyBoardMenuRules(m, 3, false, views::BoardViewFlags{1, 0, 1, 1, 7});
        EXPECT_TRUE(m.grey[ID_BOARD_RUN_LEFTWARD]);
        EXPECT_FALSE(m.grey[ID_TRAIN_SUSPEND]);
        EXPECT_TRUE(m.checked[ID_TRAIN_DEPART_LATE_FIRST + 8]);
        EXPECT_FALSE(m.checked[ID_TRAIN_DEPART_EARLY_FIRST + 8]);
        EXPECT_FALSE(m.checked[ID_BOARD_PICTURE]);
        for (int size = 1; size <= 5; ++size) EXPECT_FALSE(m.checked[kBoardFontCommandIds[size]]);
    }
    EXPECT_EQ(14, views::BoardFontHeight(7));
    EXPECT_EQ(18, views::BoardFontHeight(5));
}

// The menu bar is the window's own and is opened again and again: what one opening greys comes
// back at the next one that allows it.
TEST_F(Board, TheMenuBarGivesBackWhatALaterTrainOrTheStartAllows) {
    res::RegisterResources();
    views::BoardWindow w(nullptr, nullptr);
    plat::Menu* bar = w.GetMenu();
    ASSERT_NE(nullptr, bar);
    plat::Menu* orders = bar->GetSubMenu(0);
    plat::Menu* manual = bar->GetSubMenu(1);
    ASSERT_TRUE(orders && manual);
    auto grey = [&](plat::Menu& m, int id) {
        const int state = m.GetMenuState(static_cast<unsigned>(id), plat::MF_BYCOMMAND);
        EXPECT_GE(state, 0) << id;
        return (state & plat::MF_GRAYED) != 0;
    };
    auto open = [&](plat::Menu& m, int train) {
        w.SetTrain(train);
        w.OnInitMenuPopup(m, 0, false);
    };
    g_trains[2].diagram = -g_trains[2].diagram;  // parked
    open(*manual, 2);                            // before the start every manual item is grey
    open(*orders, 2);
    EXPECT_TRUE(grey(*manual, ID_BOARD_RUN_LEFTWARD) && grey(*manual, ID_BOARD_MANUAL_STOP));
    EXPECT_TRUE(grey(*orders, ID_TRAIN_REPLACE_CURRENT_DIAGRAM));
    g_simStarted = 1;
    open(*manual, 2);
    open(*orders, 2);
    EXPECT_FALSE(grey(*manual, ID_BOARD_RUN_LEFTWARD));
    EXPECT_FALSE(grey(*manual, ID_BOARD_MANUAL_STOP));
    EXPECT_FALSE(grey(*orders, ID_TRAIN_REPLACE_CURRENT_DIAGRAM));
    EXPECT_TRUE(grey(*orders, ID_TRAIN_SUSPEND) && grey(*orders, ID_TRAIN_DEPART_LATE_FIRST));
    open(*orders, 1);  // on its timetable: the orders are there again
    EXPECT_FALSE(grey(*orders, ID_TRAIN_SUSPEND));
    EXPECT_FALSE(grey(*orders, ID_TRAIN_DEPART_LATE_FIRST));
    EXPECT_FALSE(grey(*orders, ID_TRAIN_FIX_CURRENT_DIAGRAM));
}

// What one opening of the bar renamed or took out for its train (抑止 suspended at a place, the
// suspend-at slots it had no stop for) is there again for the next train.
TEST_F(Board, TheMenuBarOffersTheSuspendAtSlotsOfEachTrainItFollows) {
    res::RegisterResources();
    views::BoardWindow w(nullptr, nullptr);
    plat::Menu* orders = w.GetMenu()->GetSubMenu(0);
    ASSERT_NE(nullptr, orders);
    auto open = [&](int train) {
        w.SetTrain(train);
        w.OnInitMenuPopup(*orders, 0, false);
    };
    auto text = [&](int id) { return orders->GetMenuString(static_cast<unsigned>(id), plat::MF_BYCOMMAND); };
    g_simStarted = 1;
    Train& t = g_trains[1];
    const std::string suspend = text(ID_TRAIN_SUSPEND);  // as the menu resource has it
    open(1);
    const int place = g_suspendAtTargets[1];
    ASSERT_TRUE(g_suspendAtTargets[0] && place);
    ToggleSuspendAt(1, place);
    open(1);
    EXPECT_NE(suspend, text(ID_TRAIN_SUSPEND));  // named after the place
    g_trains[2].diagram = -g_trains[2].diagram;  // parked: no stop to offer
    open(2);
    EXPECT_LT(orders->GetMenuState(ID_TRAIN_SUSPEND_AT_0, plat::MF_BYCOMMAND), 0);
    ToggleSuspendAt(1, place);
    ASSERT_EQ(kOrderNormal, t.order);
    open(1);
    EXPECT_EQ(suspend, text(ID_TRAIN_SUSPEND));
    EXPECT_EQ(place, g_suspendAtTargets[1]);
    for (int slot = 0; slot < kSuspendAtSlots; ++slot) {  // a slot is there exactly when it names a stop
        const int target = g_suspendAtTargets[slot];
        const int id = kSuspendAtCommandIds[slot];
        EXPECT_EQ(target != 0, orders->GetMenuState(static_cast<unsigned>(id), plat::MF_BYCOMMAND) >= 0) << slot;
        if (target) {
            EXPECT_NE(std::string::npos, text(id).find(g_targets[target].shortName)) << slot;
        }
    }
}

// 指令's submenus (駅指定抑止, 延発, 早発) open while 指令 shows: pointing at one leaves 抑止
// named after the suspend place and the slots as the rules left them for the train.
TEST_F(Board, OpeningASubmenuOfTheOrdersKeepsWhatTheRulesSetForTheTrain) {
    res::RegisterResources();
    views::BoardWindow w(nullptr, nullptr);
    plat::Menu* orders = w.GetMenu()->GetSubMenu(0);
    ASSERT_NE(nullptr, orders);
    auto text = [&](int id) { return orders->GetMenuString(static_cast<unsigned>(id), plat::MF_BYCOMMAND); };
    g_simStarted = 1;
    w.SetTrain(1);
    w.OnInitMenuPopup(*orders, 0, false);
    ASSERT_NE(0, g_suspendAtTargets[1]);
    ToggleSuspendAt(1, g_suspendAtTargets[1]);
    w.OnInitMenuPopup(*orders, 0, false);
    const std::string named = text(ID_TRAIN_SUSPEND);
    int submenus = 0;
    for (int pos = 0; pos < orders->GetMenuItemCount(); ++pos) {
        plat::Menu* sub = orders->GetSubMenu(pos);
        if (!sub) continue;
        ++submenus;
        w.OnInitMenuPopup(*sub, static_cast<unsigned>(pos), false);
        EXPECT_EQ(named, text(ID_TRAIN_SUSPEND)) << pos;
        for (int slot = 0; slot < kSuspendAtSlots; ++slot)
            EXPECT_EQ(g_suspendAtTargets[slot] != 0,
                      orders->GetMenuState(static_cast<unsigned>(kSuspendAtCommandIds[slot]), plat::MF_BYCOMMAND) >= 0)
                << pos << " " << slot;
    }
    EXPECT_EQ(3, submenus);
}

TEST(ReplaceAll, InsertsOnceAndCutsOnACharacterBoundary) {
    char text[64] = "<次駅>から<次駅>へ";
    views::ReplaceAll(text, sizeof text, "<次駅>", "<次駅>池袋");
    EXPECT_STREQ("<次駅>池袋から<次駅>池袋へ", text);
    char small[7] = "a<x>b";
    views::ReplaceAll(small, sizeof small, "<x>", "池袋駅");
    EXPECT_STREQ("a池袋", small);
    char none[8] = "abc";
    views::ReplaceAll(none, sizeof none, "<x>", "y");
    EXPECT_STREQ("abc", none);
}

TEST(CrewSlot, GroupsOfTwelveByScaleDelayAndCrew) {
    EXPECT_EQ(0, views::CrewSlot(0, 3, 0, 1));
    EXPECT_EQ(1, views::CrewSlot(0, 3, 59, 0));
    EXPECT_EQ(2, views::CrewSlot(0, 3, 60, 2));
    EXPECT_EQ(4 + 12, views::CrewSlot(12, 2, -30, 1));
    EXPECT_EQ(29 + 8 + 2 + 1, views::CrewSlot(29, 1, 600, 0));
    EXPECT_EQ(-1, views::CrewSlot(0, 4, 0, 1));
    EXPECT_EQ(-1, views::CrewSlot(0, 0, 0, 1));
}

TEST_F(Board, TheStandingTrainsTemplateFollowsItsStateAndTime) {
    Train& t = g_trains[1];
    t.state = kStateReady;
    struct Case {
        int ahead, order, offset;
        const char* text;
        bool replace;
    } cases[] = {
        {45, kDepartByTimetable, 0, "", false},
        {61, kDepartByTimetable, 0, "S44", false},
        {29, kDepartByTimetable, 0, "S45", false},
        {120, kDepartWithOffset, 60, "S44", false},  // 余裕 comes first
        {45, kDepartWithOffset, 60, "S42", true},
        {45, kDepartWithOffset, -60, "S43", true},
    };
    for (const Case& c : cases) {
        g_simTime = t.event->time - c.ahead;
        t.departureOrder = c.order;
        t.departureOffset = c.offset;
        views::TickerState s;
        views::ComposeAnnouncement(s, 1, g_simTime);
        EXPECT_EQ(c.text, s.composed) << c.ahead;
        EXPECT_EQ(c.replace, s.replaceNow) << c.ahead;
        EXPECT_EQ(-20, s.x);
    }
    t.state = kStateSignalWait;
    t.departureOrder = kDepartByTimetable;
    g_simTime = t.event->time + 1;
    views::TickerState s;
    views::ComposeAnnouncement(s, 1, g_simTime);
    EXPECT_EQ("S48", s.composed);
    // Boarding at a manned station, one-man, late.
    t.state = kStateBoarding;
    t.delay = 60;
    g_diagrams[t.diagram].crew = 0;
    views::ComposeAnnouncement(s, 1, g_simTime);
    EXPECT_EQ("S36", s.composed);  // 29 + 4 + 2 + 1
    t.delay = -200;                // early counts as on time
    views::ComposeAnnouncement(s, 1, g_simTime);
    EXPECT_EQ("S34", s.composed);
}

TEST_F(Board, PlaceholdersAreFilledFromTheTrainAndItsDiagram) {
    Train& t = g_trains[1];
    t.state = kStateReady;
    t.departureOrder = kDepartWithOffset;
    t.departureOffset = -150;
    t.delay = 3725;
    g_diagrams[t.diagram].carNumber = 3;
    plat::CopyText(g_crewMessages[43], "<早発分>分<早発秒>秒<遅延時>:<遅延分>:<遅延秒><号数><種別><行先><発車時>時<発車分>分<未定>");
    g_simTime = t.event->time - 45;
    views::TickerState s;
    views::ComposeAnnouncement(s, 1, g_simTime);
    EXPECT_EQ("2分150秒1:62:37253号普通終点6時0分<未定>", s.composed);
}

TEST_F(Board, ADepartureInterruptsAndAnApproachWaits) {
    Train& t = g_trains[1];
    t.state = kStateRunning;
    t.event = &g_diagrams[t.diagram].events[1];  // arrival at platform 2
    t.stopRail = PlatformRail(2);
    t.stopDistance = 400;
    views::TickerState s;
    s.shown = "old";
    s.x = 100;
    views::ComposeAnnouncement(s, 1, g_simTime);
    EXPECT_EQ("S16", s.composed);  // departure text of station 1 (manned, on time, with conductor)
    EXPECT_TRUE(s.replaceNow);
    EXPECT_FALSE(s.wasStanding);
    views::AdvanceTicker(s, 300, 50);
    EXPECT_EQ("S16", s.shown);
    EXPECT_EQ(300, s.x);
    views::ComposeAnnouncement(s, 1, g_simTime);
    EXPECT_EQ("S04", s.composed);  // approach to station 2
    EXPECT_FALSE(s.replaceNow);
    views::AdvanceTicker(s, 300, 50);
    EXPECT_EQ("S16", s.shown);  // still scrolling
    s.x = -51;
    views::AdvanceTicker(s, 300, 50);
    EXPECT_EQ("S04", s.shown);
    EXPECT_EQ(300, s.x);
    t.stopDistance = 600;
    views::ComposeAnnouncement(s, 1, g_simTime);
    EXPECT_EQ("S24", s.composed);  // between stations
    t.event = &g_diagrams[t.diagram].events[4];  // end of the list
    views::ComposeAnnouncement(s, 1, g_simTime);
    EXPECT_EQ("", s.composed);
    t.diagram = -t.diagram;
    s.composed = "x";
    const int x = s.x;
    views::ComposeAnnouncement(s, 1, g_simTime);
    EXPECT_EQ("", s.composed);
    EXPECT_EQ(x, s.x);
}

// A waiting text that counts the delay changes with the clock; it still scrolls through, with
// the count it has when it comes round again, and a new situation still interrupts it.
TEST_F(Board, ACountingTextScrollsThroughAndANewSituationInterruptsIt) {
    Train& t = g_trains[1];
    t.state = kStateSignalWait;
    plat::CopyText(g_crewMessages[48], "W<遅延秒>");
    g_simTime = t.event->time + 1;
    t.delay = 1;
    views::TickerState s;
    s.x = 300;
    int lowest = s.x;
    std::vector<std::string> shown;
    for (int tick = 1; tick <= 100; ++tick) {  // 20 s of 200 ms ticks, the clock at 1x
        if (tick % 5 == 0) {
            ++g_simTime;
            ++t.delay;
        }
        views::ComposeAnnouncement(s, 1, g_simTime);
        views::AdvanceTicker(s, 300, 50);
        lowest = std::min(lowest, s.x);
        if (shown.empty() || shown.back() != s.shown) shown.push_back(s.shown);
    }
    EXPECT_LT(lowest, 0);  // it went past the left edge
    // A round takes 18 ticks (300 to below -50); each shows the count of its start.
    EXPECT_EQ((std::vector<std::string>{"W1", "W4", "W8", "W12", "W15", "W19"}), shown);
    t.state = kStateSuspended;
    views::ComposeAnnouncement(s, 1, g_simTime);
    views::AdvanceTicker(s, 300, 50);
    EXPECT_EQ("S50", s.shown);
    EXPECT_EQ(300, s.x);
}

TEST_F(Board, TheWindowDrawsTheMeterAndTheAnnouncementBand) {
    res::RegisterResources();
    g_mapSetting.MaxSpeed = 120;
    g_trains[1].speed = 60;
    views::BoardWindow w(nullptr, nullptr);
    Place(w, 320, 480);
    w.SetTrain(1);
    w.Redraw();
    const plat::Bitmap& b = w.BackBuffer();
    const int H = w.ClientHeight();
    EXPECT_GT(CountColour(b, kBlack, 0, H - 6, w.ClientWidth(), H - 2), 40);  // the band
    // The dial is black with a white needle somewhere inside it.
    EXPECT_GT(CountColour(b, kBlack, 0, 0, w.ClientWidth(), H - 30), 2000);
    EXPECT_GT(CountColour(b, kWhite, w.ClientWidth() / 2 - 35, 60, w.ClientWidth() / 2 + 35, 400), 0);
    // Under ATS a 10-pixel mark every 10 km/h stays at the rim.
    EXPECT_GT(CountColour(b, plat::RGB(192, 192, 192), 0, 0, w.ClientWidth(), H - 30), 40);
    // A stale index draws nothing.
    w.SetTrain(7);
    w.Redraw();
    EXPECT_EQ(0, CountNotWhite(w.BackBuffer(), 0, 0, w.ClientWidth(), H));
}

// 停止 takes the followed train off its timetable: the announcement it was scrolling leaves the
// band instead of standing still in it.
TEST_F(Board, TheAnnouncementLeavesWhenTheTrainIsTakenOffItsTimetable) {
    res::RegisterResources();
    g_simStarted = 1;
    Train& t = g_trains[1];
    t.state = kStateReady;
    g_simTime = t.event->time - 100;  // 余裕
    views::BoardWindow w(nullptr, nullptr);
    Place(w, 320, 480);
    w.SetTrain(1);
    const int H = w.ClientHeight();
    const int m = (w.ClientWidth() - 150) / 2;  // where the black band starts
    auto textInBand = [&] { return CountColour(w.BackBuffer(), kWhite, m, H - 10, w.ClientWidth(), H - 3); };
    ASSERT_EQ(0, textInBand());
    for (int tick = 0; tick < 40 && !(w.ticker().shown == "S44" && w.ticker().x < 200); ++tick)
        w.OnTimer(views::BoardWindow::kTimerId);
    ASSERT_EQ("S44", w.ticker().shown);
    ASSERT_GT(textInBand(), 0);
    w.OnCommand(ID_BOARD_MANUAL_STOP, 0);
    ASSERT_LT(t.diagram, 0);
    for (int tick = 0; tick < 3; ++tick) w.OnTimer(views::BoardWindow::kTimerId);
    EXPECT_EQ("", w.ticker().shown);
    EXPECT_EQ(0, textInBand());
}

// While a fast simulation runs the board's timer has nothing to show: its firing between two of
// the simulation's leaves the simulation's stretch going on. Otherwise it scrolls and draws, and
// the next firing starts a stretch of its own.
TEST_F(Board, AnIdleFiringDuringAFastSimulationLeavesTheStretchGoingOn) {
    res::RegisterResources();
    g_simStarted = 1;
    g_timerEnabled = 1;
    views::BoardWindow w(nullptr, nullptr);
    Place(w, 320, 480);
    w.SetTrain(1);
    using Firing = test_support::TimerFiringAsDelivered;
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast simulation" : "normal run");
        g_fastSimTarget = fast ? g_simTime + 3600 : 0;
        unsigned held;
        {
            Firing simulation;
            QuietStretch stretch(QuietStretch::kGoOnIfHeld);
            held = QuietStretchId();
            HoldQuietStretch();
        }
        {
            Firing board;
            w.OnTimer(views::BoardWindow::kTimerId);
        }
        Firing simulation;
        QuietStretch stretch(QuietStretch::kGoOnIfHeld);
        EXPECT_EQ(fast, QuietStretchId() == held);
    }
    g_fastSimTarget = 0;
}

// The board writes the state text in the plain colours: accelerating, running and braking add
// no colour of their own (state 13 writes no text, which gives the picture without one).
TEST_F(Board, TheStateTextOfAMovingTrainIsPlain) {
    res::RegisterResources();
    Train& t = g_trains[1];
    t.stopRail = PlatformRail(2);  // a moving train without one is orange
    t.cabSpeedValid = 0;
    g_mapSetting.SafetyDevice = 1;  // no cab-signal speed in an aspect colour
    views::BoardWindow w(nullptr, nullptr);
    Place(w, 320, 480);
    auto count = [&](int state, plat::COLORREF c) {
        t.state = state;
        w.Redraw();
        return CountColour(w.BackBuffer(), c, 0, 0, w.ClientWidth(), w.ClientHeight());
    };
    const struct {
        int state;
        plat::COLORREF colour;
    } cases[] = {{kStateAccelerating, plat::RGB(0, 0, 255)},
                 {kStateRunning, plat::RGB(0, 255, 255)},
                 {kStateBraking, plat::RGB(0, 255, 0)}};
    for (const auto& c : cases) EXPECT_EQ(count(kStateUnused, c.colour), count(c.state, c.colour)) << c.state;
}

// Under ATS the speed limit over the train is written centred under the signal image's left
// edge, 46 pixels right of the meter's centre, as the meter's texts are centred.
TEST_F(Board, TheSpeedLimitBesideTheMeterIsCentred) {
    res::RegisterResources();
    g_mapSetting.SafetyDevice = 1;
    g_mapSetting.MaxSpeed = 120;
    Train& t = g_trains[1];
    t.cabSpeedValid = 0;
    g_rails[t.headRail].speedLimit = 95;  // 制95
    views::BoardWindow w(nullptr, nullptr);
    Place(w, 320, 480);
    w.Redraw();
    const plat::Bitmap& b = w.BackBuffer();
    const int cx = w.ClientWidth() / 2 - 19;
    int wideFirst = 0, wideLast = 0;  // the dial's rows at least 75 pixels wide lie round its centre
    for (int y = 0; y < w.ClientHeight() - 30; ++y)  // above the announcement band
        if (CountColour(b, kBlack, cx - 45, y, cx + 45, y + 1) >= 75) {
            if (!wideFirst) wideFirst = y;
            wideLast = y;
        }
    ASSERT_GT(wideFirst, 0);
    const int centre = (wideFirst + wideLast) / 2;
    int first = 0, last = 0;  // the rows of 制95, right of the image's edge
    for (int y = centre + 10; y < centre + 40; ++y)
        if (CountNotWhite(b, cx + 46, y, cx + 100, y + 1) > 0) {
            if (!first) first = y;
            last = y;
        }
    ASSERT_GT(first, 0);
    // Left of the image's edge, in those rows, the dial's rim ends before cx + 38.
    EXPECT_GT(CountNotWhite(b, cx + 38, first, cx + 46, last + 1), 0);
}

// Without the meter the speed label follows the mode text in its row; at the largest font it is
// wider than the 48 pixels it is centred for and must not cover the mode text.
TEST_F(Board, TheSpeedLabelBesideTheModeLeavesTheModeClear) {
    res::RegisterResources();
    g_mapSetting.SafetyDevice = 0;
    g_mapSetting.MaxSpeed = 120;
    Train& t = g_trains[1];
    t.speed = 100;
    t.cabSpeed = 120;
    t.departureOrder = kDepartNow;  // the mode text in green
    views::BoardWindow w(nullptr, nullptr);
    Place(w, 320, 480);
    ASSERT_TRUE(w.OnCommand(ID_BOARD_METER, 0));
    ASSERT_TRUE(w.OnCommand(ID_BOARD_FONT_LARGEST, 0));
    w.SetTrain(1);
    w.Redraw();
    const plat::Bitmap& b = w.BackBuffer();
    char mode[64];
    ASSERT_EQ(kTextGreen, TrainModeText(mode, sizeof mode, 1));
    plat::Bitmap scratch(10, 10);
    plat::DC dc(scratch);
    plat::Font font;
    views::MakeWindowFont(&font, dc, views::BoardFontHeight(5));
    const plat::Font old = dc.SelectFont(font);
    const int modeWidth = dc.GetTextExtent(mode).cx;
    const int labelWidth = TrainStatusLabelSize(t, dc).cx;
    dc.SelectFont(old);
    ASSERT_GT(labelWidth, 48);
    const int m = (w.ClientWidth() - 150) / 2, modeRight = m + modeWidth;
    int top = -1, bottom = -1;  // the rows of the mode text
    for (int y = 0; y < w.ClientHeight(); ++y)
        if (CountColour(b, plat::RGB(0, 255, 0), m, y, m + modeWidth / 2, y + 1) > 0) {
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0);
    EXPECT_EQ(0, CountNotWhite(b, modeRight, top, modeRight + 4, bottom + 1));
    EXPECT_GT(CountNotWhite(b, modeRight + 4, top, modeRight + 4 + labelWidth, bottom + 1), 0);
}

TEST_F(Board, IndicesFromTheFileAreCheckedWhereTheBoardReadsThem) {
    res::RegisterResources();
    Train& t = g_trains[1];
    g_diagrams[t.diagram].dType = 500;       // past the 128 train types
    g_units[t.firstUnit].series = 300;       // past the series
    g_rails[t.headRail].station = 99;        // past the stations
    g_stations[2].scale = 9;                 // names no template
    EXPECT_EQ(nullptr, views::DiagramType(t.diagram));
    views::BoardWindow w(nullptr, nullptr);
    Place(w, 320, 480);
    w.SetTrain(1);
    w.Redraw();
    EXPECT_GT(CountNotWhite(w.BackBuffer(), 0, 0, w.ClientWidth(), 40), 0);  // the header is there
    t.state = kStateBoarding;
    views::TickerState s;
    views::ComposeAnnouncement(s, 1, g_simTime);
    EXPECT_EQ("", s.composed);  // no station there
    t.state = kStateRunning;
    t.event = &g_diagrams[t.diagram].events[1];
    s.wasStanding = false;
    t.stopRail = t.event->rail;
    views::ComposeAnnouncement(s, 1, g_simTime);
    EXPECT_EQ("", s.composed);  // station 2's scale selects nothing
}

}  // namespace
