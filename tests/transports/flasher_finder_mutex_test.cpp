#include "transports/flasher_finder_mutex.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/support/fast_clock.h"
#include "tests/support/other_process.h"

namespace vyrdax {
namespace {

using Counts = FlasherFinderMutex::Counts;
using Entry = FlasherFinderMutex::Entry;

Counts PublishedCounts() {
    SharedMemoryBlock block;
    Counts counts{9, 9};
    EXPECT_TRUE(block.Open("flasherFinderSharedMem.vyr", 8) && block.Read(MutableBytesOf(counts), kForever));
    return counts;
}

// Runs `lock` with a lock object of its own on another thread.
template <typename Lock = FlasherFinderMutex_Finder, typename Use>
bool Elsewhere(Use use) {
    return std::async(std::launch::async,
                      [&] {
                          Lock lock;
                          return use(lock);
                      })
        .get();
}

bool LockElsewhere(FlasherFinderMutex& lock) {
    return lock.Lock();
}

TEST(FlasherFinderMutex, SearchesShareAndAFlasherExcludesEveryoneElse) {
    const test::FastClock impatient(10ms);
    FlasherFinderMutex_Finder finder;
    FlasherFinderMutex_Flasher flasher;
    EXPECT_FALSE(finder.Unlock());
    {
        FlasherFinderMutex_Finder second;
        ASSERT_TRUE(finder.Lock() && second.Lock());
        EXPECT_FALSE(Elsewhere<FlasherFinderMutex_Flasher>(LockElsewhere));
        EXPECT_EQ(PublishedCounts(), (Counts{0, 2}));
    }
    EXPECT_EQ(PublishedCounts(), (Counts{0, 1}));
    EXPECT_TRUE(finder.Unlock());

    const Duration slept = impatient.Slept();
    ASSERT_TRUE(flasher.Lock());
    EXPECT_FALSE(Elsewhere(LockElsewhere));
    EXPECT_FALSE(FlasherFinderMutex_Flasher().Lock());
    EXPECT_EQ(impatient.Slept(), slept);
    EXPECT_EQ(FlasherFinderMutex_Finder().Search(), Entry::Entered);
    EXPECT_TRUE(
        Elsewhere([](FlasherFinderMutex_Finder& search) { return search.Search() == Entry::Refused; }));
    // An open waits for a flasher outside the line of updates, within its bound.
    EXPECT_TRUE(Elsewhere(
        [](FlasherFinderMutex_Finder& opening) { return opening.LockForOpen() == Entry::Refused; }));
    EXPECT_EQ(PublishedCounts(), (Counts{1, 0}));
    EXPECT_TRUE(flasher.Unlock());
    EXPECT_TRUE(Elsewhere(LockElsewhere));
}

// An update searches for its own device under its flasher, and one that an open starts has the open's
// search counted; but an open never starts under its own thread's flasher, whose device may be on its way
// into its bootloader.
TEST(FlasherFinderMutex, AThreadIsNotKeptOutByWhatItHoldsButAnOpenIsByItsOwnUpdate) {
    const test::FastClock impatient(10ms);
    {
        FlasherFinderMutex_Finder opening;
        FlasherFinderMutex_Flasher flasher;
        ASSERT_EQ(opening.LockForOpen(), Entry::Entered);
        EXPECT_TRUE(flasher.Lock());
        EXPECT_EQ(impatient.Slept(), Duration(0));
        FlasherFinderMutex_Finder search;
        EXPECT_TRUE(search.Lock());
        EXPECT_EQ(PublishedCounts(), (Counts{1, 2}));
        EXPECT_EQ(FlasherFinderMutex_Finder().LockForOpen(), Entry::Refused);
        EXPECT_EQ(impatient.Slept(), Duration(0));
    }
    // What the thread held went with the objects, so another process's flasher keeps it out.
    const test::OtherProcess updater([] {
        auto lock = std::make_unique<FlasherFinderMutex_Flasher>();
        lock->Lock();
        return lock;
    });
    EXPECT_FALSE(FlasherFinderMutex_Finder().Lock());
}

TEST(FlasherFinderMutex, AnOpenWaitsForTheFlasherToLeave) {
    test::OtherProcess updater([] {
        auto lock = std::make_unique<FlasherFinderMutex_Flasher>();
        lock->Lock();
        return lock;
    });
    struct EndsTheUpdate : Clock {
        explicit EndsTheUpdate(test::OtherProcess& holder) : updater(holder) {}
        Duration Limit(Duration) override { return 600s; }
        void Sleep(Duration) override {
            ++sleeps;
            updater.Kill();
        }
        test::OtherProcess& updater;
        int sleeps = 0;
    } clock(updater);
    Clock* previous = ReplaceClock(&clock);
    FlasherFinderMutex_Finder opening;
    EXPECT_EQ(opening.LockForOpen(), Entry::Entered);
    ReplaceClock(previous);
    EXPECT_EQ(clock.sleeps, 1);
    EXPECT_EQ(PublishedCounts(), (Counts{0, 1}));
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

// A holder that never lets go of the block, as a forked child can keep a dead parent's, costs a bounded wait,
// and a search or an open then fails rather than finds nothing.
TEST(FlasherFinderMutex, ABlockThatStaysLockedFailsTheLockInsteadOfHangingIt) {
    const test::FastClock impatient(10ms);
    std::promise<void> held;
    std::promise<void> release;
    std::jthread holder([&] {
        SharedMemoryBlock block;
        ASSERT_TRUE(block.Create("flasherFinderSharedMem.vyr", sizeof(Counts)) && block.Lock(kForever));
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    auto locked = std::async(std::launch::async, [] {
        return std::pair(FlasherFinderMutex_Finder().Search(), FlasherFinderMutex_Finder().LockForOpen());
    });
    const bool ended = locked.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(ended) << "the lock waits for ever for the block";
    EXPECT_EQ(locked.get(), std::pair(Entry::Unavailable, Entry::Unavailable));
}

TEST(FlasherFinderMutex, AKilledHolderBlocksNobody) {
    ExpectDeathToFreeTheLock<FlasherFinderMutex_Flasher, FlasherFinderMutex_Finder>();
    ExpectDeathToFreeTheLock<FlasherFinderMutex_Finder, FlasherFinderMutex_Flasher>();
}

}  // namespace
}  // namespace vyrdax
