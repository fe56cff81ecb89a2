/*
 * Drives a ViewManager against fake windows that write the calls they receive to one CallLog, then
 * compares that log with the expected sequence. The fixture installs factories that build the
 * fakes, hooks that log, a recorder in place of the window layer and a global busy lock. A test
 * opens windows, clears the log, makes the call under test and reads what follows, so the order of
 * calls is checked as well as their presence. The tests after the fixture's own check the manager
 * without windows, what it deletes at its end, and how a saved window rectangle is moved back onto
 * a screen.
 */
#include "services/view_manager.h"

#include <climits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app_fakes.h"
#include "services/busy_lock.h"

using apptest::CallLog;
using apptest::FakeBoard;
using apptest::FakeDisplay;
using apptest::FakeTrainInfo;
using apptest::RecordingWindowOps;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Member order matters here. Members are destroyed in reverse, so vm goes first and the fakes it
// still owns can write their deletion to log, which is declared first and dies last.
class ViewManagerTest : public ::testing::Test {
protected:
    // Connects the manager to the fakes before a test opens anything. The lock must be in
    // g_busyLock by then, because the busy tests begin and end work on this same object and expect
    // the manager to react.
    void SetUp() override {
        g_busyLock = &lock;
        vm.SetMainWindow(&main);
        vm.SetDiaEditController(&controller);
        ViewManager::Factories f;
        // The factory gets its owner and manager from the call, and both are checked on each panel
        // made, so a panel built for the wrong parent fails the test. The fake is allocated with
        // new because the manager deletes it on closing.
        f.displayWindow = [this](void* owner, ViewManager* m, int n, LineStyle*) -> DisplayWindowBase* {
            EXPECT_EQ(owner, &main);
            EXPECT_EQ(m, &vm);
            log.Add("create panel" + std::to_string(n));
            return new FakeDisplay(&log, n);
        };
        f.boardWindow = [this](void*, ViewManager*) -> BoardWindowBase* {
            log.Add("create board");
            return new FakeBoard(&log);
        };
        f.trainInfoWindow = [this](void*, ViewManager*) -> TrainInfoWindowBase* {
            log.Add("create trainInfo");
            return new FakeTrainInfo(&log);
        };
        vm.SetFactories(f);
        ViewManager::Hooks h;
        // The hooks log into the same list as the windows, which lets a test pin where they fall
        // among the window calls, such as the sounds being unloaded after the board is deleted.
        h.popupWarningActive = [this](bool on) { log.Add(on ? "popup on" : "popup off"); };
        h.unloadTrainSounds = [this] { log.Add("unloadTrainSounds"); };
        vm.SetHooks(h);
    }
    // Runs before the members are destroyed, so the global no longer points at lock once the
    // fixture goes away.
    void TearDown() override { g_busyLock = nullptr; }

    // Opens the slots in the order given, then drops the log so that a test sees just the calls
    // after its setup. A failed ASSERT leaves this helper alone, not the calling test, and skips
    // the clearing.
    void Open(std::initializer_list<int> slots) {
        for (int i : slots) ASSERT_NE(vm.OpenDisplayWindow(i), nullptr);
        log.Clear();
    }
    // The downcast holds because the fixture's factory makes nothing but FakeDisplay for panels. A
    // closed slot gives null.
    FakeDisplay* Panel(int i) { return static_cast<FakeDisplay*>(vm.displayWindow(i)); }

    CallLog log;
    RecordingWindowOps ops{&log};
    apptest::FakeMain main{&log};
    apptest::FakeController controller;
    BusyLock lock{&main};
    ViewManager vm{&main, nullptr, nullptr};
};

// With no main window, factories or hooks, each call has to return without touching a window. The
// address of log stands in for an activated window that the manager does not know.
TEST(ViewManagerHeadless, EveryCallOnAbsentWindowsIsSkipped) {
    CallLog log;
    RecordingWindowOps ops(&log);
    ViewManager vm(nullptr, nullptr, nullptr);
    vm.RedrawAllViews();
    vm.RefreshDisplayWindows();
    vm.UpdateDisplayWindowStates();
    vm.LinkDisplayWindows();
    vm.SetStationHighlightAll(3, 1);
    EXPECT_EQ(vm.OpenDisplayWindow(0), nullptr);  // no window maker installed
    vm.NewDisplayWindow(1, 1, 1, 1, 1);
    vm.CloseDisplayWindow(0);
    vm.CloseAllDisplayWindows();
    vm.ShowDisplayWindow(2);
    vm.NextDisplayWindow(0);
    vm.ShowTrainInCurrentWindow(5);
    vm.FollowTrainInCurrentWindow(5);
    vm.CentreStationInCurrentWindow(5);
    vm.OpenBoardWindow();
    vm.CloseBoardWindow();
    vm.ShowTrainInBoardWindow(4);
    vm.ShowTrainInTrainInfoWindow(4);
    vm.CloseTrainInfoWindow();
    vm.OnWindowActivate(true, &log);
    vm.OnDisplayWindowActivate(true, 3, &log);
    vm.SetCompactTitleBar(true);
    vm.RequestFreeAll();  // no owner
    EXPECT_THAT(log.calls, IsEmpty());
    EXPECT_TRUE(ops.messages.empty());
    EXPECT_EQ(vm.boardWindow(), nullptr);
    EXPECT_EQ(vm.trainInfoWindow(), nullptr);
    // Activation stores the slot number even though slot 3 holds no panel, so the index alone does
    // not prove that a current window exists.
    EXPECT_EQ(vm.currentDisplayIndex(), 3);
}

// Takes the numbers just outside 0 to 15 and the extremes of int, where an unchecked index would
// read outside the slots. An activation with such a number must also leave the current index at 0.
TEST_F(ViewManagerTest, SlotNumbersOutsideTheSixteenAreIgnored) {
    for (int i : {-1, 16, INT_MIN, INT_MAX}) {
        EXPECT_EQ(vm.OpenDisplayWindow(i), nullptr) << i;
        vm.CloseDisplayWindow(i);
        vm.ShowDisplayWindow(i);
        vm.OnDisplayWindowActivate(true, i, &main);
        EXPECT_EQ(vm.displayWindow(i), nullptr);
    }
    vm.UpdateWindowMenuItem(16, 40507, nullptr);
    EXPECT_THAT(log.With("create"), IsEmpty());
    EXPECT_EQ(vm.currentDisplayIndex(), 0);
}

// Fixes the redraw order across window types. The diagram gets Relayout where the others get
// Redraw, and the passenger edit and graph windows are registered but expected to log nothing. The
// panels are opened as 9, 0 and still redrawn by slot number.
TEST_F(ViewManagerTest, RedrawAllViewsGoesThroughTheNamedWindowsThenThePanels) {
    apptest::FakeDiaEdit diaEdit(&log);
    apptest::FakeDiagram diagram(&log);
    apptest::FakeTimetable timetable(&log);
    apptest::FakeLog logWindow(&log, "log");
    apptest::FakeRanking ranking(&log);
    apptest::FakePassengerEdit passengerEdit(&log, "passengerEdit");
    apptest::FakePassengerGraph passengerGraph(&log);
    apptest::FakeMessage message(&log, "message");
    vm.SetDiaEditWindow(&diaEdit);
    vm.SetDiagramWindow(&diagram);
    vm.SetTimetableWindow(&timetable);
    vm.SetLogWindow(&logWindow);
    vm.SetRankingWindow(&ranking);
    vm.SetPassengerEditWindow(&passengerEdit);
    vm.SetPassengerGraphWindow(&passengerGraph);
    vm.SetMessageWindow(&message);
    vm.OpenBoardWindow();
    vm.OpenTrainInfoWindow();
    Open({9, 0});
    vm.RedrawAllViews();
    EXPECT_THAT(log.calls,
                ElementsAre("diagram.Relayout", "diaEdit.Redraw", "timetable.Redraw", "log.Redraw",
                            "board.Redraw", "trainInfo.Redraw", "ranking.Redraw", "message.Redraw",
                            "panel0.Redraw", "panel9.Redraw"));
    // The registered windows are locals that die before the fixture's manager, so their pointers
    // are taken out first. The checks above are EXPECTs, which do not return early, so this part
    // is reached even when one fails.
    vm.SetDiagramWindow(nullptr);
    vm.SetDiaEditWindow(nullptr);
    vm.SetTimetableWindow(nullptr);
    vm.SetLogWindow(nullptr);
    vm.SetRankingWindow(nullptr);
    vm.SetPassengerEditWindow(nullptr);
    vm.SetPassengerGraphWindow(nullptr);
    vm.SetMessageWindow(nullptr);
}

// One broadcast finishes with all open panels before the next begins. The numbers given to
// UpdateToolbarChecks are the open slots, and both panels receive the same list, here 2 and 7.
TEST_F(ViewManagerTest, BroadcastsReachOpenPanelsOnly) {
    Open({2, 7});
    vm.RefreshDisplayWindows();
    vm.SetStationHighlightAll(5, 3);
    vm.UpdateDisplayWindowStates();
    EXPECT_THAT(log.calls,
                ElementsAre("panel2.Refresh", "panel7.Refresh", "panel2.HighlightStation(5,3)",
                            "panel7.HighlightStation(5,3)", "panel2.UpdateToolbarChecks(2,7)",
                            "panel7.UpdateToolbarChecks(2,7)"));
}

// A new panel is shown first, then linked, and only then are the toolbar checks updated. Panel 1
// is updated too, since its list of open slots has changed from 1 to 1 and 4.
TEST_F(ViewManagerTest, OpeningAPanelShowsLinksAndUpdatesEveryPanel) {
    Open({1});
    vm.OpenDisplayWindow(4);
    EXPECT_THAT(log.calls,
                ElementsAre("create panel4", "showNormal panel4",
                            "panel4.SetLinkedWindows(ctl,null,null,null)",
                            "panel1.UpdateToolbarChecks(1,4)", "panel4.UpdateToolbarChecks(1,4)"));
    log.Clear();
    EXPECT_EQ(vm.OpenDisplayWindow(4), Panel(4));  // already open: nothing happens
    EXPECT_THAT(log.calls, IsEmpty());
}

// Three slots are open, the first new window fills the gap at 2 and the loop adds twelve more in 4
// to 15, which makes sixteen. The next request finds no free slot and must leave no trace in the
// log.
TEST_F(ViewManagerTest, NewWindowTakesTheLowestFreeSlotAndNothingWhenAllAreOpen) {
    Open({0, 1, 3});
    vm.NewDisplayWindow(0, 0, 0, 0, 0);
    EXPECT_NE(vm.displayWindow(2), nullptr);
    for (int i = 4; i < 16; ++i) vm.NewDisplayWindow(0, 0, 0, 0, 0);
    for (int i = 0; i < 16; ++i) EXPECT_NE(vm.displayWindow(i), nullptr) << i;
    log.Clear();
    vm.NewDisplayWindow(0, 0, 0, 0, 0);
    EXPECT_THAT(log.calls, IsEmpty());
}

// A zero argument means not given. The recorded scale is the argument plus 2048, so 100 gives 2148
// and -2048 gives 0. One nonzero value of a pair is enough for the call, and the other then goes
// along as zero: 100 and 0 give 2148 and 2048.
TEST_F(ViewManagerTest, NewWindowTakesScaleCentreAndTrainWhenGiven) {
    struct Case {
        int scaleX, scaleY, centreX, centreY, train;
        std::vector<std::string> calls;  // after the opening steps
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, {"panel0.Redraw"}},
        {100, 0, 0, 0, 0, {"panel0.SetScale(2148,2048)", "panel0.Redraw"}},
        {0, -2048, 0, 0, 0, {"panel0.SetScale(2048,0)", "panel0.Redraw"}},
        {0, 0, 0, 7, 0, {"panel0.CentreOn(0,7)", "panel0.Redraw"}},
        {0, 0, 0, 0, 12, {"panel0.SetFollowedTrain(12)", "panel0.Redraw"}},
        {2048, 2048, 300, 400, 3,
         {"panel0.SetScale(4096,4096)", "panel0.CentreOn(300,400)", "panel0.SetFollowedTrain(3)",
          "panel0.Redraw"}},
    };
    for (const Case& c : cases) {
        log.Clear();
        vm.NewDisplayWindow(c.scaleX, c.scaleY, c.centreX, c.centreY, c.train);
        std::vector<std::string> after;
        // Keeps just the calls that depend on the arguments. The create and showNormal entries do
        // not begin with "panel0.", and the linking and toolbar entries are dropped by name.
        for (const std::string& s : log.calls)
            if (s.rfind("panel0.", 0) == 0 && s.find("SetLinked") == std::string::npos &&
                s.find("Toolbar") == std::string::npos)
                after.push_back(s);
        EXPECT_EQ(after, c.calls) << c.scaleX << "," << c.scaleY << " " << c.centreX << ","
                                  << c.centreY << " " << c.train;
        // Frees slot 0 again, so that the next case also gets panel 0, as its expected strings
        // require.
        vm.CloseDisplayWindow(0);
    }
}

// The state is saved while the view still exists, then the view is destroyed and the object
// deleted. The remaining panels are updated last, with the closed slot already missing from their
// list. Closing panel 6 leaves 5 current, while closing 5 itself makes 0 current.
TEST_F(ViewManagerTest, ClosingSavesDestroysAndFallsBackToWindowZero) {
    Open({0, 5, 6});
    vm.OnDisplayWindowActivate(true, 5, Panel(5));
    EXPECT_EQ(vm.currentDisplayIndex(), 5);
    log.Clear();
    vm.CloseDisplayWindow(6);  // not the current one
    EXPECT_EQ(vm.currentDisplayIndex(), 5);
    EXPECT_THAT(log.calls,
                ElementsAre("panel6.SaveWindowState", "panel6.DestroyView", "panel6.deleted",
                            "panel0.UpdateToolbarChecks(0,5)", "panel5.UpdateToolbarChecks(0,5)"));
    EXPECT_EQ(vm.displayWindow(6), nullptr);
    vm.CloseDisplayWindow(5);
    EXPECT_EQ(vm.currentDisplayIndex(), 0);
    log.Clear();
    vm.CloseDisplayWindow(5);  // already closed
    EXPECT_THAT(log.calls, IsEmpty());
}

// The slots are opened as 12, 3, 0 to show that closing follows the slot number, not the order of
// opening.
TEST_F(ViewManagerTest, CloseAllClosesInSlotOrder) {
    Open({12, 3, 0});
    vm.CloseAllDisplayWindows();
    EXPECT_THAT(log.With("panel"), testing::Contains("panel0.deleted"));
    std::vector<std::string> deleted;
    for (const std::string& s : log.calls)
        if (s.find(".deleted") != std::string::npos) deleted.push_back(s);
    EXPECT_THAT(deleted, ElementsAre("panel0.deleted", "panel3.deleted", "panel12.deleted"));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(vm.displayWindow(i), nullptr);
}

// An open slot's item carries the caption of its window and is enabled, a closed one shows its
// number and is disabled. The key is the slot as a hexadecimal digit, so 10 gives A and 15 gives
// F. The check mark appears when the menu belongs to the window in that slot.
TEST_F(ViewManagerTest, WindowMenuItemNamesTheSlotAndMarksTheWindowItself) {
    Open({3, 10});
    Panel(10)->caption = "池袋線 盤表示";
    vm.CloseDisplayWindow(3);
    // Drops any items recorded so far, so that index 0 below is the first call under test.
    ops.menuItems.clear();
    vm.UpdateWindowMenuItem(3, 40494, Panel(10));
    vm.UpdateWindowMenuItem(10, 40501, Panel(10));
    // A second window is needed here: slot 10 seen from panel 0 must be enabled but not checked.
    Open({0});
    vm.UpdateWindowMenuItem(10, 40501, Panel(0));
    vm.UpdateWindowMenuItem(15, 40506, Panel(0));
    ASSERT_EQ(ops.menuItems.size(), 4u);
    struct Want {
        const char* window;
        int command;
        const char* text;
        bool checked, enabled;
    };
    const Want want[] = {
        {"panel10", 40494, "No.3(&3)  \\3", false, false},
        {"panel10", 40501, "池袋線 盤表示(&A)  \\A", true, true},
        {"panel0", 40501, "池袋線 盤表示(&A)  \\A", false, true},
        {"panel0", 40506, "No.15(&F)  \\F", false, false},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ops.menuItems[i].window, want[i].window) << i;
        EXPECT_EQ(ops.menuItems[i].command, want[i].command) << i;
        EXPECT_EQ(ops.menuItems[i].text, want[i].text) << i;
        EXPECT_EQ(ops.menuItems[i].checked, want[i].checked) << i;
        EXPECT_EQ(ops.menuItems[i].enabled, want[i].enabled) << i;
    }
}

// The search starts above the given slot and, finding nothing, takes the lowest open one. With 2
// and 5 open, starting from 7 reaches 2, so the starting slot itself need not be open. A lone
// window is not brought forward to replace itself.
TEST_F(ViewManagerTest, NextWindowLooksAfterThenWrapsToTheLowest) {
    struct Case {
        std::vector<int> open;
        int from;
        const char* brought;  // null: nothing
    };
    const Case cases[] = {
        {{2, 5, 15}, 15, "foreground panel2"}, {{2, 5, 15}, 2, "foreground panel5"},
        {{2, 5, 15}, 5, "foreground panel15"}, {{2, 5}, 7, "foreground panel2"},
        {{4}, 4, nullptr},                     {{0, 9}, 0, "foreground panel9"},
        {{0, 9}, 9, "foreground panel0"},
    };
    for (const Case& c : cases) {
        for (int i : c.open) vm.OpenDisplayWindow(i);
        log.Clear();
        vm.NextDisplayWindow(c.from);
        if (c.brought)
            EXPECT_THAT(log.calls, ElementsAre(c.brought)) << c.from;
        else
            EXPECT_THAT(log.calls, IsEmpty()) << c.from;
        // Clears the slots, since the next case expects its own set of panels to be the only ones
        // open.
        vm.CloseAllDisplayWindows();
    }
}

// The slot decides the path: an open panel is brought to the foreground without being built again,
// an empty slot goes through the factory.
TEST_F(ViewManagerTest, ShowWindowBringsAnOpenPanelForwardOrOpensIt) {
    Open({1});
    vm.ShowDisplayWindow(1);
    EXPECT_THAT(log.calls, ElementsAre("foreground panel1"));
    log.Clear();
    vm.ShowDisplayWindow(8);
    EXPECT_THAT(log.With("create"), ElementsAre("create panel8"));
}

// The kind is found by comparing the pointer with the registered windows. The log and board
// windows are registered too, yet report kKindNone.
TEST_F(ViewManagerTest, WindowKindFollowsTheSlots) {
    apptest::FakeDiaEdit diaEdit(&log);
    apptest::FakeDiagram diagram(&log);
    apptest::FakeTimetable timetable(&log);
    apptest::FakeLog logWindow(&log, "log");
    Open({6});
    vm.SetDiaEditWindow(&diaEdit);
    vm.SetDiagramWindow(&diagram);
    vm.SetTimetableWindow(&timetable);
    vm.SetLogWindow(&logWindow);
    vm.OpenBoardWindow();
    struct Case {
        void* window;
        int kind;
    };
    int other = 0;
    // The null case matters because most panel slots are empty here: a plain comparison would
    // match null with an empty slot and report a display window.
    const Case cases[] = {
        {&main, kKindMainWindow},         {Panel(6), kKindDisplayWindow},
        {&diaEdit, kKindDiaEditWindow},   {&diagram, kKindDiagramWindow},
        {&timetable, kKindTimetableWindow}, {&logWindow, kKindNone},
        {vm.boardWindow(), kKindNone},    {&other, kKindNone},
        {nullptr, kKindNone},
    };
    for (const Case& c : cases) EXPECT_EQ(vm.WindowKind(c.window), c.kind) << log.NameOf(c.window);
    // A closed slot no longer counts.
    vm.SetMainWindow(nullptr);
    vm.SetDiagramWindow(nullptr);
    EXPECT_EQ(vm.WindowKind(&main), kKindNone);
    EXPECT_EQ(vm.WindowKind(&diagram), kKindNone);
    vm.SetDiaEditWindow(nullptr);
    vm.SetTimetableWindow(nullptr);
    vm.SetLogWindow(nullptr);
}

// On activation the dia edit window is made topmost before the activated panel is raised, and
// deactivation takes the topmost state away again. The popup hook runs first in both directions,
// with or without a dia edit window.
TEST_F(ViewManagerTest, DiaEditWindowStaysOnTopWhileAnyWindowIsActive) {
    apptest::FakeDiaEdit diaEdit(&log);
    Open({2});
    vm.OnWindowActivate(true, Panel(2));
    EXPECT_THAT(log.calls, ElementsAre("popup on"));  // no dia edit window: only the popup
    vm.SetDiaEditWindow(&diaEdit);
    log.Clear();
    vm.OnWindowActivate(true, Panel(2));
    vm.OnWindowActivate(false, Panel(2));
    EXPECT_THAT(log.calls, ElementsAre("popup on", "topMost diaEdit on", "bringToTop panel2",
                                       "popup off", "topMost diaEdit off"));
    vm.SetDiaEditWindow(nullptr);
}

// While the main window holds the lock, an activated panel is minimised and put on the lock's list
// of hidden windows. It still becomes the current panel, as the index 3 shows. Activating the main
// window itself runs the popup hook and nothing more.
TEST_F(ViewManagerTest, WhileTheMainWindowIsBusyActivatedWindowsAreMinimisedUntilTheEnd) {
    Open({0, 3});
    lock.Begin(kKindMainWindow);
    vm.OnDisplayWindowActivate(true, 3, Panel(3));
    vm.OnWindowActivate(true, &main);  // the main window itself stays
    EXPECT_THAT(log.calls, ElementsAre("popup on", "minimize panel3", "popup on"));
    EXPECT_TRUE(lock.IsHiddenWindow(Panel(3)));
    EXPECT_EQ(vm.currentDisplayIndex(), 3);

    // A listed window refuses to close until the work is done.
    vm.CloseDisplayWindow(3);
    EXPECT_NE(vm.displayWindow(3), nullptr);
    log.Clear();
    // Ending the work shows the listed windows again and releases them, which is why the same
    // close call succeeds afterwards.
    lock.End();
    EXPECT_THAT(log.calls, ElementsAre("showNormal panel3"));
    vm.CloseDisplayWindow(3);
    EXPECT_EQ(vm.displayWindow(3), nullptr);
}

// Here the activated panel is not minimised. Instead the window that owns the work loses its
// topmost state and comes to the foreground. For the dia edit window the usual topmost steps run
// first and are then undone. An owner that is not open, or is a display or board window, leaves
// just the popup hook.
TEST_F(ViewManagerTest, BusyTimetableDiagramOrDiaEditWindowIsBroughtForward) {
    apptest::FakeDiaEdit diaEdit(&log);
    apptest::FakeDiagram diagram(&log);
    apptest::FakeTimetable timetable(&log);
    Open({1});
    struct Case {
        int owner;
        bool withDiaEdit;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {kKindDiagramWindow, false, {"popup on", "topMost diagram off", "foreground diagram"}},
        {kKindTimetableWindow, false,
         {"popup on", "topMost timetable off", "foreground timetable"}},
        {kKindDiaEditWindow, true,
         {"popup on", "topMost diaEdit on", "bringToTop panel1", "topMost diaEdit off",
          "foreground diaEdit"}},
        {kKindDiaEditWindow, false, {"popup on"}},  // the busy window is not open
        {kKindDisplayWindow, false, {"popup on"}},
        {kKindBoardWindow, false, {"popup on"}},
    };
    for (const Case& c : cases) {
        vm.SetDiagramWindow(&diagram);
        vm.SetTimetableWindow(&timetable);
        // The dia edit window is present in one case only, because otherwise its own topmost step
        // would appear in the diagram and timetable lists.
        vm.SetDiaEditWindow(c.withDiaEdit ? &diaEdit : nullptr);
        lock.Begin(c.owner);
        // Cleared after Begin, so that the comparison covers the activation alone.
        log.Clear();
        vm.OnWindowActivate(true, Panel(1));
        EXPECT_EQ(log.calls, c.calls) << c.owner;
        lock.End();
    }
    // The busy window activated itself is not brought forward again.
    lock.Begin(kKindDiagramWindow);
    log.Clear();
    vm.OnWindowActivate(true, &diagram);
    EXPECT_THAT(log.calls, ElementsAre("popup on", "topMost diagram off"));
    lock.End();
    vm.SetDiagramWindow(nullptr);
    vm.SetTimetableWindow(nullptr);
    vm.SetDiaEditWindow(nullptr);
}

// The panel that loses activation must not become current, so slot 0 with false leaves 4 in place.
// The calls for the current window then go to panel 4, move to panel 0 once 4 is closed, and do
// nothing when slot 0 is empty as well.
TEST_F(ViewManagerTest, InactiveActivationKeepsTheCurrentPanel) {
    Open({0, 4});
    vm.OnDisplayWindowActivate(true, 4, Panel(4));
    vm.OnDisplayWindowActivate(false, 0, Panel(0));
    EXPECT_EQ(vm.currentDisplayIndex(), 4);
    log.Clear();
    vm.ShowTrainInCurrentWindow(7);
    vm.FollowTrainInCurrentWindow(8);
    vm.CentreStationInCurrentWindow(9);
    EXPECT_THAT(log.calls, ElementsAre("panel4.ShowTrain(7)", "panel4.SetFollowedTrain(8)",
                                       "panel4.ShowStation(9)"));
    // The current slot closed while another panel stays open: window 0 is current again.
    vm.CloseDisplayWindow(4);
    log.Clear();
    vm.ShowTrainInCurrentWindow(7);
    EXPECT_THAT(log.calls, ElementsAre("panel0.ShowTrain(7)"));
    vm.CloseDisplayWindow(0);
    log.Clear();
    vm.ShowTrainInCurrentWindow(7);
    EXPECT_THAT(log.calls, IsEmpty());
}

// Opening shows the board and passes its pointer to the panels, the train info window and the main
// window before anything is redrawn. Closing saves the settings while the board still exists,
// deletes it, unloads the sounds, and then gives the same windows null and redraws those that
// remain.
TEST_F(ViewManagerTest, BoardWindowOpensLinkedAndClosesWithItsSounds) {
    Open({0});
    vm.OpenTrainInfoWindow();
    log.Clear();
    vm.OpenBoardWindow();
    EXPECT_THAT(log.calls,
                ElementsAre("create board", "showNormal board", "board.SetDiaEditLinks(ctl,null)",
                            "panel0.SetLinkedWindows(ctl,null,board,trainInfo)",
                            "trainInfo.SetBoardWindow(board)", "main.SetBoardWindow(board)",
                            "board.Redraw", "trainInfo.Redraw", "panel0.Redraw"));
    log.Clear();
    vm.OpenBoardWindow();  // open already
    EXPECT_THAT(log.calls, IsEmpty());
    vm.ShowTrainInBoardWindow(21);
    EXPECT_THAT(log.calls, ElementsAre("board.SetTrain(21)"));
    log.Clear();
    vm.CloseBoardWindow();
    EXPECT_THAT(log.calls,
                ElementsAre("board.SaveSettings", "board.DeleteWindowRef", "board.deleted",
                            "unloadTrainSounds", "panel0.SetLinkedWindows(ctl,null,null,trainInfo)",
                            "trainInfo.SetBoardWindow(null)", "main.SetBoardWindow(null)",
                            "trainInfo.Redraw", "panel0.Redraw"));
    EXPECT_EQ(vm.boardWindow(), nullptr);
    log.Clear();
    // A request to show a train does not need an open board: it opens one first and then passes
    // the train on, so 22 is not lost.
    vm.ShowTrainInBoardWindow(22);  // opens it again first
    EXPECT_THAT(log.With("create"), ElementsAre("create board"));
    EXPECT_EQ(static_cast<FakeBoard*>(vm.boardWindow())->train, 22);
}

// The train info window receives the board pointer before the panels and the main window learn of
// it. On closing, the trains are cleared before the settings are saved, and the row map is freed
// before the deletion. Unlike the board, neither step here redraws other windows.
TEST_F(ViewManagerTest, TrainInfoWindowOpensWithTheBoardAndClosesClean) {
    vm.OpenBoardWindow();
    // Open also clears the log, so the calls made by opening the board above do not appear in the
    // list below.
    Open({2});
    vm.OpenTrainInfoWindow();
    EXPECT_THAT(log.calls, ElementsAre("create trainInfo", "showNormal trainInfo",
                                       "trainInfo.SetBoardWindow(board)",
                                       "panel2.SetLinkedWindows(ctl,null,board,trainInfo)",
                                       "main.SetTrainInfoWindow(trainInfo)"));
    log.Clear();
    vm.ShowTrainInTrainInfoWindow(5);
    vm.CloseTrainInfoWindow();
    EXPECT_THAT(log.calls,
                ElementsAre("trainInfo.AddTrain(5)", "trainInfo.ClearTrains", "trainInfo.SaveSettings",
                            "trainInfo.FreeRowMap", "trainInfo.deleted",
                            "panel2.SetLinkedWindows(ctl,null,board,null)",
                            "main.SetTrainInfoWindow(null)"));
}

// Activating both windows during the main window's work puts them on the lock's hidden list. What
// is passed is WindowHandle(), the value by which the manager must later recognise them when it is
// asked to close them.
TEST_F(ViewManagerTest, HiddenBoardAndTrainInfoWindowsRefuseToClose) {
    vm.OpenBoardWindow();
    vm.OpenTrainInfoWindow();
    lock.Begin(kKindMainWindow);
    vm.OnWindowActivate(true, vm.boardWindow()->WindowHandle());
    vm.OnWindowActivate(true, vm.trainInfoWindow()->WindowHandle());
    vm.CloseBoardWindow();
    vm.CloseTrainInfoWindow();
    EXPECT_NE(vm.boardWindow(), nullptr);
    EXPECT_NE(vm.trainInfoWindow(), nullptr);
    lock.End();
    vm.CloseBoardWindow();
    vm.CloseTrainInfoWindow();
    EXPECT_EQ(vm.boardWindow(), nullptr);
    EXPECT_EQ(vm.trainInfoWindow(), nullptr);
}

// Each child gets three steps in a row, the style change, a minimise and a restore, before the
// next child is touched. The named windows come first and the panels follow by slot number. The
// main window is registered as well but must not appear in either direction.
TEST_F(ViewManagerTest, CompactTitleBarReachesEveryChildButNeverTheMainWindow) {
    apptest::FakeDiagram diagram(&log);
    apptest::FakeMessage message(&log, "message");
    vm.SetDiagramWindow(&diagram);
    vm.SetMessageWindow(&message);
    vm.OpenBoardWindow();
    Open({0, 15});
    vm.SetCompactTitleBar(true);
    EXPECT_THAT(log.calls,
                ElementsAre("toolWindow diagram on", "minimize diagram", "showNormal diagram",
                            "toolWindow board on", "minimize board", "showNormal board",
                            "toolWindow message on", "minimize message", "showNormal message",
                            "toolWindow panel0 on", "minimize panel0", "showNormal panel0",
                            "toolWindow panel15 on", "minimize panel15", "showNormal panel15"));
    log.Clear();
    vm.SetCompactTitleBar(false);
    EXPECT_EQ(log.Count("toolWindow panel15 off"), 1);
    EXPECT_EQ(log.Count("toolWindow main off"), 0);
    vm.SetDiagramWindow(nullptr);
    vm.SetMessageWindow(nullptr);
}

// The recorder keeps the message instead of sending it, so the test can check both the receiver
// and the number. Nothing is freed by the call itself here.
TEST_F(ViewManagerTest, RequestFreeAllSendsItsMessageToTheOwner) {
    vm.RequestFreeAll();
    ASSERT_EQ(ops.messages.size(), 1u);
    EXPECT_EQ(ops.messages[0].window, &main);
    EXPECT_EQ(ops.messages[0].message, 0x50au);
}

TEST_F(ViewManagerTest, PendingSnapshotIsHandedOnOnce) {
    // The address serves as a token: the test compares pointers and does not read a Snapshot
    // through it. Taking the snapshot empties the place, so the second call gives null.
    auto* s = reinterpret_cast<Snapshot*>(&log);
    vm.SetPendingSnapshot(s);
    EXPECT_EQ(vm.TakePendingSnapshot(), s);
    EXPECT_EQ(vm.TakePendingSnapshot(), nullptr);
}

// The inner block ends the manager's life before the log is read, and log lies outside it because
// the fakes write to it while being deleted. Destruction deletes the panels and then the board,
// without the saving steps of a normal close.
TEST(ViewManagerOwnership, TheManagerDeletesTheWindowsItOpened) {
    CallLog log;
    {
        ViewManager vm(nullptr, nullptr, nullptr);
        ViewManager::Factories f;
        f.displayWindow = [&log](void*, ViewManager*, int n, LineStyle*) -> DisplayWindowBase* {
            return new FakeDisplay(&log, n);
        };
        f.boardWindow = [&log](void*, ViewManager*) -> BoardWindowBase* { return new FakeBoard(&log); };
        vm.SetFactories(f);
        vm.OpenDisplayWindow(1);
        vm.OpenBoardWindow();
        log.Clear();
    }
    EXPECT_THAT(log.calls, ElementsAre("panel1.deleted", "board.deleted"));
}

// At least 100 pixels must remain to the right of and below the corner, so on 1280 x 1024 the
// largest left is 1180 and the largest top 924. The opposite edge moves by the same amount: 5000
// moves back by 3820, and the right edge goes from 5400 to 1580.
TEST(ClampWindowToScreen, KeepsTheTopLeftCornerOnTheScreen) {
    struct Case {
        int left, top, right, bottom;
        int wantLeft, wantTop, wantRight, wantBottom;
    };
    const Case cases[] = {
        {5000, 10, 5400, 300, 1180, 10, 1580, 300},   // width kept
        {10, 2000, 300, 2100, 10, 924, 300, 1024},
        {1180, 924, 1500, 1200, 1180, 924, 1500, 1200},  // exactly 100 pixels on screen
        {1181, 925, 1500, 1200, 1180, 924, 1499, 1199},
        {-300, -50, 100, 200, -300, -50, 100, 200},   // negative positions stay
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1180, 924, 1180, 924},
        {INT_MAX, 0, INT_MIN, 0, 1180, 0, INT_MIN, 0},  // no wrap-around
    };
    for (const Case& c : cases) {
        int l = c.left, t = c.top, r = c.right, b = c.bottom;
        ClampWindowToScreen(l, t, r, b, 1280, 1024);
        EXPECT_EQ(l, c.wantLeft) << c.left;
        EXPECT_EQ(t, c.wantTop) << c.top;
        EXPECT_EQ(r, c.wantRight) << c.right;
        EXPECT_EQ(b, c.wantBottom) << c.bottom;
    }
}

TEST(ClampWindowToScreen, UsesTheLayersScreenAndLeavesTheRectangleWithoutOne) {
    CallLog log;
    int l = 5000, t = 0, r = 5200, b = 100;
    ClampWindowToScreen(l, t, r, b);  // no screen known
    EXPECT_EQ(l, 5000);
    {
        // The recorder supplies an 800 x 600 screen while it lives. The left edge then moves from
        // 5000 to 700, and the right edge follows by the same 4300, from 5200 to 900.
        RecordingWindowOps ops(&log, 800, 600);
        ClampWindowToScreen(l, t, r, b);
    }
    EXPECT_EQ(l, 700);
    EXPECT_EQ(r, 900);
}

// Rectangles saved while another screen stood left of the primary one (or on a larger screen):
// one that meets no screen any more comes back onto the primary 800 x 600 screen with its size;
// one that still meets a screen, even in part, stays where it was saved.
TEST(ClampWindowToScreen, BringsARectangleThatMeetsNoScreenOntoThePrimaryOne) {
    struct Case {
        bool leftScreen;  // a 1280 x 1024 screen left of the primary one
        int left, top, right, bottom;
        int wantLeft, wantTop, wantRight, wantBottom;
    };
    // A corner left of or above the primary screen goes to 0, one too far right or down to 700 or
    // 500. For example, -2000, 1200 with a size of 620 x 300 becomes 0, 500, 620, 800. The INT_MIN
    // case has a width of exactly INT_MAX, so its result still fits an int.
    const Case cases[] = {
        {false, -1500, -900, -1375, -490, 0, 0, 125, 410},
        {false, 2000, -800, 2380, -630, 700, 0, 1080, 170},
        {false, -600, 300, -220, 430, 0, 300, 380, 430},
        {false, -2000, 1200, -1380, 1500, 0, 500, 620, 800},
        {false, -300, -50, 100, 200, -300, -50, 100, 200},   // in part on the screen
        {false, -300, -50, 1, 1, -300, -50, 1, 1},           // one pixel on the screen
        {false, -600, 300, -600, 300, 0, 300, 0, 300},       // no size, off the screen
        {false, INT_MIN, INT_MIN, -1, -1, 0, 0, INT_MAX, INT_MAX},
        {true, -600, 300, -220, 430, -600, 300, -220, 430},  // on the left screen
        {true, -1400, 300, -1200, 430, -1400, 300, -1200, 430},
        {true, -2000, 1200, -1380, 1500, 0, 500, 620, 800},  // past the left screen's edge
        {true, -600, -400, -220, -10, 0, 0, 380, 390},      // above it: onto the primary
    };
    for (const Case& c : cases) {
        CallLog log;
        // The recorder provides the 800 x 600 primary screen, and a copy of its operations is
        // changed below so that just the question about meeting a screen is answered by the test.
        RecordingWindowOps recording(&log, 800, 600);
        WindowOps ops = GetWindowOps();
        const bool leftScreen = c.leftScreen;
        // Right and bottom edges are exclusive, so a rectangle from -300 to 1 covers pixel 0 and
        // meets the primary screen. A rectangle without size counts as one pixel. The sizes are
        // worked out in 64 bits because INT_MAX minus a negative edge would overflow an int.
        ops.meetsAnyScreen = [leftScreen](int l, int t, int r, int b) {
            const auto meets = [&](int sl, int st, int sr, int sb) {
                const long long w = r > l ? static_cast<long long>(r) - l : 1;
                const long long h = b > t ? static_cast<long long>(b) - t : 1;
                return l < sr && l + w > sl && t < sb && t + h > st;
            };
            return meets(0, 0, 800, 600) || (leftScreen && meets(-1280, 0, 0, 1024));
        };
        const WindowOps previous = SetWindowOps(ops);
        int l = c.left, t = c.top, r = c.right, b = c.bottom;
        ClampWindowToScreen(l, t, r, b);
        // Puts the recorder's own operations back before it is destroyed at the end of this pass,
        // and before the checks run.
        SetWindowOps(previous);
        EXPECT_EQ(l, c.wantLeft) << c.left << "," << c.top;
        EXPECT_EQ(t, c.wantTop) << c.left << "," << c.top;
        EXPECT_EQ(r, c.wantRight) << c.left << "," << c.top;
        EXPECT_EQ(b, c.wantBottom) << c.left << "," << c.top;
    }
}

}  // namespace
