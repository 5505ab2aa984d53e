// The one clock behind every sleep and deadline. Tests replace it to run long procedures in moments.
//
// A fixed wait ("give the chip four seconds") is SleepFor. Waiting for something to happen is a
// Deadline, never a count of sleeps: a test clock shortens the two by different amounts.
#pragma once

#include <chrono>

namespace vyrdax {

using namespace std::chrono_literals;

using Milliseconds = std::chrono::milliseconds;
using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::steady_clock::time_point;

// The time-out that never runs out: 0xFFFFFFFF ms, as at the C interface.
inline constexpr Milliseconds kForever{0xFFFFFFFF};

// The real, monotonic clock. A replacement overrides what it wants to change.
class Clock {
public:
    virtual ~Clock() = default;

    virtual TimePoint Now();
    virtual void Sleep(Duration duration);
    // How long a wait with the given time-out is really to last.
    virtual Duration Limit(Duration timeout) { return timeout; }
    // Told by a loop that holds nothing, so that what waits on it can now only be answered from outside or
    // run out. A replacement that knows the outside to be silent too may move its time on, and says whether
    // it did, for the loop to wake those that wait. The loop may hold its locks: this must not call back into
    // it. Real time passes as it does.
    virtual bool Idle() { return false; }
};

// Puts `clock` in force for all threads and returns the one it replaces; null stands for the real one.
// The caller keeps it alive for as long as any thread may be using it.
Clock* ReplaceClock(Clock* clock);

TimePoint Now();
void SleepFor(Duration duration);
// Tells the clock in force that the caller's loop is idle (Clock::Idle): true when time has moved on.
bool ReportIdle();

// The end of a wait. Pass Remaining() to whatever blocks.
class Deadline {
public:
    explicit Deadline(Duration timeout);

    bool Expired() const { return Now() >= end_; }
    // Rounded up, so that waiting this long does reach the deadline; zero once it has passed.
    Milliseconds Remaining() const;

private:
    TimePoint end_;
};

// Tests `done` every `interval` until it holds (true) or `timeout` has passed (false).
template <typename Condition>
bool PollUntil(Duration timeout, Duration interval, Condition&& done) {
    const Deadline deadline(timeout);
    while (!done()) {
        if (deadline.Expired()) return false;
        SleepFor(interval);
    }
    return true;
}

}  // namespace vyrdax
