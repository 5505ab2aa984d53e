#include "transports/ethernet/frames/discovery_frames.h"

#include "messages/wire/frame.h"
#include "platform/text/serial_number.h"

namespace vyrdax {
namespace {

constexpr uint8_t kIdentify = 0x01;
constexpr size_t kSerialTextOffset = 15;

Bytes BuildRequest(const MacBytes& source, ByteView payload) {
    return BuildMessageFrames({.destination = kBroadcastMac, .source = source}, payload).front();
}

// Both give 0 for a payload of another form.

uint32_t SerialOfCommandReply(ByteView payload) {
    ByteReader reader(payload);
    if (reader.U8() != kFrameStart) return 0;
    const uint8_t form = reader.U8().value_or(0) & 0x0F;
    if (form == kResponseHeader) {
        if (reader.Skip(2).U16Le() != static_cast<uint16_t>(ResponseKind::Reply)) return 0;
        reader.Skip(kReplyPrefixSize);
    } else if (form != kCommandHeader) {
        return 0;
    }
    return reader.U8() == static_cast<uint8_t>(Command::Identity) ? reader.U32Le().value_or(0) : 0;
}

uint32_t SerialOfIdentifyReply(ByteView payload) {
    ByteReader reader(payload);
    if (reader.U8() != kIdentify || reader.U8() != 0x01) return 0;
    const auto reversed = ByteReader(payload).Skip(kSerialTextOffset).Take(kBase36SerialLength);
    if (!reversed) return 0;
    const std::string text(reversed->rbegin(), reversed->rend());
    return IsBase36Serial(text) ? Base36ToNumber(text) : 0;
}

}  // namespace

Bytes BuildIdentifyRequest() {
    return BuildRequest(MakersMac(0xFFFFFF), ByteWriter().U32Le(kIdentify).View());
}

Bytes BuildSerialNumberRequest(const MacBytes& adapter) {
    return BuildRequest(adapter, DeviceCommandFrame(Command::Identity).View());
}

std::optional<DiscoveryReply> ParseDiscoveryReply(ByteView frame) {
    // A reply need not carry the marker, so this is not ParseDeviceFrame.
    ByteReader reader(frame);
    const auto source = reader.Skip(sizeof(MacBytes)).Record<MacBytes>();
    if (reader.U16Be() != kEtherTypeToHost || *source != MakersMac(NumberOfMac(*source))) return std::nullopt;

    const ByteView payload = ByteReader(frame).Skip(kDeviceFrameHeaderSize).Rest();
    for (const auto serial_of : {SerialOfCommandReply, SerialOfIdentifyReply}) {
        if (const uint32_t serial = serial_of(payload)) return DiscoveryReply{*source, serial};
    }
    return std::nullopt;
}

}  // namespace vyrdax
