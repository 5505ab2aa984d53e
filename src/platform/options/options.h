// The library's options: section "Ostvane" of the settings file. docs/options.md lists them.
//
// Every call reads the file anew. An option that is empty counts as absent. Text is UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace vyrdax {

inline constexpr std::string_view kOptionSection = "Ostvane";

std::optional<std::string> ReadOptionValue(std::string_view key);
bool WriteOptionValue(std::string_view key, std::string_view value);

// The leading decimal number of the text; 0 when there is none.
int32_t ReadIntOption(std::string_view key, int32_t if_absent);
// True for "true" in any case and for text that begins with "1".
bool ReadBoolOption(std::string_view key, bool if_absent);

// Exactly `size` bytes, written as two hexadecimal digits each. When the option is absent or malformed
// the text log and the API debug log say which it is; they never show the value.
std::optional<Bytes> ReadSecretOption(std::string_view key, size_t size);
bool WriteSecretOption(std::string_view key, ByteView secret);

}  // namespace vyrdax
