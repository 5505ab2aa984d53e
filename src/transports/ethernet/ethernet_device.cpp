/*
 * Carries a device's byte stream over a capture object that lives from a successful Open until
 * Close. Calls that need that object test the open flag first, so on a closed device they refuse
 * or report nothing. Writes are cut to frame payloads and queued for the capture object's transmit
 * thread, while reads take what has already been received. A refused write sets a flag that blocks
 * further writes until Close clears it.
 */
#include "transports/ethernet/ethernet_device.h"

#include "transports/ethernet/ethernet_pcap.h"

namespace vyrdax {

CDravikEthernetDevice::CDravikEthernetDevice(const DaxDevice& record)
    : CDravikEthernetDevice(record.portHandle, record.serialNumber, DeviceType{record.deviceType},
                            std::to_array(record.macAddress)) {}

CDravikEthernetDevice::CDravikEthernetDevice(uint32_t interface_index, uint32_t serial_number,
                                             DeviceType type, const std::optional<MacBytes>& device)
    : cvyrdaxDevice(type, serial_number), interface_index_(interface_index), device_mac_(device) {}

CDravikEthernetDevice::~CDravikEthernetDevice() {
    Close();
}

// The clone has the same address and identity but no capture object, so it needs an Open of its
// own.
std::unique_ptr<cvyrdaxDevice> CDravikEthernetDevice::Clone() const {
    return std::make_unique<CDravikEthernetDevice>(interface_index_, GetSerialNumber(), GetDeviceType(),
                                                   device_mac_);
}

bool CDravikEthernetDevice::Open() {
    if (IsOpen()) return true;
    std::unique_ptr<cvyrEthernetPCAP> capture(new (std::nothrow) cvyrEthernetPCAP);
    if (!capture) return false;
    // Must precede the opening, since an object without a type opens as a monitor.
    capture->SetDeviceType(GetDeviceType());
    if (!capture->OpenAdapterByIndex(interface_index_, device_mac_)) return false;

    // Stored only after success; a failed attempt is destroyed with the local pointer.
    capture_ = std::move(capture);
    SetOpen(true);
    registration_.RegisterSerial(GetSerialNumber());
    return true;
}

void CDravikEthernetDevice::Close() {
    if (!IsOpen()) return;
    SetOpen(false);
    // The destructor runs CloseDevice, which may wait up to a second for queued frames.
    capture_.reset();
    transmit_failed_ = false;
    registration_.Release();
}

bool CDravikEthernetDevice::Purge() {
    if (!IsOpen()) return false;
    const bool was_quiet = capture_->GetQueuedFrameCount() == 0;
    capture_->PurgeReceive();
    return was_quiet;
}

bool CDravikEthernetDevice::WaitForData(Milliseconds timeout) {
    if (!IsOpen()) return false;
    // Data, a timeout and InterruptWait all lead to true, so the caller has to read to learn which
    // it was.
    capture_->ReceiveEvent().Wait(timeout);
    return true;
}

void CDravikEthernetDevice::InterruptWait() {
    if (IsOpen()) capture_->ReceiveEvent().Set();
}

std::optional<size_t> CDravikEthernetDevice::Read(MutableByteView buffer) {
    return IsOpen() ? capture_->ReadDeviceBytes(buffer) : std::nullopt;
}

bool CDravikEthernetDevice::Write(ByteView data) {
    // A refused write may have left part of its bytes in the outbox, or the whole message after a failed
    // send.
    if (!IsOpen() || transmit_failed_) return false;
    // Two and a half payloads of data make two full chunks and a half one. Empty data queues
    // nothing and succeeds.
    while (!data.empty()) {
        const ByteView chunk = data.first(std::min(data.size(), kMaxFramePayload));
        if (!capture_->WriteDeviceBytes(chunk)) {
            transmit_failed_ = true;
            return false;
        }
        data = data.subspan(chunk.size());
    }
    return true;
}

std::optional<bool> CDravikEthernetDevice::IsTransmitReady() {
    // A frame that the adapter failed to send has cut what was behind it.
    if (!IsOpen() || transmit_failed_ || capture_->HasSendFailure()) return std::nullopt;
    return capture_->HasTransmitRoom();
}

uint32_t CDravikEthernetDevice::GetTransmitQueueBytes() {
    if (!IsOpen()) return 0;
    // Capped, because a plain cast of 2^32 bytes would give 0 and look like an empty queue.
    return static_cast<uint32_t>(std::min<size_t>(capture_->GetTransmitQueueBytes(), UINT32_MAX));
}

}  // namespace vyrdax
