#include "transports/flasher_finder_mutex.h"

#include <gtest/gtest.h>

#include "tests/support/fast_clock.h"
#include "tests/support/other_process.h"

namespace vyrdax {
namespace {

using Counts = FlasherFinderMutex::Counts;

Counts PublishedCounts() {
    SharedMemoryBlock block;
    Counts counts{9, 9};
    EXPECT_TRUE(block.Open("flasherFinderSharedMem.vyr", 8) && block.Read(MutableBytesOf(counts), kForever));
    return counts;
}

TEST(FlasherFinderMutex, SearchesShareAndAFlasherExcludesEveryone) {
    const test::FastClock impatient(10ms);
    FlasherFinderMutex_Finder finder;
    FlasherFinderMutex_Flasher flasher;
    EXPECT_FALSE(finder.Unlock());
    {
        FlasherFinderMutex_Finder second;
        ASSERT_TRUE(finder.Lock() && second.Lock());
        EXPECT_FALSE(flasher.Lock());
        EXPECT_EQ(PublishedCounts(), (Counts{0, 2}));
    }
    EXPECT_EQ(PublishedCounts(), (Counts{0, 1}));
    EXPECT_TRUE(finder.Unlock());

    const Duration slept = impatient.Slept();
    ASSERT_TRUE(flasher.Lock());
    EXPECT_FALSE(finder.Lock());
    EXPECT_FALSE(FlasherFinderMutex_Flasher().Lock());
    EXPECT_EQ(impatient.Slept(), slept);
    EXPECT_EQ(PublishedCounts(), (Counts{1, 0}));
    EXPECT_TRUE(flasher.Unlock());
    EXPECT_TRUE(finder.Lock());
}

TEST(FlasherFinderMutex, AWaitingFlasherKeepsNewSearchesOutAndProceedsWhenTheOldOneEnds) {
    struct EndsTheSearch : Clock {
        Duration Limit(Duration) override { return 600s; }
        void Sleep(Duration) override {
            EXPECT_FALSE(FlasherFinderMutex_Finder().Lock());
            search.Unlock();
        }
        FlasherFinderMutex_Finder search;
    } clock;
    ASSERT_TRUE(clock.search.Lock());
    Clock* previous = ReplaceClock(&clock);
    EXPECT_TRUE(FlasherFinderMutex_Flasher().Lock());
    ReplaceClock(previous);
}

template <typename Dying, typename Survivor>
void ExpectDeathToFreeTheLock() {
    test::OtherProcess holder([] {
        auto lock = std::make_unique<Dying>();
        lock->Lock();
        return lock;
    });
    const test::FastClock impatient(10ms);
    Survivor survivor;
    EXPECT_FALSE(survivor.Lock());
    holder.Kill();
    EXPECT_TRUE(survivor.Lock());
}

TEST(FlasherFinderMutex, AKilledHolderBlocksNobody) {
    ExpectDeathToFreeTheLock<FlasherFinderMutex_Flasher, FlasherFinderMutex_Finder>();
    ExpectDeathToFreeTheLock<FlasherFinderMutex_Finder, FlasherFinderMutex_Flasher>();
}

}  // namespace
}  // namespace vyrdax
