// Splitting a sectioned text into the temp folder, and the section line of the writers.
#include <gtest/gtest.h>

#include "caption_recorder.h"

#include <cstdio>
#include <string>
#include <vector>

#include "storage/container.h"
#include "storage_fixture.h"
#include "shown_path.h"

namespace {

using storage_test::Crlf;

// Runs the split on small source files and checks the files it leaves, the header path it returns
// and the error boxes it shows. The fixture's folder serves as the temp folder, so sources and
// sections lie together and a second split in one test meets the files of the first; several tests
// rely on that. boxes_ also carries over between splits, so tests that count boxes more than once
// clear it. The last tests cover the section line the writers put out, the scan that finds
// sections in a text, and the copies kept in memory during a load.
class SplitTest : public storage_test::StorageTest {
protected:
    // Returns 1 on success and 0 on failure. The X put in the buffer first shows whether the split
    // sets the header path itself: after a failure for want of a header the buffer must read
    // empty, not X.
    int Split(const std::string& sourceName, const char* ext = "kqd") {
        header_[0] = 'X';
        return storage::SplitSectionedFile(Path(sourceName).c_str(), header_, ext, nullptr);
    }
    char header_[storage::kPathSize];
};

TEST_F(SplitTest, WritesEverySectionByteForByteAndDropsThePreamble) {
    const std::string text =
        "junk before the first section\n"
        "#temp.kqd\n[Q-VEX]\nversion=1230\n\n"
        "#rail.csv\n   1,  2,\xe6\x9d\xb1\n"  // a UTF-8 byte run is just bytes here
        "#empty.csv\n"
        "#sound.ini\n[\x94\xad\x83\x81\x83\x8d]\nx\r\r\ny\n";  // a lone CR stays a CR
    WriteRaw("src.kqp", Crlf(text));
    ASSERT_EQ(Split("src.kqp"), 1);
    EXPECT_EQ(std::string(header_), Path("temp.kqd"));
    EXPECT_EQ(ReadRaw("temp.kqd"), Crlf("[Q-VEX]\nversion=1230\n\n"));
    EXPECT_EQ(ReadRaw("rail.csv"), Crlf("   1,  2,\xe6\x9d\xb1\n"));
    EXPECT_TRUE(Exists("empty.csv"));
    EXPECT_EQ(ReadRaw("empty.csv"), "");
    EXPECT_EQ(ReadRaw("sound.ini"), Crlf("[\x94\xad\x83\x81\x83\x8d]\nx\r\r\ny\n"));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SplitTest, LfOnlySourceGivesTheSameSectionFiles) {
    const std::string text = "#temp.kqd\n[A]\nk=1\n#rail.csv\n1,2,\n3,4,\n";
    WriteRaw("lf.kqp", text);
    ASSERT_EQ(Split("lf.kqp"), 1);
    // Copied now, because the next split writes the same two files.
    std::string lfHeader = ReadRaw("temp.kqd"), lfRail = ReadRaw("rail.csv");
    WriteRaw("crlf.kqp", Crlf(text));
    ASSERT_EQ(Split("crlf.kqp"), 1);
    EXPECT_EQ(ReadRaw("temp.kqd"), lfHeader);
    EXPECT_EQ(ReadRaw("rail.csv"), lfRail);
    // The exact bytes are checked too, since two equally wrong results would pass the comparisons
    // above.
    EXPECT_EQ(lfRail, "1,2,\r\n3,4,\r\n");
}

TEST_F(SplitTest, HashLineAloneEndsTheSplit) {
    // A # with no name before the line end stops the split, so the section after it is ignored,
    // yet the split succeeds.
    WriteRaw("s.kqp", Crlf("#temp.kqd\nA\n#rail.csv\n1,\n#\n#late.csv\n2,\n"));
    ASSERT_EQ(Split("s.kqp"), 1);
    EXPECT_EQ(ReadRaw("rail.csv"), Crlf("1,\n"));
    EXPECT_FALSE(Exists("late.csv"));
}

TEST_F(SplitTest, ContentLineStartingWithHashStartsASection) {
    // There is no escape for a # at the start of a line: it opens a section even where it was
    // meant as content.
    WriteRaw("s.kqp", Crlf("#temp.kqd\nA\n#comment.txt\nB\n"));
    ASSERT_EQ(Split("s.kqp"), 1);
    EXPECT_EQ(ReadRaw("temp.kqd"), Crlf("A\n"));
    EXPECT_EQ(ReadRaw("comment.txt"), Crlf("B\n"));
}

TEST_F(SplitTest, LaterHeaderSectionWins) {
    WriteRaw("s.kqp", Crlf("#first.kqd\nA\n#second.kqd\nB\n"));
    ASSERT_EQ(Split("s.kqp"), 1);
    EXPECT_EQ(std::string(header_), Path("second.kqd"));
}

TEST_F(SplitTest, HeaderExtensionIsMatchedExactly) {
    // TEMP.KQD does not count as a header for the extension kqd, though finding a file ignores
    // ASCII case.
    WriteRaw("s.kqp", Crlf("#TEMP.KQD\nA\n#rail.csv\n1,\n"));
    EXPECT_EQ(Split("s.kqp"), 0);
    EXPECT_STREQ(header_, "");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "ファイル読み込みエラー");
    EXPECT_EQ(Boxes()[0].text, "読み込みファイル'" + testpaths::Shown(Path("s.kqp")) + "'には、ヘッダー（拡張子がkqdのセクション）がありません。\n");
}

TEST_F(SplitTest, EmptyExtensionNeedsNoHeader) {
    WriteRaw("train.dat", Crlf("#MOTOR_P1\n0,1,2\n#MOTOR_B1\n"));
    ASSERT_EQ(Split("train.dat", ""), 1);
    EXPECT_EQ(ReadRaw("MOTOR_P1"), Crlf("0,1,2\n"));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SplitTest, NameCutOffByTheEndMakesNoSection) {
    // Written as it stands, without Crlf(): the text has to stop right after the name, with no
    // line end.
    WriteRaw("s.kqp", "#temp.kqd\r\nA\r\n#rail.csv");
    ASSERT_EQ(Split("s.kqp"), 1);
    EXPECT_EQ(ReadRaw("temp.kqd"), "A\r\n");
    EXPECT_FALSE(Exists("rail.csv"));
}

TEST_F(SplitTest, MissingSourceIsReported) {
    EXPECT_EQ(Split("nothing.kqp"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "ファイル読み込みエラー");
    EXPECT_EQ(Boxes()[0].text, "読み込みファイル'" + testpaths::Shown(Path("nothing.kqp")) + "'は開けませんでした。\n");
}

TEST_F(SplitTest, SectionThatCannotBeCreatedFailsTheSplit) {
    // A directory of that name makes creating the file fail. The split stops there, so the section
    // after it is not written.
    ASSERT_EQ(std::system(("mkdir '" + OsPath("rail.csv") + "'").c_str()), 0);
    WriteRaw("s.kqp", Crlf("#temp.kqd\nA\n#rail.csv\n1,\n#station.csv\n2,\n"));
    EXPECT_EQ(Split("s.kqp"), 0);  // even though the header was already written
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "書き込みファイル'" + testpaths::Shown(Path("rail.csv")) + "'は開けませんでした。\n");
    EXPECT_FALSE(Exists("station.csv"));
}

TEST_F(SplitTest, SectionThatCannotBeWrittenFailsTheSplit) {
    // A full disk: the written data cannot be flushed when the file is closed.
    ASSERT_EQ(std::system(("ln -s /dev/full '" + OsPath("full.csv") + "'").c_str()), 0);
    WriteRaw("s.kqp", Crlf("#temp.kqd\nA\n#full.csv\n1,\n#station.csv\n2,\n"));
    EXPECT_EQ(Split("s.kqp"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    // The box gives no path here, where another section follows the one that failed.
    EXPECT_EQ(Boxes()[0].text, "書き込みファイルは閉じられませんでした。\n");
    EXPECT_FALSE(Exists("station.csv"));

    // The last section: the box names it. (A new name: the split removes what the last one wrote.)
    boxes_.Clear();
    ASSERT_EQ(std::system(("ln -s /dev/full '" + OsPath("full2.csv") + "'").c_str()), 0);
    WriteRaw("s.kqp", Crlf("#temp.kqd\nA\n#full2.csv\n1,\n"));
    EXPECT_EQ(Split("s.kqp"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "ファイル書き込みエラー");
    EXPECT_EQ(Boxes()[0].text, "書き込みファイル'" + testpaths::Shown(Path("full2.csv")) + "'は閉じられませんでした。\n");
}

// Names that would leave the temp folder, or cannot be file names, are refused before anything
// is written.
TEST_F(SplitTest, RefusesNamesThatAreNotPlainFileNames) {
    // The list has names of dots only, paths with either separator, a drive, a colon, a NUL, a
    // control character, a lead byte without its trail byte, and an overlong name. The NUL name is
    // given its length, 8, as the string would otherwise end after nul.
    const std::vector<std::string> bad = {
        "..", ".", "...", "..\\evil.csv", "sub\\rail.csv", "../evil.csv", "/etc/evil", "C:evil.csv",
        "rail.csv:stream", std::string("nul\0.csv", 8), "tab\tname", "bad\x81",
        std::string(255, 'n'),
    };
    for (const auto& name : bad) {
        boxes_.Clear();
        WriteRaw("old.csv", "keep");
        WriteRaw("s.kqp", Crlf("#temp.kqd\nA\n#" + name + "\n1,\n"));
        EXPECT_EQ(Split("s.kqp"), 0) << name;
        ASSERT_EQ(Boxes().size(), 1u) << name;
        EXPECT_EQ(Boxes()[0].caption, "ファイル読み込みエラー");
        EXPECT_NE(Boxes()[0].text.find("セクション名"), std::string::npos);
        // temp.kqd comes before the bad name in the source, so its absence shows that the names
        // are checked before the first section is written.
        EXPECT_FALSE(Exists("temp.kqd")) << name;
    }
    EXPECT_FALSE(Exists("../evil.csv"));
    EXPECT_FALSE(Exists("sub"));
}

// Files are found without regard to ASCII case: two sections that would be one file are refused
// before anything is written; names that only look alike in their trail bytes are two files.
TEST_F(SplitTest, RefusesTwoSectionsThatAreOneFile) {
    // The trail bytes 41 and 61 are A and a in ASCII, so folding case byte by byte, without regard
    // to double-byte characters, would wrongly make one file of the fourth pair.
    const struct {
        std::string first, second;
        bool refused;
    } cases[] = {
        {"rail.csv", "RAIL.CSV", true},
        {"rail.csv", "rail.csv", true},
        {"\x95\x5c.csv", "\x95\x5c.CSV", true},  // 表.csv
        {"\x83\x41.csv", "\x83\x61.csv", false},  // ア and ャ differ in a trail byte only
        {"rail.csv", "rail.csv2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        boxes_.Clear();
        // Keeps the files of an earlier case out of the checks below. The * stands outside the
        // quotes so that the shell expands it, and -f gives 0 even when nothing matches.
        ASSERT_EQ(0, std::system(("rm -f '" + OsPath("") + "'*.csv* '" + OsPath("temp.kqd") + "'").c_str()));
        WriteRaw("s.kqp", Crlf("#temp.kqd\nA\n#" + c.first + "\n1,\n2,\n#" + c.second + "\n3,\n"));
        EXPECT_EQ(Split("s.kqp"), c.refused ? 0 : 1);
        if (c.refused) {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].caption, "ファイル読み込みエラー");
            EXPECT_NE(Boxes()[0].text.find("'" + c.first + "'と'" + c.second + "'"), std::string::npos);
            EXPECT_FALSE(Exists("temp.kqd"));
        } else {
            EXPECT_TRUE(Boxes().empty());
        }
    }
}

TEST_F(SplitTest, AcceptsDoubleByteNamesWithBackslashTrailBytes) {
    // 表 is 95 5C in CP932: the trail byte is not a separator.
    const std::string name = "\x95\x5c.csv";
    WriteRaw("s.kqp", Crlf("#temp.kqd\nA\n#" + name + "\n1,\n"));
    ASSERT_EQ(Split("s.kqp"), 1);
    EXPECT_EQ(ReadRaw("\xe8\xa1\xa8.csv"), Crlf("1,\n"));  // UTF-8 表 on disk
}

TEST_F(SplitTest, RemovesStaleSectionsButNothingElse) {
    WriteRaw("rail.csv", "stale");
    WriteRaw("RAIL.CSV", "stale");
    WriteRaw("detail.csv", "stale");
    WriteRaw("table_acceleration_12.csv", "stale");
    WriteRaw("old.kqd", "stale");
    WriteRaw("roll_back_1.csv", "rollback");
    WriteRaw("back.kqb", "backup");
    WriteRaw("warning.log", "log");
    WriteRaw("MOTOR_P1", "sound");
    WriteRaw("table_acceleration_x.csv", "other");
    // None of the files above is a section of this source, so their names decide what happens to
    // them: RAIL.CSV goes like rail.csv, and table_acceleration_ goes with a number after it but
    // stays with an x.
    WriteRaw("s.kqp", Crlf("#temp.kqd\nA\n#station.csv\n1,\n"));
    ASSERT_EQ(Split("s.kqp"), 1);
    for (const char* gone : {"rail.csv", "RAIL.CSV", "detail.csv", "table_acceleration_12.csv", "old.kqd"})
        EXPECT_FALSE(Exists(gone)) << gone;
    for (const char* kept : {"roll_back_1.csv", "back.kqb", "warning.log", "MOTOR_P1",
                             "table_acceleration_x.csv", "s.kqp"})
        EXPECT_TRUE(Exists(kept)) << kept;
    EXPECT_TRUE(Exists("station.csv"));
}

TEST_F(SplitTest, RemovesOddNamesTheLastSplitWrote) {
    WriteRaw("a.kqp", Crlf("#temp.kqd\nA\n#odd_table.csv\n1,\n"));
    ASSERT_EQ(Split("a.kqp"), 1);
    ASSERT_TRUE(Exists("odd_table.csv"));
    // This source has no odd_table.csv section, so the file is not replaced; it must go because
    // the split before wrote it.
    WriteRaw("b.kqp", Crlf("#temp.kqd\nB\n"));
    ASSERT_EQ(Split("b.kqp"), 1);
    EXPECT_FALSE(Exists("odd_table.csv"));
    EXPECT_EQ(ReadRaw("temp.kqd"), Crlf("B\n"));
}

TEST_F(SplitTest, FailedSplitLeavesNoSectionOfAnEarlierLoad) {
    WriteRaw("a.kqp", Crlf("#temp.kqd\nA\n#rail.csv\n1,\n"));
    ASSERT_EQ(Split("a.kqp"), 1);
    WriteRaw("b.kqp", Crlf("#temp.kqd\nB\n"));  // no rail section
    ASSERT_EQ(Split("b.kqp"), 1);
    EXPECT_FALSE(Exists("rail.csv"));
    WriteRaw("c.kqp", Crlf("#rail.csv\n9,\n"));  // no header
    // The split fails for want of a header, yet the temp.kqd from b.kqp is gone: old sections are
    // removed even when nothing replaces them, so nobody can go on with stale data after a
    // failure.
    EXPECT_EQ(Split("c.kqp"), 0);
    EXPECT_FALSE(Exists("temp.kqd"));
}

TEST_F(SplitTest, SourceInTheTempFolderIsNotRemoved) {
    WriteRaw("temp.kqd", Crlf("#temp.kqd\nA\n"));  // the source bears a section name itself
    header_[0] = 0;
    // The source has to be read before its own temp.kqd section is written over it; afterwards the
    // file holds just the content of that section.
    ASSERT_EQ(storage::SplitSectionedFile(Path("temp.kqd").c_str(), header_, "kqd", nullptr), 1);
    EXPECT_EQ(ReadRaw("temp.kqd"), Crlf("A\n"));
}

TEST(SectionMarker, WritesTheNameAfterTheLastSeparator) {
    CaptionRecorder recorder;
    struct Case {
        std::string path, line;
    } cases[] = {
        {"\\tmp\\temp\\rail.csv", "#rail.csv\n"},
        {"rail.csv", "#rail.csv\n"},
        {"\\tmp\\\x95\x5c", "#\x95\x5c\n"},  // trail byte 0x5C of 表 is no separator
        {"\\x\\\x95\x5c\\sub.csv", "#sub.csv\n"},
    };
    for (const auto& c : cases) {
        char buf[256] = {};
        std::FILE* f = fmemopen(buf, sizeof buf, "w");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(storage::WriteSectionMarker(f, c.path.c_str()), 1);
        std::fclose(f);
        EXPECT_EQ(std::string(buf), c.line) << c.path;
        ASSERT_FALSE(recorder.captions.empty());
        // The caption is the line without its # and newline: of the 10 characters of the rail.csv
        // line, the 8 from position 1.
        EXPECT_EQ(recorder.captions.back(), c.line.substr(1, c.line.size() - 2));
    }
}

TEST(SectionScan, MatchesTheCharacterByCharacterRules) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::string>> sections;
        bool endedByEmpty;
    } cases[] = {
        {"empty", "", {}, false},
        {"no section line", "a\nb\n", {}, false},
        {"hash in the middle of a line", "#a\nx#y\n", {{"a", "x#y\n"}}, false},
        {"content without final newline", "#a\nxy", {{"a", "xy"}}, false},
        {"empty name ends", "#a\n1\n#\n#b\n2\n", {{"a", "1\n"}}, true},
        {"back to back", "#a\n#b\n", {{"a", ""}, {"b", ""}}, false},
        {"blank lines kept", "#a\n\n\n#b\n", {{"a", "\n\n"}, {"b", ""}}, false},
    };
    for (const auto& c : cases) {
        storage::SectionScan scan;
        storage::ScanSections(c.text.data(), c.text.size(), scan);
        ASSERT_EQ(scan.sections.size(), c.sections.size()) << c.what;
        for (std::size_t i = 0; i < c.sections.size(); ++i) {
            const auto& s = scan.sections[i];
            EXPECT_EQ(s.name, c.sections[i].first) << c.what;
            // end is one past the last byte. In the case "empty name ends", section a begins at 3,
            // after its name line, and ends at 5, where the lone # stands, which gives the 2 bytes
            // of "1" and its newline.
            EXPECT_EQ(c.text.substr(s.begin, s.end - s.begin), c.sections[i].second) << c.what;
        }
        EXPECT_EQ(scan.endedByEmptyName, c.endedByEmpty) << c.what;
    }
}

}  // namespace

namespace {

// Gives a copy of the kept text, or a marker that is no section's content here, so that a section
// kept empty can be told from one that is not kept.
std::string Kept(const std::string& path) {
    std::string_view text;
    return storage::KeptSections::Find(path.c_str(), &text) ? std::string(text) : "<none>";
}

}  // namespace

// While a load holds them, the split's sections are there in memory as in their files.
TEST_F(SplitTest, KeptSectionsAreTheFilesAsWritten) {
    WriteRaw("s.kqp", Crlf("#temp.kqd\nA\n#rail.csv\n1,\n2,\r\n#empty.csv\n"));
    EXPECT_EQ(Kept(Path("rail.csv")), "<none>");
    {
        storage::KeptSections kept;
        ASSERT_EQ(Split("s.kqp"), 1);
        // The kept text has LF line ends and the file CR LF. The second row ends in two CRs and an
        // LF in the source: one CR belongs to the line end, the other stays as content in both.
        EXPECT_EQ(Crlf(Kept(Path("rail.csv"))), ReadRaw("rail.csv"));
        EXPECT_EQ(Kept(Path("rail.csv")), "1,\n2,\r\n");
        EXPECT_EQ(Kept(Path("RAIL.CSV")), "1,\n2,\r\n");  // found as the file is found
        EXPECT_EQ(Kept(Path("empty.csv")), "");
        EXPECT_EQ(Kept(Path("station.csv")), "<none>");
        EXPECT_EQ(Kept("rail.csv"), "<none>");  // another folder
        {
            // Lookups go to the newest object, which has seen no split and so has nothing; when it
            // ends, the outer one answers again with its text unchanged.
            storage::KeptSections inner;  // hides the outer one
            EXPECT_EQ(Kept(Path("rail.csv")), "<none>");
        }
        EXPECT_EQ(Kept(Path("rail.csv")), "1,\n2,\r\n");
        // A split that fails after it changed the files keeps none: they are not what was kept.
        WriteRaw("bad.kqp", Crlf("#rail.csv\n9,\n"));
        EXPECT_EQ(Split("bad.kqp"), 0);
        EXPECT_EQ(Kept(Path("rail.csv")), "<none>");
        EXPECT_EQ(Kept(Path("temp.kqd")), "<none>");
    }
    EXPECT_EQ(Kept(Path("rail.csv")), "<none>");
}
