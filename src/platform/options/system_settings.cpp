#include "platform/options/system_settings.h"

#include "platform/options/settings_ini.h"
#include "platform/text/number_parsing.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

constexpr std::string_view kMakerPrefix = "SOFTWARE\\corvanix\\";
constexpr size_t kMaxPathLength = 500;
constexpr size_t kMaxNumberNameLength = 511;

}  // namespace

bool OSystemSettings::Open(std::string_view path, bool read_only) {
    if (Utf8ToWString(path).size() > kMaxPathLength) return false;
    *this = OSystemSettings();
    read_only_ = read_only;
    if (StartsWith(path, kMakerPrefix, Case::Insensitive)) {
        section_ = path.substr(kMakerPrefix.size());
        return true;
    }
    RegistryKey key{RegistryRoot::LocalMachine, std::string(path)};
    if (read_only ? RegKeyExists(key) : RegCreateKey(key)) key_ = std::move(key);
    return key_.has_value();
}

std::optional<uint32_t> OSystemSettings::GetDWORD(std::string_view name) const {
    if (section_) {
        const auto text = GetString(name);
        if (!text) return std::nullopt;
        return ParseInteger<uint32_t>(*text, 0).value;
    }
    if (!key_ || name.size() > kMaxNumberNameLength) return std::nullopt;
    const auto value = RegReadValue(*key_, name);
    if (!value || value->type != RegistryValue::Type::Number) return std::nullopt;
    return ByteReader(value->data).U32Le();
}

std::optional<std::string> OSystemSettings::GetString(std::string_view name) const {
    if (section_) return IniReadString(*section_, name);
    return key_ ? RegReadString(*key_, name, SIZE_MAX) : std::nullopt;
}

std::optional<Bytes> OSystemSettings::GetBinary(std::string_view name) const {
    auto value = key_ ? RegReadValue(*key_, name) : std::nullopt;
    if (!value) return std::nullopt;
    return std::move(value->data);
}

bool OSystemSettings::SetDWORD(std::string_view name, uint32_t value) {
    if (section_) return IniWriteInt(*section_, name, static_cast<int32_t>(value));
    return key_ && !read_only_ && name.size() <= kMaxNumberNameLength && RegWriteDWORD(*key_, name, value);
}

bool OSystemSettings::SetString(std::string_view name, std::string_view value) {
    if (section_) return IniWriteString(*section_, name, value);
    return key_ && !read_only_ && RegWriteString(*key_, name, value);
}

std::optional<uint32_t> OSystemSettings::CountSubkeys() const {
    if (!key_) return std::nullopt;
    return RegListSubkeys(*key_).size();
}

std::optional<std::string> OSystemSettings::EnumKey(uint32_t index) const {
    if (!key_) return std::nullopt;
    const auto names = RegListSubkeys(*key_);
    if (index >= names.size()) return std::nullopt;
    return names[index];
}

}  // namespace vyrdax
