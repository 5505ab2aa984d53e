// IPAddress to and from text.
#include "ethernet/address/ip_address.h"
#include "platform/os/inet_text.h"
#include "platform/text/format.h"
#include "platform/text/number_parsing.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

using enum IPAddressFamily;

constexpr std::string_view kWildcardCharacters = "xX*";
constexpr size_t kGroups = 8;

bool IsWildcard(std::string_view part) {
    return part.size() == 1 && kWildcardCharacters.find(part[0]) != kNotFound;
}

bool UsesOnly(std::string_view text, std::string allowed, Wildcards wildcards) {
    if (wildcards == Wildcards::Yes) allowed += kWildcardCharacters;
    return text.find_first_not_of(allowed) == kNotFound;
}

std::string JoinDecimal(ByteView bytes, char separator) {
    std::vector<std::string> numbers;
    for (const uint8_t byte : bytes) numbers.push_back(std::to_string(byte));
    return JoinVector(numbers, separator);
}

}  // namespace

std::vector<std::string_view> SplitByString(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    for (size_t at = text.find(separator); at != kNotFound && !separator.empty(); at = text.find(separator)) {
        parts.push_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    parts.push_back(text);
    return parts;
}

bool IPAddress::Parse(std::string_view text, IPAddressFamily hint, Wildcards wildcards) {
    return ((hint == None || hint == IPv4) && ParseIPv4(text, wildcards)) ||
           ((hint == None || hint == IPv6) && ParseIPv6(text, wildcards));
}

bool IPAddress::ParseIPv4(std::string_view text, Wildcards wildcards) {
    const std::string compact = ReplaceChars(text, " \t\r\n", '\0');
    const auto parts = SplitByString(compact, ".");
    if (compact.size() > 15 || parts.size() != 4 || !UsesOnly(compact, "0123456789.", wildcards))
        return false;

    IPAddress parsed = *this;
    size_t at = kIPv4Start;
    for (const std::string_view part : parts) {
        const bool fixed = !IsWildcard(part);
        const uint32_t octet = StringToUInt32(part);
        if (fixed && (part.empty() || !IsNumber(part, 0) || octet > 255)) return false;
        parsed.address_[at] = static_cast<uint8_t>(octet);
        parsed.mask_[at++] = fixed ? 0xFF : 0;
    }
    parsed.SetFamily(IPv4);
    *this = parsed;
    return true;
}

bool IPAddress::ParseIPv6(std::string_view text, Wildcards wildcards) {
    if (!UsesOnly(text, "0123456789abcdefABCDEF:", wildcards)) return false;
    const auto bytes = os::ParseIpv6(ReplaceChars(text, kWildcardCharacters, '0'));
    if (!bytes) return false;
    *this = FromBytes(IPv6, *bytes);

    // The groups before a "::" count from the front, those behind it from the back.
    const auto halves = SplitByString(text, "::");
    for (size_t half = 0; half < halves.size(); ++half) {
        const auto groups = SplitByString(halves[half], ":");
        const size_t first = half == 0 ? 0 : kGroups - groups.size();
        for (size_t i = 0; i < groups.size(); ++i) {
            if (IsWildcard(groups[i])) ClearMaskGroup(first + i);
        }
    }
    return true;
}

std::string IPAddress::ToText(IPAddressFamily filter, Wildcards wildcards) const {
    if (!Passes(filter)) return {};
    return family_ == IPv4 ? IPv4Text(wildcards) : IPv6Text(wildcards);
}

std::string IPAddress::ToTextWithPort(uint16_t port, IPAddressFamily filter) const {
    if (!Passes(filter)) return {};
    return (family_ == IPv4 ? ToText() : "[" + ToText() + "]") + ":" + std::to_string(port);
}

std::string IPAddress::MaskToText() const {
    if (family_ == None) return "255.255.255.255";
    return family_ == IPv4 ? JoinDecimal(std::span(mask_).subspan(kIPv4Start), '.') : JoinDecimal(mask_, ':');
}

std::string IPAddress::IPv4Text(Wildcards wildcards) const {
    std::vector<std::string> octets;
    for (size_t i = kIPv4Start; i < address_.size(); ++i) {
        octets.push_back(wildcards == Wildcards::Yes && mask_[i] != 0xFF ? "X" : std::to_string(address_[i]));
    }
    return JoinVector(octets, '.');
}

// RFC 5952: the first of the longest runs of two or more zero groups becomes "::".
std::string IPAddress::IPv6Text(Wildcards wildcards) const {
    std::vector<std::string> groups;
    size_t longest = 0;
    size_t longest_end = 0;
    size_t run = 0;
    ByteReader reader(address_);
    for (size_t i = 0; i < (IsIPv4Embedded() ? kIPv4Start / 2 : kGroups); ++i) {
        const uint16_t group = *reader.U16Be();
        const bool fixed = mask_[2 * i] != 0;
        groups.push_back(fixed || wildcards == Wildcards::No ? Format("%x", group) : "x");
        run = fixed && group == 0 ? run + 1 : 0;
        if (run > longest) {
            longest = run;
            longest_end = i + 1;
        }
    }
    if (IsIPv4Embedded()) groups.push_back(IPv4Text(Wildcards::No));

    const std::span all(groups);
    if (longest < 2) return JoinList(all, ':');
    return JoinList(all.first(longest_end - longest), ':') + "::" + JoinList(all.subspan(longest_end), ':');
}

}  // namespace vyrdax
