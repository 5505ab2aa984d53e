#include "platform/time/calendar.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "platform/os/local_time.h"

namespace vyrdax {
namespace {

constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsMonth(int month) {
    return month >= 1 && month <= 12;
}

int DaysInYear(int year) {
    return year % 4 == 0 ? 366 : 365;
}

// Takes the whole units out of `ticks` and returns how many there were.
int TakeUnits(int64_t& ticks, int64_t ticks_per_unit) {
    const int64_t units = ticks / ticks_per_unit;
    ticks %= ticks_per_unit;
    return static_cast<int>(units);
}

}  // namespace

int DaysInMonth(int month, int year) {
    if (!IsMonth(month)) return 0;
    return month == 2 && year % 4 == 0 ? 29 : kMonthDays[month - 1];
}

int DaysBeforeMonth(int month, int year) {
    if (!IsMonth(month)) return 0;
    int days = 0;
    for (int earlier = 1; earlier < month; ++earlier) days += DaysInMonth(earlier, year);
    return days;
}

int DaysBeforeYear(int years_since_2000) {
    if (years_since_2000 <= 0 || years_since_2000 >= 3000) return 0;
    return 365 * years_since_2000 + (years_since_2000 + 3) / 4;
}

int DayOfWeek(int day, int month, int year) {
    if (!IsMonth(month)) return 0;
    const int in_century = year > 100 ? (year - 1) % 100 + 1 : year;
    // Counted from 2000-01-01, a Saturday.
    return (DaysBeforeYear(in_century) + DaysBeforeMonth(month, year) + day + 5) % 7;
}

int64_t DateTimeToTicks(const DateTimeRecord& record) {
    if (record.year >= 1900 && record.year <= 2000) return 0;
    const int year = record.year > 2000 ? record.year - 2000 : record.year;
    const int64_t days = DaysBeforeYear(year) + DaysBeforeMonth(record.month, year) + record.day;
    const int64_t ticks = days * kTicksPerDay + record.hour * kTicksPerHour +
                          record.minute * kTicksPerMinute + record.second * kTicksPerSecond +
                          record.milliseconds * kTicksPerMillisecond +
                          record.microseconds * kTicksPerMicrosecond;
    return std::max<int64_t>(ticks - GetTickEpochOffset(), 0);
}

TickWords DateTimeToTickWords(const DateTimeRecord& record) {
    return SplitTicks(DateTimeToTicks(record));
}

MonthAndTicks TicksToMonth(int64_t ticks_into_year, int year) {
    MonthAndTicks result{.month = 1, .ticks = ticks_into_year};
    while (result.month <= 12 && result.ticks >= DaysInMonth(result.month, year) * kTicksPerDay) {
        result.ticks -= DaysInMonth(result.month++, year) * kTicksPerDay;
    }
    return result;
}

int64_t TicksToDateTimeParts(int64_t ticks, DateTimeRecord& record) {
    ticks = std::max<int64_t>(ticks, 0);
    int year = 2007 + 4 * TakeUnits(ticks, 1461 * kTicksPerDay);
    while (ticks >= DaysInYear(year) * kTicksPerDay) ticks -= DaysInYear(year++) * kTicksPerDay;
    auto [month, rest] = TicksToMonth(ticks, year);

    record = {};
    record.year = year;
    record.month = month;
    record.day = TakeUnits(rest, kTicksPerDay) + 1;
    record.hour = TakeUnits(rest, kTicksPerHour);
    record.minute = TakeUnits(rest, kTicksPerMinute);
    record.second = TakeUnits(rest, kTicksPerSecond);
    record.milliseconds = TakeUnits(rest, kTicksPerMillisecond);
    record.microseconds = TakeUnits(rest, kTicksPerMicrosecond);
    record.day_of_week = DayOfWeek(record.day, month, year);
    return rest;
}

DateTimeRecord TicksToDateTime(int64_t ticks) {
    DateTimeRecord record;
    TicksToDateTimeParts(ticks, record);
    return record;
}

DateTimeRecord SystemTimeToDateTime(const std::tm& time, int milliseconds) {
    DateTimeRecord record;
    record.year = time.tm_year + 1900;
    record.month = time.tm_mon + 1;
    record.day = time.tm_mday;
    record.day_of_week = time.tm_wday;
    record.hour = time.tm_hour;
    record.minute = time.tm_min;
    record.second = time.tm_sec;
    record.milliseconds = milliseconds;
    return record;
}

DateTimeRecord GetSystemDateTime() {
    const int64_t milliseconds = GetUnixTimeNs() / 1'000'000;
    const std::tm time = os::UtcFields(milliseconds / 1000).value_or(std::tm{});
    return SystemTimeToDateTime(time, static_cast<int>(milliseconds % 1000));
}

int64_t GetUnixTimeNs() {
    return std::chrono::nanoseconds(std::chrono::system_clock::now().time_since_epoch()).count();
}

int64_t TmToUnixSeconds(const std::tm& time) {
    using namespace std::chrono;
    const year_month month = year(1900) / January + years(time.tm_year) + months(time.tm_mon);
    const int64_t days = sys_days(month / 1).time_since_epoch().count() + time.tm_mday - 1;
    const int64_t hours = days * 24 + time.tm_hour - (time.tm_isdst == 1 ? 1 : 0);
    return (hours * 60 + time.tm_min) * 60 + time.tm_sec;
}

TimeSpec SecondsToTimeSpec(double seconds) {
    if (!(std::abs(seconds) < 0x1p63)) return {};
    const double whole = std::trunc(seconds);
    return {static_cast<int64_t>(whole), static_cast<int32_t>((seconds - whole) * 1e9)};
}

TimeSpec TimeSpecAddMilliseconds(TimeSpec time, int64_t milliseconds) {
    if (milliseconds == 0) return time;
    const int64_t nanoseconds = time.nanoseconds + milliseconds % 1000 * 1'000'000;
    const int64_t carry = nanoseconds < 0 ? -1 : nanoseconds / kNanosecondsPerSecond;
    return {time.seconds + milliseconds / 1000 + carry,
            static_cast<int32_t>(nanoseconds - carry * kNanosecondsPerSecond)};
}

uint64_t TimeSpecToTicks(TimeSpec time) {
    return (MultiplyU64(time.seconds, kNanosecondsPerSecond) + time.nanoseconds) / kNanosecondsPerTick;
}

}  // namespace vyrdax
