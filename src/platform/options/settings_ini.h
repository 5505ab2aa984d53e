// The settings file, ostv3.ini, which the library shares with the analysis application.
//
// Sections and keys match in any letter case, and an empty value counts as absent. Text is UTF-8 here,
// whatever the file's encoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyrdax {

// Both create what is missing and do not report a failure to. Empty for a user without a home.
std::string GetSettingsFolder();
std::string GetSettingsIniPath();

// A value is cut to 1023 characters. IniReadValue also takes the application's marker for a missing
// value, "$#Value NOT FOUND#$", as absent.
std::optional<std::string> IniReadString(std::string_view section, std::string_view key);
std::optional<std::string> IniReadValue(std::string_view section, std::string_view key);
bool IniSectionHasEntries(std::string_view section);

// False also for text that the format cannot hold, such as a line break.
bool IniWriteString(std::string_view section, std::string_view key, std::string_view value);
bool IniWriteInt(std::string_view section, std::string_view key, int32_t value);
bool IniWriteUInt(std::string_view section, std::string_view key, uint32_t value);
bool IniWriteDouble(std::string_view section, std::string_view key, double value);

}  // namespace vyrdax
