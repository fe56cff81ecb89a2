// The signal-set table: how the filler builds runs from rows, what it refuses, and lookups that
// never leave the table.
#include <gtest/gtest.h>

#include "model/series.h"
#include "model/signal_set.h"

namespace {

class SignalSets : public ::testing::Test {
protected:
    void SetUp() override { ResetSignalSets(); }
    void TearDown() override { ResetSignalSets(); }
};

TEST_F(SignalSets, ResetLeavesOnlyTheFixedWhite) {
    SignalSetFiller f;
    f.Begin();
    ASSERT_EQ(f.Row(1, 0, 0, 1, 2, 3, "x", "x.bmp"), SignalSetFiller::kStored);
    ResetSignalSets();
    EXPECT_EQ(g_signalColourCount, 0);
    EXPECT_EQ(g_signalImageCount, 0);
    EXPECT_EQ(g_signalColours[0].red, 255);
    EXPECT_EQ(g_signalColours[0].green, 255);
    EXPECT_EQ(g_signalColours[0].blue, 255);
    EXPECT_EQ(g_signalColours[1].red, 0);
    EXPECT_STREQ(g_signalImages[1].name, "");
    EXPECT_EQ(g_signalSetTable[1][0].colour, 0);
}

// Entries above a run's lowest speed carry the colour and image that stood before the run was
// made; only the lowest entry carries the run's own.
TEST_F(SignalSets, OnlyTheLowestEntryOfARunCarriesItsColourAndImage) {
    SignalSetFiller f;
    f.Begin();
    ASSERT_EQ(f.Row(2, 60, 1023, 0, 255, 0, "進行", "g.bmp"), SignalSetFiller::kStored);
    ASSERT_EQ(f.Row(2, 0, 60, 255, 0, 0, "停止", "r.bmp"), SignalSetFiller::kStored);
    const SignalSetEntry top = g_signalSetTable[2][1023];
    EXPECT_EQ(top.aspect, 60);
    EXPECT_EQ(top.aspectBehind, 1023);
    EXPECT_EQ(top.colour, 0);
    EXPECT_EQ(top.image, 0);
    EXPECT_EQ(g_signalSetTable[2][60].colour, 1);
    EXPECT_EQ(g_signalSetTable[2][60].image, 1);
    EXPECT_EQ(g_signalSetTable[2][59].colour, 1);  // the run below starts with the one before
    EXPECT_EQ(g_signalSetTable[2][0].colour, 2);
    EXPECT_EQ(g_signalSetTable[2][0].image, 2);
    // The lookups read the run's lowest entry.
    EXPECT_EQ(SignalColourAt(2, 1000).green, 255);
    EXPECT_EQ(SignalImageAt(2, 30), 2);
    EXPECT_STREQ(g_signalImages[2].file, "r.bmp");
    EXPECT_EQ(f.LargestSet(), 2);
    EXPECT_EQ(f.PreviousLowest(), 0);
}

TEST_F(SignalSets, FixedImagesAreUsedInsteadOfNewOnes) {
    SignalSetFiller f;
    f.Begin();
    ASSERT_EQ(f.Row(1, 75, 1023, 0, 255, 0, "", "", 5), SignalSetFiller::kStored);
    ASSERT_EQ(f.Row(1, 0, 75, 255, 0, 0, "", "", 1), SignalSetFiller::kStored);
    EXPECT_EQ(g_signalSetTable[1][75].image, 5);
    EXPECT_EQ(g_signalSetTable[1][74].image, 5);
    EXPECT_EQ(g_signalSetTable[1][0].image, 1);
    EXPECT_EQ(g_signalImageCount, 5);  // the largest used
    EXPECT_EQ(g_signalColourCount, 2);
    EXPECT_EQ(f.Row(1, 0, 0, 0, 0, 0, "", "", kSignalImageMax), SignalSetFiller::kAboveBound);
    EXPECT_EQ(f.Row(3, 0, 0, 0, 0, 0, "", "", kSignalImageMax), SignalSetFiller::kNoImageRoom);
}

TEST_F(SignalSets, RowsThatWouldLeaveTheTableAreRefused) {
    SignalSetFiller f;
    f.Begin();
    EXPECT_EQ(f.Row(0, 10, 0, 0, 0, 0, "", ""), SignalSetFiller::kBadSet);
    EXPECT_EQ(f.Row(kSignalSetMax, 10, 0, 0, 0, 0, "", ""), SignalSetFiller::kBadSet);
    EXPECT_EQ(f.Row(1, -1, 0, 0, 0, 0, "", ""), SignalSetFiller::kBadSpeed);
    EXPECT_EQ(f.Row(1, 1024, 0, 0, 0, 0, "", ""), SignalSetFiller::kAboveBound);
    EXPECT_EQ(g_signalColourCount, 0);
    for (int i = 1; i < kSignalColourMax; ++i)
        ASSERT_EQ(f.Row(1 + i % 30, 0, 0, i, 0, 0, "", ""), SignalSetFiller::kStored) << i;
    EXPECT_EQ(f.Row(31, 0, 0, 0, 0, 0, "", ""), SignalSetFiller::kNoColourRoom);
    EXPECT_EQ(g_signalColourCount, kSignalColourMax - 1);
}

TEST_F(SignalSets, RunsAreVisitedFromTheTopDown) {
    SignalSetFiller f;
    f.Begin();
    f.Row(4, 100, 1023, 1, 1, 1, "a", "a");
    f.Row(4, 40, 100, 2, 2, 2, "b", "b");
    f.Row(4, 0, 40, 3, 3, 3, "c", "c");
    std::vector<int> lowest, behind, colour;
    ForEachSignalRun(4, [&](const SignalRun& r) {
        lowest.push_back(r.lowest);
        behind.push_back(r.behind);
        colour.push_back(r.colour);
    });
    EXPECT_EQ(lowest, (std::vector<int>{100, 40, 0}));
    EXPECT_EQ(behind, (std::vector<int>{1023, 100, 40}));
    EXPECT_EQ(colour, (std::vector<int>{1, 2, 3}));
    // A colour index that names no entry is read as entry 0.
    g_signalSetTable[4][40].colour = 5000;
    EXPECT_EQ(SignalColourAt(4, 50).red, 255);
}

}  // namespace
