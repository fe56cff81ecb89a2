/*
 * Tests how route levers and buttons are placed, copied, deleted and grown, and how the links
 * between them and the rails stay valid. Rails, levers and buttons refer to each other by record
 * number, with 0 for none, so deleting a record means clearing the links to it and lowering those
 * to later records. The first fixture supplies four rails and empty lever and button tables; the
 * second builds a linked set on top of it.
 */
#include "model/route_lever.h"

#include <gtest/gtest.h>

#include "model/rail.h"

namespace {

class RouteLeverTest : public ::testing::Test {
protected:
    void SetUp() override {
        AllocRailTable(4);
        g_railCount = 4;
        // No room is requested beyond record 0, so the first AddRouteLever has to grow the table
        // itself.
        AllocRouteLeverTable(0);
        AllocRouteButtonTable(0);
        g_routeLeverCount = g_routeButtonCount = 0;
    }
    void TearDown() override {
        FreeRouteLeverTable();
        FreeRouteButtonTable();
        FreeRailTable();
        g_railCount = g_routeLeverCount = g_routeButtonCount = 0;
    }
    // Sets only the row and the end points; links such as routeButton keep their old values.
    static void Draw(int r, int row, int x1, int y1, int x2, int y2) {
        g_rails[r].row = row;
        g_rails[r].drawX1 = x1;
        g_rails[r].drawY1 = y1;
        g_rails[r].drawX2 = x2;
        g_rails[r].drawY2 = y2;
    }
};

TEST_F(RouteLeverTest, NewLeversAndButtonsSitBesideTheirRail) {
    struct Case {
        int x1, y1, x2, y2;
        // Traced for x 100 to 197: the lever is at 100 + 97 / 10 = 109, its label 10 further on in
        // x and y, and the button at 197 - 2 * 97 / 10 = 178. Doubling comes before dividing, as 2
        // * (97 / 10) would give 179. Leftward or zero-width rails get direction 2 and the label
        // offset is negative.
        int leverX, direction, labelX, labelY, buttonX;
    };
    // Divisions truncate toward zero: -97 / 10 is -9 and 2 * -97 / 10 is -19.
    const Case cases[] = {
        {100, 50, 197, 60, 109, 1, 119, 60, 178},
        {195, 50, 100, 60, 186, 2, 176, 40, 119},
        {100, 50, 100, 60, 100, 2, 90, 40, 100},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        SCOPED_TRACE(n);
        Draw(1, 3, c.x1, c.y1, c.x2, c.y2);
        // AddRouteButton refuses a rail that has a button, so the link is cleared for each case.
        // AddRouteLever has no such check and replaces the rail's link.
        g_rails[1].routeButton = 0;
        // The second argument ends up as a flag: 5 is stored as kindFlag 1, and 0 further down
        // stays 0.
        const int lever = AddRouteLever(1, 5);
        ASSERT_EQ(n, lever);
        EXPECT_EQ(n, g_routeLeverCount);
        EXPECT_EQ(lever, g_rails[1].routeLever);
        // The reference is taken anew in each pass because adding a lever may move the table.
        const RouteLever& l = g_routeLevers[lever];
        EXPECT_EQ(1, l.controlMode);
        EXPECT_EQ(1, l.kindFlag);
        EXPECT_EQ(1, l.shown);
        EXPECT_EQ(1, l.labelShown);
        EXPECT_EQ(0, l.targetButton);
        EXPECT_EQ(0, l.setButton);
        EXPECT_EQ(3, l.row);
        EXPECT_EQ(c.leverX, l.x);
        EXPECT_EQ(c.y1, l.y);
        EXPECT_EQ(c.direction, l.direction);
        EXPECT_EQ(3, l.labelRow);
        EXPECT_EQ(c.labelX, l.labelX);
        EXPECT_EQ(c.labelY, l.labelY);

        const int button = AddRouteButton(1, 0);
        ASSERT_EQ(n, button);
        const RouteButton& b = g_routeButtons[button];
        EXPECT_EQ(c.buttonX, b.x);
        EXPECT_EQ(c.y2, b.y);
        EXPECT_EQ(c.direction, b.direction);
        EXPECT_EQ(0, b.kindFlag);
        EXPECT_EQ(0, b.lever);
        EXPECT_EQ(1, b.shown);
        EXPECT_EQ(3, b.row);
    }
    // A rail with a button gets no second one; an unknown rail gets nothing.
    EXPECT_EQ(0, AddRouteButton(1, 1));
    EXPECT_EQ(3, g_routeButtonCount);
    EXPECT_EQ(0, AddRouteLever(9, 1));
    const int plain = AddRouteLever(2, 0);
    // The refused calls used up no number, so the next lever is 4.
    ASSERT_EQ(4, plain);
    EXPECT_EQ(0, g_routeLevers[plain].kindFlag);
}

TEST_F(RouteLeverTest, InitAndCopyKeepTheLabelDisplayPosition) {
    RouteLever a{};
    // Neither init nor copy writes these two fields, although displayY is copied. A new RouteLever
    // therefore needs {} to give them a value.
    a.labelDisplayX = 7;
    a.labelDisplayY = 8;
    a.x = 3;
    InitRouteLever(&a);
    EXPECT_EQ(0, a.x);
    EXPECT_EQ(7, a.labelDisplayX);
    RouteLever b{};
    b.x = 4;
    b.displayY = 5;
    b.labelDisplayX = 1;
    CopyRouteLever(&a, &b);
    EXPECT_EQ(4, a.x);
    EXPECT_EQ(5, a.displayY);
    EXPECT_EQ(7, a.labelDisplayX);
    EXPECT_EQ(8, a.labelDisplayY);
}

// Rails 1..3 each start a lever; buttons on rails 2..4, button k set by lever k - 1.
class RouteTablesTest : public RouteLeverTest {
protected:
    void SetUp() override {
        // The base must run first, since the adds below need its rails and tables.
        RouteLeverTest::SetUp();
        for (int r = 1; r <= 4; ++r) Draw(r, 1, 10 * r, 0, 10 * r + 10, 0);
        for (int r = 1; r <= 3; ++r) AddRouteLever(r, 1);
        for (int r = 2; r <= 4; ++r) AddRouteButton(r, 1);
        for (int b = 1; b <= 3; ++b) {
            g_routeButtons[b].lever = b;
            g_routeLevers[b].setButton = b;
            // Targets run 3, 2, 1 against set buttons 1, 2, 3, so mixing up the two fields or
            // using the lever number shows up.
            g_routeLevers[b].targetButton = 4 - b;
        }
    }
};

TEST_F(RouteTablesTest, DeletingALeverRenumbersRailsAndButtons) {
    // The routes of levers 2 and 3 are set over rails 3 and 4.
    g_rails[3].routeSetLever = 2;
    g_rails[4].routeSetLever = 3;
    // Links to lever 2 must be cleared before 3 becomes 2, or rail 3 would appear to be set by the
    // lever that moved down.
    DeleteRouteLeverAt(2);
    EXPECT_EQ(0, g_rails[3].routeSetLever);
    EXPECT_EQ(2, g_rails[4].routeSetLever);
    // Gives the next deletion a link to clear, as no record moves when the last lever goes.
    g_rails[3].routeSetLever = 2;
    ASSERT_EQ(2, g_routeLeverCount);
    EXPECT_EQ(1, g_rails[1].routeLever);
    EXPECT_EQ(0, g_rails[2].routeLever);
    EXPECT_EQ(2, g_rails[3].routeLever);
    // Lever 3 started at 30 + 10 / 10 = 31, which shows that the record itself moved, not just the
    // links.
    EXPECT_EQ(30 - (30 - 40) / 10, g_routeLevers[2].x);  // lever 3 moved down
    EXPECT_EQ(1, g_routeButtons[1].lever);
    EXPECT_EQ(0, g_routeButtons[2].lever);
    EXPECT_EQ(2, g_routeButtons[3].lever);

    DeleteRouteLeverAt(2);  // the last one only lowers the count
    EXPECT_EQ(0, g_rails[3].routeSetLever);
    EXPECT_EQ(1, g_routeLeverCount);
    EXPECT_EQ(0, g_rails[3].routeLever);
    EXPECT_EQ(0, g_routeButtons[3].lever);
    // An index past the count must change nothing here, whereas TableOps::DeleteAt lowers the
    // count even then.
    DeleteRouteLeverAt(5);
    EXPECT_EQ(1, g_routeLeverCount);
}

TEST_F(RouteTablesTest, DeletingAButtonClearsAndRenumbersLeverReferences) {
    DeleteRouteButtonAt(1);
    ASSERT_EQ(2, g_routeButtonCount);
    EXPECT_EQ(0, g_rails[2].routeButton);
    EXPECT_EQ(1, g_rails[3].routeButton);
    EXPECT_EQ(2, g_rails[4].routeButton);
    // setButton 1, 2, 3 -> 0, 1, 2; targetButton 3, 2, 1 -> 2, 1, 0.
    const int set[4] = {0, 0, 1, 2};
    const int target[4] = {0, 2, 1, 0};
    for (int l = 1; l <= 3; ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(set[l], g_routeLevers[l].setButton);
        EXPECT_EQ(target[l], g_routeLevers[l].targetButton);
    }
    // The old button 2 is now record 1 and still names lever 2, because deleting a button leaves
    // lever numbers alone.
    EXPECT_EQ(2, g_routeButtons[1].lever);
}

TEST_F(RouteTablesTest, GrowKeepsRecordsAndGivesAFreshScratchRecord) {
    // Record 0 is marked to show that growth starts it afresh while records from 1 up are carried
    // over.
    g_routeLevers[0].x = 99;
    GrowRouteLeverTable(10);
    EXPECT_EQ(11, g_routeLeverCapacity);
    EXPECT_EQ(0, g_routeLevers[0].x);
    EXPECT_EQ(3, g_routeLevers[3].setButton);
    EXPECT_EQ(0, g_routeLevers[10].controlMode);
}

}  // namespace
