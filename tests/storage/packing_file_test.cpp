// Packing and unpacking files: text mode on the text side, raw bytes on the packed side.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "storage/packing.h"
#include "storage_fixture.h"
#include "shown_path.h"

namespace {

using storage_test::Crlf;

// Wraps the two file conversions so that tests name files relative to the fixture's Path. Both
// helpers take the source first and the destination second, and pass on the result: 1 on success,
// 0 when a file can't be opened.
class PackFileTest : public storage_test::StorageTest {
protected:
    // Any temporary string from Path lives until the full call expression ends, so the c_str()
    // pointers stay valid throughout the conversion.
    int Pack(const std::string& text, const std::string& packed) {
        return storage::PackNibbleText(Path(text).c_str(), Path(packed).c_str(), nullptr);
    }
    int Unpack(const std::string& packed, const std::string& text) {
        return storage::UnpackNibbleText(Path(packed).c_str(), Path(text).c_str(), nullptr);
    }
};

TEST_F(PackFileTest, LineBreakOnDiskIsOneCode) {
    // Text mode turns CR LF into one line feed, so the nibbles are 1 2 A 3 D and the end code F,
    // giving 12 A3 DF.
    WriteRaw("a.kqp", "12,3\r\n");
    ASSERT_EQ(Pack("a.kqp", "a.kqb"), 1);
    EXPECT_EQ(ReadRaw("a.kqb"), "\x12\xA3\xDF");
    ASSERT_EQ(Unpack("a.kqb", "b.kqp"), 1);
    EXPECT_EQ(ReadRaw("b.kqp"), "12,3\r\n");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PackFileTest, EmptyTextAndSingleEndByte) {
    WriteRaw("e.kqp", "");
    ASSERT_EQ(Pack("e.kqp", "e.kqb"), 1);
    // With no pending nibble, the end code fills both halves of the last byte.
    EXPECT_EQ(ReadRaw("e.kqb"), "\xFF");
    WriteRaw("f.kqb", "\xFF");
    ASSERT_EQ(Unpack("f.kqb", "f.kqp"), 1);
    EXPECT_TRUE(Exists("f.kqp"));
    EXPECT_EQ(ReadRaw("f.kqp"), "");
}

// Writing, reading and writing again gives the same bytes, for the text and the packed form,
// whatever bytes the text holds (CP932 texts, lone CRs, NULs).
TEST_F(PackFileTest, PackUnpackPackIsByteExact) {
    std::mt19937 gen(7);
    // The NUL needs the counted constructor, since a plain literal would convert to an empty
    // string. No piece holds 0x1A, which a Windows text-mode read takes as end of file.
    const std::string pieces[] = {"  12,", "-3,", "\n", "\r", "\x95\x5c", "\x83\x41", "#rail.csv\n",
                                  "abc", std::string(1, '\0'), "\xff", "[\x83\x7d\x83\x62\x83\x76]\n"};
    for (int round = 0; round < 30; ++round) {
        std::string text;
        for (int i = 0; i < 200; ++i) text += pieces[gen() % (sizeof pieces / sizeof pieces[0])];
        WriteRaw("t.kqp", Crlf(text));
        ASSERT_EQ(Pack("t.kqp", "t.kqb"), 1);
        std::string packed = ReadRaw("t.kqb");
        ASSERT_EQ(Unpack("t.kqb", "u.kqp"), 1);
        ASSERT_EQ(ReadRaw("u.kqp"), Crlf(text)) << round;
        ASSERT_EQ(Pack("u.kqp", "u.kqb"), 1);
        ASSERT_EQ(ReadRaw("u.kqb"), packed) << round;
    }
}

TEST_F(PackFileTest, LfTextPacksLikeCrlfText) {
    // Both files reach the packer as the same characters and give 1A 2D 3D FF.
    WriteRaw("lf.kqp", "1,2\n3\n");
    WriteRaw("crlf.kqp", "1,2\r\n3\r\n");
    ASSERT_EQ(Pack("lf.kqp", "lf.kqb"), 1);
    ASSERT_EQ(Pack("crlf.kqp", "crlf.kqb"), 1);
    EXPECT_EQ(ReadRaw("lf.kqb"), ReadRaw("crlf.kqb"));
}

TEST_F(PackFileTest, MissingInputsAreReported) {
    EXPECT_EQ(Unpack("none.kqb", "x.kqp"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "読み込みファイル'" + testpaths::Shown(Path("none.kqb")) + "'は開けませんでした。\n");
    EXPECT_EQ(Boxes()[0].caption, "ファイル読み込みエラー");
    // The input must be opened before the output is created, or a failed call would leave an empty
    // file behind.
    EXPECT_FALSE(Exists("x.kqp"));

    // Drops the first message so that the size and index checks below see only the next call's
    // box.
    boxes_.Clear();
    EXPECT_EQ(Pack("none.kqp", "x.kqb"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "読み込みファイル'" + testpaths::Shown(Path("none.kqp")) + "'は開けませんでした。\n");
}

TEST_F(PackFileTest, UnwritableOutputsAreReportedAndOldFileKept) {
    WriteRaw("a.kqp", "1\r\n");
    // The folder is never created here, so the input opens and the failure comes from the output
    // side.
    EXPECT_EQ(Pack("a.kqp", "nofolder\\a.kqb"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "ファイル書き込みエラー");
    EXPECT_EQ(Boxes()[0].text, "書き込みファイル'" + testpaths::Shown(Path("nofolder\\a.kqb")) + "'は開けませんでした。\n");

    boxes_.Clear();
    WriteRaw("p.kqb", "\x12\xFF");
    EXPECT_EQ(Unpack("p.kqb", "nofolder\\p.kqp"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "書き込みファイル'" + testpaths::Shown(Path("nofolder\\p.kqp")) + "'は開けませんでした。\n");

    // A failed pack leaves an existing packed file as it was.
    boxes_.Clear();
    WriteRaw("keep.kqb", "old");
    EXPECT_EQ(Pack("missing.kqp", "keep.kqb"), 0);
    EXPECT_EQ(ReadRaw("keep.kqb"), "old");
}

TEST_F(PackFileTest, UnpackStopsAtTheFirstEndCode) {
    // The nibbles 1 2 D give "12" and a line break, then the F in the low half of DF ends decoding
    // before 34 56.
    WriteRaw("p.kqb", std::string("\x12\xDF\x34\x56", 4));
    ASSERT_EQ(Unpack("p.kqb", "p.kqp"), 1);
    EXPECT_EQ(ReadRaw("p.kqp"), "12\r\n");
}

}  // namespace
