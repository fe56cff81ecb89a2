/*
 * Writes small ini files into a temporary folder and reads them back through ReadIniString and
 * ReadIniDouble. The string tests look at the text left in the buffer and mostly at the returned
 * length too, so that matching of names, cutting to the buffer and use of the default are all
 * pinned down. Every test makes its own file and takes the path from the same TempFolder, which
 * means the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/temp_folder.h"
#include "model/ini_reader.h"

namespace {

// The order of the lines matters. [B] stands before [  B] and [b], so a reader that trimmed names
// or ignored case would stop at k=2 and miss 7 and 8. The second k in [B] must lose to the first.
// CRLF and bare LF endings are mixed on purpose of coverage: both must end a value.
const char kIni[] =
    "[A]\r\n"
    "k=1\r\n"
    "[B]\r\n"
    "k=2\r\n"
    "spaced =3\r\n"
    "pad= 4 \r\n"
    "empty=\r\n"
    "k=second\r\n"
    ";c=5\r\n"
    "表=ソ表示\r\n"
    "[ゾ]\r\n"  // trail byte 0x5D, the code of ']'
    "x=zo\n"
    "[ゾ\r\n"
    "[表]\n"
    "path=C:\\表\\ソ\\\n"
    "eq=a=b\n"
    "[A]\n"
    "late=6\n"
    "[  B]\n"
    "k=7\n"
    "[b]\n"
    "k=8\n";

}  // namespace

TEST(ReadIniString, ScannerRules) {
    TempFolder tmp;
    tmp.Write(u8"設定.ini", kIni);
    const std::string path = tmp.In("設定.ini");
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"section A", "A", "k", "1"},
        {"section B", "B", "k", "2"},
        {"space before = belongs to the name", "B", "spaced ", "3"},
        {"without the space it does not match", "B", "spaced", "dflt"},
        {"spaces of the value are kept", "B", "pad", " 4 "},
        {"empty value leaves the default", "B", "empty", "dflt"},
        {"no comment syntax", "B", ";c", "5"},
        {"double-byte key and value", "B", "表", "ソ表示"},
        {"header ending in a trail 0x5D", "ゾ", "x", "zo"},
        {"values with trail 0x5C", "表", "path", "C:\\表\\ソ\\"},
        {"only the first = splits", "表", "eq", "a=b"},
        {"a section seen again is searched again", "A", "late", "6"},
        {"names are not trimmed", "  B", "k", "7"},
        {"names are compared with case", "b", "k", "8"},
        {"missing key", "A", "none", "dflt"},
        {"missing section", "Z", "k", "dflt"},
        {"key of another section", "A", "pad", "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char out[256];
        int n = ReadIniString(c.section, c.key, "dflt", out, sizeof out, path.c_str());
        EXPECT_STREQ(c.expected, out);
        // The result counts bytes without the terminator: " 4 " gives 3. A default used for a
        // missing key is counted as well, so "dflt" gives 4.
        EXPECT_EQ(static_cast<int>(std::strlen(c.expected)), n);
    }
}

TEST(ReadIniString, OutputLimitsAndFailures) {
    TempFolder tmp;
    tmp.Write(u8"a.ini", "[S]\nv=abcdef\nj=表ソ能\n");
    const std::string path = tmp.In("a.ini");
    struct Case {
        const char* key;
        const char* dflt;
        int size;
        const char* expected;
        int result;
    };
    // size includes the terminator: 4 leaves room for three bytes of "abcdef", 7 for all six. A
    // double-byte character goes in whole or not at all, so size 4 yields one character and a
    // result of 2, not 3.
    const Case cases[] = {
        {"v", "", 4, "abc", 3},
        {"v", "", 7, "abcdef", 6},
        {"j", "", 4, "表", 2},        // the second character would not fit whole
        {"j", "", 5, "表ソ", 4},
        {"j", "", 1, "", 0},
        {"x", "表ソ能", 4, "表", 2},  // a long default is cut on a character
        {"x", nullptr, 8, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " size " + std::to_string(c.size));
        char out[16];
        // The filler shows writes past the size passed in, which the real 16-byte buffer would
        // otherwise hide.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(c.result, ReadIniString("S", c.key, c.dflt, out, c.size, path.c_str()));
        EXPECT_STREQ(c.expected, out);
        for (int i = c.size; i < static_cast<int>(sizeof out); ++i) EXPECT_EQ('#', out[i]) << i;
    }

    char out[32];
    EXPECT_EQ(0, ReadIniString("S", "v", "def", out, sizeof out, tmp.In("missing.ini").c_str()));
    EXPECT_STREQ("def", out);  // the default, and 0 for a file that is not there
    // A null path behaves like the missing file above: default copied, result 0.
    EXPECT_EQ(0, ReadIniString("S", "v", "def", out, sizeof out, nullptr));
    EXPECT_STREQ("def", out);
}

TEST(ReadIniString, LongNamesAndLines) {
    TempFolder tmp;
    std::string longName(300, 'n');
    std::string longValue(1000, 'v');
    // In [S] the 300-byte key comes before the 255-byte one. A reader that cut names to 255 bytes
    // would match it first and return 2 instead of 3.
    tmp.Write(u8"l.ini", "[" + longName + "]\nk=1\n[S]\n" + longName + "=2\n" + longName.substr(0, 255) +
                             "=3\nbig=" + longValue + "\nafter=4\n");
    const std::string path = tmp.In("l.ini");
    char out[256];
    // A 300-byte name cannot be matched by its first 255 bytes.
    ReadIniString(longName.substr(0, 255).c_str(), "k", "d", out, sizeof out, path.c_str());
    EXPECT_STREQ("d", out);
    ReadIniString("S", longName.substr(0, 255).c_str(), "d", out, sizeof out, path.c_str());
    EXPECT_STREQ("3", out);
    EXPECT_EQ(255, ReadIniString("S", "big", "d", out, sizeof out, path.c_str()));
    EXPECT_EQ(longValue.substr(0, 255), out);
    // The unread rest of the 1000-byte value must not disturb the scan of the lines after it.
    ReadIniString("S", "after", "d", out, sizeof out, path.c_str());
    EXPECT_STREQ("4", out);
}

TEST(ReadIniDouble, ParsesOrFallsBack) {
    TempFolder tmp;
    tmp.Write(u8"形式.ini", "[形式情報]\r\na=0.0164\r\nb=1e3\r\nc=abc\r\nd=  2.5x\r\ne=\r\n");
    const std::string path = tmp.In("形式.ini");
    struct Case {
        const char* key;
        double dflt;
        double expected;
    };
    const Case cases[] = {
        {"a", 9, 0.0164},
        {"b", 9, 1000},
        {"c", 9, 9},       // not a number
        {"d", 9, 2.5},     // leading blanks and trailing text as scanf reads them
        {"e", 1e-9, 1e-9}, // empty: the default, exactly (not rounded to six decimals)
        {"none", 0.0078, 0.0078},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Compared exactly, without a tolerance, so the parsed value has to be the same double as
        // the literal.
        EXPECT_EQ(c.expected, ReadIniDouble("形式情報", c.key, c.dflt, path.c_str()));
    }
    EXPECT_EQ(800.0, ReadIniDouble("形式情報", "a", 800.0, tmp.In("none.ini").c_str()));
}
