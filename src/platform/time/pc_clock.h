// The PC's side of time-keeping: the millisecond clock, the timer resolution, a stopwatch, and the time base
// that makes the time stamps of all devices comparable. All of them count on Now().
#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.h"

namespace vyrdax {

// Milliseconds since the system started, wrapping at 2^32; or the fixed value while the override is on.
uint32_t GetTimeMs();
void SetTimeOverride(bool enabled);
void SetTimeOverrideValue(uint32_t milliseconds);

// The timer resolution that the library counts on. Linux timers always run at their finest, so there is
// nothing to ask of the system: a period is granted within the range that its timers can keep.
class TimerPeriod {
public:
    static TimerPeriod& Instance();

    // Returns the period now in force, or 0 for none. Asking for 0 changes nothing and returns 0.
    uint32_t Set(uint32_t milliseconds);
    void Reset() { period_ = 0; }
    uint32_t InForce() const { return period_; }

private:
    uint32_t period_ = 0;
};

// One reading of the monotonic clock and the UTC time of that instant.
struct PcTimeBase {
    TimePoint counter;
    Duration time;  // since 2007-01-01 00:00:00 UTC

    // The process's pair. The first caller sets it, with `correction` added to the time; it never changes.
    static const PcTimeBase& Get(Duration correction = {});
};

// A stopwatch.
class cvyrSysTime {
public:
    void StartClock(TimePoint start = Now()) { start_ = start; }
    bool IsClockStarted() const { return start_.has_value(); }
    // Zero until the clock is started.
    Duration GetElapsed() const { return start_ ? Now() - *start_ : Duration::zero(); }

private:
    std::optional<TimePoint> start_;
};

}  // namespace vyrdax
