/*
 * Checks how the global station, row, jump and train tables are sized, copied and renumbered. A
 * request for n records makes n + 1 slots, and records in use are numbered from 1. The per-station
 * arrays inside stations and trains are as long as the station table, so replacing that table
 * resizes the trains' arrays too. Deleting a row moves the later rows down and lowers the row
 * numbers held by rails, station drawings, jumps, levers, buttons and points.
 */
#include "model/station.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/map_fixture.h"
#include "model/point.h"
#include "model/route_lever.h"
#include "model/train.h"

using maptest::ThreeStationMap;

namespace {

// Every per-station array of s with its first and last entries (capacity entries each).
void ExpectArraysSized(const Station& s, int capacity) {
    // plain and initial run in parallel, so an array added to one needs its start value at the
    // same place in the other. bestArrival and plannedArrival start at INT_MAX, the others at 0. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    const int* const plain[8] = {s.waiting,         s.share,          s.nextDiagram,
                                 s.bestArrival,     s.firstLegDiagram, s.plannedArrival,
                                 s.firstLegBoarding, s.travelTime};
    const int initial[8] = {0, 0, 0, INT_MAX, 0, INT_MAX, 0, 0};
    for (int a = 0; a < 8; ++a) {
        ASSERT_NE(nullptr, plain[a]) << a;
        for (int j = 0; j < capacity; ++j) ASSERT_EQ(initial[a], plain[a][j]) << a << " " << j;
    }
    for (int g = 0; g < kPassengerGroups; ++g) {
        ASSERT_NE(nullptr, s.groupWaiting[g]);
        ASSERT_NE(nullptr, s.plannedRoutes[g]);
        ASSERT_NE(nullptr, s.liveRoutes[g]);
        EXPECT_EQ(0, s.groupWaiting[g][capacity - 1]);
        EXPECT_EQ(0, s.plannedRoutes[g][capacity - 1].cost);
        EXPECT_EQ(0, s.liveRoutes[g][capacity - 1].prevStation);
    }
}

}  // namespace

TEST_F(ThreeStationMap, StationArraysFollowTheCapacity) {
    ASSERT_EQ(4, g_stationCapacity);
    for (int i = 0; i < g_stationCapacity; ++i) ExpectArraysSized(g_stations[i], 4);
    // A larger table means a new allocation; its records and arrays start afresh. The stations in
    // use keep arrays, now as long as the new table; the slots above them hold none.
    g_stations[1].waiting[3] = 9;
    AllocStationTable(9);
    ASSERT_EQ(10, g_stationCapacity);
    for (int i = 0; i <= g_stationCount; ++i) ExpectArraysSized(g_stations[i], 10);
    for (int i = g_stationCount + 1; i < g_stationCapacity; ++i) EXPECT_FALSE(HasStationArrays(g_stations[i])) << i;
    EXPECT_STREQ("", g_stations[1].name);
}

// A table far larger than its stations holds the arrays of the slots in use only: the memory
// follows the stations, not the square of the table.
TEST(StationTable, OnlyTheSlotsInUseHoldArrays) {
    // One entry costs 12 ints, the 8 plain arrays plus groupWaiting for four groups, and 8 route
    // entries, plannedRoutes and liveRoutes for the same four. Another per-station array would
    // change this figure.
    constexpr std::uint64_t kPerEntry = 12 * sizeof(int) + 8 * sizeof(PassengerRouteEntry);
    g_stationCount = 0;
    AllocStationTable(5000);
    EXPECT_TRUE(HasStationArrays(g_stations[0]));  // the scratch record
    EXPECT_EQ(StationArrayBytes(), 5001 * kPerEntry);
    for (int count : {2, 11}) {
        // Raising the count alone gives no arrays; UseStationSlots does that. The scratch record
        // is included, so a count of 2 means 3 x 5001 entries.
        g_stationCount = count;
        UseStationSlots(count);
        EXPECT_EQ(StationArrayBytes(), (count + 1) * 5001 * kPerEntry) << count;
    }
    for (int i = 1; i <= 11; ++i) ExpectArraysSized(g_stations[i], 5001);
    for (int i : {12, 13, 4999, 5000}) EXPECT_FALSE(HasStationArrays(g_stations[i])) << i;
    // A slot that has its arrays keeps their values; nothing happens outside the table.
    g_stations[2].waiting[4999] = 6;
    // Slot 2 already has its arrays and 5001 is one past the last index, so these three calls must
    // change neither the value nor the byte total.
    UseStationSlot(2);
    UseStationSlot(5001);
    UseStationSlot(-1);
    EXPECT_EQ(6, g_stations[2].waiting[4999]);
    EXPECT_EQ(StationArrayBytes(), 12 * 5001 * kPerEntry);
    FreeStationTable();
    EXPECT_EQ(StationArrayBytes(), 0u);
    g_stationCount = 0;
}

// surgeMark, pathMark and importTimeDisplay get values in src only to show that they are not
// carried over. The array pointers must not be copied either: two records would then share, and
// later release, the same arrays.
TEST_F(ThreeStationMap, CopyStationCopiesWordsAndTextsNotArrays) {
    Station& src = g_stations[1];
    src.passengerBase = 1;
    src.passengerParam2 = 10;
    src.waitingTotal = 11;
    src.generatedTotal = 12;
    src.alightedTotal = 13;
    src.surgeMark = 14;
    src.pathMark = 15;
    src.importTimeDisplay = 16;
    std::strcpy(src.letterName, "東");
    std::strcpy(src.melodyFile, "station.wav");
    src.waiting[2] = 5;
    Station& dst = g_stations[2];
    int* dstWaiting = dst.waiting;
    CopyStation(&dst, &src);
    EXPECT_EQ(1, dst.passengerBase);
    EXPECT_EQ(10, dst.passengerParam2);
    EXPECT_EQ(11, dst.waitingTotal);
    EXPECT_EQ(12, dst.generatedTotal);
    EXPECT_EQ(13, dst.alightedTotal);
    EXPECT_EQ(0, dst.surgeMark);
    EXPECT_EQ(0, dst.pathMark);
    EXPECT_EQ(0, dst.importTimeDisplay);
    EXPECT_STREQ("東", dst.letterName);
    EXPECT_STREQ("東町駅", dst.name);
    EXPECT_STREQ("station.wav", dst.melodyFile);
    EXPECT_EQ(dstWaiting, dst.waiting);  // each record keeps its own arrays
    EXPECT_EQ(0, dst.waiting[2]);
}

TEST(StationTable, SizeZeroAndInit) {
    // A request for 0 still makes slot 0, with arrays of length 1.
    AllocStationTable(0);
    ASSERT_EQ(1, g_stationCapacity);
    ExpectArraysSized(g_stations[0], 1);
    Station s;
    InitStation(&s);
    EXPECT_EQ(nullptr, s.waiting);
    EXPECT_EQ(nullptr, s.liveRoutes[3]);
    EXPECT_STREQ("", s.melodyFile);
    AllocStationArrays(&s, 3);
    AllocStationArrays(&s, 5);  // replaces the first set
    ExpectArraysSized(s, 5);
    // s is a local outside the station table, so its arrays have to be released here.
    FreeStationArrays(&s);
    EXPECT_EQ(nullptr, s.plannedRoutes[0]);
    FreeStationTable();
    EXPECT_EQ(nullptr, g_stations);
}

// A reference above the deleted row drops by one, and the rest stay. After row 1 is deleted, the
// rails' {1, 2, 3, 0} have become {1, 1, 2, 0}.
TEST_F(ThreeStationMap, DeleteRowRenumbersEveryReference) {
    AllocRowTable(3);
    g_rowCount = 3;
    for (int r = 1; r <= 3; ++r) g_rows[r] = Row{r * 10, r * 100, r, -r};
    AllocStationDrawTable(2);
    g_stationDrawCount = 2;
    AllocJumpTable(1);
    g_jumpCount = 1;
    const std::vector<int> refs = {1, 2, 3, 0};
    for (int k = 0; k < 4; ++k) g_rails[k + 1].row = refs[k];
    g_stationDraws[1].row = 3;
    g_stationDraws[2].row = 1;
    g_jumps[1].row1 = 2;
    g_jumps[1].row2 = 3;
    // The lambda must be captureless to fit the function pointer, and static locals can be used in
    // it without a capture.
    static int hookDeleted, hookLast;
    // The hook is global, so the registered one is kept and put back at the end; later tests would
    // otherwise call this test's lambda.
    auto* registered = g_renumberPointLabelRowsHook;
    g_renumberPointLabelRowsHook = [](int d, int l) { hookDeleted = d, hookLast = l; };

    DeleteRowAt(1);
    EXPECT_EQ(2, g_rowCount);
    EXPECT_EQ(20, g_rows[1].originX);
    EXPECT_EQ(30, g_rows[2].originX);
    EXPECT_EQ(1, g_rails[1].row);  // references to the deleted row are the caller's
    EXPECT_EQ(1, g_rails[2].row);
    EXPECT_EQ(2, g_rails[3].row);
    EXPECT_EQ(0, g_rails[4].row);
    EXPECT_EQ(2, g_stationDraws[1].row);
    EXPECT_EQ(1, g_stationDraws[2].row);
    EXPECT_EQ(1, g_jumps[1].row1);
    EXPECT_EQ(2, g_jumps[1].row2);
    // The hook gets the deleted row and the count from before the deletion, 3, not the 2 that
    // remain.
    EXPECT_EQ(1, hookDeleted);
    EXPECT_EQ(3, hookLast);

    hookDeleted = 0;
    DeleteRowAt(2);  // the last row: only the count falls
    EXPECT_EQ(1, g_rowCount);
    EXPECT_EQ(2, g_rails[3].row);
    EXPECT_EQ(0, hookDeleted);
    DeleteRowAt(1);
    DeleteRowAt(1);  // an empty table stays empty
    EXPECT_EQ(0, g_rowCount);
    g_renumberPointLabelRowsHook = registered;
}

TEST_F(ThreeStationMap, DeleteRowRenumbersLeversAndButtons) {
    AllocRowTable(3);
    g_rowCount = 3;
    AllocRouteLeverTable(3);
    g_routeLeverCount = 3;
    AllocRouteButtonTable(3);
    g_routeButtonCount = 3;
    // lever row, lever label row, button row -> after deleting row 2 of 3
    struct Case {
        int row, labelRow, buttonRow;
    };
    // Lever 2 shows both rules at once: its row 3 drops to 2, while its label row 2 names the
    // deleted row and stays.
    const Case before[4] = {{0, 0, 0}, {1, 3, 3}, {3, 2, 0}, {2, 1, 1}};
    const Case after[4] = {{0, 0, 0}, {1, 2, 2}, {2, 2, 0}, {2, 1, 1}};  // references to 2 are the caller's
    for (int k = 1; k <= 3; ++k) {
        g_routeLevers[k].row = before[k].row;
        g_routeLevers[k].labelRow = before[k].labelRow;
        g_routeButtons[k].row = before[k].buttonRow;
    }
    DeleteRowAt(2);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(after[k].row, g_routeLevers[k].row);
        EXPECT_EQ(after[k].labelRow, g_routeLevers[k].labelRow);
        EXPECT_EQ(after[k].buttonRow, g_routeButtons[k].row);
    }
    FreeRouteLeverTable();
    FreeRouteButtonTable();
    g_routeLeverCount = g_routeButtonCount = 0;
}

TEST_F(ThreeStationMap, DeleteRowRenumbersPointLabelRows) {
    AllocRowTable(3);
    g_rowCount = 3;
    AllocPointTable(3);
    g_pointCount = 3;
    for (int p = 1; p <= 3; ++p) g_points[p].labelRow = p;
    // Point 2 names the deleted row and keeps its 2; point 3 drops from 3 to 2.
    DeleteRowAt(2);
    EXPECT_EQ(1, g_points[1].labelRow);
    EXPECT_EQ(2, g_points[2].labelRow);
    EXPECT_EQ(2, g_points[3].labelRow);
    FreePointTable();
    g_pointCount = 0;
}

TEST_F(ThreeStationMap, TrainArraysFollowTheStationCapacity) {
    AllocTrainTable(2);
    g_trainCount = 2;
    EXPECT_EQ(g_stationCapacity, g_trains[1].stationSlots);
    g_trains[1].stationPassengers[3] = 7;
    AllocStationTable(9);  // a new station table: the trains' arrays follow it
    for (int t = 0; t < g_trainCapacity; ++t) {
        ASSERT_EQ(10, g_trains[t].stationSlots) << t;
        ASSERT_NE(nullptr, g_trains[t].groupRoutes[3]);
        g_trains[t].groupRoutes[3][9].cost = 1;  // the last entry exists
    }
    // Unlike the stations' arrays, a train's arrays keep their values through the resize.
    EXPECT_EQ(7, g_trains[1].stationPassengers[3]);
    GrowTrainTable(4);  // and new trains get the station capacity too
    EXPECT_EQ(10, g_trains[4].stationSlots);
    AllocStationTable(2);
    // The trains' arrays shrink with the station table as well: 2 + 1 = 3 slots.
    EXPECT_EQ(3, g_trains[4].stationSlots);
    FreeTrainTable();
    g_trainCount = 0;
}

TEST_F(ThreeStationMap, RowOffsetsAndPanelMode) {
    AllocRowTable(1);
    g_rowCount = 1;
    // An offset is origin plus shift: 100 + 5 = 105 and 200 - 7 = 193. It is 0 in panel mode 1,
    // for row 0, and for row 2, which lies above the count of 1.
    g_rows[1] = Row{100, 200, 5, -7};
    struct {
        int row, mode, dx, dy;
    } cases[] = {{1, 0, 105, 193}, {1, 1, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 0}, {1, 2, 105, 193}};
    for (auto c : cases) {
        g_panelMode = c.mode;
        EXPECT_EQ(c.dx, RowOffsetX(c.row)) << c.row << " " << c.mode;
        EXPECT_EQ(c.dy, RowOffsetY(c.row)) << c.row << " " << c.mode;
    }
}

TEST_F(ThreeStationMap, GrowRowAndJumpTablesKeepRecords) {
    AllocRowTable(1);
    g_rows[1] = Row{1, 2, 3, 4};
    GrowRowTable(4);
    ASSERT_EQ(5, g_rowCapacity);
    EXPECT_EQ(4, g_rows[1].shiftY);
    EXPECT_EQ(0, g_rows[4].originX);
    Row copy;
    CopyRow(&copy, &g_rows[1]);
    EXPECT_EQ(3, copy.shiftX);
    InitRow(&copy);
    EXPECT_EQ(0, copy.originX);

    AllocJumpTable(1);
    g_jumpCount = 1;
    Jump& j = g_jumps[1];
    // These values catch a field that GrowJumpTable or CopyJump fails to carry over.
    j.generated = 1;
    j.y2 = 8;
    j.screenY2 = 9;
    std::strcpy(j.name, "Ａ");
    std::strcpy(j.label, "Ａ");
    std::strcpy(j.reversedLabel, "Ａ逆");
    GrowJumpTable(3);
    ASSERT_EQ(4, g_jumpCapacity);
    const Jump& k = g_jumps[1];
    EXPECT_EQ(1, k.generated);
    EXPECT_EQ(8, k.y2);
    EXPECT_EQ(9, k.screenY2);
    EXPECT_STREQ("Ａ逆", k.reversedLabel);
    Jump c;
    CopyJump(&c, &k);
    EXPECT_STREQ("Ａ", c.name);
    EXPECT_EQ(9, c.screenY2);
    InitJump(&c);
    EXPECT_STREQ("", c.label);
    EXPECT_EQ(0, c.screenY2);

    AllocStationDrawTable(0);
    EXPECT_EQ(1, g_stationDrawCapacity);
    EXPECT_EQ(0, g_stationDraws[0].screenY2);
}
