#include "messages/wire/frame.h"

#include <algorithm>
#include <cstring>

namespace vyrdax {
namespace {

// No host reads these. They are not zero, so that an answer cannot be taken for an extended result.
constexpr uint8_t kReplyFiller = 0xFF;

Bytes ToBytes(const DeviceCommandFrame& frame) {
    return {frame.View().begin(), frame.View().end()};
}

Bytes ExtendedPayload(ExtendedCommand command, ByteView data) {
    return ByteWriter().U16Le(static_cast<uint16_t>(command)).U16Le(data.size()).Append(data).Take();
}

Bytes EncodeResponse(ResponseKind kind, ByteView payload) {
    ByteWriter frame;
    frame.U8(kFrameStart).U8(kResponseHeader).U16Le(kResponseHeaderSize + payload.size());
    return frame.U16Le(static_cast<uint16_t>(kind)).Append(payload).Take();
}

}  // namespace

uint8_t FrameChecksum(ByteView bytes) {
    // Eight bytes at a step, since this runs over every frame of traffic. Each of the four 16-bit lanes keeps
    // only its low byte, so that none carries into the next.
    constexpr uint64_t kLanes = 0x00FF00FF00FF00FF;
    uint64_t lanes = 0;
    for (uint64_t word = 0; bytes.size() >= sizeof word; bytes = bytes.subspan(sizeof word)) {
        std::memcpy(&word, bytes.data(), sizeof word);
        lanes = (lanes + (word & kLanes) + (word >> 8 & kLanes)) & kLanes;
    }
    uint64_t sum = lanes * 0x0001000100010001 >> 48;
    for (const uint8_t byte : bytes) sum += byte;
    return static_cast<uint8_t>(0 - sum);
}

DeviceCommandFrame::DeviceCommandFrame(Command command, ByteView data) {
    const size_t count = CopyBytes(data, MutableByteView(bytes_).subspan(3, kMaxShortData));
    bytes_[0] = kFrameStart;
    bytes_[1] = static_cast<uint8_t>((count + 1) << 4 | kCommandHeader);
    bytes_[2] = static_cast<uint8_t>(command);
    bytes_[count + 3] = FrameChecksum(ByteView(bytes_).subspan(1, count + 2));
    size_ = count + 4;
    if (size_ % 2 != 0) bytes_[size_++] = kFramePad;
}

Bytes EncodeCommand(Command command, ByteView data) {
    if (data.size() > kMaxShortData) return EncodeLongCommand(command, data);
    return ToBytes(DeviceCommandFrame(command, data));
}

Bytes EncodeLongCommand(Command command, ByteView data) {
    const size_t size = kLongCommandHeaderSize + data.size();
    ByteWriter frame;
    frame.U8(kFrameStart).U8(kCommandHeader).U16Le(HasExactLengthField(command, size) ? size : size + 1);
    return frame.U8(static_cast<uint8_t>(command)).Append(data).Take();
}

Bytes EncodeCommand(ExtendedCommand command, ByteView data) {
    return EncodeLongCommand(Command::Extended, ExtendedPayload(command, data));
}

Bytes EncodeReply(Command command, ByteView data) {
    ByteWriter payload;
    payload.Fill(kReplyPrefixSize, kReplyFiller).U8(static_cast<uint8_t>(command)).Append(data);
    return EncodeResponse(ResponseKind::Reply, payload.View());
}

Bytes EncodeReply(ExtendedCommand command, ByteView data) {
    return EncodeResponse(ResponseKind::Extended, ExtendedPayload(command, data));
}

Bytes EncodeRefusal(Command command, CommandStatus status) {
    ByteWriter data;
    data.U8(static_cast<uint8_t>(command)).U32Le(static_cast<uint32_t>(status));
    return EncodeCommand(Command::Refusal, data.View());
}

Bytes EncodeResult(ExtendedCommand command, CommandStatus status) {
    ByteWriter data;
    data.U16Le(static_cast<uint16_t>(command)).U32Le(static_cast<uint32_t>(status));
    return EncodeReply(ExtendedCommand::Result, data.View());
}

Bytes EncodeHeartbeat() {
    return EncodeCommand(Command::Heartbeat);
}

Bytes EncodeErrorReport(int32_t error_code) {
    return EncodeCommand(Command::ErrorReport, ByteWriter().U32Le(error_code).View());
}

}  // namespace vyrdax
