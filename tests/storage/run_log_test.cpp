/*
 * Checks the text and CSV logs made from recorded train movements, first as strings and then as
 * files on disk. Tests put records into the run buffer through the fixture, call a formatter or a
 * writer, and compare the whole result with a literal. One shared set of records and its two
 * expected texts serve both the formatting tests and the file tests, so a change to a record must
 * be carried into both texts. The log folder is global state, emptied before each test and put
 * back after it.
 */
#include "storage/run_log.h"

#include <gtest/gtest.h>

#include <string>

#include "services/shell_settings.h"
#include "model/temp_folder.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "sim/run_record_fixture.h"
#include "shown_path.h"

namespace {

// Turns the "\n" of the expected literals into the "\r\n" found in the written files. Input must
// have bare "\n": an existing "\r\n" would come out as "\r\r\n".
std::string Crlf(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class RunLogTest : public runtest::RunLine {
protected:
    // The base fixture runs first, so the folder saved here is the one in force after its setup.
    // Emptying the entry makes the automatic log start without a folder, whatever was set before.
    void SetUp() override {
        RunLine::SetUp();
        plat::CopyText(savedLogFolder_, g_folderTable[kFolderDataLog]);
        g_folderTable[kFolderDataLog][0] = '\0';
    }
    // Undoes SetUp in reverse order: the folder goes back before the base fixture tears down.
    void TearDown() override {
        plat::CopyText(g_folderTable[kFolderDataLog], savedLogFolder_);
        RunLine::TearDown();
    }

    // Unit 1 runs 101M and 202M and is then taken off its diagram; unit 2 has no records; unit 3
    // has one record of a kind the logs give no scheduled time for.
    static void RecordALine() {
        // The fields are diagram, kind, rail, load in percent, scheduled time and actual time,
        // both in seconds of the day. The next record shows it: 21900 is 6:05:00, 22025 is
        // 6:07:05, and the 125 s between them are logged as 02:05.
        Put(1, RunRecord{1, DEV_DEPARTURE, 1, 42, 21600, 21600});      // on time
        Put(1, RunRecord{1, DEV_ARRIVAL, 3, 55, 21900, 22025});        // 2 min 5 s late
        Put(1, RunRecord{1, DEV_DEPARTURE, 3, 60, 21930, 22040});      // 1 min 50 s late
        Put(1, RunRecord{1, DEV_PASS, 9, 60, 22000, 22100});           // pass: no delay shown
        Put(1, RunRecord{1, 9, 5, 5, 22230, 22230});                   // arrival at a departure place
        Put(1, RunRecord{2, DEV_DEPARTURE, 6, 0, 25200, 25190});       // early counts as on time
        Put(1, RunRecord{2, DEV_OPERATIONAL_STOP, 4, 100, 25500, 25500});
        // This record and the next both print as ダイヤ外, but their diagram numbers differ (-2 and
        // 0), so the text log gives each its own heading.
        Put(1, RunRecord{-2, DEV_ARRIVAL, 2, 0, 25900, 25900});        // taken off its diagram
        Put(1, RunRecord{0, DEV_DEPARTURE, 2, 0, 26000, 26000});       // off the timetable
        Put(3, RunRecord{1, DEV_ADJUSTMENT, 7, 12, 0, 23000});
    }

    // A heading line comes whenever the diagram changes within a unit. Rows with a delay say 定刻
    // before the scheduled time; the pass and the kind 9 row say 時刻 and leave the delay blank, the
    // pass even though it ran 100 s late.
    static std::string ExpectedText() {
        return "　＜　A1　編成　＞　\n"
               "上り　101M　普通　西町\n"
               "　　1番線　定刻： 6:00:00発　 6:00:00　定刻　　 　　乗車率： 42%\n"
               "　　1番線　定刻： 6:05:00着　 6:07:05　遅延：02:05　乗車率： 55%\n"
               "　　1番線　定刻： 6:05:30発　 6:07:20　遅延：01:50　乗車率： 60%\n"
               "　　中西　時刻： 6:06:40通　 6:08:20　　　　　 　　乗車率： 60%\n"
               "　　1番線　時刻： 6:10:30着　 6:10:30　　　　　 　　乗車率：  5%\n"
               "下り　202M　快速　東町\n"
               "　　2番線　定刻： 7:00:00発　 6:59:50　定刻　　 　　乗車率：  0%\n"
               "　　2番線　定刻： 7:05:00運　 7:05:00　定刻　　 　　乗車率：100%\n"
               "ダイヤ外\n"
               "　　2番線　定刻： 7:11:40着　 7:11:40　定刻　　 　　乗車率：  0%\n"
               "ダイヤ外\n"
               "　　2番線　定刻： 7:13:20発　 7:13:20　定刻　　 　　乗車率：  0%\n"
               "\n"
               "　＜　B2　編成　＞　\n"
               "\n"
               "　＜　C3　編成　＞　\n"
               "上り　101M　普通　西町\n"
               "　　東中　 6:23:20　定刻　　 　　乗車率： 12%\n"
               "\n";
    }

    // Each row repeats its unit and diagram, since there are no headings, and ends with a comma
    // after the twelfth field. A blank delay is five spaces, as wide as 02:05. The rail 9 row has
    // a line name but no station, and the adjustment row leaves both 着発 and 定刻 empty.
    static std::string ExpectedCsv() {
        return "編成,上下,列番,種別,行先,駅名,線路名,着発,定刻,時刻,遅延,乗車率\n"
               "A1編成,上り,101M,普通,西町,東町,1番線,発,6:00:00,6:00:00,00:00, 42%,\n"
               "A1編成,上り,101M,普通,西町,中町,1番線,着,6:05:00,6:07:05,02:05, 55%,\n"
               "A1編成,上り,101M,普通,西町,中町,1番線,発,6:05:30,6:07:20,01:50, 60%,\n"
               "A1編成,上り,101M,普通,西町,,中西,通,6:06:40,6:08:20,     , 60%,\n"
               "A1編成,上り,101M,普通,西町,西町,1番線,着,6:10:30,6:10:30,     ,  5%,\n"
               "A1編成,下り,202M,快速,東町,西町,2番線,発,7:00:00,6:59:50,00:00,  0%,\n"
               "A1編成,下り,202M,快速,東町,中町,2番線,運,7:05:00,7:05:00,00:00,100%,\n"
               "A1編成,ダイヤ外,,,,東町,2番線,着,7:11:40,7:11:40,00:00,  0%,\n"
               "A1編成,ダイヤ外,,,,東町,2番線,発,7:13:20,7:13:20,00:00,  0%,\n"
               "C3編成,上り,101M,普通,西町,,東中,,,6:23:20,00:00, 12%,\n";
    }

    TempFolder dir_;
    // Holds the global log folder from SetUp to TearDown.
    char savedLogFolder_[kFolderPathSize]{};
};

TEST_F(RunLogTest, TextLogShowsEachRecordInItsForm) {
    RecordALine();
    EXPECT_EQ(ExpectedText(), FormatTextRunLog());
}

TEST_F(RunLogTest, CsvLogShowsEachRecordInItsColumns) {
    RecordALine();
    EXPECT_EQ(ExpectedCsv(), FormatCsvRunLog());
}

TEST_F(RunLogTest, UnitsWithoutRecordsGiveTheirHeaderOnlyInTheTextLog) {
    EXPECT_EQ("　＜　A1　編成　＞　\n\n　＜　B2　編成　＞　\n\n　＜　C3　編成　＞　\n\n", FormatTextRunLog());
    EXPECT_EQ("編成,上下,列番,種別,行先,駅名,線路名,着発,定刻,時刻,遅延,乗車率\n", FormatCsvRunLog());
}

// After a wrap the logs read from the buffer start up to the write pointer: the newest records.
TEST_F(RunLogTest, AWrappedBufferLogsTheRecordsSinceTheWrap) {
    // One full buffer of passes, so the two records put next overwrite the oldest ones. Only those
    // two may appear below; a pass row would mean that the reading went beyond the write pointer.
    for (int i = 0; i < kRunBufferRecords; ++i) Put(1, RunRecord{1, DEV_PASS, 9, 0, 0, 30000 + i});
    Put(1, RunRecord{1, DEV_DEPARTURE, 1, 0, 40000, 40000});
    Put(1, RunRecord{1, DEV_ARRIVAL, 3, 0, 40100, 40160});
    EXPECT_EQ("編成,上下,列番,種別,行先,駅名,線路名,着発,定刻,時刻,遅延,乗車率\n"
              "A1編成,上り,101M,普通,西町,東町,1番線,発,11:06:40,11:06:40,00:00,  0%,\n"
              "A1編成,上り,101M,普通,西町,中町,1番線,着,11:08:20,11:09:20,01:00,  0%,\n",
              FormatCsvRunLog());
}

// A name with a comma or a quote stays one field; every row keeps its twelve columns.
TEST_F(RunLogTest, CsvFieldsWithCommasOrQuotesAreQuoted) {
    // The unit name is quoted together with its suffix 編成, as one field. In the train number the
    // quote is doubled as well, so 1"01 becomes "1""01".
    plat::CopyText(g_units[1].name, "A,1");
    plat::CopyText(g_diagrams[1].trainNumber, "1\"01");
    Put(1, RunRecord{1, DEV_ARRIVAL, 3, 7, 21900, 21900});
    EXPECT_EQ("編成,上下,列番,種別,行先,駅名,線路名,着発,定刻,時刻,遅延,乗車率\n"
              "\"A,1編成\",上り,\"1\"\"01\",普通,西町,中町,1番線,着,6:05:00,6:05:00,00:00,  7%,\n",
              FormatCsvRunLog());
}

// Records naming a diagram, rail, target or type the tables no longer hold are logged without
// those names.
TEST_F(RunLogTest, RecordsNamingMissingRecordsAreLoggedWithoutTheirNames) {
    // Each bad reference blanks only its own name: type 500 empties the type, and target 40 the
    // station, while rail 6 keeps its line name 2番線. Diagram 9 is logged as ダイヤ外, and rail 99
    // loses both line and station.
    g_diagrams[2].dType = 500;
    g_rails[6].target = 40;
    Put(1, RunRecord{9, DEV_DEPARTURE, 99, 0, 21600, 21600});
    Put(1, RunRecord{2, DEV_DEPARTURE, 6, 0, 25200, 25200});
    EXPECT_EQ("　＜　A1　編成　＞　\n"
              "ダイヤ外\n"
              "　　　定刻： 6:00:00発　 6:00:00　定刻　　 　　乗車率：  0%\n"
              "下り　202M　　東町\n"
              "　　2番線　定刻： 7:00:00発　 7:00:00　定刻　　 　　乗車率：  0%\n"
              "\n",
              FormatTextRunLog().substr(0, FormatTextRunLog().find("　＜　B2")));
    // Cuts off the header row, leaving the rows of unit 1, the only unit with records here.
    EXPECT_EQ("A1編成,ダイヤ外,,,,,,発,6:00:00,6:00:00,00:00,  0%,\n"
              "A1編成,下り,202M,,東町,,2番線,発,7:00:00,7:00:00,00:00,  0%,\n",
              FormatCsvRunLog().substr(FormatCsvRunLog().find('\n') + 1));
}

TEST_F(RunLogTest, LogsAreWrittenWithCrLfAndReplaceTheOldFile) {
    ASSERT_FALSE(dir_.Path().empty());
    RecordALine();
    dir_.Write("run.log", "old contents that are longer than nothing\r\n");
    plat::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(WriteTextRunLog(dir_.In("run.log").c_str(), nullptr));
    EXPECT_TRUE(WriteCsvRunLog(dir_.In("run.csv").c_str(), nullptr));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(Crlf(ExpectedText()), dir_.Read("run.log"));
    EXPECT_EQ(Crlf(ExpectedCsv()), dir_.Read("run.csv"));
}

TEST_F(RunLogTest, AFileThatCannotBeOpenedIsReportedAndNothingIsWritten) {
    ASSERT_FALSE(dir_.Path().empty());
    RecordALine();
    dir_.Write("kept.log", "kept");
    const std::string missing = dir_.In("no_folder\\run.log");
    plat::ScriptedMessageBoxes boxes;
    // Any distinct address will do: it is only compared with the owner each box received.
    void* owner = &boxes;
    EXPECT_FALSE(WriteTextRunLog(missing.c_str(), owner));
    EXPECT_FALSE(WriteCsvRunLog(dir_.Path().c_str(), owner));  // a folder
    ASSERT_EQ(2u, boxes.shown().size());
    EXPECT_EQ("書き込みファイル'" + testpaths::Shown(missing) + "'は開けませんでした。\n", boxes.shown()[0].text);
    EXPECT_EQ("書き込みファイル'" + testpaths::Shown(dir_.Path()) + "'は開けませんでした。\n", boxes.shown()[1].text);
    for (const auto& box : boxes.shown()) {
        EXPECT_EQ("ファイル書き込みエラー", box.caption);
        EXPECT_EQ(plat::MB_OK, box.type);
        EXPECT_EQ(owner, box.owner);
    }
    // The failed write must not have created the folder or the file either.
    EXPECT_EQ("<missing>", dir_.Read("no_folder/run.log"));
    EXPECT_EQ("kept", dir_.Read("kept.log"));
}

TEST_F(RunLogTest, AutoLogIsRewrittenNotAppended) {
    ASSERT_FALSE(dir_.Path().empty());
    plat::ScriptedMessageBoxes boxes;
    EXPECT_EQ("", AutoRunLogPath());
    EXPECT_FALSE(WriteAutoRunLog(nullptr));  // no log folder yet: nothing, silently
    EXPECT_TRUE(boxes.shown().empty());

    plat::CopyText(g_folderTable[kFolderDataLog], dir_.Path().c_str());
    EXPECT_EQ(dir_.In("auto.log"), AutoRunLogPath());
    RecordALine();
    ASSERT_TRUE(WriteAutoRunLog(nullptr));
    EXPECT_EQ(Crlf(ExpectedText()), dir_.Read("auto.log"));

    // Starts the records afresh, so the second log is shorter than the first. The comparison of
    // the whole file then fails if the first log's text remains before or after the new one.
    InitRunRecords();
    Put(2, RunRecord{2, DEV_ARRIVAL, 2, 30, 25800, 25800});
    ASSERT_TRUE(WriteAutoRunLog(nullptr));
    EXPECT_EQ(Crlf("　＜　A1　編成　＞　\n\n"
                   "　＜　B2　編成　＞　\n"
                   "下り　202M　快速　東町\n"
                   "　　2番線　定刻： 7:10:00着　 7:10:00　定刻　　 　　乗車率： 30%\n\n"
                   "　＜　C3　編成　＞　\n\n"),
              dir_.Read("auto.log"));
    EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
