// Dates, times of day and signed durations as people write them, in local calendar time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/calendar.h"

namespace vyrdax {

enum class DateOrder : uint32_t {
    MonthDayYear = 1,
    DayMonthYear = 2,
    YearMonthDay = 3,
    YearMonthDayStrict = 4,  // with the time as ParseClockStrict takes it
};

enum class DurationResult { Success, Empty, BadHours, BadMinutes, BadSeconds, BadForm };

// The time of day doubles as a duration, whose hours have no limit.
struct DateTimeValue {
    // Today at midnight.
    DateTimeValue() { SetToday(); }
    // A duration, without a date.
    static DateTimeValue FromNanoseconds(int64_t count);

    // Zeroes everything but the date order.
    void Clear();
    void SetToday();
    // A month from today, but not beyond the 28th.
    void SetNextMonth();

    bool FromUnixTime(int64_t unix_seconds);
    // Reads the fields as standard time, also in summer.
    std::optional<int64_t> ToUnixTime() const;
    // Keeps the time of day. False, with nothing changed, unless both dates lie in the years 1970 to 3000.
    bool AddDays(int32_t days);

    // The first two compare the dates only; nanoseconds never count.
    bool IsBefore(const DateTimeValue& other) const;
    bool IsAfter(const DateTimeValue& other) const { return other.IsBefore(*this); }
    bool Equals(const DateTimeValue& other, bool with_time) const;

    double ToSeconds() const;
    int64_t ToNanoseconds() const;

    // Without leading zeros. The strict order adds the time.
    std::string ToDateText(DateOrder order, std::string_view separator) const;
    std::string ToTimeText(bool with_nanoseconds) const;

    // An empty time means midnight.
    bool Parse(std::string_view date, DateOrder order, std::string_view time);
    // A failure clears the value.
    bool ParseDate(std::string_view text);
    // Unless the order is the strict one, it takes "7:05 PM", "10.20" and the like, and checks no range.
    bool ParseTimeOfDay(std::string_view text);
    // [-][[hours:]minutes:]seconds[.fraction]
    DurationResult ParseDuration(std::string_view text);

    bool negative = false;
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    uint32_t nanoseconds = 0;
    DateOrder date_order = DateOrder::MonthDayYear;
};

// The Julian day number.
int64_t DayNumber(int32_t month, int32_t day, int32_t year);

std::string_view DurationErrorText(DurationResult result);

struct ClockTime {
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// "07:05:09", with up to six further digits after another colon, which are dropped.
std::optional<ClockTime> ParseClockStrict(std::string_view text);
// Whether the text is like "2024/02/29 07:05:09".
bool IsDateTimeText(std::string_view text);

// Rounds to the nanosecond.
TimeSpec SplitSeconds(double seconds);
std::vector<std::string> SplitAt(std::string_view text, char separator);

}  // namespace vyrdax
