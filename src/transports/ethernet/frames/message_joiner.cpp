#include "transports/ethernet/frames/message_joiner.h"

namespace vyrdax {
namespace {

using Header = DeviceEthernetFrameHeader;

bool BeginsWithPrefix(ByteView payload) {
    const auto holds = [&](size_t index, uint8_t value) {
        return ByteReader(payload).Skip(index).U8() == value;
    };
    return holds(1, 0xAA) || holds(2, 0xAA) || holds(3, 0x55) || holds(4, 0x55);
}

}  // namespace

std::optional<size_t> MessageJoiner::Add(const DeviceFrame& frame, MutableByteView room,
                                         PayloadPrefix prefix) {
    const bool first = frame.header.flags & Header::kFirstPiece;
    if (first && prefix != PayloadPrefix::None && !BeginsWithPrefix(frame.payload)) return 0;

    const PieceGroups::Key key{NumberOfMac(frame.header.source), frame.header.sequence};
    PieceGroups::Group* group = groups_.Find(key);
    ByteReader piece(frame.payload);
    std::optional<size_t> length;
    if (group) {
        length = group->length;
    } else if (first) {
        length = prefix == PayloadPrefix::Stripped ? piece.Skip(5).U16Le() : frame.header.length;
    }

    if (!length || !(frame.header.flags & Header::kLastPiece)) {
        (group ? *group : groups_.Begin(key, length)).Append(piece.Rest());
        return 0;
    }
    if (*length > room.size()) return std::nullopt;
    room = room.first(*length);
    const size_t earlier = group ? CopyBytes(group->bytes, room) : 0;
    groups_.DropSender(key.sender);
    return earlier + CopyBytes(piece.Rest(), room.subspan(earlier));
}

}  // namespace vyrdax
