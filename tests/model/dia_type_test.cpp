#include "model/dia_type.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "dia_fixture.h"

using namespace diatest;

namespace {

class RunningTimes : public DiaTest {};
class StopTimes : public DiaTest {};
class TypeTables : public DiaTest {};

std::vector<StopTime> Entries(const StopTime* list) {
    return std::vector<StopTime>(list, list + StopTimeListLength(list));
}

// A type's array as it stands: from, to, seconds and kind of every entry up to and including the
// terminator.
std::vector<int> RequireArray(int v) {
    const Velocity& vel = g_velocities[v];
    std::vector<int> out;
    for (int i = 0; vel.requireTimes && i < vel.requireTimeCapacity; ++i) {
        const RequireTime& r = vel.requireTimes[i];
        out.insert(out.end(), {r.fromRail, r.toRail, r.seconds, r.kind});
        if (r.kind == 0) break;
    }
    return out;
}

}  // namespace

TEST_F(RunningTimes, StoreAndLookUp) {
    g_velocityCount = 1;
    g_mapSetting.MaxSpeed = 95;
    RequireTime* rt = InitVelocity(&g_velocities[1]);
    ASSERT_NE(nullptr, rt);
    EXPECT_EQ(95, g_velocities[1].maxSpeed);
    EXPECT_EQ(1, g_velocities[1].measuringSeries);
    EXPECT_EQ(kRequireTimeStep, g_velocities[1].requireTimeCapacity);

    StoreRequireTime(1, 5, DEV_OPERATIONAL_STOP, 1, 240);  // kept as an arrival
    EXPECT_EQ(240, LookupRequireTime(1, 5, DEV_DEPARTURE, 1));
    EXPECT_EQ(240, LookupRequireTime(1, 5, DEV_ARRIVAL, 1));
    EXPECT_EQ(0, LookupRequireTime(1, 5, DEV_PASS, 1));
    StoreRequireTime(1, 5, DEV_PASS, 1, 200);
    StoreRequireTime(1, 5, DEV_ARRIVAL, 1, 250);  // updates
    EXPECT_EQ(250, LookupRequireTime(1, 5, DEV_DEPARTURE, 1));
    EXPECT_EQ(200, LookupRequireTime(1, 5, DEV_PASS, 1));
    StoreRequireTime(2, 6, DEV_ARRIVAL, 1, 0);  // 0 for a missing entry changes nothing
    StoreRequireTime(1, 5, DEV_ARRIVAL, 1, 0);  // 0 removes
    EXPECT_EQ(0, LookupRequireTime(1, 5, DEV_ARRIVAL, 1));
    EXPECT_EQ(200, LookupRequireTime(1, 5, DEV_PASS, 1));
    EXPECT_EQ(0, LookupRequireTime(1, 5, DEV_PASS, 2));  // a type without entries
    EXPECT_EQ(0, LookupRequireTime(1, 5, DEV_PASS, 77));  // out of the table
}

TEST_F(RunningTimes, ArrayGrowsBySixtyFour) {
    g_velocityCount = 1;
    InitVelocity(&g_velocities[1]);
    for (int k = 1; k <= 200; ++k) StoreRequireTime(k, k + 1, DEV_ARRIVAL, 1, k * 10);
    for (int k = 1; k <= 200; ++k) ASSERT_EQ(k * 10, LookupRequireTime(k, k + 1, DEV_ARRIVAL, 1)) << k;
    EXPECT_EQ(0, g_velocities[1].requireTimeCapacity % kRequireTimeStep);
    EXPECT_GT(g_velocities[1].requireTimeCapacity, 201);
    // A type that never got an array gets one on the first store.
    StoreRequireTime(1, 2, DEV_PASS, 3, 30);
    EXPECT_EQ(30, LookupRequireTime(1, 2, DEV_PASS, 3));
}

// A file's rows go through the writer: the arrays must hold what the rows stored one by one leave
// in them (the writer grows them in larger steps, always with room for one more entry and the
// terminator), with updates, removals (0 seconds), keys stored again after a removal, kinds kept
// as arrivals, growth past the steps, a type without an array and a duplicate key already in an
// array (the first is the one found).
TEST_F(RunningTimes, TheWriterLeavesTheArraysOfStoresOneByOne) {
    struct Store {
        int from, to, kind, v, seconds;
    };
    std::mt19937 rng(5);
    std::vector<Store> stores;
    for (int k = 0; k < 3000; ++k) {
        const int kinds[] = {DEV_ARRIVAL, DEV_PASS, DEV_POINT_BRANCH, DEV_POINT_PASSAGE, DEV_DEPARTURE,
                             DEV_OPERATIONAL_STOP, DEV_COUPLING_ARRIVAL, DEV_END};
        const int seconds = rng() % 6 == 0 ? 0 : 30 + static_cast<int>(rng() % 300);
        stores.push_back({1 + static_cast<int>(rng() % 30), 1 + static_cast<int>(rng() % 30), kinds[rng() % 8],
                          1 + static_cast<int>(rng() % 3), seconds});
    }
    stores.push_back({4, 4, DEV_PASS, 60, 10});  // beyond the table: nothing
    stores.push_back({7, 8, DEV_PASS, 2, 0});    // the duplicate's first goes; the second is found next
    stores.push_back({7, 8, DEV_PASS, 2, 77});
    auto prepare = [] {
        FreeAllVelocityEntries();
        g_velocityCount = 3;
        InitVelocity(&g_velocities[1]);
        InitVelocity(&g_velocities[2]);  // type 3 gets its array at its first store
        RequireTime* rt = g_velocities[2].requireTimes;
        rt[0] = RequireTime{7, 8, 100, DEV_PASS};
        rt[1] = RequireTime{9, 8, 110, DEV_ARRIVAL};
        rt[2] = RequireTime{7, 8, 120, DEV_PASS};
        rt[3] = RequireTime{0, 0, 0, 0};
    };
    auto arrays = [] { return std::vector<std::vector<int>>{RequireArray(1), RequireArray(2), RequireArray(3)}; };

    prepare();
    for (const Store& st : stores) StoreRequireTime(st.from, st.to, st.kind, st.v, st.seconds);
    const auto one = arrays();
    prepare();
    {
        RequireTimeWriter writer;
        for (const Store& st : stores) writer.Store(st.from, st.to, st.kind, st.v, st.seconds);
    }
    EXPECT_EQ(one, arrays());
    EXPECT_GT(one[0].size(), 4u * 4 * kRequireTimeStep);  // grown past a step
    for (int v = 1; v <= 3; ++v) {
        SCOPED_TRACE(v);
        const int entries = static_cast<int>(one[static_cast<std::size_t>(v) - 1].size() / 4) - 1;
        EXPECT_EQ(0, g_velocities[v].requireTimeCapacity % kRequireTimeStep);
        EXPECT_GE(g_velocities[v].requireTimeCapacity, entries + 2);
    }
    FreeAllVelocityEntries();
}

// Each store of the writer finds its entry without reading the array: many rows cost what they
// are, where stores one by one read every entry before theirs.
TEST_F(RunningTimes, TheWriterReadsEachEntryOnce) {
    g_velocityCount = 1;
    InitVelocity(&g_velocities[1]);
    const std::uint64_t before = RequireTimeEntriesRead();
    {
        RequireTimeWriter writer;
        for (int k = 1; k <= 2000; ++k) writer.Store(k, k + 1, DEV_ARRIVAL, 1, 60);
        for (int k = 1; k <= 2000; ++k) writer.Store(k, k + 1, DEV_ARRIVAL, 1, 90);  // updates
    }
    EXPECT_LE(RequireTimeEntriesRead() - before, 4000u);
    EXPECT_EQ(90, LookupRequireTime(2000, 2001, DEV_ARRIVAL, 1));
    FreeAllVelocityEntries();
}

TEST_F(RunningTimes, CopyVelocityGrowsTheDestination) {
    InitVelocity(&g_velocities[1]);
    InitVelocity(&g_velocities[2]);
    for (int k = 1; k <= 100; ++k) StoreRequireTime(k, k, DEV_PASS, 1, k);
    std::strcpy(g_velocities[1].name, "快速");
    CopyVelocity(&g_velocities[2], &g_velocities[1]);
    EXPECT_EQ(100, LookupRequireTime(100, 100, DEV_PASS, 2));
    EXPECT_STREQ("快速", g_velocities[2].name);
    EXPECT_GE(g_velocities[2].requireTimeCapacity, 101);
    RequireTime small[3];
    EXPECT_EQ(2, CopyRequireTimes(small, 3, g_velocities[1].requireTimes));
    EXPECT_EQ(0, small[2].kind);
}

TEST_F(RunningTimes, DeleteVelocityRenumbers) {
    g_velocityCount = 3;
    for (int v = 1; v <= 3; ++v) {
        InitVelocity(&g_velocities[v]);
        StoreRequireTime(1, 2, DEV_PASS, v, 100 * v);
    }
    MakeTable(3);
    for (int d = 1; d <= 3; ++d) {
        SetEvents(d, 1, {Ev(1, 60, DEV_DEPARTURE)});
        g_diagrams[d].velocity = d;
    }
    ResetStopTimes();
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 1, 0, 0, 0, 2, 30);
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 2, 0, 0, 0, 2, 31);
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 1, 0, 0, 0, 3, 40);
    DeleteVelocityAt(2);
    EXPECT_EQ(2, g_velocityCount);
    EXPECT_EQ(300, LookupRequireTime(1, 2, DEV_PASS, 2));
    EXPECT_EQ(nullptr, g_velocities[3].requireTimes);
    EXPECT_EQ(2, g_diagrams[3].velocity);
    EXPECT_EQ(1, g_diagrams[1].velocity);
    // Both stop times of the deleted type are gone; the one of type 3 follows it to 2.
    std::vector<StopTime> left = Entries(g_stopTimes);
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(40, left[0].seconds);
    EXPECT_EQ(2, left[0].velocity);
    DeleteVelocityAt(2);  // the last one only lowers the count
    EXPECT_EQ(1, g_velocityCount);
    DeleteVelocityAt(5);  // beyond the count: nothing
    EXPECT_EQ(1, g_velocityCount);
}

TEST_F(StopTimes, Lookups) {
    MakeRails(6);
    g_rails[1].target = 4;
    g_rails[3].target = 4;
    g_diaSetting.standard = 45;
    g_diaSetting.reverse = 120;
    ResetStopTimes();
    auto set = [](int target, int rail, int turn, int type, int vel, int s) {
        g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, target, rail, turn, type, vel, s);
    };
    set(4, 0, 0, 0, 0, 30);   // track level, generic
    set(4, 0, 0, 2, 0, 35);   // track level, train type 2
    set(0, 3, 0, 0, 0, 50);   // rail 3 generic
    set(0, 3, 0, 0, 1, 55);   // rail 3, velocity type 1
    set(4, 0, 1, 0, 0, 200);  // turnaround at the track

    struct Case {
        const char* name;
        int byVelocity;
        int target, rail, turn, type, vel;
        int expected;
    };
    const Case cases[] = {
        {"track generic via rail", 0, 0, 1, 0, 1, 1, 30},
        {"track by train type", 0, 0, 1, 0, 2, 1, 35},
        {"rail entry wins over track", 0, 0, 3, 0, 2, 1, 50},
        {"type-keyed entry ignored when keyed by velocity", 1, 0, 1, 0, 2, 1, 30},
        {"rail entry by velocity", 1, 0, 3, 0, 2, 1, 55},
        {"turnaround at the track", 0, 0, 1, 1, 0, 0, 200},
        {"rail without entries or target: default", 0, 0, 5, 0, 0, 0, 45},
        {"turnaround default", 0, 0, 5, 1, 0, 0, 120},
        {"target given directly", 0, 4, 0, 0, 0, 0, 30},
    };
    const StopTimeIndex index(g_stopTimes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_diaSetting.stop_time_velocity = c.byVelocity;
        EXPECT_EQ(c.expected, LookupStopTimeFor(g_stopTimes, c.target, c.rail, c.turn, c.type, c.vel));
        EXPECT_EQ(c.expected, index.LookupFor(c.target, c.rail, c.turn, c.type, c.vel));
    }
    g_diaSetting.stop_time_velocity = 0;
    EXPECT_EQ(50, LookupStopTime(g_stopTimes, 0, 3, 0));
    EXPECT_EQ(30, LookupStopTime(g_stopTimes, 0, 1, 0));
    EXPECT_EQ(45, LookupStopTime(nullptr, 0, 1, 0));
    AssignRailStopTimes();
    EXPECT_EQ(30, g_rails[1].standardStopTime);
    EXPECT_EQ(50, g_rails[3].standardStopTime);
    EXPECT_EQ(0, g_rails[5].standardStopTime);
}

TEST_F(StopTimes, GrowRemoveAndRefuse) {
    ResetStopTimes();
    ASSERT_EQ(0, g_stopTimeCapacity);
    EXPECT_EQ(0, UpsertStopTime(g_stopTimes, g_stopTimeCapacity, 1, 0, 0, 0, 0, 30));  // no room
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 1, 0, 0, 0, 0, 30);
    EXPECT_EQ(16, g_stopTimeCapacity);
    for (int t = 2; t <= 17; ++t) g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, t, 0, 0, 0, 0, t);
    EXPECT_EQ(32, g_stopTimeCapacity);
    EXPECT_EQ(17, StopTimeListLength(g_stopTimes));
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 5, 0, 0, 0, 0, 99);  // update in place
    EXPECT_EQ(17, StopTimeListLength(g_stopTimes));
    EXPECT_EQ(99, FindStopTimeByTarget(g_stopTimes, 5, 0, 0, 0)->seconds);
    RemoveStopTime(g_stopTimes, 5, 0, 0, 0, 1);  // keys differ: nothing
    EXPECT_EQ(17, StopTimeListLength(g_stopTimes));
    RemoveStopTime(g_stopTimes, 5, 0, 0, 0, 0);
    EXPECT_EQ(16, StopTimeListLength(g_stopTimes));
    EXPECT_EQ(nullptr, FindStopTimeByTarget(g_stopTimes, 5, 0, 0, 0));
    EXPECT_EQ(6, Entries(g_stopTimes)[4].target);
    StopTime copy[18];
    CopyStopTimeList(copy, g_stopTimes);
    EXPECT_EQ(16, StopTimeListLength(copy));
    // A null list is an empty one of capacity 0.
    int capacity = 0;
    StopTime* fresh = SetStopTime(nullptr, &capacity, 0, 7, 0, 0, 0, 20);
    EXPECT_EQ(20, FindStopTimeByRail(fresh, 7, 0, 0, 0)->seconds);
    delete[] fresh;
}

TEST_F(TypeTables, DeletePatternRenumbers) {
    g_dPatternCount = 3;
    for (int p = 1; p <= 3; ++p) g_dPatterns[p].interval = 600 * p;
    g_dPatterns[1].nextPattern = 3;
    g_dPatterns[3].nextPattern = 1;
    MakeTable(2);
    SetEvents(1, 1, {Ev(1, 60, DEV_DEPARTURE)});
    SetEvents(2, 1, {Ev(1, 60, DEV_DEPARTURE)});
    g_diagrams[1].patternTemplate = 3;
    g_diagrams[2].appliedPattern = 3;
    DeleteDPatternAt(3);  // the last: only the count
    EXPECT_EQ(2, g_dPatternCount);
    EXPECT_EQ(3, g_diagrams[1].patternTemplate);
    g_dPatternCount = 3;
    DeleteDPatternAt(2);
    EXPECT_EQ(2, g_dPatternCount);
    EXPECT_EQ(1800, g_dPatterns[2].interval);
    EXPECT_EQ(2, g_dPatterns[1].nextPattern);
    EXPECT_EQ(1, g_dPatterns[2].nextPattern);
    EXPECT_EQ(2, g_diagrams[1].patternTemplate);
    EXPECT_EQ(2, g_diagrams[2].appliedPattern);
}

TEST_F(TypeTables, CopyDTypeKeepsFurtherTextsAndStyleId) {
    DType a{}, b{};
    a.passengerService = 1;
    a.lineStyle.id = 4;
    a.lineStyle.colour = 0x00FF00;
    a.lineStyle.nPointWidth = 500;
    std::strcpy(a.name, "快速");
    std::strcpy(a.shortName, "快");
    std::strcpy(a.extraName1, "x");
    b.lineStyle.id = 9;
    std::strcpy(b.extraName1, "keep");
    CopyDType(&b, &a);
    EXPECT_EQ(1, b.passengerService);
    EXPECT_EQ(9, b.lineStyle.id);
    EXPECT_EQ(0x00FF00u, b.lineStyle.colour);
    EXPECT_EQ(500, b.lineStyle.nPointWidth);
    EXPECT_STREQ("快速", b.name);
    EXPECT_STREQ("keep", b.extraName1);
}

// The index finds the entry the walk finds for every key, on a list as a file can hold it:
// entries of one key more than once (the first counts), entries that name a target and a rail
// at once, and keys of every kind; keyed by train type and by velocity type. The check counts
// the same.
TEST_F(StopTimes, TheIndexFindsWhatTheWalkFinds) {
    MakeRails(8);
    g_rails[1].target = 4;
    g_rails[2].target = 4;
    g_rails[5].target = 6;
    g_diaSetting.standard = 45;
    g_diaSetting.reverse = 120;
    const StopTime rows[] = {
        {4, 0, 0, 30, 0, 0}, {4, 0, 0, 31, 0, 0},  // the second is never found
        {4, 0, 0, 35, 2, 0}, {0, 2, 0, 50, 0, 0},  {0, 2, 0, 55, 0, 1}, {0, 2, 0, 56, 0, 1},
        {6, 5, 0, 70, 0, 0},                       // both a track's and a rail's entry
        {6, 0, 0, 71, 0, 0}, {0, 5, 1, 80, 0, 0},  {4, 0, 1, 200, 0, 0}, {4, 0, 1, 210, 1, 2},
        {0, 3, 0, 90, 1, 0}, {6, 3, 0, 91, 0, 2},
    };
    StopTime list[std::size(rows) + 1] = {};
    std::copy(std::begin(rows), std::end(rows), list);
    const StopTimeIndex index(list);
    SetStopTimeIndexCheck(true);
    int compared = 0;
    for (int byVelocity : {0, 1}) {
        g_diaSetting.stop_time_velocity = byVelocity;
        for (int target = 0; target <= 7; ++target)
            for (int rail = 0; rail <= 8; ++rail)
                for (int turn : {0, 1})
                    for (int type = 0; type <= 2; ++type)
                        for (int vel = 0; vel <= 2; ++vel) {
                            SCOPED_TRACE(::testing::Message() << byVelocity << " " << target << " " << rail << " "
                                                              << turn << " " << type << " " << vel);
                            ASSERT_EQ(LookupStopTimeFor(list, target, rail, turn, type, vel),
                                      index.LookupFor(target, rail, turn, type, vel));
                            ++compared;
                        }
    }
    for (int target = 0; target <= 7; ++target)
        for (int rail = 0; rail <= 8; ++rail)
            for (int turn : {0, 1}) {
                SCOPED_TRACE(::testing::Message() << target << " " << rail << " " << turn);
                ASSERT_EQ(LookupStopTime(list, target, rail, turn), index.Lookup(target, rail, turn));
                ++compared;
            }
    EXPECT_EQ(compared, StopTimeIndexCheckCounts().checked);
    EXPECT_EQ(0, StopTimeIndexCheckCounts().misses);
    // The check sees a list that changed under the index.
    list[0].target = 7;
    g_diaSetting.stop_time_velocity = 0;
    index.LookupFor(4, 0, 0, 0, 0);
    EXPECT_EQ(1, StopTimeIndexCheckCounts().misses);
    SetStopTimeIndexCheck(false);
    g_diaSetting.stop_time_velocity = 0;
}

// Every platform rail takes its standard stop time from one reading of the list: stop times of
// other stations cost one reading, not one a rail.
TEST_F(StopTimes, RailStopTimesReadTheListOnce) {
    MakeRails(200);
    for (int r = 1; r <= 200; ++r) g_rails[r].target = r % 3 ? 1 + r % 7 : 0;
    g_diaSetting.standard = 45;
    ResetStopTimes();
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 2, 0, 0, 0, 0, 20);
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 0, 5, 0, 0, 0, 50);
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 3, 0, 1, 0, 0, 99);  // a turnaround: not standard
    for (int k = 0; k < 300; ++k) g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 100 + k, 0, 0, 0, 0, 30);
    const std::uint64_t before = StopTimeEntriesRead();
    AssignRailStopTimes();
    EXPECT_LE(StopTimeEntriesRead() - before, static_cast<std::uint64_t>(StopTimeListLength(g_stopTimes)));
    for (int r = 1; r <= 200; ++r) {
        SCOPED_TRACE(r);
        const int expected = g_rails[r].target == 0 ? 0 : r == 5 ? 50 : g_rails[r].target == 2 ? 20 : 45;
        ASSERT_EQ(expected, g_rails[r].standardStopTime);
    }
}
