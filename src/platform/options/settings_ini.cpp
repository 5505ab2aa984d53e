#include "platform/options/settings_ini.h"

#include "platform/options/ini_document.h"
#include "platform/os/paths.h"
#include "platform/os/shared_file.h"
#include "platform/text/encoding.h"
#include "platform/text/number_text.h"

namespace vyrdax {
namespace {

constexpr size_t kMaxValueLength = 1023;
constexpr std::string_view kMissingValueMarker = "$#Value NOT FOUND#$";

}  // namespace

std::string GetSettingsIniPath() {
    const auto config = os::ConfigFolder();
    if (!config) return {};
    std::string path = *config + "/Corvanix/Telvaro 3/ostv3.ini";
    os::EnsureSharedFile(path, IniDocument::kUtf16Mark);
    return path;
}

std::string GetSettingsFolder() {
    const std::string path = GetSettingsIniPath();
    return path.substr(0, path.rfind('/'));
}

std::optional<std::string> IniReadString(std::string_view section, std::string_view key) {
    const auto value = IniDocument::Load(GetSettingsIniPath()).Get(section, key);
    if (!value) return std::nullopt;
    std::string text = WStringToUtf8CStr(Utf8ToWString(*value).substr(0, kMaxValueLength));
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> IniReadValue(std::string_view section, std::string_view key) {
    auto value = IniReadString(section, key);
    if (value == kMissingValueMarker) return std::nullopt;
    return value;
}

bool IniSectionHasEntries(std::string_view section) {
    return !IniDocument::Load(GetSettingsIniPath()).Keys(section).empty();
}

bool IniWriteString(std::string_view section, std::string_view key, std::string_view value) {
    return IniDocument::Update(GetSettingsIniPath(),
                               [&](IniDocument& document) { return document.Set(section, key, value); });
}

bool IniWriteInt(std::string_view section, std::string_view key, int32_t value) {
    return IniWriteString(section, key, IntToString(value));
}

bool IniWriteUInt(std::string_view section, std::string_view key, uint32_t value) {
    return IniWriteString(section, key, UIntToString(value));
}

bool IniWriteDouble(std::string_view section, std::string_view key, double value) {
    return IniWriteString(section, key, DoubleToString(value));
}

}  // namespace vyrdax
