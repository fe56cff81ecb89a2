// The signal-set, signal, series, series-table, train and unit sections: rows byte for byte, the
// signal table rebuilt from its runs, every bad signal row reported and skipped without leaving
// the table, series tables counted from their sections, trains placed on their head rail, the
// question about units of a missing series, and older rows taking their column defaults.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "sim/consist.h"
#include "storage/snapshot.h"
#include "timetable_sections_fixture.h"

namespace {

using sections_test::Lf;
using sections_test::SectionedText;

// The sections keep their data in global tables, so a test that reads more than once has to empty
// them in between. The fixture adds one helper to what the base class gives; filling, saving and
// loading come from there.
class TrainSections : public sections_test::TimetableTest {
protected:
    // The text of the filled data with their running state in its stack section.
    std::string SavedWithRunningState() {
        // Whatever a test before took out, the stack section is there as the program has it.
        if (!storage::FindSection(kSecStack)) storage::RegisterStackSection();
        // The snapshot belongs to this function. The writer takes it by pointer, so it is
        // destroyed only after the file is written.
        Snapshot* running = NewSnapshot(1);
        CaptureSnapshot(running);
        EXPECT_EQ(storage::WriteSectionedDiaFile(Path("run.kqp").c_str(), 0, running, nullptr), 1);
        DestroySnapshot(running);
        // The text is fetched first, then the tables are emptied. A later load of the returned
        // text therefore has to rebuild everything from it and cannot pass on data left in memory.
        const std::string text = ReadRaw("run.kqp");
        FreeTables();
        ClearTimetable();
        return Lf(text);
    }
};

// ---- signals ---------------------------------------------------------------------------------

TEST_F(TrainSections, SignalRowsGoFromTheHighestRunDownAndReadBackIntoTheSameTable) {
    FillEverything();
    // Static, because a table of kSignalSetMax by kSignalSpeeds entries would be a large object on
    // the stack. The later memcmp compares it with the rebuilt table as a whole, so a single
    // differing entry at any speed fails the test.
    static SignalSetEntry built[kSignalSetMax][kSignalSpeeds];
    std::memcpy(built, g_signalSetTable, sizeof built);
    const std::vector<SignalColour> colours(g_signalColours, g_signalColours + kSignalColourMax);

    SectionedText s(Lf(Save("a.kqp")));
    EXPECT_EQ(s.content["signal_set.csv"], "  1, 10,５現示,５現示信号機\n  2, 20,入換,入換信号機\n  3, 30,３現示,３現示信号機\n");
    // A row is set, lowest speed of the run, aspect behind, the three colour parts, name and image
    // file. Within a set the aspect behind repeats the speed of the row above: 75, 45 and 25
    // appear again one row lower, and the top row has 1023.
    EXPECT_EQ(s.content["signal.csv"],
              "  1, 75,1023,  0,255,  0,進行,Signal____G.bmp\n"
              "  1, 45,  75,  0,200, 80,減速,Signal_Y__G.bmp\n"
              "  1, 25,  45,255,255,  0,注意,Signal___Y_.bmp\n"
              "  1,  0,  25,255,  0,  0,停止,Signal__R__.bmp\n"
              "  2,  0,   0,255,  0,  0,停止,Shunt_R.bmp\n"
              "  3,110,1023,  0,255,  0,進行,Signal____G.bmp\n"
              "  3,  0, 110,255,  0,  0,停止,Signal__R__.bmp\n");

    // Empties the signal data so that what is compared below comes from the file.
    ResetSignalSets();
    ASSERT_EQ(Load("a.kqp"), 1);
    EXPECT_EQ(g_signalSetCount, 3);
    EXPECT_STREQ(g_signalSets[2].secondName, "入換信号機");
    EXPECT_EQ(std::memcmp(built, g_signalSetTable, sizeof built), 0);
    // One colour and one image per row: 4 rows of set 1, 1 of set 2 and 2 of set 3 make 7. The
    // loop starts at 0 because record 0 is compared as well.
    EXPECT_EQ(g_signalColourCount, 7);
    EXPECT_EQ(g_signalImageCount, 7);
    for (int c = 0; c <= 7; ++c) {
        EXPECT_EQ(g_signalColours[c].green, colours[c].green) << c;
        EXPECT_EQ(g_signalColours[c].blue, colours[c].blue) << c;
    }
    // Speed 60 lies in the run 45 to 74 of set 1. Its aspect is that run's lowest speed, 45, and
    // its aspect behind is the start of the next higher run, 75.
    EXPECT_EQ(SignalAspect(1, 60), 45);
    EXPECT_EQ(SignalAspectBehind(1, 60), 75);
    EXPECT_EQ(SignalClearAspect(3), 110);
    EXPECT_STREQ(g_signalImages[SignalImageAt(1, 30)].name, "注意");
}

// The rows replace the whole of signal.csv. The problem text is searched for inside the warning,
// so it may be just the start of the message.
struct SignalCase {
    const char* name;
    const char* rows;
    int set, speed, aspect, behind;  // one entry to look at
    const char* problem;            // "" when none is reported
};

TEST_F(TrainSections, SignalRowsAreCheckedBeforeTheyFillTheTable) {
    // A row fills from its speed up to the speed below the row before it, or up to 1023 for the
    // first row of a set. With the row "1, 60,1023" the speeds 60 to 1023 get aspect 60 and speed
    // 59 keeps 0. In the case out of order the row for 70 comes after the one for 40 and is
    // skipped, so speed 80 still shows 40.
    const SignalCase cases[] = {
        {"first run below the top fills from 1023", "  1, 60,1023,0,0,0,a,a.bmp\n", 1, 1023, 60, 1023, ""},
        {"below the first run stays stop", "  1, 60,1023,0,0,0,a,a.bmp\n", 1, 59, 0, 0, ""},
        {"a single run of 0 fills every speed", "  1,  0,   5,0,0,0,a,a.bmp\n", 1, 1023, 0, 5, ""},
        {"rows out of order are ignored", "  1, 40,1023,0,0,0,a,a.bmp\n  1, 70,  40,0,0,0,b,b.bmp\n", 1, 80, 40, 1023,
         "signal.csv 2行目: 速度70が同じセットの前の行より高いため"},
        {"a new set starts at the top again", "  1, 40,1023,0,0,0,a,a.bmp\n  2, 70,  40,0,0,0,b,b.bmp\n", 2, 900, 70,
         40, ""},
        {"set 0 names no set", "  0,  0,1023,0,0,0,a,a.bmp\n", 0, 10, 0, 0,
         "signal.csv 1行目: 信号セット0は範囲外です（1～31）。"},
        {"set 32 lies beyond the table", " 32,  0,1023,0,0,0,a,a.bmp\n", 1, 10, 0, 0,
         "signal.csv 1行目: 信号セット32は範囲外です（1～31）。"},
        {"a negative speed", "  1, -5,1023,0,0,0,a,a.bmp\n", 1, 0, 0, 0, "signal.csv 1行目: 速度-5は範囲外です"},
        {"aspect behind above the speeds is held", "  1,  0,5000,0,0,0,a,a.bmp\n", 1, 3, 0, 1023,
         "signal.csv 1行目: aspectBehindの値5000は範囲外のため1023にしました"},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from freshly written text and changes one section. The boxes are
        // cleared after the writing, so the warning checked below belongs to this load.
        SectionedText s = Written();
        s.content["signal.csv"] = c.rows;
        boxes_.Clear();
        // A bad row does not fail the load: the result stays 1 and the problem shows only in the
        // warning.
        ASSERT_EQ(LoadText(s.Join()), 1);
        EXPECT_EQ(g_signalSetTable[c.set][c.speed].aspect, c.aspect);
        EXPECT_EQ(g_signalSetTable[c.set][c.speed].aspectBehind, c.behind);
        // The whole of set 0 is scanned, since a row with a set number out of range could have
        // been written there at any speed.
        for (int v = 0; v < kSignalSpeeds; ++v) ASSERT_EQ(g_signalSetTable[0][v].aspect, 0) << "set 0 is never filled";
        if (c.problem[0]) EXPECT_NE(Warning().find(c.problem), std::string::npos) << Warning();
        else EXPECT_EQ(Warning(), "");
        FreeTables();
        ClearTimetable();
    }
}

TEST_F(TrainSections, SignalRowsBeyondTheColourAndImageRecordsAreRefused) {
    SectionedText s = Written();
    std::string rows;
    // 30 sets of 4 rows with speeds 300, 200, 100 and 0 make 120 rows, more than there are
    // records. Row number is 4 x (k - 1) + j + 1, so set 25 has rows 97 to 100.
    for (int k = 1; k <= 30; ++k)
        for (int j = 0; j < 4; ++j) rows += plat::Format("%3d,%3d,1023,%3d,0,0,x%d,x.bmp\n", k, 300 - 100 * j, j, k);
    s.content["signal.csv"] = rows;
    ASSERT_EQ(LoadText(s.Join()), 1);
    // One less than the array size, because record 0 is not counted. The message below names the
    // same limit, 99.
    EXPECT_EQ(g_signalColourCount, kSignalColourMax - 1);
    EXPECT_EQ(g_signalImageCount, kSignalImageMax - 1);
    // Speed 150 falls in the run that starts at 100, the third row of set 25 and the last one
    // accepted.
    EXPECT_EQ(g_signalSetTable[25][150].aspect, 100);  // row 99
    // Row 100 (set 25, speed 0) was the first refused: no colour of its own, and set 26 is empty.
    EXPECT_EQ(g_signalSetTable[25][0].colour, 0);
    EXPECT_EQ(g_signalSetTable[26][500].aspect, 0);
    EXPECT_NE(Warning().find("signal.csv 100行目: 信号の現示が99個を超えています。"), std::string::npos) << Warning();
}

TEST_F(TrainSections, SetRecordsWithoutAspectRowsAreKept) {
    SectionedText s = Written();
    // Only set 1 keeps an aspect row. The set count and names come from signal_set.csv, so sets 2
    // and 3 must survive without one.
    s.content["signal.csv"] = "  1,  0,   0,255,0,0,停止,r.bmp\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_signalSetCount, 3);
    EXPECT_STREQ(g_signalSets[3].name, "３現示");
}

TEST_F(TrainSections, LookupsNeverLeaveTheTable) {
    FillSignals();
    // Speeds outside the table are held at its nearest end: 5000 reads the top speed and -7 reads
    // speed 0. A set number outside the table, such as 40 or -1, gives aspect 0.
    EXPECT_EQ(SignalAspect(1, 5000), SignalAspect(1, kSignalTopSpeed));
    EXPECT_EQ(SignalAspect(1, -7), SignalAspect(1, 0));
    EXPECT_EQ(SignalAspect(40, 100), 0);
    EXPECT_EQ(SignalAspect(-1, 100), 0);
    // A table that was not made by runs (an entry above its own speed) is still walked to its end.
    g_signalSetTable[2][kSignalTopSpeed].aspect = 2000;
    // Two runs are expected: the altered entry at the top speed, and the rest of set 2 below it. A
    // walk that stepped down by the aspect value alone would not get on from an entry of 2000.
    int runs = 0;
    ForEachSignalRun(2, [&](const SignalRun&) { ++runs; });
    EXPECT_EQ(runs, 2);
}

// ---- series ----------------------------------------------------------------------------------

TEST_F(TrainSections, SeriesRowsAndTablesAreWrittenByteForByte) {
    SectionedText s = Written();
    const std::string series = s.content["series.csv"];
    // Skips the rows before series 1. The 1 added steps over the line end that the search
    // includes, so the compared text starts with the row itself.
    EXPECT_EQ(series.substr(series.find("\n 1,") + 1),
              " 1,1230, 4,160,12,1300, 560,250,110,0,0,0,1,0,0,1067,30,60,75,40,60,80,46,66,86,2867,1024,2048,3584,"
              "3072,4609,1,   3,140,  8,0.090,1.320,0.0164,0.0280,0.0078,800.0, 1,2023, 4, 1, 9, 5,31, 90,V10,V10形,"
              "v10.bmp,v10_16.bmp\n"
              " 2,1230, 6,240,18,1300, 840,250,120,0,0,0,1,0,1,1067,30,60,75,40,60,80,47,67,87,2867,1024,2048,3584,"
              "3072,4610,1,   0,140,  8,0.090,1.320,0.0164,0.0280,0.0078,800.0, 2,2023, 4, 1, 9, 5,32, 90,V20,V20形,"
              "v20.bmp,\n");
    EXPECT_EQ(s.content["table_acceleration_1.csv"], " 10240,300,\n 51200,200,\n112640,100,\n");
    EXPECT_EQ(s.content["table_acceleration_2.csv"], "");
    EXPECT_EQ(s.content["table_curve_limit_1.csv"], " 400, 70,\n 800, 95,\n");
    EXPECT_EQ(s.content["table_curve_limit_2.csv"], " 300, 60,\n");
}

TEST_F(TrainSections, SeriesTablesAreCountedFromTheirSections) {
    SectionedText s = Written();
    s.content["table_acceleration_1.csv"] = "";                      // the row still says 3
    // The 0,0 row in the middle is dropped and the next one moves up: 400 stays at index 0 and 900
    // lands at index 1, with a count of 2. Index 2 is still readable and holds 0 after the last
    // row.
    s.content["table_curve_limit_1.csv"] = " 400, 70,\n   0,  0,\n 900,100,\n";
    s.content["table_curve_limit_2.csv"] = " 300, 60,\n 600, 80,\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_series[1].accelerationCount, 0);
    // Without rows there is no table at all, so code that reads the curve must look at the count
    // or the pointer first.
    EXPECT_EQ(g_series[1].accelerationTable, nullptr);
    ASSERT_NE(g_series[1].curveLimitTable, nullptr);
    EXPECT_EQ(g_series[1].curveLimitCount, 2);
    EXPECT_EQ(g_series[1].curveLimitTable[1].x, 900);
    EXPECT_EQ(g_series[1].curveLimitTable[2].x, 0);
    // The file as written has one row for this series. The added second row must raise the count,
    // whatever the series row says.
    EXPECT_EQ(g_series[2].curveLimitCount, 2);
    EXPECT_EQ(g_series[2].curveLimitTable[1].y, 80);
    EXPECT_NE(Warning().find("table_curve_limit_1.csv 2行目: 値が0,0の行は読み込みません。"), std::string::npos)
        << Warning();
}

TEST_F(TrainSections, SeriesSoundsComeFromTheSoundSection) {
    FillEverything();
    Save("a.kqp");
    // The series tables are released before the load, so the sound names checked below can only
    // have come from the file.
    FreeTables();
    ASSERT_EQ(Load("a.kqp"), 1);
    EXPECT_STREQ(g_series[1].doorOpenSound, "open_a.wav");
    EXPECT_STREQ(g_series[2].doorCloseSound, "close_b.wav");
    EXPECT_STREQ(g_series[2].atcSound, "ベル.wav");
    EXPECT_STREQ(g_series[1].bveSound, "train.dat");
    EXPECT_STREQ(g_series[1].runningSound, "");
    EXPECT_EQ(g_series[1].curveLimitCount, 2);
    EXPECT_DOUBLE_EQ(g_series[2].resistanceB, 0.0164);
}

// ---- trains and units ------------------------------------------------------------------------

TEST_F(TrainSections, TrainsArePlacedOnTheirHeadRail) {
    SectionedText s = Written();
    // Gives train 2 head rail 77, which the data do not have. Train 1 keeps its valid rail, so one
    // load shows both outcomes.
    Replace(s.content["train.csv"], " 2, -4,  4,  3,", " 2, -4, 77,  3,");
    ASSERT_EQ(LoadText(s.Join()), 1);
    const Train& t = g_trains[1];
    EXPECT_EQ(t.diagram, 1);
    EXPECT_EQ(t.startRail, 1);
    EXPECT_EQ(t.direction, g_rails[1].direction);
    // The position is taken from the stop position of the head rail, and the fine position is the
    // same value in steps of 1/1024: 91 becomes 93184.
    EXPECT_EQ(t.headPosition, 91);
    EXPECT_EQ(t.headPositionFine, 91 * 1024);
    EXPECT_EQ(g_trains[2].diagram, -4);
    // A head rail that does not exist places the train nowhere and is cleared.
    EXPECT_EQ(g_trains[2].headRail, 0);
    EXPECT_EQ(g_trains[2].direction, 0);
    EXPECT_NE(Warning().find("train.csv レコード2: headRailの77に当たるRailがないため0にしました。"), std::string::npos)
        << Warning();
}

TEST_F(TrainSections, AStopPositionBeyondTheFinePositionIsHeldAtItsLimit) {
    struct Case {
        int stopPosition;
        int fine;
    };
    // 2097151 x 1024 is 2147482624, just under INT_MAX, while 2097152 x 1024 would be 2 to the
    // power 31 and overflow. Larger positions must therefore be held at the limit of their sign
    // instead of wrapping round.
    const Case cases[] = {
        {2097151, 2097151 * 1024},  // the farthest the fine position holds
        {3000000, INT_MAX},
        {-3000000, INT_MIN},
    };
    for (const Case& c : cases) {
        FillEverything();
        // Changed before the save, so the value travels through the rail section and the train is
        // placed from the rail as it was read.
        g_rails[1].stopPosition = c.stopPosition;
        SectionedText s(Lf(Save("far.kqp")));
        ASSERT_EQ(LoadText(s.Join()), 1) << c.stopPosition;
        EXPECT_EQ(g_trains[1].headRail, 1);
        // Only the fine position is held at a limit. The plain position keeps the full value of
        // the rail.
        EXPECT_EQ(g_trains[1].headPosition, c.stopPosition);
        EXPECT_EQ(g_trains[1].headPositionFine, c.fine) << c.stopPosition;
        FreeTables();
        ClearTimetable();
    }
}

TEST_F(TrainSections, TrainAndUnitRowsBeyondStructSizeGrowTheirTables) {
    SectionedText s = Written();
    // Index 300 follows index 2 directly. The count becomes the highest index, not the number of
    // rows, and the capacity must be one more because index 0 is a slot too.
    s.content["train.csv"] += "300,  0,  2,  4,臨時,\n";
    s.content["unit.csv"] += "  4,  0,300,  0,  0,  1,V4編成,\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    ASSERT_EQ(g_trainCount, 300);
    ASSERT_GE(g_trainCapacity, 301);
    EXPECT_STREQ(g_trains[300].name, "臨時");
    EXPECT_EQ(g_trains[300].firstUnit, 4);
    EXPECT_STREQ(g_trains[1].name, "1列車");  // kept through the growth
    EXPECT_EQ(g_units[4].train, 300);
    // The streamed text is evaluated only when the check fails, that is when there is at least one
    // box, so taking element 0 is in order.
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
}

// An answer of 0 means that no reply is scripted and no question may appear. The last field tells
// whether the read's warning names the unit's series.
struct UnitSeriesCase {
    const char* name;
    int series;
    int answer;  // 0: no question expected
    int expected;
    bool reported;
};

TEST_F(TrainSections, UnitsOfAMissingSeriesAreAskedAbout) {
    // The data hold two series. Yes puts the unit on the last one, 2. No keeps 5, which is above
    // the count but still an index of the array, while 500 and -1 cannot be kept and become 2 with
    // a report.
    const UnitSeriesCase cases[] = {
        {"a series that exists", 2, 0, 2, false},
        {"yes gives the last series", 5, plat::IDYES, 2, false},
        {"no keeps a slot of the series array", 5, plat::IDNO, 5, false},
        {"no cannot keep an index outside the array", 500, plat::IDNO, 2, true},
        {"nor a negative one", -1, plat::IDNO, 2, true},
    };
    for (const UnitSeriesCase& c : cases) {
        SCOPED_TRACE(c.name);
        SectionedText s = Written();
        // The number is written three wide, as in the row it replaces. The unit name stays, since
        // the question quotes it.
        Replace(s.content["unit.csv"], "  1,  0,  2,  1,V1編成,", plat::Format("  1,  0,  2,%3d,V1編成,", c.series));
        boxes_.Clear();
        if (c.answer) boxes_.Answer(c.answer);
        ASSERT_EQ(LoadText(s.Join()), 1);
        EXPECT_EQ(g_units[1].series, c.expected);
        int asked = 0;
        for (const auto& b : Boxes())
            if (b.text == "編成データが不正です。\nV1編成編成の形式情報を自動修正します。\nよろしいですか？\n") {
                // The whole text is compared and the hits are counted, so a question that is asked
                // twice fails just like one that is missing.
                ++asked;
                EXPECT_EQ(b.caption, "ファイル読み込み警告");
                // Only the button bits are compared; the icon and other flags of the box are
                // masked out.
                EXPECT_EQ(b.type & plat::MB_TYPEMASK, plat::MB_YESNO);
            }
        EXPECT_EQ(asked, c.answer ? 1 : 0);
        EXPECT_EQ(Warning().find("unit.csv レコード1: 形式") != std::string::npos, c.reported) << Warning();
        FreeTables();
        ClearTimetable();
    }
}

TEST_F(TrainSections, ConsistDataAreRecomputedOnceTheUnitsAreThere) {
    SectionedText s = Written();
    Replace(s.content["unit.csv"], " 2,  2,  1,  1,  0,", " 2,  2,  1,  1, 99,");  // a chain out of the table
    std::vector<std::string> calls;
    // Each hook writes down the counts at the moment it is called. The strings thus prove the
    // order of the calls and also how much had been read by then.
    storage::g_diaTableHooks.recalcTrainPerformance = [&] {
        calls.push_back(plat::Format("recalc units=%d next=%d diagrams=%d", g_unitCount, g_units[2].nextUnit,
                                     g_diagramCount));
    };
    storage::g_countSeriesUseHook = [&] {
        calls.push_back(plat::Format("count units=%d velocities=%d", g_unitCount, g_velocityCount));
    };
    ASSERT_EQ(LoadText(s.Join()), 1);
    // After the unit section (its links already checked, the diagrams not read yet), and again
    // by the checks at the end of the read; the series use is counted once the velocity types
    // that name series are read too.
    const std::vector<std::string> expected = {"recalc units=3 next=0 diagrams=0", "count units=3 velocities=2",
                                               "recalc units=3 next=0 diagrams=5"};
    EXPECT_EQ(calls, expected);
    EXPECT_NE(Warning().find("unit.csv レコード2: nextUnitの99に当たるUnitがないため0にしました。"), std::string::npos);
}

TEST_F(TrainSections, VelocityTypesAndTheRunningStateFollowTheSeriesThatMoveIntoADroppedOnesPlace) {
    FillEverything();
    // Series 1 has no unit left and keeps none: the read drops it and V20 moves into its place.
    g_series[1].keepCount = 0;
    // Units 1 and 3 leave series 1. Unit 2 is on series 2 already, so nothing uses series 1 when
    // the counting runs during the read.
    g_units[1].series = g_units[3].series = 2;
    const std::string text = SavedWithRunningState();
    storage::g_countSeriesUseHook = [] { CountSeriesUse(); };

    ASSERT_EQ(LoadText(text), 1) << ::testing::PrintToString(BoxTexts());
    ASSERT_EQ(g_seriesCount, 1);
    EXPECT_STREQ(g_series[1].name, "V20形");
    // Series 2 has become series 1, and each unit index must have been changed with it.
    for (int u = 1; u <= 3; ++u) EXPECT_EQ(g_units[u].series, 1) << u;
    // The velocity type measured with V20 still does; the one of the dropped series takes the
    // series that took its place, as a deletion in the program gives it.
    EXPECT_EQ(g_velocities[2].measuringSeries, 1);
    EXPECT_EQ(g_velocities[1].measuringSeries, 1);
    // The caller takes over the loaded snapshot and has to destroy it.
    Snapshot* loaded = storage::TakeLoadedSnapshot();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->unitCount, 3);
    // The snapshot holds its own copy of the units. With the old index 2 it would point past the
    // single series left.
    for (int u = 1; u <= 3; ++u) EXPECT_EQ(loaded->units[u].series, 1) << u;
    DestroySnapshot(loaded);
}

TEST_F(TrainSections, TheRunningStateFollowsTheUnitsAndDiasOfAMergedSeries) {
    FillEverything();
    // Series 3 is V10 again: the read merges it into series 1.
    CopySeries(&g_series[3], &g_series[1]);
    g_seriesCount = 3;
    // Unit 3 moves to the copy, so the merge has a reference to carry back to series 1.
    g_units[3].series = 3;
    // Its own velocity type goes with it: dia 4 runs on the type of series 1 then.
    InitVelocity(&g_velocities[3]);
    g_velocities[3].measuringSeries = 3;
    g_velocityCount = 3;
    g_diagrams[4].velocity = 3;
    const std::string text = SavedWithRunningState();
    storage::g_diaTableHooks.mergeDuplicateSeries = [] { MergeDuplicateSeries(); };

    ASSERT_EQ(LoadText(text), 1);
    // Taken out right after the read, so the merge does not run in later loads.
    storage::g_diaTableHooks.mergeDuplicateSeries = nullptr;
    ASSERT_EQ(g_seriesCount, 2);
    // Indexed by unit, with slot 0 unused: units 1 and 2 keep their series, and unit 3 goes from 3
    // back to 1.
    const int expected[] = {0, 1, 2, 1};
    Snapshot* loaded = storage::TakeLoadedSnapshot();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->unitCount, 3);
    for (int u = 1; u <= 3; ++u) {
        EXPECT_EQ(g_units[u].series, expected[u]) << u;
        EXPECT_EQ(loaded->units[u].series, expected[u]) << u;
    }
    EXPECT_EQ(g_velocityCount, 2);
    ASSERT_GE(loaded->diagramCount, 4);
    // The snapshot's dias must name the same velocity types as the tables, or restoring it would
    // bring back type 3, which no longer exists.
    for (int d : {1, 2, 4}) EXPECT_EQ(loaded->diagrams[d].velocity, g_diagrams[d].velocity) << d;
    EXPECT_EQ(g_diagrams[4].velocity, 1);
    EXPECT_EQ(g_diagrams[2].velocity, 2);
    DestroySnapshot(loaded);
}

TEST_F(TrainSections, TrainAndUnitRowsByteForByteAndInALog) {
    FillEverything();
    SectionedText s(Lf(Save("a.kqp")));
    EXPECT_EQ(s.content["train.csv"], " 0,  0,  0,  0,,\n 1,  1,  1,  1,1列車,\n 2, -4,  4,  3,回送,\n");
    EXPECT_EQ(s.content["unit.csv"],
              " 0,  0,  0,  0,  0,  0,,\n 1,  1,  1,  0,  2,  1,V1編成,\n 2,  2,  1,  1,  0,  2,V2編成,\n"
              " 3,  4,  2,  0,  0,  1,V3編成,\n");
    // Saved as a log, the same data give only record 0 of the train and unit sections and no
    // pattern rows.
    SectionedText log(Lf(Save("a.kqw", 1)));
    EXPECT_EQ(log.content["train.csv"], " 0,  0,  0,  0,,\n");
    EXPECT_EQ(log.content["unit.csv"], " 0,  0,  0,  0,  0,  0,,\n");
    EXPECT_EQ(log.content["d_pattern.csv"], "");
}

// ---- older data versions ---------------------------------------------------------------------

TEST_F(TrainSections, OlderSeriesRowsTakeTheDefaultsOfTheirColumns) {
    // These two names are set because a row of this version has no sound columns, and the series
    // is then given the program's door sounds.
    plat::CopyText(storage::g_doorOpenSound, "dopen.wav");
    plat::CopyText(storage::g_doorCloseSound, "dclose.wav");
    // The version number decides how the columns are read. In this short row 110 is the maximum
    // speed and the six numbers after it go from the acceleration to the emergency brake; values
    // such as the turnaround times are missing and take their defaults.
    ASSERT_TRUE(ReadSectionAt(kSecSeries, 1000, "series.csv",
                              " 1, 4, 80,12,1300, 560,250,110,2867,1024,2048,3584,3072,4608,V10,V10形,v10.bmp,\n"));
    const Series& s = g_series[1];
    EXPECT_EQ(g_seriesCount, 1);
    EXPECT_EQ(s.maxSpeed, 110);
    EXPECT_EQ(s.dataVersion, 0);
    EXPECT_EQ(s.turnaroundTime[2], 75);
    EXPECT_EQ(s.couplingTime[0], 40);
    EXPECT_EQ(s.splittingTime[2], 80);
    EXPECT_EQ(s.acceleration, 2867);
    EXPECT_EQ(s.emergencyBrake, 4608);
    EXPECT_EQ(s.runningSoundSpeed, 90);
    EXPECT_STREQ(s.image, "v10.bmp");
    EXPECT_STREQ(s.image16, "");
    EXPECT_STREQ(s.doorOpenSound, "dopen.wav");  // before the series had sound groups
    EXPECT_STREQ(s.doorCloseSound, "dclose.wav");
}

TEST_F(TrainSections, OlderSignalRowsTakeTheAspectBehindFromTheRowBefore) {
    // These rows have no column for the aspect behind: the colour follows the speed directly. The
    // read fills it in from the row before: 1023 for speed 75, then 75 for 25, then 25 for 0. Set
    // 2 starts at 1023 again.
    ASSERT_TRUE(ReadSectionAt(kSecSignal, 1100, "signal.csv",
                              "  1, 75,  0,255,  0,G,g.bmp\n  1, 25,255,255,  0,Y,y.bmp\n  1,  0,255,  0,  0,R,r.bmp\n"
                              "  2, 40,  0,255,  0,G,g.bmp\n"));
    EXPECT_EQ(SignalAspectBehind(1, 900), 1023);  // the first row of a set
    EXPECT_EQ(SignalAspectBehind(1, 30), 75);
    EXPECT_EQ(SignalAspectBehind(1, 0), 25);
    EXPECT_EQ(SignalAspectBehind(2, 1023), 1023);  // a new set starts again
    // Speed 30 belongs to the run that starts at 25, so it has the colour and image of the second
    // row. Speed 10 belongs to the third.
    EXPECT_EQ(SignalColourAt(1, 30).green, 255);
    EXPECT_EQ(SignalColourAt(1, 30).blue, 0);
    EXPECT_STREQ(g_signalImages[SignalImageAt(1, 30)].file, "y.bmp");
    EXPECT_STREQ(g_signalImages[SignalImageAt(1, 10)].file, "r.bmp");
    EXPECT_TRUE(problems_.empty());
}

TEST_F(TrainSections, OlderTrainRowsKeepTheirOldColumnsReadable) {
    FillEverySection();
    // The section is read by itself here, so the train table is made beforehand.
    AllocTrainTable(3);
    // 35..1069: the series of the unit with the train's index follows the head rail.
    ASSERT_TRUE(ReadSectionAt(kSecTrain, 1000, "train.csv", " 1,  2,  3,  4,名前,\n"));
    EXPECT_EQ(g_trains[1].diagram, 2);
    EXPECT_EQ(g_trains[1].headRail, 3);
    EXPECT_EQ(g_trains[1].firstUnit, 1);  // older data: the unit made from the train
    EXPECT_STREQ(g_trains[1].name, "名前");
    // Before 35 three columns are ignored and the name is column 6.
    ASSERT_TRUE(ReadSectionAt(kSecTrain, 34, "train.csv", " 1,  2,  3,  7,  8,  9,古い名前,\n"));
    EXPECT_STREQ(g_trains[1].name, "古い名前");

    AllocUnitTable(2);
    // This row has no diagram column: after the index come the train, two links, the series and
    // the name. The diagram stays 0.
    ASSERT_TRUE(ReadSectionAt(kSecUnit, 1100, "unit.csv", " 1,  1,  0,  0,  2,V1編成,\n"));
    EXPECT_EQ(g_units[1].diagram, 0);
    EXPECT_EQ(g_units[1].train, 1);
    EXPECT_EQ(g_units[1].series, 2);
    EXPECT_STREQ(g_units[1].name, "V1編成");
}

}  // namespace
