// The frames of ISO 15765-2 on classic CAN: what the first byte of the eight says, and how a frame that this
// library sends looks.
#pragma once

#include <vyrdax/message.h>

#include <array>
#include <cstdint>

#include "platform/bytes.h"

namespace vyrdax::iso15765 {

using FrameBytes = std::array<uint8_t, 8>;

// The high nibble of byte 0.
enum class FrameType : uint8_t { Single = 0, First = 1, Consecutive = 2, FlowControl = 3 };

// The low nibble of a flow control's byte 0.
enum class FlowStatus : uint8_t { ClearToSend = 0, Wait = 1, Overflow = 2 };

inline constexpr size_t kSingleFrameMax = 7;
inline constexpr size_t kFirstFrameData = 6;
inline constexpr size_t kConsecutiveFrameData = 7;
// The longest message that a first frame of twelve length bits can announce.
inline constexpr size_t kMaxMessageLength = 0xFFF;
// Clear to send, no block size, no separation time: the only flow control this library gives or takes.
inline constexpr FrameBytes kClearToSend = {0x30, 0, 0, 0, 0, 0, 0, 0};
// The sequence number of the first consecutive frame; it counts on modulo 16.
inline constexpr uint8_t kFirstSequenceNumber = 1;

constexpr FrameType TypeOf(const FrameBytes& bytes) {
    return FrameType{static_cast<uint8_t>(bytes[0] >> 4)};
}
constexpr uint8_t LowNibble(uint8_t byte) {
    return byte & 0x0F;
}

// Every frame that the library sends: an extended identifier and eight bytes, on no network of its own, so
// that the pipe puts it on the one it serves.
inline DaxMessage MakeFrame(uint32_t identifier, const FrameBytes& bytes) {
    DaxMessage frame{};
    frame.status = DAX_STATUS_EXTENDED_ID;
    frame.dataLength = sizeof frame.data;
    frame.arbitrationId = identifier;
    CopyBytes(bytes, frame.data);
    return frame;
}

inline FrameBytes BytesOfFrame(const DaxMessage& frame) {
    FrameBytes bytes{};
    CopyBytes(frame.data, bytes);
    return bytes;
}

// [0L][data][zeros]; `data` holds at most seven bytes.
inline FrameBytes SingleFrame(ByteView data) {
    FrameBytes bytes{static_cast<uint8_t>(data.size())};
    CopyBytes(data.first(std::min(data.size(), kSingleFrameMax)), MutableByteView(bytes).subspan(1));
    return bytes;
}

// [1H][LL][the first six bytes]; `length` is at most kMaxMessageLength.
inline FrameBytes FirstFrame(size_t length, ByteView data) {
    FrameBytes bytes{static_cast<uint8_t>(0x10 | (length >> 8 & 0x0F)), static_cast<uint8_t>(length)};
    CopyBytes(data.first(std::min(data.size(), kFirstFrameData)), MutableByteView(bytes).subspan(2));
    return bytes;
}

// [2N][up to seven bytes][zeros].
inline FrameBytes ConsecutiveFrame(uint8_t sequence_number, ByteView data) {
    FrameBytes bytes{static_cast<uint8_t>(0x20 | LowNibble(sequence_number))};
    CopyBytes(data.first(std::min(data.size(), kConsecutiveFrameData)), MutableByteView(bytes).subspan(1));
    return bytes;
}

}  // namespace vyrdax::iso15765
