// Writing a whole dia text and reading it back: byte-exact rows, the order of the sections, and
// write -> read -> write giving the same bytes in the plain and the packed form.
#include <gtest/gtest.h>

#include "sections_fixture.h"
#include "services/run_state.h"
#include "shown_path.h"

namespace {

using sections_test::Lf;
using sections_test::SectionedText;

// Fills the global tables through the fixture, saves them as one sectioned text and compares
// bytes, table entries or single sections with fixed expectations. Save returns the raw file and
// Load brings a file back into the tables, so a second Save shows whatever the reader lost or
// changed. Lf and SectionedText turn a raw file into LF lines and split it by section name. The
// last test also swaps the globals and the hook that decide where the writer takes its timetable
// from, and its steps depend on that order.
class RoundTrip : public sections_test::SectionsTest {};

TEST_F(RoundTrip, PlainTextWriteReadWriteGivesTheSameBytes) {
    FillEverySection();
    const std::string first = Save("a.kqp");
    ASSERT_EQ(Load("a.kqp"), 1);
    // The streamed text is evaluated only when the check fails, so an empty list is not indexed
    // here.
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    const std::string second = Save("b.kqp");
    EXPECT_EQ(first, second);
}

TEST_F(RoundTrip, PackedFormWriteReadWriteGivesTheSameBytes) {
    FillEverySection();
    Save("a.kqp");
    ASSERT_EQ(storage::PackNibbleText(Path("a.kqp").c_str(), Path("a.kqb").c_str(), nullptr), 1);
    // The load below reads the unpacked copy and not a.kqp, so a byte lost in packing reaches the
    // tables and the second packed file.
    ASSERT_EQ(storage::UnpackNibbleText(Path("a.kqb").c_str(), Path("t.kqp").c_str(), nullptr), 1);
    ASSERT_EQ(Load("t.kqp"), 1);
    Save("b.kqp");
    ASSERT_EQ(storage::PackNibbleText(Path("b.kqp").c_str(), Path("b.kqb").c_str(), nullptr), 1);
    const std::string a = ReadRaw("a.kqb"), b = ReadRaw("b.kqb");
    // Guards the comparison below, because two files that both read as empty would compare equal.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

// The reader really fills the tables (the second write cannot be the memory left unchanged:
// every table is allocated anew by the load).
TEST_F(RoundTrip, ReadingFillsEveryTable) {
    FillEverySection();
    Save("a.kqp");
    ASSERT_EQ(Load("a.kqp"), 1);

    EXPECT_EQ(g_railCount, 8);
    // One more than the header's count, since entry 0 takes a slot beside rails 1 to 8.
    EXPECT_EQ(g_railCapacity, 9);  // [StructSize] Rail=8
    EXPECT_EQ(g_rails[4].curveRadius, 600);
    EXPECT_EQ(g_rails[2].nextRail, 0);
    EXPECT_EQ(g_rails[4].nextRail, -2);
    EXPECT_EQ(g_rails[1].direction, 1);  // drawn left to right
    EXPECT_EQ(g_rails[2].direction, 2);
    EXPECT_STREQ(g_rails[1].name, "本線上り");
    ASSERT_NE(g_rails[1].displayName, nullptr);
    EXPECT_STREQ(g_rails[1].displayName, "本線上り（上り）");

    EXPECT_EQ(g_pointCount, 2);
    EXPECT_EQ(g_points[2].nextLinks[2][1], -3);
    EXPECT_EQ(g_points[2].prevLinks[1][2], 3);
    EXPECT_EQ(g_points[1].savedMode, kPointOrder);
    EXPECT_STREQ(g_points[2].key, "ポ2");
    // Every rail of a point gives its PRail the point (a later point wins a shared PRail).
    EXPECT_EQ(g_pRails[1].point, 1);
    EXPECT_EQ(g_pRails[2].point, 2);
    EXPECT_EQ(g_pRails[3].point, 2);
    // PRail 4 gets no point from the load and stays 0.
    EXPECT_EQ(g_pRails[4].point, 0);

    ASSERT_EQ(g_targetCount, 2);
    // An assertion that stops the test, because the next lines index into the platform array.
    ASSERT_NE(g_targets[1].platforms, nullptr);
    EXPECT_EQ(g_targets[1].platformCount, 2);
    // Targets count from 1 but their platforms from 0: the row " 1, 1,  2,  0" of platform.csv is
    // target 1, platform 1, railA 2.
    EXPECT_EQ(g_targets[1].platforms[1].railA, 2);
    EXPECT_STREQ(g_targets[2].platforms[0].name, "１番線");
    EXPECT_EQ(g_targets[1].reserved, 123456);
    // The axis positions of target 2 are written 200, 201, -1, ..., so index 2 is the -1, which
    // has to survive as a negative number.
    EXPECT_EQ(g_targets[2].axisPosition[2], -1);

    EXPECT_STREQ(g_stations[2].melodyFile, "発車メロディ２.wav");
    EXPECT_EQ(g_stations[2].passengerParam2, 80);
    EXPECT_STREQ(storage::g_doorCloseSound, "ドア閉.wav");
    EXPECT_EQ(g_rows[2].shiftX, 1500);
    ASSERT_NE(g_detailTable, nullptr);
    EXPECT_EQ(g_detailTable->count, 3);
    // Records count from 1: the second row of detail.csv, the one ending in 300, is records[2].
    EXPECT_EQ(g_detailTable->records[2].curveRadius, 300);
    EXPECT_EQ(g_routeLevers[2].stationStop, 1);
    EXPECT_EQ(g_routeButtons[1].lever, 1);
    EXPECT_STREQ(g_jumps[2].name, "ア");
}

TEST_F(RoundTrip, RowsAreWrittenByteForByte) {
    FillEverySection();
    // The file has CR LF line ends; Lf reduces them so that the expected rows below can use a
    // plain \n.
    SectionedText s(Lf(Save("a.kqp")));

    const std::string rail = s.content["rail.csv"];
    EXPECT_EQ(rail.substr(0, rail.find('\n') + 1),
              "  0,  0,  0,  0, 0,  0,  0,  0,  0,   0,   0,   0,   0,   0,   0, 0,   0,  0, 0,   0,   0,   0,   0,,\n");
    // The leading \n ties the match to the start of a line, so the text cannot match in the middle
    // of another row.
    EXPECT_NE(rail.find("\n  1,  1,  1,  1, 2,  1,  0,  0, 61, 100,   3,   0,   2,   1,  91,-5,   0,  0, 1,  10,  20,"
                        "  20,  20,東1,本線上り\n"),
              std::string::npos);
    // Each of these rows is 20 bytes with its line end, so 40 bytes are exactly the rows of
    // entries 0 and 1.
    EXPECT_EQ(s.content["p_rail.csv"].substr(0, 40), "  0,0, 0,  0,  0,0,\n  1,0, 1,  1,  2,1,\n");
    EXPECT_EQ(s.content["point1.csv"], " 1, 1, 2, 2,4, 0,1,  30, -4,A1,\n 2, 1, 3, 3,2, 1,2,  60, -8,ポ2,\n");
    EXPECT_EQ(s.content["point2.csv"].substr(0, s.content["point2.csv"].find('\n') + 1),
              " 1,  2,0,   3,   0,1,  -1,   1,  3,1,   4,   1,0,  -2,   2,\n");
    // Starts at target 1 and skips what stands before it; running to the end of the section also
    // proves that nothing follows target 2.
    EXPECT_EQ(s.content["target.csv"].substr(s.content["target.csv"].find("\n 1,")),
              "\n 1,10, 1, 1,123456,2,1,0, 100, 101,  -1, 103, 104, 105, 106, 107, 108, 109,E,東,東駅\n"
              " 2,20, 2, 1,246912,1,1,1, 200, 201,  -1, 203, 204, 205, 206, 207, 208, 209,C,中,中駅\n");
    EXPECT_EQ(s.content["platform.csv"],
              " 1, 0,  1,  2,1,2,1番,１番線,\n 1, 1,  2,  0,2,1,2番,２番線,\n 2, 0,  3,  4,1,2,1番,１番線,\n");
    EXPECT_NE(s.content["station.csv"].find("\n 1,1000, 0, 2,11, 5, 7,15, 300,  40,E,東,東駅\n"), std::string::npos);
    EXPECT_NE(s.content["station_draw.csv"].find("\n 2, 2,2,  10,  50,   8,  18\n"), std::string::npos);
    // Entry 0 is written here as a row of its own, while point1.csv and detail.csv begin with
    // entry 1.
    EXPECT_EQ(s.content["row.csv"], " 0,  0,100,    0,    0\n 1,  0, 10,    0,    0\n 2,-20,200, 1500, -300\n");
    EXPECT_NE(s.content["jump.csv"].find("\n 1, 0,1,2,  80,  40,  80,  40,*A,\n"), std::string::npos);
    EXPECT_EQ(s.content["detail.csv"],
              " 1,  3, 10, 60, 45, -1,  0,\n 2,  4, 20, 70, 45, -2,300,\n 3,  5, 30, 80, 45, -3,  0,\n");
    EXPECT_EQ(s.content["route_lever.csv"],
              "  1,1,  2,  0,  2,1,1,1, 1,  15,  25,1, 1,  18,  21,\n"
              "  2,2,  1,  1,  0,1,2,1, 2,  30,  25,1, 2,  33,  21,\n");
    EXPECT_EQ(s.content["route_button.csv"], "  1,  1,0,2,1, 2,  71,  45,\n  2,  2,1,1,1, 2,  72,  45,\n");
    // A series without a sound keeps its line with nothing after the equals sign, and a blank line
    // closes each group, the last one included.
    EXPECT_EQ(s.content["sound.ini"],
              "[発メロ]\n東=east.wav\n中=発車メロディ２.wav\n\n"
              "[ドア開]\nopen=dopen.wav\nseries_1=open_a.wav\nseries_2=\n\n"
              "[ドア閉]\nclose=ドア閉.wav\nseries_1=close_b.wav\nseries_2=close_b.wav\n\n"
              "[ＡＴＣ]\nseries_1=\nseries_2=ベル.wav\n\n"
              "[ポイント]\nseries_1=pt.wav\nseries_2=pt.wav\n\n"
              "[走行音]\nseries_1=\nseries_2=\n\n"
              "[ＢＶＥ]\nseries_1=train.dat\nseries_2=\n\n");
}

TEST_F(RoundTrip, SectionsComeInFileOrderWithCrLfOnDisk) {
    FillEverySection();
    const std::string raw = Save("a.kqp");
    // Visits every LF in the file; i > 0 is tested first so that an LF at the very start does not
    // read before the string.
    for (std::size_t i = raw.find('\n'); i != std::string::npos; i = raw.find('\n', i + 1))
        ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare LF at " << i;
    SectionedText s(Lf(raw));
    const std::vector<std::string> expected = {
        "temp.kqd",         "rail.csv",          "p_rail.csv",      "point1.csv",       "point2.csv",
        "target.csv",       "station.csv",       "station_draw.csv", "platform.csv",    "row.csv",
        "jump.csv",         "detail.csv",        "signal_set.csv",  "signal.csv",       "series.csv",
        "table_acceleration_1.csv", "table_acceleration_2.csv", "table_curve_limit_1.csv",
        "table_curve_limit_2.csv",
        "train.csv",        "unit.csv",          "diagram.csv",     "d_event.csv",      "d_pattern.csv",
        "d_type.csv",       "d_mode.csv",        "velocity.csv",    "require_time.csv", "stop_time.csv",
        "passenger.csv",    "route_lever.csv",   "route_button.csv", "accident_between.csv",
        "accident_rail.csv", "accident_point.csv", "accident_unit.csv", "accident_station.csv",
        "sound.ini",        "crew_msg.ini",
    };
    // Compares the whole list, so a missing, extra or moved section fails alike.
    EXPECT_EQ(s.order, expected);
    EXPECT_NE(s.content["temp.kqd"].find("[StructSize]\nRail=8\nPRail=4\nPoint=2\nTarget=2\nStation=2\n"
                                         "StationDraw=2\nRow=2\nJump=2\nDetail=3\nRouteLever=2\nRouteButton=2\n"),
              std::string::npos);
}

// A file read as CR LF or as LF gives the same tables.
TEST_F(RoundTrip, LineFeedOnlyTextReadsTheSame) {
    FillEverySection();
    const std::string first = Save("a.kqp");
    WriteRaw("lf.kqp", Lf(first));
    ASSERT_EQ(Load("lf.kqp"), 1);
    // The input had bare LFs, yet the result equals the first file: the writer puts out CR LF
    // whatever the loaded file used.
    EXPECT_EQ(Save("b.kqp"), first);
}

TEST_F(RoundTrip, AFailedSaveLeavesTheOldFile) {
    FillEverySection();
    WriteRaw("keep.kqp", "old");
    EXPECT_EQ(storage::WriteSectionedDiaFile(Path("missing\\x.kqp").c_str(), 0, nullptr, nullptr), 0);
    // Stops the test unless there is exactly one box, as the checks below read its first entry.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "ファイル書き込みエラー");
    EXPECT_EQ(Boxes()[0].text, "ファイル'" + testpaths::Shown(Path("missing\\x.kqp")) + "'は開けませんでした。\n");
    EXPECT_EQ(ReadRaw("keep.kqp"), "old");
}

TEST_F(RoundTrip, HeaderCountsFollowTheTimetableSource) {
    FillEverySection();
    // The three counts differ from each other and from those given by the hook below, so a swapped
    // field or the wrong source shows in the header.
    AllocTrainTable(4), g_trainCount = 4;
    AllocUnitTable(6), g_unitCount = 6;
    AllocDiagramTable(9), g_diagramCount = 9;

    auto counts = [](const std::string& raw) {
        const std::string h = SectionedText(Lf(raw)).content["temp.kqd"];
        // Keeps everything from "Diagram=" to the end of the section, so the expected strings also
        // fix these three as its last lines.
        return h.substr(h.find("Diagram="));
    };
    EXPECT_EQ(counts(Save("now.kqp")), "Diagram=9\nTrain=4\nUnit=6\n\n");

    // After a start the initial copy is what a file holds.
    const int oldStarted = g_simStarted;
    g_simStarted = 1;
    // The live tables still hold 4 trains, 6 units and 9 diagrams; only the hook reports 2, 3 and
    // 5.
    storage::g_diaTableHooks.initialTimetable = [](storage::TimetableSource* s) {
        s->trainCount = 2, s->unitCount = 3, s->diagramCount = 5;
        return true;
    };
    EXPECT_EQ(counts(Save("started.kqp")), "Diagram=5\nTrain=2\nUnit=3\n\n");

    // The disruption lists as well: a restore of all during the run has not cut the planned ones
    // short in the file.
    AllocAccidentList(g_accidentUnits, g_accidentUnitCount, g_accidentUnitCapacity, 2);
    // The live schedules are made to differ from the initial one below, so the written row tells
    // which list it came from.
    for (int i : {1, 2}) *g_accidentUnits[i].schedule = AccidentSchedule{100, 100, 101, 101};
    // Static, so that the hook's lambda can name the array without a capture. Entry 0 is a blank
    // slot: a count of 1 means entry 1.
    static AccidentUnit initialUnits[2] = {};
    static AccidentSchedule initialSchedule{100, 200, 300, 400};
    initialUnits[1].unit = 1, initialUnits[1].origin = 3, initialUnits[1].schedule = &initialSchedule;
    storage::g_diaTableHooks.initialTimetable = [](storage::TimetableSource* s) {
        s->accidentUnits = initialUnits, s->accidentUnitCount = 1;
        return true;
    };
    const std::string started = SectionedText(Lf(Save("started2.kqp"))).content["accident_unit.csv"];
    // Unit 1 is the first field and origin 3 the fourth, then come the four schedule times; the
    // entry has no texts, which leaves the remaining fields empty.
    EXPECT_EQ(started, "1,0,0,3,100,200,300,400,,,,,,\n");
    g_simStarted = oldStarted;
    // The hook is still set, but with the start flag back at its old value the two live entries
    // are written again.
    EXPECT_EQ(SectionedText(Lf(Save("now2.kqp"))).content["accident_unit.csv"],
              "0,0,0,0,100,100,101,101,,,,,,\n0,0,0,0,100,100,101,101,,,,,,\n");

    // A dia-format log: no trains or units, the recorded runs as diagrams.
    Diagram* oldRecorded = g_recordedDiagrams;
    int oldCount = g_recordedDiagramCount;
    Diagram recorded[4] = {};
    // The global now points at a local array, so the old pointer has to be put back before the
    // test returns. Three runs need four slots because entry 0 is not counted.
    g_recordedDiagrams = recorded, g_recordedDiagramCount = 3;
    // The live tables still have trains and units; the second argument of 1 makes the header give
    // 0 for both.
    EXPECT_EQ(counts(Save("log.kqw", 1)), "Diagram=3\nTrain=0\nUnit=0\n\n");
    g_recordedDiagrams = oldRecorded, g_recordedDiagramCount = oldCount;
}

}  // namespace
