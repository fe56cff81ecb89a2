/*
 * Exercises the global train table together with the unit, point, rail, station, series and
 * accident tables that refer to trains or units by number. Trains and units are numbered from 1,
 * and slot 0 is a spare record. Each test allocates the tables it needs, changes them by growing,
 * copying, deleting or refitting, then checks that records keep their contents and that stored
 * numbers still name the same train or unit. The fixture builds the station table first, because
 * the per-station arrays of a train take their length from the station capacity. All this state is
 * global, so the fixture resets it after each test.
 */
#include "model/train.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/accident.h"
#include "model/point.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/station.h"
#include "services/run_state.h"

namespace {

// Set to zero just before the hook is installed, so that the count covers only the deletion under
// test.
int g_recomputeCalls = 0;
void CountRecompute() { ++g_recomputeCalls; }

// Three stations; trains and units as each test needs.
class TrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Remembered so that TearDown can put back the hook that was registered before a test
        // installed CountRecompute.
        registeredHook_ = g_recomputeDiagramUnitsHook;
        AllocStationTable(3);
        g_stationCount = 3;
        // Must come before any AllocTrainTable, since the arrays of new trains are sized by the
        // station capacity.
        UseStationSlots(g_stationCount);
        g_simTime = 0;
    }
    // Runs for every test, including those that never allocated units, points or accident lists.
    // The rail table is not covered here; the test that allocates it frees it itself.
    void TearDown() override {
        FreeTrainTable();
        FreeUnitTable();
        FreePointTable();
        FreeAllAccidentLists();
        FreeStationTable();
        g_trainCount = g_unitCount = g_pointCount = g_stationCount = 0;
        g_accidentUnitCount = 0;
        g_recomputeDiagramUnitsHook = registeredHook_;
        g_simTime = 0;
    }
    void (*registeredHook_)() = nullptr;

    // Marks station k of train t with distinct values in every per-station array.
    static void Fill(Train& t, int k, int v) {
        t.stationPassengers[k] = v;
        // With v = 7, group 0 gets 8 passengers and cost 70, group 3 gets 11 and cost 73, so
        // swapped groups or stations show up.
        for (int g = 0; g < kPassengerGroups; ++g) {
            t.groupPassengers[g][k] = v + g + 1;
            t.groupRoutes[g][k].cost = v * 10 + g;
            t.groupRoutes[g][k].prevStation = k;
        }
    }
    static void ExpectFilled(const Train& t, int k, int v) {
        EXPECT_EQ(v, t.stationPassengers[k]);
        for (int g = 0; g < kPassengerGroups; ++g) {
            EXPECT_EQ(v + g + 1, t.groupPassengers[g][k]);
            EXPECT_EQ(v * 10 + g, t.groupRoutes[g][k].cost);
            EXPECT_EQ(k, t.groupRoutes[g][k].prevStation);
        }
    }
};

TEST_F(TrainTest, NewTrainStandsWithNormalOrderAtTheCurrentClock) {
    // Set before the allocation, because a new train takes its stateTime and stopTime from the
    // clock at that moment.
    g_simTime = 36000;
    AllocTrainTable(2);
    // Asking for 2 trains gives 3 records: slot 0 and trains 1 and 2. Slot 0 is initialised like
    // the others, so the loop starts there.
    ASSERT_EQ(3, g_trainCapacity);
    for (int i = 0; i < g_trainCapacity; ++i) {
        SCOPED_TRACE(i);
        const Train& t = g_trains[i];
        EXPECT_EQ(5, t.state);
        EXPECT_EQ(1, t.order);
        EXPECT_EQ(1, t.cabSpeedValid);
        EXPECT_EQ(36000, t.stateTime);
        EXPECT_EQ(36000, t.stopTime);
        EXPECT_EQ(0, t.diagram);
        EXPECT_STREQ("", t.name);
        EXPECT_EQ(nullptr, t.event);
        // Arrays follow the station capacity and start empty.
        ASSERT_EQ(g_stationCapacity, t.stationSlots);
        for (int k = 0; k < t.stationSlots; ++k) {
            EXPECT_EQ(0, t.stationPassengers[k]);
            for (int g = 0; g < kPassengerGroups; ++g) {
                EXPECT_EQ(0, t.groupPassengers[g][k]);
                EXPECT_EQ(0, t.groupRoutes[g][k].cost);
            }
        }
    }
    // Re-initialising a live record keeps its arrays and empties them.
    Train& t = g_trains[1];
    // Kept to show that InitTrain clears the existing arrays in place instead of allocating new
    // ones.
    int* arrays = t.stationPassengers;
    Fill(t, 2, 7);
    t.state = 15;
    InitTrain(&t);
    EXPECT_EQ(arrays, t.stationPassengers);
    EXPECT_EQ(0, t.stationPassengers[2]);
    // Fill had set this cost to 7 * 10 + 3 = 73.
    EXPECT_EQ(0, t.groupRoutes[3][2].cost);
    EXPECT_EQ(5, t.state);
}

TEST_F(TrainTest, GrowKeepsEveryTrainsPassengers) {
    AllocTrainTable(2);
    g_trainCount = 2;
    for (int i = 1; i <= 2; ++i) {
        std::snprintf(g_trains[i].name, sizeof g_trains[i].name, "列車%d", i);
        std::strcpy(g_trains[i].warningText, "注意");
        g_trains[i].reserved2 = 9;
        // Train 2 at station 3 gets 203, for example, so passengers that ended up with another
        // train or station would not match.
        for (int k = 1; k <= 3; ++k) Fill(g_trains[i], k, 100 * i + k);
    }
    // A marker in slot 0. It survives a call that changes nothing, but a real growth carries over
    // only the numbered trains and leaves slot 0 at its initial values.
    g_trains[0].delay = 55;
    GrowTrainTable(1);  // below the capacity: nothing changes
    EXPECT_EQ(3, g_trainCapacity);
    EXPECT_EQ(55, g_trains[0].delay);
    GrowTrainTable(6);
    ASSERT_EQ(7, g_trainCapacity);
    EXPECT_EQ(0, g_trains[0].delay);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(i == 1 ? "列車1" : "列車2", g_trains[i].name);
        EXPECT_STREQ("注意", g_trains[i].warningText);
        EXPECT_EQ(9, g_trains[i].reserved2);
        for (int k = 1; k <= 3; ++k) ExpectFilled(g_trains[i], k, 100 * i + k);
    }
    // Slots 3 to 6 are the added ones; they must be initialised and own arrays of their own.
    for (int i = 3; i < 7; ++i) {
        EXPECT_EQ(5, g_trains[i].state);
        ASSERT_NE(nullptr, g_trains[i].stationPassengers);
        EXPECT_EQ(0, g_trains[i].stationPassengers[1]);
    }
}

TEST_F(TrainTest, CopyIsDeepAndLeavesTheWarningAlone) {
    AllocTrainTable(2);
    Train& src = g_trains[1];
    Train& dst = g_trains[2];
    src.diagram = 4;
    src.headRail = 12;
    src.accelScaleNumerator = 3;
    src.curveResistance = 1.5;
    src.reserved3[5] = 8;
    // CopyTrain skips this field as it skips warningText, so the target keeps its 0.
    src.reserved2 = 77;
    std::strcpy(src.displayName, "編成A");
    std::strcpy(src.warningText, "src");
    std::strcpy(dst.warningText, "dst");
    // Station 0 is filled too, so that the check further down can tell that the copy starts at
    // station 1.
    for (int k = 0; k <= 3; ++k) Fill(src, k, 10 + k);
    int* dstArray = dst.stationPassengers;

    CopyTrain(&dst, &src);
    EXPECT_EQ(4, dst.diagram);
    EXPECT_EQ(12, dst.headRail);
    EXPECT_EQ(3, dst.accelScaleNumerator);
    EXPECT_DOUBLE_EQ(1.5, dst.curveResistance);
    EXPECT_EQ(8, dst.reserved3[5]);
    EXPECT_STREQ("編成A", dst.displayName);
    EXPECT_STREQ("dst", dst.warningText);
    EXPECT_EQ(0, dst.reserved2);
    EXPECT_EQ(dstArray, dst.stationPassengers);  // its own arrays, not src's
    for (int k = 1; k <= 3; ++k) ExpectFilled(dst, k, 10 + k);
    EXPECT_EQ(0, dst.stationPassengers[0]);  // only the stations are copied
    // A write to the source after the copy must not reach the target, which still holds 10 + 1 =
    // 11.
    src.stationPassengers[1] = -1;
    EXPECT_EQ(11, dst.stationPassengers[1]);
}

TEST_F(TrainTest, CopyBetweenArraysOfDifferentSizesStaysInsideBoth) {
    // These records live outside the train table, so their arrays are allocated and freed by hand
    // here.
    Train small{};
    Train large{};
    AllocTrainStationArrays(&small, 1);  // entries 0..1
    AllocTrainStationArrays(&large, 3);  // entries 0..3
    for (int k = 1; k <= 3; ++k) Fill(large, k, k);
    // Only entry 1 exists on both sides. Copying up to the source's length would write entries 2
    // and 3 past the end of small's arrays.
    CopyTrain(&small, &large);
    EXPECT_EQ(1, small.stationPassengers[1]);
    CopyTrain(&large, &small);
    EXPECT_EQ(1, large.stationPassengers[1]);
    EXPECT_EQ(2, large.stationPassengers[2]);  // beyond small's arrays: untouched
    Train none{};
    CopyTrain(&none, &large);  // without arrays only the fields are copied
    EXPECT_EQ(nullptr, none.stationPassengers);
    FreeTrainStationArrays(&small);
    FreeTrainStationArrays(&large);
}

TEST_F(TrainTest, DeletingATrainRenumbersUnitsAndPointRequests) {
    AllocTrainTable(5);
    g_trainCount = 5;
    AllocUnitTable(6);
    g_unitCount = 6;
    AllocPointTable(1);
    g_pointCount = 1;
    for (int i = 1; i <= 5; ++i) {
        // headRail serves as an identity tag: divided by 10 it gives the number the train had
        // before the deletion, which is also the value passed to Fill.
        g_trains[i].headRail = 10 * i;
        Fill(g_trains[i], 1, i);
    }
    // Entry 0 is unused. Unit 3 belongs to the train to be deleted, and units 5 and 6 share train
    // 5, so one renumbering must reach several units.
    const int unitTrain[7] = {0, 1, 2, 3, 4, 5, 5};
    for (int u = 1; u <= 6; ++u) g_units[u].train = unitTrain[u];
    for (int s = 0; s < 4; ++s) {
        g_points[1].requestTrain[s] = s + 2;  // trains 2, 3, 4, 5
        g_points[1].requestState[s] = kRequestAsked;
    }
    g_recomputeCalls = 0;
    g_recomputeDiagramUnitsHook = CountRecompute;

    DeleteTrainAt(3);
    ASSERT_EQ(4, g_trainCount);
    const int railAfter[5] = {0, 10, 20, 40, 50};
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(railAfter[i], g_trains[i].headRail);
        // New train 3 has headRail 40, so its arrays must hold the values of old train 4: the
        // arrays move along with the record.
        ExpectFilled(g_trains[i], 1, railAfter[i] / 10);
    }
    const int unitAfter[7] = {0, 1, 2, 0, 3, 4, 4};  // the units of 3 itself belong to none
    for (int u = 1; u <= 6; ++u) EXPECT_EQ(unitAfter[u], g_units[u].train) << u;
    // The request of 3 itself goes; the ones after it move up in their order.
    const int slotAfter[5] = {2, 3, 4, 0, 0};
    // Old requests 2, 3, 4, 5 lose the 3, and 4 and 5 become 3 and 4, which gives 2, 3, 4. The
    // fifth slot was never used and stays 0.
    for (int s = 0; s < 5; ++s) EXPECT_EQ(slotAfter[s], g_points[1].requestTrain[s]) << s;
    EXPECT_EQ(kRequestAsked, g_points[1].requestState[2]);
    EXPECT_EQ(kRequestFree, g_points[1].requestState[3]);
    EXPECT_EQ(1, g_recomputeCalls);
    // The slot left behind is a fresh train with its own arrays.
    EXPECT_EQ(5, g_trains[5].state);
    EXPECT_EQ(0, g_trains[5].headRail);
    ASSERT_NE(nullptr, g_trains[5].stationPassengers);
    // If records were shifted without giving the vacated slot new arrays, two trains would share
    // one allocation and it would be freed twice.
    EXPECT_NE(g_trains[4].stationPassengers, g_trains[5].stationPassengers);

    DeleteTrainAt(4);  // the last one: only the count drops
    EXPECT_EQ(3, g_trainCount);
    // This is old train 5. Nothing has to move up, so its record stays as it was beyond the count.
    EXPECT_EQ(50, g_trains[4].headRail);
}

// The run-time marks of points and rails that name trains follow the renumbering; a mark of the
// deleted train itself names none rather than the train that moves into its place.
TEST_F(TrainTest, DeletingATrainRenumbersTheTrainMarksOfPointsAndRails) {
    AllocTrainTable(5);
    g_trainCount = 5;
    struct Case {
        int before, after;
    };
    // Deleting train 3 leaves lower numbers alone, clears 3 and lowers higher ones by one. Signed
    // marks keep their sign, so -5 becomes -4.
    const Case cases[] = {{2, 2}, {3, 0}, {4, 3}, {5, 4}, {-2, -2}, {-3, 0}, {-5, -4}, {0, 0}};
    const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
    AllocPointTable(n);
    g_pointCount = n;
    AllocRailTable(n);
    g_railCount = n;
    for (int k = 0; k < n; ++k) {
        // Only the rail claims carry a sign. previousClaim gets the opposite sign of claim, so
        // each case tests both signs; the other marks take the plain number.
        const int v = cases[k].before, a = v < 0 ? -v : v;
        Rail& r = g_rails[k + 1];
        r.claim = v;
        r.previousClaim = -v;
        r.occupant = a;
        Point& p = g_points[k + 1];
        p.claimant = p.occupant = p.occupant1 = p.occupant2 = a;
        p.holder = p.holderCopy = p.turnTrain = a;
        p.holderRail = 7;
    }

    DeleteTrainAt(3);
    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(cases[k].before);
        const int v = cases[k].after, a = v < 0 ? -v : v;
        const Rail& r = g_rails[k + 1];
        EXPECT_EQ(v, r.claim);
        EXPECT_EQ(-v, r.previousClaim);
        EXPECT_EQ(a, r.occupant);
        const Point& p = g_points[k + 1];
        for (int x : {p.claimant, p.occupant, p.occupant1, p.occupant2, p.holder, p.holderCopy, p.turnTrain})
            EXPECT_EQ(a, x);
        // holderRail is cleared together with a holder that was the deleted train. Where the
        // holder was 0 from the start, nothing is cleared and the 7 stays.
        EXPECT_EQ(a == 0 && cases[k].before != 0 ? 0 : 7, p.holderRail);
    }
    FreeRailTable();
    g_railCount = 0;
}

TEST_F(TrainTest, TrainArraysFollowANewStationCapacity) {
    AllocTrainTable(2);
    g_trainCount = 2;
    Fill(g_trains[2], 3, 33);
    FreeStationTable();
    AllocStationTable(6);
    g_stationCount = 6;
    UseStationSlots(g_stationCount);
    // Has to follow every change of the station capacity; until then the trains still have arrays
    // of the old length.
    FitTrainStationArrays();
    for (int i = 0; i < g_trainCapacity; ++i) EXPECT_EQ(g_stationCapacity, g_trains[i].stationSlots) << i;
    ExpectFilled(g_trains[2], 3, 33);
    g_trains[2].stationPassengers[6] = 6;  // the new stations have room
    g_trains[2].stationPassengers[2] = 22;
    FreeStationTable();
    AllocStationTable(2);
    g_stationCount = 2;
    UseStationSlots(g_stationCount);
    FitTrainStationArrays();
    // Two stations need entries 0 to 2. The arrays shrink, and the value of station 2, which still
    // exists, is kept.
    EXPECT_EQ(3, g_trains[2].stationSlots);
    EXPECT_EQ(22, g_trains[2].stationPassengers[2]);
}

TEST_F(TrainTest, UnitsKeepTheirRunRecordsThroughGrowthAndDeletion) {
    AllocUnitTable(3);
    g_unitCount = 3;
    for (int u = 1; u <= 3; ++u) {
        std::snprintf(g_units[u].name, sizeof g_units[u].name, "U%d", u);
        g_units[u].runBuffer = new RunRecord[kRunBufferRecords]();
        g_units[u].runBuffer[0].rail = u;
        // runWrite points into the unit's own buffer, so it remains valid only if the buffer
        // itself is handed on rather than reallocated.
        g_units[u].runWrite = g_units[u].runBuffer + u;
    }
    // Units 1 and 3 form train 1; unit 2 stands alone.
    g_units[1].nextUnit = 3;
    g_units[3].prevUnit = 1;
    RunRecord* buffer3 = g_units[3].runBuffer;

    GrowUnitTable(5);
    ASSERT_EQ(6, g_unitCapacity);
    EXPECT_EQ(buffer3, g_units[3].runBuffer);
    EXPECT_EQ(buffer3 + 3, g_units[3].runWrite);
    EXPECT_STREQ("U3", g_units[3].name);
    EXPECT_EQ(nullptr, g_units[4].runBuffer);

    Unit copy{};
    CopyUnit(&copy, &g_units[2]);
    EXPECT_STREQ("U2", copy.name);
    EXPECT_EQ(nullptr, copy.runBuffer);  // the buffer is never shared

    AllocTrainTable(1);
    g_trainCount = 1;
    // Refers to unit 3 by number, as the links above do; after unit 2 is deleted all of them have
    // to say 2.
    g_trains[1].firstUnit = 3;
    // Planned vehicle failures of unit 3 and of unit 2, the one deleted.
    AllocAccidentTargetList(g_accidentUnits, g_accidentUnitCapacity, 2);
    g_accidentUnitCount = 2;
    g_accidentUnits[1].unit = 3;
    g_accidentUnits[2].unit = 2;
    g_recomputeCalls = 0;
    g_recomputeDiagramUnitsHook = CountRecompute;

    DeleteUnitAt(2);
    ASSERT_EQ(2, g_unitCount);
    EXPECT_EQ(1, g_recomputeCalls);  // the diagrams' units follow
    EXPECT_STREQ("U3", g_units[2].name);
    EXPECT_EQ(buffer3, g_units[2].runBuffer);
    EXPECT_EQ(3, g_units[2].runBuffer[0].rail);
    // The buffer moved to slot 2 with its unit. The vacated slot must let go of it, or two units
    // would own the same memory.
    EXPECT_EQ(nullptr, g_units[3].runBuffer);
    EXPECT_EQ(2, g_units[1].nextUnit);
    EXPECT_EQ(1, g_units[2].prevUnit);
    EXPECT_EQ(2, g_trains[1].firstUnit);
    EXPECT_EQ(2, g_accidentUnits[1].unit);
    EXPECT_EQ(0, g_accidentUnits[2].unit);  // not passed on to unit 3, now number 2
}

TEST_F(TrainTest, FreeingSeriesTablesLeavesNoTrainPointingAtThem) {
    AllocTrainTable(1);
    g_trainCount = 1;
    g_series[2].accelerationTable = new SeriesPair[2]{{10, 20}, {0, 0}};
    g_series[2].curveLimitTable = new SeriesPair[1]{{0, 0}};
    // The train only borrows the tables; the series owns them. Freeing them must therefore clear
    // the train's pointers as well, or they would dangle.
    g_trains[1].accelTable = g_series[2].accelerationTable;
    g_trains[1].curveLimitTable = g_series[2].curveLimitTable;
    FreeAllSeriesTables();
    EXPECT_EQ(nullptr, g_series[2].accelerationTable);
    EXPECT_EQ(nullptr, g_series[2].curveLimitTable);
    EXPECT_EQ(nullptr, g_trains[1].accelTable);
    EXPECT_EQ(nullptr, g_trains[1].curveLimitTable);
}

}  // namespace
