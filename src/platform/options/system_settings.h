// One machine-wide registry key. Keys below the maker's own, "SOFTWARE\corvanix\", are sections of the
// settings file instead, which have neither binary values nor subkeys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/options/registry.h"

namespace vyrdax {

// Everything fails until Open has succeeded.
class OSystemSettings {
public:
    // Creates the registry key unless `read_only`.
    bool Open(std::string_view path, bool read_only);

    // In the settings file a number may be decimal, hexadecimal ("0x10") or octal ("010").
    std::optional<uint32_t> GetDWORD(std::string_view name) const;
    std::optional<std::string> GetString(std::string_view name) const;
    std::optional<Bytes> GetBinary(std::string_view name) const;

    bool SetDWORD(std::string_view name, uint32_t value);
    bool SetString(std::string_view name, std::string_view value);

    std::optional<uint32_t> CountSubkeys() const;
    std::optional<std::string> EnumKey(uint32_t index) const;

private:
    // At most one of the two is set.
    std::optional<std::string> section_;
    std::optional<RegistryKey> key_;
    bool read_only_ = true;
};

}  // namespace vyrdax
