#include "messages/wire/frame_splitter.h"

#include <algorithm>
#include <utility>

namespace vyrdax {
namespace {

// What the bytes at the front of the stream turn out to be.
struct Cut {
    enum class Is : uint8_t { Whole, Incomplete, NoFrame, BadChecksum };

    Is is;
    size_t size = 0;
};

constexpr Cut kIncomplete{.is = Cut::Is::Incomplete};
constexpr Cut kNoFrame{.is = Cut::Is::NoFrame};
constexpr Cut kBadChecksum{.is = Cut::Is::BadChecksum};

constexpr Cut Whole(ByteView bytes) {
    return {.is = Cut::Is::Whole, .size = bytes.size()};
}

// Each of the next four takes exactly the bytes of a frame.

Cut TakeMessage(ByteView bytes, size_t header_size, Frame& frame) {
    if (bytes.size() < header_size + kMessageTrailerSize) return kNoFrame;
    if (bytes.back() != kMessageEnd || FrameChecksum(bytes.subspan(1, bytes.size() - 2)) != 0)
        return kBadChecksum;
    frame = {.kind = Frame::Kind::Message,
             .code = 0,
             .data = bytes.subspan(header_size, bytes.size() - header_size - kMessageTrailerSize)};
    return Whole(bytes);
}

Cut TakeCommand(ByteView bytes, size_t command_offset, Frame& frame) {
    ByteReader reader(bytes);
    const auto command = reader.Skip(command_offset).U8();
    if (!command) return kNoFrame;
    frame = {.kind = Frame::Kind::Command, .code = *command, .data = reader.Rest()};
    return Whole(bytes);
}

Cut TakeExtended(ByteView bytes, size_t header_size, Frame& frame) {
    ByteReader reader(bytes);
    const auto command = reader.Skip(header_size).U16Le();
    const auto length = reader.U16Le();
    if (!command || length != reader.Remaining()) return kNoFrame;
    frame = {.kind = Frame::Kind::Extended, .code = *command, .data = reader.Rest()};
    return Whole(bytes);
}

Cut TakeLongCommand(ByteView bytes, Command command, Frame& frame) {
    switch (command) {
        case Command::Transmit:
            return TakeMessage(bytes, kLongCommandHeaderSize, frame);
        case Command::TransmitUnchecked:
            frame = {.kind = Frame::Kind::Message, .code = 0, .data = bytes.subspan(kLongCommandHeaderSize)};
            return Whole(bytes);
        case Command::Extended:
            return TakeExtended(bytes, kLongCommandHeaderSize, frame);
        default:
            return TakeCommand(bytes, kLongCommandHeaderSize - 1, frame);
    }
}

Cut CutShort(ByteView stream, size_t count, Frame& frame) {
    const size_t unpadded = count + 3;
    const size_t size = unpadded + unpadded % 2;
    if (stream.size() < size) return kIncomplete;
    if (FrameChecksum(stream.subspan(1, unpadded - 1)) != 0) return kBadChecksum;
    if (size != unpadded && stream[unpadded] != kFramePad) return kNoFrame;
    TakeCommand(stream.first(unpadded - 1), 2, frame);
    return Whole(stream.first(size));
}

Cut CutLongCommand(ByteView stream, Frame& frame) {
    ByteReader header(stream);
    const size_t field = header.Skip(2).U16Le().value_or(0);
    const Command command{header.U8().value_or(0)};
    if (!header.Ok()) return kIncomplete;
    const size_t size = HasExactLengthField(command, field) ? field : field - 1;
    if (size < kLongCommandHeaderSize || size > kMaxFrameSize) return kNoFrame;
    if (stream.size() < size) return kIncomplete;
    return TakeLongCommand(stream.first(size), command, frame);
}

Cut CutResponse(ByteView stream, Frame& frame) {
    ByteReader header(stream);
    const size_t size = header.Skip(2).U16Le().value_or(0);
    const ResponseKind kind{header.U16Le().value_or(0)};
    if (!header.Ok()) return kIncomplete;
    // Judged before waiting for the rest: noise must not hold up the frames behind it.
    const bool known =
        kind == ResponseKind::Message || kind == ResponseKind::Reply || kind == ResponseKind::Extended;
    if (!known || size > kMaxFrameSize) return kNoFrame;
    if (stream.size() < size) return kIncomplete;

    const ByteView bytes = stream.first(size);
    if (kind == ResponseKind::Message) return TakeMessage(bytes, kResponseHeaderSize, frame);
    if (kind == ResponseKind::Extended) return TakeExtended(bytes, kResponseHeaderSize, frame);
    return TakeCommand(bytes, kResponseHeaderSize + kReplyPrefixSize, frame);
}

Cut CutFrame(ByteView stream, Direction direction, Frame& frame) {
    if (stream.front() != kFrameStart) return kNoFrame;
    if (stream.size() < 2) return kIncomplete;
    const uint8_t header = stream[1];
    if (header == kResponseHeader && direction == Direction::ToHost) return CutResponse(stream, frame);
    if (header == kCommandHeader)
        return direction == Direction::ToDevice ? CutLongCommand(stream, frame) : kNoFrame;
    return (header & 0x0F) == kCommandHeader ? CutShort(stream, header >> 4, frame) : kNoFrame;
}

}  // namespace

FrameSplitter::FrameSplitter(Direction direction) : direction_(direction), buffer_(kCapacity) {}

MutableByteView FrameSplitter::Room() {
    if (begin_ != 0) {
        std::copy_n(buffer_.data() + begin_, Pending(), buffer_.data());
        end_ -= std::exchange(begin_, 0);
    }
    return MutableByteView(buffer_).subspan(end_);
}

void FrameSplitter::Commit(size_t count) {
    end_ = std::min(end_ + count, buffer_.size());
}

void FrameSplitter::Feed(ByteView bytes) {
    if (Room().size() < bytes.size()) buffer_.resize(end_ + bytes.size());
    Commit(CopyBytes(bytes, Room()));
}

std::optional<Frame> FrameSplitter::Next() {
    for (Frame frame; begin_ < end_; ++begin_) {
        const Cut cut = CutFrame(ByteView(buffer_).subspan(begin_, Pending()), direction_, frame);
        if (cut.is == Cut::Is::Incomplete) break;
        if (cut.is == Cut::Is::Whole) {
            begin_ += cut.size;
            return frame;
        }
        // Only one byte is given up: whole frames may lie within what a cut one claims as its own.
        (cut.is == Cut::Is::BadChecksum ? damage_.checksum : damage_.framing) = true;
    }
    return std::nullopt;
}

void FrameSplitter::AbandonPending() {
    if (Pending() == 0) return;
    ++begin_;
    damage_.framing = true;
}

void FrameSplitter::Clear() {
    begin_ = end_ = 0;
    damage_ = {};
}

StreamDamage FrameSplitter::TakeDamage() {
    return std::exchange(damage_, {});
}

}  // namespace vyrdax
