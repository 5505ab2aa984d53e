#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace vyrdax {
namespace {

constinit std::atomic<Clock*> replacement = nullptr;

}  // namespace

TimePoint Clock::Now() {
    return std::chrono::steady_clock::now();
}

void Clock::Sleep(Duration duration) {
    std::this_thread::sleep_for(duration);
}

Clock* ReplaceClock(Clock* clock) {
    return replacement.exchange(clock);
}

TimePoint Now() {
    Clock* clock = replacement;
    return clock ? clock->Now() : Clock().Now();
}

void SleepFor(Duration duration) {
    Clock* clock = replacement;
    clock ? clock->Sleep(duration) : Clock().Sleep(duration);
}

bool ReportIdle() {
    Clock* clock = replacement;
    return clock && clock->Idle();
}

Deadline::Deadline(Duration timeout) {
    Clock* clock = replacement;
    end_ = Now() + (clock && timeout < kForever ? clock->Limit(timeout) : timeout);
}

Milliseconds Deadline::Remaining() const {
    return std::max(std::chrono::ceil<Milliseconds>(end_ - Now()), 0ms);
}

}  // namespace vyrdax
