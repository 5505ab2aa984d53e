// The system's conversions between text and IP addresses, beyond the plain ParseIpv4 of socket.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyrdax::os {

using Ipv6Address = std::array<uint8_t, 16>;

std::optional<Ipv6Address> ParseIpv6(std::string_view text);
std::string Ipv6ToText(const Ipv6Address& address);

// Also takes octal and hexadecimal numbers. The first octet is the lowest byte; all ones on failure.
uint32_t ParseIpv4Loosely(std::string_view text);

}  // namespace vyrdax::os
