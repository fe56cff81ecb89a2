#include "model/point.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/map_setting.h"
#include "model/rail.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/sys/message_box.h"
#include "services/message_list.h"

namespace {

// Rail 4 leads into rail 1; point 1 sends rail 1 on to rail 2 (position 0) or rail 3
// (position 1). Rails 2 and 3 continue to 5 and 6. Each rail has its own PRail.
class PointTest : public ::testing::Test {
protected:
    void SetUp() override {
        AllocRailTable(6);
        g_railCount = 6;
        AllocPRailTable(6);
        g_pRailCount = 6;
        for (int r = 1; r <= 6; ++r) g_rails[r].pRail = r;
        g_rails[4].nextRail = -1;
        g_rails[2].nextRail = 5;
        g_rails[5].prevRail = 2;
        g_rails[3].nextRail = 6;
        g_rails[6].prevRail = 3;

        AllocPointTable(3);
        g_pointCount = 3;
        Point& p = g_points[1];
        p.positions = 2;
        p.railCount = 3;
        p.rails[0] = 1;
        p.rails[1] = 2;
        p.rails[2] = 3;
        for (int q = 0; q < 2; ++q) {
            p.passable[0][q] = 1;
            p.prevLinks[0][q] = 4;
            p.nextLinks[1][q] = 5;
            p.nextLinks[2][q] = 6;
        }
        p.nextLinks[0][0] = 2;
        p.nextLinks[0][1] = 3;
        p.passable[1][0] = 1;
        p.prevLinks[1][0] = 1;
        p.prevLinks[1][1] = -1;
        p.passable[2][1] = 1;
        p.prevLinks[2][0] = -1;
        p.prevLinks[2][1] = 1;
    }
    void TearDown() override {
        FreePointTable();
        FreePRailTable();
        FreeRailTable();
        FreeTrainTable();
        FreeRowTable();
        g_pointCount = g_railCount = g_pRailCount = g_trainCount = g_rowCount = 0;
        delete g_messageList;
        g_messageList = nullptr;
    }

    static std::vector<int> Diagrams(int p) {
        std::vector<int> out;
        for (int i = 0; i + 1 < PointOrderLength(&g_points[p]); ++i) out.push_back(g_points[p].orderList[i].diagram);
        return out;
    }
    static void SetCursor(int p, int index) { g_points[p].orderCursor = g_points[p].orderList + index; }
};

TEST_F(PointTest, SetPositionRewiresBothDirections) {
    for (int q : {1, 0, 1}) {
        SCOPED_TRACE(q);
        SetPointPosition(1, q);
        EXPECT_EQ(q, g_points[1].position);
        EXPECT_EQ(q == 0 ? 2 : 3, g_rails[1].nextRail);
        EXPECT_EQ(1, g_rails[4].nextRail);  // the rail met points back
        EXPECT_EQ(q == 0 ? 1 : -1, g_rails[2].prevRail);
        EXPECT_EQ(q == 1 ? 1 : -1, g_rails[3].prevRail);
        EXPECT_EQ(q == 0 ? 1 : 0, g_pRails[2].open);
        EXPECT_EQ(q == 1 ? 1 : 0, g_pRails[3].open);
        for (int r = 1; r <= 6; ++r) {
            const Rail& rail = g_rails[r];
            if (rail.nextRail > 0) {
                EXPECT_EQ(r, g_rails[rail.nextRail].prevRail) << r;
            }
            if (rail.prevRail > 0) {
                EXPECT_EQ(r, g_rails[rail.prevRail].nextRail) << r;
            }
        }
    }
    // Indices that no table holds are passed over.
    g_points[1].nextLinks[1][0] = 99;
    SetPointPosition(1, 0);
    EXPECT_EQ(99, g_rails[2].nextRail);
    SetPointPosition(1, 25);
    EXPECT_EQ(0, g_points[1].position);
}

TEST_F(PointTest, SwitchingAndNormalPositionQueries) {
    struct Case {
        int rail;
        int switches;
        int entrySet;
    };
    const Case cases[] = {{4, 1, 0}, {1, 1, 1}, {2, 0, 1}, {3, 0, 0}, {5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rail);
        EXPECT_EQ(c.switches, PointSwitchesRail(1, c.rail));
        EXPECT_EQ(c.entrySet, PointPositionEntrySet(1, c.rail));
    }
    g_points[1].normalPosition = 1;
    EXPECT_EQ(0, PointPositionEntrySet(1, 2));
    EXPECT_EQ(1, PointPositionEntrySet(1, 3));
}

TEST_F(PointTest, KeysMustNotBePrefixesOfOneAnother) {
    struct Case {
        const char* existing;  // key of point 2
        int point;             // the point that gets the new key
        const char* key;
        int usable;
        const char* message;  // box text when refused
    };
    const Case cases[] = {
        {"ab", 1, "a", 0, "このポイントキーは、既に設定されているabと重複するため使用できません。\n"},
        {"a", 1, "ab", 0, "このポイントキーは、既に設定されているaと重複するため使用できません。\n"},
        // Typed keys are matched without regard to case, so keys are compared that way both
        // ways round, whichever was set first.
        {"AB", 1, "ab", 0, "このポイントキーは、既に設定されているため使用できません。\n"},
        {"ab", 1, "AB", 0, "このポイントキーは、既に設定されているため使用できません。\n"},
        {"AB", 1, "abc", 0, "このポイントキーは、既に設定されているABと重複するため使用できません。\n"},
        {"abc", 1, "AB", 0, "このポイントキーは、既に設定されているabcと重複するため使用できません。\n"},
        {"東", 1, "東口", 0, "このポイントキーは、既に設定されている東と重複するため使用できません。\n"},
        {"ab", 2, "ab", 1, nullptr},   // its own key
        {"ア", 1, "ャ", 1, nullptr},   // 0x83 0x41 and 0x83 0x61: trail bytes do not fold
        {"bc", 1, "ab", 1, nullptr},
        {"x", 1, "", 1, nullptr},      // no key at all
        {"", 1, "a", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::strcpy(g_points[2].key, c.existing);
        plat::ScriptedMessageBoxes boxes;
        int window = 0;
        EXPECT_EQ(c.usable, CheckPointKeyUnique(c.point, c.key, nullptr));
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(c.usable, CheckPointKeyUnique(c.point, c.key, &window));
        if (c.message) {
            ASSERT_EQ(1u, boxes.shown().size());
            EXPECT_EQ(c.message, boxes.shown()[0].text);
            EXPECT_EQ("ポイントキー設定エラー", boxes.shown()[0].caption);
        } else {
            EXPECT_TRUE(boxes.shown().empty());
        }
    }
}

TEST_F(PointTest, LongestKeyLength) {
    std::strcpy(g_points[1].key, "ab");
    std::strcpy(g_points[3].key, "東口x");
    UpdateMaxPointNameLength();
    EXPECT_EQ(5, g_maxPointNameLength);
}

TEST_F(PointTest, OrderListIsSortedGrowsAndKeepsFinishedEntries) {
    ASSERT_NE(nullptr, AllocPointOrderList(1, 1));  // room for one entry only
    const int times[] = {30, 10, 20, 50, 40};
    for (int i = 0; i < 5; ++i) InsertPointOrderEntry(1, times[i], 100 + i, times[i]);
    EXPECT_EQ((std::vector<int>{10, 20, 30, 40, 50}), Diagrams(1));
    EXPECT_EQ(6, PointOrderLength(&g_points[1]));

    // Two entries done: an earlier time goes to the cursor, never among them.
    SetCursor(1, 2);
    InsertPointOrderEntry(1, 5, 1, 5);
    EXPECT_EQ((std::vector<int>{10, 20, 5, 30, 40, 50}), Diagrams(1));
    EXPECT_EQ(2, PointOrderCursorIndex(&g_points[1]));
    InsertPointOrderEntry(1, 35, 1, 35);  // an equal time goes before the entry already there
    InsertPointOrderEntry(1, 36, 1, 35);
    EXPECT_EQ((std::vector<int>{10, 20, 5, 30, 36, 35, 40, 50}), Diagrams(1));

    RemoveDiagramOrderEntry(1, 10);  // before the cursor: the cursor moves back
    EXPECT_EQ(1, PointOrderCursorIndex(&g_points[1]));
    RemoveDiagramOrderEntry(1, 40);
    EXPECT_EQ(1, PointOrderCursorIndex(&g_points[1]));
    RemoveDiagramOrderEntry(1, 77);  // absent: nothing
    EXPECT_EQ((std::vector<int>{20, 5, 30, 36, 35, 50}), Diagrams(1));

    CompactPointOrderList(1, 0);
    EXPECT_EQ((std::vector<int>{5, 30, 36, 35, 50}), Diagrams(1));
    EXPECT_EQ(0, PointOrderCursorIndex(&g_points[1]));
    EXPECT_GE(g_points[1].orderCapacity, 6);
}

TEST_F(PointTest, MoveOpenAndRemoveKeepTheTerminator) {
    AllocPointOrderList(1, 4);
    for (int d = 1; d <= 4; ++d) InsertPointOrderEntry(1, d, 0, d * 10);
    MovePointOrderEntry(1, 0, 3);
    EXPECT_EQ((std::vector<int>{4, 1, 2, 3}), Diagrams(1));
    MovePointOrderEntry(1, 3, 0);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Diagrams(1));
    MovePointOrderEntry(1, 4, 0);  // the terminator never moves
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Diagrams(1));
    OpenPointOrderSlot(1, 1);
    EXPECT_EQ((std::vector<int>{1, 2, 2, 3, 4}), Diagrams(1));  // entry 1 now twice
    RemovePointOrderAt(1, 1);
    RemovePointOrderAt(1, 4);  // the terminator stays
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Diagrams(1));
    SetCursor(1, 4);
    RemovePointOrderAt(1, 3);
    EXPECT_EQ(3, PointOrderCursorIndex(&g_points[1]));  // kept on the terminator
}

// The first entry of diagram 0 ends a list wherever it lies (a full list has none); a cursor
// copied from another point stays where it is up to that terminator and goes back to it beyond.
TEST_F(PointTest, TheFirstTerminatorGivesTheLengthAndBoundsACopiedCursor) {
    constexpr int kCapacity = 11;
    const struct {
        int terminator;  // -1: none, the list is full
        int cursor;      // of the source point
        int length, copiedCursor;
    } cases[] = {
        {0, 0, 1, 0},   {0, 5, 1, 0},  {3, 2, 4, 2},   {3, 3, 4, 3},   {3, 4, 4, 3},
        {4, 9, 5, 4},   {7, 7, 8, 7},  {8, 10, 9, 8},  {10, 10, 11, 10}, {10, 4, 11, 4},
        {-1, 10, 11, 10}, {-1, 0, 11, 0},
    };
    AllocPointOrderList(2, kCapacity - 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.terminator) + " " + testing::PrintToString(c.cursor));
        AllocPointOrderList(1, kCapacity - 1);
        Point& dst = g_points[1];
        ASSERT_EQ(kCapacity, dst.orderCapacity);
        for (int i = 0; i < kCapacity; ++i) dst.orderList[i] = PointOrder{i == c.terminator ? 0 : 100 + i, 0, i};
        if (c.terminator >= 0 && c.terminator + 1 < kCapacity) dst.orderList[kCapacity - 1].diagram = 0;  // a second one
        EXPECT_EQ(c.length, PointOrderLength(&dst));
        g_points[2].orderCursor = g_points[2].orderList + c.cursor;
        CopyPointWords(&dst, &g_points[2]);
        EXPECT_EQ(c.copiedCursor, PointOrderCursorIndex(&dst));
        EXPECT_EQ(c.length, PointOrderLength(&dst));
    }
}

TEST_F(PointTest, CopiesHaveTheirOwnListsAndCursor) {
    AllocPointOrderList(1, 2);
    for (int d = 1; d <= 3; ++d) InsertPointOrderEntry(1, d, 0, d);
    SetCursor(1, 2);
    std::strcpy(g_points[1].key, "k");
    g_points[1].requestTrain[4] = 7;

    CopyPointOrderList(&g_points[2], &g_points[1]);
    CopyPoint(&g_points[2], &g_points[1]);
    ASSERT_NE(nullptr, g_points[2].orderList);
    EXPECT_NE(g_points[1].orderList, g_points[2].orderList);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Diagrams(2));
    EXPECT_EQ(g_points[2].orderList + 2, g_points[2].orderCursor);
    EXPECT_STREQ("k", g_points[2].key);
    EXPECT_EQ(7, g_points[2].requestTrain[4]);

    // A point without a list gives an empty one.
    CopyPointOrderList(&g_points[2], &g_points[3]);
    EXPECT_EQ(1, PointOrderLength(&g_points[2]));
    // Copying the record alone leaves dst's list pointer as it was.
    PointOrder* own = g_points[3].orderList;
    CopyPoint(&g_points[3], &g_points[1]);
    EXPECT_EQ(own, g_points[3].orderList);
    EXPECT_EQ(nullptr, g_points[3].orderCursor);

    InitPoint(&g_points[1]);
    EXPECT_STREQ("", g_points[1].key);
    EXPECT_EQ(1, PointOrderLength(&g_points[1]));
}

TEST_F(PointTest, RequestSlotsKeepTheirOrder) {
    AllocTrainTable(4);
    g_trainCount = 4;
    for (int t = 1; t <= 4; ++t) g_trains[t].diagram = 10 * t;
    AddPointRequest(1, 2, 3);
    AddPointRequest(1, 2, 2);  // already has a slot
    AddPointRequest(1, 3, 1);
    AddPointRequest(1, 4, 2);
    Point& p = g_points[1];
    EXPECT_EQ(2, p.requestTrain[0]);
    EXPECT_EQ(20, p.requestDiagram[0]);
    EXPECT_EQ(3, p.requestRail[0]);
    EXPECT_EQ(kRequestAsked, p.requestState[0]);
    EXPECT_EQ(3, p.requestTrain[1]);
    EXPECT_EQ(4, p.requestTrain[2]);
    EXPECT_EQ(kRequestFree, p.requestState[3]);

    p.slotSeen[1] = 0;
    p.slotSeen[2] = 1;
    p.requestState[2] = kRequestPassing;
    RemovePointRequest(1, 0);
    EXPECT_EQ(3, p.requestTrain[0]);
    EXPECT_EQ(4, p.requestTrain[1]);
    EXPECT_EQ(kRequestPassing, p.requestState[1]);
    EXPECT_EQ(1, p.slotSeen[1]);  // the mark moved with its slot
    EXPECT_EQ(0, p.requestTrain[4]);
    EXPECT_EQ(kRequestFree, p.requestState[4]);

    p.turnTrain = 4;
    p.holder = 4;
    p.holderCopy = 4;
    p.holderRail = 2;
    g_points[2].turnTrain = 3;
    AddPointRequest(2, 4, 1);
    RemoveTrainFromPoints(4);
    EXPECT_EQ(0, p.turnTrain);
    EXPECT_EQ(0, p.holder);
    EXPECT_EQ(0, p.holderCopy);
    EXPECT_EQ(0, p.holderRail);
    EXPECT_EQ(3, p.requestTrain[0]);
    EXPECT_EQ(kRequestFree, p.requestState[1]);
    EXPECT_EQ(kRequestFree, g_points[2].requestState[0]);
    EXPECT_EQ(3, g_points[2].turnTrain);
}

TEST_F(PointTest, PassOutOfOrderLetsTheSlotsDiagramGoNext) {
    g_messageList = new MessageList;
    AllocPointOrderList(1, 3);
    for (int d = 1; d <= 3; ++d) InsertPointOrderEntry(1, d, 0, d);
    Point& p = g_points[1];
    p.requestDiagram[0] = 3;
    p.requestState[0] = kRequestAsked;
    p.requestDiagram[1] = 1;
    p.requestState[1] = kRequestSet;
    p.requestDiagram[2] = 9;
    p.requestState[2] = kRequestAsked;

    plat::ScriptedMessageBoxes boxes;
    EXPECT_EQ(0, PassOutOfOrder(0, 1, 2));  // its diagram is not in the list
    EXPECT_EQ(1, PassOutOfOrder(0, 1, 1));  // not a pending request: nothing to do
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Diagrams(1));
    EXPECT_EQ(kRequestSet, p.requestState[1]);

    g_rails[2].claim = 4;  // a train claims the point
    EXPECT_EQ(1, PassOutOfOrder(0, 1, 0));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Diagrams(1));
    EXPECT_EQ(1u, boxes.beeps().size());
    EXPECT_STREQ("指定されたポイントは鎖錠中です。", g_messageList->GetMessage(0));

    g_rails[2].claim = 0;
    EXPECT_EQ(1, PassOutOfOrder(0, 1, 0));
    EXPECT_EQ((std::vector<int>{3, 1, 2}), Diagrams(1));
    EXPECT_EQ(kRequestAsked, p.requestState[1]);  // granted slots ask again
    EXPECT_EQ(0, PassOutOfOrder(1, 1, 0));        // not found from position 1 on
}

TEST_F(PointTest, DeletingARowMovesLabelRows) {
    AllocRowTable(3);
    g_rowCount = 3;
    for (int p = 1; p <= 3; ++p) g_points[p].labelRow = p;
    DeleteRowAt(2);
    EXPECT_EQ(1, g_points[1].labelRow);
    EXPECT_EQ(2, g_points[2].labelRow);
    EXPECT_EQ(2, g_points[3].labelRow);
}

// Diagrams over point 1. Rails 1..3 lie in the yard of target 7, whose platforms are rails 4
// and 5; rail 6 is plain track.
class PointOrderTest : public PointTest {
protected:
    void SetUp() override {
        PointTest::SetUp();
        for (int r = 1; r <= 3; ++r) {
            g_pRails[r].point = 1;
            g_rails[r].yardTarget = 7;
        }
        g_rails[4].target = 7;
        g_rails[5].target = 7;
        std::strcpy(g_rails[1].name, "1番分岐");
        AllocDiagramTable(3);
        g_diagramCount = 3;
        std::strcpy(g_dTypes[1].name, "普通");
        g_mapSetting = MapSetting{};
        AllocPointOrderList(1, 0);
    }
    void TearDown() override {
        FreeDiagramTable();
        g_diagramCount = 0;
        g_dTypes[1] = DType{};
        g_mapSetting = MapSetting{};
        FreeStopTimes();
        FreeAllVelocityEntries();
        PointTest::TearDown();
    }
    // Events as {rail, time, kind}; the End follows.
    static void SetEvents(int d, std::vector<DEvent> events) {
        Diagram& dg = g_diagrams[d];
        dg.direction = 1;
        dg.dType = 1;
        dg.velocity = 1;
        std::snprintf(dg.trainNumber, sizeof dg.trainNumber, "%dM", 100 + d);
        std::strcpy(dg.destText, "東駅");
        EnsureDEventList(&dg, static_cast<int>(events.size()) + 1);
        for (std::size_t i = 0; i < events.size(); ++i) dg.events[i] = events[i];
        dg.events[events.size()] = DEvent{events.back().rail, events.back().time, DEV_END};
    }
    static std::vector<std::vector<int>> Order() {
        std::vector<std::vector<int>> out;
        const Point& p = g_points[1];
        for (int i = 0; i + 1 < PointOrderLength(&p); ++i)
            out.push_back({p.orderList[i].diagram, p.orderList[i].rail, p.orderList[i].time});
        return out;
    }
};

TEST_F(PointOrderTest, BuildInsertsPassagesByTimeAndReportsMissingTimes) {
    g_messageList = new MessageList;
    SetEvents(1, {{4, 1000, DEV_DEPARTURE}, {1, 0, DEV_POINT_PASSAGE}, {2, 1060, DEV_POINT_BRANCH}, {5, 1200, DEV_ARRIVAL}});
    SetEvents(2, {{6, 400, DEV_DEPARTURE}, {1, 500, DEV_POINT_PASSAGE}, {3, 520, DEV_POINT_BRANCH}, {6, 600, DEV_PASS}});
    EXPECT_EQ(0, BuildPointOrders(1, 1));
    EXPECT_STREQ("101M（普通 東駅）のダイヤは1番分岐の通過時間が設定されていません。", g_messageList->GetMessage(0));
    EXPECT_EQ(1, BuildPointOrders(1, 2));
    EXPECT_EQ(1, BuildPointOrders(2, 2));  // no passage over point 2
    EXPECT_EQ((std::vector<std::vector<int>>{{2, 1, 500}, {2, 3, 520}, {1, 2, 1060}}), Order());
}

TEST_F(PointOrderTest, InsideAYardWithAreaOrderThePlatformTimeCounts) {
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 0, 5, 0, 0, 0, 40);
    SetEvents(1, {{4, 1000, DEV_DEPARTURE}, {1, 1010, DEV_POINT_PASSAGE}, {5, 1100, DEV_ARRIVAL}});
    SetEvents(2, {{6, 100, DEV_DEPARTURE}, {1, 150, DEV_POINT_PASSAGE}, {5, 2000, DEV_DEPARTURE}});
    SetEvents(3, {{6, 100, DEV_DEPARTURE}, {1, 150, DEV_POINT_PASSAGE}, {5, 2000, DEV_ARRIVAL}});
    struct Case {
        int useArea, areaOrder, diagram, expected;
    };
    const Case cases[] = {
        {0, 0, 1, 1010}, {1, 0, 1, 1010}, {0, 1, 1, 1010},
        {1, 1, 1, 1000},  // back to the platform it left
        {1, 1, 2, 1960},  // on to the platform it departs from, less the stop time there
        {1, 1, 3, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diagram * 100 + c.useArea * 10 + c.areaOrder);
        g_mapSetting.UseArea = c.useArea;
        g_mapSetting.AreaOrder = c.areaOrder;
        EXPECT_EQ(c.expected, PointPassTime(c.diagram, &g_diagrams[c.diagram].events[1]));
    }
    g_rails[1].yardTarget = 0;  // outside any yard: its own time
    EXPECT_EQ(150, PointPassTime(2, &g_diagrams[2].events[1]));
}

TEST_F(PointOrderTest, TrainsAndChainsAreAddedAndRemovedTogether) {
    SetEvents(1, {{4, 1000, DEV_DEPARTURE}, {1, 1010, DEV_POINT_PASSAGE}, {2, 0, DEV_POINT_BRANCH}, {5, 1100, DEV_ARRIVAL}});
    SetEvents(2, {{5, 1300, DEV_DEPARTURE}, {3, 1320, DEV_POINT_PASSAGE}, {6, 1400, DEV_ARRIVAL}});
    SetEvents(3, {{6, 50, DEV_DEPARTURE}, {1, 60, DEV_POINT_PASSAGE}, {6, 70, DEV_ARRIVAL}});
    g_diagrams[1].nextDiagram = 2;
    AllocTrainTable(1);
    g_trainCount = 1;
    g_trains[1].diagram = 1;
    g_trains[1].event = &g_diagrams[1].events[1];

    AddTrainToPointOrders(1);
    // The passage without a time takes the latest time seen before it on the walk (and, as an
    // equal time, goes before the entry already there).
    EXPECT_EQ((std::vector<std::vector<int>>{{1, 2, 1010}, {1, 1, 1010}, {2, 3, 1320}}), Order());
    RemoveChainFromPointOrders(1);
    EXPECT_TRUE(Order().empty());

    g_trains[1].event = &g_diagrams[1].events[2];  // past rail 1 already: nothing seen yet
    AddTrainToPointOrders(1);
    EXPECT_EQ((std::vector<std::vector<int>>{{1, 2, 0}, {2, 3, 1320}}), Order());
    AddDiagramToPointOrders(3, g_diagrams[3].events);
    EXPECT_EQ((std::vector<std::vector<int>>{{1, 2, 0}, {3, 1, 60}, {2, 3, 1320}}), Order());
    RemoveDiagramFromPointOrders(3, g_diagrams[3].events + 2);  // its passage lies before: kept
    EXPECT_EQ(3u, Order().size());
    RemoveDiagramFromPointOrders(3, g_diagrams[3].events);
    RemoveChainFromPointOrders(1);
    EXPECT_TRUE(Order().empty());

    g_diagrams[2].nextDiagram = 1;  // an operation in a circle still ends
    AddTrainToPointOrders(1);
    EXPECT_EQ(2u, Order().size());
    RemoveChainFromPointOrders(1);
    g_diagrams[2].nextDiagram = 0;

    // A train that has run its last diagram stands at its End: its passages lie behind it.
    g_trains[1].diagram = 2;
    g_trains[1].event = &g_diagrams[2].events[3];
    ASSERT_EQ(DEV_END, g_trains[1].event->kind);
    AddTrainToPointOrders(1);
    EXPECT_TRUE(Order().empty());
    AddDiagramToPointOrders(2, g_trains[1].event);
    EXPECT_TRUE(Order().empty());
}

TEST_F(PointOrderTest, MissingPassTimesComeFromTheLastStop) {
    StoreRequireTime(4, 1, DEV_POINT_PASSAGE, 1, 30);
    SetEvents(1, {{2, 0, DEV_POINT_PASSAGE}, {4, 1000, DEV_DEPARTURE}, {1, 0, DEV_POINT_PASSAGE}, {2, 0, DEV_PASS},
                  {3, 700, DEV_POINT_BRANCH}, {5, 0, DEV_ARRIVAL}});
    FillPointPassTimes();
    const int expected[6] = {0, 1000, 1030, 1000, 700, 0};  // nothing before the first stop
    for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], g_diagrams[1].events[i].time) << i;
}

// The orders of all points built in one go equal those built point by point and diagram by
// diagram (stopping after the first diagram that fails), with the same messages, list sizes and
// result. Rail 5 belongs to point 2 and rail 6 to point 3 here.
TEST_F(PointOrderTest, AllPointsAtOnceMatchPointByPoint) {
    struct Case {
        const char* name;
        std::vector<std::vector<DEvent>> events;  // diagrams 1..3
        std::vector<int> diagrams;
        int built;
        bool areaOrder = false;  // rails 1..3 take the time at the yard's platform (rail 4 or 5)
    };
    const DEvent dep{4, 100, DEV_DEPARTURE};
    const std::vector<Case> cases = {
        {"all timed, equal times across diagrams and points",
         {{dep, {1, 500, DEV_POINT_PASSAGE}, {5, 600, DEV_POINT_BRANCH}, {6, 700, DEV_POINT_PASSAGE}},
          {dep, {1, 500, DEV_POINT_PASSAGE}, {6, 700, DEV_POINT_PASSAGE}, {5, 400, DEV_POINT_PASSAGE}},
          {dep, {2, 500, DEV_POINT_BRANCH}, {1, 300, DEV_POINT_PASSAGE}, {6, 50, DEV_PASS}}},
         {1, 2, 3}, 1},
        {"a missing time in the second diagram stops the rest",
         {{dep, {1, 500, DEV_POINT_PASSAGE}, {5, 600, DEV_POINT_PASSAGE}},
          {dep, {1, 450, DEV_POINT_PASSAGE}, {2, 0, DEV_POINT_BRANCH}, {3, 480, DEV_POINT_BRANCH}, {6, 90, DEV_POINT_PASSAGE}},
          {dep, {1, 200, DEV_POINT_PASSAGE}, {5, 210, DEV_POINT_PASSAGE}}},
         {1, 2, 3}, 0},
        {"two missing times at a later point, earlier points complete",
         {{dep, {5, 0, DEV_POINT_PASSAGE}, {1, 500, DEV_POINT_PASSAGE}, {5, 0, DEV_POINT_BRANCH}},
          {dep, {1, 450, DEV_POINT_PASSAGE}, {5, 300, DEV_POINT_PASSAGE}, {6, 90, DEV_POINT_PASSAGE}},
          {dep, {1, 200, DEV_POINT_PASSAGE}, {6, 210, DEV_POINT_PASSAGE}}},
         {1, 2, 3}, 0},
        {"more passages than the list has room for, a diagram left out",
         {{dep, {1, 900, DEV_POINT_PASSAGE}, {2, 800, DEV_POINT_BRANCH}, {3, 900, DEV_POINT_BRANCH},
           {1, 100, DEV_POINT_PASSAGE}, {2, 900, DEV_POINT_BRANCH}, {3, 100, DEV_POINT_BRANCH}},
          {dep, {1, 0, DEV_POINT_PASSAGE}},
          {dep, {1, 900, DEV_POINT_PASSAGE}, {2, 100, DEV_POINT_PASSAGE}, {3, 500, DEV_POINT_BRANCH}, {6, 5, DEV_POINT_PASSAGE}}},
         {1, 3}, 1},
        {"area order, times from the platforms",
         {{{6, 50, DEV_DEPARTURE}, {1, 0, DEV_POINT_PASSAGE}, {5, 300, DEV_DEPARTURE}},
          {dep, {1, 150, DEV_POINT_PASSAGE}, {3, 160, DEV_POINT_BRANCH}, {6, 170, DEV_POINT_PASSAGE}},
          {{6, 50, DEV_DEPARTURE}, {2, 10, DEV_POINT_BRANCH}, {5, 400, DEV_ARRIVAL}}},
         {1, 2, 3}, 1, true},
    };
    g_pRails[5].point = 2;
    g_pRails[6].point = 3;
    struct Result {
        int built;
        std::vector<std::vector<int>> lists;  // per point: capacity, cursor, then diagram, rail, time per entry
        std::vector<std::string> messages;
    };
    auto take = [](int built) {
        Result r{built, {}, {}};
        for (int p = 1; p <= 3; ++p) {
            const Point& pt = g_points[p];
            std::vector<int> list{pt.orderCapacity, PointOrderCursorIndex(&pt)};
            for (int i = 0; i < pt.orderCapacity; ++i)
                list.insert(list.end(), {pt.orderList[i].diagram, pt.orderList[i].rail, pt.orderList[i].time});
            r.lists.push_back(list);
        }
        for (int i = 0; i < 8 && g_messageList->GetMessage(i)[0]; ++i) r.messages.push_back(g_messageList->GetMessage(i));
        return r;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int d = 1; d <= 3; ++d) SetEvents(d, c.events[static_cast<std::size_t>(d) - 1]);
        g_mapSetting.UseArea = g_mapSetting.AreaOrder = c.areaOrder ? 1 : 0;
        delete g_messageList;
        g_messageList = new MessageList;
        FreeAllPointOrderLists();
        bool built = true;
        for (int p = 1; p <= 3; ++p) {
            AllocPointOrderList(p, g_diagramCount);
            for (std::size_t k = 0; k < c.diagrams.size() && built; ++k)
                if (!BuildPointOrders(p, c.diagrams[k])) built = false;
        }
        const Result one = take(built ? 1 : 0);

        delete g_messageList;
        g_messageList = new MessageList;
        FreeAllPointOrderLists();
        std::vector<int> begun;
        const int all = BuildAllPointOrders(c.diagrams, [&](int p, int) {
            begun.push_back(p);
            AllocPointOrderList(p, g_diagramCount);
        });
        EXPECT_EQ((std::vector<int>{1, 2, 3}), begun);
        const Result many = take(all);
        EXPECT_EQ(c.built, one.built);
        EXPECT_EQ(one.built, many.built);
        EXPECT_EQ(one.lists, many.lists);
        EXPECT_EQ(one.messages, many.messages);
    }
}

// The passages inside a yard ask the stop time at its platform: building every point's order
// reads the stop times once, not once a passage, so stop times of other stations cost no more
// than one reading. The times equal the point-by-point build's.
TEST_F(PointOrderTest, BuildingAllOrdersReadsTheStopTimesOnce) {
    g_mapSetting.UseArea = g_mapSetting.AreaOrder = 1;
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 0, 5, 0, 0, 0, 40);
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 7, 0, 0, 1, 0, 25);  // by train type
    for (int d = 1; d <= 3; ++d)
        SetEvents(d, {{6, 100, DEV_DEPARTURE}, {1, 0, DEV_POINT_PASSAGE}, {2, 0, DEV_POINT_BRANCH},
                      {d == 2 ? 4 : 5, 2000 + d, DEV_DEPARTURE}});
    auto build = [] {
        FreeAllPointOrderLists();
        const std::uint64_t before = StopTimeEntriesRead();
        EXPECT_EQ(1, BuildAllPointOrders({1, 2, 3}, [](int p, int) { AllocPointOrderList(p, g_diagramCount); }));
        return StopTimeEntriesRead() - before;
    };
    SetStopTimeIndexCheck(true);
    const std::uint64_t few = build();
    const auto order = Order();
    // Rail 5's own entry (40), rail 4's through its track (25 for the type); equal times in
    // reverse order of insertion.
    EXPECT_EQ((std::vector<std::vector<int>>{{1, 2, 1961}, {1, 1, 1961}, {3, 2, 1963}, {3, 1, 1963}, {2, 2, 1977},
                                             {2, 1, 1977}}),
              order);
    const int others = 300;
    for (int k = 0; k < others; ++k)
        g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 100 + k, 0, 0, 0, 0, 30);
    SetStopTimeIndexCheck(false);
    const std::uint64_t many = build();
    EXPECT_EQ(order, Order());
    EXPECT_LE(many, few + others);
    SetStopTimeIndexCheck(true);
    build();
    EXPECT_EQ(order, Order());
    EXPECT_GT(StopTimeIndexCheckCounts().checked, 0);
    EXPECT_EQ(0, StopTimeIndexCheckCounts().misses);
    SetStopTimeIndexCheck(false);
}

TEST_F(PointOrderTest, RebuildKeepsOnlyPendingEntries) {
    for (int d = 1; d <= 3; ++d) InsertPointOrderEntry(1, d, 1, d * 10);
    SetCursor(1, 1);
    RebuildAllPointOrderLists();
    EXPECT_EQ((std::vector<std::vector<int>>{{2, 1, 20}, {3, 1, 30}}), Order());
    EXPECT_EQ(0, PointOrderCursorIndex(&g_points[1]));
    EXPECT_GE(g_points[1].orderCapacity, g_diagramCount + 1);
}

}  // namespace
