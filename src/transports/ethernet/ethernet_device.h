// The transport that reaches a device through raw Ethernet frames.
#pragma once

#include <vyrdax/device.h>

#include "ethernet/address/mac_bytes.h"
#include "transports/port_registry.h"
#include "transports/transport.h"

namespace vyrdax {

class cvyrEthernetPCAP;

class CDravikEthernetDevice final : public cvyrdaxDevice {
public:
    // The record's port handle is the interface index of the adapter.
    explicit CDravikEthernetDevice(const DaxDevice& record);
    CDravikEthernetDevice(uint32_t interface_index, uint32_t serial_number, DeviceType type,
                          const std::optional<MacBytes>& device);
    ~CDravikEthernetDevice() override;

    std::unique_ptr<cvyrdaxDevice> Clone() const override;
    bool Open() override;
    void Close() override;

    // False when any frame was waiting.
    bool Purge() override;
    // True also when the time has run out.
    bool WaitForData(Milliseconds timeout) override;
    void InterruptWait() override;
    std::optional<size_t> Read(MutableByteView buffer) override;
    // Both fail from a refused write until Close. Not ready while the device holds back a full queue.
    bool Write(ByteView data) override;
    std::optional<bool> IsTransmitReady() override;
    // Until they are handed to the adapter. What the device then fails to take, it may report.
    uint32_t GetTransmitQueueBytes() override;
    bool IsEthernetTransport() const override { return true; }

private:
    const uint32_t interface_index_;
    const std::optional<MacBytes> device_mac_;
    std::unique_ptr<cvyrEthernetPCAP> capture_;
    std::atomic<bool> transmit_failed_ = false;
    PortRegistry registration_;
};

}  // namespace vyrdax
