#include "bootloaders/link/device_transport_layer.h"

#include "bootloaders/chip/mendo_protocol.h"
#include "platform/text/format.h"
#include "transports/quarrin/quarrin_usb_device.h"

namespace vyrdax {
namespace {

constexpr size_t kReadSize = 256;
constexpr Milliseconds kPollInterval = 1ms;

// A purge listens this long, unless the device sends this much.
constexpr Milliseconds kPurgeTime = 100ms;
constexpr size_t kPurgeBytes = 1024;

}  // namespace

bool ReadUntil(cvyrdaxDevice* device, Milliseconds timeout, const std::function<bool(uint8_t)>& take) {
    std::array<uint8_t, kReadSize> buffer{};
    const Deadline deadline(timeout);
    // The last read starts after the deadline, so a host that was held up does not miss a punctual reply.
    for (bool last = false; !last;) {
        last = deadline.Expired();
        const size_t count = device != nullptr && device->IsOpen() ? device->Read(buffer).value_or(0) : 0;
        if (std::ranges::any_of(ByteView(buffer).first(count), std::cref(take))) return true;
        if (count == 0) SleepFor(kPollInterval);
    }
    return false;
}

bool DeviceTransportLayer::Open() {
    if (device_ == nullptr || !device_->Open()) return false;
    device_->StartReaders();
    return true;
}

void DeviceTransportLayer::Close() {
    if (device_ == nullptr) return;
    device_->StopReaders();
    device_->Close();
}

bool DeviceTransportLayer::Send(const TxFrame& frame, Milliseconds timeout) {
    const bool zynq_sector = framing_.zynq != ZynqForm::None && IsSectorWrite(frame);
    send_timeout_ = zynq_sector ? kSectorWriteTimeout : timeout;
    const auto request = EncodeRequest(frame, framing_);
    return request && SendRaw(*request, send_timeout_);
}

bool DeviceTransportLayer::SendRaw(ByteView bytes, Milliseconds timeout) {
    return PollUntil(timeout, kPollInterval, [&] { return IsDeviceOpen() && device_->Write(bytes); });
}

TransactResult DeviceTransportLayer::Receive(BootloaderResponse& response, Milliseconds timeout) {
    if (framing_.zynq != ZynqForm::None) timeout = send_timeout_;

    // A chip sends one reply to a request, so whatever follows it in the same read is dropped.
    ReplyParser parser;
    if (!ReadUntil(device_, timeout, [&](uint8_t byte) { return parser.ParseByte(byte); })) {
        Purge();
        return TransactResult::NoReply;
    }
    response = parser.Reply();
    return response.code == kReplyAccepted ? TransactResult::Accepted : TransactResult::Rejected;
}

void DeviceTransportLayer::Purge() {
    size_t dropped = 0;
    if (!ReadUntil(device_, kPurgeTime, [&](uint8_t) { return ++dropped == kPurgeBytes; }) &&
        IsDeviceOpen()) {
        device_->Purge();
    }
}

Milliseconds DeviceTransportLayer::Turnaround() const {
    return framing_.zynq == ZynqForm::None ? CAbstractDravikMendoBootLoaderTransportLayer::Turnaround() : 0ms;
}

std::string QuarrinBootLoaderUSBTransportLayer::GetInfoText() const {
    const auto* device = dynamic_cast<const QuarrinUsbDevice*>(GetDevice());
    if (device == nullptr) return "No Information available";
    const auto version = device->GetFpgaVersion();
    if (!version) return "Information could not be retrieved";
    return Format("Quarrin Tovel USB transport : Fpga : %02X.%02X", version->major, version->minor);
}

}  // namespace vyrdax
