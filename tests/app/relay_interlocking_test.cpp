// The derivation of levers and buttons on small hand-made track maps.
#include "app/relay_interlocking.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "model/map_setting.h"
#include "model/rail.h"
#include "model/route_lever.h"

namespace {

class InterlockingTest : public ::testing::Test {
protected:
    struct R {
        int next, prev, yard, stop;
    };
    void Build(std::initializer_list<R> rails) {
        AllocRailTable(static_cast<int>(rails.size()) + 1);
        g_railCount = 0;
        for (const R& r : rails) {
            Rail& rail = g_rails[++g_railCount];
            InitRail(&rail);
            rail.nextRail = r.next;
            rail.prevRail = r.prev;
            rail.yardTarget = r.yard;
            rail.stopPosition = r.stop;
            rail.direction = 1;
            rail.signalSet = 1;
        }
        savedDevice_ = g_mapSetting.SafetyDevice;
        g_mapSetting.SafetyDevice = 1;
    }
    void TearDown() override {
        FreeRouteLeverTable();
        g_routeLeverCount = 0;
        FreeRouteButtonTable();
        g_routeButtonCount = 0;
        FreeRailTable();
        g_railCount = 0;
        g_mapSetting.SafetyDevice = savedDevice_;
    }
    static bool No(void*) { return false; }
    int savedDevice_ = 0;
};

TEST_F(InterlockingTest, AWalkRoundALoopOfLinksEndsAndADeadEndLosesItsLever) {
    Build({
        {2, 0, 0, 0},  // 1: plain line into the yard
        {3, 1, 1, 0},  // 2: yard
        {2, 2, 1, 0},  // 3: yard, back to 2: a loop without stop, button or point
        {5, 0, 0, 0},  // 4: plain line into the yard
        {0, 4, 1, 0},  // 5: yard, the track ends
    });
    DeriveInterlockingLevers(&No, nullptr);
    EXPECT_NE(g_rails[1].routeLever, 0);  // the loop never ends in a link 0
    EXPECT_EQ(g_rails[4].routeLever, 0);  // nothing but the end of the track ahead
    EXPECT_EQ(g_routeLeverCount, 1);
}

TEST_F(InterlockingTest, StoppingTracksInTheYardGetLeversAndButtonsAndPlainBlocksAFixedRoute) {
    Build({
        {2, 0, 0, 0},    // 1: plain line into the yard: lever
        {3, 1, 1, 180},  // 2: platform track: lever and button
        {4, 2, 1, 0},    // 3: yard
        {0, 3, 0, 0},    // 4: out of the yard: button
    });
    DeriveInterlockingLevers([](void*) { return true; }, nullptr);
    const int entry = g_rails[1].routeLever, platform = g_rails[2].routeLever, arrival = g_rails[2].routeButton;
    ASSERT_NE(entry, 0);
    ASSERT_NE(platform, 0);
    ASSERT_NE(arrival, 0);
    EXPECT_NE(g_rails[4].routeButton, 0);
    // A signalled block into a track without twins is set for good and hidden.
    EXPECT_EQ(g_routeLevers[entry].controlMode, 0);
    EXPECT_EQ(g_routeLevers[entry].targetButton, arrival);
    EXPECT_EQ(g_routeLevers[entry].shown, 0);
    EXPECT_EQ(g_routeButtons[arrival].lever, entry);
    EXPECT_EQ(g_rails[2].routeSetLever, entry);
    // The platform's lever works on request, as answered.
    EXPECT_EQ(g_routeLevers[platform].controlMode, 2);
}

// Switched off and on, the panel is derived anew: a lever or button on the same rail keeps what
// the dispatcher set on it, except what the derivation itself decides (the control mode by the
// question, the hidden plain-line pairs).
TEST_F(InterlockingTest, DerivedAgainTheLeversAndButtonsKeepTheDispatchersSettings) {
    Build({
        {2, 0, 0, 0},    // 1: plain line into the yard: the lever of a fixed route
        {3, 1, 1, 180},  // 2: platform track: lever and button (the fixed route's end)
        {4, 2, 1, 0},    // 3: yard
        {0, 3, 0, 0},    // 4: out of the yard: button
    });
    DeriveInterlockingLevers([](void*) { return true; }, nullptr);
    RouteLever& platform = g_routeLevers[g_rails[2].routeLever];
    platform.stationStop = 1;
    platform.shown = platform.labelShown = 0;
    platform.controlMode = 0;
    g_routeButtons[g_rails[4].routeButton].shown = 0;
    RouteLever& entry = g_routeLevers[g_rails[1].routeLever];
    entry.stationStop = 1;
    entry.shown = entry.labelShown = 1;
    g_routeButtons[g_rails[2].routeButton].shown = 1;

    DeriveInterlockingLevers(&No, nullptr);
    ASSERT_EQ(g_routeLeverCount, 2);
    const RouteLever& p = g_routeLevers[g_rails[2].routeLever];
    EXPECT_EQ(p.stationStop, 1);
    EXPECT_EQ(p.shown, 0);
    EXPECT_EQ(p.labelShown, 0);
    EXPECT_EQ(p.controlMode, 1);  // as answered: restore control
    EXPECT_EQ(g_routeButtons[g_rails[4].routeButton].shown, 0);
    const RouteLever& e = g_routeLevers[g_rails[1].routeLever];
    EXPECT_EQ(e.stationStop, 1);
    EXPECT_EQ(e.controlMode, 0);
    EXPECT_EQ(e.shown, 0);
    EXPECT_EQ(e.labelShown, 0);
    EXPECT_EQ(g_routeButtons[g_rails[2].routeButton].shown, 0);
    EXPECT_EQ(e.setButton, g_rails[2].routeButton);
}

// Under ATC a lever moves on to the rail ahead; derived again it lands there again and is the same.
TEST_F(InterlockingTest, ALeverMovedOnUnderAtcKeepsItsSettingsWhenDerivedAgain) {
    Build({
        {2, 0, 1, 180},  // 1: platform track: lever, moved on to 2
        {3, 1, 1, 0},    // 2: yard, nothing on it
        {0, 2, 1, 180},  // 3: platform track: button
    });
    g_mapSetting.SafetyDevice = 0;
    DeriveInterlockingLevers(&No, nullptr);
    ASSERT_EQ(g_rails[1].routeLever, 0);
    ASSERT_TRUE(IsRouteLeverIndex(g_rails[2].routeLever));
    g_routeLevers[g_rails[2].routeLever].stationStop = 1;
    g_routeLevers[g_rails[2].routeLever].shown = 0;
    DeriveInterlockingLevers(&No, nullptr);
    ASSERT_TRUE(IsRouteLeverIndex(g_rails[2].routeLever));
    EXPECT_EQ(g_routeLevers[g_rails[2].routeLever].stationStop, 1);
    EXPECT_EQ(g_routeLevers[g_rails[2].routeLever].shown, 0);
}

TEST_F(InterlockingTest, AFixedRouteKeepsItsLeverWhenAnEarlierLeverIsDeleted) {
    Build({
        {2, 0, 0, 0},    // 1: plain line into the yard: lever, deleted as a dead end
        {0, 1, 1, 0},    // 2: yard, the track ends
        {4, 0, 0, 0},    // 3: plain line into the yard: lever
        {0, 3, 1, 180},  // 4: platform track: button, and the fixed route from 3
    });
    AllocPRailTable(1);
    g_pRailCount = 1;
    g_rails[4].pRail = 1;
    DeriveInterlockingLevers(&No, nullptr);
    EXPECT_EQ(g_rails[1].routeLever, 0);
    const int entry = g_rails[3].routeLever;
    ASSERT_TRUE(IsRouteLeverIndex(entry));
    EXPECT_EQ(g_routeLeverCount, 1);
    EXPECT_EQ(g_routeLevers[entry].setButton, g_rails[4].routeButton);
    EXPECT_EQ(g_routeButtons[g_rails[4].routeButton].lever, entry);
    EXPECT_EQ(g_rails[4].routeSetLever, entry);
    EXPECT_EQ(g_pRails[1].routeLock, entry);
    FreePRailTable();
    g_pRailCount = 0;
}

}  // namespace
