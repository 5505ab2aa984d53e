// Absolute time as the devices count it, in 25 ns ticks since 2007-01-01 00:00:00, and its calendar form.
// The devices' calendar has a leap day every fourth year, which is right from 2001 to 2099.
#pragma once

#include <cstdint>
#include <ctime>

namespace vyrdax {

inline constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
inline constexpr int64_t kNanosecondsPerTick = 25;
inline constexpr int64_t kTicksPerMicrosecond = 40;
inline constexpr int64_t kTicksPerMillisecond = 1000 * kTicksPerMicrosecond;
inline constexpr int64_t kTicksPerSecond = 1000 * kTicksPerMillisecond;
inline constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
inline constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
// Tick 0 in Unix time.
inline constexpr int64_t kTickEpochUnixSeconds = 1'167'609'600;

struct DateTimeRecord {
    uint32_t reserved1 = 0;
    uint16_t microseconds = 0;  // within the millisecond
    uint16_t milliseconds = 0;
    uint8_t second = 0;
    uint8_t minute = 0;
    uint8_t hour = 0;
    uint8_t day_of_week = 0;  // 0 is Sunday
    uint8_t day = 0;          // from 1
    uint8_t month = 0;        // from 1
    uint16_t year = 0;        // 2024, or 24 for short
    uint32_t reserved2 = 0;

    bool operator==(const DateTimeRecord&) const = default;
};
static_assert(sizeof(DateTimeRecord) == 20);

// A tick count as message records hold it.
struct TickWords {
    uint32_t low = 0;
    uint32_t high = 0;

    bool operator==(const TickWords&) const = default;
};

constexpr TickWords SplitTicks(uint64_t ticks) {
    return {.low = static_cast<uint32_t>(ticks), .high = static_cast<uint32_t>(ticks >> 32)};
}

constexpr uint64_t JoinTicks(TickWords words) {
    return uint64_t{words.high} << 32 | words.low;
}

// 0 for any moment before 2007.
int64_t DateTimeToTicks(const DateTimeRecord& record);
TickWords DateTimeToTickWords(const DateTimeRecord& record);

// A negative count stands for 0.
DateTimeRecord TicksToDateTime(int64_t ticks);
// The same; returns the ticks left below one microsecond.
int64_t TicksToDateTimeParts(int64_t ticks, DateTimeRecord& record);

// What a count that has 2000-01-01 as its day 1 has reached at tick 0.
constexpr int64_t GetTickEpochOffset() {
    return 2558 * kTicksPerDay;
}

// These three give 0 for a month outside 1 to 12.
int DaysInMonth(int month, int year);
int DaysBeforeMonth(int month, int year);
int DayOfWeek(int day, int month, int year);
// The days from 2000 up to that year; 0 from 3000 years on.
int DaysBeforeYear(int years_since_2000);

struct MonthAndTicks {
    int month;
    int64_t ticks;  // into that month
};
MonthAndTicks TicksToMonth(int64_t ticks_into_year, int year);

// The current UTC time, to the millisecond.
DateTimeRecord GetSystemDateTime();
DateTimeRecord SystemTimeToDateTime(const std::tm& time, int milliseconds);
int64_t GetUnixTimeNs();
// Reads the fields as UTC, less an hour when tm_isdst is 1. The month may lie outside 0 to 11.
int64_t TmToUnixSeconds(const std::tm& time);

struct TimeSpec {
    int64_t seconds = 0;
    int32_t nanoseconds = 0;

    bool operator==(const TimeSpec&) const = default;
};

TimeSpec SecondsToTimeSpec(double seconds);
TimeSpec TimeSpecAddMilliseconds(TimeSpec time, int64_t milliseconds);
uint64_t TimeSpecToTicks(TimeSpec time);

// 0 where the quotient does not exist or does not fit.
constexpr int64_t SafeDivide(int64_t a, int64_t b) {
    return b == 0 || (a == INT64_MIN && b == -1) ? 0 : a / b;
}

// Wraps around.
constexpr uint64_t MultiplyU64(uint64_t a, uint64_t b) {
    return a * b;
}

}  // namespace vyrdax
