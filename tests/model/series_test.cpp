/*
 * Reads table files and information files into Series records, then copies, compares and deletes
 * those records and matches them back to the files. The file tests run in a scratch folder entered
 * in the global folder table, where the readers look up the table names. The last tests put a
 * train and a series on a small map and check whether the consist fits on the track behind a stop
 * position. Series records and counts are global, so a test that fills them must empty them for
 * the next one.
 */
#include "model/series.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/dia_type.h"
#include "model/map_fixture.h"
#include "model/temp_folder.h"
#include "model/train.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/time.h"
#include "shown_path.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// A scratch data folder with the acceleration and curve-limit folders set in the folder table.
class SeriesFiles : public ::testing::Test {
protected:
    // Paths are made by appending to root_ directly, so it must end with a separator. The folder
    // table is filled before a file is read because table names are resolved against it.
    void SetUp() override {
        root_ = folder_.Path();
        ASSERT_FALSE(root_.empty());
        ASSERT_TRUE(plat::CreateFolder((root_ + "series_data").c_str()));
        ASSERT_TRUE(plat::CreateFolders((root_ + "table\\acceleration").c_str()));
        ASSERT_TRUE(plat::CreateFolders((root_ + "table\\curve_limit").c_str()));
        plat::CopyText(g_folderTable[kFolderDataSeries], (root_ + "series_data\\").c_str());
        plat::CopyText(g_folderTable[kFolderAcceleration], (root_ + "table\\acceleration").c_str());
        plat::CopyText(g_folderTable[kFolderCurveLimit], (root_ + "table\\curve_limit").c_str());
    }
    void TearDown() override {
        for (int i = 0; i < kSeriesMax; ++i) InitSeries(&g_series[i]);
        g_seriesCount = 0;
        for (auto& slot : g_folderTable) slot[0] = '\0';
        g_mapSetting = MapSetting{};
    }
    // name and bytes are CP932; returns the program path of the file.
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = root_ + name;
        FILE* f = plat::FOpen(path.c_str(), "wb");
        EXPECT_NE(nullptr, f) << name;
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }
    TempFolder folder_;
    std::string root_;
};

// PairTableLength counts the closing pair, so n entries yield n + 1 pairs ending in {0, 0}. A null
// table yields none, which keeps "no table" apart from "table without entries".
Pairs ToPairs(const SeriesPair* t) {
    Pairs out;
    for (int k = 0; t && k < PairTableLength(t); ++k) out.push_back({t[k].x, t[k].y});
    return out;
}

// Allocates one slot more than p for the closing {0, 0}, by which the table's length is found. The
// new[] array passes to the Series it is assigned to, which releases it when the table is
// replaced.
SeriesPair* NewTable(const Pairs& p) {
    SeriesPair* t = new SeriesPair[p.size() + 1];
    for (size_t k = 0; k < p.size(); ++k) t[k] = SeriesPair{p[k].first, p[k].second};
    t[p.size()] = SeriesPair{0, 0};
    return t;
}

// A series information file with CR LF line ends.
std::string InfoFile(const std::vector<std::string>& lines) {
    std::string s = "[形式情報]\r\n";
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

}  // namespace

// Acceleration speeds are stored in 1024ths, cut toward zero: 12.5 x 1024 = 12800, -0.3 x 1024 =
// -307.2 becomes -307, and 10.0009 x 1024 = 10240.92 becomes 10240. Curve limits are cut without
// scaling, so 400.9 becomes 400. A line counts only when its newline is present.
TEST_F(SeriesFiles, TableReaders) {
    struct Case {
        const char* what;
        std::string bytes;
        bool accel;
        int result;
        Pairs table;  // closing pair included
    } cases[] = {
        {"fine speed", "12.5,300\r\n", true, 1, {{12800, 300}, {0, 0}}},
        {"truncation toward zero", "-0.3,3\r\n10.0009,2\r\n", true, 1, {{-307, 3}, {10240, 2}, {0, 0}}},
        {"last line without newline is lost", "0,100\r\n10.25,200\r\n20,150", true, 1,
         {{0, 100}, {10496, 200}, {0, 0}}},
        {"LF only", "400,60\n800,90\n", false, 1, {{400, 60}, {800, 90}, {0, 0}}},
        {"curve limit integers", "400.9,60\r\n", false, 1, {{400, 60}, {0, 0}}},
        {"no complete line", "12.5,300", true, 0, {}},
        {"empty", "", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = Write("table.csv", c.bytes);
        Series s;
        EXPECT_EQ(c.result, c.accel ? ReadAccelerationTable(&s, path.c_str(), nullptr)
                                    : ReadCurveLimitTable(&s, path.c_str(), nullptr));
        EXPECT_EQ(c.table, ToPairs(c.accel ? s.accelerationTable : s.curveLimitTable));
        int count = c.accel ? s.accelerationCount : s.curveLimitCount;
        // The stored count leaves out the closing pair: three expected pairs mean a count of 2.
        EXPECT_EQ(c.table.empty() ? 0 : static_cast<int>(c.table.size()) - 1, count);
    }
}

TEST_F(SeriesFiles, TableReaderReplacesTableAndReportsMissingFile) {
    Series s;
    s.accelerationTable = NewTable({{1, 2}, {3, 4}});
    std::string path = Write("a.csv", "5,6\r\n");
    ASSERT_EQ(1, ReadAccelerationTable(&s, path.c_str(), nullptr));  // the old table is released
    EXPECT_EQ((Pairs{{5120, 6}, {0, 0}}), ToPairs(s.accelerationTable));

    plat::ScriptedMessageBoxes boxes;
    std::string missing = root_ + "missing.csv";
    EXPECT_EQ(0, ReadCurveLimitTable(&s, missing.c_str(), nullptr));
    EXPECT_TRUE(boxes.shown().empty());  // silent without an owner
    int owner = 0;
    EXPECT_EQ(0, ReadAccelerationTable(&s, missing.c_str(), &owner));
    ASSERT_EQ(1u, boxes.shown().size());
    EXPECT_EQ("ファイル読み込みエラー", boxes.shown()[0].caption);
    EXPECT_EQ("読み込みファイル'" + testpaths::Shown(missing) + "'は開けませんでした。\n", boxes.shown()[0].text);
    // A failed read leaves a table that is still closed (here the previous one) and no count.
    EXPECT_EQ((Pairs{{5120, 6}, {0, 0}}), ToPairs(s.accelerationTable));
    EXPECT_EQ(0, s.accelerationCount);
    EXPECT_EQ(nullptr, s.curveLimitTable);
}

// Null equals only null; a table holding just the closing pair is something else. The shorter
// table is tried on both sides, since the comparison has to stop at whichever end comes first.
TEST(SeriesTables, PairTablesEqual) {
    SeriesPair empty[] = {{0, 0}};
    SeriesPair a[] = {{1024, 30}, {2048, 20}, {0, 0}};
    SeriesPair same[] = {{1024, 30}, {2048, 20}, {0, 0}};
    SeriesPair otherY[] = {{1024, 30}, {2048, 21}, {0, 0}};
    SeriesPair shorter[] = {{1024, 30}, {0, 0}};
    struct {
        const SeriesPair* a;
        const SeriesPair* b;
        int equal;
    } cases[] = {
        {nullptr, nullptr, 1}, {nullptr, empty, 0}, {empty, nullptr, 0}, {empty, empty, 1},
        {a, same, 1},          {a, otherY, 0},      {a, shorter, 0},     {shorter, a, 0},
    };
    for (auto c : cases) EXPECT_EQ(c.equal, PairTablesEqual(c.a, c.b));
    EXPECT_EQ(0, PairTableLength(nullptr));
    EXPECT_EQ(1, PairTableLength(empty));
    EXPECT_EQ(3, PairTableLength(a));
}

TEST(SeriesTables, CopySeriesIsDeep) {
    Series src, dst;
    src.cars = 10;
    src.inertiaFactor = 0.5;
    src.useCount = 3;
    std::strcpy(src.name, "試験形");
    std::strcpy(src.image16Path, "icon.bmp");
    src.accelerationTable = NewTable({{1024, 300}});
    src.photoWidth = 64;
    int marker = 0;
    src.motorTables[0] = &marker;
    dst.curveLimitTable = NewTable({{400, 60}});  // replaced by src's missing table

    CopySeries(&dst, &src);
    EXPECT_EQ(10, dst.cars);
    EXPECT_EQ(0.5, dst.inertiaFactor);
    EXPECT_EQ(3, dst.useCount);
    EXPECT_STREQ("試験形", dst.name);
    EXPECT_STREQ("icon.bmp", dst.image16Path);
    EXPECT_EQ(0, dst.photoWidth);  // pictures and the pointer words stay
    EXPECT_EQ(nullptr, dst.motorTables[0]);
    ASSERT_NE(nullptr, dst.accelerationTable);
    EXPECT_NE(src.accelerationTable, dst.accelerationTable);
    EXPECT_EQ(nullptr, dst.curveLimitTable);
    src.accelerationTable[0].y = 1;
    EXPECT_EQ(300, dst.accelerationTable[0].y);
    // Copying a record onto itself must not release the table before it has been read.
    CopySeries(&dst, &dst);
    EXPECT_EQ((Pairs{{1024, 300}, {0, 0}}), ToPairs(dst.accelerationTable));
}

// Later records move down one slot, and references above the deleted number drop by one. A
// reference equal to it is left alone and so comes to name the record that moved in: the units'
// {1, 2, 3, 0} become {1, 2, 2, 0}.
TEST(SeriesTables, DeleteSeriesRenumbersUnitsAndVelocities) {
    g_seriesCount = 3;
    for (int i = 1; i <= 3; ++i) {
        g_series[i].cars = i;
        g_series[i].accelerationTable = NewTable({{i, i}});
    }
    AllocUnitTable(4);
    g_unitCount = 4;
    const int before[] = {1, 2, 3, 0};
    for (int u = 1; u <= 4; ++u) g_units[u].series = before[u - 1];
    g_velocityCount = 3;
    for (int v = 1; v <= 3; ++v) g_velocities[v].measuringSeries = v;

    DeleteSeriesAt(2);
    EXPECT_EQ(2, g_seriesCount);
    EXPECT_EQ(3, g_series[2].cars);
    EXPECT_EQ((Pairs{{3, 3}, {0, 0}}), ToPairs(g_series[2].accelerationTable));
    EXPECT_EQ(nullptr, g_series[3].accelerationTable);  // no second copy left behind
    const int after[] = {1, 2, 2, 0};  // series 2's units now name the former series 3
    for (int u = 1; u <= 4; ++u) EXPECT_EQ(after[u - 1], g_units[u].series) << u;
    EXPECT_EQ(1, g_velocities[1].measuringSeries);
    EXPECT_EQ(2, g_velocities[2].measuringSeries);
    EXPECT_EQ(2, g_velocities[3].measuringSeries);

    DeleteSeriesAt(2);  // the last one: only the count falls
    EXPECT_EQ(1, g_seriesCount);
    DeleteSeriesAt(1);
    // The table is already empty here; a further deletion must not take the count below zero.
    DeleteSeriesAt(1);
    EXPECT_EQ(0, g_seriesCount);

    for (int v = 1; v <= 3; ++v) g_velocities[v].measuringSeries = 0;
    g_velocityCount = 0;
    FreeUnitTable();
    g_unitCount = 0;
    for (int i = 0; i < kSeriesMax; ++i) InitSeries(&g_series[i]);
}

// The panel and the board draw a unit's picture from its series' record: after a deletion
// every series must still show its own pictures, and none is lost.
TEST(SeriesTables, DeleteSeriesMovesThePicturesWithTheSeries) {
    // The addresses of these ints serve as distinct handles. Row 0 stays unused, so the first
    // index equals the original series number.
    int pictures[4][2] = {};
    g_seriesCount = 3;
    for (int i = 1; i <= 3; ++i) {
        g_series[i].photo.handle = &pictures[i][0];
        g_series[i].icon.handle = &pictures[i][1];
        g_series[i].photoWidth = 100 + i;
        g_series[i].photoHeight = 200 + i;
        g_series[i].iconWidth = 10 + i;
        g_series[i].iconHeight = 20 + i;
    }
    DeleteSeriesAt(1);
    ASSERT_EQ(2, g_seriesCount);
    // Former series 2 and 3 now sit in slots 1 and 2, hence the offset of one: slot 1 must show
    // width 100 + 2 = 102, which is 101 + j.
    for (int j = 1; j <= 2; ++j) {
        const Series& s = g_series[j];
        EXPECT_EQ(&pictures[j + 1][0], s.photo.handle) << j;
        EXPECT_EQ(&pictures[j + 1][1], s.icon.handle) << j;
        EXPECT_EQ(101 + j, s.photoWidth) << j;
        EXPECT_EQ(201 + j, s.photoHeight) << j;
        EXPECT_EQ(11 + j, s.iconWidth) << j;
        EXPECT_EQ(21 + j, s.iconHeight) << j;
    }
    // The deleted series' pictures wait in the vacated record, to be released by its next loading.
    EXPECT_EQ(&pictures[1][0], g_series[3].photo.handle);
    EXPECT_EQ(&pictures[1][1], g_series[3].icon.handle);
    // The handles point at locals of this test, so they must be gone from the global records
    // before it returns; a later load that releases old pictures would otherwise be given dangling
    // addresses.
    for (Series& s : g_series) {
        s.photo.handle = s.icon.handle = nullptr;
        s.photoWidth = s.photoHeight = s.iconWidth = s.iconHeight = 0;
    }
    g_seriesCount = 0;
}

// SeriesSpecEquals and SeriesRunningEquals heed the characteristic values only when the map
// setting is on. SeriesIdentical ignores a changed resistance in either setting, but sees
// capacity, times, name and sound speed, which the other two pass over. A changed door width
// therefore breaks the first and third results, a changed brake all three.
TEST(SeriesTables, Comparisons) {
    struct Case {
        const char* what;
        void (*change)(Series&);
        int characteristic;
        int sameValues, running, identical;
    } cases[] = {
        {"nothing", [](Series&) {}, 0, 1, 1, 1},
        {"door width", [](Series& s) { s.doorWidth = 9; }, 0, 0, 1, 0},
        {"max load", [](Series& s) { s.maxLoadRate = 9; }, 0, 0, 1, 0},
        {"supply", [](Series& s) { s.electrification[5] = 1; }, 0, 0, 0, 0},
        {"brake", [](Series& s) { s.emergencyBrake = 9; }, 0, 0, 0, 0},
        {"capacity", [](Series& s) { s.capacity = 9; }, 0, 1, 1, 0},
        {"times", [](Series& s) { s.splittingTime[2] = 9; }, 0, 1, 1, 0},
        {"file time", [](Series& s) { s.fileTime[5] = 9; }, 0, 1, 1, 0},
        {"name", [](Series& s) { std::strcpy(s.name, "別形式"); }, 0, 1, 1, 0},
        {"sound speed", [](Series& s) { s.runningSoundSpeed = 9; }, 0, 1, 1, 0},
        {"mass", [](Series& s) { s.trainMass = 9; }, 0, 1, 1, 1},
        {"double, unused", [](Series& s) { s.resistanceC = 0.5; }, 0, 1, 1, 1},
        {"double, used", [](Series& s) { s.resistanceC = 0.5; }, 1, 0, 0, 1},
        {"table, used", [](Series& s) { s.curveLimitTable[0].y = 9; }, 1, 0, 0, 1},
        {"table length, used", [](Series& s) { s.accelerationCount = 9; }, 1, 0, 0, 1},
        {"characteristic, unused", [](Series& s) { s.useCharacteristic = 0; }, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Series a, b;
        // Each record gets its own table with the same contents, so equality cannot come from
        // comparing pointers.
        for (Series* s : {&a, &b}) {
            s->cars = 4;
            s->maxSpeed = 110;
            s->useCharacteristic = 1;
            s->resistanceC = 0.028;
            std::strcpy(s->name, "試験形");
            s->curveLimitTable = NewTable({{400, 60}});
        }
        c.change(b);
        g_mapSetting.UseCharacteristic = c.characteristic;
        EXPECT_EQ(c.sameValues, SeriesSpecEquals(&a, &b));
        EXPECT_EQ(c.running, SeriesRunningEquals(&a, &b));
        EXPECT_EQ(c.identical, SeriesIdentical(&a, &b));
    }
    g_mapSetting = MapSetting{};
}

// The checks cover values converted from the file, defaults for absent or unreadable keys, the
// file's own write time, and a member the reader leaves alone. Both tables are loaded by name, so
// they are written before the information file is read.
TEST_F(SeriesFiles, ReadSeriesInfoFile) {
    Write("table\\acceleration\\acc.csv", "0,300\r\n40.5,250\r\n");
    Write("table\\curve_limit\\cur.csv", "300,55\r\n");
    std::string path = Write("series_data\\試験形.ini",
                             InfoFile({"形式名=試験形電車", "略記=試験", "両数=6", "編成長=120",
                                       "ドア総数=24", "最高速度=110", "DC1500V=1", "加速度=33",
                                       "常用ブレーキ１段=350", "非常ブレーキ=-45", "折返し時間中間値=90",
                                       "走行特性=1", "走行抵抗係数Ａ=2.5", "慣性係数=abc",
                                       "加速度テーブル=acc.csv", "曲線制限テーブル=cur.csv",
                                       "ＢＶＥ=train.dat", "画像16=試験.bmp"}));
    // A known write time (2024-05-06 07:08:09 local time).
    struct tm when = {};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 4 mean May 2024. With tm_isdst at -1,
    // mktime itself works out whether summer time applies.
    when.tm_year = 124, when.tm_mon = 4, when.tm_mday = 6, when.tm_hour = 7, when.tm_min = 8,
    when.tm_sec = 9, when.tm_isdst = -1;
    // The epoch seconds become nanoseconds; the cast comes first so that the product is computed
    // in 64 bits.
    ASSERT_TRUE(plat::SetLastWriteTime(path.c_str(), static_cast<int64_t>(mktime(&when)) * 1000000000));

    Series s;
    s.keepCount = 2;
    ASSERT_EQ(1, ReadSeriesInfoFile(&s, path.c_str(), nullptr));
    EXPECT_STREQ("試験形電車", s.name);
    EXPECT_STREQ("試験", s.shortName);
    EXPECT_EQ(6, s.cars);
    EXPECT_EQ(120, s.length);
    EXPECT_EQ(24, s.doorCount);
    EXPECT_EQ(0, s.doorWidth);
    EXPECT_EQ(110, s.maxSpeed);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 0, 0}),
              std::vector<int>(s.electrification, s.electrification + 6));
    EXPECT_EQ(337, s.acceleration);      // 33 x 1024 / 100 = 337.92
    EXPECT_EQ(3584, s.serviceBrake[0]);  // 350 x 1024 / 100
    EXPECT_EQ(-460, s.emergencyBrake);   // -460.8 toward zero
    // Only the middle value is in the file; 30 and 75 are defaults. The three are not put in
    // order: 90 stays although it exceeds the third.
    EXPECT_EQ((std::vector<int>{30, 90, 75}), std::vector<int>(s.turnaroundTime, s.turnaroundTime + 3));
    EXPECT_EQ((std::vector<int>{40, 60, 80}), std::vector<int>(s.splittingTime, s.splittingTime + 3));
    EXPECT_EQ(2.5, s.resistanceA);
    EXPECT_EQ(0.09, s.inertiaFactor);  // not a number: the default
    EXPECT_EQ(0.0164, s.resistanceB);
    EXPECT_EQ(800.0, s.curveResistance);
    EXPECT_EQ(90, s.runningSoundSpeed);
    EXPECT_STREQ("train.dat", s.bveSound);
    EXPECT_STREQ("試験.bmp", s.image16);
    EXPECT_EQ(kSeriesDataVersion, s.dataVersion);
    EXPECT_EQ((std::vector<int>{2024, 5, 6, 7, 8, 9}), std::vector<int>(s.fileTime, s.fileTime + 6));
    EXPECT_EQ(2, s.keepCount);  // not in the file: kept
    EXPECT_EQ((Pairs{{0, 300}, {41472, 250}, {0, 0}}), ToPairs(s.accelerationTable));
    EXPECT_EQ(2, s.accelerationCount);
    EXPECT_EQ((Pairs{{300, 55}, {0, 0}}), ToPairs(s.curveLimitTable));

    // A missing file changes nothing.
    EXPECT_EQ(0, ReadSeriesInfoFile(&s, (root_ + "series_data\\none.ini").c_str(), nullptr));
    EXPECT_EQ(6, s.cars);
}

TEST_F(SeriesFiles, TableNamesStayInsideTheirFolders) {
    // This file really exists one folder above the acceleration tables, so the "..\\secret.csv"
    // case fails because the name is refused, not because there is nothing to read.
    Write("table\\secret.csv", "1,1\r\n");
    Write("table\\acceleration\\ok.csv", "1,1\r\n");
    struct {
        const char* name;
        bool table;
    } cases[] = {{"ok.csv", true}, {"..\\secret.csv", false}, {"\\etc\\passwd", false},
                 {"", false}, {"missing.csv", false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Write("series_data\\a.ini", InfoFile({std::string("加速度テーブル=") + c.name}));
        Series s;
        s.accelerationTable = NewTable({{7, 7}});  // a table from before is never kept
        // A refused, empty or missing table name does not fail the whole read: the result is still
        // 1 and only the table pointer is null.
        ASSERT_EQ(1, ReadSeriesInfoFile(&s, path.c_str(), nullptr));
        EXPECT_EQ(c.table, s.accelerationTable != nullptr);
        EXPECT_EQ(nullptr, s.curveLimitTable);
    }
}

// MatchSeriesFile goes from a file to the number of the loaded series it agrees with, or 0;
// ScanSeriesFolder goes from a series number to the path of a matching file. The order of the
// steps matters: the year changed on series 1 is never restored, and the scans at the end depend
// on it.
TEST_F(SeriesFiles, MatchAndScanSeriesFiles) {
    Write("table\\acceleration\\acc.csv", "0,300\r\n");
    std::string a = Write("series_data\\a.ini", InfoFile({"形式名=甲形", "略記=甲", "両数=4"}));
    std::string b = Write("series_data\\b.ini",
                          InfoFile({"形式名=乙形", "略記=乙", "両数=8", "走行特性=1", "加速度テーブル=acc.csv"}));
    g_seriesCount = 2;
    ASSERT_EQ(1, ReadSeriesInfoFile(&g_series[1], a.c_str(), nullptr));
    ASSERT_EQ(1, ReadSeriesInfoFile(&g_series[2], b.c_str(), nullptr));

    EXPECT_EQ(1, MatchSeriesFile(a.c_str(), 1));
    EXPECT_EQ(2, MatchSeriesFile(b.c_str(), 0));
    g_series[1].fileTime[0] -= 1;
    EXPECT_EQ(1, MatchSeriesFile(a.c_str(), 0));  // the time counts only when asked
    EXPECT_EQ(0, MatchSeriesFile(a.c_str(), 1));
    // With a running characteristic the tables are compared, whatever checkTime says.
    g_series[2].accelerationTable[0].y = 299;
    EXPECT_EQ(0, MatchSeriesFile(b.c_str(), 0));
    g_series[2].accelerationTable[0].y = 300;
    g_series[2].cars = 6;
    EXPECT_EQ(0, MatchSeriesFile(b.c_str(), 0));
    g_series[2].cars = 8;

    char out[256] = "";
    EXPECT_EQ(1, ScanSeriesFolder(2, out, 1));
    EXPECT_EQ(b, out);
    EXPECT_EQ(0, ScanSeriesFolder(1, out, 1));  // its time differs now
    EXPECT_EQ(1, ScanSeriesFolder(1, out, 0));
    EXPECT_EQ(a, out);
    EXPECT_EQ(0, ScanSeriesFolder(3, out, 0));  // no such series
    // The path is longer than these 8 bytes; the scan must then report 0 and leave the buffer
    // untouched instead of writing a cut path.
    char small[8] = "keep";
    EXPECT_EQ(0, ScanSeriesFolder(1, small, 0, sizeof small));  // the path does not fit
    EXPECT_STREQ("keep", small);
}

// The base map is set up first and torn down last, so the train and the series exist only within
// its lifetime.
class ConsistFits : public maptest::ThreeStationMap {
protected:
    void SetUp() override {
        ThreeStationMap::SetUp();
        AllocTrainTable(1);
        g_trainCount = 1;
        g_trains[1].consistLength = 150;
        g_seriesCount = 1;
        g_series[1].length = 20;
    }
    void TearDown() override {
        FreeTrainTable();
        g_trainCount = 0;
        InitSeries(&g_series[1]);
        g_seriesCount = 0;
        ThreeStationMap::TearDown();
    }
};

// The length needed is the train's consistLength plus the length of the series in the third
// argument; the room is the stop position plus the rails behind it. Here that is 100 + 1000 + 200
// = 1300, so 1300 fits and 1301 does not.
TEST_F(ConsistFits, WalksBackFromTheStopPosition) {
    // Rail 3 stops at 100; behind it rail 7 (1000 m) and rail 1 (200 m), then the end of track.
    struct {
        const char* what;
        int consist;
        int fits;
    } cases[] = {
        {"within the stop position", 100, 1},  {"into the rail behind", 1100, 1},
        {"two rails back", 1300, 1},           {"exactly to the end", 1299, 1},
        {"beyond the end of track", 1301, 0},
    };
    for (auto c : cases) {
        g_trains[1].consistLength = c.consist - 20;  // plus one consist of series 1
        EXPECT_EQ(c.fits, CheckConsistFitsTrack(1, 3, 1)) << c.what;
    }
    EXPECT_EQ(1, CheckConsistFitsTrack(0, 3, 0));  // nothing to place
    // The need becomes 200 + 20 = 220. The twin's 300 covers that without leaving the rail; with
    // 100 the walk still lacks 120 and must enter rail 7, which makes the point and the connection
    // below decisive.
    g_trains[1].consistLength = 200;
    g_rails[3].stopPosition = 0;  // the twin's stop position applies
    g_rails[4].stopPosition = 300;
    EXPECT_EQ(1, CheckConsistFitsTrack(1, 3, 1));
    g_rails[4].stopPosition = 100;
    g_pRails[4].point = 1;  // rail 7 lies on a point
    EXPECT_EQ(0, CheckConsistFitsTrack(1, 3, 1));
    g_pRails[4].point = 0;
    // The point mark is taken off first, so the negative prevRail alone causes this 0.
    g_rails[3].prevRail = -7;  // the connection behind is not open
    EXPECT_EQ(0, CheckConsistFitsTrack(1, 3, 1));
}

TEST_F(ConsistFits, ConsistAtTheTopOfTheIntRangeDoesNotFit) {
    // Series lengths from a file may hold any int; the train's sum stops at the int maximum, and
    // one more consist must not wrap the need round to a length that fits.
    g_trains[1].consistLength = 2147483647;
    // In 32-bit arithmetic 2147483647 + 20 would wrap to -2147483629, and the two maximum lengths
    // below to -2; a negative need would seem to fit anywhere.
    EXPECT_EQ(0, CheckConsistFitsTrack(1, 3, 1));
    g_series[1].length = 2147483647;
    EXPECT_EQ(0, CheckConsistFitsTrack(1, 3, 1));
}

// With both lengths 0, circling through rails 7 and 1 gains nothing, so the missing 5000 - 100 =
// 4900 is never covered and no dead end is met. The check has to bound its walk and answer 0.
TEST_F(ConsistFits, LoopWithoutLengthEnds) {
    g_rails[7].length = 0;
    g_rails[1].length = 0;
    g_rails[1].prevRail = 7;  // 3 <- 7 <- 1 <- 7 <- ...
    g_trains[1].consistLength = 5000;
    EXPECT_EQ(0, CheckConsistFitsTrack(1, 3, 0));
}
