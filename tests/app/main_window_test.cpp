// The real main window on the window layer (offscreen): it opens with menu 101 on the sample
// line, its clock runs when the timer handler is driven, and closing it writes the settings.
#include "app/window/main_window.h"

#include <gtest/gtest.h>

#include "model/rail.h"
#include "model/series.h"
#include "model/settings.h"
#include "model/utility.h"
#include "platform/ui/application.h"
#include "platform/ui/menu.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/simulation_tick.h"
#include "shell_fixture.h"

namespace {

using namespace shelltest;

class MainWindowTest : public TempMachine {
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

TEST_F(MainWindowTest, OpensOnTheSampleLineRunsTheClockAndWritesTheSettingsOnClose) {
    auto window = std::make_unique<MainWindow>("");
    ASSERT_TRUE(window->IsWindow());
    plat::Menu* menu = window->GetMenu();
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(10, menu->GetMenuItemCount());
    EXPECT_EQ("シミュレート(&S)", menu->GetMenuString(1, plat::MF_BYPOSITION));
    EXPECT_EQ(0u, window->GetWindowText().find("鉄道運行管理シミュレータ「ヴェルモラ」")) << window->GetWindowText();
    EXPECT_NE(0, menu->GetMenuState(ID_RATIO_2X, plat::MF_BYCOMMAND) & static_cast<int>(plat::MF_CHECKED));

    // The first firing finishes start-up: the sample line is loaded and the caption names it.
    window->OnTimer(kSimTimerId);
    ASSERT_GT(g_railCount, 0);
    EXPECT_NE(std::string::npos, window->GetWindowText().find(g_mapName)) << window->GetWindowText();

    // Start through the menu, a few firings: the clock runs and the caption shows it.
    ASSERT_TRUE(window->OnCommand(ID_SIMULATION_START, 0));
    ASSERT_EQ(1, g_simRunning);
    const int t0 = g_simTime;
    g_redrawThreshold = 0;  // every firing redraws, so the caption follows the clock
    for (int i = 0; i < 4; ++i) window->OnTimer(kSimTimerId);
    EXPECT_EQ(t0 + 4, g_simTime);
    EXPECT_EQ(0u, window->GetWindowText().find(FormatClock(g_simTime, 1))) << window->GetWindowText();

    // Space stops and starts the clock from the main window too.
    window->OnKeyDown(plat::VK_SPACE, 1, 0);
    EXPECT_EQ(0, g_simRunning);
    window->OnTimer(kSimTimerId);
    EXPECT_EQ(t0 + 4, g_simTime);
    window->OnKeyDown(plat::VK_SPACE, 1, 0);
    EXPECT_EQ(1, g_simRunning);

    // The menu rules at a popup: Start ticked, the data folder change grey after a start.
    plat::Menu* file = menu->GetSubMenu(0);
    ASSERT_NE(nullptr, file);
    window->OnInitMenuPopup(*file, 0, false);
    EXPECT_NE(0, file->GetMenuState(ID_FILE_CHANGE_DATA_FOLDER, plat::MF_BYCOMMAND) & static_cast<int>(plat::MF_GRAYED));

    window->SendMessage(plat::WM_CLOSE);
    EXPECT_FALSE(window->IsWindow());
    plat::Application::ProcessEvents();
    const std::string ini = std::string(g_dataFolder) + "\\qvex.ini";
    EXPECT_EQ("4", plat::ReadProfileString("Setting", "CallSpeed", "", ini.c_str()));
    EXPECT_EQ("", plat::ReadProfileString("BackupFile", "kqb", "x", ini.c_str()));
    EXPECT_EQ(nullptr, g_viewManager);
    window.reset();
}

}  // namespace

namespace {

using namespace shelltest;

TEST_F(MainWindowTest, AMissingPhotoGivesAnEmptyPathAndTheIconStillLoads) {
    auto window = std::make_unique<MainWindow>("");
    const std::string icon = fs::directory_iterator(fs::path(VELMORA_SOURCE_DIR) / "data" / "image16")->path().filename().string();
    g_seriesCount = 1;
    Series& s = g_series[1];
    plat::CopyText(s.image, "missing.bmp");
    plat::CopyText(s.image16, icon.c_str());
    window->OnPrivateMessage(kMsgLoadImages);
    EXPECT_STREQ("", s.imagePath);
    EXPECT_EQ(0, s.photoWidth);
    EXPECT_EQ(nullptr, s.photo.handle);
    EXPECT_GT(s.iconWidth, 0);
    EXPECT_NE(nullptr, s.icon.handle);
    EXPECT_EQ(std::string(g_folderTable[kFolderImage16]) + icon, s.image16Path);
    window->SendMessage(plat::WM_CLOSE);
    EXPECT_EQ(nullptr, s.icon.handle);  // released with the window
    s.image[0] = s.image16[0] = s.image16Path[0] = s.imagePath[0] = '\0';
    s.iconWidth = s.iconHeight = 0;
    g_seriesCount = 0;
}

}  // namespace
