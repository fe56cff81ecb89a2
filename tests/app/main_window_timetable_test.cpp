// The main window opens the timetable window from its Window menu, and closes it when the
// window asks (its private message), keeping its settings.
#include <gtest/gtest.h>

#include "app/window/main_window.h"
#include "model/diagram.h"
#include "platform/sys/profile.h"
#include "platform/ui/application.h"
#include "platform/ui/menu.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "services/shell_settings.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "main_window_fixture.h"
#include "sim/simulation_tick.h"
#include "views/dia/timetable_window.h"
#include "views/operation/passenger_graph_window.h"
#include "model/dmode.h"
#include "model/target.h"
#include "platform/ui/dialog.h"
#include "resources/target_dialog_ids.h"

namespace {

using namespace shelltest;

// Each test builds a main window and fires its timer once by hand, so that the sample line is
// loaded before a command needs it. Menu commands then go to the main window or to a window it
// opened, which the test finds through g_viewManager; a null pointer there means that the window
// is closed. Modal dialogs run inside the command call, so the hook that answers them has to be
// set beforehand. Closing a child window goes through messages, so the event loop gets a turn
// before the pointers are checked again.
class MainWindowTimetable : public LayerWindowMachine {
protected:
    plat::ScriptedMessageBoxes boxes_;
};

TEST_F(MainWindowTimetable, WindowMenuOpensAndTheWindowClosesItself) {
    auto window = std::make_unique<DrivenMainWindow>("");
    window->OnTimer(kSimTimerId);
    ASSERT_GT(g_diagramCount, 0);
    ASSERT_TRUE(window->OnCommand(ID_WINDOW_TIMETABLE, 0));
    ASSERT_NE(nullptr, g_viewManager);
    // The cast gives null both for no window and for one of another type, so the one assertion
    // below covers both.
    auto* tt = dynamic_cast<views::TimeTableWindow*>(g_viewManager->timetableWindow());
    ASSERT_NE(nullptr, tt);
    EXPECT_TRUE(tt->IsWindow());
    EXPECT_GT(tt->layout().downDias, 0);
    EXPECT_NE(0, window->GetMenu()->GetMenuState(ID_WINDOW_TIMETABLE, plat::MF_BYCOMMAND) & static_cast<int>(plat::MF_CHECKED));
    EXPECT_EQ(0u, boxes_.shown().size());  // no "not built yet"

    tt->OnCommand(ID_TIMETABLE_VIEW_PASS, 0);
    tt->SendMessage(plat::WM_CLOSE);
    // The main window handles the close request by now, so tt must not be used from here on.
    plat::Application::ProcessEvents();
    EXPECT_EQ(nullptr, g_viewManager->timetableWindow());
    EXPECT_EQ(0, window->GetMenu()->GetMenuState(ID_WINDOW_TIMETABLE, plat::MF_BYCOMMAND) & static_cast<int>(plat::MF_CHECKED));
    const std::string ini = std::string(g_dataFolder) + "\\qvex.ini";
    // The empty default makes a missing key fail too: only a written "1" passes.
    EXPECT_EQ("1", plat::ReadProfileString("QVEXTimeTableWindow", "ViewPass", "", ini.c_str()));
    window->SendMessage(plat::WM_CLOSE);
    window.reset();
}

// The passenger graph window's 表示対象切替・編集 reaches the controller's dialog, which offers
// only the display targets marked for that window.
TEST_F(MainWindowTimetable, PassengerGraphSwitchesOnlyToItsDisplayTargets) {
    auto window = std::make_unique<DrivenMainWindow>("");
    window->OnTimer(kSimTimerId);
    ASSERT_GE(g_dModeCount, 1);
    ASSERT_TRUE(window->OnCommand(ID_WINDOW_PASSENGER_GRAPH, 0));
    auto* pg = dynamic_cast<views::PassengerGraphWindow*>(g_viewManager->passengerGraphWindow());
    ASSERT_NE(nullptr, pg);
    // A second display target like the first.
    CopyDMode(g_dModes[2], g_dModes[1]);
    g_dModes[1].crossSectionTarget = 1;
    g_dModeCount = 2;
    // The display targets count from 1, but axisPosition counts from 0: the second one reads
    // column 1, filled here from the first one's column 0.
    for (int t = 0; t <= g_targetCount; ++t) g_targets[t].axisPosition[1] = g_targets[t].axisPosition[0];
    // The unmarked pass comes first: it expects index 0 to be kept, and a successful switch before
    // it would have left 1.
    for (const int marked : {0, 1}) {
        SCOPED_TRACE(marked);
        g_dModes[2].crossSectionTarget = marked;
        // Starts as the opposite of the expected value, so a hook that never runs fails the check
        // below.
        bool secondOn = !marked;
        int shown = 0;
        plat::Dialog::SetModalHook([&](plat::Dialog& d) {
            shown = d.TemplateId();
            d.GetListBox(IDC_DTS_LIST).SetCurSel(1);
            // Selecting a row from code sends no notification, so the handler is called by hand.
            d.OnCommand(IDC_DTS_LIST, plat::LBN_SELCHANGE);
            secondOn = d.IsDlgItemEnabled(plat::IDOK);
            d.ClickDlgButton(plat::IDOK);
            if (d.IsWindowVisible()) d.ClickDlgButton(plat::IDCANCEL);  // 選択 was refused
        });
        pg->OnCommand(ID_PGRAPH_SWITCH_TARGET, 0);
        // The hook holds references to this pass's locals and must go before they do.
        plat::Dialog::SetModalHook(nullptr);
        EXPECT_EQ(IDD_DISPLAY_TARGET_SWITCH, shown);
        EXPECT_EQ(marked != 0, secondOn);
        // The index counts from 0, so marked is also the expected index: 0 stays on the first
        // target, 1 is the second.
        EXPECT_EQ(marked, pg->targetIndex());
    }
    window->SendMessage(plat::WM_CLOSE);
    window.reset();
}

}  // namespace

namespace {

using namespace shelltest;

// The timetable's ダイヤ編集 opens the dia edit window whenever it is closed, also after the user
// closed it once.
TEST_F(MainWindowTimetable, OpenDiaEditOpensTheDiaEditWindowAgainAfterItWasClosed) {
    auto window = std::make_unique<DrivenMainWindow>("");
    window->OnTimer(kSimTimerId);
    ASSERT_TRUE(window->OnCommand(ID_WINDOW_TIMETABLE, 0));
    auto* tt = dynamic_cast<views::TimeTableWindow*>(g_viewManager->timetableWindow());
    ASSERT_NE(nullptr, tt);
    // The first round opens a window not opened before, the second one that was closed; the null
    // check at the top of the second also proves that the close worked.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(nullptr, g_viewManager->diaEditWindow());
        tt->OnCommand(ID_TIMETABLE_OPEN_DIA_EDIT, 0);
        plat::Application::ProcessEvents();
        EXPECT_NE(nullptr, g_viewManager->diaEditWindow());
        window->SendMessage(kMsgCloseDiaEditWindow);
        plat::Application::ProcessEvents();
    }
    window->SendMessage(plat::WM_CLOSE);
    window.reset();
}

}  // namespace
