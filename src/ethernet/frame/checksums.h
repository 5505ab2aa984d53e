// The Internet checksums inside a frame, and the frame's own check sequence.
// `ipv4` and `ipv6` run from that header to the end of the frame.
#pragma once

#include <vyrdax/message.h>

#include "ethernet/frame/headers.h"

namespace vyrdax {

// Folded ones'-complement sums (RFC 1071), not yet complemented, over the bytes that are present.
uint16_t OnesComplementSum(ByteView bytes, uint32_t initial = 0);
uint16_t IPv4HeaderSum(ByteView ipv4);
uint16_t IPv4PayloadSum(ByteView ipv4);
uint16_t IPv4PseudoHeaderSum(ByteView ipv4);
// Segmentation offload leaves the total length 0; the hint stands in for it.
uint16_t IPv4PseudoHeaderSumWithLength(ByteView ipv4, uint16_t total_length_hint);
// Extension headers are not skipped.
uint16_t IPv6PseudoHeaderSum(ByteView ipv6);

constexpr uint16_t InvertChecksum(uint16_t sum) {
    return static_cast<uint16_t>(~sum);
}

enum class Checksum { IPv4Header, Icmp, Tcp, Udp, Icmpv6, TcpIPv6, UdpIPv6 };

// Computes a checksum and stores it. False, with nothing changed, unless the header, the checksum field
// and every summed byte are present.
struct ChecksumFix {
    Checksum kind;

    // Given the IP header; does not look at the protocol.
    bool AtHeader(MutableByteView ip) const;
    // Given a whole frame, which must carry the checksum's protocol.
    bool operator()(MutableByteView frame) const;
    bool operator()(DaxMessage& record) const;
};

inline constexpr ChecksumFix FixIPv4HeaderChecksum{Checksum::IPv4Header};
inline constexpr ChecksumFix FixIcmpChecksum{Checksum::Icmp};
inline constexpr ChecksumFix FixTcpChecksum{Checksum::Tcp};
inline constexpr ChecksumFix FixUdpChecksum{Checksum::Udp};
inline constexpr ChecksumFix FixIcmpv6Checksum{Checksum::Icmpv6};
inline constexpr ChecksumFix FixTcpIPv6Checksum{Checksum::TcpIPv6};
inline constexpr ChecksumFix FixUdpIPv6Checksum{Checksum::UdpIPv6};

// Given the IP header: true when the checksum is right, or is 0 because the sender left it out.
struct ChecksumTest {
    Checksum kind;

    bool operator()(ByteView ip, uint16_t total_length_hint = 0) const;
};

inline constexpr ChecksumTest IsIPv4HeaderChecksumValid{Checksum::IPv4Header};
inline constexpr ChecksumTest IsIcmpChecksumValid{Checksum::Icmp};
inline constexpr ChecksumTest IsTcpChecksumValid{Checksum::Tcp};
inline constexpr ChecksumTest IsUdpChecksumValid{Checksum::Udp};
inline constexpr ChecksumTest IsIcmpv6ChecksumValid{Checksum::Icmpv6};
inline constexpr ChecksumTest IsTcpIPv6ChecksumValid{Checksum::TcpIPv6};
inline constexpr ChecksumTest IsUdpIPv6ChecksumValid{Checksum::UdpIPv6};

bool IsEthernetFcsValid(ByteView frame_with_fcs);

}  // namespace vyrdax
