// The shipped sample line with one value changed or one cut made: each damaged file either loads
// with its damage reported by section and line, or is refused with a box that says why, and none
// makes the program take memory out of all proportion to what the file holds.
#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dia_io_fixture.h"
#include "fake_memory.h"
#include "model/diagram.h"
#include "model/run_record.h"
#include "model/station.h"
#include "model/train.h"
#include "model/random.h"
#include "platform/fs/path.h"
#include "services/shell_settings.h"
#include "sim/day_run.h"
#include "sim/passenger_flow.h"
#include "sim/simulation_control.h"
#include "storage/crew_texts.h"
#include "storage/packing.h"
#include "storage/table_alloc.h"
#include "velmora_source_paths.h"

namespace {

using diaio_test::DiaIoTest;
using storage_test::FakeMemory;
using storage_test::kGiB;
using ::testing::HasSubstr;

// The Japanese sample line as its text, LF line ends.
std::string SampleText() {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/data/system_map/" + u8"ヴェルモラ鉄道池袋線／２系統ダイヤ.kqb",
                     std::ios::binary);
    std::stringstream packed;
    packed << in.rdbuf();
    return sections_test::Lf(storage::UnpackNibbles(packed.str()));
}

class DamagedSampleTest : public DiaIoTest {
protected:
    void SetUp() override {
        DiaIoTest::SetUp();
        sample_ = SampleText();
        ASSERT_THAT(sample_, HasSubstr("#unit.csv\n"));
    }
    void TearDown() override {
        storage::SetProcessRoomSource(nullptr);
        DiaIoTest::TearDown();
    }
    // The sample with its one occurrence of `from` replaced by `to`.
    std::string Edited(const std::string& from, const std::string& to) const {
        const std::size_t at = sample_.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        EXPECT_EQ(sample_.find(from, at + 1), std::string::npos) << from;
        std::string text = sample_;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    int OpenText(const std::string& text) {
        boxes_.Clear();
        WriteRaw("damaged.kqp", storage_test::Crlf(text));
        return Open("damaged.kqp");
    }
    // The text of the load's warning box of invalid values, empty without one.
    std::string Warnings() const {
        for (const auto& b : Boxes())
            if (b.text.find("ダイヤデータに不正な値がありました。") == 0) return b.text;
        return "";
    }
    std::string sample_;
};

// Entries of a list before its end.
int CountDEvents(const DEvent* e) {
    int n = 0;
    for (; e && e->kind != DEV_END; ++e) ++n;
    return n;
}

int UnitsWithRings() {
    int n = 0;
    for (int u = 0; u < g_unitCapacity; ++u) n += g_units[u].runBuffer != nullptr;
    return n;
}

// Runs of the loaded file as the developer tool makes them: without randomness, with the shipped
// series and tables.
class SampleDayRun {
public:
    explicit SampleDayRun(ViewManager& vm) : useRandom_(g_useRandom) {
        g_useRandom = 0;
        std::string data;
        EXPECT_TRUE(plat::FromOsPath(std::string(VELMORA_SOURCE_DIR) + "/data/", &data));
        for (const Folder& f : kFolders) {
            kept_.push_back(g_folderTable[f.slot]);
            plat::CopyText(g_folderTable[f.slot], kFolderPathSize, data + f.sub);
        }
        InstallHeadlessSimulationHooks(vm);
    }
    ~SampleDayRun() {
        RemoveHeadlessSimulationHooks();
        for (std::size_t i = 0; i < kept_.size(); ++i) plat::CopyText(g_folderTable[kFolders[i].slot], kFolderPathSize, kept_[i]);
        g_useRandom = useRandom_;
    }

private:
    struct Folder {
        int slot;
        const char* sub;
    };
    static constexpr Folder kFolders[] = {{kFolderDataSeries, "series_data\\"},
                                          {kFolderTable, "table"},
                                          {kFolderAcceleration, "table\\acceleration"},
                                          {kFolderCurveLimit, "table\\curve_limit"}};
    int useRandom_;
    std::vector<std::string> kept_;
};

// What a day's run comes to.
struct DayTotals {
    int finishedDias = 0, maxDelay = 0;
    long long generated = 0, boarded = 0, arrived = 0, passengerSeconds = 0;
    bool operator==(const DayTotals& o) const {
        return finishedDias == o.finishedDias && maxDelay == o.maxDelay && generated == o.generated &&
               boarded == o.boarded && arrived == o.arrived && passengerSeconds == o.passengerSeconds;
    }
};

std::ostream& operator<<(std::ostream& os, const DayTotals& t) {
    return os << t.finishedDias << " dias, delay " << t.maxDelay << ", passengers " << t.generated << "/" << t.boarded
              << "/" << t.arrived << ", " << t.passengerSeconds << " s";
}

// A station table sized far beyond the eleven stations the sample uses holds the arrays of those
// in use only (it once took 5.1 GB at 5000), and runs the day as the sample does.
TEST_F(DamagedSampleTest, AStationTableFarBeyondItsStationsHoldsArraysForThoseInUseOnly) {
    SampleDayRun run(vm_);
    auto runDay = [&](const std::string& text) {
        DayTotals t;
        EXPECT_EQ(1, OpenText(text));
        ResetPassengerCounts();
        const DayRunResult r = RunDay(vm_, kEndOfOperatingDay, &main_);
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.stopped);
        t.finishedDias = r.finishedDias;
        t.maxDelay = r.maxDelay;
        for (int s = 1; IsStationIndex(s); ++s) t.generated += g_stations[s].generatedTotal, t.arrived += g_stations[s].alightedTotal;
        t.boarded = g_passengerCounts.boarded;
        t.passengerSeconds = g_passengerCounts.passengerSeconds;
        return t;
    };
    const DayTotals sample = runDay(sample_);
    EXPECT_GT(sample.finishedDias, 0);
    EXPECT_GT(sample.boarded, 0);

    const std::string wide = Edited("\nStation=11\n", "\nStation=5000\n");
    ASSERT_EQ(1, OpenText(wide));
    ASSERT_EQ(5001, g_stationCapacity);
    ASSERT_EQ(11, g_stationCount);
    const std::uint64_t perSlot = 5001 * (12 * sizeof(int) + 8 * sizeof(PassengerRouteEntry));
    EXPECT_EQ(StationArrayBytes(), 12 * perSlot);
    for (int i = 0; i <= 11; ++i) EXPECT_TRUE(HasStationArrays(g_stations[i])) << i;
    for (int i : {12, 2500, 5000}) EXPECT_FALSE(HasStationArrays(g_stations[i])) << i;
    EXPECT_EQ(runDay(wide), sample);
    EXPECT_EQ(StationArrayBytes(), 12 * perSlot);  // the run brought no slot into use
}

// One unit row moved to a high index grows the unit table to it; the run records go only to the
// units the trains have, not to every slot up to it.
TEST_F(DamagedSampleTest, AUnitAtAHighIndexGetsTheOnlyNewRingNotEverySlotBelowIt) {
    for (const char* index : {"99999", "262143"}) {
        SCOPED_TRACE(index);
        ASSERT_EQ(1, OpenText(Edited("\n 1,  1,  1,  0,  0,  1,1001F,\n",
                                     std::string("\n") + index + ",  1,  1,  0,  0,  1,1001F,\n")));
        EXPECT_EQ(std::atoi(index), g_unitCount);
        InitRunRecords();
        // Units 2..12 of their trains, the moved unit (train 1) and unit 1 that train 1 still names.
        EXPECT_EQ(13, UnitsWithRings());
        EXPECT_NE(nullptr, g_units[std::atoi(index)].runBuffer);
        EXPECT_EQ(nullptr, g_units[500].runBuffer);
    }
}

// A table grown by an index from the file is weighed against the memory like the [StructSize]
// tables: a row that would take more than there is is reported and skipped.
TEST_F(DamagedSampleTest, ARowWhoseIndexGrowsATablePastTheMemoryIsSkippedAndReported) {
    FakeMemory memory(64 << 20);  // room for the sample's tables, not for 262143 trains
    const struct {
        const char* from;
        const char* to;
        const char* problem;
        int* capacity;
    } cases[] = {
        {"\n 1,  1,313,  1,1001F,\n", "\n262143,  1,313,  1,1001F,\n",
         "train.csv 2行目: レコード番号262143までのテーブルを確保するメモリがありません", &g_trainCapacity},
        {"\n  2,2,10,0,0,  0,  7,1,", "\n262143,2,10,0,0,  0,  7,1,",
         "diagram.csv 2行目: レコード番号262143までのテーブルを確保するメモリがありません", &g_diagramCapacity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        ASSERT_EQ(1, OpenText(Edited(c.from, c.to)));
        EXPECT_THAT(Warnings(), HasSubstr(c.problem));
        EXPECT_LT(*c.capacity, 1000);
    }
}

// The station arrays grow with the square of the station count: a size the process cannot have
// is refused before anything is allocated, by a box that names the key, and the data loaded
// before stays.
TEST_F(DamagedSampleTest, AStationSizeThatAsksMoreThanTheProcessMayHaveIsRefusedWithItsKey) {
    ASSERT_EQ(1, OpenText(sample_));
    FakeMemory memory(20 * kGiB);  // the machine has it, the process may have 7.6 GB
    storage::SetProcessRoomSource([] { return 76 * kGiB / 10; });
    EXPECT_EQ(0, OpenText(Edited("\nStation=11\n", "\nStation=9000\n")));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
    EXPECT_THAT(Boxes()[0].text, HasSubstr("ダイヤデータの[StructSize]の大きさのテーブルを確保するメモリがありません。\n"));
    EXPECT_THAT(Boxes()[0].text, HasSubstr("temp.kqd [StructSize] Station=9000："));
    EXPECT_EQ(12, g_stationCapacity);
    EXPECT_EQ(11, g_stationCount);
}

// Damage inside the rows that used to cost data without a word: each is now reported by section
// and line, and what the row still holds is read as before.
TEST_F(DamagedSampleTest, DamageInsideARowIsReportedWithItsSectionAndLine) {
    const std::string longName(300, 'x');
    const struct {
        const char* what;
        std::string from, to;
        std::string problem;
    } cases[] = {
        {"an event row without its last field", "#d_event.csv\n 1,313,17520,1,\n 1,307,17536,5,\n",
         "#d_event.csv\n 1,313,17520,1,\n 1,307,17536,\n", "d_event.csv 2行目: kindの欄がありません。この行は読み込みません。"},
        {"a lone CR between two rows", "\n 1,  1,313,  1,1001F,\n 2,", "\n 1,  1,313,  1,1001F,\r 2,",
         "train.csv 2行目: 22 バイト目にCR（改行）があります。"},
        {"a NUL byte in a name", "\n 1,  1,313,  1,1001F,\n", std::string("\n 1,  1,313,  1,10\0", 19) + "01F,\n",
         "train.csv 2行目: 18 バイト目にNULがあります。そこから後は読み込みません。"},
        {"a name of 300 bytes", "\n 1,  1,  1,  0,  0,  1,1001F,\n", "\n 1,  1,  1,  0,  0,  1," + longName + ",\n",
         "unit.csv 2行目: 7番目の欄が255バイトを超えています。超えた部分は読み込みません。"},
        {"a missing number in a row", "\n 3,  4,311,  3,1003F,\n", "\n 3,  4,311,,1003F,\n",
         "train.csv 4行目: firstUnitの欄がありません。0として読み込みます。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(1, OpenText(Edited(c.from, c.to)));
        EXPECT_THAT(Warnings(), HasSubstr(c.problem));
    }
}

// The event row without its kind is not taken for the end of the list: the rest of the dia stays.
TEST_F(DamagedSampleTest, AnEventRowWithoutItsKindKeepsTheRestOfItsDia) {
    ASSERT_EQ(1, OpenText(sample_));
    const int whole = CountDEvents(g_diagrams[1].events);
    ASSERT_GT(whole, 3);
    ASSERT_EQ(1, OpenText(Edited("\n 1,307,17536,5,\n", "\n 1,307,17536,\n")));
    EXPECT_EQ(whole - 1, CountDEvents(g_diagrams[1].events));
}

// A text file cut inside its crew texts loads the ones before the cut and says how many it lost.
TEST_F(DamagedSampleTest, AFileCutInsideItsCrewTextsSaysHowManyItLost) {
    const std::size_t crew = sample_.find("#crew_msg.ini\n");
    ASSERT_NE(crew, std::string::npos);
    // Cut inside the line of the 29th text.
    const std::size_t at = sample_.find("ＡＴＣ=", crew);
    ASSERT_NE(at, std::string::npos);
    const std::string text = sample_.substr(0, at + 4);
    int lines = 0;
    for (std::size_t i = crew + 1; i < text.size(); ++i) lines += text[i] == '\n';
    ASSERT_EQ(1, OpenText(text));
    EXPECT_THAT(Warnings(), HasSubstr(plat::Format("crew_msg.ini %d行目: 乗務員案内文のうち24件（全52件中）がありません", lines)));
    EXPECT_NE('\0', g_crewMessages[27][0]);
    EXPECT_EQ('\0', g_crewMessages[28][0]);
}

// Values no check of the format refuses, whose damage shows only in the run: they are read as
// they stand and reported where they are.
TEST_F(DamagedSampleTest, ValuesThatOnlyTheRunWouldTripOverAreKeptAndReported) {
    const struct {
        const char* what;
        const char* from;
        const char* to;
        const char* problem;
        std::function<void()> kept;
    } cases[] = {
        {"an event kind of 99999", "\n 1,307,17536,5,\n", "\n 1,307,17536,99999,\n",
         "d_event.csv 2行目: kind 99999はイベントの種類（0～5、7、8）ではありません。",
         [] { EXPECT_EQ(99999, g_diagrams[1].events[1].kind); }},
        {"a start hour of -3", "\nhour=04\n", "\nhour=-3\n",
         "temp.kqd 42行目: 開始時刻（-7800秒）が0:00より前です。", [] { EXPECT_EQ(-3 * 3600 + 50 * 60, g_startTime); }},
        {"a train at index 99999", "\n 1,  1,313,  1,1001F,\n", "\n99999,  1,313,  1,1001F,\n",
         "unit.csv 2行目: trainの1に当たる行がtrain.csvにありません。",
         [] {
             EXPECT_EQ(99999, g_trainCount);
             EXPECT_EQ(1, g_units[1].train);
         }},
        {"a unit at index 99999", "\n 1,  1,  1,  0,  0,  1,1001F,\n", "\n99999,  1,  1,  0,  0,  1,1001F,\n",
         "train.csv 2行目: firstUnitの1に当たる行がunit.csvにありません。", [] { EXPECT_EQ(1, g_trains[1].firstUnit); }},
        {"a passenger count of the largest int", "\n  1,  4,2160,18,00,00\n", "\n  1,  4,2147483647,18,00,00\n",
         "passenger.csv 6行目: countの2147483647では1日の乗客数が2147483647を超えます。",
         [] { EXPECT_EQ(2147483647, g_passengerDemands[5].count); }},
        // The station arrays of 701 slots each for 11 stations.
        {"a station table sized far beyond its rows", "\nStation=11\n", "\nStation=700\n",
         "temp.kqd 129行目: [StructSize] Station=700のうち使われているのは11件で、残りが約",
         [] { EXPECT_EQ(701, g_stationCapacity); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(1, OpenText(Edited(c.from, c.to)));
        EXPECT_THAT(Warnings(), HasSubstr(c.problem));
        c.kept();
    }
    // The sample itself has none of them.
    ASSERT_EQ(1, OpenText(sample_));
    EXPECT_EQ("", Warnings());
}

}  // namespace
