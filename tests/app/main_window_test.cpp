// The real main window on the window layer (offscreen): it opens with menu 101 on the sample
// line, its clock runs when the timer handler is driven, and closing it writes the settings.
#include "app/window/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dialogs/popup_warning_dialog.h"
#include "model/accident.h"
#include "model/operation.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/train.h"
#include "model/settings.h"
#include "model/time_texts.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "resources/command_ids.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "resources/series_dialog_ids.h"
#include "services/quiet_stretch.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "services/window_ops.h"
#include "sim/simulation_tick.h"
#include "sim/train_warnings.h"
#include "main_window_fixture.h"
#include "wait_until.h"

namespace {

using namespace shelltest;

class MainWindowTest : public LayerWindowMachine {
protected:
    plat::ScriptedMessageBoxes boxes_;
};

TEST_F(MainWindowTest, OpensOnTheSampleLineRunsTheClockAndWritesTheSettingsOnClose) {
    auto window = std::make_unique<DrivenMainWindow>("");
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
    EXPECT_GT(window->period, 0);  // the clock's timer is asked for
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

// A window manager keeps a window above its owner only when the owner was mapped before it; the
// windows reopened at start-up came up under a main window shown after them and stayed hidden.
TEST_F(MainWindowTest, TheMainWindowIsOnScreenWhenItsWindowsAreReopened) {
    auto window = std::make_unique<DrivenMainWindow>("");
    ASSERT_TRUE(window->IsWindow());
    EXPECT_TRUE(window->IsWindowVisible());
    ViewManager* vm = window->viewManager();
    ASSERT_NE(nullptr, vm);
    DisplayWindowBase* panel = vm->displayWindow(0);
    ASSERT_NE(nullptr, panel);
    auto* panelWindow = static_cast<plat::Window*>(panel->WindowHandle());
    EXPECT_TRUE(panelWindow->IsWindowVisible());
    EXPECT_EQ(window.get(), panelWindow->GetParent());
    window->SendMessage(plat::WM_CLOSE);
    plat::Application::ProcessEvents();
}

// A damaged window rectangle in the settings file opened the main window at a few pixels and a
// track panel thousands of pixels wide; each now opens usable, and a fine one as it was saved.
TEST_F(MainWindowTest, DamagedRectanglesInTheSettingsFileOpenUsableWindows) {
    const plat::Size screen = plat::GetScreenSize();
    ASSERT_GE(screen.cx, 700);
    ASSERT_GE(screen.cy, 500);
    struct Case {
        const char* what;
        const char* left;
        const char* top;
        const char* right;
        const char* bottom;
        plat::Rect wantMain, wantPanel;
    };
    const Case cases[] = {
        {"fine", "20", "30", "520", "430", {20, 30, 520, 430}, {20, 30, 520, 430}},
        {"inverted", "400", "300", "100", "50", {400, 300, 1400, 1050}, {400, 300, 1100, 710}},
        {"all four equal", "70", "60", "70", "60", {70, 60, 1070, 810}, {70, 60, 770, 470}},
        {"-2147483648", "-2147483648", "-2147483648", "-2147483648", "-2147483648", {0, 0, 1000, 750},
         {0, 40, 700, 450}},
        {"-2147483648 to 2147483647", "-2147483648", "-2147483648", "2147483647", "2147483647",
         {0, 0, 1000, 750}, {0, 40, 700, 450}},
        {"32767 wide", "0", "0", "32767", "400", {0, 0, 1000, 750}, {0, 0, 700, 410}},
    };
    const std::string ini = std::string(g_dataFolder) + "\\qvex.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* section : {"QVEXMainWindow", "DisplayWindow00"}) {
            plat::WritePrivateProfileString(section, "PosLeft", c.left, ini.c_str());
            plat::WritePrivateProfileString(section, "PosTop", c.top, ini.c_str());
            plat::WritePrivateProfileString(section, "PosRight", c.right, ini.c_str());
            plat::WritePrivateProfileString(section, "PosBottom", c.bottom, ini.c_str());
        }
        auto window = std::make_unique<DrivenMainWindow>("");
        ASSERT_TRUE(window->IsWindow());
        const plat::Rect main = window->GetWindowRect();
        EXPECT_EQ(c.wantMain.left, main.left);
        EXPECT_EQ(c.wantMain.top, main.top);
        EXPECT_EQ(c.wantMain.right, main.right);
        EXPECT_EQ(c.wantMain.bottom, main.bottom);
        DisplayWindowBase* panel = window->viewManager()->displayWindow(0);
        ASSERT_NE(nullptr, panel);
        const plat::Rect p = static_cast<plat::Window*>(panel->WindowHandle())->GetWindowRect();
        EXPECT_EQ(c.wantPanel.left, p.left);
        EXPECT_EQ(c.wantPanel.top, p.top);
        EXPECT_EQ(c.wantPanel.right, p.right);
        EXPECT_EQ(c.wantPanel.bottom, p.bottom);
        window->SendMessage(plat::WM_CLOSE);
        plat::Application::ProcessEvents();
    }
}

TEST_F(MainWindowTest, AMissingPhotoGivesAnEmptyPathAndTheIconStillLoads) {
    auto window = std::make_unique<DrivenMainWindow>("");
    const std::string icon = fs::directory_iterator(fs::path(VELMORA_SOURCE_DIR) / "data" / "image16")->path().filename().string();
    g_seriesCount = 1;
    Series& s = g_series[1];
    plat::CopyText(s.image16, icon.c_str());
    // A missing file, and a name that climbs out of the photo folder to a file that is there.
    for (const std::string& photo : {std::string("missing.bmp"), "..\\image16\\" + icon}) {
        SCOPED_TRACE(photo);
        plat::CopyText(s.image, photo.c_str());
        window->OnPrivateMessage(kMsgLoadImages);
        EXPECT_STREQ("", s.imagePath);
        EXPECT_EQ(0, s.photoWidth);
        EXPECT_EQ(nullptr, s.photo.handle);
    }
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

namespace {

TEST_F(MainWindowTest, SelectSeriesOpensTheCatalogueOfTheSeriesFolder) {
    auto window = std::make_unique<DrivenMainWindow>("");
    window->OnTimer(kSimTimerId);
    ASSERT_GT(g_seriesCount, 0);
    int shownTemplate = 0, entries = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        shownTemplate = d.TemplateId();
        entries = d.GetListBox(IDC_SELSERIES_LIST).GetCount();
        d.EndDialog(2);
    });
    EXPECT_TRUE(window->OnCommand(ID_DIA_SELECT_SERIES, 0));
    plat::Dialog::SetModalHook(nullptr);
    EXPECT_EQ(shownTemplate, IDD_SELECT_SERIES);
    // The sample folder's four files, and the held series none of them matched.
    EXPECT_GE(entries, 4);
    window->SendMessage(plat::WM_CLOSE);
}

// The formations in use are counted from the units the load read: a held series of the sample line
// shows them, and what its units use cannot be disposed of.
TEST_F(MainWindowTest, TheCatalogueCountsTheFormationsTheLoadedUnitsUse) {
    auto window = std::make_unique<DrivenMainWindow>("");
    window->OnTimer(kSimTimerId);
    ASSERT_GT(g_seriesCount, 0);
    std::vector<std::string> expected;
    for (int s = 1; s <= g_seriesCount; ++s) {
        int units = 0;
        for (int u = 1; u <= g_unitCount; ++u) units += g_units[u].series == s;
        ASSERT_GT(units, 0);
        expected.push_back(plat::Format("使用：%d／所有：%d", units, std::max(units, g_series[s].keepCount)));
    }
    std::vector<std::string> shown;
    int disposable = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        plat::ListBox list = d.GetListBox(IDC_SELSERIES_LIST);
        for (int i = 0; i < list.GetCount(); ++i) {
            list.SetCurSel(i);
            d.OnCommand(IDC_SELSERIES_LIST, plat::LBN_SELCHANGE);
            const std::string holding = d.GetDlgItemText(IDC_SELSERIES_HOLDING);
            if (holding == "未導入") continue;
            shown.push_back(holding);
            disposable += d.IsDlgItemEnabled(IDC_SELSERIES_SELL);
        }
        d.EndDialog(2);
    });
    window->OnCommand(ID_DIA_SELECT_SERIES, 0);
    plat::Dialog::SetModalHook(nullptr);
    std::sort(expected.begin(), expected.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(disposable, 0);  // the sample owns no formation beyond those its units use
    window->SendMessage(plat::WM_CLOSE);
}

// The popup warning stays in front of the program's windows while one of them is active, and
// gives that up when the program loses the focus.
TEST_F(MainWindowTest, ThePopupWarningIsTopMostWhileAWindowOfTheProgramIsActive) {
    auto window = std::make_unique<DrivenMainWindow>("");
    WarningManager* warnings = g_viewManager->warningManager();
    ASSERT_NE(warnings, nullptr);
    warnings->Show();
    auto* popup = dynamic_cast<PopupWarningDialog*>(warnings->popup());
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->IsTopMost());
    void* main = static_cast<plat::Window*>(window.get());
    g_viewManager->OnWindowActivate(true, main);
    EXPECT_TRUE(popup->IsTopMost());
    g_viewManager->OnWindowActivate(false, main);
    EXPECT_FALSE(popup->IsTopMost());
    warnings->Close();
    window->OnClose();
}

TEST_F(MainWindowTest, ADisruptionSetByHandPopsUpStopsTheClockAndRecovers) {
    auto window = std::make_unique<DrivenMainWindow>("");
    window->OnTimer(kSimTimerId);
    ASSERT_GT(g_railCount, 0);
    ASSERT_TRUE(window->OnCommand(ID_SIMULATION_START, 0));
    // One section disruption of one minute between the first station and the nearest one with a rail.
    int rail = 0;
    plat::Dialog::SetModalHook([&](plat::Dialog& d) {
        ASSERT_EQ(d.TemplateId(), IDD_ACCIDENT);
        d.ClickDlgButton(IDC_ACC_KIND_RAIL);
        plat::ComboBox to = d.GetComboBox(IDC_ACC_TO);
        for (int row = 1; row < to.GetCount() && d.GetComboBox(IDC_ACC_RAIL).GetCount() == 0; ++row) {
            to.SetCurSel(row);
            d.OnCommand(IDC_ACC_TO, plat::CBN_SELCHANGE);
        }
        d.ClickDlgButton(IDC_ACC_TIME_FIXED);
        d.SetDlgItemText(IDC_ACC_MINUTES, "1");
        d.ClickDlgButton(1);
        if (d.IsWindowVisible()) d.EndDialog(2);
    });
    ASSERT_TRUE(window->OnCommand(ID_ACCIDENT_MANUAL_SETTING, 0));
    plat::Dialog::SetModalHook(nullptr);
    ASSERT_EQ(g_accidentRailCount, 1);
    rail = g_accidentRails[1].rail;
    ASSERT_TRUE(IsRailIndex(rail));

    WarningManager* warnings = g_viewManager->warningManager();
    ASSERT_NE(warnings, nullptr);
    EXPECT_EQ(warnings->popup(), nullptr);
    window->OnTimer(kSimTimerId);  // the disruption starts
    EXPECT_NE(g_rails[rail].accident, 0);
    auto* popup = dynamic_cast<PopupWarningDialog*>(warnings->popup());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsWindowVisible());
    EXPECT_EQ(g_simRunning, 0);
    const int stopped = g_simTime;
    window->OnTimer(kSimTimerId);
    EXPECT_EQ(g_simTime, stopped);  // the clock stands while the popup holds it

    popup->ClickDlgButton(2);  // 再開＋閉じる
    EXPECT_EQ(warnings->popup(), nullptr);
    EXPECT_EQ(g_simRunning, 1);
    for (int i = 0; i < 70 && g_simRunning; ++i) window->OnTimer(kSimTimerId);
    EXPECT_EQ(g_rails[rail].accident, 0);  // recovered after its minute
    ASSERT_NE(warnings->popup(), nullptr);  // and said so
    warnings->Close();
    window->OnClose();
}


// A fast simulation on the window layer's own timer: each firing runs a simulated minute and goes
// back to the message loop, so that a key can end it. While nothing else runs between two
// firings the second goes on in the quiet stretch of the first; a handler called, a message
// posted, a box or another window's timer in between starts a new stretch from the next firing.
TEST_F(MainWindowTest, AFastSimulationsFiringsShareAQuietStretchUntilSomethingElseRunsBetween) {
    auto window = std::make_unique<MainWindow>("");
    window->OnTimer(kSimTimerId);  // start-up: the sample line
    ASSERT_GT(g_railCount, 0);
    if (g_viewManager->boardWindow()) g_viewManager->CloseBoardWindow();  // its ticker has a timer
    plat::ScriptedMessageBoxes boxes;
    std::vector<unsigned> stretches;  // the stretch each simulated minute's caption is set in
    WindowOps ops = GetWindowOps();
    const auto setCaption = ops.setCaption;
    ops.setCaption = [&](void* w, const char* text) {
        if (IsFastSimulating()) stretches.push_back(QuietStretchId());
        setCaption(w, text);
    };
    SetWindowOps(ops);
    // Where among the captions each of its handlers ran: the loop runs the posted message and
    // the timer whenever it comes to them, one firing or several later on a loaded machine.
    struct Other : plat::FrameWindow {
        const std::vector<unsigned>* captions = nullptr;
        std::vector<std::size_t> handledAt;
        plat::LRESULT OnMessage(unsigned, plat::WPARAM, plat::LPARAM) override {
            handledAt.push_back(captions->size());
            return 1;
        }
        void OnTimer(unsigned id) override {
            handledAt.push_back(captions->size());
            SetTimer(id, 3600 * 1000);  // once
        }
    } other;
    other.captions = &stretches;
    ASSERT_TRUE(other.Create("other", plat::WS_OVERLAPPEDWINDOW, plat::Rect{0, 0, 100, 100}));

    plat::Dialog::SetModalHook([](plat::Dialog& d) { d.OnOK(); });  // an hour on
    ASSERT_TRUE(window->OnCommand(ID_SIMULATION_FAST_SIMULATION, 0));
    plat::Dialog::SetModalHook(nullptr);
    ASSERT_TRUE(IsFastSimulating());
    window->OnTimer(kSimTimerId);  // by hand: the first minute, which arms the timer of 1 ms
    // After the firing that set caption `after`: what is done in the loop's turn may come
    // before the next firing or after it.
    struct Between {
        std::size_t after;
        const char* what;
        std::function<void()> run;
        bool byTheLoop;
    };
    const Between between[] = {
        {8, "a handler called", [&] { other.SendMessage(plat::WM_USER + 1); }, false},
        {14, "a message posted", [&] { other.PostMessage(plat::WM_USER + 1); }, true},
        {20, "a box", [] { plat::MessageBox(nullptr, "box", "box", plat::MB_OK); }, false},
        {26, "another window's timer", [&] { ASSERT_TRUE(other.SetTimer(7, 1)); }, true},
    };
    std::size_t next = 0;
    ASSERT_TRUE(testwait::WaitUntil([&] { return !IsFastSimulating(); }, [&] {
        plat::Application::ProcessEvents();
        if (next < std::size(between) && stretches.size() == between[next].after) between[next++].run();
    }));
    ASSERT_EQ(std::size(between), next);
    ASSERT_EQ(59u, stretches.size());  // the last minute ends it instead
    ASSERT_EQ(3u, other.handledAt.size());
    // Each starts one new stretch at the first firing after it ran, and only there. The first
    // firings by the loop come after what the start left for the loop to do.
    const std::size_t ranAt[] = {other.handledAt[0], other.handledAt[1], between[2].after, other.handledAt[2]};
    std::vector<bool> changesAt(stretches.size() + 1, false);
    for (std::size_t k = 0; k < std::size(between); ++k) {
        SCOPED_TRACE(between[k].what);
        if (between[k].byTheLoop) {
            EXPECT_GE(ranAt[k], between[k].after);
        } else {
            EXPECT_EQ(ranAt[k], between[k].after);
        }
        ASSERT_LT(ranAt[k], stretches.size());
        changesAt[ranAt[k]] = true;
    }
    for (std::size_t i = 4; i < stretches.size(); ++i)
        if (changesAt[i]) {
            EXPECT_NE(stretches[i - 1], stretches[i]) << i;
        } else {
            EXPECT_EQ(stretches[i - 1], stretches[i]) << i;
        }
    g_dataModified = 0;
    window->OnClose();
}

}  // namespace
