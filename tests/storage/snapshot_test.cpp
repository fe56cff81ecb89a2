// Snapshots: capture and restore of the running state, the refusal of snapshots that belong to
// other data, and the text form (layout, byte-for-byte round trip, older versions, damaged files).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/dia_type.h"
#include "platform/fs/file.h"
#include "run_state_fixture.h"
#include "storage/accident_sections.h"
#include "storage/sections.h"
#include "shown_path.h"

namespace {

using snaptest::RunStateTest;
using snaptest::SnapshotText;
using snaptest::StateText;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        out.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return out;
}

// The line after the first line equal to `name` (a section's count line), and the rows after it.
std::size_t SectionStart(const std::vector<std::string>& lines, const std::string& name) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == name) return i + 1;
    ADD_FAILURE() << "no section " << name;
    return lines.size();
}

class SnapshotTest : public RunStateTest {
protected:
    // Writes s to the scratch folder through the program's text-mode files.
    std::string WriteFile(const Snapshot* s, const std::string& name) {
        plat::AtomicFile file;
        std::FILE* f = file.Open(Path(name).c_str());
        EXPECT_NE(nullptr, f);
        EXPECT_EQ(1, WriteSnapshotFile(f, s));
        EXPECT_TRUE(file.Commit(false));
        return Path(name);
    }
};

TEST_F(SnapshotTest, RestoreBringsBackEveryTableAsCaptured) {
    const std::string before = StateText();
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    snaptest::ChangeEverything();
    ASSERT_NE(before, StateText());

    ASSERT_EQ(1, RestoreSnapshot(s));
    EXPECT_EQ(before, StateText());
    EXPECT_EQ(30000, g_simTime);
    EXPECT_EQ(5, stack_.signalStopSeconds);
    // Pointers into lists are set again for the restored lists.
    EXPECT_EQ(g_diagrams[1].events + 3, g_trains[1].event);
    EXPECT_EQ(g_diagrams[2].events + 1, g_trains[2].event);
    EXPECT_EQ(g_points[1].orderList + 1, g_points[1].orderCursor);
    EXPECT_EQ(3, PointOrderLength(&g_points[1]));
    // Run records up to the write position, per unit.
    ASSERT_EQ(g_units[1].runBuffer + 2, g_units[1].runWrite);
    EXPECT_EQ(30071, g_units[1].runBuffer[1].actual);
    EXPECT_EQ(g_units[2].runBuffer + 1, g_units[2].runWrite);
    // The disruption lists are the captured ones, texts included.
    ASSERT_EQ(1, g_accidentBetweenCount);
    EXPECT_STREQ("速度規制　東町－中町", g_accidentBetweens[1].texts->text[kAccidentTitle]);
    EXPECT_EQ(31000, g_accidentBetweens[1].schedule->expected);
    EXPECT_EQ(1, g_accidentRails[1].betweenLink);
    EXPECT_EQ(1, g_accidentUnitCount);
    EXPECT_STREQ("ポイント故障　ア", g_accidentPoints[1].texts->text[kAccidentTitle]);
    // Trains and diagrams made after the capture are gone, not left behind past the counts.
    EXPECT_EQ(2, g_trainCount);
    EXPECT_EQ(0, g_trains[5].diagram);
    EXPECT_EQ(3, g_diagramCount);
    EXPECT_EQ(nullptr, g_diagrams[4].events);
    EXPECT_EQ(0, g_diagrams[4].direction);
    DestroySnapshot(s);
}

TEST_F(SnapshotTest, CaptureAndRestoreHoldTheTickOff) {
    static int timerDuringRecalc;
    static int recalcs;
    timerDuringRecalc = -1;
    recalcs = 0;
    g_recalcTrainPerformanceHook = [] {
        timerDuringRecalc = g_timerEnabled;
        ++recalcs;
    };
    g_timerEnabled = 1;
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    EXPECT_EQ(1, g_timerEnabled);
    ASSERT_EQ(1, RestoreSnapshot(s));
    EXPECT_EQ(1, g_timerEnabled);
    EXPECT_EQ(1, recalcs);
    EXPECT_EQ(0, timerDuringRecalc);
    DestroySnapshot(s);
}

TEST_F(SnapshotTest, RestoredTrainsBorrowTheTablesOfTheirLastUnitsSeries) {
    g_series[1].accelerationTable = new SeriesPair[2]();
    g_series[2].accelerationTable = new SeriesPair[2]();
    g_series[2].curveLimitTable = new SeriesPair[2]();
    g_trains[2].accelTable = g_series[1].accelerationTable;
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    EXPECT_EQ(nullptr, s->trains[2].accelTable);  // a snapshot never keeps borrowed tables
    ASSERT_EQ(1, RestoreSnapshot(s));
    // Train 2 is units 2 + 3; unit 3 is of series 2.
    EXPECT_EQ(g_series[2].accelerationTable, g_trains[2].accelTable);
    EXPECT_EQ(g_series[2].curveLimitTable, g_trains[2].curveLimitTable);
    EXPECT_EQ(g_series[1].accelerationTable, g_trains[1].accelTable);
    EXPECT_EQ(nullptr, g_trains[1].curveLimitTable);
    DestroySnapshot(s);
    FreeAllSeriesTables();
}

// A rollback or the initial state brings back fewer or other units than the run has now: the
// formations in use are those of the restored units, so that the catalogue and the coupling
// dialog offer the spare formations there are.
TEST_F(SnapshotTest, RestoreCountsTheFormationsInUseFromTheRestoredUnits) {
    g_series[1].useCount = 2;  // units 1 and 2
    g_series[2].useCount = 1;  // unit 3
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    // A unit of series 2 added behind train 1 and unit 2 changed to series 2, counted as then.
    GrowUnitTable(4);
    g_unitCount = 4;
    g_units[4].train = 1;
    g_units[4].series = 2;
    g_units[1].nextUnit = 4;
    g_units[2].series = 2;
    g_series[1].useCount = 1;
    g_series[2].useCount = 3;
    ASSERT_EQ(1, RestoreSnapshot(s));
    EXPECT_EQ(3, g_unitCount);
    EXPECT_EQ(2, g_series[1].useCount);
    EXPECT_EQ(1, g_series[2].useCount);
    EXPECT_EQ(2, g_seriesCount);  // a recount, nothing dropped
    DestroySnapshot(s);
    g_series[1].useCount = g_series[2].useCount = 0;
}

// The point keys come back with the points: a typed key is given up at the length of the longest
// key restored, not at that of a longer key set after the snapshot was taken.
TEST_F(SnapshotTest, RestoreMeasuresTheLongestPointKeyOfTheRestoredPoints) {
    UpdateMaxPointNameLength();
    const int captured = g_maxPointNameLength;
    ASSERT_EQ(2, captured);  // "ア"
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    plat::CopyText(g_points[1].key, "アイウ");
    UpdateMaxPointNameLength();
    ASSERT_EQ(6, g_maxPointNameLength);
    ASSERT_EQ(1, RestoreSnapshot(s));
    EXPECT_STREQ("ア", g_points[1].key);
    EXPECT_EQ(captured, g_maxPointNameLength);
    DestroySnapshot(s);
}

TEST_F(SnapshotTest, TrainsWithoutCurrentEventComeBackWithoutOne) {
    g_trains[2].diagram = 0;  // no diagram: stored as index 0
    g_trains[1].event = nullptr;  // on a diagram, no current event
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    const std::vector<std::string> lines = Lines(SnapshotText(s));
    const std::size_t train = SectionStart(lines, "train,") + 1;
    // Rows: train 0 and its two passenger lines, train 1 and its two, train 2.
    EXPECT_EQ(0u, lines[train + 3].find("1,3,1,列車1,-1,"));
    EXPECT_EQ(0u, lines[train + 6].find("0,6,2,,0,"));
    g_trains[2].event = g_diagrams[1].events;
    g_trains[1].event = g_diagrams[1].events;
    ASSERT_EQ(1, RestoreSnapshot(s));
    EXPECT_EQ(nullptr, g_trains[1].event);
    EXPECT_EQ(nullptr, g_trains[2].event);
    DestroySnapshot(s);
}

// A train taken off its diagram (the diagram negated) still stands at its place in that
// diagram's list, which the board and the train windows show: a restore, also from a file, puts
// it back there.
TEST_F(SnapshotTest, TrainsTakenOffTheirDiagramsComeBackOnTheirEvents) {
    g_trains[1].diagram = -1;  // a list without a header entry
    g_trains[2].diagram = -2;  // a list with one
    const DEvent event1 = *g_trains[1].event;
    const DEvent event2 = *g_trains[2].event;
    for (const bool viaFile : {false, true}) {
        SCOPED_TRACE(viaFile ? "file" : "memory");
        Snapshot* s = NewSnapshot(1);
        CaptureSnapshot(s);
        if (viaFile) {
            const std::string path = WriteFile(s, "parked.csv");
            DestroySnapshot(s);
            s = NewSnapshot(1);
            ASSERT_EQ(1, ReadSnapshotFile(s, path.c_str(), this));
        }
        g_trains[1].event = nullptr;
        g_trains[2].event = nullptr;
        ASSERT_EQ(1, RestoreSnapshot(s));
        DestroySnapshot(s);
        for (const auto& [t, e] : {std::pair{1, event1}, std::pair{2, event2}}) {
            EXPECT_EQ(-t, g_trains[t].diagram);
            ASSERT_NE(nullptr, g_trains[t].event) << "train " << t;
            EXPECT_EQ(e.rail, g_trains[t].event->rail) << "train " << t;
            EXPECT_EQ(e.time, g_trains[t].event->time) << "train " << t;
            EXPECT_EQ(e.kind, g_trains[t].event->kind) << "train " << t;
        }
    }
}

TEST_F(SnapshotTest, RestoreGrowsTheTrainTable) {
    const std::string before = StateText();
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    AllocTrainTable(1);
    g_trainCount = 1;
    ASSERT_EQ(2, g_trainCapacity);
    ASSERT_EQ(1, RestoreSnapshot(s));
    EXPECT_GE(g_trainCapacity, 3);
    EXPECT_EQ(before, StateText());
    EXPECT_EQ(80, g_trains[1].stationPassengers[3]);
    DestroySnapshot(s);
}

TEST_F(SnapshotTest, SnapshotOfOtherDataIsRefusedAndChangesNothing) {
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    snaptest::ChangeEverything();
    const std::string changed = StateText();

    AdvanceSnapshotDataStamp();
    EXPECT_EQ(0, SnapshotFitsLiveData(s));
    EXPECT_EQ(0, RestoreSnapshot(s));
    EXPECT_EQ(changed, StateText());

    // Same data generation, but a map table too small for what the snapshot holds.
    CaptureSnapshot(s);
    snaptest::ChangeEverything();
    AllocRailTable(5);
    g_railCount = 5;
    EXPECT_EQ(0, RestoreSnapshot(s));
    EXPECT_EQ(31234, g_simTime);
    EXPECT_EQ(5, g_trainCount);
    DestroySnapshot(s);
    EXPECT_EQ(0, RestoreSnapshot(nullptr));
}

// A platform track added to a WinDIA map after the capture is part of the map, which no snapshot
// holds: an undo or rollback brings the running state back and leaves the track's rails in place.
TEST_F(SnapshotTest, RestoreKeepsRailsAddedToTheMapAfterTheCapture) {
    for (int t = 1; t <= 3; ++t) BuildPlatforms(t);
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    AddPlatformTrack(2);
    ASSERT_EQ(12, g_railCount);
    ASSERT_EQ(6, g_pRailCount);
    const int tracks = g_targets[2].platformCount;
    ASSERT_GE(tracks, 1);
    g_rails[3].occupant = 0;
    ASSERT_EQ(1, RestoreSnapshot(s));
    EXPECT_EQ(1, g_rails[3].occupant);  // the running state came back
    EXPECT_EQ(12, g_railCount);
    EXPECT_EQ(6, g_pRailCount);
    const Target& t = g_targets[2];
    ASSERT_EQ(tracks, t.platformCount);
    const Platform& added = t.platforms[tracks - 1];
    EXPECT_TRUE(IsRailIndex(added.railA));
    EXPECT_TRUE(IsRailIndex(added.railB));
    EXPECT_TRUE(IsPRailIndex(g_rails[added.railA].pRail));
    DestroySnapshot(s);
}

TEST_F(SnapshotTest, RunRecordsAreKeptOnlyWithTheFlag) {
    Snapshot* initial = NewSnapshot(0);
    CaptureSnapshot(initial);
    EXPECT_EQ(nullptr, initial->units[1].runBuffer);
    snaptest::AddRunRecord(g_units[1], 1, DEV_DEPARTURE, 3, 30090, 30120);
    g_trains[1].speed = 99;
    ASSERT_EQ(1, RestoreSnapshot(initial));
    EXPECT_EQ(0, g_trains[1].speed);
    EXPECT_EQ(g_units[1].runBuffer + 3, g_units[1].runWrite);  // the live records stay
    DestroySnapshot(initial);
}

TEST_F(SnapshotTest, CaptureIntoAReusedSnapshotFollowsTheTables) {
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    snaptest::ChangeEverything();
    const std::string changed = StateText();
    CaptureSnapshot(s);
    EXPECT_EQ(changed, SnapshotText(s));
    EXPECT_EQ(5, s->trainCount);
    DestroySnapshot(s);
}

// ---- text form ----

TEST_F(SnapshotTest, TextLayout) {
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    const std::vector<std::string> lines = Lines(SnapshotText(s));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ("30000,", lines[0]);
    EXPECT_EQ("", lines[1]);
    EXPECT_EQ("5,", lines[2]);
    EXPECT_EQ("7,", lines[3]);
    EXPECT_EQ("", lines[4]);
    EXPECT_EQ("diagram,", lines[5]);
    EXPECT_EQ("3,", lines[6]);

    // Diagram 2's header entry is left out; its list closes with the End entry.
    std::size_t at = SectionStart(lines, "diagram,") + 1;
    at += 1;            // diagram 0
    at += 1 + 6;        // diagram 1 and its five events and End
    EXPECT_EQ(0u, lines[at].find("2,0,"));
    EXPECT_EQ("6,30100,1,", lines[at + 1]);
    EXPECT_EQ("2,30500,0,", lines[at + 4]);
    // A train's index of a list without a header counts the header the reader will add.
    const std::size_t train = SectionStart(lines, "train,") + 1;
    EXPECT_EQ(0u, lines[train + 3].find("1,3,1,列車1,4,11,0,"));
    EXPECT_EQ("3,", lines[train + 4]);
    EXPECT_EQ("0,0,0,0,0,0,0,6,0,0,80,0,0,0,0,", lines[train + 5]);  // per station: on board, four groups
    EXPECT_EQ(0u, lines[train + 6].find("2,6,2,,1,"));
    EXPECT_NE(std::string::npos, lines[train + 3].find(",1.250000,0.000000,0.000000,0.000000,0.000000,-0.500000,0,0,0,0,0,4,1,"));

    // Unit 1 with its two run records.
    const std::size_t unit = SectionStart(lines, "unit,") + 1;
    EXPECT_EQ("1,1,0,0,1,1編成,0,", lines[unit + 2]);
    EXPECT_EQ("2,", lines[unit + 3]);
    EXPECT_EQ("1,1,1,40,29900,29905,", lines[unit + 4]);

    // Point 0 has no passing order; point 1 ends its order with the closing entry.
    const std::size_t point = SectionStart(lines, "point,") + 1;
    EXPECT_EQ("0,0,0,", lines[point]);
    const std::size_t point1 = point + 1 + 20 * 21 + 1;
    EXPECT_EQ("1,3,30060,", lines[point1]);
    EXPECT_EQ("0,0,0,", lines[point1 + 2]);
    EXPECT_EQ("3,", lines[point1 + 3]);
    EXPECT_EQ("1,0,7,", lines[point1 + 4 + 1]);  // slot 0, position 1: passable, next, previous
    const std::string& words = lines[point1 + 3 + 20 * 21];
    EXPECT_EQ(0u, words.find("1,2,2,4,0,0,0,0,0,0,2,"));
    EXPECT_NE(std::string::npos, words.find(",321,0,ア,1,0,0,0,0,0,0,0,0,0,0,0,1,0,2,0,"));
    EXPECT_EQ(",9,", words.substr(words.size() - 3));

    // Accident rows: texts of a block; the short form for a record without one.
    const std::size_t rail = SectionStart(lines, "accident_rail,");
    EXPECT_EQ("2,", lines[rail]);
    EXPECT_EQ("8,0,0,0,0,0,0,0,0,0,,,,,,", lines[rail + 2]);  // ten words, five empty texts
    const std::size_t between = SectionStart(lines, "accident_between,");
    EXPECT_EQ("1,2,0,25,0,0,30000,30100,31000,31500,速度規制　東町－中町,,運転見合わせです。,,,",
              lines[between + 1]);
    // The same rows as the disruption sections of the dia file.
    auto sectionRows = [](auto write) {
        char* data = nullptr;
        std::size_t size = 0;
        std::FILE* f = open_memstream(&data, &size);
        write(f);
        std::fclose(f);
        std::string out(data, size);
        std::free(data);
        return out;
    };
    EXPECT_EQ(lines[rail + 1] + "\n" + lines[rail + 2] + "\n", sectionRows([](std::FILE* f) {
                  storage::WriteTrackAccidentList(f, g_accidentRails, g_accidentRailCount);
              }));
    EXPECT_EQ(lines[between + 1] + "\n", sectionRows([](std::FILE* f) {
                  storage::WriteTrackAccidentList(f, g_accidentBetweens, g_accidentBetweenCount);
              }));
    const std::size_t station = SectionStart(lines, "accident_station,");
    EXPECT_EQ(lines[station + 1] + "\n", sectionRows([](std::FILE* f) {
                  storage::WriteStationAccidentList(f, g_accidentStations, g_accidentStationCount);
              }));
    DestroySnapshot(s);
}

TEST_F(SnapshotTest, FileRoundTripIsByteForByteAndRestoresTheRun) {
    const std::string before = StateText();
    const DEvent event1 = *g_trains[1].event;
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    const std::string first = WriteFile(s, "first.csv");
    DestroySnapshot(s);
    EXPECT_EQ(storage_test::Crlf(before), ReadRaw("first.csv"));

    snaptest::ChangeEverything();
    Snapshot* read = NewSnapshot(1);
    ASSERT_EQ(1, ReadSnapshotFile(read, first.c_str(), this));
    EXPECT_TRUE(Boxes().empty());
    WriteFile(read, "second.csv");
    EXPECT_EQ(ReadRaw("first.csv"), ReadRaw("second.csv"));

    ASSERT_EQ(1, RestoreSnapshot(read));
    EXPECT_EQ(before, StateText());
    // The lists read back carry a header entry; the train still stands on the same event.
    EXPECT_EQ(DEV_HEADER, g_diagrams[1].events[0].kind);
    ASSERT_NE(nullptr, g_trains[1].event);
    EXPECT_EQ(event1.rail, g_trains[1].event->rail);
    EXPECT_EQ(event1.time, g_trains[1].event->time);
    EXPECT_EQ(event1.kind, g_trains[1].event->kind);
    // A record written without texts owns an empty block now.
    ASSERT_NE(nullptr, g_accidentRails[2].texts);
    EXPECT_STREQ("", g_accidentRails[2].texts->text[0]);
    DestroySnapshot(read);
}

TEST_F(SnapshotTest, TextsThatWouldBreakARowAreMadeSafe) {
    plat::CopyText(g_trains[1].name, "A,B\nC");
    plat::CopyText(g_units[2].name, "表,");
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    const std::string path = WriteFile(s, "safe.csv");
    DestroySnapshot(s);
    Snapshot* read = NewSnapshot(1);
    ASSERT_EQ(1, ReadSnapshotFile(read, path.c_str(), nullptr));
    EXPECT_STREQ("A，B C", read->trains[1].name);
    EXPECT_STREQ("表，", read->units[2].name);
    EXPECT_EQ(11, read->trains[1].delay);  // the fields after the name are where they were
    WriteFile(read, "safe2.csv");
    EXPECT_EQ(ReadRaw("safe.csv"), ReadRaw("safe2.csv"));
    DestroySnapshot(read);
}

// A row cut short reads the fields it lacks as empty: numbers 0 (the decimals as well), texts ''.
TEST_F(SnapshotTest, RowCutShortReadsItsMissingFieldsAsEmpty) {
    std::vector<std::string> lines = Lines(StateText());
    const std::size_t train2 = SectionStart(lines, "train,") + 1 + 6;
    ASSERT_EQ(0u, lines[train2].find("2,6,2,,1,"));
    lines[train2] = "2,6,2,,1,";
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    WriteRaw("short.csv", storage_test::Crlf(text));
    Snapshot* read = NewSnapshot(1);
    ASSERT_EQ(1, ReadSnapshotFile(read, Path("short.csv").c_str(), this));
    EXPECT_EQ(2, read->trains[2].diagram);
    EXPECT_EQ(0.0, read->trains[2].inertia);
    EXPECT_EQ(0.0, read->trains[2].curveResistance);
    EXPECT_EQ(1.25, read->trains[1].inertia);
    DestroySnapshot(read);
}

TEST_F(SnapshotTest, PointWithoutOrderListReadsBackEmpty) {
    FreePointOrderList(1);
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    const std::string path = WriteFile(s, "points.csv");
    DestroySnapshot(s);
    AllocPointOrderList(1, 4);
    g_points[1].orderList[0] = PointOrder{2, 4, 30000};
    g_points[1].orderList[1] = PointOrder{};
    Snapshot* read = NewSnapshot(1);
    ASSERT_EQ(1, ReadSnapshotFile(read, path.c_str(), nullptr));
    EXPECT_EQ(1, PointOrderLength(&read->points[1]));
    ASSERT_EQ(1, RestoreSnapshot(read));
    EXPECT_EQ(1, PointOrderLength(&g_points[1]));
    EXPECT_EQ(0, g_points[1].orderList[0].diagram);
    EXPECT_EQ(g_points[1].orderList, g_points[1].orderCursor);
    DestroySnapshot(read);
}

// A file of data version 1220, written by hand: the rows lack the columns that version 1230 added.
std::string OldVersionFile() {
    std::string t = "30000,\n\n4,\n6,\n\n";
    t += "diagram,\n1,\n";
    t += "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,,,,,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n";
    // 18 words, four texts, then unit, edit link, edit spare, the four coupling marks, the four
    // times and the six search words.
    t += "1,0,0,0,0,0,1,0,0,0,0,1,1,1,0,0,0,0,101M,西町,,,1,2,3,4,5,6,7,30000,30400,30100,0,0,0,0,0,0,8,\n";
    t += "1,29900,1,\n5,30400,2,\n5,30400,0,\n";
    t += "train,\n1,\n";
    std::string body;
    for (int k = 0; k < 64; ++k) body += k == 16 ? "7," : "0,";  // the state word is 7
    const std::string doubles = "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,";
    t += "0,0,0,,0,0,0," + body + doubles + "0,0,0,0,0,0,,\n0,\n";
    t += "1,5,1,列車,1,0,5," + body + doubles + "0,0,0,0,0,0,1,\n";
    t += "3,\n10,20,30,\n";  // one value per station
    t += "unit,\n0,\n0,0,0,0,0,,0,\n0,\n";
    t += "point,\n0,\n0,0,0,\n";
    for (int a = 0; a < 20; ++a) {
        t += "0,\n";
        for (int b = 0; b < 20; ++b) t += "0,0,0,\n";
    }
    for (int k = 0; k < 21; ++k) t += "0,";
    t += ",0,";
    for (int k = 0; k < 25; ++k) t += "0,";
    t += "0,\n";
    t += "route_lever,\n1,\n";
    t += "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n";
    t += "2,5,6,1,2,1,3,4,5,1,6,7,8,9,10,11,\n";  // 16 fields: no station-stop word
    t += "route_button,\n0,\n0,0,0,0,0,0,0,0,0,\n";
    t += "station,\n1,\n";
    t += "0,0,0,0,0,0,0,0,0,0,0,,,,,0,0,0,\n0,0,0,0,0,0,0,0,\n";
    t += "5,0,0,2,0,0,0,0,100,10,33,東,東町,東町駅,open.wav,0,0,0,\n";
    t += "4,0,0,0,0,0,0,0,\n";
    t += "rail,\n2,\n0,0,0,0,0,0,0,\n2,0,1,0,0,0,0,\n0,-1,2,0,0,0,1,\n";
    t += "p_rail,\n0,\n0,0,\n";
    for (const char* name : {"accident_between", "accident_rail", "accident_point", "accident_unit", "accident_station"}) {
        t += name;
        t += ",\n0,\n";
    }
    return t;
}

TEST_F(SnapshotTest, OlderVersionReadsMissingFieldsAsDefaults) {
    ResetStopTimes();
    g_stopTimes = SetStopTime(g_stopTimes, &g_stopTimeCapacity, 0, 1, 0, 0, 0, 45);
    WriteRaw("old.csv", OldVersionFile());
    Snapshot* s = NewSnapshot(1);
    ASSERT_EQ(1, ReadSnapshotFile(s, Path("old.csv").c_str(), this, 1220)) << (Boxes().empty() ? "" : Boxes()[0].text);
    const Diagram& d = s->diagrams[1];
    EXPECT_STREQ("101M", d.trainNumber);
    EXPECT_EQ(1, d.unit);
    EXPECT_EQ(2, d.editLink);
    EXPECT_EQ(0, d.editMark);
    EXPECT_EQ(0, d.sourceDiagram);
    EXPECT_EQ(3, d.editSpare);
    EXPECT_EQ(30000, d.firstTime);
    EXPECT_EQ(8, d.searchWords[5]);
    EXPECT_EQ(4, d.eventCapacity);  // header, two events, End

    const Train& t = s->trains[1];
    EXPECT_EQ(7, t.state);
    EXPECT_EQ(20, t.stationPassengers[2]);
    EXPECT_EQ(30, t.stationPassengers[3]);
    EXPECT_EQ(0, t.groupPassengers[0][2]);

    const RouteLever& l = s->routeLevers[1];
    EXPECT_EQ(2, l.controlMode);
    EXPECT_EQ(5, l.targetButton);
    EXPECT_EQ(0, l.stationStop);
    EXPECT_EQ(6, l.setButton);
    EXPECT_EQ(11, l.displayY);

    const Station& st = s->stations[1];
    EXPECT_EQ(33, st.waitingTotal);
    EXPECT_EQ(0, st.generatedTotal);
    EXPECT_STREQ("東町駅", st.name);
    EXPECT_STREQ("open.wav", st.melodyFile);
    EXPECT_EQ(4, st.waiting[1]);

    // Rails 1 and 2 stop at a station: their stop time comes from the stop-time table.
    EXPECT_EQ(0, s->rails[0].standardStopTime);
    EXPECT_EQ(45, s->rails[1].standardStopTime);
    EXPECT_EQ(LookupStopTime(g_stopTimes, 0, 2, 0), s->rails[2].standardStopTime);
    EXPECT_EQ(-1, s->rails[2].prevRail);
    DestroySnapshot(s);
    FreeStopTimes();
}

TEST_F(SnapshotTest, RollbackFilesAreReadInTheCurrentLayoutWhateverDataWasLoaded) {
    // Data of an older version loaded: the program's own rollback files are still current.
    g_dataVersion = 1110;
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    const std::string path = WriteFile(s, "own.csv");
    DestroySnapshot(s);
    Snapshot* read = NewSnapshot(1);
    ASSERT_EQ(1, ReadSnapshotFile(read, path.c_str(), nullptr));
    EXPECT_EQ(5, read->diagrams[1].editMark);
    EXPECT_EQ(1, read->routeLevers[1].stationStop);
    DestroySnapshot(read);
    g_dataVersion = kCurrentDataVersion;
}

TEST_F(SnapshotTest, DamagedFilesAreRefusedAndSaySo) {
    const std::string whole = StateText();
    struct Case {
        const char* what;
        std::string text;
    };
    std::vector<Case> cases;
    // Cut anywhere: the rows that are missing are noticed.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{40}, whole.size() / 7, whole.size() / 3,
                            whole.size() / 2, whole.size() - 200, whole.size() - 1})
        cases.push_back({"cut", whole.substr(0, cut)});
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = whole;
        const std::size_t at = t.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return t;
    };
    // Counts the tables of this map cannot hold, and counts no file can back.
    cases.push_back({"units", replaced("unit,\n3,\n", "unit,\n4,\n")});
    cases.push_back({"points", replaced("point,\n1,\n", "point,\n2,\n")});
    cases.push_back({"stations", replaced("station,\n3,\n", "station,\n9,\n")});
    cases.push_back({"rails", replaced("rail,\n10,\n", "rail,\n11,\n")});
    cases.push_back({"diagrams", replaced("diagram,\n3,\n", "diagram,\n2000000000,\n")});
    cases.push_back({"negative", replaced("train,\n2,\n", "train,\n-1,\n")});
    cases.push_back({"run records", replaced("\n2,\n1,1,1,40,", "\n3001,\n1,1,1,40,")});
    cases.push_back({"passengers", replaced(",1,\n3,\n0,0,0,0,0,0,0,6,", ",1,\n4,\n0,0,0,0,0,0,0,6,")});
    cases.push_back({"section name", replaced("route_lever,", "route_levers,")});

    for (const Case& c : cases) {
        WriteRaw("bad.csv", storage_test::Crlf(c.text));
        boxes_.Clear();
        Snapshot* s = NewSnapshot(1);
        EXPECT_EQ(0, ReadSnapshotFile(s, Path("bad.csv").c_str(), this)) << c.what << " " << c.text.size();
        ASSERT_EQ(1u, Boxes().size()) << c.what;
        EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
        EXPECT_NE(std::string::npos, Boxes()[0].text.find(testpaths::Shown(Path("bad.csv")))) << c.what;
        DestroySnapshot(s);
    }
    // Without an owner window nothing is shown.
    boxes_.Clear();
    Snapshot* s = NewSnapshot(1);
    EXPECT_EQ(0, ReadSnapshotFile(s, Path("bad.csv").c_str(), nullptr));
    EXPECT_TRUE(Boxes().empty());
    DestroySnapshot(s);
}

TEST_F(SnapshotTest, MissingFileIsReported) {
    Snapshot* s = NewSnapshot(1);
    EXPECT_EQ(0, ReadSnapshotFile(s, Path("gone.csv").c_str(), this));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("ファイル'" + testpaths::Shown(Path("gone.csv")) + "'は開けませんでした。\n", Boxes()[0].text);
    EXPECT_EQ("ファイル書き込みエラー", Boxes()[0].caption);
    EXPECT_EQ(0, ReadSnapshotFile(s, Path("gone.csv").c_str(), nullptr));
    EXPECT_EQ(1u, Boxes().size());
    DestroySnapshot(s);
}

TEST_F(SnapshotTest, StackSectionOfTheDiaTextCarriesTheRunningState) {
    storage::RegisterStackSection();
    const storage::SectionDef* def = storage::FindSection(kSecStack);
    ASSERT_NE(nullptr, def);
    const std::string before = StateText();
    Snapshot* s = NewSnapshot(1);
    CaptureSnapshot(s);
    {
        plat::AtomicFile file;
        std::FILE* f = file.Open(Path("dia.kqp").c_str());
        ASSERT_NE(nullptr, f);
        storage::WriteContext none(f, nullptr, false, nullptr);
        ASSERT_TRUE(def->write(none));  // no snapshot: no section
        storage::WriteContext ctx(f, nullptr, false, s);
        ASSERT_TRUE(def->write(ctx));
        EXPECT_TRUE(ctx.Written(kSecStack));
        ASSERT_TRUE(file.Commit(false));
    }
    EXPECT_EQ(storage_test::Crlf("#stack.csv\n" + before), ReadRaw("dia.kqp"));
    DestroySnapshot(s);

    snaptest::ChangeEverything();
    WriteRaw("stack.csv", ReadRaw("dia.kqp").substr(std::string("#stack.csv\r\n").size()));
    plat::CopyText(g_sectionPaths[kSecStack], kSettingTextSize, Path("stack.csv").c_str());
    {
        storage::ReadContext ctx(this, kCurrentDataVersion);
        ASSERT_TRUE(def->read(ctx));
        ASSERT_NE(nullptr, ctx.loadedSnapshot);
        EXPECT_EQ(1, RestoreSnapshot(ctx.loadedSnapshot));
        DestroySnapshot(ctx.loadedSnapshot);
    }
    EXPECT_EQ(before, StateText());

    // A damaged section fails the read as other damaged sections do, with a box on the window and
    // a line in the message list.
    WriteRaw("stack.csv", "30000,\r\n");
    MessageList messages;
    g_messageList = &messages;
    {
        storage::ReadContext ctx(this, kCurrentDataVersion);
        EXPECT_FALSE(def->read(ctx));
        EXPECT_EQ(nullptr, ctx.loadedSnapshot);
    }
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Boxes()[0].text, std::string(messages.GetMessage(0)) + "\n");
    g_messageList = nullptr;
    g_sectionPaths[kSecStack][0] = '\0';
    storage::UnregisterSection(kSecStack);
}

}  // namespace
