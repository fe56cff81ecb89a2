// Rail colours on a few rails.
#include <gtest/gtest.h>

#include <string>

#include "app/track_colours.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/signal_set.h"
#include "model/train.h"
#include "services/shell_settings.h"

namespace {

constexpr std::uint32_t Rgb(int r, int g, int b) { return static_cast<std::uint32_t>(r | (g << 8) | (b << 16)); }

class TrackColoursTest : public ::testing::Test {
protected:
    void SetUp() override {
        AllocRailTable(4);
        g_railCount = 3;
        for (int k = 1; k <= 3; ++k) g_rails[k].direction = 1;
        g_rails[1].twinRail = 2;
        g_rails[2].twinRail = 1;
        AllocTrainTable(2);
        g_trainCount = 1;
        g_trains[1].diagram = 1;
        g_trains[1].stopRail = 3;
        keep_ = g_mapSetting;
    }
    void TearDown() override {
        g_mapSetting = keep_;
        FreeTrainTable();
        g_trainCount = 0;
        FreeRailTable();
        g_railCount = 0;
    }
    MapSetting keep_{};
};

TEST_F(TrackColoursTest, TheOccupationViewIsRedWhenTheRailOrItsTwinIsOccupied) {
    EXPECT_EQ(TrackColour(1, 2), Rgb(255, 255, 255));
    g_rails[2].occupant = 1;
    EXPECT_EQ(TrackColour(1, 2), Rgb(255, 0, 0));
    EXPECT_EQ(TrackColour(3, 2), Rgb(255, 255, 255));
    // A rail governed by no signal: white in the aspect view, blue with limits.
    EXPECT_EQ(TrackColour(3, 1), Rgb(255, 255, 255));
    EXPECT_EQ(TrackColour(3, 0), Rgb(0, 0, 255));
}

TEST_F(TrackColoursTest, ASignalFreeRingEndsTheSearchForTheGoverningSignal) {
    g_rails[1].nextRail = 2;
    g_rails[2].nextRail = 1;
    // No rail of the ring has a signal: the colour of no aspect, and the call returns.
    EXPECT_EQ(TrackColourSpecial(1, 0), TrackColourIndex(0, 0));
}

}  // namespace
