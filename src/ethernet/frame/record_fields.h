// Network-level fields of a message record: an Ethernet frame, a TCP summary or a UDP datagram.
// A record of another kind, or with too short a frame, answers 0 or nothing.
#pragma once

#include <vyrdax/message.h>

#include "ethernet/address/ip_address.h"
#include "ethernet/frame/layers.h"

namespace vyrdax {

enum class Side { Source, Destination };

// The frame of an Ethernet record, or of a UDP record that carries its frame; else empty.
ByteView GetMessageFrame(const DaxMessage& record);

uint16_t GetMessageEtherType(const DaxMessage& record);
// Known from the kind of record alone: -1 for an Ethernet record, whatever its frame holds.
int32_t GetMessageIpProtocol(const DaxMessage& record);
std::optional<ByteView> FindIPv4Header(const DaxMessage& record);
std::optional<ByteView> FindIPv6Header(const DaxMessage& record);
// Empty unless the frame holds a valid IPv6 header.
ByteView GetMessageIPv6View(const DaxMessage& record);

// Only Layer::Frame gives anything.
ByteView GetMessagePayloadForLayer(const DaxMessage& record, Layer layer);
ByteView GetMessagePayload(const DaxMessage& record);
size_t GetMessageHeaderBytes(const DaxMessage& record);

// Ethernet records. The first byte of the MAC is the lowest of the number.
uint64_t GetMessageMac(const DaxMessage& record, Side side);
std::optional<std::string> GetMessageMacText(const DaxMessage& record, Side side);

// TCP summaries. Address and port are as stored.
uint32_t GetMessageIPv4(const DaxMessage& record, Side side);
uint32_t GetMessageIPv4HostOrder(const DaxMessage& record, Side side);
uint16_t GetMessagePort(const DaxMessage& record, Side side);
IPAddress GetMessageAddress(const DaxMessage& record, Side side);

// The IP address, or else the MAC.
std::optional<std::string> GetMessageAddressText(const DaxMessage& record, Side side);
// The IP address and port, or else the MAC under its vendor's name.
std::string GetMessageEndpointText(const DaxMessage& record, Side side);

// One of the values that a TCP summary carries beside its addresses.
struct TcpSummaryValue {
    uint32_t (*read)(const DaxMessage&);

    // 0xFFFFFFFF for any other record.
    uint32_t operator()(const DaxMessage& record) const;
    std::optional<std::string> Text(const DaxMessage& record) const;
};

inline constexpr TcpSummaryValue GetMessageTcpStatus3{[](const DaxMessage& m) { return m.status3; }};
inline constexpr TcpSummaryValue GetMessageTcpStatus4{[](const DaxMessage& m) { return m.status4; }};
inline constexpr TcpSummaryValue GetMessageTcpShortValue{
    [](const DaxMessage& m) { return uint32_t{m.auxHigh} << 8 | m.auxLow; }};

struct VlanTagInfo {
    enum Kind : uint32_t { kNone = 0, kSingle = 2, kDouble = 3 };
    static constexpr uint32_t kAny = 0xFFFFFFFF;  // a wildcard, in values read from text

    struct Tag {
        uint32_t pcp = 0;
        uint32_t dei = 0;
        uint32_t vid = 0;

        bool operator==(const Tag&) const = default;
    };

    uint32_t kind = kNone;
    Tag inner;  // or the only one
    Tag outer;

    bool operator==(const VlanTagInfo&) const = default;
};

// Nothing unless the record holds an Ethernet header with whole tags.
std::optional<VlanTagInfo> GetMessageVlanTags(const DaxMessage& record);
inline VlanTagInfo GetMessageVlanInfo(const DaxMessage& record) {
    return GetMessageVlanTags(record).value_or(VlanTagInfo{});
}

// An IEEE 802.1CB redundancy tag.
struct RTag {
    uint32_t identifier = 0;
    uint32_t reserved = 0;
    uint32_t sequence = 0;

    bool operator==(const RTag&) const = default;
};

// All 0 when the frame has no such tag.
RTag GetMessageRTag(const DaxMessage& record, size_t index = 0);

// The byte where an IEEE 1722 frame has its subtype. The EtherType is not examined.
uint8_t GetMessageAvtpSubtype(const DaxMessage& record);

}  // namespace vyrdax
