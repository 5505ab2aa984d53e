// An IPv4 or IPv6 address, or a pattern of them in which whole octets or groups are wildcards.
// IPv4 is kept under the translation prefix 64:ff9b::/96 (RFC 6052), so one form serves both families.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "messages/numeric/numeric_value.h"

namespace vyrdax {

enum class IPAddressFamily : uint8_t { None = 0, IPv4 = 1, IPv6 = 2 };

// Whether x, X and * may stand for an octet or a group.
enum class Wildcards : bool { No, Yes };

class IPAddress {
public:
    using Octets = std::array<uint8_t, 16>;
    // The address in bytes 0 to 15 (IPv4: 0 to 3) and the kind in byte 20: 0 IPv4, 6 IPv6.
    using Raw = std::array<uint8_t, 24>;

    enum class Conversion { Impossible = 0, Same = 1, Converted = 2 };

    explicit IPAddress(IPAddressFamily family = IPAddressFamily::None);

    // The bytes become the end of the address.
    static IPAddress FromBytes(IPAddressFamily family, ByteView bytes);
    static IPAddress FromIPv4UInt32(uint32_t host_order);
    static IPAddress FromRaw(const Raw& raw);
    // fe80::/64 with the modified EUI-64 identifier of the MAC (RFC 4291).
    static IPAddress FromMacLinkLocal(std::span<const uint8_t, 6> mac);
    // The number becomes the end of the address; IPv6 unless the hint says IPv4.
    static IPAddress FromNumericValue(const NumericValue& value, IPAddressFamily hint);

    // These two keep the mask.
    void FromIPv6Bytes(const Octets& bytes);
    void FromIPv6Words(uint64_t first, uint64_t second);

    IPAddressFamily GetFamily() const { return family_; }
    void SetFamily(IPAddressFamily family);
    uint32_t GetIPv4UInt32() const;
    const Octets& GetIPv6Bytes() const { return address_; }
    Raw ToRaw() const;
    // The IPv4 address, or the low 64 bits of the IPv6 address.
    std::optional<NumericValue> ToNumericValue(IPAddressFamily filter = IPAddressFamily::None) const;

    void ResetMask() { mask_.fill(0xFF); }
    void ClearMaskGroup(size_t group);

    // A failed parse changes nothing.
    bool Parse(std::string_view text, IPAddressFamily hint = IPAddressFamily::None,
               Wildcards wildcards = Wildcards::No);
    bool ParseIPv4(std::string_view text, Wildcards wildcards);
    bool ParseIPv6(std::string_view text, Wildcards wildcards);

    // Empty for the empty value, and when the filter names the other family.
    std::string ToText(IPAddressFamily filter = IPAddressFamily::None,
                       Wildcards wildcards = Wildcards::No) const;
    std::string ToTextWithPort(uint16_t port, IPAddressFamily filter = IPAddressFamily::None) const;
    std::string MaskToText() const;

    // Empty before IPv4 before IPv6, then by address. Masks count for == only.
    static int Compare(const IPAddress& a, const IPAddress& b);
    bool operator==(const IPAddress&) const = default;

    // Empty unless both are of one family.
    static IPAddress And(const IPAddress& a, const IPAddress& b);
    static IPAddress Or(const IPAddress& a, const IPAddress& b);
    static IPAddress Xor(const IPAddress& a, const IPAddress& b);

    bool IsIPv4Embedded() const;
    std::pair<Conversion, IPAddress> AsIPv4() const;
    std::pair<Conversion, IPAddress> AsIPv6() const;

private:
    static constexpr size_t kIPv4Start = 12;

    template <typename Operation>
    static IPAddress Combine(const IPAddress& a, const IPAddress& b, Operation operation);

    bool Passes(IPAddressFamily filter) const;
    std::string IPv4Text(Wildcards wildcards) const;
    std::string IPv6Text(Wildcards wildcards) const;

    IPAddressFamily family_ = IPAddressFamily::None;
    Octets address_{};
    Octets mask_{};  // 1 bits are fixed
};

// Keeps empty parts; a text without the separator is one part.
std::vector<std::string_view> SplitByString(std::string_view text, std::string_view separator);

}  // namespace vyrdax
