// What the reader and the writer of a bundle file agree on. docs/firmware.md has the layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/number_parsing.h"

namespace vyrdax {

enum class BundleRecordType : uint8_t { Array = 0, Size = 1, Version = 2, Signature = 3 };

inline constexpr size_t kBundleRecordHeaderSize = 9;

// A record names its key by this hash (djb2).
constexpr uint32_t BundleKeyHash(std::string_view key) {
    uint32_t hash = 5381;
    for (const char c : key) hash = hash * 33 + static_cast<uint8_t>(c);
    return hash;
}

inline std::string BundleSizeKey(std::string_view image_key) {
    return std::string("sizeof_").append(image_key);
}

// Older bundles have no id text in their header.
inline bool BundleHasId(std::string_view version_text) {
    return CompareVersionStrings(version_text, std::string_view("3.8.4.47")) >= 0;
}

}  // namespace vyrdax
