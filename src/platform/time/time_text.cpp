#include "platform/time/time_text.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>

#include "platform/os/local_time.h"
#include "platform/text/format.h"
#include "platform/text/number_parsing.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

using Order = DateTimeFormat::Order;
using Marker = DateTimeFormat::Marker;

constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int OnTwelveHourClock(int hour) {
    return hour % 12 == 0 ? 12 : hour % 12;
}

std::string TimeText(const DateTimeRecord& record, const DateTimeFormat& format) {
    const std::string between = format.time_separator.substr(0, 1);
    const std::string before_fraction =
        format.fraction_separator.empty() ? between : format.fraction_separator.substr(0, 1);
    std::string text = Format("%02d%s%02d%s%02d%s%03d%03d",
                              format.twelve_hour_clock ? OnTwelveHourClock(record.hour) : record.hour,
                              between.c_str(), record.minute, between.c_str(), record.second,
                              before_fraction.c_str(), record.milliseconds, record.microseconds);
    if (!format.twelve_hour_clock) return text;
    const std::string marker = record.hour < 12 ? "AM" : "PM";
    if (format.marker == Marker::Before) return marker + " " + text;
    if (format.marker == Marker::After) return text + " " + marker;
    return text;
}

std::string DateText(const DateTimeRecord& record, const DateTimeFormat& format) {
    std::string day;
    std::string month;
    AppendTwoDigits(day, record.day);
    AppendTwoDigits(month, record.month);
    const std::string year = std::to_string(record.year);
    const std::string& between = format.date_separator;
    switch (format.date_order) {
        case Order::DayMonthYear:
            return day + between + month + between + year;
        case Order::MonthDayYear:
            return month + between + day + between + year;
        case Order::YearMonthDay:
            return year + between + month + between + day;
        default:
            return {};
    }
}

// A duration taken apart. What is no number or absurdly long counts as the longest that can be shown.
struct SplitDuration {
    explicit SplitDuration(double value) : sign(value < 0 ? "-" : "") {
        double whole = 0;
        fraction = std::modf(std::fmin(std::abs(value), 1e18), &whole);
        seconds = static_cast<int64_t>(whole);
    }

    // The fraction in units of 1 / `per_second`. One that rounds up to a second is carried.
    int Round(int per_second) {
        const int units = static_cast<int>(std::lround(fraction * per_second));
        if (units < per_second) return units;
        ++seconds;
        fraction = 0;
        return 0;
    }

    int Minute() const { return static_cast<int>(seconds / 60 % 60); }
    int Second() const { return static_cast<int>(seconds % 60); }

    // The forms from one second up, with the fraction as `digits` digits.
    std::string Text(int units, int digits) const {
        if (seconds >= 3600)
            return Format("%s%" PRId64 ":%02d:%02d", sign, seconds / 3600, Minute(), Second());
        if (seconds >= 60) return Format("%s%d:%02d.%0*d", sign, Minute(), Second(), digits, units);
        return Format("%s%d.%0*d s", sign, Second(), digits, units);
    }

    const char* sign;
    int64_t seconds = 0;
    double fraction = 0;
};

// Takes a run of the characters of `set` off the front of `text`; false when there is none.
bool SkipSeparators(std::string_view& text, std::string_view set) {
    const size_t count = std::min(text.find_first_not_of(set), text.size());
    text.remove_prefix(count);
    return count > 0;
}

// Fills in the time of day from "1:02:03.456" and returns the milliseconds.
int32_t ReadClockWord(std::string_view word, std::string_view marker, std::tm& time) {
    const auto parts = SplitString(word, ':');
    if (parts.size() < 3) return 0;
    time.tm_hour = StringToInt(parts[0]);
    if (time.tm_hour < 12 && EqualsNoCase(marker, "pm")) {
        time.tm_hour += 12;
    } else if (time.tm_hour == 12 && EqualsNoCase(marker, "am")) {
        time.tm_hour = 0;
    }
    time.tm_min = StringToInt(parts[1]);
    time.tm_sec = StringToInt(parts[2]);
    const size_t point = parts[2].find('.');
    return point == kNotFound ? 0 : StringToInt(parts[2].substr(point + 1));
}

}  // namespace

void AppendTwoDigits(std::string& text, unsigned number) {
    text += Format("%02u", number);
}

std::string FormatDateTimeW(const DateTimeRecord& record, bool with_weekday, bool with_fraction) {
    std::string text;
    if (with_weekday) {
        if (record.day_of_week < kWeekdays.size()) text = kWeekdays[record.day_of_week];
        text += ", ";
    }
    text += Format("%d/%d/%d   %d:%02d:%02d", record.month, record.day, record.year,
                   OnTwelveHourClock(record.hour), record.minute, record.second);
    if (with_fraction) text += Format(".%03d%03d", record.milliseconds, record.microseconds);
    return text + (record.hour < 12 ? " AM" : " PM");
}

std::string FormatDateTimeIso(const DateTimeRecord& record) {
    return Format("%04d/%02d/%02dT%02d:%02d:%02d.%06d", record.year, record.month, record.day, record.hour,
                  record.minute, record.second, record.milliseconds * 1000 + record.microseconds);
}

TimeAndDateText FormatTicksParts(int64_t ticks, const DateTimeFormat& format) {
    const DateTimeRecord record = TicksToDateTime(ticks);
    return {.time = TimeText(record, format), .date = DateText(record, format)};
}

std::string FormatTicks(int64_t ticks, const DateTimeFormat& format) {
    const auto [time, date] = FormatTicksParts(ticks, format);
    return format.time_first ? time + format.joiner + date : date + format.joiner + time;
}

std::string FormatTicksForFileName(int64_t ticks, DateTimeFormat format) {
    for (std::string* separator :
         {&format.time_separator, &format.fraction_separator, &format.date_separator}) {
        if (*separator != "_") *separator = "-";
    }
    return FormatTicks(ticks, format);
}

std::string FormatLocalTime(const std::tm& time, LocalTimeStyle style) {
    const int year = time.tm_year + 1900;
    const int month = time.tm_mon + 1;
    const int hour = OnTwelveHourClock(time.tm_hour);
    const auto date = [&](char between) {
        return Format("%d%c%02d%c%04d", month, between, time.tm_mday, between, year);
    };
    const auto clock = [&](char between) {
        return Format("%d%c%02d%c%02d %s", hour, between, time.tm_min, between, time.tm_sec,
                      time.tm_hour < 12 ? "am" : "pm");
    };
    switch (style) {
        case LocalTimeStyle::Time:
            return clock(':');
        case LocalTimeStyle::Date:
            return date('/');
        case LocalTimeStyle::DateTime:
            return date('/') + " " + clock(':');
        case LocalTimeStyle::FileName:
            return date('-') + " " + clock('-');
        case LocalTimeStyle::TimeDate:
            return Format("%02d:%02d:%02d %02d/%02d/%04d", hour, time.tm_min, time.tm_sec, month,
                          time.tm_mday, year);
        case LocalTimeStyle::SortableName:
            return Format("%04d-%02d-%02d %02d-%02d-%02d", year, month, time.tm_mday, time.tm_hour,
                          time.tm_min, time.tm_sec);
    }
    return {};
}

std::string FormatLocalTimeNow(LocalTimeStyle style) {
    const auto time = os::LocalFields(std::time(nullptr));
    return time ? FormatLocalTime(*time, style) : std::string();
}

std::string FormatHoursMinutesSeconds(double seconds, int decimals) {
    SplitDuration duration(seconds);
    std::string fraction = decimals >= 1 ? Format("%.*f", decimals, duration.fraction) : "0";
    if (fraction.starts_with('1')) ++duration.seconds;
    return Format("%s%02" PRId64 ":%02d:%02d", duration.sign, duration.seconds / 3600, duration.Minute(),
                  duration.Second()) +
           fraction.erase(0, 1);
}

std::string FormatDurationMicro(double seconds) {
    SplitDuration duration(seconds);
    const int micro = duration.seconds < 3600 ? duration.Round(1'000'000) : 0;
    if (duration.seconds > 0) return duration.Text(micro, 6);
    if (micro > 999) return Format("%s%d.%03d ms", duration.sign, micro / 1000, micro % 1000);
    const int nano = duration.Round(1'000'000'000);
    return nano <= 999 ? Format("%s%d ns", duration.sign, nano)
                       : Format("%s%d \u00B5s", duration.sign, micro);
}

std::string FormatDurationNano(double seconds) {
    SplitDuration duration(seconds);
    const bool rounds = duration.seconds >= 1 && duration.seconds < 60;
    const int nano = rounds ? duration.Round(1'000'000'000) : static_cast<int>(duration.fraction * 1e9);
    if (duration.seconds > 0) return duration.Text(nano, 9);
    if (nano > 999'999) return Format("%s%d.%06d ms", duration.sign, nano / 1'000'000, nano % 1'000'000);
    if (nano > 999) return Format("%s%d.%03d \u00B5s", duration.sign, nano / 1000, nano % 1000);
    return Format("%s%d ns", duration.sign, nano);
}

double ParseDateTimeText(std::string_view text) {
    constexpr double kFailure = -1.0;
    std::tm time{.tm_isdst = -1};
    const std::pair<std::string_view, int*> fields[] = {{"", &time.tm_year},   {"-/", &time.tm_mon},
                                                        {"-/", &time.tm_mday}, {" T", &time.tm_hour},
                                                        {":", &time.tm_min},   {":", &time.tm_sec}};
    for (const auto& [separators, field] : fields) {
        if (!separators.empty() && !SkipSeparators(text, separators)) return kFailure;
        const auto number = ParseInteger<int32_t>(text);
        if (number.length == 0 || number.out_of_range || number.value < 0) return kFailure;
        *field = number.value;
        text.remove_prefix(number.length);
    }
    time.tm_year -= 1900;
    time.tm_mon -= 1;
    const auto seconds = os::LocalFieldsToUnixSeconds(time);
    if (!seconds) return kFailure;

    const std::string digits(SkipSeparators(text, ".:") ? text.substr(0, text.find_first_not_of("0123456789"))
                                                        : "");
    return static_cast<double>(*seconds - kTickEpochUnixSeconds) + StringToDouble("0." + digits);
}

uint64_t ParseTimeText(std::string_view text) {
    const auto words = SplitStringSkipEmpty(text, ' ');
    if (words.size() < 6) return 0;
    const auto* const month =
        std::ranges::find_if(kMonths, [&](std::string_view name) { return EqualsNoCase(words[2], name); });

    std::tm time{};
    time.tm_mon = month != kMonths.end() ? static_cast<int>(month - kMonths.begin()) : -1;
    time.tm_mday = StringToInt(words[3]);
    time.tm_year = std::max(StringToInt(words.back()), 0) - 1900;
    const int64_t milliseconds = ReadClockWord(words[4], words[words.size() - 2], time);

    constexpr int64_t kLastSecond = UINT64_MAX / 1'000'000'000 - INT32_MAX / 1000 - 1;
    const int64_t seconds = os::LocalFieldsToUnixSeconds(time).value_or(-1);
    if (seconds < 0 || seconds > kLastSecond || milliseconds < 0) return 0;
    return MultiplyU64(seconds * 1000 + milliseconds, 1'000'000);
}

}  // namespace vyrdax
