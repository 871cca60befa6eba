/*
 * Tests that TPinArray keeps its elements in order as it moves between inline room for two and the
 * heap, and that copies, moves and assignments from vectors and lists give the expected contents.
 */
#include "circuit/PinArray.h"

#include <gtest/gtest.h>

namespace {

TEST(PinArray, GrowsOntoTheHeapAndBackKeepingElements)
{
    TPinArray<int, 2> a;
    EXPECT_TRUE(a.empty());
    a.push_back(1);
    a.push_back(2);
    a.push_back(3);   // leaves the inline room
    a.push_back(4);
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 4}));
    // Growing fills the new slots with the given value; shrinking to one goes back inline and
    // keeps the first element.
    a.resize(6, 9);
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 4, 9, 9}));
    a.resize(1);      // back inline
    EXPECT_EQ(a, (std::vector<int>{1}));
    a.resize(3, 7);
    EXPECT_EQ(a, (std::vector<int>{1, 7, 7}));
    a.resize(2);
    a.resize(3);      // new elements are value-initialised, not stale
    EXPECT_EQ(a, (std::vector<int>{1, 7, 0}));
    a.clear();
    EXPECT_EQ(a.size(), 0u);
}

TEST(PinArray, CopiesMovesAndAssignsFromVectors)
{
    TPinArray<int, 2> big = std::vector<int>{5, 6, 7};
    TPinArray<int, 2> small = {8};
    TPinArray<int, 2> c = big;
    EXPECT_EQ(c, big);
    c = small;
    EXPECT_EQ(c, (std::vector<int>{8}));
    TPinArray<int, 2> m = std::move(big);
    EXPECT_EQ(m, (std::vector<int>{5, 6, 7}));
    // The moved-from array is left empty.
    EXPECT_TRUE(big.empty());
    m = std::move(small);
    EXPECT_EQ(m, (std::vector<int>{8}));
    m.assign(4, 1);
    EXPECT_EQ(m.toVector(), (std::vector<int>{1, 1, 1, 1}));
    m = {};
    EXPECT_TRUE(m.empty());
}

} // namespace
