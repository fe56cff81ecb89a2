/*
 * Checks the reading and writing of INI settings files through the calls that take a file path,
 * through ProfileFile, which keeps one read of a file, and through ProfileReadPass, which lets the
 * path calls share a read while it lives. Tests put exact CP932 bytes into a temporary folder,
 * then compare returned text, counts and untouched buffer bytes, or the file itself after a write.
 * The path calls serve as the yardstick for the other two. ProfileFileReads is a running counter
 * shared by the tests, so only differences between two readings of it mean anything.
 */
#include "platform/sys/profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

using plat_test::TempDir;

// The bytes of a settings file as the program stores them (CP932).
const char kIni[] =
    "; comment\r\n"
    "top=before any section\r\n"
    "[Setting]\r\n"
    "Speed = 12abc\r\n"
    "Neg=-5\r\n"
    "Empty=\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Mixed=\"x'\r\n"
    "Name=表示テスト\r\n"
    "  Padded  =  value with spaces  \r\n"
    ";Speed=commented out\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "[setting]\r\n"
    "Dup=second section\r\n"
    "Later=only here\r\n"
    "[表]\r\n"
    "キー=値\\ソ\r\n"
    "[ア]\r\n"
    "k=a section\r\n"
    "[ヂ]\r\n"
    "k=di section\r\n"
    "  [ Other ]  \n"
    "Speed=99\n"
    "Path=\\home\\u\\表";  // no newline at the end

// Gives each test a fresh folder holding kIni. A test may point path at another file, and Get then
// reads that one.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file is made in lower case and asked for in capitals, so each lookup through path
        // also depends on the case-insensitive file match.
        dir.Write("qvex.ini", kIni);
        path = dir.In("QVEX.INI");  // found whatever its case
    }
    std::string Get(const char* section, const char* key, const char* dflt = "dflt",
                    unsigned size = 256) {
        // The buffer is fixed, so size must not exceed 256. A smaller size tests cutting.
        char buf[256];
        // Filling with a letter leaves no zero byte behind, so the terminator found by strlen has
        // to come from the call. The returned count leaves that terminator out.
        std::memset(buf, 'Z', sizeof buf);
        unsigned n = plat::GetPrivateProfileString(section, key, dflt, buf, size, path.c_str());
        EXPECT_EQ(std::strlen(buf), n);
        return buf;
    }
    TempDir dir;
    std::string path;
};

TEST_F(ProfileTest, ReadsValues) {
    // Blanks around a name are ignored both in the file and in the question, and ASCII letters
    // match in either case, so " Speed " finds "Speed = 12abc". The value is the text after the
    // first equals sign, trimmed, with one matching pair of quotes taken off.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Setting", "Speed", "12abc"},
        {"SETTING", "speed", "12abc"},
        {" Setting ", " Speed ", "12abc"},
        {"Setting", "Neg", "-5"},
        {"Setting", "Empty", ""},                  // present but empty: not the default
        {"Setting", "Quoted", "  spaced  "},
        {"Setting", "Single", "x"},
        {"Setting", "Mixed", "\"x'"},              // quotes that do not pair stay
        {"Setting", "Name", "表示テスト"},
        {"Setting", "Padded", "value with spaces"},
        {"Setting", "Dup", "first"},               // first key of the first section
        {"Setting", "Later", "dflt"},              // a later section of the same name is not read
        {"表", "キー", "値\\ソ"},
        {"ア", "K", "a section"},
        {"ヂ", "k", "di section"},                 // trail bytes 'A' / 'a' keep the sections apart
        {"Other", "speed", "99"},
        {"other", "Path", "\\home\\u\\表"},
        {"Setting", "Missing", "dflt"},
        {"Missing", "Speed", "dflt"},
        {"Setting", "top", "dflt"},
        {"Setting", ";Speed", "dflt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(c.value, Get(c.section, c.key));
        // The call that returns a string has no buffer to cut at, yet has to give the same text.
        EXPECT_EQ(c.value, plat::ReadProfileString(c.section, c.key, "dflt", path.c_str()));
    }
}

TEST_F(ProfileTest, Defaults) {
    EXPECT_EQ("abc", Get("Setting", "Missing", "abc  "));  // trailing blanks of the default go
    // A null default counts as an empty one.
    EXPECT_EQ("", Get("Setting", "Missing", nullptr));
    // A missing file is treated like a missing key: the default comes back, and the lookup must
    // not create the file.
    path = dir.In("none.ini");
    EXPECT_EQ("x", Get("Setting", "Speed", "x"));
    EXPECT_EQ(7, plat::GetPrivateProfileInt("Setting", "Speed", 7, path.c_str()));
    EXPECT_FALSE(dir.Exists("none.ini"));
}

TEST_F(ProfileTest, CutsOnCharacterBoundary) {
    // The size includes the terminator. Size 5 leaves 4 bytes, which is two double-byte
    // characters; size 6 leaves 5, and the odd byte would be half a character, so the result is
    // the same. Size 4 leaves 3 bytes and one character, size 2 leaves 1 byte and none.
    EXPECT_EQ("表示", Get("Setting", "Name", "", 5));
    EXPECT_EQ("表示", Get("Setting", "Name", "", 6));
    EXPECT_EQ("表", Get("Setting", "Name", "", 4));
    EXPECT_EQ("", Get("Setting", "Name", "", 2));
    EXPECT_EQ("12", Get("Setting", "Speed", "", 3));
    EXPECT_EQ("表", Get("Setting", "Missing", "表示", 4));  // the default is cut the same way
    char buf[4] = {'Z', 'Z', 'Z', 'Z'};
    // With size 0 there is no room even for a terminator, so the buffer must stay untouched.
    EXPECT_EQ(0u, plat::GetPrivateProfileString("Setting", "Speed", "", buf, 0, path.c_str()));
    EXPECT_EQ('Z', buf[0]);
}

TEST_F(ProfileTest, Integers) {
    dir.Write("int.ini",
              "[I]\r\nplain=12\r\nletters=12abc\r\nneg=-5\r\nplus=+7\r\nword=abc\r\nempty=\r\n"
              "blank=   \r\npadded= 42 \r\nquoted=\"8\"\r\nwrap=4294967297\r\nsign=-\r\n"
              "big=2147483648\r\n");
    std::string p = dir.In("int.ini");
    // An empty or blank value gives the default, here -1, while a value without leading digits
    // gives 0. Digits are read up to the first other character and the result wraps to 32 bits:
    // 4294967297 is 2^32 + 1 and gives 1, and 2147483648 becomes the lowest int.
    const struct {
        const char* key;
        int value;
    } cases[] = {
        {"plain", 12}, {"letters", 12}, {"neg", -5}, {"plus", 7}, {"word", 0},
        {"empty", -1}, {"blank", -1}, {"padded", 42}, {"quoted", 8}, {"wrap", 1},
        {"sign", 0}, {"big", -2147483647 - 1}, {"missing", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.value, plat::GetPrivateProfileInt("I", c.key, -1, p.c_str()));
    }
}

// Takes apart a list of names that each end in a NUL. The count n includes those NULs but not the
// extra one closing the list, so n of 0 gives an empty vector.
std::vector<std::string> Split(const char* buf, unsigned n) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < n;) {
        out.emplace_back(buf + i);
        // Steps over the name and its NUL: after "Speed" at 0 the next name starts at 6.
        i += static_cast<unsigned>(out.back().size()) + 1;
    }
    return out;
}

TEST_F(ProfileTest, Lists) {
    using V = std::vector<std::string>;
    char buf[256];
    // A null section asks for the section names. With a section given and a null key, the same
    // call lists the keys of that section.
    unsigned n = plat::GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, path.c_str());
    // Both spellings of the repeated section are listed, although a lookup stops at the first.
    EXPECT_EQ((V{"Setting", "setting", "表", "ア", "ヂ", "Other"}), Split(buf, n));
    EXPECT_EQ('\0', buf[n]);
    EXPECT_EQ(n, plat::GetPrivateProfileSectionNames(buf, sizeof buf, path.c_str()));
    EXPECT_EQ((V{"Setting", "setting", "表", "ア", "ヂ", "Other"}),
              plat::ReadProfileSectionNames(path.c_str()));

    n = plat::GetPrivateProfileString("other", nullptr, "", buf, sizeof buf, path.c_str());
    EXPECT_EQ((V{"Speed", "Path"}), Split(buf, n));

    // This list holds whole "key=value" entries, with the blanks around the name and the value
    // already removed.
    n = plat::GetPrivateProfileSection("OTHER", buf, sizeof buf, path.c_str());
    EXPECT_EQ((V{"Speed=99", "Path=\\home\\u\\表"}), Split(buf, n));

    // Too small: cut, ending in two NULs, size - 2 returned.
    std::memset(buf, 'Z', sizeof buf);
    // Of 12 bytes, 10 are left for names: "Setting" with its NUL takes 8, so two letters of the
    // next name fit.
    n = plat::GetPrivateProfileSectionNames(buf, 12, path.c_str());
    EXPECT_EQ(10u, n);
    EXPECT_EQ(0, std::memcmp("Setting\0se\0\0", buf, 12));
    // The byte just past the given size shows that the call kept within it.
    EXPECT_EQ('Z', buf[12]);
    // Of 19 bytes, 17 are left. The first two names with their NULs take 16, and the single byte
    // over cannot hold a double-byte character. It is set to NUL but still counted, so 17 is
    // returned.
    n = plat::GetPrivateProfileSectionNames(buf, 19, path.c_str());  // 表 does not fit whole
    EXPECT_EQ(17u, n);
    EXPECT_EQ(0, std::memcmp("Setting\0setting\0\0\0\0", buf, 19));

    // A missing section gives a count of 0 and an empty string, so the buffer can be used without
    // checking first.
    n = plat::GetPrivateProfileSection("Missing", buf, sizeof buf, path.c_str());
    EXPECT_EQ(0u, n);
    EXPECT_EQ('\0', buf[0]);
}

// ---- A file read once ------------------------------------------------------------------------------

// Lines the lookups can get wrong: sections and keys that repeat (in other case too), blanks and
// tabs, comments, lines that are neither, quotes, names whose trail bytes are '\' (表 ソ 能 十 予),
// ']' (ゾ) or letters (ア 0x83 0x41 against ヂ 0x83 0x61), a dangling lead byte, a NUL inside a name.
const char kTricky[] =
    "top=before any section\r\n"
    "[Dup]\r\n"
    "k=first\r\n"
    "K=same key in capitals\r\n"
    " k =third\r\n"
    "empty=\r\n"
    "[dup]\r\n"
    "k=second section\r\n"
    "only=in the second section\r\n"
    "  [ Spaced ]  \r\n"
    "  key with spaces  =  v a l  \r\n"
    "\tTab\t=\ttabbed\t\r\n"
    "=no name\r\n"
    "noequals\r\n"
    ";k=comment\r\n"
    "  ;c=indented comment\r\n"
    "q1=\"quoted\"\r\n"
    "q2='x'\r\n"
    "q3=\"\r\n"
    "q4=\"a\"b\"\r\n"
    "eq=a=b=c\r\n"
    "num=  -12x\r\n"
    "big=99999999999\r\n"
    "[表]\r\n"
    "ソ=能\\十\r\n"
    "予=7\r\n"
    "[表\\]\r\n"
    "ソ=the section with a backslash\r\n"
    "[ア]\r\n"
    "k=a\r\n"
    "[ヂ]\r\n"
    "k=di\r\n"
    "[ゾ]\r\n"
    "k=zo\r\n"
    "[ゾ\r\n"
    "k=not a section of its own\r\n"
    "[\x83]\r\n"
    "k=after a dangling lead byte\r\n"
    "[]\r\n"
    "k=empty name\r\n"
    "[B]junk\r\n"
    "k=b\r\n"
    "[N]\r\n"
    "n\0z=nul\r\n"
    "[Last]  \n"
    "k=lf only\n"
    "x=no newline at the end";

TEST(ProfileFile, AnswersAsTheFileFunctions) {
    TempDir dir;
    // The text has a NUL inside, so its length is passed explicitly. The subtraction leaves out
    // the terminator that the literal adds.
    dir.Write("t.ini", std::string(kTricky, sizeof kTricky - 1));
    const std::string path = dir.In("T.INI");
    const unsigned long long readsBefore = plat::ProfileFileReads();
    const plat::ProfileFile file(path.c_str());
    // The constructor does the reading, exactly once.
    EXPECT_EQ(plat::ProfileFileReads(), readsBefore + 1);

    // The null entries turn a lookup into a list request, so names and lists are compared in the
    // same loops. Names that exist only as comments, broken headers or lines before the first
    // section are asked for too.
    const char* sections[] = {"Dup", "dup", " DUP ", "Spaced", "spaced", "表", "表\\", "ア", "ヂ", "ゾ",
                              "ゾ\r", "\x83", "", "B", "N", "Last", "last", "Missing", "top", nullptr};
    const char* keys[] = {"k",  "K",   "only", "key with spaces", "tab", "empty", "", "noequals", ";k",
                          "q1", "q2",  "q3",   "q4",  "eq",  "num", "big", "ソ",  "予", "x",  "n",
                          "top", "c",  nullptr};
    int compared = 0;
    for (const char* section : sections) {
        for (const char* key : keys) {
            SCOPED_TRACE(std::string(section ? section : "(null)") + "/" + (key ? key : "(null)"));
            // The sizes cover a result that fits, one that is cut and a buffer with room for the
            // terminator alone.
            for (unsigned size : {256u, 4u, 1u}) {
                char want[256], got[256];
                // Both buffers start out equal, so comparing all 256 bytes also finds a difference
                // in what was written beyond the given size.
                std::memset(want, 'Z', sizeof want);
                std::memset(got, 'Z', sizeof got);
                const unsigned n = plat::GetPrivateProfileString(section, key, "dflt  ", want, size, path.c_str());
                EXPECT_EQ(n, file.GetString(section, key, "dflt  ", got, size)) << size;
                EXPECT_EQ(0, std::memcmp(want, got, sizeof want)) << size;
            }
            EXPECT_EQ(plat::GetPrivateProfileInt(section, key, -9, path.c_str()), file.GetInt(section, key, -9));
            EXPECT_EQ(plat::ReadProfileString(section, key, "dflt", path.c_str()), file.Text(section, key, "dflt"));
            ++compared;
        }
    }
    // Guards the loops themselves: 20 sections times 23 keys make 460 pairs, so an entry added to
    // or dropped from either array shows here.
    EXPECT_EQ(compared, 20 * 23);

    // What they agree on is the layer's reading of the file.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"DUP", "K", "first"},                  // first key of the first section
        {"Dup", "only", "dflt"},                // a later section of the same name is not read
        {"Dup", "empty", ""},
        {" spaced", "KEY WITH SPACES", "v a l"},
        {"Spaced", "tab", "tabbed"},
        {"Spaced", "", "no name"},
        {"Spaced", "noequals", "dflt"},
        {"Spaced", ";k", "dflt"},
        {"Spaced", "q1", "quoted"},
        {"Spaced", "q2", "x"},
        {"Spaced", "q3", "\""},
        {"Spaced", "q4", "a\"b"},
        {"Spaced", "eq", "a=b=c"},
        {"表", "ソ", "能\\十"},
        {"表\\", "ソ", "the section with a backslash"},
        {"ア", "k", "a"},
        {"ヂ", "k", "di"},
        {"ゾ", "k", "zo"},  // its trail byte is no closing bracket, "[ゾ" and "[\x83]" no sections
        {"\x83", "k", "dflt"},
        {"", "k", "empty name"},
        {"B", "k", "b"},
        {"N", "n", "nul"},
        {"last", "x", "no newline at the end"},
        {"Missing", "k", "dflt"},
        {"top", "top", "dflt"},
    };
    // Taken after the comparisons above, whose path calls read the file themselves and would
    // otherwise be counted.
    const unsigned long long reads = plat::ProfileFileReads();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(c.value, file.Text(c.section, c.key, "dflt"));
    }
    // Leading blanks are skipped, the sign is kept and reading stops at the letter: "  -12x" gives
    // -12.
    EXPECT_EQ(-12, file.GetInt("Spaced", "num", 0));
    EXPECT_EQ(1215752191, file.GetInt("Spaced", "big", 0));  // 99999999999 wrapped to 32 bits
    EXPECT_EQ(7, file.GetInt("表", "予", 0));
    EXPECT_EQ(plat::ProfileFileReads(), reads);  // its lookups never read the file again
}

TEST(ProfileFile, ListsAsTheFileFunctions) {
    TempDir dir;
    dir.Write("t.ini", std::string(kTricky, sizeof kTricky - 1));
    const std::string path = dir.In("t.ini");
    const plat::ProfileFile file(path.c_str());
    // The cast gives the first element the same type as the others. With a bare nullptr the type
    // of the braced list could not be deduced.
    for (const char* section : {static_cast<const char*>(nullptr), "Spaced", "dup", "Missing"}) {
        // 512 holds each list whole, 40 cuts the longer ones, and 2 has room for nothing but the
        // two closing NULs.
        for (unsigned size : {512u, 40u, 2u}) {
            SCOPED_TRACE(std::string(section ? section : "(null)") + " " + std::to_string(size));
            char want[512], got[512];
            std::memset(want, 'Z', sizeof want);
            std::memset(got, 'Z', sizeof got);
            const unsigned n = plat::GetPrivateProfileString(section, nullptr, "", want, size, path.c_str());
            EXPECT_EQ(n, file.GetString(section, nullptr, "", got, size));
            EXPECT_EQ(0, std::memcmp(want, got, sizeof want));
        }
    }
    char buf[512];
    const unsigned n = file.GetString("DUP", nullptr, "", buf, sizeof buf);
    // The list is not reduced to distinct names: all three spellings of the key appear in file
    // order, without their blanks. Keys of the second section with this name are left out.
    EXPECT_EQ((std::vector<std::string>{"k", "K", "k", "empty"}), Split(buf, n));
}

// A list cut right after a whole name ends in that name's NUL and one more, within the buffer.
TEST(ProfileFile, ListCutRightAfterAWholeName) {
    TempDir dir;
    dir.Write("t.ini", "[表]\r\nソ=1\r\n予=2\r\n");
    const std::string path = dir.In("t.ini");
    const plat::ProfileFile file(path.c_str());
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    // Size 4 leaves 2 bytes for names, exactly one double-byte name. The cut falls where that
    // name's own NUL belongs, so the closing NULs land in bytes 2 and 3 and the fill from byte 4
    // on must survive.
    EXPECT_EQ(2u, plat::GetPrivateProfileString("表", nullptr, "", buf, 4, path.c_str()));
    EXPECT_EQ(0, std::memcmp("ソ\0\0ZZZZ", buf, 8));
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(2u, file.GetString("表", nullptr, "", buf, 4));
    EXPECT_EQ(0, std::memcmp("ソ\0\0ZZZZ", buf, 8));
}

TEST(ProfileFile, KeepsWhatItRead) {
    TempDir dir;
    dir.Write("k.ini", "[S]\r\nk=1\r\n");
    const std::string path = dir.In("k.ini");
    const plat::ProfileFile file(path.c_str());
    // The write changes the file but not the object that was read before it: the object still
    // answers 1 while a path call answers 2.
    ASSERT_TRUE(plat::WritePrivateProfileString("S", "k", "2", path.c_str()));
    EXPECT_EQ(1, file.GetInt("S", "k", 0));
    EXPECT_EQ(2, plat::GetPrivateProfileInt("S", "k", 0, path.c_str()));

    // An object made from a missing file, or from no path at all, is usable and gives the
    // defaults. Trailing blanks of the default are trimmed here as well.
    const plat::ProfileFile none(dir.In("none.ini").c_str());
    EXPECT_EQ("d", none.Text("S", "k", "d  "));
    EXPECT_EQ(5, plat::ProfileFile().GetInt("S", "k", 5));
    char buf[8] = "x";
    EXPECT_EQ(0u, none.GetString(nullptr, nullptr, "", buf, sizeof buf));
    EXPECT_EQ('\0', buf[0]);
}

// Every answer the reading functions give on the tricky file, to compare a read pass against.
std::vector<std::string> AllAnswers(const char* path) {
    std::vector<std::string> out;
    const char* sections[] = {"Dup", " DUP ", "spaced", "表", "表\\", "ゾ", "\x83", "", "N", "Last", "Missing"};
    const char* keys[] = {"k", "K", "only", "key with spaces", "", ";k", "q1", "q3", "eq", "num", "big", "ソ", "予", "x", "n"};
    char buf[512];
    for (const char* section : sections) {
        for (const char* key : keys) {
            for (unsigned size : {256u, 4u}) {
                // Refilled before each lookup, so the saved bytes do not depend on the previous
                // answer.
                std::memset(buf, 'Z', sizeof buf);
                const unsigned n = plat::GetPrivateProfileString(section, key, "dflt ", buf, size, path);
                // Saves the buffer up to size, not just up to the terminator, together with the
                // count. A difference in the bytes behind the text therefore shows up too.
                out.push_back(std::string(buf, size) + "|" + std::to_string(n));
            }
            out.push_back(std::to_string(plat::GetPrivateProfileInt(section, key, -9, path)));
            out.push_back(plat::ReadProfileString(section, key, "dflt", path));
        }
        // The buffer is not refilled here. What the last lookup left in it is the same on each
        // run, because the calls before it are the same, so the answers stay comparable.
        const unsigned n = plat::GetPrivateProfileString(section, nullptr, "", buf, 40, path);
        out.push_back(std::string(buf, 40) + "|" + std::to_string(n));
        for (const auto& kv : plat::ReadProfileSection(section, path)) out.push_back(kv.first + "=" + kv.second);
    }
    for (const std::string& name : plat::ReadProfileSectionNames(path)) out.push_back(name);
    return out;
}

// A read pass reads the file once and answers as the file functions do; a write through the layer
// is seen at once, the file being read again; after the pass every lookup reads the file again.
TEST(ProfileReadPass, ReadsTheFileOnceUntilItIsWritten) {
    TempDir dir;
    dir.Write("t.ini", std::string(kTricky, sizeof kTricky - 1));
    const std::string path = dir.In("T.INI");
    // The reference answers are collected before a pass exists, so they come from plain file
    // lookups.
    const std::vector<std::string> want = AllAnswers(path.c_str());
    const unsigned long long readsWithout = plat::ProfileFileReads();
    EXPECT_EQ(AllAnswers(path.c_str()), want);
    // Without a pass each lookup reads the file. There are 11 sections, 15 keys and 4 lookups for
    // each pair, 660 in all, so the bound of 100 is far below what is expected.
    EXPECT_GT(plat::ProfileFileReads(), readsWithout + 100);
    {
        // The pass is opened under one spelling and used under another, so it has to recognise the
        // file whatever the case of the name.
        const plat::ProfileReadPass pass(dir.In("t.ini").c_str());
        const unsigned long long before = plat::ProfileFileReads();
        EXPECT_EQ(AllAnswers(path.c_str()), want);
        {
            // A second pass on the same file must not cause another read, and its end must not end
            // the outer one. The single read shared by the two lookups after the write below
            // depends on that.
            const plat::ProfileReadPass nested(path.c_str());
            EXPECT_EQ(-12, plat::GetPrivateProfileInt("Spaced", "num", 0, path.c_str()));
        }
        EXPECT_EQ(plat::ProfileFileReads(), before + 1);

        ASSERT_TRUE(plat::WritePrivateProfileString("Dup", "k", "changed", path.c_str()));
        // Taken after the write, so a read made by the write itself is not counted. The first
        // lookup then reads the file again and the second uses that copy.
        const unsigned long long afterWrite = plat::ProfileFileReads();
        EXPECT_EQ("changed", plat::ReadProfileString("DUP", "K", "", path.c_str()));
        EXPECT_EQ("changed", plat::ReadProfileString("dup", "k", "", path.c_str()));
        EXPECT_EQ(plat::ProfileFileReads(), afterWrite + 1);

        // A file the pass does not cover is read at every lookup.
        dir.Write("other.ini", "[S]\r\nk=1\r\n");
        const std::string other = dir.In("other.ini");
        const unsigned long long otherBefore = plat::ProfileFileReads();
        EXPECT_EQ(1, plat::GetPrivateProfileInt("S", "k", 0, other.c_str()));
        EXPECT_EQ(1, plat::GetPrivateProfileInt("S", "k", 0, other.c_str()));
        EXPECT_EQ(plat::ProfileFileReads(), otherBefore + 2);
    }
    // This goes straight to disk after the pass has ended. A copy still in use would answer
    // "changed".
    dir.Write("t.ini", "[Dup]\r\nk=outside\r\n");
    EXPECT_EQ("outside", plat::ReadProfileString("Dup", "k", "", path.c_str()));
}

// A pass begun on a missing file reads the file, once made, at every lookup.
TEST(ProfileReadPass, MissingFileIsReadAtEveryLookup) {
    TempDir dir;
    const std::string path = dir.In("new.ini");
    const plat::ProfileReadPass pass(path.c_str());
    // There is nothing to read yet, so the default is returned. The pass must not hold on to that
    // answer once the file exists.
    EXPECT_EQ(3, plat::GetPrivateProfileInt("S", "k", 3, path.c_str()));
    ASSERT_TRUE(plat::WritePrivateProfileString("S", "k", "4", path.c_str()));
    EXPECT_EQ(4, plat::GetPrivateProfileInt("S", "k", 3, path.c_str()));
    // Written without going through the profile calls, so only a fresh read can find the 5. A copy
    // kept from the lookup before would give 4.
    dir.Write("new.ini", "[S]\r\nk=5\r\n");
    EXPECT_EQ(5, plat::GetPrivateProfileInt("S", "k", 3, path.c_str()));
}

// ---- Writing ----------------------------------------------------------------------------------------

TEST(ProfileWrite, CreatesFileButNotFolder) {
    TempDir dir;
    std::string p = dir.In("new.ini");
    ASSERT_TRUE(plat::WritePrivateProfileString("Qvex", "DataPath", "\\home\\u\\ヴェルモラ", p.c_str()));
    // The exact bytes are compared: the names keep the spelling they were given, there are no
    // blanks around the equals sign and lines end in CR LF.
    EXPECT_EQ("[Qvex]\r\nDataPath=\\home\\u\\ヴェルモラ\r\n", dir.Read("new.ini"));
    EXPECT_EQ("\\home\\u\\ヴェルモラ", plat::ReadProfileString("qvex", "datapath", "", p.c_str()));

    // A missing folder makes the write fail, and the folder is not created on the way.
    EXPECT_FALSE(plat::WritePrivateProfileString("S", "k", "v", dir.In("no\\x.ini").c_str()));
    EXPECT_FALSE(dir.Exists("no"));
}

TEST(ProfileWrite, EditsInPlace) {
    TempDir dir;
    dir.Write("s.ini",
              "; settings\r\n"
              "[Setting]\r\n"
              "; speed of the clock\r\n"
              "CallSpeed=1\r\n"
              "Other=2\r\n"
              "\r\n"
              "[Path]\n"  // an LF-only line: written back with CR LF
              "DefaultKqb=a.kqb\r\n");
    std::string p = dir.In("S.INI");
    // The steps work on one file, so each expected text builds on the one before and their order
    // matters. A null value deletes the key, a null key deletes the section with its comments and
    // blank lines, and an empty value is stored. A new key goes after the last key of its section,
    // before the blank line. Deleting what is not there succeeds and changes nothing.
    const struct {
        const char* section;
        const char* key;
        const char* value;
        const char* file;
    } steps[] = {
        {"setting", "CALLSPEED", "16",
         "; settings\r\n[Setting]\r\n; speed of the clock\r\nCallSpeed=16\r\nOther=2\r\n\r\n"
         "[Path]\r\nDefaultKqb=a.kqb\r\n"},
        {"Setting", "New", "表\\ソ",
         "; settings\r\n[Setting]\r\n; speed of the clock\r\nCallSpeed=16\r\nOther=2\r\n"
         "New=表\\ソ\r\n\r\n[Path]\r\nDefaultKqb=a.kqb\r\n"},
        {"Setting", "Other", nullptr,
         "; settings\r\n[Setting]\r\n; speed of the clock\r\nCallSpeed=16\r\nNew=表\\ソ\r\n\r\n"
         "[Path]\r\nDefaultKqb=a.kqb\r\n"},
        {"表", "キー", "",
         "; settings\r\n[Setting]\r\n; speed of the clock\r\nCallSpeed=16\r\nNew=表\\ソ\r\n\r\n"
         "[Path]\r\nDefaultKqb=a.kqb\r\n[表]\r\nキー=\r\n"},
        {"SETTING", nullptr, nullptr,
         "; settings\r\n[Path]\r\nDefaultKqb=a.kqb\r\n[表]\r\nキー=\r\n"},
        {"Missing", nullptr, nullptr,
         "; settings\r\n[Path]\r\nDefaultKqb=a.kqb\r\n[表]\r\nキー=\r\n"},
        {"Path", "Missing", nullptr,
         "; settings\r\n[Path]\r\nDefaultKqb=a.kqb\r\n[表]\r\nキー=\r\n"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.section) + "/" + (s.key ? s.key : "(null)"));
        ASSERT_TRUE(plat::WritePrivateProfileString(s.section, s.key, s.value, p.c_str()));
        EXPECT_EQ(s.file, dir.Read("s.ini"));
    }
    // The edits went into the existing file under its own spelling, with no second file beside it.
    EXPECT_FALSE(dir.Exists("S.INI"));
    // A key stored with an empty value is present, so the default must not appear.
    EXPECT_EQ("", plat::ReadProfileString("表", "キー", "x", p.c_str()));
}

// What is written reads back the same: a folder ending in a blank (a name this system allows), a
// file name starting with one, a name in quotes. Other values are written as they are.
TEST(ProfileWrite, ValuesReadBackAsWritten) {
    TempDir dir;
    std::string p = dir.In("v.ini");
    // Reading trims blanks and takes off one matching pair of quotes, so a value that would lose
    // something that way is written with an extra pair around it. For "'各停'" the outer pair comes
    // off on reading and the inner one stays.
    const struct {
        const char* value;
        const char* line;
    } cases[] = {
        {"\\home\\u\\data ", "k=\"\\home\\u\\data \"\r\n"},
        {" 池袋線.kqb", "k=\" 池袋線.kqb\"\r\n"},
        {"\tx", "k=\"\tx\"\r\n"},
        {"\"快速\" ", "k=\"\"快速\" \"\r\n"},
        {"\"快速\"", "k=\"\"快速\"\"\r\n"},  // a pair of quotes around it would be taken off
        {"'各停'", "k=\"'各停'\"\r\n"},
        {"\"\"", "k=\"\"\"\"\r\n"},
        {"\"x'", "k=\"x'\r\n"},  // quotes that do not pair are not taken off
        {"a b", "k=a b\r\n"},
        {"表", "k=表\r\n"},
        {"", "k=\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(plat::WritePrivateProfileString("S", "k", c.value, p.c_str()));
        // Each value replaces the previous one under the same key, so the file never holds more
        // than this one line in its section.
        EXPECT_EQ(std::string("[S]\r\n") + c.line, dir.Read("v.ini"));
        EXPECT_EQ(c.value, plat::ReadProfileString("S", "k", "dflt", p.c_str()));
        char out[64];
        plat::GetPrivateProfileString("S", "k", "dflt", out, sizeof out, p.c_str());
        EXPECT_STREQ(c.value, out);
        // The object is made after the write, since it would not see a later one.
        EXPECT_EQ(c.value, plat::ProfileFile(p.c_str()).Text("S", "k", "dflt"));
    }
}

TEST(ProfileWrite, KeepsTrailBytesApart) {
    TempDir dir;
    std::string p = dir.In("k.ini");
    // The two section names differ only in their second byte, 0x41 and 0x61, which are 'A' and 'a'
    // in ASCII. Folding case byte by byte would merge them and the second write would overwrite
    // the first. The two keys further down differ in the same way, by 0x5A and 0x7A.
    ASSERT_TRUE(plat::WritePrivateProfileString("ア", "k", "1", p.c_str()));
    ASSERT_TRUE(plat::WritePrivateProfileString("ヂ", "k", "2", p.c_str()));
    ASSERT_TRUE(plat::WritePrivateProfileString("S", "セ", "3", p.c_str()));
    ASSERT_TRUE(plat::WritePrivateProfileString("S", "ホ", "4", p.c_str()));
    EXPECT_EQ("[ア]\r\nk=1\r\n[ヂ]\r\nk=2\r\n[S]\r\nセ=3\r\nホ=4\r\n", dir.Read("k.ini"));
    EXPECT_EQ(1, plat::GetPrivateProfileInt("ア", "k", 0, p.c_str()));
    EXPECT_EQ(2, plat::GetPrivateProfileInt("ヂ", "k", 0, p.c_str()));
    EXPECT_EQ(4, plat::GetPrivateProfileInt("s", "ホ", 0, p.c_str()));
}

TEST(ProfileWrite, RefusesLineBreaks) {
    TempDir dir;
    dir.Write("r.ini", "[S]\r\nk=v\r\n");
    std::string p = dir.In("r.ini");
    // A line break inside a value would start new lines in the file, here a whole new section. The
    // same holds for key and section names, so the write is refused, as it is for a null section.
    EXPECT_FALSE(plat::WritePrivateProfileString("S", "k", "v\r\n[Evil]\r\nx=1", p.c_str()));
    EXPECT_FALSE(plat::WritePrivateProfileString("S", "a\nb", "v", p.c_str()));
    EXPECT_FALSE(plat::WritePrivateProfileString("S]\n[T", "k", "v", p.c_str()));
    EXPECT_FALSE(plat::WritePrivateProfileString(nullptr, "k", "v", p.c_str()));
    // Refused writes must leave the file exactly as it was.
    EXPECT_EQ("[S]\r\nk=v\r\n", dir.Read("r.ini"));
}

TEST(ProfileWrite, FileThatCannotBeReadIsNotWrittenOver) {
    TempDir dir;
    // The link points to itself, so the name exists but opening it fails. Reading gives the
    // default as for a missing file, whereas writing has to tell the two cases apart.
    ASSERT_EQ(0, symlink("loop.ini", dir.Os("loop.ini").c_str()));  // there, but never readable
    std::string p = dir.In("loop.ini");
    EXPECT_EQ("d", plat::ReadProfileString("S", "k", "d", p.c_str()));
    EXPECT_FALSE(plat::WritePrivateProfileString("S", "k", "v", p.c_str()));
    struct stat st;
    // lstat looks at the link itself, where stat would follow the loop and fail. The entry must
    // still be a link and not a new file put in its place.
    ASSERT_EQ(0, lstat(dir.Os("loop.ini").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(ProfileWrite, DeletingFromMissingFileCreatesNothing) {
    TempDir dir;
    std::string p = dir.In("none.ini");
    // Deleting from a file that does not exist counts as success, since the key or section is
    // already absent.
    EXPECT_TRUE(plat::WritePrivateProfileString("S", nullptr, nullptr, p.c_str()));
    EXPECT_TRUE(plat::WritePrivateProfileString("S", "k", nullptr, p.c_str()));
    EXPECT_FALSE(dir.Exists("none.ini"));
}

TEST(ProfileWrite, ManyKeysRoundTrip) {
    TempDir dir;
    std::string p = dir.In("many.ini");
    // Each value names its place: Window3 with Key7 holds 307, so a key stored in the wrong
    // section is noticed. Key1 and Key10 to Key19 start alike, so names have to be compared over
    // their full length.
    for (int w = 0; w < 5; ++w)
        for (int k = 0; k < 20; ++k)
            ASSERT_TRUE(plat::WritePrivateProfileString(("Window" + std::to_string(w)).c_str(),
                                                        ("Key" + std::to_string(k)).c_str(),
                                                        std::to_string(w * 100 + k).c_str(), p.c_str()));
    // Read back under other spellings, with a default of -1 that no stored value equals.
    for (int w = 0; w < 5; ++w)
        for (int k = 0; k < 20; ++k)
            EXPECT_EQ(w * 100 + k, plat::GetPrivateProfileInt(("window" + std::to_string(w)).c_str(),
                                                              ("KEY" + std::to_string(k)).c_str(), -1,
                                                              p.c_str()));
    // Shows that later writes extended the existing sections and did not add a second one of the
    // same name.
    EXPECT_EQ(5u, plat::ReadProfileSectionNames(p.c_str()).size());
    EXPECT_EQ(20u, plat::ReadProfileSection("Window3", p.c_str()).size());
}

}  // namespace
