// The CSV table reader and the map-name translation command, on tables in a scratch folder.
#include "storage/map_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/dia_type.h"
#include "model/diagram.h"
#include "model/rail.h"
#include "model/series.h"
#include "model/signal_set.h"
#include "model/station.h"
#include "model/target.h"
#include "platform/text/cp932.h"
#include "storage_fixture.h"
#include "shown_path.h"

namespace {

using storage_test::Crlf;

// Copies the four cells of each row into strings, so that EXPECT_EQ compares their text and prints
// it on failure. Each cell must end in a NUL, as the string is built up to it.
std::vector<std::vector<std::string>> Cells(const std::vector<storage::CsvTableRow>& rows) {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : rows) out.push_back({r.cells[0], r.cells[1], r.cells[2], r.cells[3]});
    return out;
}

class CsvTableTest : public storage_test::StorageTest {};

TEST_F(CsvTableTest, RowsTakeTheFieldsOfTheirColumns) {
    // The last line has no line break and must still count as a row. The second line starts with a
    // comma, so its key cell is empty while its next cell holds x.
    WriteRaw("t.csv", Crlf("a,b,c,d,e\n,x\n") + "last,1");
    struct Case {
        int columns;
        std::vector<std::vector<std::string>> rows;
    };
    // The column count leaves out the key field in front: 2 columns give the three fields a, b and
    // c. Cells without a field are empty, 9 columns stop at the four cells a row has, and 0 or a
    // negative count leaves the key alone.
    const Case cases[] = {
        {2, {{"a", "b", "c", ""}, {"", "x", "", ""}, {"last", "1", "", ""}}},
        {3, {{"a", "b", "c", "d"}, {"", "x", "", ""}, {"last", "1", "", ""}}},
        {9, {{"a", "b", "c", "d"}, {"", "x", "", ""}, {"last", "1", "", ""}}},  // four cells at most
        {0, {{"a", "", "", ""}, {"", "", "", ""}, {"last", "", "", ""}}},
        {-1, {{"a", "", "", ""}, {"", "", "", ""}, {"last", "", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        // Starts at a value the reader cannot give for a count, so a count that was never written
        // shows up as a failure.
        int count = -1;
        auto rows = storage::ReadCsvTable(&count, Path("t.csv").c_str(), c.columns, this);
        EXPECT_EQ(3, count);
        EXPECT_EQ(c.rows, Cells(rows));
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CsvTableTest, ANulByteEndsOnlyTheTextOfItsRow) {
    // The NUL is appended to a std::string because a literal holding it would be cut there. The
    // first row's text stops at b, but its line still runs to the line break after junk, so c,d is
    // read as the second row.
    WriteRaw("t.csv", Crlf(std::string("a,b") + '\0' + "junk\nc,d\n"));
    int count = -1;
    auto rows = storage::ReadCsvTable(&count, Path("t.csv").c_str(), 1, this);
    EXPECT_EQ(2, count);
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"a", "b", "", ""}, {"c", "d", "", ""}}), Cells(rows));
}

TEST_F(CsvTableTest, LongFieldsAreCutOnACharacterBoundary) {
    std::string name;
    // Each 駅 takes two bytes in CP932, so a field is 260 bytes long. The cell keeps 254 of them,
    // 127 whole characters; a 255th byte would be a lone lead byte, which the validity check would
    // refuse.
    for (int i = 0; i < 130; ++i) name += "駅";
    WriteRaw("t.csv", Crlf(name + "," + name + "\n"));
    auto rows = storage::ReadCsvTable(nullptr, Path("t.csv").c_str(), 1, this);
    ASSERT_EQ(1u, rows.size());
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(254u, std::strlen(rows[0].cells[k]));
        EXPECT_TRUE(plat::IsValidCp932(rows[0].cells[k]));
    }
}

TEST_F(CsvTableTest, MissingFileShowsItsBoxAndGivesNoRows) {
    int count = -1;
    // The fixture passes itself as the owner, a pointer the box must carry unchanged. The count
    // has to become 0 here, not keep its starting -1.
    auto rows = storage::ReadCsvTable(&count, Path("none.csv").c_str(), 3, this);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(0, count);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(this, Boxes()[0].owner);
    EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
    EXPECT_EQ("読み込みファイル'" + testpaths::Shown(Path("none.csv")) + "'は開けませんでした。\n", Boxes()[0].text);
}

// The box names the file as the system writes paths; the trail bytes 0x5C of 表 and ソ are kept.
TEST_F(CsvTableTest, TheMissingFileIsNamedWithSlashes) {
    storage::ReadCsvTable(nullptr, Path("表ソ\\十.csv").c_str(), 3, this);
    ASSERT_EQ(1u, Boxes().size());
    const std::string& text = Boxes()[0].text;
    EXPECT_EQ("読み込みファイル'" + testpaths::Shown(Path("")) + "表ソ/十.csv'は開けませんでした。\n", text);
    EXPECT_EQ('/', text.at(std::string("読み込みファイル'").size()));
    EXPECT_EQ(std::string::npos, text.find("表ソ\\十")) << "the separator is still '\\'";
}

// Fills the global tables and writes the five CSV files that go with them. A test that needs
// another table overwrites or deletes its file after SetUp and before the translation runs.
class TranslateTest : public storage_test::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        AllocTargetTable(3);
        g_targetCount = 2;
        AllocStationTable(3);
        g_stationCount = 2;
        UseStationSlots(g_stationCount);
        const char* names[] = {"", "東京", "品川"};
        // Targets and stations get the same names, so the rows of target.csv have to translate
        // both tables. Records are counted from 1, and the empty names[0] keeps the indexes in
        // step.
        for (int t = 1; t <= 2; ++t) {
            plat::CopyText(g_targets[t].name, names[t]);
            plat::CopyText(g_targets[t].shortName, names[t]);
            plat::CopyText(g_stations[t].name, names[t]);
        }
        AllocRailTable(8);
        g_railCount = 7;
        // Each rail tries one form: a bare station name, a name with a suffix, the three joining
        // signs ← → ＝ between two names, and two names with 大阪, which target.csv lacks.
        const char* rails[] = {"",         "東京",           "東京駅構内",     "東京←品川本線",
                               "品川→東京本線", "東京＝品川本線", "大阪本線",       "東京←大阪本線"};
        for (int r = 1; r <= 7; ++r) {
            plat::CopyText(g_rails[r].name, rails[r]);
            // The same short name on every rail shows in the state which rails were left alone, as
            // a translated rail gets a composed one instead.
            plat::CopyText(g_rails[r].shortName, "略");
            g_rails[r].direction = 1;
        }
        g_dTypeLast = 2;
        for (int k = 1; k <= 2; ++k) g_dTypes[k].letterName[0] = '\0';
        plat::CopyText(g_dTypes[1].name, "普通");
        plat::CopyText(g_dTypes[1].shortName, "普");
        plat::CopyText(g_dTypes[2].name, "快速");
        plat::CopyText(g_dTypes[2].shortName, "快");
        AllocDiagramTable(4);
        g_diagramCount = 4;
        struct Dia {
            int direction, dest;
            const char* text;
        };
        // Only dia 1 has both a direction and a positive target, so its text alone may be
        // replaced. Dias 2 and 3 have targets 0 and -1, and dia 4 has a target but direction 0.
        // Entry 0 is filler that keeps the index equal to the record number.
        const Dia dias[] = {{0, 0, ""}, {1, 2, "品川"}, {2, 0, "手入力"}, {1, -1, "手"}, {0, 2, "空き"}};
        for (int d = 1; d <= 4; ++d) {
            g_diagrams[d].direction = dias[d].direction;
            g_diagrams[d].destTarget = dias[d].dest;
            plat::CopyText(g_diagrams[d].destText, dias[d].text);
        }
        plat::CopyText(g_signalImages[1].name, "停止");
        g_signalSetCount = 1;
        g_signalSets[1].name[0] = '\0';
        // The set's first name is empty, so the key 第一 in signal_set.csv can only match this
        // second name. The row then fills both names.
        plat::CopyText(g_signalSets[1].secondName, "第一");
        g_signalImageCount = 1;

        WriteRaw("target.csv", Crlf("東京,T,Tok,Tokyo\n品川,S,Shn,Shinagawa\n"));
        WriteRaw("rail_suffix.csv", Crlf("駅構内,Yd,Yard\n本線,M,Main\n"));
        // 快速 gets no row here, so type 2 shows that a name without a translation stays as it is.
        WriteRaw("d_type.csv", Crlf("普通,L,Loc,Local\n"));
        WriteRaw("signal_set.csv", Crlf("第一,Set1,First\n"));
        WriteRaw("signal_bmp.csv", Crlf("停止,Stop\n"));
    }

    void Translate() {
        // Drops the separator that ends dir_, since the command puts its own slash between the
        // folder and the file name.
        folder_ = dir_.substr(0, dir_.size() - 1);
        storage::TranslateMapNames(this, folder_.c_str());
    }

    // Flattens the names into one list whose order the tests index: with the counts from SetUp,
    // rails are 0 to 6, targets 7 and 8, stations 9 and 10, types 11 and 12, dias 13 to 16, and
    // the signal names come last.
    std::vector<std::string> State() const {
        std::vector<std::string> s;
        for (int r = 1; r <= g_railCount; ++r) s.push_back(std::string(g_rails[r].name) + "|" + g_rails[r].shortName);
        for (int t = 1; t <= g_targetCount; ++t)
            s.push_back(std::string(g_targets[t].letterName) + "|" + g_targets[t].shortName + "|" + g_targets[t].name);
        for (int t = 1; t <= g_stationCount; ++t)
            s.push_back(std::string(g_stations[t].letterName) + "|" + g_stations[t].shortName + "|" + g_stations[t].name);
        for (int k = 1; k <= g_dTypeLast; ++k)
            s.push_back(std::string(g_dTypes[k].letterName) + "|" + g_dTypes[k].shortName + "|" + g_dTypes[k].name);
        for (int d = 1; d <= g_diagramCount; ++d) s.push_back(g_diagrams[d].destText);
        s.push_back(std::string(g_signalSets[1].name) + "|" + g_signalSets[1].secondName + "|" + g_signalImages[1].name);
        return s;
    }

    // Kept after the call so that a test can build the expected box text from the same folder.
    std::string folder_;
};

TEST_F(TranslateTest, NamesAndComposedRailNamesAreTranslated) {
    Translate();
    EXPECT_TRUE(Boxes().empty());
    // A rail with one station joins the short station name to each suffix: Tok with Yard and Yd.
    // With two stations the full name uses the short names, Tok<-ShnMain, while the short name
    // uses the letters, T<-SM.
    EXPECT_EQ((std::vector<std::string>{
                  "東京|略",                 // exactly a station name: only an empty suffix key matches
                  "TokYard|TokYd",
                  "Tok<-ShnMain|T<-SM",
                  "Shn->TokMain|S->TM",
                  "Tok==ShnMain|T==SM",
                  "大阪本線|略",             // no target row
                  "東京←大阪本線|略",        // 大阪 has no row
                  "T|Tok|Tokyo",
                  "S|Shn|Shinagawa",
                  "T|Tok|Tokyo",
                  "S|Shn|Shinagawa",
                  "L|Loc|Local",
                  "|快|快速",
                  "Shn",                     // destination from target 2
                  "手入力",                  // entered by hand
                  "手",
                  "空き",                    // free slot
                  "Set1|First|Stop",
              }),
              State());
    // The display names follow the new names.
    ASSERT_NE(nullptr, g_rails[2].displayName);
    // Compares just the seven bytes of TokYard, because the display name may go on after the
    // rail's name.
    EXPECT_EQ(0, std::strncmp(g_rails[2].displayName, "TokYard", 7));
}

TEST_F(TranslateTest, AnEmptySuffixKeyTranslatesARailNamedAfterAStation) {
    // The row of two commas has an empty key and empty translations. 東京 then splits into the
    // station and an empty suffix, and both rail names become Tok.
    WriteRaw("rail_suffix.csv", Crlf("駅構内,Yd,Yard\n,,\n"));
    Translate();
    EXPECT_EQ("Tok|Tok", State()[0]);
}

TEST_F(TranslateTest, RunningTwiceChangesNothingTheSecondTime) {
    Translate();
    // The translated names are not keys in the tables, so the second run finds nothing to replace.
    const std::vector<std::string> once = State();
    Translate();
    EXPECT_EQ(once, State());
    EXPECT_TRUE(Boxes().empty());
}

// The count of names changed tells the command whether the data were edited.
TEST_F(TranslateTest, ItCountsTheNamesItChanged) {
    folder_ = dir_.substr(0, dir_.size() - 1);
    // Rails 2..5 (name and short name each), targets and stations 1..2 (three names each), type 1
    // (three), set 1 (two), image 1 and the destination of dia 1.
    EXPECT_EQ(8 + 12 + 3 + 2 + 1 + 1, storage::TranslateMapNames(this, folder_.c_str()));
    // Dia 1 still points at target 2, but its text already reads Shn, so it is not counted again.
    EXPECT_EQ(0, storage::TranslateMapNames(this, folder_.c_str()));
}

TEST_F(TranslateTest, AMissingTableShowsItsBoxAndTheOthersStillApply) {
    // The files are removed in the opposite order to the boxes checked below, which follow the
    // order in which the command reads its tables.
    std::remove(OsPath("signal_bmp.csv").c_str());
    std::remove(OsPath("d_type.csv").c_str());
    Translate();
    ASSERT_EQ(2u, Boxes().size());
    EXPECT_EQ("読み込みファイル'" + testpaths::Shown(folder_) + "/d_type.csv'は開けませんでした。\n", Boxes()[0].text);
    EXPECT_EQ("読み込みファイル'" + testpaths::Shown(folder_) + "/signal_bmp.csv'は開けませんでした。\n", Boxes()[1].text);
    for (const auto& b : Boxes()) EXPECT_EQ("ファイル読み込みエラー", b.caption);
    std::vector<std::string> s = State();
    EXPECT_EQ("TokYard|TokYd", s[1]);
    // Without d_type.csv type 1 keeps its names, while the rails, and the signal set next to the
    // untranslated image, still change.
    EXPECT_EQ("|普|普通", s[11]);
    EXPECT_EQ("Set1|First|停止", s.back());
}

}  // namespace
