/*
 * Tests for TLiveContexts, a set of pointers to objects that count as live. add keeps insertion
 * order and ignores duplicates, find answers only for registered addresses and remove takes them
 * out. The second test reuses storage through placement new to check that liveness follows
 * registration and not the address alone.
 */
#include "platform/LiveContexts.h"

#include <gtest/gtest.h>

#include <new>

namespace {

struct TThing {
    // value lets the second test tell the two objects at one address apart.
    int value = 0;
};

TEST(LiveContexts, FindsOnlyWhatIsAddedAndNotRemoved)
{
    TLiveContexts<TThing> live;
    TThing a, b, stranger;
    live.add(&a);
    live.add(&b);
    live.add(&a);   // added once only
    EXPECT_EQ(live.find(&a), &a);
    EXPECT_EQ(live.find(&b), &b);
    EXPECT_EQ(live.find(&stranger), nullptr);
    EXPECT_EQ(live.find(nullptr), nullptr);
    EXPECT_EQ(live.all(), (std::vector<TThing*>{&a, &b}));

    live.remove(&a);
    EXPECT_EQ(live.find(&a), nullptr);
    EXPECT_EQ(live.find(&b), &b);
    live.remove(&stranger);   // not there: nothing changes
    EXPECT_EQ(live.all(), (std::vector<TThing*>{&b}));
}

TEST(LiveContexts, AnAddressReusedAfterRemovalIsNotLiveUntilAdded)
{
    TLiveContexts<TThing> live;
    alignas(TThing) unsigned char storage[sizeof(TThing)];
    // Placement new into fixed storage makes the second object reuse exactly this address.
    TThing* first = new (storage) TThing{1};
    live.add(first);
    live.remove(first);
    // Objects built with placement new need an explicit destructor call before the storage is
    // reused.
    first->~TThing();

    TThing* second = new (storage) TThing{2};   // same address, a new object
    // find is given the raw buffer address, so the lookup goes by address alone, and the removed
    // entry must stay gone.
    EXPECT_EQ(live.find(storage), nullptr);
    live.add(second);
    EXPECT_EQ(live.find(storage), second);
    EXPECT_EQ(live.find(storage)->value, 2);
    live.remove(second);
    second->~TThing();
}

} // namespace
