// The system's calendar: local time in the process's time zone, and the resolution of its timers.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace vyrdax::os {

// Nothing when the year does not fit.
std::optional<std::tm> UtcFields(int64_t unix_seconds);
std::optional<std::tm> LocalFields(int64_t unix_seconds);
// The reverse of LocalFields. Fields out of range carry over; with tm_isdst -1 the zone decides.
std::optional<int64_t> LocalFieldsToUnixSeconds(std::tm fields);

// How many seconds the process's standard time is behind UTC.
int32_t LocalStandardBias();
// What the process calls its time zone: a zoneinfo name such as "Europe/Berlin", or whatever else TZ holds.
std::string LocalZoneName();
// The folder of the zoneinfo database.
std::string ZoneInfoFolder();

// The shortest period that a timer can keep, in whole milliseconds.
std::optional<uint32_t> TimerResolutionMs();

}  // namespace vyrdax::os
