// What UpdateTurns lets each update do, in every order in which updates and the host's closes can meet.
#include "driver/update/update_turns.h"

#include <gmock/gmock.h>

#include <future>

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

}  // namespace
}  // namespace vyrdax::test
