/*
 * Feeds byte strings through the CSV routines and compares lines, fields, numbers and reports with
 * expected values. ReadCsvLine cuts a stream into lines and SplitCsvLine turns a line into
 * parallel arrays of ints, doubles and texts; they are tested apart, with guard bytes behind their
 * text buffers. Plain literals here are CP932 bytes as the program uses them, while u8 literals
 * are UTF-8 names for the host's file system, so the two must not be mixed up. The number parsers
 * are measured against strtoll and strtod, on fixed fields and on a repeatable random run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/temp_folder.h"
#include "model/csv.h"
#include "model/random.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "shown_path.h"

namespace {

// Lets unique_ptr close the stream; the C library removes a tmpfile file when it is closed.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// tmpfile opens in binary update mode, so CR and LF stay as written. The rewind is required: a
// stream may not go from writing to reading without being repositioned.
File FromBytes(const std::string& bytes) {
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return File(f);
}

struct Line {
    std::string text;
    int commas;
};

// Every line ReadCsvLine delivers, with a buffer of lineSize bytes behind a guard area.
std::vector<Line> ReadAll(const std::string& bytes, int lineSize = kCsvLineSize) {
    File f = FromBytes(bytes);
    // The 64 guard bytes hold 0x7F, a value no input here uses, so a write past lineSize is
    // visible after the line that caused it.
    std::vector<char> buf(static_cast<std::size_t>(lineSize) + 64, '\x7f');
    std::vector<Line> lines;
    // Starts at -1, so a first call that left the count unset would show.
    int commas = -1;
    while (ReadCsvLine(f.get(), buf.data(), &commas, lineSize)) {
        for (std::size_t i = static_cast<std::size_t>(lineSize); i < buf.size(); ++i)
            EXPECT_EQ('\x7f', buf[i]) << "written past the line buffer";
        // The text is copied out here because the next call reuses the buffer.
        lines.push_back({buf.data(), commas});
    }
    return lines;
}

// Whether the text ends on a character boundary (no lead byte left without its trail).
bool EndsOnBoundary(const std::string& s) {
    // A lead byte advances by two even at the very end, so a cut character overshoots: for "a" and
    // a lone lead byte i goes 0, 1, 3 while the size is 2.
    std::size_t i = 0;
    while (i < s.size()) i += plat::IsLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    return i == s.size();
}

}  // namespace

TEST(ReadCsvLine, Lines) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
        std::vector<int> commas;
    };
    // Each entry of commas belongs to the line at the same index. The last row matters because 表,
    // ソ and 能 end in byte 5C, the backslash, which must not be taken for an escape.
    const Case cases[] = {
        {"last line without a newline is not delivered", "a,b\nc,d,e\nf,g", {"a,b", "c,d,e"}, {1, 2}},
        {"CR LF and LF both end a line", "1,2\r\n3\n\r\n", {"1,2", "3", ""}, {1, 0, 0}},
        {"a lone CR stays", "a\rb\n", {"a\rb"}, {0}},
        {"empty file", "", {}, {}},
        {"only a newline", "\n", {""}, {0}},
        {"trail bytes 0x5C are text", "表,ソ\\\n能\n", {"表,ソ\\", "能"}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Line> got = ReadAll(c.bytes);
        // Fatal on purpose: the loop below indexes the expected lists by the number of lines
        // delivered.
        ASSERT_EQ(c.lines.size(), got.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(c.lines[i], got[i].text);
            EXPECT_EQ(c.commas[i], got[i].commas);
        }
    }
}

// A buffer of n bytes holds n - 1 bytes of text and the terminator, so the default size keeps
// 4095. The rest of a long line has to be read and dropped, otherwise it would arrive as a line of
// its own before "next,1".
TEST(ReadCsvLine, LongLinesAreCutAndTheNextLineFollows) {
    struct Case {
        const char* what;
        std::string line;
        int lineSize;
        std::string kept;
        int commas;
    };
    const std::string ascii(5000, 'x');
    std::string kanji;
    for (int i = 0; i < 3000; ++i) kanji += "表";  // 6000 bytes
    std::string odd = "a" + kanji;                 // a character straddles byte 4095
    std::string commas = std::string(4094, ',') + ",,,,";
    // Half a character may not fill the last place: from an even start 2 * 2047 = 4094 bytes are
    // kept, while a leading "a" gives 1 + 2 * 2047 = 4095. With a buffer of 2 bytes ソ does not fit
    // and the text ends there; it does not go on with "abc".
    const Case cases[] = {
        {"4095 bytes fit", std::string(4095, 'y'), kCsvLineSize, std::string(4095, 'y'), 0},
        {"4096 bytes lose one", std::string(4096, 'y'), kCsvLineSize, std::string(4095, 'y'), 0},
        {"ascii", ascii, kCsvLineSize, ascii.substr(0, 4095), 0},
        {"double-byte, even", kanji, kCsvLineSize, kanji.substr(0, 4094), 0},
        {"double-byte, odd start", odd, kCsvLineSize, odd.substr(0, 4095), 0},
        {"commas counted as kept", commas, kCsvLineSize, commas.substr(0, 4095), 4095},
        {"tiny buffer", "ソabc", 3, "ソ", 0},
        {"a character does not fit", "ソabc", 2, "", 0},
        {"cut just before CR LF", std::string(4095, 'z') + "\r", kCsvLineSize, std::string(4095, 'z'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Line> got = ReadAll(c.line + "\nnext,1\n", c.lineSize);
        ASSERT_EQ(2u, got.size());
        EXPECT_EQ(c.kept.size(), got[0].text.size());
        EXPECT_EQ(c.kept, got[0].text);
        EXPECT_TRUE(EndsOnBoundary(got[0].text));
        EXPECT_EQ(c.commas, got[0].commas);
        // "next,1" takes 7 bytes with its terminator, so the smaller buffers would cut it as well.
        if (c.lineSize >= 7) {
            EXPECT_EQ("next,1", got[1].text);
        }
    }
}

// The comma count is optional. A null stream or buffer gives 0, the same answer as the end of the
// file, so a read loop simply stops.
TEST(ReadCsvLine, NullArgumentsAndCommaPointer) {
    File f = FromBytes("a,b,c\n");
    char line[16];
    EXPECT_EQ(1, ReadCsvLine(f.get(), line, nullptr));
    EXPECT_STREQ("a,b,c", line);
    EXPECT_EQ(0, ReadCsvLine(nullptr, line, nullptr));
    EXPECT_EQ(0, ReadCsvLine(f.get(), nullptr, nullptr));
}

namespace {

// Output arrays for SplitCsvLine. texts points into raw, so raw must be declared before it
// (members are initialised in that order), and a copied Split would still point into the
// original's buffer.
struct Split {
    // The -99 marks entries that no field has set.
    std::vector<int> ints = std::vector<int>(kCsvMaxFields, -99);
    std::vector<double> doubles = std::vector<double>(kCsvMaxFields, -99.0);
    // One spare row past the fields and a guard, to see that nothing is written beyond them.
    std::vector<char> raw = std::vector<char>((kCsvMaxFields + 1) * kCsvFieldSize, '\x7f');
    char (*texts)[kCsvFieldSize] = reinterpret_cast<char (*)[kCsvFieldSize]>(raw.data());
    void Run(const std::string& line, int maxFields = kCsvMaxFields) {
        // Every row, the spare one included, gets the marker again, so the first row still holding
        // it tells where the fields ended. With its terminator the marker takes 12 bytes.
        for (int k = 0; k <= kCsvMaxFields; ++k) std::strcpy(texts[k], "<untouched>");
        EXPECT_EQ(1, SplitCsvLine(line.c_str(), ints.data(), doubles.data(), texts, maxFields));
    }
    std::string Text(int k) const { return texts[k]; }
};

}  // namespace

TEST(SplitCsvLine, Fields) {
    struct Case {
        const char* what;
        std::string line;
        std::vector<std::string> texts;  // the fields, then "<untouched>" for the next one
        std::vector<int> ints;
        std::vector<double> doubles;
    };
    // All three arrays come from the same field: 4.5 reads as the int 4 and the double 4.5, and
    // text without a leading number as 0. Only the int is clamped; the double keeps 99999999999.
    // INT_MIN is spelled -2147483647 - 1 because 2147483648 does not fit an int.
    const Case cases[] = {
        {"plain", "12,-3,4.5,abc", {"12", "-3", "4.5", "abc", "<untouched>"}, {12, -3, 4, 0}, {12, -3, 4.5, 0}},
        {"trailing comma gives an empty field", "1,", {"1", "", "<untouched>"}, {1, 0}, {1, 0}},
        {"empty line is one empty field", "", {"", "<untouched>"}, {0}, {0}},
        {"stops at a newline", "7,8\n9,10", {"7", "8", "<untouched>"}, {7, 8}, {7, 8}},
        {"CR of CR LF is not text", "7,8\r\n", {"7", "8", "<untouched>"}, {7, 8}, {7, 8}},
        {"CR at the end is not text", "a\r", {"a", "<untouched>"}, {0}, {0}},
        {"CR inside a field stays", "a\rb,c", {"a\rb", "c", "<untouched>"}, {0, 0}, {0, 0}},
        {"spaces kept, numbers read past leading ones", " 5 , x", {" 5 ", " x", "<untouched>"}, {5, 0}, {5, 0}},
        {"CP932 with trail 0x5C and trail letters", "表示,ソア,100", {"表示", "ソア", "100", "<untouched>"}, {0, 0, 100}, {0, 0, 100}},
        {"numbers beyond int are clamped", "99999999999,-99999999999", {"99999999999", "-99999999999", "<untouched>"}, {2147483647, -2147483647 - 1}, {99999999999.0, -99999999999.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Split s;
        s.Run(c.line);
        // Goes one past the real fields to the marker, which is how a surplus field is caught.
        for (std::size_t k = 0; k < c.texts.size(); ++k) EXPECT_EQ(c.texts[k], s.Text(static_cast<int>(k))) << k;
        for (std::size_t k = 0; k < c.ints.size(); ++k) EXPECT_EQ(c.ints[k], s.ints[k]) << k;
        for (std::size_t k = 0; k < c.doubles.size(); ++k) EXPECT_DOUBLE_EQ(c.doubles[k], s.doubles[k]) << k;
    }
}

// A field keeps 255 bytes and a terminator. From an even start that is 2 * 127 = 254 bytes, and
// after a leading "a" it is 1 + 2 * 127 = 255.
TEST(SplitCsvLine, LongFieldsAreCutOnACharacter) {
    std::string kanji;
    for (int i = 0; i < 200; ++i) kanji += "ソ";  // 400 bytes
    struct Case {
        const char* what;
        std::string field;
        std::string kept;
    };
    const Case cases[] = {
        {"255 bytes fit", std::string(255, 'q'), std::string(255, 'q')},
        {"256 bytes lose one", std::string(256, 'q'), std::string(255, 'q')},
        {"double-byte, even start", kanji, kanji.substr(0, 254)},
        {"double-byte, odd start", "a" + kanji, ("a" + kanji).substr(0, 255)},
        {"digits", "1" + std::string(300, '0'), "1" + std::string(254, '0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Split s;
        // The short fields on both sides show that a cut drops only the rest of that one field:
        // the scan still has to run on to the next comma.
        s.Run("x," + c.field + ",42");
        EXPECT_EQ("x", s.Text(0));
        EXPECT_EQ(c.kept, s.Text(1));
        EXPECT_TRUE(EndsOnBoundary(s.Text(1)));
        EXPECT_EQ("42", s.Text(2));  // the field after the long one is still in its place
        EXPECT_EQ(42, s.ints[2]);
    }
}

// Each field holds its own index, so a shifted entry shows by its value. The fields past the limit
// are dropped without an error, as the call still returns 1.
TEST(SplitCsvLine, TooManyFieldsAreIgnored) {
    std::string line;
    for (int k = 0; k < 1500; ++k) line += std::to_string(k) + ",";
    Split s;
    s.Run(line);
    EXPECT_EQ("0", s.Text(0));
    EXPECT_EQ(1023, s.ints[1023]);
    EXPECT_EQ("1023", s.Text(1023));
    EXPECT_EQ("<untouched>", s.Text(kCsvMaxFields));  // nothing past the 1024 fields
    // Walks the spare row from its end down to just behind the marker's 12 bytes, where the fill
    // must be unchanged.
    for (std::size_t i = (kCsvMaxFields + 1) * kCsvFieldSize - 1; i > kCsvMaxFields * kCsvFieldSize + 12; --i)
        EXPECT_EQ('\x7f', s.raw[i]);

    // A smaller limit stops the split sooner, which lets a caller pass arrays shorter than
    // kCsvMaxFields.
    Split few;
    few.Run("1,2,3,4", 2);
    EXPECT_EQ("1", few.Text(0));
    EXPECT_EQ("2", few.Text(1));
    EXPECT_EQ("<untouched>", few.Text(2));
}

// Doubles and texts may be null when only ints are wanted. A null line also returns 1, so the
// result does not tell whether anything was split.
TEST(SplitCsvLine, NullArrays) {
    int ints[4] = {};
    EXPECT_EQ(1, SplitCsvLine("3,4", ints, nullptr, nullptr));
    EXPECT_EQ(3, ints[0]);
    EXPECT_EQ(4, ints[1]);
    EXPECT_EQ(1, SplitCsvLine(nullptr, ints, nullptr, nullptr));
}

TEST(CountFileLines, CountsCompleteLines) {
    TempFolder tmp;
    struct Case {
        const char* name;  // CP932 name for the program
        const char* osName;
        std::string bytes;
        int lines;
    };
    // 40000 lines of 5 bytes make 200000 bytes, far more than one line buffer holds.
    std::string big;
    for (int i = 0; i < 40000; ++i) big += "1,2\r\n";
    // As with ReadCsvLine, a last piece without a newline does not count: "x\ny\nz" gives 2.
    const Case cases[] = {
        {"a.csv", u8"a.csv", "x\ny\nz", 2},
        {"b.csv", u8"b.csv", "x\r\ny\r\n", 2},
        {"empty.csv", u8"empty.csv", "", 0},
        {"表.csv", u8"表.csv", "1\n2\n3\n", 3},
        {"ソ\\x.csv", u8"ソ/x.csv", "1\n", 1},  // a folder whose name ends in 0x5C
        {"big.csv", u8"big.csv", big, 40000},
    };
    // The folder is made under its UTF-8 name. In the program's CP932 path it ends in byte 5C
    // right before the separator, so handling the path byte by byte would see two backslashes.
    ASSERT_EQ(0, ::mkdir((tmp.Os() + u8"/ソ").c_str(), 0755));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.osName);
        tmp.Write(c.osName, c.bytes);
        EXPECT_EQ(c.lines, CountFileLines(tmp.In(c.name).c_str()));
        EXPECT_EQ(c.lines, CountFileLinesReporting(tmp.In(c.name).c_str(), nullptr));
    }
    // A missing file gives 0, the same as an empty one.
    EXPECT_EQ(0, CountFileLines(tmp.In("missing.csv").c_str()));
    // This finds a.csv from the first case, hence the 2.
    EXPECT_EQ(2, CountFileLines(tmp.In("A.CSV").c_str()));  // letter case as on Windows
}

// The owner decides whether a failure is shown: with null the caller gets just the 0, with an
// owner a box as well. The recorded boxes add up over the test.
TEST(CountFileLines, ReportsOnlyWithAnOwner) {
    TempFolder tmp;
    plat::ScriptedMessageBoxes boxes;
    int owner = 0;
    std::string missing = tmp.In("無い表.csv");
    EXPECT_EQ(0, CountFileLinesReporting(missing.c_str(), nullptr));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(0, CountFileLinesReporting(missing.c_str(), &owner));
    ASSERT_EQ(1u, boxes.shown().size());
    EXPECT_EQ(&owner, boxes.shown()[0].owner);
    EXPECT_EQ("ファイル読み込みエラー", boxes.shown()[0].caption);
    EXPECT_EQ(std::string("読み込みファイル'") + testpaths::Shown(missing) + "'は開けませんでした。\n", boxes.shown()[0].text);
    // The mask drops the icon and default button bits, so only the set of buttons is compared.
    EXPECT_EQ(plat::MB_OK, boxes.shown()[0].type & plat::MB_TYPEMASK);
    tmp.Write(u8"ok.csv", "1\n");
    EXPECT_EQ(1, CountFileLinesReporting(tmp.In("ok.csv").c_str(), &owner));
    // Still the one box from the failure before: a successful count adds none.
    EXPECT_EQ(1u, boxes.shown().size());
}

// Each LF is written as CR LF, and no line end is added after a call, so "a\nb" followed by "c\n"
// joins up to the line "bc". Empty text adds nothing and a null path is passed over.
TEST(AppendTextToFile, AppendsWithCrLf) {
    TempFolder tmp;
    std::string path = tmp.In("ログ表.txt");
    AppendTextToFile(path.c_str(), "a\nb");
    AppendTextToFile(path.c_str(), "c\n");
    AppendTextToFile(path.c_str(), "");
    AppendTextToFile(nullptr, "ignored");
    EXPECT_EQ("a\r\nbc\r\n", tmp.Read(u8"ログ表.txt"));
    EXPECT_EQ(2, CountFileLines(path.c_str()));
}

namespace {

// What SplitCsvLine has always given a field: atoi as strtoll held to the int range, atof as
// strtod, both of the field's text.
int ReferenceInt(const std::string& field) {
    // strtoll itself stops at the long long limits, so 9223372036854775808 first becomes LLONG_MAX
    // and then INT_MAX.
    long long v = std::strtoll(field.c_str(), nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}
double ReferenceDouble(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

// Compares bit patterns because == takes -0.0 and 0.0 as equal, and the sign of zero has to match
// too.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectParsedAsTheCLibraryDoes(const std::string& field) {
    SCOPED_TRACE("field '" + field + "'");
    EXPECT_EQ(ReferenceInt(field), CsvFieldInt(field.data(), field.size()));
    const double got = CsvFieldDouble(field.data(), field.size()), want = ReferenceDouble(field);
    // NaN has many bit patterns, so NaN on both sides is enough.
    EXPECT_TRUE(SameBits(want, got) || (std::isnan(want) && std::isnan(got))) << want << " vs " << got;
}

}  // namespace

TEST(CsvField, NumbersAreReadAsStrtollAndStrtodReadThem) {
    // These are limits and odd forms. "0x1A" is 0 for the base 10 int but 26 for strtod;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it rounds to 9007199254740992.
    // Literals split like "\xa0" "5" keep the 5 from being read as part of the hex escape.
    const std::vector<std::string> fields = {
        "", " ", "0", "  12", "\t-7", "\v\f\r 9", "+5", "-0", "+0", "-", "+", "+-1", "- 1", "007",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999", "-99999999999",
        "9223372036854775807", "9223372036854775808", "-9223372036854775809",
        "123456789012345678901234567890", "00000000000000000000000000001", "0x1A", "0X1p3", "1e3",
        "1E+3", "1.5e-3", "2e", "1.", ".5", "-.5", "+.5", ".", "-.", "1.2.3", "12abc", "12 34", "1,",
        "0.1", "0.2", "0.3", "1.1", "-1.1", "3.14159265358979323846", "2.718281828459045",
        "123456789012345678", "1234567890123456789", "12345678901234567890", "9007199254740992",
        "9007199254740993", "9007199254740993.0", "4503599627370497.5", "0.000000000000000000001",
        "0.0000000000000000000001", "0.00000000000000000000001", "100000000000000000000000",
        "1e400", "-1e400", "4.9e-324", "2.2250738585072014e-308", "-0.0", "0.000", "-0.000", "1.000",
        "0.500", "  0.125", "12.3456", "-273.15", "1234567.891", "inf", "-INF", "nan", "Infinity",
        "\xef\xbc\x91\xef\xbc\x92", "\x82\x50", "\xa0" "5", "\x81\x40" "7", "表1", "1表",
        std::string(255, '9'), "1" + std::string(254, '0'), "0." + std::string(253, '3'),
    };
    for (const std::string& f : fields) ExpectParsedAsTheCLibraryDoes(f);

    // And every short decimal a writer's "%N.Md" / "%N.Mlf" can give, and then some, by the
    // generator of this program (repeatable).
    model::SeedRandom(1234);
    // 40 of the 45 characters are digits, which keeps many strings close to numbers while signs,
    // points, blanks and exponents land in odd places.
    const char alphabet[] = "0123456789012345678901234567890123456789.-+ e";
    for (int i = 0; i < 200000; ++i) {
        std::string f;
        const int len = 1 + model::RandomDraw() % 24;
        // The minus 1 keeps the literal's terminating zero out of the draw.
        for (int k = 0; k < len; ++k) f += alphabet[model::RandomDraw() % (sizeof alphabet - 1)];
        ExpectParsedAsTheCLibraryDoes(f);
        // One failure is enough; without the break a single parsing error could print thousands of
        // reports.
        if (HasFailure()) break;
    }
}

TEST(SplitCsvLine, NumbersOfACutFieldAreThoseOfItsKeptText) {
    // A field cut to 255 bytes reads as the 255 bytes it keeps.
    Split s;
    // Of these 300 bytes 255 are kept, a 1 and 254 zeros, which reads as 1e254 where the whole
    // field would give 1e299. The double therefore tells the two apart, while the int is INT_MAX
    // either way.
    const std::string digits = "1" + std::string(299, '0');
    s.Run(digits + "," + "0." + std::string(300, '5'));
    EXPECT_EQ(INT_MAX, s.ints[0]);
    EXPECT_TRUE(SameBits(ReferenceDouble(digits.substr(0, 255)), s.doubles[0]));
    EXPECT_TRUE(SameBits(ReferenceDouble(("0." + std::string(300, '5')).substr(0, 255)), s.doubles[1]));
}
