// The text a snapshot writer keeps from one write to the next, and the snapshot the rollback stack
// fills again: between writes the running state is edited at random, and every write with the
// kept text (into the reused snapshot) must give the bytes of a plain write of a new capture.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "run_state_fixture.h"
#include "services/quiet_stretch.h"
#include "sim/stretch_cases.h"

namespace {

std::string Written(const Snapshot* s, bool crlf, SnapshotTextCache* cache) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&data, &size);
    EXPECT_EQ(1, WriteSnapshotFile(f, s, crlf, cache));
    std::fclose(f);
    std::string out(data, size);
    std::free(data);
    return out;
}

// The plain writer's bytes for a new capture of the live state.
std::string Fresh(bool crlf) {
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    std::string text = Written(s, crlf, nullptr);
    DestroySnapshot(s);
    return text;
}

// 1500 diagrams of four events each: a diagram table whose text is many pieces of the stream long.
void FillLongDiagramTable() {
    GrowDiagramTable(1500);
    g_diagramCount = 1500;
    for (int d = 4; d <= g_diagramCount; ++d) {
        snaptest::SetEvents(d, 1 + d % 2, {{1, 30000 + d, DEV_DEPARTURE}, {3, 30100 + d, DEV_ARRIVAL},
                                           {3, 30130 + d, DEV_DEPARTURE}, {5, 30400 + d, DEV_ARRIVAL}});
        plat::FormatText(g_diagrams[d].trainNumber, sizeof g_diagrams[d].trainNumber, "%dM", d);
    }
}

// Edits of every kind of row a block keeps, small (one word) and large (lists that grow, shrink
// or go, tables whose counts move), so that kept blocks are sometimes still right and sometimes
// not by a single byte.
class RandomEdits {
public:
    explicit RandomEdits(unsigned seed) : random_(seed) {}

    void Apply() {
        const int edits = 1 + Below(4);
        for (int i = 0; i < edits; ++i) One();
    }

private:
    int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    int Value() { return Below(3) == 0 ? -Below(100000) : Below(100000); }

    void One() {
        switch (Below(17)) {
        case 0: {  // a rail word
            Rail& r = g_rails[1 + Below(g_railCount)];
            (Below(2) ? r.occupant : r.aspect) = Value();
            break;
        }
        case 1:  // the rail count moves (the table grows past its first size once)
            if (g_railCapacity < 14) GrowRailTable(13);
            g_railCount = 1 + Below(g_railCapacity - 1);
            break;
        case 2: {  // an event of a diagram in use
            Diagram& d = g_diagrams[1 + Below(g_diagramCount)];
            if (d.events) d.events[Below(DEventListLength(&d))].time = Value();
            break;
        }
        case 3: {  // a diagram's list made anew, longer or shorter, or a diagram out of use
            const int d = 1 + Below(g_diagramCount);
            if (Below(4) == 0) {
                g_diagrams[d].direction = 0;
                break;
            }
            const int n = 1 + Below(6);
            EnsureDEventList(&g_diagrams[d], n + 2);
            for (int k = 0; k < n; ++k) g_diagrams[d].events[k] = DEvent{1 + Below(10), 30000 + Value() % 900, DEV_PASS};
            g_diagrams[d].events[n] = DEvent{3, 31000, DEV_END};
            g_diagrams[d].direction = 1 + Below(2);
            for (int t = 1; t <= g_trainCount; ++t)
                if (g_trains[t].diagram == d) g_trains[t].event = g_diagrams[d].events;
            break;
        }
        case 4: {  // a diagram's words and texts
            Diagram& d = g_diagrams[1 + Below(g_diagramCount)];
            if (Below(2))
                d.searchWords[Below(6)] = Value();
            else
                plat::FormatText(d.trainNumber, sizeof d.trainNumber, "%dM", Below(1000));
            break;
        }
        case 5: {  // a point's ways
            Point& p = g_points[1];
            const int a = Below(kPointRails);
            const int b = Below(kPointPositions);
            if (Below(2)) p.nextLinks[a][b] = Value(); else p.passable[a][b] ^= 1;
            break;
        }
        case 6: {  // a point's passing order (an entry less or more, a time, the list gone) and its words
            Point& p = g_points[1];
            if (Below(3) == 0 && PointOrderLength(&p) > 1) RemovePointOrderAt(1, 0);
            else if (Below(3) == 0) InsertPointOrderEntry(1, 1 + Below(3), 3, 30000 + Below(900));
            else if (Below(8) == 0) FreePointOrderList(1);
            else if (p.orderList) p.orderList[0].time = Value();
            p.requestState[Below(kPointRequestSlots)] = Below(4);
            if (Below(2) && p.orderList) p.orderCursor = p.orderList + Below(PointOrderLength(&p));
            break;
        }
        case 7: {  // run records added (now and then many), or a ring that starts again
            Unit& u = g_units[1 + Below(g_unitCount)];
            if (Below(6) == 0 || RunCount(u) > 900)
                u.runWrite = u.runBuffer;
            else
                for (int k = Below(Below(3) == 0 ? 300 : 12); k >= 0; --k)
                    snaptest::AddRunRecord(u, 1, DEV_ARRIVAL, 1 + Below(10), 30000 + k, Value());
            break;
        }
        case 8: {  // a record already written changes
            Unit& u = g_units[1 + Below(g_unitCount)];
            if (RunCount(u) > 0) u.runBuffer[Below(RunCount(u))].load = Value();
            break;
        }
        case 9: {  // a station's passengers
            Station& st = g_stations[1 + Below(g_stationCount)];
            const int k = 1 + Below(g_stationCount);
            if (Below(2)) st.waiting[k] = Value(); else st.groupWaiting[Below(kPassengerGroups)][k] = Value();
            if (Below(4) == 0) st.waitingTotal = Value();
            break;
        }
        case 10:  // levers and buttons
            if (Below(2))
                g_routeLevers[1 + Below(g_routeLeverCount)].retryTime = Value();
            else
                g_routeButtons[1 + Below(g_routeButtonCount)].displayX = Value();
            break;
        case 11:  // a track section
            g_pRails[1 + Below(g_pRailCount)].open ^= 1;
            break;
        case 12: {  // trains
            Train& t = g_trains[1 + Below(g_trainCount)];
            t.speed = Value();
            if (Below(2))
                t.stationPassengers[1 + Below(g_stationCount)] = Value();
            else
                t.groupPassengers[Below(kPassengerGroups)][1 + Below(g_stationCount)] = Value();
            // Figures written through printf, now and then one too wide for the kept places.
            (Below(2) ? t.inertia : t.resistanceB) = Below(8) ? Value() / 7.0 : 1e60 * Value();
            break;
        }
        case 13: {  // a list whose End is its last entry, or that has none, and then grows by Ends
            Diagram& d = g_diagrams[1 + Below(g_diagramCount)];
            if (!d.events || d.direction == 0) break;
            if (Below(2)) {
                ReserveDEventList(&d, d.eventCapacity + 1 + Below(3));
                break;
            }
            for (int k = 0; k < d.eventCapacity; ++k) d.events[k].kind = DEV_PASS;
            if (Below(2)) d.events[d.eventCapacity - 1].kind = DEV_END;
            break;
        }
        case 14:  // the diagram count moves (the table grows past its first size once)
            if (g_diagramCapacity < 12) GrowDiagramTable(11);
            g_diagramCount = 1 + Below(g_diagramCapacity - 1);
            break;
        case 15:  // the point leaves the table and comes back
            g_pointCount = Below(2);
            break;
        default:  // the clock
            g_simTime = 30000 + Below(50000);
            break;
        }
    }
    static int RunCount(const Unit& u) { return u.runBuffer ? static_cast<int>(u.runWrite - u.runBuffer) : 0; }

    std::mt19937 random_;
};

using SnapshotTextCacheTest = snaptest::RunStateTest;

// A snapshot of the live state the cache has written once, as the next point of a run finds it.
struct WrittenOnce {
    SnapshotTextCache cache;
    Snapshot* s = NewSnapshot(1);
    WrittenOnce() {
        CaptureSnapshot(s);
        Written(s, true, &cache);
    }
    ~WrittenOnce() { DestroySnapshot(s); }
    WrittenOnce(const WrittenOnce&) = delete;
    WrittenOnce& operator=(const WrittenOnce&) = delete;
    // The snapshot's text written again with the cache.
    std::string Again() { return Written(s, true, &cache); }
    // An edit of the live state, named for the trace.
    struct Edit {
        const char* what;
        void (*edit)();
    };
    // Each edit in turn, captured and written again with the cache, gives the text written afresh.
    template <std::size_t N>
    void EachWrittenAsFresh(const Edit (&edits)[N]) {
        for (const Edit& e : edits) {
            SCOPED_TRACE(e.what);
            e.edit();
            CaptureSnapshot(s);
            EXPECT_EQ(Fresh(true), Again());
        }
    }
};

TEST_F(SnapshotTextCacheTest, KeptTextGivesThePlainWritersBytesOverRandomEdits) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        RandomEdits edits(seed);
        SnapshotTextCache cache, otherCache;
        Snapshot* reused = NewSnapshot(1);
        Snapshot* other = NewSnapshot(1);
        for (int round = 0; round < 300; ++round) {
            // Line ends change now and then: text kept with the other ends is not given.
            const bool crlf = round % 50 < 45;
            CaptureSnapshot(reused);
            // Captures that find what no write of the cache saw: a second capture before the
            // write, and another snapshot the cache wrote meanwhile.
            if (round % 9 == 4) {
                edits.Apply();
                CaptureSnapshot(reused);
            }
            const std::string kept = Written(reused, crlf, &cache);
            ASSERT_EQ(Fresh(crlf), kept) << "round " << round;
            // Twice with nothing changed: everything is kept text.
            if (round % 25 == 0) {
                ASSERT_EQ(kept, Written(reused, crlf, &cache)) << "round " << round;
            }
            // The snapshot written by another cache, then the other snapshot by this one, and
            // back to the state of the first (as a rollback goes back).
            if (round % 7 == 3) {
                ASSERT_EQ(kept, Written(reused, crlf, &otherCache)) << "round " << round;
                edits.Apply();
                CaptureSnapshot(other);
                ASSERT_EQ(Fresh(crlf), Written(other, crlf, &cache)) << "round " << round;
                ASSERT_EQ(1, RestoreSnapshot(reused));
            }
            edits.Apply();
        }
        DestroySnapshot(reused);
        DestroySnapshot(other);
        snaptest::FreeRunningLine();
        snaptest::BuildRunningLine();
    }
}

TEST_F(SnapshotTextCacheTest, OneCacheServesSnapshotsOfDifferentSizes) {
    SnapshotTextCache cache;
    Snapshot* small = NewSnapshot(1);
    CaptureSnapshot(small);
    const std::string smallText = Written(small, true, &cache);
    snaptest::ChangeEverything();  // more trains and diagrams, lists longer and shorter
    Snapshot* large = NewSnapshot(1);
    CaptureSnapshot(large);
    EXPECT_EQ(Fresh(true), Written(large, true, &cache));
    EXPECT_EQ(smallText, Written(small, true, &cache));
    EXPECT_EQ(Written(large, true, nullptr), Written(large, true, &cache));
    DestroySnapshot(small);
    DestroySnapshot(large);
}

// Kept text longer than a piece of the stream goes to it from where it is kept: between the rows
// made anew before and after it, in their places.
TEST_F(SnapshotTextCacheTest, LongKeptTextComesInItsPlace) {
    FillLongDiagramTable();
    SnapshotTextCache cache;
    Snapshot* s = NewSnapshot(1);
    for (int round = 0; round < 3; ++round) {
        g_simTime += 60;
        g_trains[1].speed = 10 * round;
        CaptureSnapshot(s);
        const std::string text = Written(s, true, &cache);
        ASSERT_GT(text.size(), 65536u * 2);
        EXPECT_EQ(Fresh(true), text) << "round " << round;
    }
    DestroySnapshot(s);
}

// Into a plain file the kept text goes from where it is kept, beside the rows made anew: it
// comes after what the stream held before and in its place, over more pieces than one call to
// the system hands on, and the stream is left at the end of the text.
TEST_F(SnapshotTextCacheTest, KeptTextInAPlainFileComesInItsPlace) {
    AllocPointTable(1200);  // every point's ways, kept, a piece of its own
    g_pointCount = 1200;
    GrowRailTable(3000);  // a long table whose rows are kept, changed here and there
    g_railCount = 3000;
    for (int r = 1; r <= g_railCount; ++r) g_rails[r].aspectSource = r % 7;
    RandomEdits edits(11);
    SnapshotTextCache cache;
    Snapshot* s = NewSnapshot(1);
    for (int round = 0; round < 8; ++round) {
        CaptureSnapshot(s);
        const std::string expected = "head\n" + Fresh(true) + "tail\n";
        std::FILE* f = std::tmpfile();
        ASSERT_NE(nullptr, f);
        std::fputs("head\n", f);
        ASSERT_EQ(1, WriteSnapshotFile(f, s, true, &cache));
        std::fputs("tail\n", f);
        EXPECT_EQ(static_cast<long>(expected.size()), std::ftell(f)) << "round " << round;
        std::rewind(f);
        std::string read;
        char chunk[1 << 16];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) read.append(chunk, n);
        std::fclose(f);
        EXPECT_EQ(expected, read) << "round " << round;
        edits.Apply();
        g_pointCount = 1200;  // the edits take the points away now and then
        g_rails[1 + round * 300].aspectSource += 10;
    }
    DestroySnapshot(s);
}

// In a plain file, the kept text of a long unchanged start of a table goes from where it is kept
// and only the rows after it are made in the buffer: run records added one point after another,
// a record changed in that start or just after it, the run started again and shorter, a table
// whose start stays while its count falls, each file the plain text of its state.
TEST_F(SnapshotTextCacheTest, ALongUnchangedStartOfATableInAPlainFileComesInItsPlace) {
    GrowRailTable(400);
    g_railCount = 400;
    Unit& u = g_units[1];
    while (u.runWrite - u.runBuffer < 100) snaptest::AddRunRecord(u, 1, DEV_ARRIVAL, 2, 30000, 30010);
    SnapshotTextCache cache;
    Snapshot* s = NewSnapshot(1);
    const WrittenOnce::Edit cases[] = {
        {"the first write", [] {}},
        {"records added", [] {
             for (int k = 0; k < 5; ++k) snaptest::AddRunRecord(g_units[1], 1, DEV_ARRIVAL, 3, 30100 + k, 30110);
         }},
        {"a record added and a rail past the start", [] {
             snaptest::AddRunRecord(g_units[1], 1, DEV_DEPARTURE, 4, 30200, 30210);
             g_rails[350].occupant = 12345;
         }},
        {"a record in the start changed", [] { g_units[1].runBuffer[40].actual += 7; }},
        {"the record after the start changed", [] { g_units[1].runBuffer[41].actual += 1000; }},
        {"the last record changed", [] {
             Unit& v = g_units[1];
             (v.runWrite - 1)->load = 99;
         }},
        {"the run started again, shorter", [] {
             Unit& v = g_units[1];
             v.runWrite = v.runBuffer + 60;
         }},
        {"the rail table shorter", [] { g_railCount = 300; }},
        {"nothing", [] {}},
    };
    for (const WrittenOnce::Edit& e : cases) {
        SCOPED_TRACE(e.what);
        e.edit();
        CaptureSnapshot(s);
        const std::string expected = "head\n" + Fresh(true);
        std::FILE* f = std::tmpfile();
        ASSERT_NE(nullptr, f);
        std::fputs("head\n", f);
        ASSERT_EQ(1, WriteSnapshotFile(f, s, true, &cache));
        EXPECT_EQ(static_cast<long>(expected.size()), std::ftell(f));
        std::rewind(f);
        std::string read;
        char chunk[1 << 16];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) read.append(chunk, n);
        std::fclose(f);
        EXPECT_EQ(expected, read);
    }
    DestroySnapshot(s);
}

// A long unchanged start of a table is found in strides: a record changed on either side of a
// stride's end, or in the last record, is still written anew.
TEST_F(SnapshotTextCacheTest, ARecordChangedAtAStridesEndIsWrittenAnew) {
    Unit& u = g_units[1];
    while (u.runWrite - u.runBuffer < 700) snaptest::AddRunRecord(u, 1, DEV_ARRIVAL, 2, 30000, 30010);
    WrittenOnce w;
    constexpr int kPerStride = 4096 / static_cast<int>(sizeof(RunRecord));
    for (const int k : {kPerStride - 1, kPerStride, kPerStride + 1, 2 * kPerStride, 2 * kPerStride + 1, 699}) {
        SCOPED_TRACE(k);
        u.runBuffer[k].actual += 7;
        CaptureSnapshot(w.s);
        EXPECT_EQ(Fresh(true), w.Again());
    }
}

// A capture that makes a table of the snapshot anew compares records with none the cache wrote:
// records of the new table's empty form are written anew too.
TEST_F(SnapshotTextCacheTest, TablesMadeAnewByTheCaptureAreWrittenAnew) {
    WrittenOnce w;
    g_diagrams[3].direction = 0;  // nothing but its list was set: now the empty record
    GrowDiagramTable(11);
    g_diagramCount = 10;
    AllocPointTable(4);  // every point the empty record
    g_pointCount = 3;
    CaptureSnapshot(w.s);
    EXPECT_EQ(Fresh(true), w.Again());
}

// A snapshot the reader filled stands for no write of the cache: captured again, nothing it holds
// is taken for text the cache kept.
TEST_F(SnapshotTextCacheTest, ASnapshotReadFromAFileIsWrittenAnew) {
    WrittenOnce w;
    snaptest::ChangeEverything();
    WriteRaw("other.csv", Fresh(true));
    ASSERT_EQ(1, ReadSnapshotFile(w.s, Path("other.csv").c_str(), nullptr));
    CaptureSnapshot(w.s);  // finds the state it read
    EXPECT_EQ(Fresh(true), w.Again());
}

// The capture keeps the length of every passing order it left: an order that changes at its end
// (an entry more or less, the entry before the close, a close moved forward, a list made anew
// shorter, the list gone and back) is still found changed and written anew, point after point.
TEST_F(SnapshotTextCacheTest, PassingOrdersChangedAtTheirEndAreWrittenAnew) {
    WrittenOnce w;
    const WrittenOnce::Edit cases[] = {
        {"an entry more", [] { InsertPointOrderEntry(1, 2, 3, 30100); }},
        {"an entry more again", [] { InsertPointOrderEntry(1, 3, 4, 30200); }},
        {"the entry before the close", [] {
             Point& p = g_points[1];
             p.orderList[PointOrderLength(&p) - 2].time += 5;
         }},
        {"the last entry removed", [] { RemovePointOrderAt(1, PointOrderLength(&g_points[1]) - 2); }},
        {"the close moved forward", [] { g_points[1].orderList[1].diagram = 0; }},
        {"the close moved back", [] { g_points[1].orderList[1].diagram = 2; }},
        {"the list gone", [] { FreePointOrderList(1); }},
        {"a list of one entry", [] { InsertPointOrderEntry(1, 1, 2, 30300); }},
        {"the same list", [] {}},
    };
    w.EachWrittenAsFresh(cases);
}

// The kept rows of a table of records are brought to each write where they lie: a row made anew
// of the same length (the rows after it stay in place), longer or shorter (they move), at either
// end, several apart, or the table shorter or longer, and one point after another.
TEST_F(SnapshotTextCacheTest, KeptRowsOfATableFollowEveryChangeInPlace) {
    GrowRailTable(40);
    g_railCount = 40;
    for (int r = 1; r <= g_railCount; ++r) g_rails[r].aspectSource = r % 7;
    WrittenOnce w;
    const WrittenOnce::Edit cases[] = {
        {"a word of the same length", [] { g_rails[5].aspect = 7; }},
        {"a word longer", [] { g_rails[6].occupant = 123456; }},
        {"a word shorter", [] { g_rails[6].occupant = 1; }},
        {"the first and the last", [] {
             g_rails[0].aspect = 3;
             g_rails[g_railCount].accident = -45;
         }},
        {"several apart, longer and shorter", [] {
             g_rails[3].pathMark = 99999;
             g_rails[9].aspectSource = 0;
             g_rails[20].occupant = -7;
             g_rails[21].aspect = 2;
         }},
        {"back as they were", [] {
             g_rails[3].pathMark = 0;
             g_rails[20].occupant = 0;
         }},
        {"the table shorter", [] { g_railCount = 30; }},
        {"the table longer, a row before the new ones changed", [] {
             g_railCount = 40;
             g_rails[29].occupant = 55;
             g_rails[35].occupant = 66;
         }},
        {"nothing", [] {}},
    };
    w.EachWrittenAsFresh(cases);
}

// The capture into the snapshot filled again copies a unit's run records only from the first one
// that differs from what the snapshot holds: records added (past a long start the same, and past
// the room of the snapshot's buffer), one changed at the start, in the middle or at the end, the
// run started again shorter, emptied and begun anew.
TEST_F(SnapshotTextCacheTest, RunRecordsCapturedAgainAreTheLiveOnes) {
    Unit& u = g_units[1];
    while (u.runWrite - u.runBuffer < 400) snaptest::AddRunRecord(u, 1, DEV_ARRIVAL, 2, 30000, 30010);
    WrittenOnce w;
    const WrittenOnce::Edit cases[] = {
        {"a record added", [] { snaptest::AddRunRecord(g_units[1], 1, DEV_ARRIVAL, 3, 30100, 30110); }},
        {"many added", [] {
             for (int k = 0; k < 700; ++k) snaptest::AddRunRecord(g_units[1], 1, DEV_PASS, 4, 30200 + k, 30210);
         }},
        {"the first changed", [] { g_units[1].runBuffer[0].actual += 5; }},
        {"one in the middle changed", [] { g_units[1].runBuffer[350].load = 77; }},
        {"the last changed", [] { (g_units[1].runWrite - 1)->scheduled -= 3; }},
        {"started again, shorter", [] { g_units[1].runWrite = g_units[1].runBuffer + 10; }},
        {"emptied", [] { g_units[1].runWrite = g_units[1].runBuffer; }},
        {"begun anew", [] { snaptest::AddRunRecord(g_units[1], 1, DEV_DEPARTURE, 5, 30300, 30301); }},
        {"nothing", [] {}},
    };
    w.EachWrittenAsFresh(cases);
}

// A train's row is kept while its record stays as it was: a change of any kind of its columns
// (a word, a figure, a text, its current event) writes it anew, and the trains beside it stay.
TEST_F(SnapshotTextCacheTest, ATrainsRowIsWrittenAnewWhenAnyOfItsColumnsChanges) {
    WrittenOnce w;
    const WrittenOnce::Edit cases[] = {
        {"a word", [] { g_trains[1].speed += 3; }},
        {"a figure", [] { g_trains[1].inertia += 0.25; }},
        {"a text", [] { plat::CopyText(g_trains[1].displayName, "回送"); }},
        {"its current event", [] { g_trains[1].event = g_diagrams[1].events + 2; }},
        {"another train", [] { g_trains[g_trainCount].delay += 60; }},
        {"nothing", [] {}},
    };
    w.EachWrittenAsFresh(cases);
}

// A unit's row is kept text while the fields it is made of are as they were: a change of any of
// them, in the first or the last unit, is written anew; a run record added is not in the row.
TEST_F(SnapshotTextCacheTest, AUnitsRowIsWrittenAnewWhenAnyOfItsColumnsChanges) {
    WrittenOnce w;
    const WrittenOnce::Edit cases[] = {
        {"its diagram", [] { g_units[1].diagram += 1; }},
        {"its train", [] { g_units[1].train = 0; }},
        {"its links", [] { g_units[1].nextUnit = g_unitCount; }},
        {"its series", [] { g_units[g_unitCount].series += 2; }},
        {"its name", [] { plat::CopyText(g_units[g_unitCount].name, "増結"); }},
        {"the last word", [] { g_units[g_unitCount].reserved = 7; }},
        {"a run record", [] { snaptest::AddRunRecord(g_units[1], 1, DEV_ARRIVAL, 3, 30500, 12); }},
        {"nothing", [] {}},
    };
    w.EachWrittenAsFresh(cases);
}

class RollbackFileTextTest : public snaptest::RunStateTest {
protected:
    void SetUp() override {
        RunStateTest::SetUp();
        ResetRollbackStack(&stack_, 3);
        stack_.RollBackFile = 1;
    }
};

// The points of a run as the stack writes them (one snapshot filled again, the text of the last
// file kept), each file as the plain writer gives a new capture.
TEST_F(RollbackFileTextTest, EveryArrivalFileIsThePlainTextOfItsState) {
    RandomEdits edits(7);
    for (int round = 0; round < 120; ++round) {
        const int train = 1 + round % g_trainCount;
        const std::string expected = Fresh(true);
        const int i = AddArrivalRollbackPoint(&stack_, train);
        ASSERT_GE(i, 0);
        ASSERT_EQ(nullptr, stack_.entries[i].snapshot);
        ASSERT_EQ(expected, ReadRaw("roll_back_" + std::to_string(i) + ".csv")) << "round " << round;
        edits.Apply();
    }
    // A point that stays in memory is a capture of its own, untouched by the points after it.
    stack_.RollBackFile = 0;
    const std::string held = Fresh(true);
    const int i = AddManualRollbackPoint(&stack_);
    ASSERT_NE(nullptr, stack_.entries[i].snapshot);
    stack_.RollBackFile = 1;
    edits.Apply();
    ASSERT_GE(AddArrivalRollbackPoint(&stack_, 1), 0);
    EXPECT_EQ(held, Written(stack_.entries[i].snapshot, true, nullptr));
}

// A save writes over the file the save before replaced. The diagram table's text, long and the
// same point after point, is left where that file holds it when it comes at the same place, and
// written again when it does not: the table changed or moved in the file, or the file is no longer
// the one saved (another program wrote it, cut it short or put a file of its own in its place).
// Every file is the plain text of its state either way.
TEST_F(RollbackFileTextTest, ALongTextTheFileWrittenOverHoldsInPlaceIsLeftThere) {
    FillLongDiagramTable();
    g_simTime = 30000;
    // The spare a save writes into, as another program would meet it.
    static std::string spare;
    spare = OsPath(".roll_back.spare");
    struct Case {
        const char* what;
        void (*between)();
        bool leftInPlace;
    };
    const Case cases[] = {
        {"the clock", [] {}, true},
        {"a train and a rail", [] {
             g_trains[1].speed += 5;
             g_rails[1].occupant ^= 1;
         }, true},
        {"a diagram's event", [] { g_diagrams[7].events[1].time += 30; }, false},
        {"a diagram's number", [] { plat::CopyText(g_diagrams[9].trainNumber, "9999M"); }, false},
        {"the clock a digit longer", [] { g_simTime = 100000; }, false},
        {"the clock a digit shorter", [] { g_simTime = 90000; }, false},
        {"the spare written by another program a second later", [] {
             const int fd = open(spare.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(1, pwrite(fd, "#", 1, 200));
             struct stat st;
             ASSERT_EQ(0, fstat(fd, &st));
             timespec times[2] = {st.st_atim, st.st_mtim};
             times[1].tv_sec += 1;
             ASSERT_EQ(0, futimens(fd, times));
             close(fd);
         }, false},
        {"the spare cut short", [] {
             struct stat st;
             ASSERT_EQ(0, stat(spare.c_str(), &st));
             ASSERT_EQ(0, truncate(spare.c_str(), st.st_size / 2));
         }, false},
        {"the spare replaced by a copy of it with its size and time", [] {
             struct stat st;
             ASSERT_EQ(0, stat(spare.c_str(), &st));
             std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
             const int from = open(spare.c_str(), O_RDONLY);
             ASSERT_EQ(st.st_size, pread(from, &bytes[0], bytes.size(), 0));
             close(from);
             const std::string copy = spare + ".copy";
             const int to = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_EQ(st.st_size, write(to, bytes.data(), bytes.size()));
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(0, futimens(to, times));
             close(to);
             ASSERT_EQ(0, std::rename(copy.c_str(), spare.c_str()));
         }, false},
    };
    int point = 0;
    auto save = [this, &point] {
        g_simTime += 1;
        const std::string expected = Fresh(true);
        const int i = AddArrivalRollbackPoint(&stack_, 1 + point++ % 3);
        ASSERT_GE(i, 0);
        ASSERT_EQ(expected, ReadRaw("roll_back_" + std::to_string(i) + ".csv"));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Points enough for the file the next save writes over to hold the table as it stands:
        // a table laid anew is kept from the point after, whose file then holds it as kept text.
        for (int k = 0; k < 6; ++k) ASSERT_NO_FATAL_FAILURE(save());
        ASSERT_GT(RollbackBytesLeftInPlace(), 0u);
        c.between();
        ASSERT_FALSE(HasFatalFailure());
        const unsigned long long before = RollbackBytesLeftInPlace();
        ASSERT_NO_FATAL_FAILURE(save());
        EXPECT_EQ(c.leftInPlace, RollbackBytesLeftInPlace() != before);
    }
}

// Inside a quiet stretch a point's capture compares only the diagrams noted since the last
// capture into the snapshot the stack fills again. Through edits by the diagram writers (each
// noted) and of other tables, every file is the plain text of its state, and the check, which
// compares the diagrams the notes leave out besides, finds none of them changed.
TEST_F(RollbackFileTextTest, InAQuietStretchEveryArrivalFileFollowsTheDiagramNotes) {
    struct Edit {
        const char* what;
        void (*edit)(Diagram& d, int k);
    };
    static const Edit edits[] = {
        {"an event retimed", [](Diagram& d, int k) {
             d.events[k % DEventListLength(&d)].time += 30;
             NoteDiagramWrite(&d);
         }},
        {"a train number", [](Diagram& d, int k) {
             plat::FormatText(d.trainNumber, sizeof d.trainNumber, "%dM", k);
             NoteDiagramWrite(&d);
         }},
        {"the list moved", [](Diagram& d, int k) { ReserveDEventList(&d, d.eventCapacity + 1 + k % 3); }},
        {"the time span", [](Diagram& d, int) { UpdateDiagramTimeSpan(&d); }},
        {"an event removed", [](Diagram& d, int k) {
             if (DEventListLength(&d) > 3) RemoveDEventAt(&d.events[1 + k % (DEventListLength(&d) - 3)]);
         }},
        {"an event inserted", [](Diagram& d, int k) { InsertDEventAt(&d, &d.events[k % (DEventListLength(&d) - 1)]); }},
        {"the units", [](Diagram&, int) { RecomputeDiagramUnits(); }},
        {"a rail and a train", [](Diagram&, int k) {
             g_rails[1 + k % g_railCount].occupant = k;
             g_trains[1 + k % g_trainCount].speed = k;
         }},
        {"a train's riders", [](Diagram&, int k) {
             Train& t = g_trains[1 + k % g_trainCount];
             t.groupPassengers[k % kPassengerGroups][1 + k % g_stationCount] = k;
             NoteRiderEntries(t);
         }},
    };
    for (const bool check : {true, false}) {
        SCOPED_TRACE(check ? "checked" : "trusted");
        CheckCaptureNotes(check);
        const unsigned long long missed = CaptureNoteMisses();
        std::mt19937 random(11);
        QuietStretch stretch;
        for (int round = 0; round < 80; ++round) {
            const std::string expected = Fresh(true);
            const int i = AddArrivalRollbackPoint(&stack_, 1 + round % g_trainCount);
            ASSERT_GE(i, 0);
            ASSERT_EQ(expected, ReadRaw("roll_back_" + std::to_string(i) + ".csv")) << "round " << round;
            const Edit& e = edits[random() % std::size(edits)];
            SCOPED_TRACE(e.what);
            Diagram& d = g_diagrams[1 + static_cast<int>(random() % static_cast<unsigned>(g_diagramCount))];
            if (d.events && d.direction != 0) e.edit(d, static_cast<int>(random() % 1000));
        }
        EXPECT_EQ(missed, CaptureNoteMisses());
        CheckCaptureNotes(false);
    }
}

// A diagram written without a note between two points, or a point's ways (which nothing the
// simulation runs writes): outside a stretch the capture finds it; inside one it trusts the notes
// and the file keeps the record as the point before, unless the check is on, which finds it and
// counts it.
TEST_F(RollbackFileTextTest, AWriteWithoutANoteIsFoundOutsideAStretchAndByTheCheck) {
    struct Write {
        const char* what;
        void (*write)();
    };
    const Write writes[] = {
        {"a diagram's event", [] { g_diagrams[1].events[0].time += 30; }},
        {"a point's ways", [] { g_points[1].nextLinks[0][0] += 1; }},
        {"a train's riders", [] { g_trains[1].stationPassengers[1] += 1; }},
        {"a station's waiting passengers", [] { g_stations[1].waiting[1] += 1; }},
        {"a station's live routes", [] { g_stations[1].bestArrival[1] -= 1; }},
    };
    for (const Write& w : writes)
        for (const simtest::UnnotedWrite& c : simtest::kUnnotedWrites) {
            SCOPED_TRACE(testing::Message() << w.what << ", stretch " << c.inStretch << " check " << c.check);
            CheckCaptureNotes(c.check);
            const unsigned long long missed = CaptureNoteMisses();
            std::unique_ptr<QuietStretch> stretch(c.inStretch ? new QuietStretch : nullptr);
            // Two points: the second capture fills the snapshot the first was written from.
            for (int k = 0; k < 2; ++k) ASSERT_GE(AddArrivalRollbackPoint(&stack_, 1), 0);
            w.write();
            const std::string expected = Fresh(true);
            const int i = AddArrivalRollbackPoint(&stack_, 1);
            ASSERT_GE(i, 0);
            EXPECT_EQ(c.found, expected == ReadRaw("roll_back_" + std::to_string(i) + ".csv"));
            EXPECT_EQ(c.counted, CaptureNoteMisses() != missed);
            CheckCaptureNotes(false);
        }
}

// In a stretch, a point copies the per-station entries only of the trains whose riders were
// written since the last point (each write taking a new stamp), and its file is still the plain
// text of its state.
TEST_F(RollbackFileTextTest, InAStretchAPointCopiesTheRidersOfTheTrainsWrittenSinceOnly) {
    ASSERT_GE(g_trainCount, 2);
    QuietStretch stretch;
    for (int k = 0; k < 2; ++k) ASSERT_GE(AddArrivalRollbackPoint(&stack_, 1), 0);
    for (int written : {0, 1, 2}) {
        SCOPED_TRACE(written);
        for (int t = 1; t <= written; ++t) {
            g_trains[t].stationPassengers[1] += 7;
            NoteRiderEntries(g_trains[t]);
        }
        const std::string expected = Fresh(true);
        const unsigned long long before = CapturedTrainEntries();
        const int i = AddArrivalRollbackPoint(&stack_, 1);
        ASSERT_GE(i, 0);
        EXPECT_EQ(static_cast<unsigned long long>(written), CapturedTrainEntries() - before);
        EXPECT_EQ(expected, ReadRaw("roll_back_" + std::to_string(i) + ".csv"));
    }
}

// The same of the stations' arrays, kind by kind: a point copies only the arrays of the kind
// written (and noted) since the last point, of that station only.
TEST_F(RollbackFileTextTest, InAStretchAPointCopiesOnlyTheStationArraysOfTheKindWrittenSince) {
    ASSERT_GE(g_stationCount, 2);
    struct Write {
        const char* what;
        StationEntries kind;
        int* Station::*array;
    };
    const Write writes[] = {
        {"waiting", kStationCounts, &Station::waiting},
        {"travel time", kStationCounts, &Station::travelTime},
        {"planned arrival", kStationPlanned, &Station::plannedArrival},
        {"live first diagram", kStationLive, &Station::nextDiagram},
    };
    QuietStretch stretch;
    for (int k = 0; k < 2; ++k) ASSERT_GE(AddArrivalRollbackPoint(&stack_, 1), 0);
    for (const Write& w : writes)
        for (int written : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << w.what << ", " << written << " stations");
            for (int j = 1; j <= written; ++j) {
                Station& st = g_stations[j];
                ASSERT_NE(nullptr, st.*w.array);
                int& entry = (st.*w.array)[2];
                entry = entry == 7 ? 8 : 7;  // another value, whatever it held
                NoteStationEntries(st, w.kind);
            }
            const std::string expected = Fresh(true);
            const unsigned long long before = CapturedStationEntries();
            const int i = AddArrivalRollbackPoint(&stack_, 1);
            ASSERT_GE(i, 0);
            EXPECT_EQ(static_cast<unsigned long long>(written), CapturedStationEntries() - before);
            EXPECT_EQ(expected, ReadRaw("roll_back_" + std::to_string(i) + ".csv"));
        }
}

}  // namespace
