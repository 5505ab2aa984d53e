// The transport that carries a device's byte stream over one TCP connection straight to the device.
#pragma once

#include <vyrdax/device.h>

#include "platform/os/network_services.h"
#include "platform/os/socket.h"
#include "transports/port_registry.h"
#include "transports/transport.h"

namespace vyrdax {

// A connection that the device has closed reads as 0 bytes; the driver's disconnect time-out ends it.
class DravikTCPDevice final : public cvyrdaxDevice {
public:
    // The record's port handle is the local interface through which the device was found.
    explicit DravikTCPDevice(const DaxDevice& record);
    ~DravikTCPDevice() override { Close(); }

    std::unique_ptr<cvyrdaxDevice> Clone() const override;
    bool Open() override;
    void Close() override;

    bool Purge() override;
    bool WaitForData(Milliseconds timeout) override;
    void InterruptWait() override { waker_.Wake(); }
    std::optional<size_t> Read(MutableByteView buffer) override;
    bool Write(ByteView data) override;
    // Not held back by IsTransmitReady, which sees a slow reader's progress only once much has gone.
    std::optional<size_t> WriteSome(ByteView data, Milliseconds wait) override;
    size_t WriteWithoutWaiting(ByteView data) override;
    std::optional<bool> IsTransmitReady() override;

    // The interface's address; 0.0.0.0 when it has none. The last choice while the system does not answer.
    const os::Ipv4Address& ChooseLocalAddress();

private:
    const DaxDevice record_;
    const os::NetworkLibraries network_libraries_;
    os::Ipv4Address local_address_{};
    std::optional<os::SocketHandle> socket_;
    os::Waker waker_;
    PortRegistry registration_;
};

}  // namespace vyrdax
