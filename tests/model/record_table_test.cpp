#include "model/record_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A kind with an owned array, to see that growth and deletion keep exactly one owner.
struct Owning {
    int id;
    int* data;
};
int g_live = 0;
struct OwningOps {
    static void Init(Owning& r) {
        r.id = 0;
        r.data = nullptr;
    }
    static void Copy(Owning& d, const Owning& s) {
        d.id = s.id;
        if (s.data) {
            d.data = new int(*s.data);
            ++g_live;
        }
    }
    static void Release(Owning& r) {
        if (r.data) {
            delete r.data;
            --g_live;
            r.data = nullptr;
        }
    }
};
using T = model::TableOps<Owning, OwningOps>;

}  // namespace

TEST(RecordTable, AllocGrowFree) {
    Owning* base = nullptr;
    int cap = 0;
    T::Alloc(base, cap, 0);
    EXPECT_EQ(1, cap);
    T::Grow(base, cap, 3);
    ASSERT_EQ(4, cap);
    for (int i = 1; i <= 3; ++i) {
        base[i].id = i;
        base[i].data = new int(i * 10);
        ++g_live;
    }
    base[0].id = 99;
    T::Grow(base, cap, 2);  // below capacity: nothing changes
    EXPECT_EQ(4, cap);
    EXPECT_EQ(99, base[0].id);
    T::Grow(base, cap, 6);
    EXPECT_EQ(7, cap);
    EXPECT_EQ(0, base[0].id);  // record 0 is fresh after growth
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(i * 10, *base[i].data);
    EXPECT_EQ(nullptr, base[5].data);
    EXPECT_EQ(3, g_live);
    T::Free(base, cap);
    EXPECT_EQ(nullptr, base);
    EXPECT_EQ(0, g_live);
}

TEST(RecordTable, DeleteRenumbers) {
    Owning* base = nullptr;
    int cap = 0;
    T::Alloc(base, cap, 3);
    for (int i = 1; i <= 3; ++i) {
        base[i].id = i;
        base[i].data = new int(i);
        ++g_live;
    }
    int count = 3;
    std::vector<int> refs = {1, 2, 3, 0};
    auto renumber = [&](int from, int to) {
        for (int& r : refs)
            if (r == from) r = to;
    };
    T::DeleteAt(base, count, 1, renumber);
    EXPECT_EQ(2, count);
    EXPECT_EQ(2, base[1].id);
    EXPECT_EQ(3, base[2].id);
    EXPECT_EQ((std::vector<int>{1, 1, 2, 0}), refs);  // references to the deleted record are the caller's
    T::DeleteAt(base, count, 2, renumber);  // the last one only lowers the count
    EXPECT_EQ(1, count);
    T::Free(base, cap);
    EXPECT_EQ(0, g_live);
}
