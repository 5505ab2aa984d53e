// The registry: a tree of keys with typed values, kept in one small file of the configuration folder.
//
// A key's path has backslashes between its names. Names match in any letter case. Text is UTF-8 here.
// What the system knows is not mirrored in it: see os/usb_devices.h for USB devices and time/time_zones.h for
// time zones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace vyrdax {

enum class RegistryRoot { LocalMachine, CurrentUser };

struct RegistryKey {
    RegistryRoot root;
    std::string path;
};

struct RegistryValue {
    enum class Type : uint8_t { Text = 1, Binary = 3, Number = 4 };

    Type type;
    Bytes data;  // text is UTF-16 with a terminator; both are little-endian
};

// A key exists once it, or a key below it, has been created or written.
bool RegKeyExists(const RegistryKey& key);
bool RegCreateKey(const RegistryKey& key);

std::vector<std::string> RegListSubkeys(const RegistryKey& key);
std::vector<std::string> RegListNames(const RegistryKey& key);

std::optional<RegistryValue> RegReadValue(const RegistryKey& key, std::string_view name);
// These two do not look at the type. A number has at most 4 bytes and a text at most `max_bytes`.
int32_t RegReadDWORD(const RegistryKey& key, std::string_view name, int32_t fallback);
std::optional<std::string> RegReadString(const RegistryKey& key, std::string_view name,
                                         size_t max_bytes = 1024);

// A write creates the key.
bool RegWriteDWORD(const RegistryKey& key, std::string_view name, uint32_t value);
bool RegWriteBinary(const RegistryKey& key, std::string_view name, ByteView value);
bool RegWriteString(const RegistryKey& key, std::string_view name, std::string_view value);
bool RegRemoveValue(const RegistryKey& key, std::string_view name);

}  // namespace vyrdax
