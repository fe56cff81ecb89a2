// The record tables allocated from [StructSize]: what the sizes ask for, weighed against the
// machine's memory before anything is freed, and the allocation itself.
#include <malloc.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "dia_io_fixture.h"
#include "fake_memory.h"
#include "model/accident.h"
#include "model/detail.h"
#include "storage/packing.h"
#include "storage/table_alloc.h"

namespace {

using storage::StructSizes;
using storage_test::FakeMemory;
using storage_test::kGiB;

StructSizes AllSizes(int n) {
    StructSizes s;
    for (int StructSizes::*f :
         {&StructSizes::Rail, &StructSizes::PRail, &StructSizes::Point, &StructSizes::Target, &StructSizes::Station,
          &StructSizes::StationDraw, &StructSizes::Row, &StructSizes::Jump, &StructSizes::Detail,
          &StructSizes::RouteLever, &StructSizes::RouteButton, &StructSizes::AccidentBetween,
          &StructSizes::AccidentRail, &StructSizes::AccidentPoint, &StructSizes::AccidentUnit,
          &StructSizes::AccidentStation, &StructSizes::Diagram, &StructSizes::Train, &StructSizes::Unit})
        s.*f = n;
    return s;
}

// A line of some size, with many stations: their arrays over all stations are the bulk.
StructSizes ManyStations() {
    StructSizes s;
    s.Rail = 2000, s.PRail = 1000, s.Point = 100, s.Target = 120, s.Station = 300, s.StationDraw = 150;
    s.Row = 30, s.Jump = 40, s.Detail = 200, s.RouteLever = 20, s.RouteButton = 25, s.AccidentBetween = 3;
    s.AccidentRail = 40, s.AccidentPoint = 5, s.AccidentUnit = 6, s.AccidentStation = 7, s.Diagram = 3000;
    s.Train = 100, s.Unit = 400;
    return s;
}

// Few stations and many trains: the trains' station arrays are the bulk.
StructSizes ManyTrains() {
    StructSizes s = AllSizes(10);
    s.Station = 60, s.Train = 3000, s.Unit = 2000, s.Diagram = 500;
    return s;
}

class TableAlloc : public sections_test::SectionsTest {};

TEST_F(TableAlloc, AllocatesEveryTableAtItsSize) {
    ASSERT_TRUE(storage::AllocateTables(ManyTrains(), nullptr));
    g_railCount = 5, g_trainCount = 7, g_diagramCount = 9;
    const StructSizes s = ManyStations();
    ASSERT_TRUE(storage::AllocateTables(s, nullptr));
    EXPECT_TRUE(Boxes().empty());

    EXPECT_EQ(g_railCapacity, s.Rail + 1);
    EXPECT_EQ(g_stationCapacity, s.Station + 1);
    EXPECT_EQ(g_trainCapacity, s.Train + 1);
    EXPECT_EQ(g_diagramCapacity, s.Diagram + 1);
    ASSERT_NE(g_detailTable, nullptr);
    EXPECT_EQ(g_detailTable->capacity, s.Detail + 1);
    EXPECT_EQ(g_railCount + g_trainCount + g_diagramCount + g_stationCount, 0);
    EXPECT_EQ(g_accidentRailCapacity, s.AccidentRail + 1);
    EXPECT_EQ(g_accidentRailCount, s.AccidentRail);  // the disruption lists are counted by their size
    for (int t : {0, 1, s.Train}) EXPECT_EQ(g_trains[t].stationSlots, s.Station + 1) << t;
    // The station slots get their arrays as they come into use: none is in use yet.
    EXPECT_TRUE(HasStationArrays(g_stations[0]));
    for (int i : {1, s.Station}) EXPECT_FALSE(HasStationArrays(g_stations[i])) << i;

    const StructSizes held = storage::HeldTableSizes();
    EXPECT_EQ(storage::TableBytes(held), storage::TableBytes(s));
    EXPECT_EQ(held.Train, s.Train);
    EXPECT_EQ(held.Detail, s.Detail);
}

TEST_F(TableAlloc, NothingHeldWeighsNothing) {
    FreeTables();
    const StructSizes held = storage::HeldTableSizes();
    EXPECT_EQ(held.Rail, -1);
    EXPECT_EQ(held.Detail, -1);
    EXPECT_EQ(storage::TableBytes(held), 0u);
    // A size of 0 is still one record.
    EXPECT_GT(storage::TableBytes(AllSizes(0)), 0u);
}

std::uint64_t InUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The figure the check goes by is what the allocator really hands out for the tables once every
// station slot is in use, so a kind that comes to own more per record cannot slip past it.
TEST_F(TableAlloc, TableBytesIsWhatTheAllocatorHandsOut) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps books of its own";
#endif
    for (const StructSizes& s : {ManyStations(), ManyTrains()}) {
        ASSERT_TRUE(storage::AllocateTables(AllSizes(0), nullptr));
        const std::uint64_t before = InUse();
        ASSERT_TRUE(storage::AllocateTables(s, nullptr));
        // What the sizes may ask for: every station slot in use.
        UseStationSlots(s.Station);
        const double used = static_cast<double>(InUse() - before);
        const double asked = static_cast<double>(storage::TableBytes(s) - storage::TableBytes(AllSizes(0)));
        EXPECT_GT(asked, 4e6);
        EXPECT_NEAR(used, asked, asked / 100) << "stations " << s.Station << ", trains " << s.Train;
    }
}

TEST_F(TableAlloc, SizesAreWeighedAgainstTheFreeMemory) {
    FreeTables();
    const StructSizes s = ManyStations();
    const std::uint64_t need = storage::TableBytes(s);
    FakeMemory memory(need);
    std::string error;
    EXPECT_TRUE(storage::TablesFitInMemory(s, &error));
    EXPECT_EQ(error, "");

    memory.SetAvailPhys(need - 1);
    EXPECT_FALSE(storage::TablesFitInMemory(s, &error));
    const std::string figures = plat::Format("約%lluMB、空きメモリ：約%lluMB", static_cast<unsigned long long>(need >> 20),
                                             static_cast<unsigned long long>((need - 1) >> 20));
    EXPECT_EQ(error.rfind("ダイヤデータの[StructSize]の大きさのテーブルを確保するメモリがありません。\n", 0), 0u) << error;
    EXPECT_NE(error.find(figures), std::string::npos) << error;
    g_englishUi = 1;
    EXPECT_FALSE(storage::TablesFitInMemory(s, &error));
    EXPECT_EQ(error.rfind("There is not enough memory for the tables", 0), 0u) << error;

    // What the tables now held give back counts as free.
    const StructSizes held = ManyTrains();
    ASSERT_TRUE(storage::AllocateTables(held, nullptr));
    memory.SetAvailPhys(need - storage::TableBytes(held));
    EXPECT_TRUE(storage::TablesFitInMemory(s, &error));
    memory.SetAvailPhys(need - storage::TableBytes(held) - 1);
    EXPECT_FALSE(storage::TablesFitInMemory(s, &error));

    // Without a memory status the allocation decides.
    memory.Fail();
    EXPECT_TRUE(storage::TablesFitInMemory(AllSizes(storage::kMaxStructSize), &error));
}

TEST_F(TableAlloc, TheAddressSpaceLimitsToo) {
    FreeTables();
    const StructSizes s = ManyStations();
    FakeMemory memory(64 * kGiB, storage::TableBytes(s) - 1);
    std::string error;
    EXPECT_FALSE(storage::TablesFitInMemory(s, &error));
}

// The largest sizes a header may give ask for far more than any machine has: each station keeps
// arrays over all stations. Even with the stations at their fallback the rest asks for gigabytes.
TEST_F(TableAlloc, TheLargestSizesAreRefused) {
    FreeTables();
    FakeMemory memory(64 * kGiB);
    StructSizes s = AllSizes(storage::kMaxStructSize);
    EXPECT_GT(storage::TableBytes(s), 1024 * kGiB);
    std::string error;
    EXPECT_FALSE(storage::TablesFitInMemory(s, &error));
    s.Station = 127;
    EXPECT_GT(storage::TableBytes(s), 4 * kGiB);
    memory.SetAvailPhys(4 * kGiB);
    EXPECT_FALSE(storage::TablesFitInMemory(s, &error));
}

// ---- a whole open --------------------------------------------------------------------------------

class TableAllocOpen : public diaio_test::DiaIoTest {
protected:
    // The good file with every [StructSize] value replaced.
    void WriteWithSizes(const std::string& name, int size) {
        std::string text = storage::UnpackNibbles(ReadRaw("good.kqb"));
        std::size_t at = text.find("[StructSize]\n");
        ASSERT_NE(at, std::string::npos);
        at += 13;
        while (at < text.size() && text[at] != '\n' && text[at] != '#') {
            const std::size_t eq = text.find('=', at), end = text.find('\n', at);
            text.replace(eq + 1, end - eq - 1, std::to_string(size));
            at = text.find('\n', at) + 1;
        }
        WriteRaw(name, storage_test::Crlf(text));
    }
};

TEST_F(TableAllocOpen, TablesThatDoNotFitLeaveTheOpenDataAsItWas) {
    FillLine();
    ASSERT_EQ(1, SaveAs("good.kqb"));
    WriteWithSizes("huge.kqp", storage::kMaxStructSize);
    ASSERT_EQ(1, Open("good.kqb"));
    ASSERT_EQ(0, AddManualRollbackPoint(&stack_));
    const int rails = g_railCount, trains = g_trainCount, diagrams = g_diagramCount;
    const std::string railName = g_rails[1].name, mapName = g_mapName;
    ASSERT_GT(rails, 0);
    boxes_.Clear();

    FakeMemory memory(16 * kGiB);
    EXPECT_EQ(0, Open("huge.kqp"));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
    EXPECT_EQ(0u, Boxes()[0].text.rfind("ダイヤデータの[StructSize]の大きさのテーブルを確保するメモリがありません。\n", 0))
        << Boxes()[0].text;
    EXPECT_EQ(rails, g_railCount);
    EXPECT_EQ(trains, g_trainCount);
    EXPECT_EQ(diagrams, g_diagramCount);
    EXPECT_EQ(railName, g_rails[1].name);
    EXPECT_EQ(mapName, g_mapName);
    EXPECT_EQ(1, stack_.count);  // the rollback points of the open data are kept too
    EXPECT_STREQ("good", g_diaName);

    // The same file with sizes the machine has room for opens.
    WriteWithSizes("fits.kqp", 300);
    boxes_.Clear();
    EXPECT_EQ(1, Open("fits.kqp"));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(rails, g_railCount);
    EXPECT_EQ(301, g_railCapacity);
}

}  // namespace
