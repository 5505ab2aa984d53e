// The transport layers over a device's own link: one implementation, and a name for each framing.
//
// The protocol has one request under way at a time, so the bytes move on the caller's thread. Nothing of an
// exchange outlives its call, and a time-out leaves nothing behind that could answer the next request.
#pragma once

#include <functional>
#include <string>

#include "bootloaders/link/framing.h"
#include "bootloaders/link/transport_layer.h"
#include "transports/transport.h"

namespace vyrdax {

// Hands the arriving bytes to `take` until it returns true, and drops the rest of that read. False at the
// time-out: a device that is missing, closed or failing counts as silent.
bool ReadUntil(cvyrdaxDevice* device, Milliseconds timeout, const std::function<bool(uint8_t)>& take);

class DeviceTransportLayer : public CAbstractDravikMendoBootLoaderTransportLayer {
public:
    // The device is borrowed. Without one, everything fails.
    cvyrdaxDevice* GetDevice() const { return device_; }
    void SetDevice(cvyrdaxDevice* device) { device_ = device; }
    // A Zynq chip is put into its bootloader by the device's main chip, not by the host.
    bool ReachesApplication() const { return framing_.zynq == ZynqForm::None; }

    bool Open() override;
    void Close() override;
    // Both try again until the time-out while the device is closed or refuses the bytes.
    bool Send(const TxFrame& frame, Milliseconds timeout) override;
    bool SendRaw(ByteView bytes, Milliseconds timeout);
    // Purges after a time-out. A Zynq chip is given the time-out of the last Send instead.
    TransactResult Receive(BootloaderResponse& response, Milliseconds timeout) override;
    void Purge() override;

protected:
    DeviceTransportLayer(cvyrdaxDevice* device, Framing framing) : device_(device), framing_(framing) {}

    Milliseconds Turnaround() const override;

private:
    bool IsDeviceOpen() const { return device_ != nullptr && device_->IsOpen(); }

    cvyrdaxDevice* device_;
    const Framing framing_;
    Milliseconds send_timeout_{0};
};

class CDravikMendoBootLoaderUSBTransportLayer final : public DeviceTransportLayer {
public:
    explicit CDravikMendoBootLoaderUSBTransportLayer(cvyrdaxDevice* device)
        : DeviceTransportLayer(device, {}) {}
};

class Talmo2ZynqBootloaderTransportLayer final : public DeviceTransportLayer {
public:
    Talmo2ZynqBootloaderTransportLayer(cvyrdaxDevice* device, bool wrapped)
        : DeviceTransportLayer(device, {Parity::Odd, wrapped ? ZynqForm::Wrapped : ZynqForm::Plain}) {}
};

// Also that of the Pellmark4-4 and the Pellmark4-2EL.
class QuarrinBootLoaderUSBTransportLayer final : public DeviceTransportLayer {
public:
    QuarrinBootLoaderUSBTransportLayer(cvyrdaxDevice* device, Parity parity)
        : DeviceTransportLayer(device, {.parity = parity}) {}

    std::string GetInfoText() const override;
};

}  // namespace vyrdax
