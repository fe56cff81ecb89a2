/*
 * Checks the CP932 text helpers: conversion to and from UTF-8 and UTF-16, character search,
 * case-blind comparison, and copying into fixed buffers. In CP932 the second byte of a two-byte
 * character can equal an ASCII letter or a backslash, so code that looks at single bytes mistakes
 * half a character for a real one. Most cases are tables built around such characters, with
 * offsets, sizes and lengths counted in bytes. The expected bytes hold only when plain literals
 * are compiled as CP932.
 */
#include "platform/text/cp932.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Literals in the program are CP932 (the sources are compiled so); u8 literals stay UTF-8.
const char kA[] = "ア";      // 0x83 0x41: trail byte is 'A'
// Differs from kA only in the trail byte, 0x41 against 0x61, so folding case byte by byte would
// make the two characters equal.
const char kDi[] = "ヂ";     // 0x83 0x61: trail byte is 'a'
const char kSe[] = "セ";     // 0x83 0x5A: 'Z'
const char kHo[] = "ホ";     // 0x83 0x7A: 'z'
// A byte-wise path search would take the second half of this character for a separator.
const char kHyo[] = "表";    // 0x95 0x5C: trail byte is '\'

TEST(Cp932, LeadBytes) {
    EXPECT_TRUE(plat::IsLeadByte(static_cast<unsigned char>(kHyo[0])));
    // These byte checks also guard the build: with literals in another encoding they fail here
    // first, and the tables below would mean nothing.
    EXPECT_EQ(0x5C, static_cast<unsigned char>(kHyo[1]));
    EXPECT_EQ(0x41, static_cast<unsigned char>(kA[1]));
    EXPECT_EQ(0x61, static_cast<unsigned char>(kDi[1]));
    EXPECT_FALSE(plat::IsLeadByte('A'));
    EXPECT_FALSE(plat::IsLeadByte(0xA6));  // half-width katakana is one byte
    // 0x80 and 0xFD lie just outside the lead byte ranges, 0x81 to 0x9F and 0xE0 to 0xFC.
    EXPECT_FALSE(plat::IsLeadByte(0x80));
    EXPECT_FALSE(plat::IsLeadByte(0xFD));
}

struct RoundTrip {
    const char* cp932;
    const char* utf8;
};

TEST(Cp932, ConvertsBothWays) {
    // Several of these characters end in byte 0x5C, others are half-width katakana of one byte,
    // and some are vendor extensions such as circled digits.
    const RoundTrip cases[] = {
        {"", u8""},
        {"abc\\def~", u8"abc\\def~"},
        {"表示", u8"表示"},
        {"ソフト十能予", u8"ソフト十能予"},
        {"アヂセホ", u8"アヂセホ"},
        {"ﾃｽﾄ", u8"ﾃｽﾄ"},
        {"①Ⅰ㈱", u8"①Ⅰ㈱"},
        {"ヴェルモラ鉄道池袋線／２系統ダイヤ.kqb", u8"ヴェルモラ鉄道池袋線／２系統ダイヤ.kqb"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(c.utf8, plat::Cp932ToUtf8(c.cp932));
        EXPECT_EQ(c.cp932, plat::Utf8ToCp932(c.utf8));
        // Starts with other text so that the empty case, too, proves that the result is written on
        // success.
        std::string exact = "unchanged";
        EXPECT_TRUE(plat::Utf8ToCp932Exact(c.utf8, &exact));
        EXPECT_EQ(c.cp932, exact);
        EXPECT_TRUE(plat::CanEncodeCp932(c.utf8));
        EXPECT_TRUE(plat::IsValidCp932(c.cp932));
        std::u16string u16 = plat::Cp932ToUtf16(c.cp932);
        EXPECT_EQ(c.cp932, plat::Utf16ToCp932(u16));
    }
    // Two two-byte characters and one single byte, five bytes in all, become three UTF-16 units.
    EXPECT_EQ(u"表ソa", plat::Cp932ToUtf16("表ソa"));
}

TEST(Cp932, BadBytesBecomeReplacements) {
    const std::string kRep = u8"\uFFFD";
    // Each bad byte gives one replacement. A lead byte before a non-trail byte consumes only
    // itself, so the space after it survives, while an unmapped but well-formed pair is consumed
    // whole.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"\x80", kRep},
        {"a\xA0" "b", "a" + kRep + "b"},
        {"\xFD\xFE\xFF", kRep + kRep + kRep},
        {std::string("ab") + kHyo[0], "ab" + kRep},          // dangling lead byte at the end
        {std::string(1, kHyo[0]) + " x", kRep + " x"},       // lead byte before a non-trail byte
        {std::string("\x85\x40") + "z", kRep + "z"},         // unmapped pair: one replacement
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, plat::Cp932ToUtf8(c.in));
        EXPECT_FALSE(plat::IsValidCp932(c.in));
        // The exact conversion reports failure and leaves the caller's string as it was, with no
        // partial result.
        std::string untouched = "keep";
        EXPECT_FALSE(plat::Cp932ToUtf8Exact(c.in, &untouched));
        EXPECT_EQ("keep", untouched);
    }
    EXPECT_EQ(u"a\uFFFD", plat::Cp932ToUtf16(std::string("a") + kHyo[0]));
}

TEST(Cp932, TextCp932CannotHold) {
    // One question mark stands for each character that cannot be held, not for each of its UTF-8
    // bytes: the four-byte emoji gives a single one.
    const struct {
        const char* utf8;
        const char* lossy;
    } cases[] = {
        {u8"a😀b", "a?b"},
        {u8"Größe", "Gr??e"},
        {"\xC3", "?"},              // cut UTF-8 sequence
        {"a\xE3\x81" "b", "a?b"},   // broken sequence in the middle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(c.lossy, plat::Utf8ToCp932(c.utf8));
        EXPECT_FALSE(plat::CanEncodeCp932(c.utf8));
    }
    // The emoji is a surrogate pair in UTF-16, and the pair as a whole becomes one question mark.
    EXPECT_EQ("a?", plat::Utf16ToCp932(u"a\U0001F600"));
    EXPECT_EQ("?", plat::Utf16ToCp932(std::u16string(1, char16_t(0xD800))));  // lone surrogate
}

// Text counts as encodable only if converting it back gives the same text; a character that merely
// maps to something similar is refused.
TEST(Cp932, OneWayMappingsAreNotExact) {
    // The converter turns the yen sign into 0x5C; in a name that would become a separator.
    std::string out = "keep";
    EXPECT_FALSE(plat::Utf8ToCp932Exact(u8"a¥b", &out));
    EXPECT_EQ("keep", out);
    EXPECT_FALSE(plat::CanEncodeCp932(u8"¥"));
    EXPECT_FALSE(plat::CanEncodeCp932(u8"\u2212"));  // minus sign comes back as a full-width hyphen
}

TEST(Cp932, FindCharSkipsTrailBytes) {
    // In the fourth case the backslashes are at 1 and 3, and the 0x5C at offset 5 is the second
    // half of 表, so the last match is 3.
    const struct {
        std::string text;
        char c;
        int first, last;  // offsets, -1 when absent
    } cases[] = {
        {"表", '\\', -1, -1},
        {"ソ十能予", '\\', -1, -1},
        {"a\\表", '\\', 1, 1},
        {"a\\b\\表示", '\\', 1, 3},
        {"表\\", '\\', 2, 2},
        {"ア", 'A', -1, -1},
        {"アA", 'A', 2, 2},
        {"", '\\', -1, -1},
        {std::string("x") + kHyo[0], '\\', -1, -1},  // dangling lead byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* s = c.text.c_str();
        const char* f = plat::FindChar(s, c.c);
        const char* l = plat::FindLastChar(s, c.c);
        EXPECT_EQ(c.first, f ? f - s : -1);
        EXPECT_EQ(c.last, l ? l - s : -1);
    }
    char buf[] = "dir\\表";
    // The byte at offset 5 is also 0x5C but belongs to 表; the separator is at offset 3.
    EXPECT_EQ(buf + 3, plat::FindLastBackslash(buf));
}

TEST(Cp932, StripTrailingBackslash) {
    // Looking at the last byte alone is not enough: 表 ends in 0x5C too, and cutting it would leave
    // a dangling lead byte.
    const struct {
        const char* in;
        const char* out;
        bool removed;
    } cases[] = {
        {"dir\\", "dir", true},
        {"dir\\\\", "dir\\", true},   // one only
        {"表", "表", false},
        {"ソ", "ソ", false},
        {"表\\", "表", true},
        {"\\", "", true},
        {"", "", false},
        {"abc", "abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        char buf[32];
        std::strcpy(buf, c.in);
        EXPECT_EQ(c.removed, plat::StripTrailingBackslash(buf));
        EXPECT_STREQ(c.out, buf);
        std::string s = c.in;
        // The overload for std::string must agree with the one that edits a buffer in place.
        EXPECT_EQ(c.removed, plat::StripTrailingBackslash(s));
        EXPECT_EQ(c.out, s);
        EXPECT_EQ(c.removed, plat::EndsWithBackslash(c.in));
    }
}

TEST(Cp932, CompareNoCaseFoldsOnlySingleByteLetters) {
    // The bracket case depends on the direction of folding: 0x5B sorts before 'a' (0x61) but would
    // sort after 'A' (0x41).
    const struct {
        std::string a, b;
        int sign;
    } cases[] = {
        {"ABC", "abc", 0},
        {"KQB", "kqb", 0},
        {".Kqb", ".kQB", 0},
        {kA, kDi, -1},             // 0x83 0x41 vs 0x83 0x61: never equal
        {kSe, kHo, -1},
        {std::string("x") + kA, std::string("X") + kA, 0},
        {"表示", "表示", 0},
        {"abc", "abd", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"[", "a", -1},            // folding to lower case, as the Windows routine does
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        int r = plat::CompareNoCase(c.a.c_str(), c.b.c_str());
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1. Swapping the
        // arguments must then give the opposite sign.
        EXPECT_EQ(c.sign, (r > 0) - (r < 0));
        int back = plat::CompareNoCase(c.b.c_str(), c.a.c_str());
        EXPECT_EQ(-c.sign, (back > 0) - (back < 0));
    }
}

TEST(Cp932, CompareNoCaseN) {
    EXPECT_EQ(0, plat::CompareNoCaseN("abcX", "ABCy", 3));
    EXPECT_NE(0, plat::CompareNoCaseN("abcX", "ABCy", 4));
    EXPECT_EQ(0, plat::CompareNoCaseN("file:\\a", "FILE:", 5));
    std::string a = std::string(kA) + "b", d = std::string(kDi) + "b";
    // The limit counts bytes. Two bytes take in the differing trail bytes, where one byte stops at
    // the lead byte they share.
    EXPECT_NE(0, plat::CompareNoCaseN(a.c_str(), d.c_str(), 2));
    EXPECT_EQ(0, plat::CompareNoCaseN(a.c_str(), d.c_str(), 1));  // only the shared lead byte
    // A limit beyond the end of both strings is allowed; the comparison stops at the terminator.
    EXPECT_EQ(0, plat::CompareNoCaseN("ab", "ab", 10));
    EXPECT_EQ(0, plat::CompareNoCaseN("x", "y", 0));
}

TEST(Cp932, FindNoCaseMatchesOnCharacterBoundaries) {
    // Offsets are in bytes, so ABC after two two-byte characters is at 4. In 0x83 0x41 0x41 the
    // letter A is found at 2, and AA is not found, since its first byte would be a trail byte.
    const struct {
        std::string text, needle;
        size_t at;
    } cases[] = {
        {"表示ABC", "abc", 4},
        {"ＡＢ.KQB", ".kqb", 4},
        {std::string(kA) + "A", "A", 2},      // not the trail byte of ア
        {std::string(kA) + "A", "AA", std::string::npos},
        {"表", "\\", std::string::npos},
        {kDi, kA, std::string::npos},
        {"abc", "", 0},
        {"ab", "abc", std::string::npos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.needle);
        EXPECT_EQ(c.at, plat::FindNoCase(c.text, c.needle));
    }
}

TEST(Cp932, CaseChangeLeavesTrailBytes) {
    // The trail byte of kA looks like an upper-case letter and that of kDi like a lower-case one,
    // so each direction of the change has one character it could damage.
    std::string s = std::string("ABC") + kA + kDi + "xyz";
    plat::ToLowerAscii(s);
    EXPECT_EQ(std::string("abc") + kA + kDi + "xyz", s);
    plat::ToUpperAscii(s);
    EXPECT_EQ(std::string("ABC") + kA + kDi + "XYZ", s);
}

TEST(Cp932, CharCount) {
    EXPECT_EQ(2u, plat::CharCount("ab"));
    EXPECT_EQ(2u, plat::CharCount("表a"));
    // Four bytes but three characters: the half-width katakana is one byte and 表 is two.
    EXPECT_EQ(3u, plat::CharCount("ｱ表a"));
    EXPECT_EQ(2u, plat::CharCount((std::string("a") + kHyo[0]).c_str()));  // dangling lead: one
    EXPECT_EQ(0u, plat::CharCount(""));
}

TEST(Cp932, CopyTextCutsOnCharacterBoundary) {
    // size counts the terminator, so a size of 4 leaves room for three bytes of text. A null
    // source gives an empty string.
    const struct {
        const char* src;
        size_t size;
        const char* out;
    } cases[] = {
        {"abc", 4, "abc"},
        {"abc", 3, "ab"},
        {"a表", 3, "a"},        // 表 would need bytes 1 and 2, only byte 1 is free
        {"a表", 4, "a表"},
        {"表表", 4, "表"},
        {"表表", 5, "表表"},
        {"ｱｲｳ", 3, "ｱｲ"},       // half-width katakana are single bytes
        {"表", 2, ""},
        {"abc", 1, ""},
        {nullptr, 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src ? c.src : "(null)");
        char buf[16];
        // The filler makes any write past the given size visible.
        std::memset(buf, 'Z', sizeof buf);
        size_t n = plat::CopyText(buf, c.size, c.src);
        EXPECT_STREQ(c.out, buf);
        EXPECT_EQ(std::strlen(c.out), n);
        for (size_t i = c.size; i < sizeof buf; ++i) EXPECT_EQ('Z', buf[i]) << i;  // no overrun
        if (c.src) {
            // TruncateLength takes the bytes free for text, without the terminator, and must come
            // to the same cut.
            EXPECT_EQ(std::strlen(c.out), plat::TruncateLength(c.src, c.size - 1));
        }
    }
    char untouched[2] = {'Z', 'Z'};
    // With a size of 0 there is no room even for a terminator, so nothing is written.
    EXPECT_EQ(0u, plat::CopyText(untouched, 0, "abc"));
    EXPECT_EQ('Z', untouched[0]);

    char fixed[5];
    // This overload takes the size from the array. Four bytes are free, a and 表 use three, and 示
    // would need two more.
    EXPECT_EQ(3u, plat::CopyText(fixed, "a表示"));
    EXPECT_STREQ("a表", fixed);
}

TEST(Cp932, AppendAndFormatCutOnCharacterBoundary) {
    char buf[6] = "ab";
    // The result is the whole length of the text, not the part added. After ab表 one byte is left,
    // too little for 示 but enough for the x below.
    EXPECT_EQ(4u, plat::AppendText(buf, sizeof buf, "表示"));
    EXPECT_STREQ("ab表", buf);
    EXPECT_EQ(5u, plat::AppendText(buf, sizeof buf, "xyz"));
    EXPECT_STREQ("ab表x", buf);

    char unterminated[4] = {'a', 'b', kHyo[0], kHyo[1]};
    // An unterminated buffer is first cut to a whole character, then appended to.
    EXPECT_EQ(3u, plat::AppendText(unterminated, sizeof unterminated, "cd"));
    EXPECT_STREQ("abc", unterminated);

    char f[5];
    // The full text would be five bytes with four free, so the digit is dropped and both
    // characters stay whole.
    EXPECT_EQ(4u, plat::FormatText(f, sizeof f, "%s%d", "表示", 1));
    EXPECT_STREQ("表示", f);
    char g[4];
    // Three bytes are free; the third would hold only half of 示, so the text ends after two.
    EXPECT_EQ(2u, plat::FormatText(g, sizeof g, "%s", "表示"));
    EXPECT_STREQ("表", g);
    EXPECT_EQ("7:05", plat::Format("%d:%02d", 7, 5));
}

}  // namespace
