// Message records on the wire. One layout carries every bus kind, in both directions, without the heap.
#pragma once

#include <vyrdax/message.h>

#include <cstddef>
#include <cstdint>

#include "messages/wire/frame.h"
#include "platform/bytes.h"

namespace vyrdax {

// The longest payload that a message frame can hold.
inline constexpr size_t kMaxMessagePayload = kMaxFrameSize - 64;

// The bytes behind the record's extra-data pointer; empty when its eight data bytes hold everything. The
// pointer is read only while the extra-data flag is set.
// Here and below, `default_protocol` is taken for a record whose protocol is 0.
ByteView LongPayload(const DaxMessage& message, uint8_t default_protocol = 0);

// Whether the record's counts can be honoured: every byte that they promise is there, and fits a frame.
bool IsEncodable(const DaxMessage& message, uint8_t default_protocol = 0);

// What the driver, not the record, decides about a frame to transmit.
struct TransmitFormat {
    uint16_t network_id = 0;
    uint8_t default_protocol = 0;
    bool checksum = true;
    bool pad_can_fd = false;  // fill a CAN FD payload with zeros up to the next length that the bus has
};

// Host to device. Writes the frame of an encodable record and returns its size, or 0 when `out` is too small.
size_t EncodeTransmit(const DaxMessage& message, const TransmitFormat& format, MutableByteView out);

// Device to host. Appends the frame of an encodable record, with its network id and its hardware time.
void AppendReceived(const DaxMessage& message, Bytes& out);

// Fills the whole record from the data of a Frame::Kind::Message; false when that is malformed.
// A long payload is not copied: the extra-data pointer points into `data`.
bool DecodeMessage(Direction direction, ByteView data, DaxMessage& message);

}  // namespace vyrdax
