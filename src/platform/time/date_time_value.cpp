#include "platform/time/date_time_value.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/os/local_time.h"
#include "platform/text/format.h"
#include "platform/text/number_parsing.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

struct FieldRule {
    size_t fewest_characters;
    size_t most_characters;
    int32_t lowest;
    int32_t highest;
};

constexpr FieldRule kYear{4, 4, 1970, 2999};
constexpr FieldRule kMonth{1, 2, 1, 12};
constexpr FieldRule kDay{1, 2, 1, 31};
constexpr FieldRule kHour{2, 2, 0, 23};
constexpr FieldRule kMinuteOrSecond{2, 2, 0, 59};
constexpr FieldRule kFraction{1, 6, 0, 999'999};

bool ReadField(std::string_view text, const FieldRule& rule, int32_t& value) {
    const auto number = ParseInteger<int32_t>(text);
    value = number.value;
    return text.size() >= rule.fewest_characters && text.size() <= rule.most_characters &&
           number.length == text.size() && value >= rule.lowest && value <= rule.highest;
}

// Where year, month and day stand among a date's three parts.
struct DatePlaces {
    size_t year;
    size_t month;
    size_t day;
};

std::optional<DatePlaces> PlacesOf(DateOrder order) {
    switch (order) {
        case DateOrder::MonthDayYear:
            return DatePlaces{2, 0, 1};
        case DateOrder::DayMonthYear:
            return DatePlaces{2, 1, 0};
        case DateOrder::YearMonthDay:
        case DateOrder::YearMonthDayStrict:
            return DatePlaces{0, 1, 2};
    }
    return std::nullopt;
}

void SetDate(DateTimeValue& value, const std::tm& fields) {
    value.year = fields.tm_year + 1900;
    value.month = fields.tm_mon + 1;
    value.day = fields.tm_mday;
}

void SetDuration(DateTimeValue& value, uint64_t nanoseconds) {
    const uint64_t seconds = nanoseconds / kNanosecondsPerSecond;
    value.hour = static_cast<int32_t>(seconds / 3600);
    value.minute = static_cast<int32_t>(seconds / 60 % 60);
    value.second = static_cast<int32_t>(seconds % 60);
    value.nanoseconds = nanoseconds % kNanosecondsPerSecond;
}

int64_t WholeSeconds(const DateTimeValue& value) {
    return (value.hour * int64_t{60} + value.minute) * 60 + value.second;
}

bool ParseClockLenient(std::string_view text, DateTimeValue& value) {
    std::vector<std::string> parts;
    for (const char separator : {':', '-', '.'}) {
        if (parts.size() < 2) parts = SplitAt(text, separator);
    }
    if (parts.size() < 2) return false;

    // A number ends by itself at the marker, or at the "-" of a zone offset.
    value.hour = StringToInt(parts[0]);
    value.minute = StringToInt(parts[1]);
    if (parts.size() == 3) value.second = StringToInt(parts[2].substr(0, parts[2].find('-')));
    if (parts.back().find("AM") != kNotFound) {
        if (value.hour == 12) value.hour = 0;
    } else if (parts.back().find("PM") != kNotFound && value.hour < 12) {
        value.hour += 12;
    }
    return true;
}

}  // namespace

int64_t DayNumber(int32_t month, int32_t day, int32_t year) {
    // Years begin in March here, which puts the leap day last.
    const int64_t y = month <= 2 ? year - int64_t{1} : year;
    const int64_t m = month <= 2 ? month + 12 : month;
    return day + (153 * m - 457) / 5 + 365 * y + y / 4 - y / 100 + y / 400 + 1'721'119;
}

DateTimeValue DateTimeValue::FromNanoseconds(int64_t count) {
    DateTimeValue value;
    value.Clear();
    value.negative = count < 0;
    SetDuration(value, count < 0 ? -static_cast<uint64_t>(count) : count);
    return value;
}

void DateTimeValue::Clear() {
    negative = false;
    year = month = day = 0;
    SetDuration(*this, 0);
}

void DateTimeValue::SetToday() {
    if (const auto now = os::LocalFields(std::time(nullptr))) SetDate(*this, *now);
}

void DateTimeValue::SetNextMonth() {
    SetToday();
    year += month / 12;
    month = month % 12 + 1;
    day = std::min(day, 28);
}

bool DateTimeValue::FromUnixTime(int64_t unix_seconds) {
    const auto fields = os::LocalFields(unix_seconds);
    if (!fields || fields->tm_year > INT32_MAX - 1900) return false;
    SetDate(*this, *fields);
    hour = fields->tm_hour;
    minute = fields->tm_min;
    second = fields->tm_sec;
    return true;
}

std::optional<int64_t> DateTimeValue::ToUnixTime() const {
    return os::LocalFieldsToUnixSeconds({.tm_sec = second,
                                         .tm_min = minute,
                                         .tm_hour = hour,
                                         .tm_mday = day,
                                         .tm_mon = month - 1,
                                         .tm_year = year - 1900});
}

bool DateTimeValue::AddDays(int32_t days) {
    const auto in_range = [](int32_t any_year) { return any_year >= 1970 && any_year <= 3000; };
    const int64_t days_since_1970 = DayNumber(month, day, year) - DayNumber(1, 1, 1970) + days;
    const auto date = os::UtcFields(days_since_1970 * 86'400);
    if (!in_range(year) || !date || !in_range(date->tm_year + 1900)) return false;
    SetDate(*this, *date);
    return true;
}

bool DateTimeValue::IsBefore(const DateTimeValue& other) const {
    return DayNumber(month, day, year) < DayNumber(other.month, other.day, other.year);
}

bool DateTimeValue::Equals(const DateTimeValue& other, bool with_time) const {
    if (IsBefore(other) || IsAfter(other)) return false;
    return !with_time || std::tie(hour, minute, second) == std::tie(other.hour, other.minute, other.second);
}

double DateTimeValue::ToSeconds() const {
    const double size = static_cast<double>(WholeSeconds(*this)) + nanoseconds / 1e9;
    return negative ? -size : size;
}

int64_t DateTimeValue::ToNanoseconds() const {
    const uint64_t size = MultiplyU64(WholeSeconds(*this), kNanosecondsPerSecond) + nanoseconds;
    return static_cast<int64_t>(negative ? -size : size);
}

std::string DateTimeValue::ToDateText(DateOrder order, std::string_view separator) const {
    const auto places = PlacesOf(order);
    if (!places) return {};
    std::string parts[3];
    parts[places->year] = std::to_string(year);
    parts[places->month] = std::to_string(month);
    parts[places->day] = std::to_string(day);
    std::string text = parts[0].append(separator).append(parts[1]).append(separator).append(parts[2]);
    if (order == DateOrder::YearMonthDayStrict) text += Format(" %d:%d:%d", hour, minute, second);
    return text;
}

std::string DateTimeValue::ToTimeText(bool with_nanoseconds) const {
    std::string text = Format("%s%02d:%02d:%02d", negative ? "-" : "", hour, minute, second);
    if (with_nanoseconds && nanoseconds != 0) {
        text += Format(".%09u", nanoseconds);
        text.erase(text.find_last_not_of('0') + 1);
    }
    return text;
}

bool DateTimeValue::Parse(std::string_view date, DateOrder order, std::string_view time) {
    Clear();
    date_order = order;
    return ParseDate(date) && (time.empty() || ParseTimeOfDay(time));
}

bool DateTimeValue::ParseDate(std::string_view text) {
    auto parts = SplitAt(text, '/');
    if (parts.size() != 3) parts = SplitAt(text, '-');
    const auto places = PlacesOf(date_order);
    const bool valid = parts.size() == 3 && places && ReadField(parts[places->year], kYear, year) &&
                       ReadField(parts[places->month], kMonth, month) &&
                       ReadField(parts[places->day], kDay, day);
    if (!valid) Clear();
    return valid;
}

bool DateTimeValue::ParseTimeOfDay(std::string_view text) {
    if (date_order != DateOrder::YearMonthDayStrict) return ParseClockLenient(text, *this);
    const auto time = ParseClockStrict(text);
    if (!time) return false;
    hour = time->hour;
    minute = time->minute;
    second = time->second;
    return true;
}

DurationResult DateTimeValue::ParseDuration(std::string_view text) {
    Clear();
    std::string compact(text);
    RemoveWhitespace(compact);
    if (compact.empty()) return DurationResult::Empty;
    negative = compact.starts_with('-');
    auto parts = SplitAt(compact.substr(negative ? 1 : 0), ':');
    if (parts.empty() || parts.size() > 3) return DurationResult::BadForm;
    const bool seconds_only = parts.size() == 1;
    parts.insert(parts.begin(), 3 - parts.size(), "0");

    // A part that is no number is reported before one that is too large.
    if (!IsNumber(parts[0])) return DurationResult::BadHours;
    if (!IsNumber(parts[1])) return DurationResult::BadMinutes;
    if (!IsDouble(parts[2])) return DurationResult::BadSeconds;
    const uint64_t hours = StringToUInt32(parts[0]);
    const uint64_t minutes = StringToUInt32(parts[1]);
    const double seconds = StringToDouble(parts[2]);
    if (hours > 23) return DurationResult::BadHours;
    if (minutes > 59) return DurationResult::BadMinutes;
    const bool seconds_fit = seconds >= 0 && (seconds_only ? seconds <= 59 : seconds < 60);
    if (!seconds_fit) return DurationResult::BadSeconds;

    const TimeSpec split = SplitSeconds(seconds);
    SetDuration(*this,
                ((hours * 60 + minutes) * 60 + split.seconds) * kNanosecondsPerSecond + split.nanoseconds);
    return DurationResult::Success;
}

std::string_view DurationErrorText(DurationResult result) {
    switch (result) {
        case DurationResult::Empty:
            return "Input time value is empty.";
        case DurationResult::BadHours:
            return "Hours value must be an integer between 0 and 24.";
        case DurationResult::BadMinutes:
            return "Minutes value must be an integer between 0 and 59.";
        case DurationResult::BadSeconds:
            return "Seconds value may contain a decimal point, but must be between 0 and 59.99999.";
        case DurationResult::BadForm:
            return "Error parsing time value.";
        default:
            return "Success";
    }
}

std::optional<ClockTime> ParseClockStrict(std::string_view text) {
    const auto parts = SplitAt(text, ':');
    ClockTime time{};
    int32_t fraction = 0;
    const bool valid =
        (parts.size() == 3 || (parts.size() == 4 && ReadField(parts[3], kFraction, fraction))) &&
        ReadField(parts[0], kHour, time.hour) && ReadField(parts[1], kMinuteOrSecond, time.minute) &&
        ReadField(parts[2], kMinuteOrSecond, time.second);
    if (!valid) return std::nullopt;
    return time;
}

bool IsDateTimeText(std::string_view text) {
    const auto parts = SplitAt(text, ' ');
    return parts.size() == 2 && DateTimeValue().Parse(parts[0], DateOrder::YearMonthDayStrict, parts[1]);
}

TimeSpec SplitSeconds(double seconds) {
    if (!(std::abs(seconds) < 0x1p63)) return {};
    const double whole = std::trunc(seconds);
    const int64_t rounded = std::llround((seconds - whole) * 1e9);
    return {static_cast<int64_t>(whole) + rounded / kNanosecondsPerSecond,
            static_cast<int32_t>(rounded % kNanosecondsPerSecond)};
}

std::vector<std::string> SplitAt(std::string_view text, char separator) {
    return SplitString(text, separator);
}

}  // namespace vyrdax
