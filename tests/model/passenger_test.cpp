#include "model/passenger.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/station.h"

namespace {

constexpr int H = 3600;

struct Point {
    int from, to, time, count;
};

class PassengerDemand : public ::testing::Test {
protected:
    void SetUp() override {
        AllocStationTable(5);
        g_stationCount = 4;
        UseStationSlots(g_stationCount);
        FreePassengerDemands();
        ResetPassengerDemands();
    }
    void TearDown() override {
        FreePassengerDemands();
        FreeStationTable();
        g_stationCount = 0;
    }
    static void Load(const std::vector<Point>& pts) {
        for (const Point& p : pts) AppendPassengerEntry(Passenger{p.from, p.to, p.time, p.count});
    }
    static std::vector<Point> Pair(int from, int to) {
        std::vector<Point> v;
        for (int i = 0; i < g_passengerDemandCount; ++i) {
            const Passenger& p = g_passengerDemands[i];
            if (p.fromStation == from && p.toStation == to) v.push_back({p.fromStation, p.toStation, p.time, p.count});
        }
        return v;
    }
    static int Share(int a, int b) { return g_stations[a].share[b]; }
};

bool operator==(const Point& a, const Point& b) {
    return a.from == b.from && a.to == b.to && a.time == b.time && a.count == b.count;
}
void PrintTo(const Point& p, std::ostream* os) { *os << "{" << p.from << "," << p.to << "," << p.time << "," << p.count << "}"; }

}  // namespace

TEST_F(PassengerDemand, ListStaysTerminatedAndRefusesBadPositions) {
    ASSERT_NE(nullptr, g_passengerDemands);
    EXPECT_EQ(0, g_passengerDemands[0].fromStation);
    Load({{1, 2, 0, 5}, {1, 2, 100, 6}});
    InsertPassengerEntryAt(3, Passenger{9, 9, 9, 9});  // past the end
    RemovePassengerEntryAt(2);
    RemovePassengerEntryAt(-1);
    ASSERT_EQ(2, g_passengerDemandCount);
    InsertPassengerEntryAt(0, Passenger{3, 1, 0, 7});
    ASSERT_EQ(3, g_passengerDemandCount);
    EXPECT_EQ(3, g_passengerDemands[0].fromStation);
    EXPECT_EQ(0, g_passengerDemands[3].fromStation);  // terminator
    RemovePassengerEntryAt(1);
    EXPECT_EQ((std::vector<Point>{{1, 2, 100, 6}}), Pair(1, 2));
}

TEST_F(PassengerDemand, SetDemandCreatesInsertsAndUpdates) {
    SetPassengerDemand(1, 2, 8 * H, 30);
    EXPECT_EQ((std::vector<Point>{{1, 2, 0, 0}, {1, 2, 8 * H, 30}, {1, 2, 28 * H, 0}}), Pair(1, 2));
    SetPassengerDemand(1, 2, 8 * H, 3);  // existing time: only the count changes
    SetPassengerDemand(1, 2, 6 * H, 10);  // between points: inserted in time order
    EXPECT_EQ((std::vector<Point>{{1, 2, 0, 0}, {1, 2, 6 * H, 10}, {1, 2, 8 * H, 3}, {1, 2, 28 * H, 0}}),
              Pair(1, 2));
    EXPECT_EQ(-1, FindPassengerInsertPoint(1, 2, 6 * H));
    EXPECT_EQ(-1, FindPassengerInsertPoint(1, 2, 29 * H));
    EXPECT_EQ(4, g_passengerDemandCount);
}

TEST_F(PassengerDemand, SetDemandAfterTheLastPointKeepsThePairInTimeOrder) {
    // The 28:00 point removed, a point set after the last one: the pair gets it and a new end,
    // not a second 0:00 point after 20:00.
    SetPassengerDemand(1, 2, 8 * H, 100);
    SetPassengerDemand(1, 2, 20 * H, 100);
    RemovePassengerDemand(1, 2, 28 * H);
    SetPassengerDemand(1, 2, 22 * H, 100);
    EXPECT_EQ((std::vector<Point>{{1, 2, 0, 0}, {1, 2, 8 * H, 100}, {1, 2, 20 * H, 100}, {1, 2, 22 * H, 100},
                                  {1, 2, 28 * H, 0}}),
              Pair(1, 2));
    // 0..8h rising to 100, 100 until 22h, falling to 0 at 28h: 400 + 1400 + 300
    EXPECT_EQ(2100, PassengerDemandBetween(1, 2, 0));
}

TEST_F(PassengerDemand, ANewPairsPointAtMidnightIsItsStart) {
    // One point at 0:00, so setting 0:00 again changes the curve.
    SetPassengerDemand(1, 3, 0, 100);
    EXPECT_EQ((std::vector<Point>{{1, 3, 0, 100}, {1, 3, 28 * H, 0}}), Pair(1, 3));
    SetPassengerDemand(1, 3, 0, 50);
    EXPECT_EQ((std::vector<Point>{{1, 3, 0, 50}, {1, 3, 28 * H, 0}}), Pair(1, 3));
    EXPECT_EQ(700, PassengerDemandBetween(1, 3, 0));  // 50 falling to 0 over 28 hours
}

TEST_F(PassengerDemand, ScaleTruncatesTowardZero) {
    Load({{1, 2, 0, 3}, {1, 2, H, -3}, {1, 2, 2 * H, 7}, {1, 3, 0, 3}});
    ScalePassengerDemand(1, 2, 0.5);
    EXPECT_EQ((std::vector<Point>{{1, 2, 0, 1}, {1, 2, H, -1}, {1, 2, 2 * H, 3}}), Pair(1, 2));
    EXPECT_EQ(3, Pair(1, 3)[0].count);  // other pairs untouched
}

TEST_F(PassengerDemand, DayIntegral) {
    struct Case {
        const char* name;
        std::vector<Point> pts;
        int a, b, share, expected;
    };
    const Case cases[] = {
        // (0,0) -> (8h,c) -> (28h,0): 4c + 10c
        {"triangle", {{1, 2, 0, 0}, {1, 2, 8 * H, 10}, {1, 2, 28 * H, 0}}, 1, 2, 0, 140},
        {"same station", {{1, 1, 0, 0}, {1, 1, 8 * H, 10}}, 1, 1, 1, 0},
        // a step truncates before the next is added: 7*1000/2 = 3500 -> 3500/3600 = 0, twice
        {"truncated per step", {{1, 2, 1000, 7}, {1, 2, 2000, 0}}, 1, 2, 0, 0},
        // rates whose products pass 32 bits
        {"64-bit steps", {{1, 2, 0, 1000000}, {1, 2, 28 * H, 1000000}}, 1, 2, 0, 28000000},
        {"no own curve, no share", {{1, 0, 0, 100}, {1, 0, 28 * H, 100}}, 1, 3, 0, 0},
        // only zero counts: the pair follows the general curve
        {"zero own curve", {{1, 3, 0, 0}, {1, 0, 0, 100}, {1, 0, 28 * H, 100}}, 1, 3, 1, 2800 * 250 / 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPassengerDemands();
        Load(c.pts);
        g_stations[1].share[3] = 250;
        EXPECT_EQ(c.expected, PassengerDemandBetween(c.a, c.b, c.share));
    }
}

TEST_F(PassengerDemand, SharesPerMille) {
    // 1 has a curve of its own to 2 only; 3 and 4 send 3e6 and 6e6 a day (x 1000 passes 32 bits).
    Load({{1, 2, 0, 100}, {1, 2, 28 * H, 100},
          {3, 1, 0, 3000000 / 28}, {3, 1, 28 * H, 3000000 / 28},
          {4, 0, 0, 6000000 / 28}, {4, 0, 28 * H, 6000000 / 28}});
    RebuildPassengerShares();
    EXPECT_EQ(1000, Share(1, 2));
    EXPECT_EQ(333, Share(1, 3));
    EXPECT_EQ(666, Share(1, 4));
    // Station 2 sends nothing: its shares follow what the others send.
    EXPECT_EQ(0, Share(2, 1));  // 2800 of 9002756
    EXPECT_EQ(333, Share(2, 3));
    // Only 3 sends, to 1: from 3 nobody else sends anything to share (rest 0 gives 1000).
    ResetPassengerDemands();
    Load({{3, 1, 0, 5}, {3, 1, H, 5}});
    RebuildPassengerShares();
    EXPECT_EQ(1000, Share(3, 1));
    EXPECT_EQ(1000, Share(3, 2));
    EXPECT_EQ(1000, Share(3, 4));
    EXPECT_EQ(1000, Share(1, 3));
    EXPECT_EQ(0, Share(1, 2));
}

TEST_F(PassengerDemand, RemoveMissingPointLeavesShares) {
    Load({{1, 2, 0, 100}, {1, 2, 28 * H, 100}});
    g_stations[1].share[3] = 777;
    RemovePassengerDemand(1, 2, 5);
    EXPECT_EQ(777, Share(1, 3));
    EXPECT_EQ(2, g_passengerDemandCount);
    RemovePassengerDemand(1, 2, 0);
    EXPECT_EQ(1, g_passengerDemandCount);
    EXPECT_NE(777, Share(1, 3));
}

TEST_F(PassengerDemand, SetTotal) {
    struct Case {
        const char* name;
        std::vector<Point> pts;
        int total;
        int expected;
    };
    const Case cases[] = {
        {"reachable", {{1, 2, 0, 0}, {1, 2, 8 * H, 10}, {1, 2, 28 * H, 0}}, 70, 70},
        // 14c can never be 15: ten rounds, then it gives up
        {"unreachable stops", {{1, 2, 0, 0}, {1, 2, 8 * H, 1}, {1, 2, 28 * H, 0}}, 15, 14},
        {"nothing to scale", {}, 100, 0},
        {"only zero points", {{1, 2, 0, 0}, {1, 2, 28 * H, 0}}, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPassengerDemands();
        Load(c.pts);
        SetPassengerDemandTotal(1, 2, c.total);
        EXPECT_EQ(c.expected, PassengerDemandBetween(1, 2, 1));
    }
}

TEST_F(PassengerDemand, SetTotalScalesOnlyThePairsOwnPoints) {
    // 1 -> 0 flat 100/h (2800 a day); 2 and 3 both receive shares of it; 1 -> 3 has zero points.
    const std::vector<Point> pts = {{1, 0, 0, 100},  {1, 0, 28 * H, 100}, {2, 3, 0, 10}, {2, 3, 28 * H, 10},
                                    {3, 2, 0, 10},   {3, 2, 28 * H, 10},  {1, 3, 0, 0},  {1, 3, 28 * H, 0}};
    Load(pts);
    RebuildPassengerShares();
    ASSERT_EQ(1400, PassengerDemandBetween(1, 2, 1));  // half of the general curve
    ASSERT_EQ(1400, PassengerDemandBetween(1, 3, 1));
    auto all = [] {
        std::vector<Point> v;
        for (int i = 0; i < g_passengerDemandCount; ++i) {
            const Passenger& p = g_passengerDemands[i];
            v.push_back({p.fromStation, p.toStation, p.time, p.count});
        }
        return v;
    };
    // Neither pair has a curve of its own: the list, and with it the figures, stay as they were.
    for (int to : {2, 3}) {
        SCOPED_TRACE(to);
        SetPassengerDemandTotal(1, to, 700);
        EXPECT_EQ(pts, all());
        EXPECT_EQ(1400, PassengerDemandBetween(1, to, 1));
        EXPECT_EQ(0, PassengerDemandBetween(1, to, 0));
    }
    // The general curve itself is the pair's own curve of (1, 0).
    SetPassengerDemandTotal(1, 0, 1400);
    EXPECT_EQ((std::vector<Point>{{1, 0, 0, 50}, {1, 0, 28 * H, 50}}), Pair(1, 0));
}

TEST_F(PassengerDemand, CopyAndPaste) {
    EXPECT_EQ(0, PastePassengerDemand(1, 2));  // nothing copied yet
    EXPECT_EQ(nullptr, g_passengerDemandClipboard);
    Load({{1, 2, 0, 0}, {1, 2, 5 * H, 40}, {1, 2, 28 * H, 0}, {3, 4, 0, 9}, {3, 4, 7 * H, 2}, {3, 4, 28 * H, 9}});
    EXPECT_EQ(0, PastePassengerDemand(3, 4));
    EXPECT_EQ(3, static_cast<int>(Pair(3, 4).size()));

    ASSERT_EQ(1, CopyPassengerDemand(1, 2));
    EXPECT_EQ(0, CopyPassengerDemand(2, 1));  // empty pair: clipboard kept
    ASSERT_EQ(1, PastePassengerDemand(3, 4));
    EXPECT_EQ((std::vector<Point>{{3, 4, 0, 0}, {3, 4, 5 * H, 40}, {3, 4, 28 * H, 0}}), Pair(3, 4));
    EXPECT_EQ(3, static_cast<int>(Pair(1, 2).size()));
    EXPECT_EQ(6, g_passengerDemandCount);
}
