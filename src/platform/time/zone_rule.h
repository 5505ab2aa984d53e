// The POSIX form of a time zone, "CET-1CEST,M3.5.0,M10.5.0/3", with which every zoneinfo file ends.
#pragma once

#include <optional>
#include <string_view>

#include "platform/time/time_zones.h"

namespace vyrdax {

// The display name is the standard name. A transition given as a day of the year is dated in this year.
std::optional<TimeZoneRecord> ParseZoneRule(std::string_view rule);

}  // namespace vyrdax
