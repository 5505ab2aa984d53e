#include "transports/update_line.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "platform/os/paths.h"
#include "tests/support/eventually.h"
#include "tests/support/named_object_files.h"

namespace vyrdax {
namespace {

using Kind = UpdateLinePlace::Kind;
using Result = UpdateLinePlace::Result;

constexpr std::string_view kLine = "flasherFinderSharedMem.vyr.line";

std::string PathOf(std::string_view name) {
    return os::NamedObjectFolder() + "/vyrdax." + std::string(name);
}

std::string PlaceName(uint64_t number, Kind kind = Kind::Update) {
    return std::string(kLine) + "." + std::to_string(number) + (kind == Kind::Search ? ".search" : "");
}

// A place on a thread of its own, held until it leaves.
class PlaceOnThread {
public:
    explicit PlaceOnThread(Kind kind) {
        thread_ = std::thread([this, kind] {
            UpdateLinePlace place(kind);
            // A leave ends the wait, as a close would.
            result_ = place.AwaitTurn(
                {.ended = [this] { return leave_.load(); }, .waiting = [this] { waited_ = true; }});
            done_ = true;
            leave_.wait(false);
        });
    }
    ~PlaceOnThread() { Leave(); }

    // What its wait came to, and whether it waited for a place ahead on the way.
    std::pair<Result, bool> Outcome() {
        EXPECT_TRUE(test::Eventually([&] { return done_.load(); }));
        return {result_.load(), waited_.load()};
    }
    bool Waits() {
        return test::Eventually([&] { return waited_ || done_; }) && waited_ && !done_;
    }
    bool HasTurn() { return Outcome().first == Result::Turn; }
    bool Done() const { return done_; }
    std::thread::id Id() const { return thread_.get_id(); }
    void Leave() {
        leave_ = true;
        leave_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<Result> result_ = Result::Ended;
    std::atomic<bool> waited_ = false;
    std::atomic<bool> done_ = false;
    std::atomic<bool> leave_ = false;
    std::thread thread_;
};

const std::pair kAtOnce(Result::Turn, false);
const std::pair kLeftOut(Result::Unordered, false);

// A clock whose time moves only when the test moves it. Of one thread, it counts the sleeps: in the line's
// wait, each follows a look.
class StillClock : public Clock {
public:
    StillClock() : previous_(ReplaceClock(this)) {}
    ~StillClock() override { ReplaceClock(previous_); }
    StillClock(const StillClock&) = delete;
    StillClock& operator=(const StillClock&) = delete;

    TimePoint Now() override { return start_ + Duration(moved_.load()); }
    void Sleep(Duration) override {
        if (std::this_thread::get_id() == watched_.load()) ++sleeps_;
        std::this_thread::sleep_for(1ms);
    }

    void Move(Duration by) { moved_ += by.count(); }
    void Watch(std::thread::id thread) { watched_ = thread; }
    // Returns once the watched thread has looked at the line, and judged its wait, wholly after this call
    // began, or once `ended` holds.
    template <typename Ended>
    bool AwaitLook(Ended&& ended) {
        // The sleep under way, or the one that follows a look under way, may be the next one counted.
        const uint64_t after = sleeps_ + 2;
        return test::Eventually([&] { return sleeps_ >= after || ended(); });
    }

private:
    const TimePoint start_ = std::chrono::steady_clock::now();
    std::atomic<Duration::rep> moved_ = 0;
    std::atomic<std::thread::id> watched_{};
    std::atomic<uint64_t> sleeps_ = 0;
    Clock* previous_;
};

TEST(UpdateLine, SearchesRunSideBySideButNobodyOvertakesAnUpdate) {
    PlaceOnThread first_search(Kind::Search);
    ASSERT_EQ(first_search.Outcome(), kAtOnce);
    // While the first still holds its place.
    PlaceOnThread second_search(Kind::Search);
    EXPECT_EQ(second_search.Outcome(), kAtOnce);

    PlaceOnThread update(Kind::Update);
    EXPECT_TRUE(update.Waits());
    // Behind a waiting update, a search waits too.
    PlaceOnThread third_search(Kind::Search);
    EXPECT_TRUE(third_search.Waits());

    first_search.Leave();
    second_search.Leave();
    EXPECT_TRUE(update.HasTurn());
    EXPECT_TRUE(third_search.Waits());
    update.Leave();
    EXPECT_TRUE(third_search.HasTurn());
}

// firmware.h: an update gives up only when the place at the head of the line holds the machine for longer
// than 30 minutes, and each place that comes to the head is allowed that anew. Behind two places that each
// hold it for almost that long, a waiter waits for both, and gives up once the second has held it longer.
TEST(UpdateLine, EachPlaceThatComesToTheHeadIsAllowedTheWholeBound) {
    constexpr auto kBound = 30min;
    StillClock clock;
    PlaceOnThread first(Kind::Update);
    ASSERT_EQ(first.Outcome(), kAtOnce);
    PlaceOnThread second(Kind::Update);
    ASSERT_TRUE(second.Waits());
    PlaceOnThread last(Kind::Update);
    ASSERT_TRUE(last.Waits());
    // Before the places leave, a day passes: a wait that a bound too long kept going ends, and the test with
    // it.
    struct DayOnExit {
        StillClock& clock;
        ~DayOnExit() { clock.Move(24h); }
    } const day_on_exit{clock};
    clock.Watch(last.Id());
    const auto looked = [&] { return clock.AwaitLook([&] { return last.Done(); }); };

    clock.Move(kBound - 1s);
    ASSERT_TRUE(looked());
    EXPECT_FALSE(last.Done());
    first.Leave();
    ASSERT_TRUE(second.HasTurn());
    ASSERT_TRUE(looked());  // now behind the second
    clock.Move(kBound - 1s);
    ASSERT_TRUE(looked());
    EXPECT_FALSE(last.Done());
    clock.Move(2s);
    EXPECT_EQ(last.Outcome(), std::pair(Result::Overdue, true));
}

struct Counters {
    uint64_t next = 0;
    uint64_t first = 0;
};
// The counters, then a bit for each number that a joiner passed over.
constexpr size_t kBlockSize = sizeof(Counters) + UpdateLinePlace::kMostPlaces / 8;

// What another process may leave in the line's folder before two updates join the line.
TEST(UpdateLine, StandsUpToWhatIsPlantedInItsFolder) {
    constexpr uint64_t kLast = ~uint64_t{0};
    const struct {
        const char* name;
        std::optional<Counters> counters;
        std::function<void()> plant;
        bool left_out;
    } rows[] = {
        {"the first counter past the next", Counters{.next = 5, .first = 1000}, nullptr, false},
        {"counters about to wrap", Counters{.next = kLast, .first = kLast}, nullptr, false},
        {"counters far apart", Counters{.next = 1'000'000, .first = 0}, nullptr, false},
        {"a link at the next place's name", std::nullopt,
         [] { std::filesystem::create_symlink("/nowhere", PathOf(PlaceName(0))); }, false},
        {"a FIFO at the next place's name", std::nullopt,
         [] { ASSERT_EQ(mkfifo(PathOf(PlaceName(0)).c_str(), 0666), 0); }, false},
        {"a folder at the next place's name", std::nullopt,
         [] { std::filesystem::create_directory(PathOf(PlaceName(0))); }, false},
        {"a link at the line's block", std::nullopt,
         [] { std::filesystem::create_symlink("/nowhere", PathOf(kLine)); }, true},
        {"a FIFO at the line's block", std::nullopt,
         [] { ASSERT_EQ(mkfifo(PathOf(kLine).c_str(), 0666), 0); }, true},
        {"a link at the mutex of the line's block", std::nullopt,
         [] { std::filesystem::create_symlink("/nowhere", PathOf("Global\\mutex" + std::string(kLine))); },
         false},
    };
    for (const auto& [name, counters, plant, left_out] : rows) {
        SCOPED_TRACE(name);
        SharedMemoryBlock block;
        if (counters) {
            ASSERT_TRUE(block.Create(kLine, kBlockSize));
            ASSERT_TRUE(block.Write(BytesOf(*counters), kForever));
        }
        if (plant) plant();

        PlaceOnThread first(Kind::Update);
        EXPECT_EQ(first.Outcome(), left_out ? kLeftOut : kAtOnce);
        PlaceOnThread second(Kind::Update);
        if (left_out) {
            EXPECT_EQ(second.Outcome(), kLeftOut);
        } else {
            EXPECT_TRUE(second.Waits());
            first.Leave();
            EXPECT_TRUE(second.HasTurn());
        }
        if (counters) {
            // Mended under the block's lock, for all who come later.
            Counters now;
            ASSERT_TRUE(block.Read(MutableBytesOf(now), kForever));
            EXPECT_LE(now.next - now.first, 1024u);
        }
        first.Leave();
        second.Leave();
        block.Close();
        test::RemoveNamedObjectFiles();
    }
}

// Every file of the folder removed while a place holds the machine: the joiner that makes the block anew
// cannot tell that place's number from one that another process took ahead of time, and passes over it. The
// flasher lock still keeps the two apart; the places of the new block keep their order.
TEST(UpdateLine, APlaceOfARemovedBlockCostsTheOrderAlone) {
    PlaceOnThread first(Kind::Update);
    ASSERT_EQ(first.Outcome(), kAtOnce);
    test::RemoveNamedObjectFiles();
    PlaceOnThread second(Kind::Update);
    EXPECT_EQ(second.Outcome(), kAtOnce);
    PlaceOnThread third(Kind::Update);
    EXPECT_TRUE(third.Waits());
    PlaceOnThread search(Kind::Search);
    EXPECT_TRUE(search.Waits());
    second.Leave();
    EXPECT_TRUE(third.HasTurn());
    EXPECT_TRUE(search.Waits());
    third.Leave();
    EXPECT_TRUE(search.HasTurn());
}

// A name of the line that another process took ahead of time, of either kind, at the front of the line or
// behind a place: the joiner that finds it held passes over its number, and so does every place after it.
TEST(UpdateLine, ANumberTakenAheadOfTimeIsPassedOverByEveryone) {
    for (const Kind taken : {Kind::Update, Kind::Search}) {
        SCOPED_TRACE(taken == Kind::Update ? "an update's name" : "a search's name");
        {
            const auto ahead_of_time = os::NamedHold::Take(PlaceName(0, taken));
            ASSERT_NE(ahead_of_time, nullptr);
            PlaceOnThread alone(Kind::Update);
            EXPECT_EQ(alone.Outcome(), kAtOnce);
        }
        for (const Kind joiner : {Kind::Update, Kind::Search}) {
            SCOPED_TRACE(joiner == Kind::Update ? "an update joins" : "a search joins");
            PlaceOnThread front(Kind::Update);
            ASSERT_EQ(front.Outcome(), kAtOnce);
            const auto ahead_of_time = os::NamedHold::Take(PlaceName(1, taken));
            ASSERT_NE(ahead_of_time, nullptr);
            PlaceOnThread behind(joiner);
            EXPECT_TRUE(behind.Waits());
            PlaceOnThread last(Kind::Update);
            EXPECT_TRUE(last.Waits());
            front.Leave();
            EXPECT_TRUE(behind.HasTurn());
            behind.Leave();
            EXPECT_TRUE(last.HasTurn());
        }
    }
}

// A process short of descriptors, with none to as many as a join uses free, never has its turn beside a place
// that it cannot look at: it is told at once that it cannot look or that it is left out, or it sees the
// place and waits.
TEST(UpdateLine, AProcessThatCannotLookIsToldSoAtOnce) {
    UpdateLinePlace ahead;
    ASSERT_EQ(ahead.AwaitTurn({}), Result::Turn);
    for (int free = 0; free <= 8; ++free) {
        SCOPED_TRACE(free);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!test::LimitFreeDescriptors(free)) _exit(3);
            UpdateLinePlace place;
            const auto started = std::chrono::steady_clock::now();
            const Result result = place.AwaitTurn({.waiting = [] { _exit(0); }});
            if (std::chrono::steady_clock::now() - started > 5s) _exit(4);
            _exit(result == Result::Blind || result == Result::Unordered ? 0 : 2);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// The block's lock kept by a process that does not run: a join's wait for it ends at the caller's word, and
// a leave does not wait for it at all. Either would otherwise wait the 10 s that a join allows the block.
TEST(UpdateLine, NeitherAnEndedJoinNorALeaveWaitsForTheBlock) {
    PlaceOnThread joined(Kind::Update);
    ASSERT_EQ(joined.Outcome(), kAtOnce);
    SharedMemoryBlock block;
    ASSERT_TRUE(block.Create(kLine, kBlockSize) && block.Lock(kForever));

    // A join waits for the block's lock, or, as the block is made, for its gate: both may be kept by a
    // process that does not run.
    const auto a_close_ends_the_join = [] {
        std::atomic<bool> closed = false;
        std::atomic<bool> asked = false;
        auto joining = std::async(std::launch::async, [&] {
            UpdateLinePlace place;
            return place.AwaitTurn({.ended = [&] {
                asked = true;
                return closed.load();
            }});
        });
        EXPECT_TRUE(test::Eventually([&] { return asked.load(); }));
        closed = true;
        EXPECT_EQ(joining.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(joining.get(), Result::Ended);
    };
    {
        SCOPED_TRACE("the block's lock");
        a_close_ends_the_join();
    }
    {
        SCOPED_TRACE("the block's gate");
        const auto gate = os::NamedObject::HoldGate(kLine);
        ASSERT_NE(gate, nullptr);
        a_close_ends_the_join();
    }

    auto leaving = std::async(std::launch::async, [&] { joined.Leave(); });
    EXPECT_EQ(leaving.wait_for(5s), std::future_status::ready);
    block.Unlock();
}

// However far apart the counters, the first look is bounded, and the wait ends at the caller's word.
TEST(UpdateLine, AWaitEndsAtOnceHoweverFarApartTheCounters) {
    SharedMemoryBlock block;
    ASSERT_TRUE(block.Create(kLine, kBlockSize));
    constexpr uint64_t kFar = 2'000'000'000;
    ASSERT_TRUE(block.Write(BytesOf(Counters{.next = kFar, .first = 0}), kForever));
    PlaceOnThread ahead(Kind::Update);
    ASSERT_EQ(ahead.Outcome(), kAtOnce);
    ASSERT_TRUE(block.Write(BytesOf(Counters{.next = kFar + 1, .first = 0}), kForever));
    UpdateLinePlace place;
    int asked = 0;
    EXPECT_EQ(place.AwaitTurn({.ended = [&] { return ++asked == 2; }}), Result::Ended);
}

}  // namespace
}  // namespace vyrdax
