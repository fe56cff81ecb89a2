// The disruption sections: rows byte for byte (records without texts written as five empty
// texts), the list readers on an open stream as the snapshot file uses them, the [StructSize]
// count that bounds a section, and references to missing records.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/fs/file.h"
#include "timetable_sections_fixture.h"

namespace {

using sections_test::Lf;
using sections_test::SectionedText;

// Checks the disruption records both as sections of a whole saved timetable and through the
// storage readers and writers on a bare stream. The whole-file tests take a saved text apart by
// section name, edit a section where needed, join it and load it again. Tests that read back the
// global accident tables free them first, so that the values compared come from the file. Records
// are numbered from 1.
class AccidentSections : public sections_test::TimetableTest {
protected:
    // A stream over the bytes, positioned at its start.
    std::FILE* Stream(const std::string& name, const std::string& bytes) {
        // The rows get CR LF line ends on disk, while a test that reads on with fgets sees a plain
        // newline, so the stream from FOpen drops the CR. The caller closes the stream.
        WriteRaw(name, storage_test::Crlf(bytes));
        return plat::FOpen(Path(name).c_str(), "r");
    }
    // Runs write on a new file and returns what it left there, with LF line ends. A plain function
    // pointer takes only lambdas without captures, so the writers passed in work on the global
    // tables. This overload would hide the base class's Written(); the using declaration below
    // brings that one back.
    std::string Written(const std::string& name, void (*write)(std::FILE*)) {
        std::FILE* f = plat::FOpen(Path(name).c_str(), "w");
        EXPECT_NE(f, nullptr);
        write(f);
        EXPECT_EQ(std::fclose(f), 0);
        return Lf(ReadRaw(name));
    }
    using sections_test::TimetableTest::Written;
};

TEST_F(AccidentSections, RowsAreWrittenByteForByte) {
    SectionedText s = Written();
    // The times are in seconds, and the third is the expected one: 37200 is 10 * 3600 + 20 * 60,
    // the 10:20 that the fourth text gives. A comma follows each text, the last included.
    EXPECT_EQ(s.content["accident_between.csv"],
              "1,2,0,0,0,3,36000,36600,37200,39600,運転見合わせ　東－中,東－中間で運転見合わせです。,"
              "東－中間で運転見合わせです。,10:20の復旧見込です。,東－中間で運転見合わせが解除されました。,\n");
    // The separator inside a text is written as its full-width form; the group member owns no
    // texts and is written with five empty ones.
    EXPECT_EQ(s.content["accident_rail.csv"],
              "3,1,0,0,1,3,36000,36600,37200,39600,信号機故障　中1，中2,,,,,\n"
              "4,1,0,1,1,3,36000,36600,37200,39600,,,,,,\n");
    EXPECT_EQ(s.content["accident_point.csv"],
              "2,0,3,40000,40600,41200,43600,ポイント故障　ポ2,ポ2でポイント故障が発生しました。,,,復旧,\n");
    EXPECT_EQ(s.content["accident_unit.csv"],
              "2,45,0,3,50000,50600,51200,53600,車両故障　V2編成　45km/h,<編成情報>で車両故障が発生しました。,,,,\n");
    // A station row has the shape of a unit row, with the surge factor where the unit has its
    // speed limit, so one reader can serve both. The end time here is the largest 32-bit int.
    EXPECT_EQ(s.content["accident_station.csv"],
              "1,150,0,1,60000,60600,61200,2147483647,旅客急増　東駅,,東駅が旅客急増です。,,,\n");
    EXPECT_NE(s.content["temp.kqd"].find("AccidentBetween=1\nAccidentRail=2\nAccidentPoint=1\nAccidentUnit=1\n"
                                         "AccidentStation=1\n"),
              std::string::npos);
}

TEST_F(AccidentSections, ReadingFillsEveryList) {
    FillEverything();
    Save("a.kqp");
    FreeTables();
    ASSERT_EQ(Load("a.kqp"), 1);
    ASSERT_EQ(g_accidentRailCount, 2);
    // This is the second row, which starts 4,1,0,1,1: the first column is rail, the fourth
    // groupLink and the fifth betweenLink.
    const AccidentRail& r = g_accidentRails[2];
    EXPECT_EQ(r.rail, 4);
    EXPECT_EQ(r.groupLink, 1);
    EXPECT_EQ(r.betweenLink, 1);
    ASSERT_NE(r.schedule, nullptr);
    EXPECT_EQ(r.schedule->expected, 37200);
    ASSERT_NE(r.texts, nullptr);  // read back as an empty block
    for (int k = 0; k < kAccidentTextCount; ++k) EXPECT_STREQ(r.texts->text[k], "");
    EXPECT_STREQ(g_accidentRails[1].texts->text[kAccidentTitle], "信号機故障　中1，中2");
    EXPECT_EQ(g_accidentUnits[1].speedLimit, 45);
    EXPECT_STREQ(g_accidentPoints[1].texts->text[kAccidentEndText], "復旧");
    EXPECT_EQ(g_accidentStations[1].schedule->end, 2147483647);
    EXPECT_EQ(g_accidentStations[1].surgeFactor, 150);
    EXPECT_STREQ(g_accidentBetweens[1].texts->text[kAccidentExpectedText], "10:20の復旧見込です。");
}

TEST_F(AccidentSections, StreamReadersTakeAtMostTheirCount) {
    AccidentUnit* list = nullptr;
    int capacity = 0;
    AllocAccidentTargetList(list, capacity, 3);
    const std::string rows = "5,0,0,3,10,20,30,40,a,b,c,d,e,\n6,30,1,1,1,2,3,4,,,,,,\n7,0,0,3,1,1,1,1,,,,,,\n";

    std::FILE* f = Stream("u.csv", rows);
    EXPECT_EQ(storage::ReadUnitAccidentList(f, list, 0), 0);  // count 0 reads nothing
    // Still the value from the allocation, as nothing was read into it.
    EXPECT_EQ(list[1].unit, 0);
    EXPECT_EQ(storage::ReadUnitAccidentList(f, list, 2), 2);
    EXPECT_EQ(list[1].unit, 5);
    EXPECT_STREQ(list[1].texts->text[kAccidentEndText], "e");
    EXPECT_EQ(list[2].speedLimit, 30);
    EXPECT_EQ(list[2].schedule->end, 4);
    // The stream stays at the next row, as the snapshot file needs it.
    char line[64] = "";
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "7,0,0,3,1,1,1,1,,,,,,\n");
    std::fclose(f);

    // Fewer rows than the count fill the first records only.
    f = Stream("u2.csv", "9,0,0,3,1,1,1,1,,,,,,\n");
    // The result is the number of rows found, 1, not the 3 asked for.
    EXPECT_EQ(storage::ReadUnitAccidentList(f, list, 3), 1);
    EXPECT_EQ(list[1].unit, 9);
    // Left from the read above: a record without a row is not cleared.
    EXPECT_EQ(list[2].unit, 6);
    std::fclose(f);
    FreeAccidentTargetList(list, capacity);
}

TEST_F(AccidentSections, StreamWritersAndReadersAgreeForEveryKind) {
    FillEverything();
    // Six rows of different kinds follow one another with no marker between them, so a reader that
    // took one row too many or too few would put the next one out of step.
    const std::string text = Written("all.csv", [](std::FILE* f) {
        storage::WriteTrackAccidentList(f, g_accidentBetweens, g_accidentBetweenCount);
        storage::WriteTrackAccidentList(f, g_accidentRails, g_accidentRailCount);
        storage::WritePointAccidentList(f, g_accidentPoints, g_accidentPointCount);
        storage::WriteUnitAccidentList(f, g_accidentUnits, g_accidentUnitCount);
        storage::WriteStationAccidentList(f, g_accidentStations, g_accidentStationCount);
    });
    FreeTables();
    // The records must exist before the readers fill them. The counts are set by hand because the
    // second round of writing takes them from the globals.
    AllocAccidentSectionList(g_accidentBetweens, g_accidentBetweenCapacity, 1), g_accidentBetweenCount = 1;
    AllocAccidentSectionList(g_accidentRails, g_accidentRailCapacity, 2), g_accidentRailCount = 2;
    AllocAccidentPointList(g_accidentPoints, g_accidentPointCapacity, 1), g_accidentPointCount = 1;
    AllocAccidentTargetList(g_accidentUnits, g_accidentUnitCapacity, 1), g_accidentUnitCount = 1;
    AllocAccidentTargetList(g_accidentStations, g_accidentStationCapacity, 1), g_accidentStationCount = 1;
    std::FILE* f = Stream("in.csv", text);
    EXPECT_EQ(storage::ReadTrackAccidentList(f, g_accidentBetweens, 1), 1);
    EXPECT_EQ(storage::ReadTrackAccidentList(f, g_accidentRails, 2), 2);
    EXPECT_EQ(storage::ReadPointAccidentList(f, g_accidentPoints, 1), 1);
    EXPECT_EQ(storage::ReadUnitAccidentList(f, g_accidentUnits, 1), 1);
    EXPECT_EQ(storage::ReadUnitAccidentList(f, g_accidentStations, 1), 1);
    std::fclose(f);
    EXPECT_EQ(Written("again.csv",
                      [](std::FILE* out) {
                          storage::WriteTrackAccidentList(out, g_accidentBetweens, g_accidentBetweenCount);
                          storage::WriteTrackAccidentList(out, g_accidentRails, g_accidentRailCount);
                          storage::WritePointAccidentList(out, g_accidentPoints, g_accidentPointCount);
                          storage::WriteUnitAccidentList(out, g_accidentUnits, g_accidentUnitCount);
                          storage::WriteStationAccidentList(out, g_accidentStations, g_accidentStationCount);
                      }),
              text);
}

TEST_F(AccidentSections, RowsBeyondTheStructSizeCountAreReported) {
    SectionedText s = Written();
    // The header still says AccidentPoint=1 while the section now has three rows: the first is
    // kept, the other two are left out, and the load succeeds with a warning.
    s.content["accident_point.csv"] += "1,0,3,1,2,3,4,,,,,,\n1,0,3,1,2,3,4,,,,,,\n";
    ASSERT_EQ(LoadText(s.Join()), 1);
    EXPECT_EQ(g_accidentPointCount, 1);
    EXPECT_EQ(g_accidentPoints[1].point, 2);
    EXPECT_NE(Warning().find("accident_point.csv 3行目: [StructSize]の件数1を超える2行は読み込みません。"),
              std::string::npos)
        << Warning();
}

TEST_F(AccidentSections, ReferencesToMissingRecordsAreClearedAndReported) {
    SectionedText s = Written();
    // There are two rail records and one between record, so the links 7 and 3 point past their
    // tables.
    Replace(s.content["accident_rail.csv"], "4,1,0,1,1,", "99,1,0,7,3,");
    // A negative number must be caught as well as one that is too large.
    Replace(s.content["accident_unit.csv"], "2,45,", "-4,45,");
    Replace(s.content["accident_between.csv"], "1,2,0,0,0,", "1,5,0,0,0,");
    ASSERT_EQ(LoadText(s.Join()), 1);
    // A bad reference does not fail the load; it becomes 0, and the warning keeps the old value.
    EXPECT_EQ(g_accidentRails[2].rail, 0);
    EXPECT_EQ(g_accidentRails[2].groupLink, 0);
    EXPECT_EQ(g_accidentRails[2].betweenLink, 0);
    EXPECT_EQ(g_accidentUnits[1].unit, 0);
    EXPECT_EQ(g_accidentBetweens[1].targetB, 0);
    const std::string w = Warning();
    EXPECT_NE(w.find("accident_rail.csv レコード2: railの99に当たるRailがないため0にしました。"), std::string::npos) << w;
    EXPECT_NE(w.find("accident_rail.csv レコード2: groupLinkの7に当たるAccidentRail"), std::string::npos) << w;
    EXPECT_NE(w.find("accident_rail.csv レコード2: betweenLinkの3に当たるAccidentBetween"), std::string::npos) << w;
    EXPECT_NE(w.find("accident_unit.csv レコード1: unitの-4に当たるUnit"), std::string::npos) << w;
    EXPECT_NE(w.find("accident_between.csv レコード1: targetBの5に当たるTarget"), std::string::npos) << w;
}

}  // namespace
