#include "platform/os/local_time.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/os/system.h"

namespace vyrdax::os {

std::optional<std::tm> UtcFields(int64_t unix_seconds) {
    std::tm fields{};
    if (gmtime_r(&unix_seconds, &fields) == nullptr) return std::nullopt;
    return fields;
}

std::optional<std::tm> LocalFields(int64_t unix_seconds) {
    tzset();  // localtime_r alone would not notice a change of zone
    std::tm fields{};
    if (localtime_r(&unix_seconds, &fields) == nullptr) return std::nullopt;
    return fields;
}

std::optional<int64_t> LocalFieldsToUnixSeconds(std::tm fields) {
    // The result -1 is also a valid time; only a success sets the weekday.
    fields.tm_wday = -1;
    const int64_t seconds = std::mktime(&fields);
    if (fields.tm_wday < 0) return std::nullopt;
    return seconds;
}

int32_t LocalStandardBias() {
    const int64_t now = std::time(nullptr);
    std::tm fields = UtcFields(now).value_or(std::tm{});
    fields.tm_isdst = 0;
    return static_cast<int32_t>(LocalFieldsToUnixSeconds(fields).value_or(now) - now);
}

std::string LocalZoneName() {
    std::string name;
    if (const char* variable = secure_getenv("TZ")) {
        name = variable + (*variable == ':' ? 1 : 0);
    } else {
        name = "/etc/localtime";
    }
    std::array<char, PATH_MAX> target{};
    if (name.starts_with('/')) {
        const ssize_t length = readlink(name.c_str(), target.data(), target.size());
        if (length > 0) name.assign(target.data(), length);
    }
    constexpr std::string_view kFolder = "zoneinfo/";
    if (const size_t at = name.rfind(kFolder); at != std::string::npos) name.erase(0, at + kFolder.size());
    return name.empty() ? "UTC" : name;
}

std::string ZoneInfoFolder() {
    return GetEnvironment("TZDIR").value_or("/usr/share/zoneinfo");
}

std::optional<uint32_t> TimerResolutionMs() {
    timespec resolution{};
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) return std::nullopt;
    const int64_t rounded_up = resolution.tv_sec * 1000 + (resolution.tv_nsec + 999'999) / 1'000'000;
    return static_cast<uint32_t>(std::max<int64_t>(rounded_up, 1));
}

}  // namespace vyrdax::os
