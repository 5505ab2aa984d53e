#include "platform/time/zone_rule.h"

#include <algorithm>

#include "platform/text/number_parsing.h"

namespace vyrdax {
namespace {

// Reads a rule from left to right. After the first mismatch Failed() holds and the results mean nothing.
class RuleReader {
public:
    explicit RuleReader(std::string_view text) : rest_(text) {}

    bool Failed() const { return failed_; }
    bool AtEnd() const { return rest_.empty(); }
    bool At(char c) const { return rest_.starts_with(c); }

    std::string Name() {
        const bool quoted = Take('<');
        const auto* const end =
            std::ranges::find_if(rest_, [&](char c) { return quoted ? c == '>' : !IsLetter(c); });
        std::string name(rest_.begin(), end);
        rest_.remove_prefix(name.size());
        if (quoted) Expect('>');
        failed_ |= name.empty();
        return name;
    }

    // [+-]hours[:minutes[:seconds]]
    int32_t Seconds() {
        const bool negative = !Take('+') && Take('-');
        int32_t seconds = 3600 * Number(0, 167);
        if (Take(':')) seconds += 60 * Number(0, 59);
        if (Take(':')) seconds += Number(0, 59);
        return negative ? -seconds : seconds;
    }

    // ",date[/time]", where the time is that of the clocks before they change.
    ZoneTransition Transition(int32_t bias_before) {
        Expect(',');
        DateTimeRecord date = Take('M') ? RecurringDate() : DayOfThisYear();
        const int32_t time = Take('/') ? Seconds() : 2 * 3600;
        const int32_t time_of_day = time >= 0 && time < 24 * 3600 ? time : 0;
        date.hour = time_of_day / 3600;
        date.minute = time_of_day / 60 % 60;
        date.second = time_of_day % 60;
        return {.date = date, .shift = time - time_of_day + bias_before};
    }

private:
    bool Take(char c) {
        if (!At(c)) return false;
        rest_.remove_prefix(1);
        return true;
    }

    void Expect(char c) { failed_ |= !Take(c); }

    int32_t Number(int32_t lowest, int32_t highest) {
        const auto number = ParseInteger<int32_t>(rest_);
        rest_.remove_prefix(number.length);
        failed_ |= number.length == 0 || number.value < lowest || number.value > highest;
        return std::clamp(number.value, lowest, highest);
    }

    DateTimeRecord RecurringDate() {
        DateTimeRecord date;
        date.month = Number(1, 12);
        Expect('.');
        date.day = Number(1, 5);
        Expect('.');
        date.day_of_week = Number(0, 6);
        return date;
    }

    // "J60" is always 1 March; a bare number counts from 0 and includes the leap day.
    DateTimeRecord DayOfThisYear() {
        const uint16_t year = GetSystemDateTime().year;
        const bool skips_leap_day = Take('J');
        int days = skips_leap_day ? Number(1, 365) - 1 : Number(0, 365);
        if (skips_leap_day && days >= 59) days += DaysInMonth(2, year) - 28;
        return TicksToDateTime(DateTimeToTicks({.day = 1, .month = 1, .year = year}) + days * kTicksPerDay);
    }

    std::string_view rest_;
    bool failed_ = false;
};

}  // namespace

std::optional<TimeZoneRecord> ParseZoneRule(std::string_view rule) {
    RuleReader reader(rule);
    TimeZoneRecord zone;
    zone.display_name = zone.daylight_name = zone.standard_name = reader.Name();
    zone.bias = reader.Seconds();
    if (!reader.AtEnd()) {
        zone.has_daylight_saving = true;
        zone.daylight_name = reader.Name();
        zone.daylight_bias = reader.At(',') ? -3600 : reader.Seconds() - zone.bias;
        zone.daylight_start = reader.Transition(zone.bias);
        zone.daylight_end = reader.Transition(zone.bias + zone.daylight_bias);
    }
    if (reader.Failed() || !reader.AtEnd()) return std::nullopt;
    return zone;
}

}  // namespace vyrdax
