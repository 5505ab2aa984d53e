#include "transports/flasher_finder_mutex.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "platform/os/paths.h"
#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"
#include "tests/support/named_object_files.h"
#include "tests/support/other_process.h"

namespace vyrdax {
namespace {

using Counts = FlasherFinderMutex::Counts;
using Entry = FlasherFinderMutex::Entry;

Counts PublishedCounts() {
    return FlasherFinderMutex_Finder().GetCounts().value_or(Counts{9, 9});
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

// An update searches for its own device under its flasher, without a slot of its own, and one that an open
// starts has the open's search counted; but an open never starts under its own thread's flasher, whose
// device may be on its way into its bootloader.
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
        EXPECT_EQ(PublishedCounts(), (Counts{1, 1}));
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

// Another process may take every slot of the searches, as while an update flashes. A search then finds
// nothing, as beside a flasher, but the update's own searches for its device take no slot and go on.
TEST(FlasherFinderMutex, SlotsTakenByAnotherProcessKeepOutOnlyTheSearchesThatNeedOne) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 2 * os::NamedObject::kMostHolders) GTEST_SKIP() << "too few descriptors allowed";
    FlasherFinderMutex_Flasher flasher;
    ASSERT_TRUE(flasher.Lock());
    const test::OtherProcess squatter([] {
        rlimit raised{};
        getrlimit(RLIMIT_NOFILE, &raised);
        raised.rlim_cur = raised.rlim_max;
        setrlimit(RLIMIT_NOFILE, &raised);
        std::vector<std::unique_ptr<os::NamedObject>> slots;
        while (slots.size() < os::NamedObject::kMostHolders) {
            auto slot = os::NamedObject::Create("flasherFinderSharedMem.vyr.finders");
            if (!slot) std::abort();
            slots.push_back(std::move(slot));
        }
        return slots;
    });
    ASSERT_EQ(PublishedCounts(), (Counts{1, os::NamedObject::kMostHolders}));
    {
        FlasherFinderMutex_Finder own;
        FlasherFinderMutex_Finder nested;
        EXPECT_EQ(own.Search(), Entry::Entered);
        EXPECT_TRUE(nested.Lock());
        EXPECT_EQ(own.StillClear(), Entry::Entered);
        EXPECT_TRUE(nested.Unlock());
        EXPECT_TRUE(
            Elsewhere([](FlasherFinderMutex_Finder& other) { return other.Search() == Entry::Refused; }));
    }
    EXPECT_TRUE(flasher.Unlock());
    EXPECT_EQ(FlasherFinderMutex_Finder().Search(), Entry::Refused);
    EXPECT_TRUE(Elsewhere([](FlasherFinderMutex_Finder& other) { return other.Search() == Entry::Refused; }));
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

// A flasher waits for the searches under way when it came, not for those that come after it: threads that
// search in a loop, refused one search after another, hold no slot that it counts, so it enters once the
// search that it met has ended, within its second, and no slot is held while it flashes.
TEST(FlasherFinderMutex, SearchesRefusedOneAfterAnotherKeepNoFlasherWaiting) {
    // The flasher's second for the searches lasts until the one under way ends, however loaded the machine.
    test::FastClock patient(60s);
    patient.SetShortestTimeout(60s);
    FlasherFinderMutex_Finder under_way;
    ASSERT_EQ(under_way.Search(), Entry::Entered);
    std::array<std::atomic<int>, 3> refused{};
    std::vector<std::jthread> searchers;
    for (auto& count : refused) {
        searchers.emplace_back([&count](const std::stop_token& stop) {
            while (!stop.stop_requested())
                count += FlasherFinderMutex_Finder().Search() == Entry::Refused ? 1 : 0;
        });
    }
    std::promise<void> flashed;
    auto flashing = std::async(std::launch::async, [done = flashed.get_future()] {
        FlasherFinderMutex_Flasher flasher;
        const Entry entry = flasher.Take();
        done.wait();
        return entry;
    });
    // Once each searcher has been refused, each search that it starts comes after the flasher. One that
    // looked just before the flasher came may still take a slot, and gives way after its second look.
    EXPECT_TRUE(test::Eventually([&] {
        return PublishedCounts().flashers == 1 &&
               std::ranges::all_of(refused, [](const auto& count) { return count > 0; });
    }));
    under_way.Unlock();
    // While the flasher waits, and then holds the lock, the searches go on and are refused.
    uint32_t most_while_flashing = 0;
    for (int look = 0; look < 200; ++look)
        most_while_flashing = std::max(most_while_flashing, PublishedCounts().finders);
    flashed.set_value();
    searchers.clear();
    EXPECT_EQ(flashing.get(), Entry::Entered);
    EXPECT_EQ(most_while_flashing, 0u);
}

// A wait at the flasher lock ends at the caller's word also while the flasher waits for a search of another
// thread, which any process may keep: the word is asked while the flasher's hold is still up.
TEST(FlasherFinderMutex, AWaitForTheLockEndsAtOnceAlsoBehindASearch) {
    FlasherFinderMutex_Finder search;
    ASSERT_TRUE(search.Lock());
    std::optional<Counts> when_ended;
    int asked = 0;
    const auto ended = [&] {
        if (++asked == 2) when_ended = PublishedCounts();
        return asked >= 2;
    };
    auto waiting =
        std::async(std::launch::async, [&] { return FlasherFinderMutex_Flasher().Await(ended, [] {}); });
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    EXPECT_NE(waiting.get(), Entry::Entered);
    EXPECT_EQ(when_ended, (Counts{.flashers = 1, .finders = 1}));
    EXPECT_EQ(PublishedCounts(), (Counts{.flashers = 0, .finders = 1}));
}

// A search that waited before it began, as behind the other searches of its process, gives way to a flasher
// of another thread that came meanwhile and waits for it; not to its thread's own flasher, nor to one that
// came after another search of its thread, an open's, which that flasher waits for anyway.
TEST(FlasherFinderMutex, ASearchThatWaitedGivesWayToAFlasherThatCameMeanwhile) {
    // The flasher's second for the searches lasts until they end.
    test::FastClock patient(60s);
    patient.SetShortestTimeout(60s);
    enum class Beside { Nothing, AnOpensSearch, ItsOwnFlasher };
    for (const Beside beside : {Beside::Nothing, Beside::AnOpensSearch, Beside::ItsOwnFlasher}) {
        SCOPED_TRACE(static_cast<int>(beside));
        FlasherFinderMutex_Finder open;
        FlasherFinderMutex_Flasher own;
        if (beside == Beside::AnOpensSearch) {
            ASSERT_EQ(open.Search(), Entry::Entered);
        }
        if (beside == Beside::ItsOwnFlasher) {
            ASSERT_TRUE(own.Lock());
        }
        FlasherFinderMutex_Finder waited;
        ASSERT_EQ(waited.Search(), Entry::Entered);
        EXPECT_EQ(waited.StillClear(), Entry::Entered);
        if (beside == Beside::ItsOwnFlasher) continue;

        auto flashing = std::async(std::launch::async, [] { return FlasherFinderMutex_Flasher().Lock(); });
        ASSERT_TRUE(test::Eventually([] { return PublishedCounts().flashers == 1; }));
        EXPECT_EQ(waited.StillClear(), beside == Beside::Nothing ? Entry::Refused : Entry::Entered);
        waited.Unlock();
        open.Unlock();
        EXPECT_TRUE(flashing.get());
    }
}

// A flasher that comes in the midst of a search, after the search has taken its hold and before it looks for
// the flasher: the search sees the flasher and gives way, and the flasher, which counted the search, enters
// once it has. A search that looked first would enter beside the flasher.
TEST(FlasherFinderMutex, AFlasherThatComesInTheMidstOfASearchKeepsItOut) {
    // The flasher's second for the searches lasts until they end.
    test::FastClock patient(60s);
    patient.SetShortestTimeout(60s);
    // The flasher keeps what it took until the search has returned.
    static std::atomic<bool> searched = false;
    static std::future<Entry> flashing;
    SetSearchMeetingPoint([] {
        SetSearchMeetingPoint(nullptr);
        flashing = std::async(std::launch::async, [] {
            FlasherFinderMutex_Flasher flasher;
            const Entry entry = flasher.Take();
            searched.wait(false);
            return entry;
        });
        EXPECT_TRUE(test::Eventually([] { return PublishedCounts().flashers == 1; }));
    });
    FlasherFinderMutex_Finder search;
    EXPECT_EQ(search.Search(), Entry::Refused);
    SetSearchMeetingPoint(nullptr);
    search.Unlock();
    searched = true;
    searched.notify_all();
    ASSERT_TRUE(flashing.valid());
    EXPECT_EQ(flashing.get(), Entry::Entered);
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

// What another process may leave in the folder of named objects, or do there while the lock is held: none of
// it changes who holds what, and a flasher keeps every other flasher and search out.
TEST(FlasherFinderMutex, NothingInItsFolderChangesWhoHoldsIt) {
    const auto path = [](std::string_view name) {
        return os::NamedObjectFolder() + "/vyrdax." + std::string(name);
    };
    const auto link = [&](std::string_view name) { std::filesystem::create_symlink("/nowhere", path(name)); };
    const auto fifo = [&](std::string_view name) { ASSERT_EQ(mkfifo(path(name).c_str(), 0666), 0); };
    const auto folder = [&](std::string_view name) { std::filesystem::create_directory(path(name)); };
    const auto counts = [&](std::string_view name) { std::ofstream(path(name)) << std::string(8, '\xFF'); };
    constexpr std::string_view kBlock = "flasherFinderSharedMem.vyr";
    const struct {
        const char* name;
        std::function<void()> plant;
    } rows[] = {
        {"nothing", [] {}},
        {"a link at the block", [&] { link(kBlock); }},
        {"a FIFO at the block", [&] { fifo(kBlock); }},
        {"a folder at the block", [&] { folder(kBlock); }},
        {"a link at the block's mutex", [&] { link("Global\\mutexflasherFinderSharedMem.vyr"); }},
        {"counts that cannot be", [&] { counts(kBlock); }},
        {"a link at the flashers' holds", [&] { link("flasherFinderSharedMem.vyr.flashers"); }},
        {"a FIFO at the finders' holds", [&] { fifo("flasherFinderSharedMem.vyr.finders"); }},
    };
    for (const auto& [name, plant] : rows) {
        SCOPED_TRACE(name);
        plant();
        {
            FlasherFinderMutex_Finder finder;
            EXPECT_EQ(finder.Search(), Entry::Entered);
            EXPECT_EQ(finder.GetCounts(), (Counts{0, 1}));
        }
        FlasherFinderMutex_Flasher flashing;
        ASSERT_TRUE(flashing.Lock());
        // Every file of the folder removed while the flasher holds, and counts written in the block's place.
        test::RemoveNamedObjectFiles();
        counts(kBlock);
        EXPECT_EQ(flashing.GetCounts(), (Counts{1, 0}));
        EXPECT_TRUE(
            Elsewhere([](FlasherFinderMutex_Finder& other) { return other.Search() == Entry::Refused; }));
        EXPECT_FALSE(Elsewhere<FlasherFinderMutex_Flasher>(LockElsewhere));
        // Nor in a forked child, which keeps none of its parent's holds.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(FlasherFinderMutex_Flasher().Lock() ? 1 : 0);
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
        flashing.Unlock();
        EXPECT_TRUE(Elsewhere<FlasherFinderMutex_Flasher>(LockElsewhere));
        test::RemoveNamedObjectFiles();
    }
}

TEST(FlasherFinderMutex, AKilledHolderBlocksNobody) {
    ExpectDeathToFreeTheLock<FlasherFinderMutex_Flasher, FlasherFinderMutex_Finder>();
    ExpectDeathToFreeTheLock<FlasherFinderMutex_Finder, FlasherFinderMutex_Flasher>();
}

}  // namespace
}  // namespace vyrdax
