// The train windows keep their rectangles and view choices in their settings ini sections.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "app/main_settings.h"
#include "model/temp_folder.h"
#include "platform/sys/profile.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "services/window_ops.h"
#include "views/operation/log_window.h"
#include "views/operation/board_window.h"
#include "views/operation/passenger_edit_window.h"
#include "views/operation/passenger_graph_window.h"
#include "views/operation/ranking_window.h"
#include "views/operation/train_info_window.h"
#include "views_fixture.h"

namespace {

using viewstest::ViewsTest;

// Every test here follows one path: put values into an ini file, open a window that reads them,
// act on it, save, then look at the raw keys and at a second window. gtest builds a new fixture
// object for each test, so no path or setting is carried over in these members.
class WindowSettings : public ViewsTest {
protected:
    // ini_ has to be set before it is copied into the settings, and the settings have to be in
    // place before a test opens its first window, or that window would not use this test's file.
    void SetUp() override {
        ViewsTest::SetUp();
        res::RegisterResources();
        ini_ = temp_.In("qvex.ini");
        views::OperationWindowSettings s;
        s.iniFile = ini_;
        views::SetOperationWindowSettings(s);
    }
    std::string Read(const char* section, const char* key) {
        return plat::ReadProfileString(section, key, "<none>", ini_.c_str());
    }
    TempFolder temp_;
    std::string ini_;
};

// The compact title bar option is read as it stands when a window opens, so a window opened
// after the option was switched takes its new frame.
TEST_F(WindowSettings, TrainWindowsOpenWithTheCompactTitleBarAsTheOptionStandsThen) {
    // The option is a global shared with whatever runs later in the process, so its value is kept
    // here and put back after the loop.
    const int keep = g_toolWindowStyle;
    // The option goes on, off and on again, so a style remembered from the first opening would
    // fail in the second pass, and one that could only be switched off would fail in the third.
    for (const bool compact : {true, false, true}) {
        g_toolWindowStyle = compact ? plat::WS_EX_TOOLWINDOW : 0;
        views::TrainInfoWindow info(nullptr, nullptr);
        EXPECT_EQ(compact, info.IsToolWindow());
        std::unique_ptr<views::LogWindow> log(views::OpenLogWindow(nullptr, nullptr));
        ASSERT_NE(nullptr, log);
        EXPECT_EQ(compact, log->IsToolWindow());
    }
    g_toolWindowStyle = keep;
}

TEST_F(WindowSettings, TheBoardKeepsItsViewFlagsAndFontSize) {
    // Both values are in the file before the window is built. The font size 7 is expected back
    // unchanged, while the picture flag 5 is expected as 1, and it is that 1 which the later save
    // writes.
    plat::WritePrivateProfileString("BoardWindow", "font", "7", ini_.c_str());
    plat::WritePrivateProfileString("BoardWindow", "ViewPicture", "5", ini_.c_str());
    {
        views::BoardWindow w(nullptr, nullptr);
        EXPECT_EQ(7, w.viewFlags().fontSize);
        EXPECT_EQ(1, w.viewFlags().picture);
        Place(w, 300, 400);
        w.OnCommand(ID_BOARD_METER, 0);
        w.OnCommand(ID_BOARD_FONT_SMALL, 0);
        // The save comes after both commands, so the file is expected to hold the changed view and
        // not the values seeded above. The block then ends, and this window is gone before the
        // second one opens.
        w.SaveSettings();
    }
    EXPECT_EQ("0", Read("BoardWindow", "ViewMeter"));
    EXPECT_EQ("1", Read("BoardWindow", "ViewPicture"));
    EXPECT_EQ("2", Read("BoardWindow", "font"));
    EXPECT_NE("<none>", Read("BoardWindow", "PosRight"));
    views::BoardWindow again(nullptr, nullptr);
    EXPECT_EQ(0, again.viewFlags().meter);
    EXPECT_EQ(2, again.viewFlags().fontSize);
}

TEST_F(WindowSettings, TheStatusWindowKeepsItsSectionsAndTheTrainWindowItsTimeForm) {
    {
        views::RankingWindow w(nullptr, nullptr);
        // The array index is the section number, and it comes back as the two digits at the end of
        // the ini key. Choice [3] gives ItemLevel03, [1][2] gives order 2 in ItemOrder01, and [0]
        // gives ItemExtract00.
        w.OnCommand(kStatusTopCommandIds[3], 0);
        w.OnCommand(kStatusOrderCommandIds[1][2], 0);
        w.OnCommand(kStatusExtractCommandIds[0], 0);
        w.SaveSettings();
        views::TrainInfoWindow info(nullptr, nullptr);
        info.OnCommand(ID_TRAININFO_HOUR_DRAW, 0);
        info.SaveSettings();
    }
    EXPECT_EQ("0", Read("RankingWindow", "ItemLevel03"));
    EXPECT_EQ("2", Read("RankingWindow", "ItemLevel00"));
    EXPECT_EQ("2", Read("RankingWindow", "ItemOrder01"));
    EXPECT_EQ("1", Read("RankingWindow", "ItemExtract00"));
    EXPECT_EQ("1", Read("TrainInfoWindow", "HourDraw"));
    views::RankingWindow w(nullptr, nullptr);
    // The reopened window must take these values from the file, since the one that received the
    // commands was destroyed at the end of the block.
    EXPECT_EQ(0, w.sections()[3].level);
    EXPECT_EQ(2, w.sections()[1].order);
    views::TrainInfoWindow info(nullptr, nullptr);
    EXPECT_TRUE(info.hourDraw());
}

// The log and passenger windows write their own rectangles as the main window closes them, and
// open on them again.
TEST_F(WindowSettings, TheLogAndPassengerWindowsKeepTheirRectangles) {
    // The three windows are driven through plat::FrameWindow pointers. The cast in save is
    // unchecked, so open and save of one row must name the same window class.
    struct Case {
        const char* section;
        std::function<plat::FrameWindow*()> open;
        std::function<void(plat::FrameWindow*)> save;
    };
    const Case cases[] = {
        {"LogWindow", [] { return views::OpenLogWindow(nullptr, nullptr); },
         [](plat::FrameWindow* w) { static_cast<views::LogWindow*>(w)->SaveSettings(); }},
        {"PassengerEditWindow", [] { return views::OpenPassengerEditWindow(nullptr, nullptr); },
         [](plat::FrameWindow* w) { static_cast<views::PassengerEditWindow*>(w)->SaveSettings(); }},
        {"PassengerGraphWindow", [] { return views::OpenPassengerGraphWindow(nullptr, nullptr); },
         [](plat::FrameWindow* w) { static_cast<views::PassengerGraphWindow*>(w)->SaveSettings(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        {
            // The first window lives only in this block, so the second is opened after it is gone
            // and has just the file to take its place from.
            std::unique_ptr<plat::FrameWindow> w(c.open());
            ASSERT_NE(nullptr, w);
            w->ShowWindow(plat::SW_SHOW);
            // The four edges are all different, so a mix-up between two of the Pos keys shows. The
            // size is 400 by 300.
            w->MoveWindow(plat::Rect{210, 120, 610, 420});
            // Events still queued from showing and moving the window are run before its rectangle
            // is saved.
            plat::Application::ProcessEvents();
            c.save(w.get());
        }
        EXPECT_EQ("210", Read(c.section, "PosLeft"));
        EXPECT_EQ("120", Read(c.section, "PosTop"));
        EXPECT_EQ("610", Read(c.section, "PosRight"));
        EXPECT_EQ("420", Read(c.section, "PosBottom"));
        std::unique_ptr<plat::FrameWindow> again(c.open());
        ASSERT_NE(nullptr, again);
        EXPECT_EQ(210, again->GetWindowRect().left);
        EXPECT_EQ(420, again->GetWindowRect().bottom);
    }
}

// Damaged rectangles in their sections (inverted, of no size, at the ends of the integers)
// opened these windows thousands of pixels wide or a few pixels small: they open at their
// default size, at the saved place when the caption can be reached there, else at the default.
TEST_F(WindowSettings, DamagedRectanglesOpenTheWindowsAtTheirDefaultSize) {
    // A made-up screen of 800 by 600 stands in for the real one, so the expected places do not
    // depend on the machine running the test.
    WindowOps ops;
    ops.screenSize = [](int* w, int* h) {
        *w = 800;
        *h = 600;
        return true;
    };
    // Touching an edge does not count as meeting the screen: a rectangle whose right edge is 0
    // lies outside, and so does one starting at 800.
    ops.meetsAnyScreen = [](int l, int t, int r, int b) { return l < 800 && r > l && r > 0 && t < 600 && b > 0; };
    // SetWindowOps hands back the operations it replaces; they are put back after the loops
    // because they apply beyond this test.
    const WindowOps previous = SetWindowOps(ops);
    struct Window {
        views::IniRect dflt;
        std::function<plat::FrameWindow*()> open;
    };
    const Window windows[] = {
        {views::LogWindow::DefaultRect(), [] { return views::OpenLogWindow(nullptr, nullptr); }},
        {views::PassengerEditWindow::kRect, [] { return views::OpenPassengerEditWindow(nullptr, nullptr); }},
        {views::PassengerGraphWindow::kRect, [] { return views::OpenPassengerGraphWindow(nullptr, nullptr); }},
    };
    // The edges are text because they go into the ini file as they stand, including the smallest
    // and largest 32-bit integers.
    struct Damage {
        const char* what;
        const char* left;
        const char* top;
        const char* right;
        const char* bottom;
        bool atSavedPlace;  // else at the default place
    };
    // The saved corner decides the place and never the size. Corner 300, 200 lies on the 800 by
    // 600 screen and is kept although right is 10; a corner at either end of the integers lies far
    // off it, so the default place is expected.
    const Damage damages[] = {
        {"inverted", "300", "200", "10", "10", true},
        {"all four equal", "300", "200", "300", "200", true},
        {"-2147483648", "-2147483648", "-2147483648", "-2147483648", "-2147483648", false},
        {"2147483647", "2147483647", "2147483647", "2147483647", "2147483647", false},
        {"32767 wide", "0", "0", "32767", "300", true},
    };
    for (const Window& w : windows) {
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(w.dflt.section) + " " + d.what);
            // All four keys are overwritten for each case, so nothing of the previous damage is
            // left when the window opens.
            plat::WritePrivateProfileString(w.dflt.section, "PosLeft", d.left, ini_.c_str());
            plat::WritePrivateProfileString(w.dflt.section, "PosTop", d.top, ini_.c_str());
            plat::WritePrivateProfileString(w.dflt.section, "PosRight", d.right, ini_.c_str());
            plat::WritePrivateProfileString(w.dflt.section, "PosBottom", d.bottom, ini_.c_str());
            std::unique_ptr<plat::FrameWindow> window(w.open());
            ASSERT_NE(nullptr, window);
            const plat::Rect r = window->GetWindowRect();
            const int left = d.atSavedPlace ? std::atoi(d.left) : w.dflt.left;
            const int top = d.atSavedPlace ? std::atoi(d.top) : w.dflt.top;
            EXPECT_EQ(left, r.left);
            EXPECT_EQ(top, r.top);
            // The expected right and bottom come from the default width and height alone, so the
            // damaged values for these edges must have no influence.
            EXPECT_EQ(left + w.dflt.right - w.dflt.left, r.right);
            EXPECT_EQ(top + w.dflt.bottom - w.dflt.top, r.bottom);
        }
    }
    SetWindowOps(previous);
}

}  // namespace
