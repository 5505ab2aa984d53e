// The assigned numbers and fixed sizes that the frame code knows by name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyrdax {

namespace ether_type {
inline constexpr uint16_t kIPv4 = 0x0800;
inline constexpr uint16_t kIPv6 = 0x86DD;
inline constexpr uint16_t kVlanTag = 0x8100;
inline constexpr uint16_t kServiceTag = 0x88A8;
inline constexpr uint16_t kQInQTag = 0x9100;
inline constexpr uint16_t kSwitchTag = 0xED5A;
inline constexpr uint16_t kRedundancyTag = 0xF1C1;
}  // namespace ether_type

namespace ip_protocol {
inline constexpr uint8_t kHopByHop = 0;
inline constexpr uint8_t kIcmp = 1;
inline constexpr uint8_t kIgmp = 2;
inline constexpr uint8_t kTcp = 6;
inline constexpr uint8_t kUdp = 17;
inline constexpr uint8_t kIcmpv6 = 58;
inline constexpr uint8_t kNoNextHeader = 59;
}  // namespace ip_protocol

inline constexpr size_t kEtherTypeOffset = 12;
inline constexpr size_t kEthernetHeaderSize = 14;
inline constexpr size_t kFcsSize = 4;
inline constexpr size_t kRTagSize = 6;
inline constexpr size_t kIPv4MinHeaderSize = 20;
inline constexpr size_t kIPv6HeaderSize = 40;
inline constexpr size_t kTcpMinHeaderSize = 20;
inline constexpr size_t kUdpHeaderSize = 8;

}  // namespace vyrdax
