#include "model/record_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/dia_type.h"
#include "model/dmode.h"
#include "model/series.h"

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

namespace {

// A kind whose owned list follows its record on growth and deletion instead of being copied.
struct Listed {
    int id;
    int* list;
};
int g_copies = 0;
struct ListedOps {
    static void Init(Listed& r) {
        r.id = 0;
        r.list = nullptr;
    }
    static void Copy(Listed& d, const Listed& s) {
        ++g_copies;
        d.id = s.id;
        d.list = s.list ? new int(*s.list) : nullptr;
    }
    static void Move(Listed& d, Listed& s) {
        d.id = s.id;
        d.list = s.list;
        s.list = nullptr;
    }
    static void Release(Listed& r) {
        delete r.list;
        r.list = nullptr;
    }
};
using L = model::TableOps<Listed, ListedOps>;

struct Plain {
    int a;
    char name[8];
};
using P = model::TableOps<Plain, model::PlainOps<Plain>>;

}  // namespace

TEST(RecordTable, MoveKindKeepsItsArraysOnGrowthAndDeletion) {
    Listed* base = nullptr;
    int cap = 0;
    L::Alloc(base, cap, 3);
    int* lists[4] = {};
    for (int i = 1; i <= 3; ++i) {
        base[i].id = i;
        base[i].list = lists[i] = new int(i * 100);
    }
    g_copies = 0;
    L::Grow(base, cap, 5);
    EXPECT_EQ(0, g_copies);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(lists[i], base[i].list);  // the same arrays, moved
    int count = 3;
    L::DeleteAt(base, count, 2);
    EXPECT_EQ(0, g_copies);
    EXPECT_EQ(2, count);
    EXPECT_EQ(lists[3], base[2].list);
    EXPECT_EQ(nullptr, base[3].list);  // the old last record is empty again
    L::Free(base, cap);
}

TEST(RecordTable, EdgeSizes) {
    struct Case {
        const char* what;
        int allocated;  // -1: not allocated
        int grow;
        int capacity;
    };
    const Case cases[] = {
        {"growing a table that is not allocated allocates it", -1, 4, 5},
        {"growing to the current size changes nothing", 4, 4, 5},
        {"growing below the capacity changes nothing", 4, 1, 5},
        {"a negative size still leaves record 0", -1, -3, 1},
        {"growing by one", 4, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plain* base = nullptr;
        int cap = 0;
        if (c.allocated >= 0) P::Alloc(base, cap, c.allocated);
        P::Grow(base, cap, c.grow);
        ASSERT_NE(nullptr, base);
        EXPECT_EQ(c.capacity, cap);
        base[cap - 1].a = 1;  // the whole capacity is usable
        P::Free(base, cap);
    }
    Plain* base = nullptr;
    int cap = 0;
    P::Alloc(base, cap, -5);
    EXPECT_EQ(1, cap);
    P::Free(base, cap);
}

TEST(RecordTable, AllocReplacesAndKeepsCount) {
    Owning* base = nullptr;
    int cap = 0;
    T::Alloc(base, cap, 2);
    base[1].data = new int(5);
    ++g_live;
    int count = 2;
    T::Alloc(base, cap, 7);  // the old table and its arrays go
    EXPECT_EQ(0, g_live);
    EXPECT_EQ(8, cap);
    EXPECT_EQ(2, count);
    for (int i = 0; i < cap; ++i) EXPECT_EQ(nullptr, base[i].data);
    T::Free(base, cap);
    EXPECT_EQ(8, cap);  // free keeps count and capacity; the base is what tells
    T::Free(base, cap);  // freeing twice is harmless
}

TEST(RecordTable, DeleteCases) {
    struct Case {
        const char* what;
        int count;
        int at;
        std::vector<int> ids;   // live ids afterwards
        std::vector<int> refs;  // references {0, 1, 2, 3, 4} afterwards
        bool vacatedCleared;    // the record at the old count is empty afterwards
    };
    const Case cases[] = {
        {"first of four", 4, 1, {2, 3, 4}, {0, 1, 1, 2, 3}, true},
        {"middle", 4, 2, {1, 3, 4}, {0, 1, 2, 2, 3}, true},
        {"first of three", 3, 1, {2, 3}, {0, 1, 1, 2, 4}, true},
        {"last only lowers the count", 4, 4, {1, 2, 3}, {0, 1, 2, 3, 4}, false},
        {"beyond the count only lowers it", 4, 9, {1, 2, 3}, {0, 1, 2, 3, 4}, false},
        {"the only record", 1, 1, {}, {0, 1, 2, 3, 4}, false},
        {"empty table stays empty", 0, 1, {}, {0, 1, 2, 3, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plain* base = nullptr;
        int cap = 0;
        P::Alloc(base, cap, 4);
        for (int i = 1; i <= 4; ++i) base[i].a = i;
        int count = c.count;
        std::vector<int> refs = {0, 1, 2, 3, 4};
        std::vector<std::pair<int, int>> calls;
        P::DeleteAt(base, count, c.at, [&](int from, int to) {
            calls.emplace_back(from, to);
            for (int& r : refs)
                if (r == from) r = to;
        });
        ASSERT_EQ(static_cast<int>(c.ids.size()), count);
        for (int i = 1; i <= count; ++i) EXPECT_EQ(c.ids[static_cast<std::size_t>(i - 1)], base[i].a);
        EXPECT_EQ(c.refs, refs);
        for (auto& call : calls) EXPECT_EQ(call.first - 1, call.second);  // always one step down
        if (c.count > 0) {
            EXPECT_EQ(c.vacatedCleared ? 0 : c.count, base[c.count].a);
        }
        P::Free(base, cap);
    }
}

TEST(RecordTable, PtrIntPair) {
    int table[3] = {7, 8, 9};
    PtrIntPair p(table, 2);  // a table as (records, count)
    EXPECT_EQ(static_cast<void*>(table), p.First());
    EXPECT_EQ(2, p.Second());
    PtrIntPair none;
    EXPECT_EQ(nullptr, none.First());
    EXPECT_EQ(0, none.Second());
    EXPECT_EQ(2 * sizeof(void*), sizeof(PtrIntPair));  // two words, no hidden table pointer
}

// A live record is 1..count of an allocated table; the capacity past the count is no record.
TEST(RecordTable, LiveIndex) {
    Owning* base = nullptr;
    int capacity = 0;
    T::Alloc(base, capacity, 5);
    const int count = 3;
    struct Case {
        int i;
        bool live;
    };
    const Case cases[] = {{-1, false}, {0, false}, {1, true}, {3, true}, {4, false}, {5, false}, {6, false}};
    for (const Case& c : cases) EXPECT_EQ(c.live, model::IsLiveIndex(base, count, c.i)) << c.i;
    EXPECT_FALSE(model::IsLiveIndex(base, 0, 1));  // an empty table
    T::Free(base, capacity);
    EXPECT_FALSE(model::IsLiveIndex(base, count, 1));  // a freed one keeps its count
}

// The fixed tables are numbered 1..count as the heap ones are; a count past the array (a damaged
// file) still names no record outside it.
TEST(RecordTable, FixedTablesLiveIndex) {
    struct Table {
        const char* name;
        int* count;
        int records;  // the array's size, record 0 included
        bool (*live)(int);
    } const tables[] = {
        {"series", &g_seriesCount, kSeriesMax, &IsSeriesIndex},
        {"dia pattern", &g_dPatternCount, kDPatternSlots, &IsDPatternIndex},
        {"display target", &g_dModeCount, kDModeMax + 1, &IsLiveDModeIndex},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        const int saved = *t.count;
        *t.count = 3;
        for (int i : {-1, 0, 4, t.records}) EXPECT_FALSE(t.live(i)) << i;
        for (int i : {1, 3}) EXPECT_TRUE(t.live(i)) << i;
        *t.count = 0;
        EXPECT_FALSE(t.live(1));
        *t.count = t.records + 5;
        EXPECT_TRUE(t.live(t.records - 1));
        EXPECT_FALSE(t.live(t.records));
        *t.count = saved;
    }
    // A display target's slot is one whether or not a target is in it.
    const int saved = g_dModeCount;
    g_dModeCount = 0;
    EXPECT_TRUE(IsDModeIndex(kDModeMax));
    EXPECT_FALSE(IsLiveDModeIndex(kDModeMax));
    g_dModeCount = saved;
}
