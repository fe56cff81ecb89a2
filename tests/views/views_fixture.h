// The train windows' tests: the straight test line of the simulation tests, with a message
// list, the run state and the windows' settings reset around each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/gdi.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/view_manager.h"
#include "sim/sim_line_fixture.h"
#include "views/common/child_window.h"

namespace viewstest {

constexpr int kDeparture = 6 * 3600;
using simtest::PlatformRail;

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::EnsureApplication();
        g_messageList = &messages_;
        g_simStarted = g_simRunning = 0;
        g_simActive = 1;
        g_fastSimTarget = 0;
        g_timerEnabled = 1;
        g_simTime = kDeparture - 60;
        views::SetOperationWindowSettings({});
        simtest::BuildLine();
    }
    void TearDown() override {
        plat::Application::ProcessEvents();
        simtest::FreeLine();
        for (LogEntry& e : g_logEntries) e = LogEntry{};
        g_logWritePos = nullptr;
        g_messageList = nullptr;
        g_viewManager = nullptr;
    }

    // A diagram from platform 1 to platform 3 with a train on it.
    int AddRunningTrain(const char* number) {
        const int d = simtest::AddDiagram(number, {{PlatformRail(1), kDeparture, DEV_DEPARTURE},
                                                   {PlatformRail(2), kDeparture + 200, DEV_ARRIVAL},
                                                   {PlatformRail(2), kDeparture + 230, DEV_DEPARTURE},
                                                   {PlatformRail(3), kDeparture + 400, DEV_ARRIVAL}});
        return simtest::AddTrain(d, PlatformRail(1));
    }

    // Shows the window at a client-independent size and lets it settle (size, redraw).
    static void Place(plat::FrameWindow& w, int width, int height) {
        w.ShowWindow(plat::SW_SHOW);
        w.MoveWindow(plat::Rect{0, 0, width, height});
        plat::Application::ProcessEvents();
    }

    // Pixels of a colour inside a rectangle of a bitmap.
    static int CountColour(const plat::Bitmap& b, plat::COLORREF c, int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += b.GetPixel(x, y) == c;
        return n;
    }
    static int CountNotWhite(const plat::Bitmap& b, int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += (b.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    }

    MessageList messages_;
};

}  // namespace viewstest
