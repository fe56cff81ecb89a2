// Dia files that are not what the program writes, opened through the view manager: each either
// loads with what it holds reported, or fails with a box that says what is wrong with it, and
// never loses part of itself unseen.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "dia_io_fixture.h"
#include "model/rail.h"
#include "storage/packing.h"
#include "shown_path.h"

namespace {

using diaio_test::DiaIoTest;
using sections_test::Lf;
using sections_test::SectionedText;
using storage_test::Crlf;
using ::testing::HasSubstr;

class HostileFileTest : public DiaIoTest {
protected:
    void SetUp() override {
        DiaIoTest::SetUp();
        FillLine();
        ASSERT_EQ(1, SaveAs("line.kqp"));
        text_ = Lf(ReadRaw("line.kqp"));
        boxes_.Clear();
    }
    // The text stored as a plain (.kqp) or packed (.kqb) file of that name.
    void Store(const std::string& name, const std::string& text) {
        WriteRaw(name, plat::PathExtension(name) == ".kqb" ? storage::PackNibbles(text) : Crlf(text));
    }
    std::string text_;  // the saved line, in the program's form
};

TEST_F(HostileFileTest, TwoSectionsOfOneFileNameAreRefusedBeforeAnythingIsRead) {
    SectionedText saved(text_);
    const std::string firstRow = saved.content.at("rail.csv").substr(0, saved.content.at("rail.csv").find('\n') + 1);
    const struct {
        const char* file;
        const char* second;  // a later section of the same file name, with one rail
    } cases[] = {{"case.kqp", "RAIL.CSV"}, {"case.kqb", "Rail.Csv"}, {"same.kqp", "rail.csv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        boxes_.Clear();
        Store(c.file, text_ + "#" + c.second + "\n" + firstRow);
        EXPECT_EQ(0, Open(c.file));
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
        EXPECT_EQ("読み込みファイル'" + testpaths::Shown(Path(c.file)) + "'には、同じファイル名になるセクション'rail.csv'と'" + c.second +
                      "'があります。\n"
                      "セクション名は、大文字と小文字を区別せずに、互いに違っていなければなりません。\n",
                  Boxes()[0].text);
        EXPECT_EQ(8, g_railCount);  // the data in memory are those from before
        EXPECT_FALSE(Exists("rail.csv"));
        EXPECT_FALSE(Exists("temp.kqd"));
        EXPECT_STREQ("", g_diaFilePath);
    }
}

TEST_F(HostileFileTest, LinesLongerThanTheFormatAllowsAreReportedInOneBox) {
    SectionedText t(text_);
    // Row 3 of the rails and row 2 of the events get a tail of fields nothing reads, past the
    // 4095 bytes a line may hold.
    std::string tail;
    while (tail.size() < 5000) tail += ",0";
    auto lengthen = [&](const std::string& section, int line) {
        std::string& s = t.content.at(section);
        std::size_t at = 0;
        for (int i = 1; i < line; ++i) at = s.find('\n', at) + 1;
        s.insert(s.find('\n', at), tail);
    };
    lengthen("rail.csv", 3);
    lengthen("d_event.csv", 2);
    Store("long.kqp", t.Join());

    ASSERT_EQ(1, Open("long.kqp"));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("ファイル読み込み警告", Boxes()[0].caption);
    EXPECT_THAT(Boxes()[0].text, HasSubstr("rail.csv 3行目: 行が4095バイトを超えています。超えた部分は読み込みません。\n"));
    EXPECT_THAT(Boxes()[0].text, HasSubstr("d_event.csv 2行目: 行が4095バイトを超えています。超えた部分は読み込みません。\n"));
    // What the lines held before the cut is read as before.
    EXPECT_EQ(8, g_railCount);
    EXPECT_EQ(100, g_rails[2].length);
}

// A section that cannot be written ends the open at once: the sections after it are missing, and
// a file read in part would later be saved back in part.
TEST_F(HostileFileTest, ASectionThatCannotBeWrittenFailsTheOpenWithItsOneBox) {
    ASSERT_TRUE(std::filesystem::create_directory(OsPath("station.csv")));
    plat::CopyText(g_diaFilePath, "old.kqb");
    g_railCount = 7;  // as the tables stand: not read again
    EXPECT_EQ(0, Open("line.kqp"));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("ファイル書き込みエラー", Boxes()[0].caption);
    EXPECT_EQ("書き込みファイル'" + testpaths::Shown(Path("station.csv")) + "'は開けませんでした。\n", Boxes()[0].text);
    EXPECT_EQ(7, g_railCount);
    EXPECT_STREQ("", g_diaFilePath);
}

TEST_F(HostileFileTest, AFileWithoutItsHeaderIsAReadErrorNamingTheFile) {
    SectionedText t(text_);
    t.Remove("temp.kqd");
    for (const char* file : {"headless.kqp", "headless.kqb"}) {
        SCOPED_TRACE(file);
        boxes_.Clear();
        Store(file, t.Join());
        EXPECT_EQ(0, Open(file));
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
        EXPECT_EQ("読み込みファイル'" + testpaths::Shown(Path(file)) + "'には、ヘッダー（拡張子がkqdのセクション）がありません。\n",
                  Boxes()[0].text);
        EXPECT_EQ(8, g_railCount);
    }
}

}  // namespace
