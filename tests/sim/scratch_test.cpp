// The pool of working lists that the per-second walks keep between calls.
#include "sim/scratch.h"

#include <gtest/gtest.h>

namespace {

TEST(ScratchPool, ALeaseIsEmptyKeepsItsRoomAndANestedLeaseHasItsOwnList) {
    sim::ScratchPool<int> pool;
    const int* outerData = nullptr;
    {
        sim::ScratchPool<int>::Lease outer(pool);
        EXPECT_TRUE(outer->empty());
        outer->assign(100, 7);
        outerData = outer->data();
        {
            // Reached again while the outer call holds its list: another one.
            sim::ScratchPool<int>::Lease inner(pool);
            EXPECT_TRUE(inner->empty());
            inner->push_back(1);
            EXPECT_NE(outer->data(), inner->data());
            EXPECT_EQ(100u, outer->size());
            EXPECT_EQ(7, (*outer)[99]);
        }
        EXPECT_EQ(1u, pool.Idle());
    }
    EXPECT_EQ(2u, pool.Idle());
    // The list given back last comes first: emptied, its room kept, no new allocation.
    sim::ScratchPool<int>::Lease again(pool);
    EXPECT_TRUE(again->empty());
    EXPECT_GE(again->capacity(), 100u);
    EXPECT_EQ(outerData, again->data());
    EXPECT_EQ(1u, pool.Idle());
}

}  // namespace
