#include "transports/ethernet/frames/device_frame.h"

#include "ethernet/frame/numbers.h"
#include "messages/crc32.h"

namespace vyrdax {
namespace {

using Header = DeviceEthernetFrameHeader;

constexpr uint32_t kMarker = 0x5555AAAA;
constexpr uint8_t kReservedByte = 1;

}  // namespace

std::optional<DeviceFrame> ParseDeviceFrame(ByteView frame) {
    ByteReader reader(frame);
    const auto destination = reader.Record<MacBytes>();
    const auto source = reader.Record<MacBytes>();
    const auto ether_type = reader.U16Be();
    const auto marker = reader.U32Le();
    const auto length = reader.U16Le();
    const auto sequence = reader.U16Le();
    const auto flags = reader.U8();
    if (!flags || marker != kMarker) return std::nullopt;
    return DeviceFrame{{*destination, *source, *ether_type, *length, *sequence, *flags},
                       reader.Skip(1).Rest()};
}

Bytes BuildDeviceFrame(const Header& header, ByteView payload) {
    ByteWriter frame;
    frame.Append(header.destination).Append(header.source).U16Be(header.ether_type).U32Le(kMarker);
    frame.U16Le(header.length).U16Le(header.sequence).U8(header.flags).U8(kReservedByte);
    return frame.Append(payload).Take();
}

std::vector<Bytes> BuildMessageFrames(Header header, ByteView message) {
    header.length = static_cast<uint16_t>(message.size());
    header.flags |= Header::kFirstPiece;
    std::vector<Bytes> frames;
    for (; message.size() > kMaxFramePayload; message = message.subspan(kMaxFramePayload)) {
        frames.push_back(BuildDeviceFrame(header, message.first(kMaxFramePayload)));
        header.flags &= ~Header::kFirstPiece;
    }
    header.flags |= Header::kLastPiece;
    frames.push_back(BuildDeviceFrame(header, message));
    return frames;
}

Bytes BuildPauseFrame(const MacBytes& source) {
    constexpr MacBytes kMacControlAddress{0x01, 0x80, 0xC2, 0x00, 0x00, 0x01};
    constexpr uint16_t kMacControlType = 0x8808;
    constexpr uint16_t kPauseOpcode = 1;
    constexpr uint16_t kQuanta = 100;
    constexpr size_t kMinFrameSize = 60;

    ByteWriter frame;
    frame.Append(kMacControlAddress).Append(source).U16Be(kMacControlType).U16Be(kPauseOpcode).U16Be(kQuanta);
    return frame.Fill(kMinFrameSize - frame.Size()).Take();
}

uint32_t FrameCrc32(uint32_t start, ByteView frame) {
    return frame.size() <= kFcsSize ? start : Crc32(start, frame.first(frame.size() - kFcsSize));
}

}  // namespace vyrdax
