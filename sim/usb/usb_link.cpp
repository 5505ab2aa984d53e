#include "sim/usb/usb_link.h"

#include "platform/os/com_ports.h"

namespace vyrdax::sim {

UsbLink::UsbLink(Device& device, const UsbIdentity& identity, std::optional<std::string> node)
    : device_(device), entry_(identity), node_(node ? *node : os::ComPortPath(entry_.ComPort()).value()) {}

void UsbLink::Start() {
    const Device::Guard guard(device_);
    SetPresent(true);
    device_.Attach(*this);
}

void UsbLink::Stop() {
    device_.Detach(*this);
    // Not under the device's lock, which the streams' threads may be waiting for.
    for (BufferedStream& stream : streams_) stream.Finish();
}

void UsbLink::Send(Channel channel, ByteView bytes) {
    if (channel == kMainChannel) ToHost(bytes);
}

void UsbLink::FromHost(ByteView bytes) {
    device_.Receive(*this, kMainChannel, bytes);
}

void UsbLink::ToHost(ByteView bytes) {
    if (pty_) streams_.back().Write(bytes);
}

size_t UsbLink::Backlog() const {
    return pty_ ? streams_.back().Backlog() : 0;
}

void UsbLink::Drop(Hangup /*how*/) {
    if (!pty_) return;
    UsbLink::SetPresent(false);
    UsbLink::SetPresent(true);
}

void UsbLink::SetPresent(bool present) {
    if (present == pty_.has_value()) return;
    if (present) {
        streams_.remove_if([](const BufferedStream& stream) { return stream.HasEnded(); });
        BufferedStream& stream = streams_.emplace_back(std::move(pty_.emplace(node_).DeviceEnd()));
        stream.SetStalled(stalled_);
        const auto on_bytes = [this](ByteView bytes) {
            const Device::Guard guard(device_);
            FromHost(bytes);
        };
        stream.Start(on_bytes, [] {});
    } else {
        pty_.reset();
        streams_.back().HangUp(Hangup::Orderly);
    }
    entry_.SetListed(present);
}

void UsbLink::SetStalled(bool stalled) {
    stalled_ = stalled;
    if (pty_) streams_.back().SetStalled(stalled);
}

}  // namespace vyrdax::sim
