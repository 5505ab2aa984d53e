// The records in which several byte streams share the COM port of a Quarrin or Tovel. docs/quarrin.md has the
// format.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "catalogue/networks.h"
#include "platform/bytes.h"
#include "transports/byte_ring_buffer.h"

namespace vyrdax {

// After those of the main board and the two slots: the HID chip's, and the one of the FPGA's version.
inline constexpr uint32_t kHidChannel = 3;
inline constexpr uint32_t kControlChannel = 4;

struct ChannelRecordTypes {
    uint8_t to_device;
    uint8_t to_host;
};

// By channel. On the control channel the host sends the type alone, and the device two bytes after it.
inline constexpr std::array<ChannelRecordTypes, kControlChannel + 1> kChannelRecordTypes = {
    {{0x20, 0x21}, {0x30, 0x31}, {0x40, 0x41}, {0x80, 0x81}, {0x10, 0x11}}};
inline constexpr size_t kVersionPayloadSize = 2;

// The channel whose records in that direction have this type.
std::optional<uint32_t> ChannelOfRecordType(uint8_t type, uint8_t ChannelRecordTypes::*direction);

// One record; the payload must fit the 16 bits of its length.
void AppendRecord(ByteWriter& out, uint8_t type, ByteView payload);
// Data for the device, in as many records as it takes. With `pad`, an odd payload is made even.
Bytes EncodeHostRecords(uint8_t type, ByteView data, bool pad);

// Sorts what a device sends into a queue for each channel.
class ChannelDemultiplexer {
public:
    // A queue that holds this much takes no more.
    static constexpr size_t kQueueLimit = 0x40000;

    ChannelDemultiplexer();

    // Returns how much of `bytes` it has used: not all when it has come to payload for a full queue. With
    // `merge`, the main queue takes the payload of every channel but the control channel.
    size_t Feed(ByteView bytes, bool merge);
    // The next byte starts a record.
    void AbandonRecord() { header_size_ = remaining_ = 0; }
    void Clear();

    ByteRingBuffer& Queue(uint32_t channel) { return queues_.at(channel); }

private:
    static constexpr size_t kLongHeaderSize = 7;

    static size_t HeaderSize(uint8_t type);
    void TakeHeaderByte(uint8_t byte);

    std::array<uint8_t, kLongHeaderSize> header_{};
    size_t header_size_ = 0;           // bytes of a header that is not complete yet
    size_t remaining_ = 0;             // of the current record's payload
    std::optional<uint32_t> channel_;  // nothing: that payload is skipped
    std::vector<ByteRingBuffer> queues_;
};

}  // namespace vyrdax
