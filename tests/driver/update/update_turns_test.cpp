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

TEST(UpdateTurns, ACloseCountsAgainstTheRunningAndTheWaitingButNotTheLater) {
    UpdateTurns turns;
    auto running = turns.Take();
    ASSERT_TRUE(running);
    EXPECT_FALSE(running->ClosedByHost());
    // The same thread would wait for itself.
    EXPECT_FALSE(turns.Take());

    auto waiting = TakeElsewhere(turns);
    ASSERT_TRUE(Eventually([&] { return turns.Waiting() == 1; }));
    turns.NoteHostClose();
    EXPECT_FALSE(waiting.get());
    EXPECT_TRUE(running->ClosedByHost());

    running.reset();
    const auto later = turns.Take();
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->ClosedByHost());
}

TEST(UpdateTurns, AfterTheHandleEndsNoUpdateBeginsAndTheRunningOneIsToldAsByAClose) {
    UpdateTurns turns;
    auto running = turns.Take();
    ASSERT_TRUE(running);
    auto waiting = TakeElsewhere(turns);
    ASSERT_TRUE(Eventually([&] { return turns.Waiting() == 1; }));

    turns.NoteHandleEnded();
    EXPECT_FALSE(waiting.get());
    EXPECT_TRUE(running->ClosedByHost());
    running.reset();
    // Unlike after a close, also a call that found the object before the free and asks only now is refused.
    EXPECT_FALSE(turns.Take());
    EXPECT_FALSE(TakeElsewhere(turns).get());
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
