#include "sim/quarrin/quarrin_link.h"

#include "sim/usb/usb_offers.h"
#include "transports/quarrin/channel_records.h"

namespace vyrdax::sim {
namespace {

// Small, so that frames are often cut by a record's end.
constexpr size_t kMaxPayload = 500;

UsbIdentity IdentityOf(const Device& device) {
    UsbIdentity identity = UsbIdentityOf(device, os::UsbDriver::SerialBridge);
    if (device.Type() == DeviceType::Tovel) identity.serial_text += "ib";  // the revision
    return identity;
}

}  // namespace

QuarrinLink::QuarrinLink(Device& device) : UsbLink(device, IdentityOf(device)), fpga_port_(device) {}

void QuarrinLink::Send(Channel channel, ByteView bytes) {
    if (channel == kRawChannel) return ToHost(bytes);
    const uint8_t type = kChannelRecordTypes.at(channel).to_host;
    const size_t most = channel == kControlChannel ? kVersionPayloadSize : kMaxPayload;
    ByteWriter records;
    while (!bytes.empty()) {
        const ByteView payload = bytes.first(std::min(bytes.size(), most));
        bytes = bytes.subspan(payload.size());
        if (channel == kControlChannel) {
            records.U8(type).Append(payload);
        } else {
            AppendRecord(records, type, payload);
        }
    }
    ToHost(records.View());
}

void QuarrinLink::Drop(Hangup how) {
    pending_.clear();
    UsbLink::Drop(how);
}

void QuarrinLink::FromHost(ByteView bytes) {
    // Not in place: what the device does with a record may drop the link.
    const Bytes stream = ByteWriter().Append(std::exchange(pending_, {})).Append(bytes).Take();
    for (ByteReader reader(stream); reader.Remaining() > 0;) {
        const ByteView record = reader.Rest();
        const auto channel = ChannelOfRecordType(reader.U8().value_or(0), &ChannelRecordTypes::to_device);
        if (!channel) continue;
        // A request for the version is its type alone.
        const auto payload =
            channel == kControlChannel ? record.first(1) : reader.Take(reader.U16Le().value_or(UINT16_MAX));
        if (!payload) return pending_.assign(record.begin(), record.end());
        GetDevice().Receive(*this, *channel, *payload);
    }
}

}  // namespace vyrdax::sim
