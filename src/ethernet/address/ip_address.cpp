// Construction, relations and conversions; the text forms are in ip_address_text.cpp.
#include "ethernet/address/ip_address.h"

namespace vyrdax {
namespace {

using enum IPAddressFamily;
using Prefix = std::array<uint8_t, 12>;

constexpr Prefix kTranslationPrefix = {0x00, 0x64, 0xFF, 0x9B};
constexpr Prefix kEmbeddingPrefixes[] = {
    kTranslationPrefix,
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF},  // IPv4-mapped
    {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0},  // IPv4-translated
};

constexpr size_t kRawKind = 20;
constexpr uint8_t kRawIPv4 = 0;
constexpr uint8_t kRawIPv6 = 6;

}  // namespace

IPAddress::IPAddress(IPAddressFamily family) {
    SetFamily(family);
    ResetMask();
}

IPAddress IPAddress::FromBytes(IPAddressFamily family, ByteView bytes) {
    IPAddress result(family);
    CopyBytes(bytes, std::span(result.address_).last(std::min(bytes.size(), result.address_.size())));
    return result;
}

IPAddress IPAddress::FromIPv4UInt32(uint32_t host_order) {
    return FromBytes(IPv4, BytesOf(SwapBytes32(host_order)));
}

IPAddress IPAddress::FromRaw(const Raw& raw) {
    if (raw[kRawKind] == kRawIPv4) return FromBytes(IPv4, std::span(raw).first(4));
    if (raw[kRawKind] == kRawIPv6) return FromBytes(IPv6, std::span(raw).first(16));
    return IPAddress();
}

IPAddress IPAddress::FromMacLinkLocal(std::span<const uint8_t, 6> mac) {
    const auto first = static_cast<uint8_t>(mac[0] ^ 0x02);
    return FromBytes(IPv6, Octets{0xFE, 0x80, 0, 0, 0, 0, 0, 0, first, mac[1], mac[2], 0xFF, 0xFE, mac[3],
                                  mac[4], mac[5]});
}

IPAddress IPAddress::FromNumericValue(const NumericValue& value, IPAddressFamily hint) {
    const uint64_t number = value.ToUInt64();
    if (hint != IPv4) return FromBytes(IPv6, BytesOf(SwapBytes64(number)));
    return number <= UINT32_MAX ? FromIPv4UInt32(static_cast<uint32_t>(number)) : IPAddress();
}

void IPAddress::FromIPv6Bytes(const Octets& bytes) {
    family_ = IPv6;
    address_ = bytes;
}

void IPAddress::FromIPv6Words(uint64_t first, uint64_t second) {
    family_ = IPv6;
    CopyBytes(BytesOf(std::array{first, second}), address_);
}

void IPAddress::SetFamily(IPAddressFamily family) {
    if (family == IPv4 && family_ != IPv4) CopyBytes(kTranslationPrefix, address_);
    family_ = family;
}

uint32_t IPAddress::GetIPv4UInt32() const {
    return *ByteReader(address_).Skip(kIPv4Start).U32Be();
}

IPAddress::Raw IPAddress::ToRaw() const {
    Raw raw{};
    if (family_ == IPv4) CopyBytes(std::span(address_).subspan(kIPv4Start), raw);
    if (family_ == IPv6) {
        CopyBytes(address_, raw);
        raw[kRawKind] = kRawIPv6;
    }
    return raw;
}

std::optional<NumericValue> IPAddress::ToNumericValue(IPAddressFamily filter) const {
    if (!Passes(filter)) return std::nullopt;
    return NumericValue::FromBytes(std::span(address_).last(family_ == IPv4 ? 4 : 8));
}

bool IPAddress::Passes(IPAddressFamily filter) const {
    return family_ != None && (filter == None || filter == family_);
}

void IPAddress::ClearMaskGroup(size_t group) {
    if (group < 8) mask_[2 * group] = mask_[2 * group + 1] = 0;
}

int IPAddress::Compare(const IPAddress& a, const IPAddress& b) {
    auto order = a.family_ <=> b.family_;
    if (std::is_eq(order) && a.family_ == IPv4) order = a.GetIPv4UInt32() <=> b.GetIPv4UInt32();
    if (std::is_eq(order) && a.family_ == IPv6) order = a.address_ <=> b.address_;
    return int{std::is_gt(order)} - int{std::is_lt(order)};
}

template <typename Operation>
IPAddress IPAddress::Combine(const IPAddress& a, const IPAddress& b, Operation operation) {
    if (a.family_ == None || a.family_ != b.family_) return IPAddress();
    IPAddress result = a;
    std::ranges::transform(a.address_, b.address_, result.address_.begin(), operation);
    return a.family_ == IPv4 ? FromIPv4UInt32(result.GetIPv4UInt32()) : result;
}

IPAddress IPAddress::And(const IPAddress& a, const IPAddress& b) {
    return Combine(a, b, std::bit_and<uint8_t>());
}

IPAddress IPAddress::Or(const IPAddress& a, const IPAddress& b) {
    return Combine(a, b, std::bit_or<uint8_t>());
}

IPAddress IPAddress::Xor(const IPAddress& a, const IPAddress& b) {
    return Combine(a, b, std::bit_xor<uint8_t>());
}

bool IPAddress::IsIPv4Embedded() const {
    return std::ranges::count(kEmbeddingPrefixes, *ByteReader(address_).Record<Prefix>()) != 0;
}

std::pair<IPAddress::Conversion, IPAddress> IPAddress::AsIPv4() const {
    if (family_ == IPv4) return {Conversion::Same, *this};
    if (family_ == IPv6 && IsIPv4Embedded()) return {Conversion::Converted, *this};
    return {Conversion::Impossible, IPAddress(IPv4)};
}

std::pair<IPAddress::Conversion, IPAddress> IPAddress::AsIPv6() const {
    if (family_ == None) return {Conversion::Impossible, IPAddress(IPv6)};
    return {family_ == IPv6 ? Conversion::Same : Conversion::Converted, *this};
}

}  // namespace vyrdax
