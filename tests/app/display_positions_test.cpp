// Display coordinates of the track panel's elements from their map coordinates.
#include "app/display_positions.h"

#include <gtest/gtest.h>

#include "model/point.h"
#include "model/rail.h"
#include "model/route_lever.h"
#include "model/settings.h"
#include "model/station.h"
#include "services/shell_settings.h"

namespace {

class DisplayPositionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AllocRailTable(2);
        g_railCount = 2;
        AllocRowTable(1);
        g_rowCount = 1;
        g_rows[1] = Row{100, 200, 10, 20};
        AllocRouteLeverTable(2);
        g_routeLeverCount = 2;
        AllocRouteButtonTable(1);
        g_routeButtonCount = 1;
        g_panelMode = 0;
        g_displayScaleX = g_displayScaleY = 4096;
    }
    void TearDown() override {
        FreeRailTable();
        g_railCount = 0;
        FreeRowTable();
        g_rowCount = 0;
        FreeRouteLeverTable();
        g_routeLeverCount = 0;
        FreeRouteButtonTable();
        g_routeButtonCount = 0;
        g_panelMode = 0;
    }
};

TEST_F(DisplayPositionsTest, RowsDirectionsAndThePausedRows) {
    for (int i = 1; i <= 2; ++i) {
        Rail& r = g_rails[i];
        r.drawX1 = 5, r.drawY1 = 6, r.drawX2 = 50, r.drawY2 = 6, r.row = 1;
        r.direction = i;  // 1 is drawn the panel offset lower than 2
    }
    g_routeLevers[1].x = 1, g_routeLevers[1].y = 2, g_routeLevers[1].row = 1, g_routeLevers[1].direction = 1;
    g_routeLevers[1].labelX = 3, g_routeLevers[1].labelY = 4;
    g_routeLevers[2].x = 1, g_routeLevers[2].y = 2, g_routeLevers[2].direction = 2;
    g_routeButtons[1].x = 7, g_routeButtons[1].y = 8, g_routeButtons[1].direction = 1;
    SetDisplayPositions();
    EXPECT_EQ(115, g_rails[2].screenX1);
    EXPECT_EQ(226, g_rails[2].screenY1);
    EXPECT_EQ(229, g_rails[1].screenY1);  // 3 pixels lower
    EXPECT_EQ(229, g_rails[1].screenY2);
    EXPECT_EQ(160, g_rails[1].screenX2);
    EXPECT_EQ(111, g_routeLevers[1].displayX);
    EXPECT_EQ(222 + 4, g_routeLevers[1].displayY);  // offset plus half of it
    EXPECT_EQ(224 + 4, g_routeLevers[1].labelDisplayY);
    EXPECT_EQ(2 + 1, g_routeLevers[2].displayY);  // no row; half the offset
    EXPECT_EQ(8 + 4, g_routeButtons[1].displayY);

    g_panelMode = 1;  // rows paused: every element at its own map position
    SetDisplayPositions();
    EXPECT_EQ(5, g_rails[2].screenX1);
    EXPECT_EQ(6, g_rails[2].screenY1);
    EXPECT_EQ(9, g_rails[1].screenY1);

    // A row index a file got wrong is not followed.
    g_panelMode = 0;
    g_rails[2].row = 9;
    SetDisplayPositions();
    EXPECT_EQ(5, g_rails[2].screenX1);
}

TEST(DisplayScaleTest, FixedPointScale) {
    g_displayScaleX = 8192;
    g_displayScaleY = 2048;
    EXPECT_EQ(20, ScaleX(10));
    EXPECT_EQ(5, ScaleY(10));
    EXPECT_EQ(-3, ScaleY(-5));  // arithmetic shift
    g_displayScaleX = g_displayScaleY = 4096;
}

}  // namespace
