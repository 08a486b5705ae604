#include <gtest/gtest.h>

#include "misc/util.h"
#include "misc/vector.h"

TEST(Vector, GrowsTenSlotsAtATime) {
    Vector<void*> v;
    for (int i = 0; i < 25; ++i) v.push(reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
    EXPECT_EQ(v.size(), 25);
    EXPECT_EQ(v.capacity(), 30);
    EXPECT_EQ(v[24], reinterpret_cast<void*>(25));
}
