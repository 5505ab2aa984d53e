// The raw Ethernet frames that carry a device's byte stream, in both directions. docs/wire-protocol.md
// shows the bytes.
#pragma once

#include <optional>
#include <vector>

#include "ethernet/address/mac_bytes.h"
#include "platform/build_settings.h"
#include "platform/bytes.h"

namespace vyrdax {

inline constexpr uint16_t kEtherTypeToDevice = 0xCAB1;
inline constexpr uint16_t kEtherTypeToHost = 0xCAB2;

inline constexpr size_t kDeviceFrameHeaderSize = 24;
inline constexpr size_t kMaxFramePayload = 1490;
// The library keeps no more of any frame.
inline constexpr size_t kMaxStoredFrameSize = 9300;

// The maker's prefix, followed by the low 24 bits of `number`.
constexpr MacBytes MakersMac(uint32_t number) {
    const auto byte = [](uint32_t value, int index) { return static_cast<uint8_t>(value >> 8 * index); };
    return {byte(build::kMacPrefix, 2),
            byte(build::kMacPrefix, 1),
            byte(build::kMacPrefix, 0),
            byte(number, 2),
            byte(number, 1),
            byte(number, 0)};
}

// The 24 bits after the prefix.
constexpr uint32_t NumberOfMac(const MacBytes& mac) {
    return mac[3] << 16 | mac[4] << 8 | mac[5];
}

struct DeviceEthernetFrameHeader {
    static constexpr uint8_t kFirstPiece = 1;
    static constexpr uint8_t kLastPiece = 2;
    static constexpr uint8_t kWholeMessage = kFirstPiece | kLastPiece;
    static constexpr uint8_t kPauseRequest = 4;

    MacBytes destination{};
    MacBytes source{};
    uint16_t ether_type = kEtherTypeToDevice;
    uint16_t length = 0;  // of the whole message
    uint16_t sequence = 0;
    uint8_t flags = 0;
};

struct DeviceFrame {
    DeviceEthernetFrameHeader header;
    ByteView payload;  // as captured, with any padding
};

// Nothing for a frame without the marker or cut before its flags. The EtherType is not examined.
std::optional<DeviceFrame> ParseDeviceFrame(ByteView frame);

Bytes BuildDeviceFrame(const DeviceEthernetFrameHeader& header, ByteView payload);
// The frames of one message of at most 65,535 bytes. Sets the header's length and piece flags.
std::vector<Bytes> BuildMessageFrames(DeviceEthernetFrameHeader header, ByteView message);

// IEEE 802.3x: asks the other end of the cable to hold back for a moment.
Bytes BuildPauseFrame(const MacBytes& source);

// Over all but the frame's four check bytes.
uint32_t FrameCrc32(uint32_t start, ByteView frame);

}  // namespace vyrdax
