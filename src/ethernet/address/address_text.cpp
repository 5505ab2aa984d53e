#include "ethernet/address/address_text.h"

#include "platform/os/inet_text.h"
#include "platform/os/socket.h"
#include "platform/text/number_text.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

constexpr size_t kMacSize = 6;

bool IsAnyDigit(char c) {
    return c == 'X' || c == 'x';
}

std::optional<uint32_t> HostOrderIPv4(std::string_view text) {
    const auto address = os::ParseIpv4(text);
    return address ? ByteReader(*address).U32Be() : std::nullopt;
}

}  // namespace

uint64_t PackMac(ByteView bytes) {
    uint64_t packed = 0;
    CopyBytes(bytes, MutableBytesOf(packed).first(kMacSize));
    return packed;
}

std::string MacBytesToText(ByteView bytes) {
    return BytesToHex(bytes, ':');
}

std::string MacToText(uint64_t packed) {
    return MacBytesToText(BytesOf(packed).first(kMacSize));
}

std::string MacNumberToText(uint64_t number) {
    return MacToText(SwapBytes64(number << 16));
}

std::string IPv4ToText(uint32_t stored) {
    return IPv4HostOrderToText(SwapBytes32(stored));
}

std::string IPv4HostOrderToText(uint32_t host_order) {
    return IPAddress::FromIPv4UInt32(host_order).ToText();
}

std::string IPv6ValueToText(const NumericValue& value) {
    os::Ipv6Address address{};
    for (unsigned i = 0; i < address.size(); ++i)
        address[i] = static_cast<uint8_t>(value.ShiftRightBytes(15 - i));
    return os::Ipv6ToText(address);
}

bool ParseMacPattern(std::string_view text, MacPattern& pattern, int byte_count) {
    const auto take_last = [&] {
        const char c = text.empty() ? '\0' : text.back();
        text.remove_suffix(text.empty() ? 0 : 1);
        return c;
    };
    pattern = {};
    for (int byte = 0; byte < byte_count; ++byte) {
        if (byte > 0) {
            if (take_last() != ':') return false;
            pattern = {pattern.value << 8, pattern.mask << 8};
        }
        for (const int shift : {0, 4}) {
            const char c = take_last();
            if (IsAnyDigit(c) || c == '?') continue;
            if (HexDigitValue(c) == kNotADigit) return false;
            pattern.value |= uint64_t{HexDigitValue(c)} << shift;
            pattern.mask |= uint64_t{0xF} << shift;
        }
    }
    return true;
}

uint64_t ParseMac(std::string_view text) {
    MacPattern pattern;
    ParseMacPattern(text, pattern);
    return pattern.value;
}

uint64_t ParseMacNumber(std::string_view text) {
    return MacToNumber(ParseMac(text));
}

uint32_t ParseIPv4WithLeadingZeros(std::string_view text) {
    auto parts = SplitString(ReplaceChars(text, " ", '0'), '.');
    if (parts.size() != 4) return 0;
    for (std::string& part : parts) {
        part.erase(0, part.find_first_not_of('0'));
        if (part.empty()) part = "0";
    }
    return os::ParseIpv4Loosely(JoinVector(parts, '.'));
}

uint32_t ParseIPv4ToHostOrder(std::string_view text) {
    return HostOrderIPv4(text).value_or(0);
}

NumericValue ParseIPv6ToValue(std::string_view text) {
    const auto address = os::ParseIpv6(text);
    return address ? NumericValue::FromBytes(*address) : NumericValue();
}

bool ParseAddressWithPort(std::string_view text, IPAddress& address, uint32_t& port) {
    port = kNoPort;
    if (address.Parse(text)) return true;
    const size_t colon = text.rfind(':');
    if (colon == kNotFound) return false;
    port = static_cast<uint32_t>(StringToInt(text.substr(colon + 1)));
    return address.Parse(text.substr(0, colon));
}

AddressKind ParseAddressToNumber(std::string_view text, NumericValue& value) {
    value.MakeInteger();
    if (IsMacPattern(text)) {
        value = NumericValue::FromUInt64(ParseMacNumber(text), true);
        return AddressKind::Mac;
    }
    if (const auto ipv4 = HostOrderIPv4(text)) {
        value = NumericValue::FromUInt32(*ipv4, true);
        return *ipv4 != UINT32_MAX ? AddressKind::IPv4 : AddressKind::Invalid;
    }
    return os::ParseIpv6(text) ? AddressKind::IPv6 : AddressKind::Invalid;
}

bool IsIPv4Pattern(std::string_view text) {
    const auto parts = SplitStringSkipEmpty(text, '.');
    return parts.size() == 4 && std::ranges::all_of(parts, [](const std::string& part) {
               return EqualsNoCase(part, "x") || (IsNumber(part, 0) && StringToUInt64(part, 0) <= 255);
           });
}

bool IsMacPattern(std::string_view text) {
    const auto is_digit = [](char c) { return IsAnyDigit(c) || HexDigitValue(c) != kNotADigit; };
    const auto parts = SplitString(text, ':');
    return parts.size() == kMacSize && std::ranges::all_of(parts, [&](const std::string& part) {
               return part.size() == 2 && std::ranges::all_of(part, is_digit);
           });
}

std::string NormaliseIPv4Pattern(std::string_view text) {
    std::vector<std::string> octets;
    for (size_t column = 0; column < 16; column += 4) {
        const std::string field = ReplaceChars(text.substr(std::min(column, text.size()), 3), " ", '\0');
        const bool any = std::ranges::any_of(field, IsAnyDigit);
        octets.push_back(any ? "X" : std::to_string(std::clamp(StringToInt(field), 0, 255)));
    }
    return JoinVector(octets, '.');
}

}  // namespace vyrdax
