// The transport of the models that are attached through a USB 2 bridge.
#pragma once

#include <mutex>

#include "platform/os/poll.h"
#include "platform/threads/thread.h"
#include "transports/port_registry.h"
#include "transports/transport.h"
#include "transports/usb/d2xx_library.h"
#include "transports/usb/receive_queue.h"

namespace vyrdax {

// A bridge that fails a read falls silent, which the driver's disconnect time-out finds.
class D2xxUSBDevice final : public cvyrdaxDevice, private OThread {
public:
    // `port_number` is the bridge's COM port, or 0.
    D2xxUSBDevice(uint32_t port_number, uint32_t serial_number, DeviceType type);
    ~D2xxUSBDevice() override { Close(); }

    std::unique_ptr<cvyrdaxDevice> Clone() const override;
    bool Open() override;
    void Close() override;

    bool StartReadThread() { return IsOpen() && Start(); }
    void StopReadThread();
    bool HasReaders() const override { return true; }
    bool StartReaders() override { return StartReadThread(); }
    void StopReaders() override { StopReadThread(); }

    bool Purge() override;
    bool WaitForData(Milliseconds timeout) override { return IsOpen() && has_data_.Wait(timeout); }
    void InterruptWait() override { has_data_.Set(); }
    std::optional<size_t> Read(MutableByteView buffer) override { return received_.Take(buffer); }
    // What the bridge's library holds and the reader has not fetched.
    std::optional<uint32_t> GetInputQueueBytes();

    // Fails when the bridge takes nothing for five seconds.
    bool Write(ByteView data) override;
    std::optional<size_t> WriteSome(ByteView data, Milliseconds wait) override;
    std::optional<bool> IsTransmitReady() override;
    uint32_t GetTransmitQueueBytes() override { return QueryTransmitQueue().value_or(0); }

    uint32_t GetPortNumber() const override { return port_number_; }

private:
    bool Connect();
    void Run() override { ReadThread(); }
    void ReadThread();
    std::optional<uint32_t> QueryTransmitQueue();
    // Calls an entry point with the handle; false when it fails or the transport is closed.
    template <typename Entry, typename... Arguments>
    bool Call(Entry entry, Arguments... arguments);

    const uint32_t port_number_;
    PortRegistry registration_;

    std::mutex device_mutex_;  // guards these two, and serialises the calls
    std::unique_ptr<const BridgeLibrary<D2xxTrafficTable>> library_;
    d2xx::Handle handle_ = nullptr;

    std::optional<os::Waker> notification_;  // while open
    OEvent has_data_;
    ReceiveQueue received_;
};

}  // namespace vyrdax
