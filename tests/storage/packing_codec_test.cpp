// In-memory nibble codec: the byte forms the packed files must have.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "storage/packing.h"

namespace {

std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
}

std::string Hex(const std::string& s) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

struct PackCase {
    const char* what;
    std::string text;
    std::string packed;
};

TEST(NibbleCodec, PacksToTheStoredByteForms) {
    const std::vector<PackCase> cases = {
        {"letters, escaped with and without a pending nibble", "abc", Bytes({0xE6, 0x1E, 0x62, 0xE6, 0x3F})},
        {"digits, comma and line break", "12,3\n", Bytes({0x12, 0xA3, 0xDF})},
        {"empty text", "", Bytes({0xFF})},
        {"one digit leaves the end code in the low nibble", "7", Bytes({0x7F})},
        {"minus and space", "- ", Bytes({0xBC, 0xFF})},
        {"a CR standing alone is a literal", "\r\n", Bytes({0xE0, 0xDD, 0xFF})},
        {"hash and equals are literals", "#=", Bytes({0xE2, 0x3E, 0x3D, 0xFF})},
        // 表 in CP932 is 95 5C: both bytes escaped, the trail byte behind a pending nibble.
        {"a double-byte character", "1表", Bytes({0x1E, 0x95, 0xE5, 0xCF})},
        {"byte 0xFF is a literal, not an end", "\xFF", Bytes({0xEF, 0xFF})},
        {"byte 0x00 is a literal", std::string(1, '\0'), Bytes({0xE0, 0x0F})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(storage::PackNibbles(c.text)), Hex(c.packed)) << c.what;
        EXPECT_EQ(storage::UnpackNibbles(c.packed), c.text) << c.what;
    }
}

struct UnpackCase {
    const char* what;
    std::string packed;
    std::string text;
};

TEST(NibbleCodec, UnpackStopsAtEndCodeOrEndOfInput) {
    const std::vector<UnpackCase> cases = {
        {"single end byte", Bytes({0xFF}), ""},
        {"empty input", "", ""},
        {"end code in the high nibble ignores the rest", Bytes({0xF1, 0x23}), ""},
        {"bytes after the end code are ignored", Bytes({0x12, 0xFF, 0x34, 0x56}), "12"},
        {"end code in the low nibble", Bytes({0x1F, 0x99}), "1"},
        {"no end code: decodes to the last byte", Bytes({0x12, 0x34}), "1234"},
        {"escape in the high nibble cut off", Bytes({0x12, 0xE6}), "12"},
        {"escape in the low nibble cut off", Bytes({0x1E}), "1"},
        {"escape of an end-looking byte", Bytes({0xEF, 0xF1, 0xFF}), "\xFF" "1"},
        {"escaped line feed is a line break like code 13", Bytes({0xE0, 0xAD, 0xFF}), "\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(storage::UnpackNibbles(c.packed), c.text) << c.what;
}

// Packing then unpacking gives the text back for every byte value in every nibble position,
// and repacking an unpacked stream gives the same bytes.
TEST(NibbleCodec, RoundTripsEveryByteInBothNibblePositions) {
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> any(0, 255), plain(0, 13), len(0, 300);
    const char plainChars[] = "0123456789,- \n";
    for (int round = 0; round < 400; ++round) {
        std::string text;
        int n = len(gen);
        for (int i = 0; i < n; ++i) {
            // Mostly table characters, so escapes land behind and before pending nibbles.
            if (gen() % 3) text.push_back(plainChars[plain(gen)]);
            else text.push_back(static_cast<char>(any(gen)));
        }
        std::string packed = storage::PackNibbles(text);
        ASSERT_EQ(storage::UnpackNibbles(packed), text) << "round " << round;
        ASSERT_EQ(storage::PackNibbles(storage::UnpackNibbles(packed)), packed) << "round " << round;
    }
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(storage::UnpackNibbles(storage::PackNibbles(all)), all);
    EXPECT_EQ(storage::UnpackNibbles(storage::PackNibbles("5" + all)), "5" + all);
}

TEST(NibbleCodec, SizeOfPlainAndEscapedTexts) {
    // A CSV row of numbers packs to half its size plus the end byte; a letter costs 1.5 bytes.
    std::string row = "  12,  -3, 4567,\n";
    EXPECT_EQ(storage::PackNibbles(row).size(), (row.size() + 1 + 1) / 2);
    EXPECT_EQ(storage::PackNibbles(std::string(10, 'x')).size(), 15u + 1u);
}

}  // namespace
