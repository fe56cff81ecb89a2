/*
 * Checks the direction helpers, the built display names and the rail and PRail tables, all through
 * shared globals: g_mapSetting, g_rails, g_pRails and their counts and capacities. RightDown
 * decides whether direction 1 or 2 is up, and the name builder turns that into a suffix. The
 * ThreeStationMap tests start from a filled map with names already built, while the plain tests
 * allocate their own tables and reset the globals by hand.
 */
#include "model/rail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/map_fixture.h"

using maptest::ThreeStationMap;

TEST(RailDirection, HelpersFollowRightDown) {
    struct Case {
        // Direction 0 is neither up nor down, yet its opposite is 1. With RightDown 1, up is 1 and
        // down is 2; RightDown 0 swaps them, but opposite does not change.
        int rightDown, d, up, down, isUp, isDown, opposite;
    } cases[] = {
        {1, 1, 1, 2, 1, 0, 2}, {1, 2, 1, 2, 0, 1, 1}, {1, 0, 1, 2, 0, 0, 1},
        {0, 1, 2, 1, 0, 1, 2}, {0, 2, 2, 1, 1, 0, 1}, {0, 0, 2, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        g_mapSetting.RightDown = c.rightDown;
        SCOPED_TRACE(testing::Message() << "RightDown " << c.rightDown << " d " << c.d);
        EXPECT_EQ(c.up, UpDirection());
        EXPECT_EQ(c.down, DownDirection());
        EXPECT_EQ(c.isUp, IsUpDirection(c.d));
        EXPECT_EQ(c.isDown, IsDownDirection(c.d));
        EXPECT_EQ(c.opposite, OppositeDirection(c.d));
    }
    // There is no fixture here to undo the changes, so the last case's RightDown 0 would leak into
    // later tests.
    g_mapSetting = MapSetting{};
}

TEST(RailDirection, FromDrawing) {
    Rail r;
    InitRail(&r);
    struct {
        // Only x1 strictly less than x2 gives 1, so a rail of no width, {5, 5}, falls to 2.
        int x1, x2, dir;
    } cases[] = {{0, 10, 1}, {10, 0, 2}, {5, 5, 2}, {-3, -2, 1}};
    for (auto c : cases) {
        r.drawX1 = c.x1;
        r.drawX2 = c.x2;
        EXPECT_EQ(c.dir, RailDrawDirection(&r)) << c.x1 << "," << c.x2;
    }
}

TEST_F(ThreeStationMap, DisplayNamesBySettings) {
    struct Case {
        int viewDirec, rightDown, english;
        const char* dir1;
        const char* dir2;
    } cases[] = {
        {0, 1, 0, "本線上り", "本線下り"},
        {1, 1, 0, "本線上り（上り）", "本線下り（下り）"},
        {1, 0, 0, "本線上り（下り）", "本線下り（上り）"},
        {1, 1, 1, "本線上り(Up)", "本線下り(Dn)"},
        {0, 0, 1, "本線上り", "本線下り"},
    };
    for (const Case& c : cases) {
        g_mapSetting.ViewDirec = c.viewDirec;
        g_mapSetting.RightDown = c.rightDown;
        g_englishUi = c.english;
        FreeRailDisplayNames();
        BuildRailDirectionNames();
        SCOPED_TRACE(testing::Message() << c.viewDirec << c.rightDown << c.english);
        EXPECT_STREQ(c.dir1, g_rails[1].displayName);
        EXPECT_STREQ(c.dir2, g_rails[2].displayName);
    }
    EXPECT_EQ(nullptr, g_rails[0].displayName);  // record 0 gets no name
}

TEST_F(ThreeStationMap, NameOfFullLengthGetsWholeSuffix) {
    std::memset(g_rails[1].name, 'a', 255);
    // The terminator sits in the last place a 255-character name allows, so name plus suffix only
    // fits in storage sized for both.
    g_rails[1].name[255] = '\0';
    g_rails[2].direction = 0;  // neither up nor down: no suffix
    BuildRailDirectionNames();  // rebuilding over existing names
    EXPECT_EQ(std::string(255, 'a') + "（上り）", g_rails[1].displayName);
    EXPECT_STREQ("本線下り", g_rails[2].displayName);
}

TEST_F(ThreeStationMap, GrowKeepsRecordsAndRebuildsNames) {
    g_rails[0].length = 77;  // scratch record: not carried over
    const char* before = g_rails[3].displayName;
    ASSERT_NE(nullptr, before);
    // Text is kept rather than the pointer, because growth is free to replace the string.
    std::string beforeText = before;
    GrowRailTable(5);  // below the capacity: nothing happens
    EXPECT_EQ(11, g_railCapacity);
    EXPECT_EQ(77, g_rails[0].length);

    // The argument is the highest usable index, so 14 gives 15 records counting record 0.
    GrowRailTable(14);
    ASSERT_EQ(15, g_railCapacity);
    EXPECT_EQ(0, g_rails[0].length);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_NE(nullptr, g_rails[i].displayName) << i;
    }
    EXPECT_EQ(beforeText, g_rails[3].displayName);
    EXPECT_STREQ("東町", g_rails[1].shortName);
    EXPECT_EQ(7, g_rails[1].nextRail);
    EXPECT_EQ(4, g_rails[10].nextRail);
    for (int i = 11; i <= 14; ++i) {
        EXPECT_EQ(0, g_rails[i].length);
        EXPECT_STREQ("", g_rails[i].name);
        EXPECT_EQ(nullptr, g_rails[i].displayName);
    }
}

TEST_F(ThreeStationMap, CopyRailKeepsDestinationDisplayName) {
    // Each rail has its own display string. Taking over rail 1's pointer would leave two records
    // with one string to free.
    char* own = g_rails[7].displayName;
    std::string ownText = own;
    g_rails[1].aspect = 45;
    g_rails[1].standardStopTime = 30;
    g_rails[1].screenY2 = -9;
    CopyRail(&g_rails[7], &g_rails[1]);
    EXPECT_EQ(own, g_rails[7].displayName);
    EXPECT_EQ(ownText, g_rails[7].displayName);
    EXPECT_STREQ("東町", g_rails[7].shortName);
    EXPECT_STREQ("本線上り", g_rails[7].name);
    EXPECT_EQ(45, g_rails[7].aspect);
    EXPECT_EQ(30, g_rails[7].standardStopTime);
    EXPECT_EQ(-9, g_rails[7].screenY2);
    EXPECT_EQ(7, g_rails[7].nextRail);  // rail 1's link came along
    // A self-copy must not clear the destination before reading the source.
    CopyRail(&g_rails[7], &g_rails[7]);
    EXPECT_EQ(own, g_rails[7].displayName);
}

TEST(RailTable, AllocSizeZeroAndFree) {
    AllocRailTable(0);
    EXPECT_EQ(1, g_railCapacity);
    EXPECT_EQ(nullptr, g_rails[0].displayName);
    AllocRailTable(3);  // frees the first table
    EXPECT_EQ(4, g_railCapacity);
    g_railCount = 3;
    BuildRailDirectionNames();
    FreeRailTable();
    EXPECT_EQ(nullptr, g_rails);
    FreeRailTable();  // twice is harmless
    // A count left at 3 beside a null table would send later code to records that are gone.
    g_railCount = 0;
}

TEST(PRailTable, GrowCopyInit) {
    AllocPRailTable(1);
    g_pRailCount = 1;
    // The values are positional: electrification is the second (3), railB the fourth (6) and
    // routeLock the last (4), so reordering PRail's fields breaks the checks below.
    g_pRails[1] = PRail{1, 3, 5, 6, 1, 2, 4};
    GrowPRailTable(3);
    ASSERT_EQ(4, g_pRailCapacity);
    EXPECT_EQ(6, g_pRails[1].railB);
    EXPECT_EQ(4, g_pRails[1].routeLock);
    CopyPRail(&g_pRails[2], &g_pRails[1]);
    EXPECT_EQ(3, g_pRails[2].electrification);
    InitPRail(&g_pRails[1]);
    EXPECT_EQ(0, g_pRails[1].railA);
    EXPECT_EQ(0, g_pRails[1].routeLock);
    FreePRailTable();
    EXPECT_EQ(nullptr, g_pRails);
    g_pRailCount = 0;
}
