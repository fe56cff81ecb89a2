#include "model/detail.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Detail D(int rail, int start, int end, int limit = 0) { return Detail{rail, start, end, limit, 0, 0}; }

std::vector<int> AllOfRail(const DetailTable& t, int rail) {
    std::vector<int> found;
    for (int i = t.Find(rail, 0); i != 0; i = t.Find(rail, i)) found.push_back(i);
    return found;
}

}  // namespace

TEST(DetailTable, PutFindRemove) {
    DetailTable t(0);
    EXPECT_EQ(1, t.Capacity());
    EXPECT_EQ(0, t.Find(5, 0));
    t.Put(D(5, 0, 100, 45));
    EXPECT_EQ(1, t.Count());  // the first stretch goes to index 1
    EXPECT_EQ(45, t.At(1)->speedLimit);
    t.Put(D(7, 0, 50));
    t.Put(D(5, 100, 200, 60));
    t.Put(D(5, 200, 300, 80));
    EXPECT_EQ((std::vector<int>{1, 3, 4}), AllOfRail(t, 5));
    EXPECT_EQ(0, t.Find(5, 4));  // after the last match
    EXPECT_EQ(0, t.Find(9, 0));

    t.RemoveRecord(t.At(3));
    EXPECT_EQ(3, t.Count());
    EXPECT_EQ((std::vector<int>{1, 3}), AllOfRail(t, 5));
    EXPECT_EQ(80, t.At(3)->speedLimit);
    t.RemoveAt(3);  // the last one: only the count falls
    EXPECT_EQ(2, t.Count());
    EXPECT_EQ((std::vector<int>{1}), AllOfRail(t, 5));
    Detail outside{};
    t.RemoveRecord(&outside);  // not a record of the table
    EXPECT_EQ(2, t.Count());
    t.RemoveAt(1);
    t.RemoveAt(1);
    t.RemoveAt(1);  // empty stays empty
    EXPECT_EQ(0, t.Count());
    t.Put(D(3, 0, 1));
    EXPECT_EQ(1, t.Count());
    EXPECT_EQ(3, t.At(1)->rail);
    EXPECT_EQ(nullptr, t.At(-1));
}

TEST(DetailTable, GrowKeepsRecordZeroAndPutOfOwnRecord) {
    DetailTable t(1);
    t.At(0)->rail = 99;
    t.Put(D(4, 10, 20));
    t.Grow(6);
    EXPECT_EQ(7, t.Capacity());
    EXPECT_EQ(99, t.At(0)->rail);  // unlike the record tables, record 0 comes along
    EXPECT_EQ(20, t.At(1)->end);
    // Appending a copy of a record of the table itself while the table has to grow.
    for (int i = 0; i < 6; ++i) t.Put(*t.At(1));
    EXPECT_EQ(7, t.Count());
    EXPECT_EQ(20, t.At(7)->end);
}

TEST(DetailTable, AssignFromPairAndReadAsPair) {
    Detail src[3] = {D(0, 0, 0), D(2, 0, 5), D(3, 5, 9)};
    DetailTable t(0);
    t.Assign(PtrIntPair(src, 2));
    ASSERT_EQ(2, t.Count());
    EXPECT_EQ(9, t.At(2)->end);
    PtrIntPair p = t.AsPair();
    EXPECT_EQ(t.At(0), p.First());
    EXPECT_EQ(2, p.Second());
    // The table object itself begins with the pair's two words.
    const PtrIntPair* asPair = reinterpret_cast<const PtrIntPair*>(&t);
    EXPECT_EQ(2, asPair->Second());
    t.Assign(t.AsPair());  // onto itself
    EXPECT_EQ(2, t.Count());
    EXPECT_EQ(5, t.At(1)->end);
}

TEST(DetailTable, GlobalRecreate) {
    RecreateDetailTable(4);
    ASSERT_NE(nullptr, g_detailTable);
    g_detailTable->Put(D(1, 0, 1));
    RecreateDetailTable(0);
    EXPECT_EQ(0, g_detailTable->Count());
    DestroyDetailTable();
    EXPECT_EQ(nullptr, g_detailTable);
}
