#include "model/target.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/diagram.h"
#include "model/map_fixture.h"

using maptest::ThreeStationMap;

TEST_F(ThreeStationMap, FindTargetByKey) {
    g_targets[3].key = 20;  // duplicate key: the first wins
    struct {
        int key, target;
    } cases[] = {{10, 1}, {20, 2}, {99, 0}, {0, 0}};
    g_targets[0].key = 99;  // record 0 is never found
    for (auto c : cases) EXPECT_EQ(c.target, FindTargetByKey(c.key)) << c.key;
}

TEST_F(ThreeStationMap, FindSiblingRailPrefersLaterRails) {
    EXPECT_EQ(0, FindSiblingRail(3));  // alone on its target in its direction
    EXPECT_EQ(0, FindSiblingRail(0));
    EXPECT_EQ(0, FindSiblingRail(11));
    // Rail 9 joins target 2 in direction 1, rail 1 too: from 3 the later one wins.
    g_rails[9].target = 2;
    g_rails[1].target = 2;
    EXPECT_EQ(9, FindSiblingRail(3));
    EXPECT_EQ(1, FindSiblingRail(9));  // wraps to the earlier rails
    g_rails[9].target = 0;
    EXPECT_EQ(1, FindSiblingRail(3));
}

TEST_F(ThreeStationMap, BuildPlatformsFromStoppingRails) {
    for (int t = 1; t <= 3; ++t) BuildPlatforms(t);
    for (int t = 1; t <= 3; ++t) {
        ASSERT_EQ(1, g_targets[t].platformCount) << t;
        const Platform& p = g_targets[t].platforms[0];
        EXPECT_EQ(2 * t - 1, p.railA);
        EXPECT_EQ(2 * t, p.railB);
        EXPECT_EQ(0, p.upOrder);
        EXPECT_EQ(0, p.downOrder);
        EXPECT_STREQ("1", p.shortName);
        EXPECT_STREQ("01番線", p.name);
    }
    EXPECT_EQ(&g_targets[2].platforms[0], FindPlatformOfRail(4));
    EXPECT_EQ(nullptr, FindPlatformOfRail(7));   // rail off any target
    EXPECT_EQ(nullptr, FindPlatformOfRail(0));
    EXPECT_EQ(nullptr, FindPlatformOfRail(42));  // beyond the table

    // Only the stop position of railB counts when railA has none, and the other way round.
    g_rails[3].stopPosition = 0;
    BuildPlatforms(2);
    EXPECT_EQ(1, g_targets[2].platformCount);
    g_rails[4].stopPosition = 0;
    BuildPlatforms(2);  // rebuilding frees the old array
    EXPECT_EQ(0, g_targets[2].platformCount);
    EXPECT_EQ(nullptr, g_targets[2].platforms);
}

TEST_F(ThreeStationMap, FillPlatformInWdiaModeRenamesRailsWithoutSplittingCharacters) {
    BuildPlatforms(1);
    g_wdiaMode = 1;
    FillPlatform(1, 0, 1, 2);
    EXPECT_STREQ("東町1", g_rails[1].shortName);
    EXPECT_STREQ("東町駅01番線", g_rails[2].name);

    // Texts that overfill the rail's fields are cut at a whole character.
    std::strcpy(g_targets[1].shortName, "abcdefghijklmnopqrs");  // 19 bytes
    ResizePlatforms(1, 12);
    FillPlatform(1, 11, 1, 2);  // "12" and "12番線": only "1" fits the short name
    EXPECT_STREQ("abcdefghijklmnopqrs1", g_rails[1].shortName);
    std::memset(g_targets[1].name, 'a', 250);
    g_targets[1].name[250] = '\0';
    FillPlatform(1, 11, 1, 2);
    EXPECT_EQ(std::string(250, 'a') + "12番", g_rails[2].name);  // 線 would need byte 256
    g_wdiaMode = 0;
}

TEST_F(ThreeStationMap, ResizeAndDeletePlatforms) {
    BuildPlatforms(1);
    ResizePlatforms(1, 3);
    ASSERT_EQ(3, g_targets[1].platformCount);
    EXPECT_EQ(1, g_targets[1].platforms[0].railA);  // kept
    EXPECT_EQ(0, g_targets[1].platforms[2].railA);  // initialised
    EXPECT_STREQ("", g_targets[1].platforms[2].name);
    FillPlatform(1, 1, 7, 8);
    FillPlatform(1, 2, 9, 10);
    DeletePlatformAt(1, 0);
    ASSERT_EQ(2, g_targets[1].platformCount);
    EXPECT_EQ(7, g_targets[1].platforms[0].railA);
    EXPECT_STREQ("02番線", g_targets[1].platforms[0].name);
    EXPECT_EQ(9, g_targets[1].platforms[1].railA);
    DeletePlatformAt(1, 5);  // no such platform
    EXPECT_EQ(2, g_targets[1].platformCount);
    ResizePlatforms(1, 1);
    EXPECT_EQ(7, g_targets[1].platforms[0].railA);
    DeletePlatformAt(1, 0);
    EXPECT_EQ(0, g_targets[1].platformCount);
    EXPECT_EQ(nullptr, g_targets[1].platforms);
}

TEST_F(ThreeStationMap, AddPlatformTrackCopiesTheLastCompleteTrack) {
    for (int t = 1; t <= 3; ++t) BuildPlatforms(t);
    g_rails[4].speedLimit = 45;
    AddPlatformTrack(2);
    ASSERT_EQ(12, g_railCount);
    ASSERT_EQ(6, g_pRailCount);
    const Rail& ra = g_rails[11];
    const Rail& rb = g_rails[12];
    EXPECT_EQ(2, ra.target);
    EXPECT_EQ(1, ra.direction);
    EXPECT_EQ(9, ra.nextRail);  // the template's links come along
    EXPECT_EQ(45, rb.speedLimit);
    EXPECT_EQ(100, ra.stopPosition);
    EXPECT_EQ(6, ra.pRail);
    EXPECT_EQ(6, rb.pRail);
    EXPECT_EQ(12, ra.twinRail);
    EXPECT_EQ(11, rb.twinRail);
    EXPECT_EQ(11, g_pRails[6].railA);
    EXPECT_EQ(12, g_pRails[6].railB);
    EXPECT_EQ(0, g_pRails[6].electrification);
    ASSERT_EQ(2, g_targets[2].platformCount);
    const Platform& p = g_targets[2].platforms[1];
    EXPECT_EQ(11, p.railA);
    EXPECT_EQ(12, p.railB);
    EXPECT_EQ(1, p.upOrder);
    EXPECT_STREQ("2", p.shortName);
    EXPECT_STREQ("02番線", p.name);
    EXPECT_STREQ("本線上り（上り）", ra.displayName);
    EXPECT_STREQ("本線下り（下り）", rb.displayName);
    EXPECT_NE(g_rails[3].displayName, ra.displayName);  // a name of its own
    EXPECT_EQ(&g_targets[2].platforms[1], FindPlatformOfRail(12));
}

TEST_F(ThreeStationMap, AddPlatformTrackWithoutTemplateCopiesEmptyRails) {
    g_rails[2].target = 0;  // target 1 has no complete pair now
    AddPlatformTrack(1);
    ASSERT_EQ(12, g_railCount);
    EXPECT_EQ(0, g_rails[11].target);
    EXPECT_EQ(0, g_rails[12].direction);
    EXPECT_EQ(100, g_rails[11].stopPosition);
    EXPECT_EQ(12, g_rails[11].twinRail);
    ASSERT_EQ(1, g_targets[1].platformCount);
    EXPECT_EQ(11, g_targets[1].platforms[0].railA);
    AddPlatformTrack(0);  // no such target: nothing
    AddPlatformTrack(4);
    EXPECT_EQ(12, g_railCount);
}

namespace {
std::vector<std::vector<int>> g_moves;
void RecordMove(int a, int sa, int b, int sb) { g_moves.push_back({a, sa, b, sb}); }
}  // namespace

TEST_F(ThreeStationMap, RemovePlatformTrackMovesEventsToSiblings) {
    BuildPlatforms(2);
    AddPlatformTrack(2);  // rails 11, 12 join target 2
    g_moves.clear();
    auto* registered = g_moveRailEventsHook;
    g_moveRailEventsHook = RecordMove;
    RemovePlatformTrack(2, 0);
    ASSERT_EQ(1u, g_moves.size());
    EXPECT_EQ((std::vector<int>{3, 11, 4, 12}), g_moves[0]);
    EXPECT_EQ(0, g_rails[3].target);
    EXPECT_EQ(0, g_rails[4].stopPosition);
    EXPECT_EQ(1, g_rails[3].direction);  // rails stay in the table
    ASSERT_EQ(1, g_targets[2].platformCount);
    EXPECT_EQ(11, g_targets[2].platforms[0].railA);

    RemovePlatformTrack(2, 0);  // no sibling left: events go to rail 0
    ASSERT_EQ(2u, g_moves.size());
    EXPECT_EQ((std::vector<int>{11, 0, 12, 0}), g_moves[1]);
    EXPECT_EQ(0, g_targets[2].platformCount);

    // A platform without a twin rail never names rail 0 as a rail to move from.
    ResizePlatforms(1, 1);
    g_targets[1].platforms[0].railA = 1;
    g_targets[1].platforms[0].railB = 0;
    RemovePlatformTrack(1, 0);
    ASSERT_EQ(3u, g_moves.size());
    EXPECT_EQ(1, g_moves[2][0]);
    EXPECT_EQ(-1, g_moves[2][2]);
    EXPECT_EQ(0, g_rails[0].target);
    g_moveRailEventsHook = registered;
}

TEST_F(ThreeStationMap, RemovePlatformTrackMovesDiagramEvents) {
    BuildPlatforms(2);
    AddPlatformTrack(2);  // rails 11 (direction 1) and 12 (direction 2) join target 2
    AllocDiagramTable(2);
    g_diagramCount = 2;
    const DEvent events[] = {{1, 100, DEV_DEPARTURE}, {3, 200, DEV_DEPARTURE}, {4, 250, DEV_PASS},
                             {5, 300, DEV_ARRIVAL},   {0, 0, DEV_END}};
    for (int d = 1; d <= 2; ++d) {
        g_diagrams[d].direction = 1;
        EnsureDEventList(&g_diagrams[d], 8);
        for (int k = 0; k < 5; ++k) g_diagrams[d].events[k] = events[k];
    }
    g_diagrams[2].direction = 0;  // a free slot is left alone
    RemovePlatformTrack(2, 0);
    const int moved[] = {1, 11, 12, 5, 0};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(moved[k], g_diagrams[1].events[k].rail) << k;
        EXPECT_EQ(events[k].rail, g_diagrams[2].events[k].rail) << k;
    }
    FreeDiagramTable();
    g_diagramCount = 0;
}

TEST_F(ThreeStationMap, GuessTrackNameFromRailShortNames) {
    // Each platform is one rail (railA or railB) with a short name; target 2's short name is 中町.
    struct Track {
        int dir;
        const char* shortName;
        int downOrder, upOrder;  // expected
        const char* name;        // expected
    };
    struct Case {
        int rightDown;
        std::vector<Track> tracks;
    } cases[] = {
        // 本線 comes before １番 in the list, whatever the platform order.
        {1, {{2, "中町１番", 1, 0, "１番"}, {2, "中町本線", 0, 0, "本線"}}},
        // Up words; an unmatched rail that begins with the target's short name takes the rest;
        // one that does not stays at the platform count.
        {1, {{1, "中町上本", 0, 0, "上本"}, {1, "中町ホーム", 0, 1, "ホーム"}, {1, "東中", 0, 3, ""}}},
        // Several matches renumber the track each time; the last word names it.
        {1, {{2, "下本線", 1, 0, "本線"}}},
        // With RightDown clear direction 1 is down.
        {0, {{1, "中町下副", 0, 0, "下副"}, {2, "中町上副", 0, 0, "上副"}}},
    };
    for (const Case& c : cases) {
        g_mapSetting.RightDown = c.rightDown;
        int n = static_cast<int>(c.tracks.size());
        ResizePlatforms(2, 0);
        ResizePlatforms(2, n);
        for (int i = 0; i < n; ++i) {
            int r = i + 1;
            g_rails[r].direction = c.tracks[i].dir;
            plat::CopyText(g_rails[r].shortName, sizeof g_rails[r].shortName, c.tracks[i].shortName);
            // Put the rail on railA for odd tracks and railB for even ones.
            (i % 2 ? g_targets[2].platforms[i].railA : g_targets[2].platforms[i].railB) = r;
        }
        GuessTrackName(2);
        for (int i = 0; i < n; ++i) {
            const Platform& p = g_targets[2].platforms[i];
            SCOPED_TRACE(c.tracks[i].shortName);
            EXPECT_EQ(c.tracks[i].downOrder, p.downOrder);
            EXPECT_EQ(c.tracks[i].upOrder, p.upOrder);
            EXPECT_STREQ(c.tracks[i].name, p.name);
            EXPECT_STREQ(c.tracks[i].name, p.shortName);
        }
    }
}

TEST_F(ThreeStationMap, GuessTrackNameUsesRailBWhenBothRailsShareTheDirection) {
    ResizePlatforms(2, 1);
    Platform& p = g_targets[2].platforms[0];
    p.railA = 3;
    p.railB = 9;
    g_rails[3].direction = g_rails[9].direction = 2;
    std::strcpy(g_rails[3].shortName, "中町本線");
    std::strcpy(g_rails[9].shortName, "中町電留");
    GuessTrackName(2);
    EXPECT_STREQ("電留", p.name);
    EXPECT_EQ(0, p.downOrder);
}
