// Dates, times and durations as text, and back. All text is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/time/calendar.h"

namespace vyrdax {

// "Friday, 2/29/2008   1:05:09.000000 PM"
std::string FormatDateTimeW(const DateTimeRecord& record, bool with_weekday, bool with_fraction);
// "2008/02/29T13:05:09.000000"
std::string FormatDateTimeIso(const DateTimeRecord& record);

// The defaults give "2011/01/01 00:00:00:000000".
struct DateTimeFormat {
    enum class Marker : uint32_t { After, Before, None };
    enum class Order : uint32_t { DayMonthYear, MonthDayYear, YearMonthDay, NoDate };

    bool twelve_hour_clock = false;
    Marker marker = Marker::After;  // where AM or PM goes on the twelve-hour clock
    // Only the first character of these two is used. Without one for the fraction, the time's serves.
    std::string time_separator = ":";
    std::string fraction_separator = ":";
    Order date_order = Order::YearMonthDay;
    bool time_first = false;
    std::string date_separator = "/";
    std::string joiner = " ";
};

struct TimeAndDateText {
    std::string time;
    std::string date;
};

TimeAndDateText FormatTicksParts(int64_t ticks, const DateTimeFormat& format = {});
std::string FormatTicks(int64_t ticks, const DateTimeFormat& format = {});
// Every separator but "_" becomes "-".
std::string FormatTicksForFileName(int64_t ticks, DateTimeFormat format = {});

void AppendTwoDigits(std::string& text, unsigned number);

enum class LocalTimeStyle {
    Time,          // 1:05:09 pm
    Date,          // 2/09/2008
    DateTime,      // 2/09/2008 1:05:09 pm
    FileName,      // 2-09-2008 1-05-09 pm
    TimeDate,      // 01:05:09 02/09/2008
    SortableName,  // 2008-02-09 13-05-09
};

// Empty for any other style.
std::string FormatLocalTime(const std::tm& time, LocalTimeStyle style);
std::string FormatLocalTimeNow(LocalTimeStyle style);

// "01:02:05.5"
std::string FormatHoursMinutesSeconds(double seconds, int decimals);
// In the unit that suits the size: "500 ns", "250.000 ms", "1.500000 s", "-1:15.500000", "2:02:02".
std::string FormatDurationMicro(double seconds);
std::string FormatDurationNano(double seconds);

// Local time such as "2007/01/01T00:00:01.25" as seconds since 2007-01-01 UTC; -1.0 on failure.
double ParseDateTimeText(std::string_view text);
// Local standard time such as "date Mon Jan 1 01:02:03.456 pm 2007" as Unix nanoseconds; 0 on failure.
uint64_t ParseTimeText(std::string_view text);

}  // namespace vyrdax
