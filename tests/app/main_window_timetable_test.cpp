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
#include "shell_fixture.h"
#include "sim/simulation_tick.h"
#include "views/dia/timetable_window.h"

namespace {

using namespace shelltest;

class MainWindowTimetable : public TempMachine {
protected:
    void SetUp() override {
        TempMachine::SetUp();
        ShipData();
        Start(true);
        plat::EnsureApplication();
        previousOps_ = GetWindowOps();
        InstallLayerWindowOps();
        plat::SetThreadLanguage(plat::LANG_ID_JAPANESE);
        res::RegisterResources();
    }
    void TearDown() override {
        plat::Application::ProcessEvents();
        SetWindowOps(previousOps_);
        TempMachine::TearDown();
    }
    WindowOps previousOps_;
    plat::ScriptedMessageBoxes boxes_;
};

TEST_F(MainWindowTimetable, WindowMenuOpensAndTheWindowClosesItself) {
    auto window = std::make_unique<MainWindow>("");
    window->OnTimer(kSimTimerId);
    ASSERT_GT(g_diagramCount, 0);
    ASSERT_TRUE(window->OnCommand(ID_WINDOW_TIMETABLE, 0));
    ASSERT_NE(nullptr, g_viewManager);
    auto* tt = dynamic_cast<views::TimeTableWindow*>(g_viewManager->timetableWindow());
    ASSERT_NE(nullptr, tt);
    EXPECT_TRUE(tt->IsWindow());
    EXPECT_GT(tt->layout().downDias, 0);
    EXPECT_NE(0, window->GetMenu()->GetMenuState(ID_WINDOW_TIMETABLE, plat::MF_BYCOMMAND) & static_cast<int>(plat::MF_CHECKED));
    EXPECT_EQ(0u, boxes_.shown().size());  // no "not built yet"

    tt->OnCommand(ID_TIMETABLE_VIEW_PASS, 0);
    tt->SendMessage(plat::WM_CLOSE);
    plat::Application::ProcessEvents();
    EXPECT_EQ(nullptr, g_viewManager->timetableWindow());
    EXPECT_EQ(0, window->GetMenu()->GetMenuState(ID_WINDOW_TIMETABLE, plat::MF_BYCOMMAND) & static_cast<int>(plat::MF_CHECKED));
    const std::string ini = std::string(g_dataFolder) + "\\qvex.ini";
    EXPECT_EQ("1", plat::ReadProfileString("QVEXTimeTableWindow", "ViewPass", "", ini.c_str()));
    window->SendMessage(plat::WM_CLOSE);
    window.reset();
}

}  // namespace
