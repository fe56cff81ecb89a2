/*
 * Checks three small helpers against tables of cases: counting the characters of double-byte text,
 * searching such text without matching half of a character, and finding the index of the smallest
 * int in a range. The loops stream the text or the label of a row, so a failure names the row it
 * came from.
 */
#include <gtest/gtest.h>

#include <climits>

#include "model/index_of_min.h"
#include "model/sjis_text.h"

TEST(SjisCharCount, Table) {
    struct Case {
        const char* text;
        int count;
    };
    const Case cases[] = {
        {"", 0},
        {"ab", 2},
        {"表a", 2},
        {"表示ソ", 3},
        {"ｱｲ", 2},          // half-width katakana are single bytes
        {"\x95", 1},        // a lead byte just before the end counts once
        {"a\x95", 2},
        {"ア\\", 2},        // trail 'A' then a real backslash
    };
    for (const Case& c : cases) EXPECT_EQ(c.count, SjisCharCount(c.text)) << c.text;
    EXPECT_EQ(0, SjisCharCount(nullptr));
}

TEST(FindSubstring, Table) {
    struct Case {
        const char* what;
        const char* text;
        const char* needle;
        int pos;
    };
    // Positions are byte offsets, not character counts: in 本線1番 the first two characters take four
    // bytes, so 1番 is found at 4. A miss gives -1.
    const Case cases[] = {
        {"empty needle", "本線", "", 0},
        {"empty needle in empty text", "", "", 0},
        {"needle longer than text", "本", "本線", -1},
        {"at the start", "本線1番", "本線", 0},
        {"byte position after double-byte", "本線1番", "1番", 4},
        {"absent", "本線", "支線", -1},
        {"backslash inside 表 is not a backslash", "表示", "\\", -1},
        {"real backslash after ソ", "ソ\\x", "\\", 2},
        {"letter A inside ア is not a letter", "ア", "A", -1},
        {"letter found after a trail A", "アA", "A", 2},
        {"needle that would start on a trail byte", "\x83\x41\x41", "\x41\x41", -1},
        {"ascii", "abcabc", "ca", 2},
        {"case matters", "ABC", "abc", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.pos, FindSubstring(c.text, c.needle)) << c.what;
}

TEST(IndexOfMin, Table) {
    const int a[] = {5, 2, 2, 9, -1, INT_MAX};
    // A search that starts from INT_MAX and compares strictly would meet nothing smaller here; the
    // expected answer is still first.
    const int allMax[] = {INT_MAX, INT_MAX, INT_MAX};
    struct Case {
        const char* what;
        // last is exclusive: {2, 4} looks at the values 2 and 9 and gives 2, an index into the
        // whole array.
        int first, last;
        const int* values;
        int index;
    };
    const Case cases[] = {
        {"lowest on ties", 0, 3, a, 1},
        {"whole range", 0, 6, a, 4},
        {"sub-range", 2, 4, a, 2},
        {"empty range", 3, 3, a, 3},
        {"reversed range", 4, 1, a, 4},
        {"every value the maximum", 0, 3, allMax, 0},
        {"maximum only at the end", 5, 6, a, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(c.index, IndexOfMin(c.first, c.last, c.values)) << c.what;
}
