// The transport of the models whose USB interface is a virtual COM port.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/os/com_ports.h"
#include "platform/time/timing_recorder.h"
#include "transports/port_registry.h"
#include "transports/transport.h"

namespace vyrdax {

// None of the operations calls another through its virtual slot, so a subclass can use them as building
// blocks.
class CDravik3GUSBDevice : public cvyrdaxDevice {
public:
    CDravik3GUSBDevice(uint32_t com_port, uint32_t serial_number, DeviceType type,
                       os::ComPortOpener open_port = os::OpenComPort);
    ~CDravik3GUSBDevice() override;

    std::unique_ptr<cvyrdaxDevice> Clone() const override;
    // Tries for a second. A device that has restarted may be back on another port, and is followed there.
    bool Open() override;
    void Close() override;

    bool Purge() override;
    bool WaitForData(Milliseconds timeout) override;
    void InterruptWait() override;
    // Closes the transport when the device has gone.
    std::optional<size_t> Read(MutableByteView buffer) override;
    std::optional<bool> IsReceiveComplete() override;
    std::optional<uint32_t> GetInputQueueBytes();

    // What the port has not taken after a second is kept, and sent as room appears.
    bool Write(ByteView data) override;
    std::optional<bool> IsTransmitReady() override;
    uint32_t GetTransmitQueueBytes() override;

    uint32_t GetPortNumber() const override { return com_port_; }

protected:
    // For Clone: a closed twin, with its timing log off.
    CDravik3GUSBDevice(const CDravik3GUSBDevice& other);

private:
    std::unique_ptr<os::Tty> OpenPort();
    // Null while closed. Each operation works on its own reference, so a Close cannot pull the port from
    // under it.
    std::shared_ptr<os::Tty> Port();
    std::optional<os::TtyStatus> PortStatus();
    // Needs the write mutex. False when the port has failed.
    bool SendUnsent(os::Tty& port, Milliseconds patience);
    void SendUnsentInPassing();

    std::atomic<uint32_t> com_port_;
    const os::ComPortOpener open_port_;

    std::mutex state_mutex_;  // guards these three
    std::shared_ptr<os::Tty> port_;
    PortRegistry registration_;
    std::optional<TimingRecorder> timing_;

    std::mutex write_mutex_;
    Bytes unsent_;
    std::atomic<size_t> unsent_count_ = 0;  // for those who must not wait for the mutex
};

}  // namespace vyrdax
