// The File, Dia and Map commands through the real main window (offscreen): its menu runs the
// dialogs of the window layer, driven through their control ids, and the layer's file dialog
// answers from the test.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "app/window/main_window.h"
#include "dialogs/rollback_dialog.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/point.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/settings.h"
#include "platform/ui/application.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/print.h"
#include "platform/ui/ui_private.h"
#include "resources/command_ids.h"
#include "resources/dia_dialog_ids.h"
#include "resources/resources.h"
#include "services/busy_lock.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "main_window_fixture.h"
#include "sim/consist.h"
#include "sim/simulation_control.h"
#include "sim/simulation_tick.h"
#include "storage/dia_io.h"
#include "storage/rollback.h"
#include "views/dia/dia_edit_window.h"

namespace {

using namespace shelltest;

class MainWindowMenuTest : public LayerWindowMachine {
protected:
    void SetUp() override {
        LayerWindowMachine::SetUp();
        if (HasFatalFailure()) return;
        window_ = std::make_unique<DrivenMainWindow>("");
        window_->OnTimer(kSimTimerId);  // the sample line
        ASSERT_GT(g_railCount, 0);
        // After the window: the layer puts its own boxes in place when it starts.
        boxes_ = std::make_unique<plat::ScriptedMessageBoxes>();
    }
    void TearDown() override {
        plat::Dialog::SetModalHook(nullptr);
        plat::FileDialog::SetTestResponder(nullptr);
        plat::SetFolderDialogResponder(nullptr);
        plat::SetColorDialogResponder(nullptr);
        plat::SetFontDialogResponder(nullptr);
        plat::PrintDialog::SetTestResponder(nullptr);
        plat::Menu::SetPopupResponder(nullptr);
        g_dataModified = 0;  // no save question on the way out
        if (window_) window_->SendMessage(plat::WM_CLOSE);
        window_.reset();
        boxes_.reset();
        LayerWindowMachine::TearDown();
    }
    // Opens the dia edit window on the first dia in use; returns it (0 when none could be shown).
    int OpenDiaEditOnFirstDia() {
        int dia = 0;
        for (int d = 1; d <= g_diagramCount && !dia; ++d)
            if (IsDiagramIndex(d) && g_diagrams[d].events && g_diagrams[d].direction != 0) dia = d;
        if (dia == 0) return 0;
        window_->OnPrivateMessage(kMsgOpenDiaEditWindow);
        if (!g_viewManager->diaEditWindow()) return 0;
        g_viewManager->diaEditWindow()->ShowDia(dia);
        return dia;
    }
    // Runs a menu command whose dialog the function drives.
    void Command(int command, std::function<void(plat::Dialog&)> drive) {
        plat::Dialog::SetModalHook(std::move(drive));
        window_->OnCommand(static_cast<unsigned>(command), 0);
        plat::Dialog::SetModalHook(nullptr);
    }
    // Every dialog, file, folder, colour, font and print dialog is cancelled, every popup menu
    // dismissed and every box answered No.
    void CancelEverything() {
        boxes_->SetDefaultAnswer(plat::IDNO);
        plat::FileDialog::SetTestResponder([](plat::FileDialog&) { return plat::IDCANCEL; });
        plat::Dialog::SetModalHook([](plat::Dialog& d) { d.EndDialog(plat::IDCANCEL); });
        plat::SetFolderDialogResponder([](const std::string&, std::string*) { return false; });
        plat::SetColorDialogResponder([](plat::COLORREF*) { return false; });
        plat::SetFontDialogResponder([](plat::FontChoice*) { return false; });
        plat::PrintDialog::SetTestResponder([](plat::PrintDialog&) { return plat::IDCANCEL; });
        plat::Menu::SetPopupResponder([](plat::Menu&, plat::Point) { return 0; });
    }
    // The next file dialog chooses path (program form).
    static void NextFile(const std::string& path) {
        plat::FileDialog::SetTestResponder([path](plat::FileDialog& d) {
            d.SetResult(path);
            return plat::IDOK;
        });
    }

    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<plat::ScriptedMessageBoxes> boxes_;
};

TEST_F(MainWindowMenuTest, SettingsDialogsRunFromTheMenuAndWriteBack) {
    g_dataModified = 0;
    Command(ID_DIA_DIA_PROPERTY, [](plat::Dialog& d) {
        d.SetDlgItemText(IDC_DIA_TITLE, "休日ダイヤ");
        d.ClickDlgButton(plat::IDOK);
    });
    EXPECT_STREQ(g_diaSetting.DiaTitle, "休日ダイヤ");
    EXPECT_EQ(g_dataModified, 1);

    // The time unit and its standard stop time: line n of the stop-time list is n units.
    g_dataModified = 0;
    Command(ID_DIA_DIA_TIME_UNIT, [](plat::Dialog& d) {
        d.SetDlgItemText(IDC_UNIT_TIME, "15");
        d.ClickDlgButton(IDC_UNIT_SWITCH);
        d.GetComboBox(IDC_UNIT_STOP_TIME).SetCurSel(2);
        d.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(g_diaSetting.unit, 15);
    EXPECT_EQ(g_diaSetting.standard, 30);
    EXPECT_EQ(g_dataModified, 1);

    g_defaultBrakeRate = 1024 * 5;
    g_mapSetting.SignalVersion = 1126;
    Command(ID_DIA_SAFETY_DEVICE, [](plat::Dialog& d) {
        d.SetDlgItemText(IDC_SAFETY_DECELERATION, "2.30");
        d.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(g_mapSetting.HandleATC, 230);

    Command(ID_DIA_SIMULATION_START_TIME, [](plat::Dialog& d) {
        d.SetDlgItemText(IDC_TIME_HOURS, "5");
        d.SetDlgItemText(IDC_TIME_MINUTES, "30");
        d.SetDlgItemText(IDC_TIME_SECONDS, "0");
        d.ClickDlgButton(plat::IDOK);
    });
    EXPECT_EQ(g_startTime, 5 * 3600 + 1800);
    EXPECT_TRUE(boxes_->shown().empty());
}

TEST_F(MainWindowMenuTest, SavingAndOpeningThroughTheMenuGivesTheSameFile) {
    Command(ID_DIA_DIA_PROPERTY, [](plat::Dialog& d) {
        d.SetDlgItemText(IDC_DIA_COMMENT, "メニューから保存");
        d.ClickDlgButton(plat::IDOK);
    });
    const std::string first = Internal(documents_ / "first.kqp");
    NextFile(first);
    window_->OnCommand(ID_FILE_WRITE_AS_USER_DIA, 0);
    ASSERT_TRUE(fs::exists(Os(first)));

    plat::CopyText(g_diaSetting.dia_comment, "変えた");
    boxes_->SetDefaultAnswer(plat::IDNO);  // do not save the change before opening
    NextFile(first);
    window_->OnCommand(ID_FILE_OPEN_USER_DIA, 0);
    EXPECT_STREQ(g_diaSetting.dia_comment, "メニューから保存");

    const std::string second = Internal(documents_ / "second.kqp");
    NextFile(second);
    window_->OnCommand(ID_FILE_WRITE_AS_USER_DIA, 0);
    ASSERT_TRUE(fs::exists(Os(second)));
    EXPECT_EQ(ReadFile(Os(first)), ReadFile(Os(second)));
}

TEST_F(MainWindowMenuTest, TheCoreAsksForTheTimeAndSafetyDeviceDialogsThroughTheWindow) {
    std::string title, hours;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        title = d.GetWindowText();
        hours = d.GetDlgItemText(IDC_TIME_HOURS);
        d.SetDlgItemText(IDC_TIME_MINUTES, "15");
        d.ClickDlgButton(plat::IDOK);
    });
    int chosen = -1;
    EXPECT_EQ(window_->TimeDialog(nullptr, "目標時刻入力", 7 * 3600, &chosen), 1);
    EXPECT_EQ(title, "目標時刻入力");
    EXPECT_EQ(hours, "07");
    EXPECT_EQ(chosen, 7 * 3600 + 15 * 60);

    // One event's time: the dialog names the event's place and sets the time on OK only.
    std::string label;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        title = d.GetWindowText();
        label = d.GetDlgItemText(IDC_TIME_LABEL);
        hours = d.GetDlgItemText(IDC_TIME_HOURS);
        d.SetDlgItemText(IDC_TIME_MINUTES, "15");
        d.ClickDlgButton(plat::IDOK);
    });
    DEvent event{1, 6 * 3600, DEV_DEPARTURE};
    ASSERT_NE(nullptr, g_rails[1].displayName);
    EXPECT_EQ(window_->EventTimeDialog(nullptr, &event), 1);
    EXPECT_EQ(title, "時刻の設定");
    EXPECT_EQ(label, g_rails[1].displayName);
    EXPECT_EQ(hours, "06");
    EXPECT_EQ(event.time, 6 * 3600 + 15 * 60);
    plat::Dialog::SetModalHook([](plat::Dialog& d) { d.ClickDlgButton(plat::IDCANCEL); });
    EXPECT_EQ(window_->EventTimeDialog(nullptr, &event), 0);
    EXPECT_EQ(event.time, 6 * 3600 + 15 * 60);

    MapSetting setting = g_mapSetting;
    EXPECT_EQ(window_->SafetyDeviceDialog(nullptr, &setting), 0);
    plat::Dialog::SetModalHook(nullptr);
}

// Typed in the main window, "/stack" opens the rollback dialog over it with the stepping held,
// and leaves the text in the buffer.
TEST_F(MainWindowMenuTest, TypedStackOpensTheRollbackDialog) {
    g_simActive = 1;
    int shown = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        if (dynamic_cast<RollbackDialog*>(&d)) ++shown;
        EXPECT_EQ(0, g_simActive);
        EXPECT_TRUE(g_busyLock->IsBusy());
        d.ClickDlgButton(plat::IDCANCEL);
    });
    for (unsigned key : {0xBFu, unsigned('S'), unsigned('T'), unsigned('A'), unsigned('C'), unsigned('K')})
        window_->OnKeyDown(key, 1, 0);
    plat::Dialog::SetModalHook(nullptr);
    EXPECT_EQ(1, shown);
    EXPECT_TRUE(boxes_->shown().empty());
    EXPECT_EQ(1, g_simActive);
    EXPECT_FALSE(g_busyLock->IsBusy());
    EXPECT_STREQ("/STACK", g_commandBuffer);

    // Beneath the diagram window's dialog the typed rollback is refused with its busy text.
    ASSERT_NE(nullptr, g_viewManager->diagramWindow());
    auto* diagram = static_cast<plat::Window*>(g_viewManager->diagramWindow()->WindowHandle());
    g_commandBuffer[0] = '\0';
    shown = 0;
    int dialogs = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        if (dynamic_cast<RollbackDialog*>(&d)) ++shown;
        if (dialogs++ == 0)
            for (unsigned key : {0xBFu, unsigned('S'), unsigned('T'), unsigned('A'), unsigned('C'), unsigned('K')})
                window_->OnKeyDown(key, 1, 0);
        d.EndDialog(plat::IDCANCEL);
    });
    diagram->OnCommand(ID_DIAGRAM_LINE_COLOR, 0);
    plat::Dialog::SetModalHook(nullptr);
    EXPECT_EQ(0, shown);
    EXPECT_EQ(1, dialogs);
    ASSERT_EQ(1u, boxes_->shown().size());
    EXPECT_EQ("ダイヤグラムウインドウが作業中です。\n", boxes_->shown()[0].text);
    EXPECT_FALSE(g_busyLock->IsBusy());
}

// Every command of the main menu does its own work in the real window: none falls through to
// the not-built box (a hook of the window left uninstalled would). Dialogs and file dialogs are
// cancelled and boxes answered No, so nothing is changed or started for long.
TEST_F(MainWindowMenuTest, NoCommandOfTheMainMenuIsLeftUnbuilt) {
    std::set<int> commands;
    const auto menus = res::MainWindowMenus();
    for (std::size_t k = 0; k < menus.count; ++k)
        for (std::size_t i = 0; i < menus.items[k].count; ++i)
            if (menus.items[k].items[i].kind == plat::MR_ITEM && menus.items[k].items[i].id > 0)
                commands.insert(menus.items[k].items[i].id);
    ASSERT_GT(commands.size(), 100u);
    // They end the program or hand a page or folder to the desktop.
    const std::set<int> outside = {ID_FILE_QUIT, ID_HELP_LOCAL, ID_FILE_OPEN_TEXT_LOG_FOLDER, ID_FILE_OPEN_DIA_LOG_FOLDER,
                                   ID_HELP_ONLINE, ID_HELP_FAQ, ID_HELP_QUESTIONNAIRE, ID_HELP_HOMEPAGE};
    CancelEverything();
    for (int c : commands) {
        if (outside.count(c)) continue;
        const std::size_t before = boxes_->shown().size();
        window_->OnCommand(static_cast<unsigned>(c), 0);
        for (std::size_t b = before; b < boxes_->shown().size(); ++b)
            EXPECT_NE(NotBuiltText(c), boxes_->shown()[b].text) << c;
        g_simActive = 0;
    }
}

// The same for the menus of the child windows, through the windows the real main window opens:
// every command of every menu bar runs (dialogs, file and print dialogs cancelled, boxes
// answered No, popup menus dismissed) without reaching a box that says it is not there.
TEST_F(MainWindowMenuTest, EveryCommandOfTheChildWindowMenusRuns) {
    for (int c : {ID_WINDOW_TIMETABLE, ID_WINDOW_LOG}) window_->OnCommand(static_cast<unsigned>(c), 0);
    CancelEverything();
    ViewManager& vm = *g_viewManager;
    // Each window is looked up again before every command: a command may close it.
    const std::vector<std::function<ViewWindow*()>> windows = {
        [&] { return vm.displayWindow(0); },  [&] { return vm.boardWindow(); },
        [&] { return vm.diagramWindow(); },   [&] { return vm.timetableWindow(); },
        [&] { return vm.logWindow(); },       [&] { return vm.messageWindow(); },
    };
    int ran = 0;
    for (std::size_t k = 0; k < windows.size(); ++k) {
        ViewWindow* view = windows[k]();
        ASSERT_NE(nullptr, view) << k;
        auto* w = dynamic_cast<plat::FrameWindow*>(static_cast<plat::Window*>(view->WindowHandle()));
        ASSERT_NE(nullptr, w) << k;
        if (!w->GetMenu()) continue;  // the log and message windows have none
        std::vector<int> commands;
        std::function<void(plat::Menu*)> collect = [&](plat::Menu* m) {
            for (int i = 0; m && i < m->GetMenuItemCount(); ++i) {
                if (plat::Menu* sub = m->GetSubMenu(i)) collect(sub);
                else if (m->GetMenuItemID(i) > 0) commands.push_back(m->GetMenuItemID(i));
            }
        };
        collect(w->GetMenu());
        EXPECT_FALSE(commands.empty()) << k;
        for (int c : commands) {
            ViewWindow* again = windows[k]();
            if (!again) break;  // closed by the command before
            const std::size_t before = boxes_->shown().size();
            static_cast<plat::Window*>(again->WindowHandle())->OnCommand(static_cast<unsigned>(c), 0);
            plat::Application::ProcessEvents();
            ++ran;
            for (std::size_t b = before; b < boxes_->shown().size(); ++b) {
                EXPECT_NE(NotBuiltText(c), boxes_->shown()[b].text) << k << " " << c;
                EXPECT_NE("この機能はまだ組み込まれていません。", boxes_->shown()[b].text) << k << " " << c;
            }
            g_simActive = 0;
        }
    }
    EXPECT_GT(ran, 100);
}

}  // namespace

namespace {

using namespace shelltest;

// A window's own dialog runs inside its command handler; the main window stays usable meanwhile.
// Its Window-menu item must not close (and delete) the window under that handler: the close is
// refused with the busy text of the window, and works once the dialog is over.
// The item of the main menu's bar with the command (null when none).
QAction* BarItem(plat::Window* window, int command) {
    for (QMenuBar* bar : plat::WidgetOf(window)->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (QMenu* m = a->menu())
                if (QAction* found = m->findChild<QAction*>(QString::number(command))) return found;
    return nullptr;
}

// Chosen while the diagram window's own dialog is up, the Window item closes nothing and keeps
// its tick: the window is still open.
TEST_F(MainWindowMenuTest, AWindowItemWhoseCloseIsRefusedKeepsItsTick) {
    ViewManager& vm = *g_viewManager;
    ViewWindow* diagram = vm.diagramWindow();
    ASSERT_NE(nullptr, diagram);
    QAction* item = BarItem(window_.get(), ID_WINDOW_DIAGRAM);
    ASSERT_NE(nullptr, item);
    ASSERT_TRUE(item->isChecked());
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        item->trigger();
        d.EndDialog(plat::IDCANCEL);
    });
    static_cast<plat::Window*>(diagram->WindowHandle())->OnCommand(ID_DIAGRAM_LINE_COLOR, 0);
    plat::Dialog::SetModalHook(nullptr);
    plat::Application::ProcessEvents();
    ASSERT_EQ(diagram, vm.diagramWindow());
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_EQ(nullptr, vm.diagramWindow());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_NE(nullptr, vm.diagramWindow());
    EXPECT_TRUE(item->isChecked());
}

TEST_F(MainWindowMenuTest, TheWindowMenuDoesNotCloseAWindowWhileItsOwnDialogIsUp) {
    window_->OnCommand(ID_WINDOW_TIMETABLE, 0);
    window_->OnCommand(ID_WINDOW_PASSENGER_EDIT, 0);
    ViewManager& vm = *g_viewManager;
    struct Case {
        int windowCommand, dialogCommand;
        std::function<ViewWindow*()> window;
        const char* busyText;
    };
    const std::vector<Case> cases = {
        {ID_WINDOW_DIAGRAM, ID_DIAGRAM_LINE_COLOR, [&] { return vm.diagramWindow(); },
         "ダイヤグラムウインドウが作業中です。\n"},
        {ID_WINDOW_TIMETABLE, ID_TIMETABLE_LINE_COLOR, [&] { return vm.timetableWindow(); }, "時刻表ウインドウが作業中です。\n"},
        {ID_WINDOW_TIMETABLE, ID_TIMETABLE_DISPLAY_PAGE_SETTING, [&] { return vm.timetableWindow(); },
         "時刻表ウインドウが作業中です。\n"},
        // Its station-pair dialog takes no lock: the close is refused without a word.
        {ID_WINDOW_PASSENGER_EDIT, ID_PEDIT_SELECT_STATIONS, [&] { return vm.passengerEditWindow(); }, nullptr},
    };
    for (const Case& k : cases) {
        ViewWindow* view = k.window();
        ASSERT_NE(nullptr, view) << k.dialogCommand;
        boxes_->Clear();
        int dialogs = 0;
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            if (dialogs++ == 0) window_->OnCommand(static_cast<unsigned>(k.windowCommand), 0);
            d.EndDialog(plat::IDOK);
        });
        static_cast<plat::Window*>(view->WindowHandle())->OnCommand(static_cast<unsigned>(k.dialogCommand), 0);
        plat::Dialog::SetModalHook(nullptr);
        plat::Application::ProcessEvents();
        EXPECT_EQ(1, dialogs) << k.dialogCommand;
        ASSERT_EQ(view, k.window()) << k.dialogCommand;
        if (k.busyText) {
            ASSERT_EQ(1u, boxes_->shown().size()) << k.dialogCommand;
            EXPECT_EQ(k.busyText, boxes_->shown()[0].text);
            EXPECT_EQ("操作エラー", boxes_->shown()[0].caption);
        } else {
            EXPECT_TRUE(boxes_->shown().empty()) << k.dialogCommand;
        }
        EXPECT_FALSE(g_busyLock->IsBusy());
    }
    window_->OnCommand(ID_WINDOW_DIAGRAM, 0);
    EXPECT_EQ(nullptr, vm.diagramWindow());
    window_->OnCommand(ID_WINDOW_DIAGRAM, 0);
    EXPECT_NE(nullptr, vm.diagramWindow());
}

}  // namespace

namespace {

using namespace shelltest;

// The main window is closed while the diagram window's line colour dialog is up, and the forced
// quit confirmed: the diagram window's handler is still on the stack and goes on with its window
// once the dialog returns. The dialog ends as cancelled, and the program closes after it.
TEST_F(MainWindowMenuTest, AForcedQuitEndsTheDialogOfAnotherWindowAndClosesAfterIt) {
    ViewManager& vm = *g_viewManager;
    DiagramWindowBase* diagram = vm.diagramWindow();
    ASSERT_NE(nullptr, diagram);
    g_dataModified = 0;
    boxes_->Clear();
    boxes_->SetDefaultAnswer(plat::IDYES);
    int dialogs = 0;
    bool keptUnder = false;
    plat::Dialog::SetModalHook([&](plat::Dialog&) {
        // No EndDialog here: the quit must end the dialog itself.
        if (dialogs++ == 0) window_->SendMessage(plat::WM_CLOSE);
        keptUnder = g_viewManager != nullptr && vm.diagramWindow() == diagram;
    });
    static_cast<plat::Window*>(diagram->WindowHandle())->OnCommand(ID_DIAGRAM_LINE_COLOR, 0);
    plat::Dialog::SetModalHook(nullptr);
    EXPECT_EQ(1, dialogs);
    EXPECT_TRUE(keptUnder);
    ASSERT_EQ(2u, boxes_->shown().size());
    EXPECT_EQ("ダイヤグラムウインドウが作業中です。\n", boxes_->shown()[0].text);
    EXPECT_EQ("操作確認", boxes_->shown()[1].caption);  // the forced quit, answered Yes
    EXPECT_NE(nullptr, g_viewManager);  // the handler has returned; the close comes next
    window_->OnTimer(kSimTimerId);
    EXPECT_EQ(nullptr, g_viewManager);
}

// The dia edit window's settings dialog is up for a dia; the diagram window is still usable and
// its ダイヤ削除 would clear that dia (and close the dia edit window) under the dialog. The busy
// lock refuses it, naming the dia edit window.
TEST_F(MainWindowMenuTest, TheDiagramCannotDeleteADiaWhileTheDiaEditWindowsDialogIsUp) {
    ViewManager& vm = *g_viewManager;
    const int dia = OpenDiaEditOnFirstDia();
    ASSERT_NE(0, dia);
    DiagramWindowBase* diagram = vm.diagramWindow();
    ASSERT_NE(nullptr, diagram);
    diagram->SelectDia(dia);
    boxes_->Clear();
    int dialogs = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        if (dialogs++ == 0) static_cast<plat::Window*>(diagram->WindowHandle())->OnCommand(ID_DIAGRAM_CLEAR_DIA, 0);
        d.EndDialog(plat::IDOK);
    });
    static_cast<plat::Window*>(vm.diaEditWindow()->WindowHandle())->OnCommand(ID_DIAEDIT_INFO, 0);
    plat::Dialog::SetModalHook(nullptr);
    plat::Application::ProcessEvents();
    EXPECT_EQ(1, dialogs);
    EXPECT_NE(nullptr, g_diagrams[dia].events);
    EXPECT_NE(nullptr, vm.diaEditWindow());
    ASSERT_EQ(1u, boxes_->shown().size());
    EXPECT_EQ("ダイヤ編集ウインドウが作業中です。\n", boxes_->shown()[0].text);
    EXPECT_FALSE(g_busyLock->IsBusy());
}

}  // namespace

namespace {

using namespace shelltest;

// Esc in a track panel closes the dia edit window; while that window's dialog is up it is refused
// with the busy text instead of deleting the window beneath the dialog.
TEST_F(MainWindowMenuTest, EscInATrackPanelDoesNotCloseTheDiaEditWindowUnderItsDialog) {
    ViewManager& vm = *g_viewManager;
    const int dia = OpenDiaEditOnFirstDia();
    ASSERT_NE(0, dia);
    ASSERT_NE(nullptr, vm.displayWindow(0));
    auto* panel = static_cast<plat::Window*>(vm.displayWindow(0)->WindowHandle());
    boxes_->Clear();
    int dialogs = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        if (dialogs++ == 0) panel->OnKeyDown(plat::VK_ESCAPE, 1, 0);
        d.EndDialog(plat::IDCANCEL);
    });
    static_cast<plat::Window*>(vm.diaEditWindow()->WindowHandle())->OnCommand(ID_DIAEDIT_INFO, 0);
    plat::Dialog::SetModalHook(nullptr);
    plat::Application::ProcessEvents();
    EXPECT_EQ(1, dialogs);
    EXPECT_NE(nullptr, vm.diaEditWindow());
    ASSERT_EQ(1u, boxes_->shown().size());
    EXPECT_EQ("ダイヤ編集ウインドウが作業中です。\n", boxes_->shown()[0].text);
    // With the dialog over, the same key closes it.
    panel->OnKeyDown(plat::VK_ESCAPE, 1, 0);
    EXPECT_EQ(nullptr, vm.diaEditWindow());
}

}  // namespace

namespace {

using namespace shelltest;

// The WinDIA import replaces every table, as a load does; under the diagram window's dialog it
// is refused like File > Open, and goes on once the dialog is over.
TEST_F(MainWindowMenuTest, TheWinDiaImportIsRefusedWhileAnotherWindowsDialogIsUp) {
    const std::string file = Internal(documents_ / "line.dia");
    WriteFile(Os(file), "[WinDIA]\nテスト線\n\n[駅]\np,東京\np,品川\n\n[下り]\n0,101M,,5,1000,1045\n\n");
    const int rails = g_railCount;
    ViewManager& vm = *g_viewManager;
    ASSERT_NE(nullptr, vm.diagramWindow());
    auto* diagram = static_cast<plat::Window*>(vm.diagramWindow()->WindowHandle());
    boxes_->Clear();
    boxes_->SetDefaultAnswer(plat::IDNO);
    int asked = 0;
    plat::FileDialog::SetTestResponder([&](plat::FileDialog& d) {
        ++asked;
        d.SetResult(file);
        return plat::IDOK;
    });
    int dialogs = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        if (dialogs++ == 0) window_->OnCommand(ID_FILE_IMPORT_WINDIA, 0);
        d.EndDialog(plat::IDCANCEL);
    });
    diagram->OnCommand(ID_DIAGRAM_LINE_COLOR, 0);
    plat::Dialog::SetModalHook(nullptr);
    plat::Application::ProcessEvents();
    EXPECT_EQ(1, dialogs);
    EXPECT_EQ(0, asked);
    EXPECT_EQ(rails, g_railCount);
    EXPECT_EQ(0, g_wdiaMode);
    ASSERT_EQ(1u, boxes_->shown().size());
    EXPECT_EQ("ダイヤグラムウインドウが作業中です。\n", boxes_->shown()[0].text);

    window_->OnCommand(ID_FILE_IMPORT_WINDIA, 0);
    EXPECT_EQ(1, asked);
    EXPECT_EQ(1, g_wdiaMode);
    EXPECT_EQ(4, g_railCount);
}

}  // namespace

namespace {

using namespace shelltest;

// Initialize State and Rollback replace the running tables; beneath the diagram window's dialog
// they are refused with its busy text: the run goes on untouched and no rollback dialog opens.
TEST_F(MainWindowMenuTest, ResetAndRollbackAreRefusedWhileAnotherWindowsDialogIsUp) {
    ASSERT_TRUE(window_->OnCommand(ID_SIMULATION_START, 0));
    ASSERT_EQ(1, g_simStarted);
    for (int command : {ID_SIMULATION_INITIALIZE_STATE, ID_SIMULATION_ROLLBACK}) {
        ViewManager& vm = *g_viewManager;
        ASSERT_NE(nullptr, vm.diagramWindow());
        auto* diagram = static_cast<plat::Window*>(vm.diagramWindow()->WindowHandle());
        boxes_->Clear();
        int dialogs = 0;
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            if (dialogs++ == 0) window_->OnCommand(static_cast<unsigned>(command), 0);
            d.EndDialog(plat::IDCANCEL);
        });
        diagram->OnCommand(ID_DIAGRAM_LINE_COLOR, 0);
        plat::Dialog::SetModalHook(nullptr);
        plat::Application::ProcessEvents();
        EXPECT_EQ(1, dialogs) << command;
        EXPECT_EQ(1, g_simStarted) << command;
        EXPECT_EQ(1, g_simRunning) << command;
        ASSERT_EQ(1u, boxes_->shown().size()) << command;
        EXPECT_EQ("ダイヤグラムウインドウが作業中です。\n", boxes_->shown()[0].text);
    }
    window_->OnCommand(ID_SIMULATION_INITIALIZE_STATE, 0);
    EXPECT_EQ(0, g_simStarted);
}

}  // namespace

namespace {

using namespace shelltest;

// A track panel brought forward while the main window's dialog is up is put out of the way until
// the dialog is over. It is hidden rather than iconified: a window manager that iconifies an owned
// window together with its owner would take the main window and the dialog away with it, and the
// program would vanish from the screen with its dialog still waiting.
TEST_F(MainWindowMenuTest, APanelActivatedUnderTheMainWindowsDialogIsHiddenUntilTheDialogEnds) {
    ASSERT_NE(nullptr, g_viewManager->displayWindow(0));
    auto* panel = static_cast<plat::Window*>(g_viewManager->displayWindow(0)->WindowHandle());
    plat::Window* main = window_.get();
    main->ShowWindow(plat::SW_SHOWNORMAL);  // as the program shows it
    ASSERT_TRUE(panel->IsWindowVisible());
    int dialogs = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        ++dialogs;
        panel->OnActivate(plat::WA_ACTIVE, nullptr, false);
        plat::Application::ProcessEvents();
        EXPECT_TRUE(g_busyLock->IsHiddenWindow(panel));
        EXPECT_FALSE(panel->IsWindowVisible());
        EXPECT_FALSE(panel->IsIconic());
        EXPECT_TRUE(main->IsWindowVisible());
        EXPECT_FALSE(main->IsIconic());
        d.EndDialog(plat::IDCANCEL);
    });
    window_->OnCommand(ID_DIA_DIA_TIME_UNIT, 0);
    plat::Dialog::SetModalHook(nullptr);
    plat::Application::ProcessEvents();
    EXPECT_EQ(1, dialogs);
    EXPECT_FALSE(g_busyLock->IsBusy());
    EXPECT_FALSE(g_busyLock->IsHiddenWindow(panel));
    EXPECT_TRUE(panel->IsWindowVisible());
    EXPECT_FALSE(panel->IsIconic());
}

}  // namespace

namespace {

using namespace shelltest;

// Entries of dia d in the points' passing orders.
int PointOrdersOf(int d) {
    int n = 0;
    for (int p = 1; IsPointIndex(p); ++p)
        for (const PointOrder* o = g_points[p].orderList; o && o->diagram != 0; ++o) n += o->diagram == d;
    return n;
}

// A ダイヤ修正 edit holds its train off the points' passing orders and the line's state at its
// start until it is committed or cancelled in the dia edit window.
class RunModeEditTest : public MainWindowMenuTest {
protected:
    // Starts the run and begins the edit of a train whose dia has passing orders.
    void BeginEdit() {
        if (!g_simStarted) {
            ASSERT_TRUE(window_->OnCommand(ID_SIMULATION_START, 0));
        }
        ASSERT_EQ(1, g_simStarted);
        for (int t = 1; t <= g_trainCount && !train_; ++t)
            if (g_trains[t].diagram > 0 && PointOrdersOf(g_trains[t].diagram) > 0) train_ = t;
        ASSERT_NE(0, train_);
        dia_ = g_trains[train_].diagram;
        orders_ = PointOrdersOf(dia_);
        ASSERT_NE(nullptr, g_viewManager->diaEditController());
        g_viewManager->diaEditController()->FixCurrentDiagram(train_, PtrIntPair());
        edit_ = dynamic_cast<views::DiaEditWindow*>(g_viewManager->diaEditWindow());
        ASSERT_NE(nullptr, edit_);
        ASSERT_EQ(0, PointOrdersOf(dia_));
        boxes_->Clear();
    }
    void Type(const char* command) {
        g_commandBuffer[0] = '\0';
        for (const char* c = command; *c; ++c) window_->OnKeyDown(*c == '/' ? 0xBFu : unsigned(*c), 1, 0);
        g_commandBuffer[0] = '\0';
    }
    // The command was refused with the box that asks for the edit to be ended first; the
    // window is still open on its edit.
    void ExpectRefused() {
        plat::Application::ProcessEvents();
        ASSERT_EQ(edit_, g_viewManager->diaEditWindow());
        ASSERT_EQ(1u, boxes_->shown().size());
        EXPECT_EQ("操作順序エラー", boxes_->shown()[0].caption);
        EXPECT_EQ(1, g_simStarted);
        EXPECT_EQ(0, PointOrdersOf(dia_));
        boxes_->Clear();
    }
    // Cancelled, the edit gives its train back to the passing orders and closes the window.
    void CancelEdit() {
        edit_->OnCommand(ID_DIAEDIT_CANCEL, 0);
        plat::Application::ProcessEvents();
        EXPECT_EQ(nullptr, g_viewManager->diaEditWindow());
        EXPECT_EQ(orders_, PointOrdersOf(dia_));
    }

    int train_ = 0, dia_ = 0, orders_ = 0;
    views::DiaEditWindow* edit_ = nullptr;
};

// A load asked for during the edit, typed, by a dia file dropped on a window or as running data
// from the File menu, is refused as the greyed File items are: it would close the window beneath
// the edit, and a load that then fails (here on a file that is no dia data) kept the data with
// the train off the passing orders for the rest of the run.
TEST_F(RunModeEditTest, ALoadWaitsForTheEdit) {
    const std::string broken = Internal(documents_ / "broken.kqb"), running = Internal(documents_ / "broken.kqe");
    WriteFile(Os(broken), "no dia data");
    WriteFile(Os(running), "no running data");
    BeginEdit();
    g_dataModified = 0;
    boxes_->SetDefaultAnswer(plat::IDYES);
    NextFile(broken);
    edit_->OnDropFiles({broken});
    ExpectRefused();
    Type("/LOAD");
    ExpectRefused();
    NextFile(running);
    window_->OnCommand(ID_FILE_OPEN_RUNNING_DATA, 0);
    ExpectRefused();
    CancelEdit();
}

// So does the WinDIA import, which replaces every table as a load does: it replaced them
// beneath the open edit, whose train then had no passing orders even after the cancel.
TEST_F(RunModeEditTest, TheWinDiaImportWaitsForTheEdit) {
    const std::string file = Internal(documents_ / "line.dia");
    WriteFile(Os(file), "[WinDIA]\nテスト線\n\n[駅]\np,東京\np,品川\n\n[下り]\n0,101M,,5,1000,1045\n\n");
    BeginEdit();
    const int rails = g_railCount;
    g_dataModified = 0;
    int asked = 0;
    plat::FileDialog::SetTestResponder([&](plat::FileDialog& d) {
        ++asked;
        d.SetResult(file);
        return plat::IDOK;
    });
    window_->OnCommand(ID_FILE_IMPORT_WINDIA, 0);
    EXPECT_EQ(0, asked);
    EXPECT_EQ(rails, g_railCount);
    EXPECT_EQ(0, g_wdiaMode);
    ExpectRefused();
    CancelEdit();
}

// So does a rollback typed during the edit: the cancel of the edit took the line back to the
// edit's start afterwards, the rollback silently undone.
TEST_F(RunModeEditTest, ARollbackWaitsForTheEdit) {
    ASSERT_TRUE(window_->OnCommand(ID_SIMULATION_START, 0));
    AddManualRollbackPoint(g_rollbackStack);
    const int stored = g_simTime;
    for (int s = 0; s < 120; ++s) RunSimulatedSecond(g_viewManager);
    const int later = g_simTime;
    ASSERT_GT(later, stored);
    BeginEdit();
    int shown = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        if (dynamic_cast<RollbackDialog*>(&d)) ++shown;
        d.ClickDlgButton(plat::IDOK);
    });
    Type("/STACK");
    plat::Dialog::SetModalHook(nullptr);
    EXPECT_EQ(0, shown);
    ExpectRefused();
    EXPECT_EQ(later, g_simTime);
    CancelEdit();
    EXPECT_EQ(later, g_simTime);
}

}  // namespace
