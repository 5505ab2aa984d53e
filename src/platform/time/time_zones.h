// Time zones as a bias and one yearly daylight rule, read from the system's zoneinfo.
//
//     local ticks = UTC ticks - (zone.bias + converter.Convert(UTC ticks)) * kTicksPerSecond
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/time/calendar.h"

namespace vyrdax {

// When the clocks change.
struct ZoneTransition {
    // With year 0 it recurs: `day` is then the occurrence 1 to 5 (the last) of `day_of_week` in the month.
    DateTimeRecord date;
    // The seconds from that date and time to the moment in UTC. It may well cross into another day.
    int32_t shift = 0;

    bool operator==(const ZoneTransition&) const = default;
};

// Biases are seconds behind UTC.
struct TimeZoneRecord {
    std::string display_name = "UTC";  // "Europe/Berlin"
    std::string daylight_name;         // "CEST"
    std::string standard_name;         // "CET"
    bool has_daylight_saving = false;
    ZoneTransition daylight_start;
    ZoneTransition daylight_end;
    int32_t bias = 0;
    int32_t daylight_bias = 0;  // on top of `bias` while daylight saving is in force
    int32_t standard_bias = 0;  // and while it is not

    bool operator==(const TimeZoneRecord&) const = default;
};

// Every readable zone, from west to east. Read once for the process.
std::vector<TimeZoneRecord> ReadTimeZoneList();
TimeZoneRecord GetCurrentTimeZone();
// UTC for an empty name, the current zone for an unknown one.
TimeZoneRecord FindTimeZoneByName(std::string_view display_name);

// "Europe/Berlin&-3600": only the name and the bias survive.
std::string SerializeTimeZone(const TimeZoneRecord& zone);
TimeZoneRecord ParseTimeZone(std::string_view text);

// A converter belongs to one thread.
class ITimeZoneConverter {
public:
    virtual ~ITimeZoneConverter() = default;

    // The extra bias in force at that moment.
    virtual int32_t Convert(int64_t utc_ticks) = 0;
};

std::unique_ptr<ITimeZoneConverter> CreateTimeZoneConverter(const TimeZoneRecord& zone);

}  // namespace vyrdax
