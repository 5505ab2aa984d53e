// What UpdateTurns lets each update do, in every order in which updates and the host's closes can meet.
#include "driver/update/update_turns.h"

#include <gmock/gmock.h>

#include <atomic>
#include <future>

#include "firmware/display/update_callbacks.h"
#include "tests/support/eventually.h"

namespace vyrdax::test {
namespace {

using namespace std::chrono_literals;

// Whether another thread is granted a turn.
std::future<bool> TakeElsewhere(UpdateTurns& turns) {
    return std::async(std::launch::async, [&turns] { return turns.Take().has_value(); });
}

// A close and the end of the handle count alike against the running and the waiting update; only after the
// end is a later one, also of a call that found the object before the free, refused.
TEST(UpdateTurns, ACloseOrTheHandlesEndCountsAgainstTheRunningAndTheWaiting) {
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended);
        UpdateTurns turns;
        auto running = turns.Take();
        ASSERT_TRUE(running);
        EXPECT_FALSE(running->ClosedByHost());
        // The same thread would wait for itself.
        EXPECT_FALSE(turns.Take());

        auto waiting = TakeElsewhere(turns);
        ASSERT_TRUE(Eventually([&] { return turns.Waiting() == 1; }));
        if (ended) {
            turns.NoteHandleEnded();
        } else {
            turns.NoteHostClose();
        }
        EXPECT_FALSE(waiting.get());
        EXPECT_TRUE(running->ClosedByHost());

        running.reset();
        {
            const auto later = turns.Take();
            EXPECT_EQ(later.has_value(), !ended);
            EXPECT_FALSE(later && later->ClosedByHost());
        }
        EXPECT_EQ(TakeElsewhere(turns).get(), !ended);
    }
}

TEST(UpdateTurns, UpdatesTakeTurns) {
    UpdateTurns turns;
    auto first = turns.Take();
    ASSERT_TRUE(first);
    auto second = TakeElsewhere(turns);
    ASSERT_TRUE(Eventually([&] { return turns.Waiting() == 1; }));
    EXPECT_NE(second.wait_for(0s), std::future_status::ready);

    first.reset();
    EXPECT_TRUE(second.get());
}

// The end of the process counts as a close of every driver's updates, the running one's and the waiting
// one's, waits for those under way on other threads (among them a recovery) but not for the calling thread's
// own, and refuses every later one, of any driver and of a recovery, and every host callback, until updates
// are allowed again.
TEST(UpdateTurns, TheEndOfTheProcessClosesEveryUpdateAndWaitsForThoseOfOtherThreads) {
    UpdateTurns turns;
    UpdateTurns other;
    std::promise<void> end_running;
    std::promise<void> end_recovery;
    std::atomic<bool> closed = false;
    std::atomic<int> begun = 0;
    auto running = std::async(std::launch::async, [&] {
        const auto turn = turns.Take();
        ++begun;
        end_running.get_future().wait();
        closed = turn && turn->ClosedByHost();
    });
    auto recovery = std::async(std::launch::async, [&] {
        const auto under_way = UpdateUnderWay::Begin();
        ++begun;
        end_recovery.get_future().wait();
        return under_way.has_value();
    });
    ASSERT_TRUE(Eventually([&] { return begun == 2; }));
    auto waiting = TakeElsewhere(turns);
    ASSERT_TRUE(Eventually([&] { return turns.Waiting() == 1; }));
    auto own = other.Take();
    ASSERT_TRUE(own);

    auto ended = std::async(std::launch::async, [] { EndUpdatesOfTheProcess(); });
    EXPECT_FALSE(waiting.get());
    UpdateTurns made_later;
    EXPECT_FALSE(made_later.Take());
    EXPECT_FALSE(UpdateUnderWay::Begin());
    EXPECT_TRUE(own->ClosedByHost());
    // Nor does any update ask for a bootloader now, or call the host's callbacks.
    EXPECT_FALSE(own->Commit());
    EXPECT_FALSE(UpdateCallbackScope().LetThrough());
    end_running.set_value();
    running.get();
    EXPECT_TRUE(closed);
    EXPECT_NE(ended.wait_for(100ms), std::future_status::ready);
    end_recovery.set_value();
    EXPECT_TRUE(recovery.get());
    // Not for the calling thread's own update, as from a callback of it; the other thread's end waits for it.
    EndUpdatesOfTheProcess();
    EXPECT_NE(ended.wait_for(100ms), std::future_status::ready);
    own.reset();
    ended.get();

    AllowUpdatesOfTheProcess();
    auto later = TakeElsewhere(turns);
    EXPECT_TRUE(later.get());
    EXPECT_TRUE(UpdateCallbackScope().LetThrough());
}

}  // namespace
}  // namespace vyrdax::test
