// A three-station double-track line built in code, for the record table tests.
//
//   direction 1 (drawn left to right):  1 -> 7 -> 3 -> 9 -> 5
//   direction 2 (right to left):        6 -> 10 -> 4 -> 8 -> 2
//
// Station k (1..3) is target k: rails 2k-1 (direction 1) and 2k (direction 2) on PRail k, both
// stopping there. Rails 7..10 run between the stations on PRails 4 and 5.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "model/map_setting.h"
#include "model/rail.h"
#include "services/shell_settings.h"
#include "model/station.h"
#include "model/target.h"
#include "platform/text/cp932.h"

namespace maptest {

// Fills one record of g_rails, which must be allocated up to index i. Links, twin and PRail are
// left to Link and Pair. Target 0 makes a rail between stations, with no station and stop position
// 0.
inline void SetRail(int i, int dir, int target, int length, const char* shortName, const char* name) {
    Rail& r = g_rails[i];
    r.direction = dir;
    // The drawing direction follows from the order of the two ends: 0 to 100 for direction 1, 100
    // to 0 otherwise.
    r.drawX1 = dir == 1 ? 0 : 100;
    r.drawX2 = dir == 1 ? 100 : 0;
    r.target = target;
    r.station = target;
    r.length = length;
    r.stopPosition = target ? 100 : 0;
    plat::CopyText(r.shortName, sizeof r.shortName, shortName);
    plat::CopyText(r.name, sizeof r.name, name);
}

// Sets both ends together so that nextRail and prevRail agree. A second call for the same rail
// replaces its earlier link.
inline void Link(int from, int to) {
    g_rails[from].nextRail = to;
    g_rails[to].prevRail = from;
}

// Keeps three relations in step: the PRail's two rails, each rail's twin, and each rail's PRail.
// Needs both tables allocated.
inline void Pair(int p, int a, int b) {
    g_pRails[p].railA = a;
    g_pRails[p].railB = b;
    g_rails[a].twinRail = b;
    g_rails[b].twinRail = a;
    g_rails[a].pRail = p;
    g_rails[b].pRail = p;
}

inline void BuildThreeStationMap() {
    g_mapSetting = MapSetting{};
    g_mapSetting.RightDown = 1;
    g_mapSetting.ViewDirec = 1;
    g_englishUi = 0;
    g_wdiaMode = 0;

    // The argument is the highest index in use, as records count from 1 here. Allocation does not
    // replace setting the count, which follows separately.
    AllocRailTable(10);
    g_railCount = 10;
    const char* shortNames[3] = {"東町", "中町", "西町"};
    // For k = 2 this sets rails 3 and 4, both at target 2.
    for (int k = 1; k <= 3; ++k) {
        SetRail(2 * k - 1, 1, k, 200, shortNames[k - 1], "本線上り");
        SetRail(2 * k, 2, k, 200, shortNames[k - 1], "本線下り");
    }
    SetRail(7, 1, 0, 1000, "東中", "東町中町間");
    SetRail(8, 2, 0, 1000, "東中", "東町中町間");
    SetRail(9, 1, 0, 1000, "中西", "中町西町間");
    SetRail(10, 2, 0, 1000, "中西", "中町西町間");
    Link(1, 7), Link(7, 3), Link(3, 9), Link(9, 5);
    Link(6, 10), Link(10, 4), Link(4, 8), Link(8, 2);

    AllocPRailTable(5);
    g_pRailCount = 5;
    Pair(1, 1, 2), Pair(2, 3, 4), Pair(3, 5, 6), Pair(4, 7, 8), Pair(5, 9, 10);

    AllocTargetTable(3);
    g_targetCount = 3;
    AllocStationTable(3);
    g_stationCount = 3;
    UseStationSlots(g_stationCount);
    const char* names[3] = {"東町駅", "中町駅", "西町駅"};
    for (int k = 1; k <= 3; ++k) {
        Target& t = g_targets[k];
        // Keys 10, 20 and 30 differ from the indices 1 to 3, so code that confuses the two gets a
        // visibly different number.
        t.key = 10 * k;
        plat::CopyText(t.shortName, sizeof t.shortName, shortNames[k - 1]);
        plat::CopyText(t.name, sizeof t.name, names[k - 1]);
        Station& s = g_stations[k];
        s.scale = 2;
        plat::CopyText(s.shortName, sizeof s.shortName, shortNames[k - 1]);
        plat::CopyText(s.name, sizeof s.name, names[k - 1]);
    }
    BuildRailDirectionNames();
}

// Also frees the station drawing, row and jump tables, which BuildThreeStationMap does not
// allocate but a test may. The counts and modes are globals and would otherwise carry over into
// the next test.
inline void FreeMap() {
    FreeRailTable();
    FreePRailTable();
    FreeTargetTable();
    FreeStationTable();
    FreeStationDrawTable();
    FreeRowTable();
    FreeJumpTable();
    g_railCount = g_pRailCount = g_targetCount = g_stationCount = 0;
    g_stationDrawCount = g_rowCount = g_jumpCount = 0;
    g_mapSetting = MapSetting{};
    g_englishUi = 0;
    g_wdiaMode = 0;
    g_panelMode = 0;
}

// The map lives in globals, not in the fixture object, so it is rebuilt before each test and
// changes made by one test do not reach another.
class ThreeStationMap : public ::testing::Test {
protected:
    void SetUp() override { BuildThreeStationMap(); }
    void TearDown() override { FreeMap(); }
};

}  // namespace maptest
