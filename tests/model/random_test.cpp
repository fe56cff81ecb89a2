/*
 * Tests the random helpers in both states of g_useRandom: switched off they return fixed middle
 * values, switched on they draw from the seeded generator. The fixture saves and restores that
 * global, so each test can set it freely. Sampled bounds are checked after a fixed seed, which
 * makes every run see the same draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "model/random.h"

namespace {

// Runs a test body with randomness on or off and restores the switch.
class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = g_useRandom; }
    void TearDown() override { g_useRandom = saved_; }
    int saved_ = 1;
};

}  // namespace

TEST_F(RandomTest, MiddleValuesWithoutRandomness) {
    // This has to come before the table, whose initializers already call the helpers.
    g_useRandom = 0;
    struct Case {
        const char* what;
        int got;
        int expected;
    };
    // Below halves its argument: 7 / 2 is 3. Spread adds the given percentage to that half, so 600
    // at 50 is 300 + 300. For the large value, 2000000000 * 50 would not fit in 32 bits if
    // multiplied first.
    const Case cases[] = {
        {"below 7", RandomBelow(7), 3},
        {"below 1", RandomBelow(1), 0},
        {"below -7 truncates", RandomBelow(-7), -3},
        {"between 1 3 5", RandomBetween(1, 3, 5), 3},
        {"between ignores the ends", RandomBetween(100, -4, -50), -4},
        {"spread 600 50", RandomSpread(600, 50), 600},
        {"spread 3600 50", RandomSpread(3600, 50), 3600},
        {"spread of an odd value", RandomSpread(7, 50), 6},  // 3 + 7 / 2
        {"spread of a large value", RandomSpread(2000000000, 50), 2000000000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
}

TEST_F(RandomTest, GeneratorRangeAndSeed) {
    model::SeedRandom(12345);
    std::vector<int> first;
    // Each bound starts at the opposite end, so the draws themselves must reach 0 and 32767.
    int lo = 32767, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        int r = model::RandomDraw();
        if (i < 20) first.push_back(r);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_EQ(0, lo);
    EXPECT_EQ(32767, hi);
    model::SeedRandom(12345);
    for (int v : first) EXPECT_EQ(v, model::RandomDraw());  // a seed repeats the run
    model::SeedRandom(54321);
    int same = 0;
    for (int v : first) same += v == model::RandomDraw();
    // Different seeds may still agree at some positions by chance, so up to four matches in 20 are
    // accepted.
    EXPECT_LT(same, 5);
}

TEST_F(RandomTest, RangesOfTheHelpers) {
    g_useRandom = 1;
    model::SeedRandom(7);
    std::map<int, int> below;
    int spreadLo = 1 << 30, spreadHi = -1;
    int betweenLo = 1 << 30, betweenHi = -1, nearMiddle = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        int r = RandomBelow(7);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 7);
        ++below[r];
        // The result is 300 plus a value below 600, hence 300 to 899 and never 900.
        int s = RandomSpread(600, 50);
        ASSERT_GE(s, 300);
        ASSERT_LE(s, 899);
        spreadLo = std::min(spreadLo, s);
        spreadHi = std::max(spreadHi, s);
        int b = RandomBetween(1, 3, 5);
        ASSERT_GE(b, 1);
        ASSERT_LE(b, 5);
        betweenLo = std::min(betweenLo, b);
        betweenHi = std::max(betweenHi, b);
        int w = RandomBetween(0, 1000, 2000);
        ASSERT_GE(w, 0);
        ASSERT_LE(w, 2000);
        nearMiddle += (w > 500 && w < 1500);
    }
    EXPECT_EQ(7u, below.size());  // every value occurs
    // Each of the seven values is expected 14285 times, give or take 2000.
    for (auto& kv : below) EXPECT_NEAR(n / 7, kv.second, n / 50) << kv.first;
    EXPECT_LE(spreadLo, 305);
    EXPECT_GE(spreadHi, 894);
    EXPECT_LE(betweenLo, 2);
    EXPECT_GE(betweenHi, 4);
    // f * f with f uniform: |offset| < half the span for f < sqrt(0.5), about 71 % of the draws.
    EXPECT_NEAR(0.707, nearMiddle / static_cast<double>(n), 0.02);

    // The largest draw stays below n even for large n.
    for (int big : {1, 2, 1000, 1 << 20, 2147483647}) {
        for (int i = 0; i < 2000; ++i) {
            int r = RandomBelow(big);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, big);
        }
    }
    // Zero is the exception to the rule that the result is below n, so a caller using it as an
    // index must rule out an empty range first.
    EXPECT_EQ(0, RandomBelow(0));
}
