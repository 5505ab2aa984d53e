// The framing of the byte stream between host and device: the encoders of both sides.
// frame_splitter.h is the way back; docs/wire-protocol.md shows the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "messages/wire/commands.h"
#include "platform/bytes.h"

namespace vyrdax {

enum class Direction : uint8_t { ToDevice, ToHost };

inline constexpr uint8_t kFrameStart = 0xAA;
inline constexpr uint8_t kCommandHeader = 0x0B;
inline constexpr uint8_t kResponseHeader = 0x0C;
inline constexpr uint8_t kFramePad = 'A';
inline constexpr uint8_t kMessageEnd = 0x55;

inline constexpr size_t kLongCommandHeaderSize = 5;
inline constexpr size_t kResponseHeaderSize = 6;
inline constexpr size_t kReplyPrefixSize = 3;
inline constexpr size_t kMessageTrailerSize = 2;
inline constexpr size_t kMaxShortData = 14;
inline constexpr size_t kMaxFrameSize = 16384;
// The most data that any command or answer can carry. The encoders' callers keep to it.
inline constexpr size_t kMaxFrameData = kMaxFrameSize - 16;

// Bytes 4 and 5 of a long response.
enum class ResponseKind : uint16_t { Message = 0x10, Reply = 37, Extended = 0xF0 };

// The length field of a long command is its size plus one, but in the shortest pass-through commands.
constexpr bool HasExactLengthField(Command command, size_t size_or_field) {
    return command == Command::PassThrough && size_or_field <= 8;
}

// The byte that brings the sum of `bytes` to zero.
uint8_t FrameChecksum(ByteView bytes);

// A short frame, the same in both directions. It needs no heap; data beyond kMaxShortData is not taken.
class DeviceCommandFrame {
public:
    explicit DeviceCommandFrame(Command command, ByteView data = {});

    ByteView View() const { return ByteView(bytes_).first(size_); }

private:
    std::array<uint8_t, kMaxShortData + 4> bytes_{};
    size_t size_ = 0;
};

// Host to device. EncodeCommand takes the short form when the data fits it.
Bytes EncodeCommand(Command command, ByteView data = {});
Bytes EncodeLongCommand(Command command, ByteView data);
Bytes EncodeCommand(ExtendedCommand command, ByteView data = {});

// Device to host: the answer to a command that was carried out.
Bytes EncodeReply(Command command, ByteView data = {});
Bytes EncodeReply(ExtendedCommand command, ByteView data);

// Device to host: the answer that is only a verdict.
Bytes EncodeRefusal(Command command, CommandStatus status = CommandStatus::Failed);
Bytes EncodeResult(ExtendedCommand command, CommandStatus status);

// Device to host, unasked.
Bytes EncodeHeartbeat();
Bytes EncodeErrorReport(int32_t error_code);

}  // namespace vyrdax
