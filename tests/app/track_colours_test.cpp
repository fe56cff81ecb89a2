// Rail and train colours on a few rails and one train.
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

TEST_F(TrackColoursTest, StateTextsAndTheirColours) {
    Train& t = g_trains[1];
    g_englishUi = 0;
    struct Case {
        int state, diagram, stopRail, accident;
        const char* text;
        std::uint32_t colour;
    } const cases[] = {
        {6, 1, 3, 0, "信号待", Rgb(255, 127, 0)},
        {14, 1, 3, 0, "加速中", Rgb(0, 0, 255)},
        {15, 1, 0, 0, "走行中", Rgb(255, 127, 0)},  // moving without a stop target
        {18, 1, 3, 0, "非常止", Rgb(255, 0, 0)},
        {5, -1, 3, 0, "発車待", Rgb(128, 128, 128)},  // off its dia
        {5, 1, 3, 1, "故障中", Rgb(255, 0, 0)},
    };
    for (const Case& c : cases) {
        t.state = c.state;
        t.diagram = c.diagram;
        t.stopRail = c.stopRail;
        t.unitAccident = c.accident;
        char text[32] = "";
        EXPECT_EQ(TrainStateText(1, Rgb(255, 255, 255), text, sizeof text, 0), c.colour) << c.state;
        EXPECT_EQ(std::string(text), c.text) << c.state;
    }
    t.state = 13;
    t.unitAccident = 0;
    char kept[32] = "前";
    TrainStateText(1, 0, kept, sizeof kept, 0);
    EXPECT_EQ(std::string(kept), "前");
}

}  // namespace
