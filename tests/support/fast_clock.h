// A clock for tests of slow procedures. Declare it before anything that starts a thread.
#pragma once

#include <algorithm>
#include <atomic>

#include "platform/clock.h"

namespace vyrdax::test {

// While it lives, fixed waits last a millisecond at most and no time-out is longer than `patience`.
// Keep the patience generous where answers are expected; lower it only to wait out a silent peer.
class FastClock : public Clock {
public:
    explicit FastClock(Duration patience = 5s) : patience_(patience), previous_(ReplaceClock(this)) {}
    ~FastClock() override { ReplaceClock(previous_); }

    void SetPatience(Duration patience) { patience_ = patience; }
    // Lengthens the time-outs of 100 ms and more that a loaded machine could let run out. The patience still
    // holds.
    void SetShortestTimeout(Duration timeout) { shortest_ = timeout; }
    // The sum of all the sleeps that were asked for.
    Duration Slept() const { return Duration(slept_); }

    void Sleep(Duration duration) override {
        slept_ += duration.count();
        Clock::Sleep(std::min<Duration>(duration, 1ms));
    }

    Duration Limit(Duration timeout) override {
        return std::min(timeout < 100ms ? timeout : std::max(timeout, shortest_.load()), patience_.load());
    }

private:
    std::atomic<Duration> patience_;
    std::atomic<Duration> shortest_{};
    std::atomic<Duration::rep> slept_ = 0;
    Clock* previous_;
};

}  // namespace vyrdax::test
