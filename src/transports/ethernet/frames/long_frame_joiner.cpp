#include "transports/ethernet/frames/long_frame_joiner.h"

#include "ethernet/frame/numbers.h"
#include "transports/ethernet/frames/device_frame.h"

namespace vyrdax {
namespace {

constexpr uint16_t kPieceEtherType = 0xBEEF;
constexpr size_t kPlainHeaderSize = 20;
constexpr size_t kTaggedHeaderSize = 24;
constexpr size_t kLongestShortFrame = 56;

// The word that follows the length.
constexpr uint32_t kFirstPiece = 0x8000'0000;
constexpr uint32_t kLastPiece = 0x4000'0000;
constexpr uint32_t kSequenceMask = 0x3F00'0000;
constexpr uint32_t kTagMask = 0x00FF'FFFF;

constexpr bool IsKnownTag(uint32_t tag) {
    return tag == 0xABCDEF || (tag >= 600'000 && tag <= 601'000);
}

}  // namespace

bool LongFrameJoiner::IsPiece(ByteView frame) {
    return frame.size() >= kPlainHeaderSize &&
           ByteReader(frame).Skip(kEtherTypeOffset).U16Be() == kPieceEtherType;
}

std::optional<JoinedFrame> LongFrameJoiner::Add(ByteView piece) {
    ByteReader reader(piece);
    const auto announced = reader.Skip(kEthernetHeaderSize).U16Be();
    const auto word = reader.U32Be();
    if (!word) return std::nullopt;

    if (!IsKnownTag(*word & kTagMask)) plain_headers_ = true;
    const size_t header_size = plain_headers_ ? kPlainHeaderSize : kTaggedHeaderSize;
    // A piece cut inside its header holds none of the frame: it neither begins nor ends a group.
    if (piece.size() < header_size) return std::nullopt;
    const PieceGroups::Key key{plain_headers_ ? 0 : *word & kTagMask,
                               static_cast<uint16_t>((*word & kSequenceMask) >> 24)};
    PieceGroups::Group* group = groups_.Find(key);
    if (!group) {
        const size_t length = std::min(*announced + kFcsSize, kMaxStoredFrameSize);
        group = &groups_.Begin(key, *word & kFirstPiece ? std::optional(length) : std::nullopt);
    }
    group->Append(ByteReader(piece).Skip(header_size).Rest());
    if (!(*word & kLastPiece)) return std::nullopt;

    std::optional<JoinedFrame> joined;
    if (group->length) {
        const bool too_short = group->bytes.size() <= kLongestShortFrame;
        const bool checksum_wrong = ByteReader(piece.last(kFcsSize)).U32Le() != FrameCrc32(0, group->bytes);
        joined = {std::move(group->bytes), too_short, checksum_wrong};
    }
    groups_.Drop(key);
    return joined;
}

}  // namespace vyrdax
