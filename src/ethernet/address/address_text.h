// MAC and IP addresses held as plain numbers, to and from text.
//
// A "packed" MAC or a "stored" IPv4 address has its first byte lowest, as when its bytes are copied into
// an integer. A MAC "number" or a "host order" address has its first byte highest.
#pragma once

#include <optional>
#include <string>

#include "ethernet/address/ip_address.h"

namespace vyrdax {

uint64_t PackMac(ByteView bytes);
constexpr uint64_t MacToNumber(uint64_t packed) {
    return SwapBytes64(packed) >> 16;
}

// "00:1B:2C:3D:4E:5F"
std::string MacBytesToText(ByteView bytes);
std::string MacToText(uint64_t packed);
std::string MacNumberToText(uint64_t number);

std::string IPv4ToText(uint32_t stored);
std::string IPv4HostOrderToText(uint32_t host_order);
// The value's eight bytes fill both halves of the address.
std::string IPv6ValueToText(const NumericValue& value);

// Packed. The mask has 0xF for each digit that the text fixes; X, x and ? fix none.
struct MacPattern {
    uint64_t value = 0;
    uint64_t mask = 0;
};

// Reads the last `byte_count` bytes of the text. What was read before a failure stays in `pattern`.
bool ParseMacPattern(std::string_view text, MacPattern& pattern, int byte_count = 6);
// As far as the text can be read: a vendor prefix gives its three bytes.
uint64_t ParseMac(std::string_view text);
uint64_t ParseMacNumber(std::string_view text);

// Stored order. Leading zeros and blanks do not make an octet octal. 0 unless there are four parts, all
// ones when they are no address.
uint32_t ParseIPv4WithLeadingZeros(std::string_view text);
// 0 for a text that is no address.
uint32_t ParseIPv4ToHostOrder(std::string_view text);
// The first eight bytes of the address; zero for a text that is none.
NumericValue ParseIPv6ToValue(std::string_view text);

inline constexpr uint32_t kNoPort = 0xFFFFFFFF;

// "address" or "address:port". A failure leaves `address` as it was.
bool ParseAddressWithPort(std::string_view text, IPAddress& address, uint32_t& port);

enum class AddressKind : int32_t { Invalid = -1, Mac = 0, IPv4 = 0x0800, IPv6 = 0x86DD };

// Makes `value` the integer of a MAC or IPv4 address; for any other text it keeps its number.
AddressKind ParseAddressToNumber(std::string_view text, NumericValue& value);

// Whether the text is an address in which X may stand for an octet, or for a digit of a MAC.
bool IsIPv4Pattern(std::string_view text);
bool IsMacPattern(std::string_view text);

// Tidies the four fixed columns of an entry field: "192.168.  1.  x" becomes "192.168.1.X".
std::string NormaliseIPv4Pattern(std::string_view text);

}  // namespace vyrdax
