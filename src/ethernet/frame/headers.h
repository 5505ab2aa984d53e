// The fields of IPv4, IPv6, TCP, UDP and ICMP headers.
//
// Each function takes a view from its header to the end of the frame. A field that lies beyond the view
// reads as 0 and is not written; a payload is cut to the bytes present, whatever its header claims.
#pragma once

#include "ethernet/frame/numbers.h"
#include "platform/bytes.h"

namespace vyrdax {

// The part of [offset, offset + length) that lies within `bytes`.
template <typename Byte>
std::span<Byte> Slice(std::span<Byte> bytes, size_t offset, size_t length = SIZE_MAX) {
    const auto rest = bytes.subspan(std::min(offset, bytes.size()));
    return rest.first(std::min(length, rest.size()));
}

inline uint8_t ReadByte(ByteView bytes, size_t offset) {
    return ByteReader(bytes).Skip(offset).U8().value_or(0);
}
inline uint16_t ReadBigEndian16(ByteView bytes, size_t offset) {
    return ByteReader(bytes).Skip(offset).U16Be().value_or(0);
}
inline uint32_t ReadBigEndian32(ByteView bytes, size_t offset) {
    return ByteReader(bytes).Skip(offset).U32Be().value_or(0);
}
inline uint32_t ReadBigEndian32Plus4(ByteView bytes, size_t offset) {
    return ReadBigEndian32(Slice(bytes, offset), 4);
}

// A 16-bit field of a header.
struct HeaderField {
    size_t offset;

    uint16_t operator()(ByteView header) const { return ReadBigEndian16(header, offset); }

    bool Set(MutableByteView header, uint16_t value) const {
        const MutableByteView field = Slice(header, offset, 2);
        if (field.size() != 2) return false;
        field[0] = static_cast<uint8_t>(value >> 8);
        field[1] = static_cast<uint8_t>(value);
        return true;
    }
};

inline constexpr HeaderField GetIPv4TotalLength{2};
inline constexpr HeaderField GetIPv4HeaderChecksum{10};
inline constexpr HeaderField GetIPv6PayloadLength{4};
inline constexpr HeaderField GetIcmpChecksum{2};  // also of IGMP and ICMPv6
inline constexpr HeaderField GetTcpChecksum{16};
inline constexpr HeaderField GetUdpChecksum{6};

inline bool SetIPv4HeaderChecksum(MutableByteView header, uint16_t value) {
    return GetIPv4HeaderChecksum.Set(header, value);
}
inline bool SetIcmpChecksum(MutableByteView header, uint16_t value) {
    return GetIcmpChecksum.Set(header, value);
}
inline bool SetTcpChecksum(MutableByteView header, uint16_t value) {
    return GetTcpChecksum.Set(header, value);
}
inline bool SetUdpChecksum(MutableByteView header, uint16_t value) {
    return GetUdpChecksum.Set(header, value);
}

// What remains of `total` behind a header; 0 when the header alone is longer.
constexpr size_t LengthBehind(size_t header, size_t total) {
    return total - std::min(header, total);
}

inline size_t GetIPv4HeaderLength(ByteView ipv4) {
    return size_t{ReadByte(ipv4, 0) & 0x0FU} * 4;
}
inline uint8_t GetIPv4Protocol(ByteView ipv4) {
    return ReadByte(ipv4, 9);
}
inline size_t GetIPv4PayloadLength(ByteView ipv4) {
    return LengthBehind(GetIPv4HeaderLength(ipv4), GetIPv4TotalLength(ipv4));
}
inline ByteView GetIPv4Payload(ByteView ipv4) {
    return Slice(ipv4, GetIPv4HeaderLength(ipv4), GetIPv4PayloadLength(ipv4));
}

inline uint8_t GetIPv6NextHeader(ByteView ipv6) {
    return ReadByte(ipv6, 6);
}
inline uint16_t GetIPv6TotalLength(ByteView ipv6) {
    return static_cast<uint16_t>(GetIPv6PayloadLength(ipv6) + kIPv6HeaderSize);
}
inline ByteView GetIPv6Payload(ByteView ipv6) {
    return Slice(ipv6, kIPv6HeaderSize, GetIPv6PayloadLength(ipv6));
}

inline size_t GetTcpHeaderLength(ByteView tcp) {
    return std::max(size_t{ReadByte(tcp, 12)} / 16 * 4, kTcpMinHeaderSize);
}
inline ByteView GetTcpPayload(ByteView tcp) {
    return Slice(tcp, GetTcpHeaderLength(tcp));
}
// TCP has no length field of its own, so this one takes the IPv4 header.
inline size_t GetTcpPayloadLength(ByteView ipv4) {
    return LengthBehind(GetTcpHeaderLength(GetIPv4Payload(ipv4)), GetIPv4PayloadLength(ipv4));
}

inline size_t GetUdpPayloadLength(ByteView udp) {
    return LengthBehind(kUdpHeaderSize, ReadBigEndian16(udp, 4));
}
inline ByteView GetUdpPayload(ByteView udp) {
    return Slice(udp, kUdpHeaderSize, GetUdpPayloadLength(udp));
}

}  // namespace vyrdax
