// The transport through the local device service: requests over UDP, the device's bytes over TCP.
#pragma once

#include <vyrdax/device.h>

#include <mutex>

#include "transports/service/service_protocol.h"
#include "transports/transport.h"

namespace vyrdax::DravikNexd {

class Device final : public cvyrdaxDevice {
public:
    // From a record of the service's list.
    explicit Device(const DaxDevice& record);
    Device(DeviceType type, uint32_t serial_number, const os::SocketAddress& endpoint);
    ~Device() override { Close(); }

    std::unique_ptr<cvyrdaxDevice> Clone() const override;
    bool Open() override;
    void Close() override;
    bool Purge() override { return true; }
    bool WaitForData(Milliseconds timeout) override;
    void InterruptWait() override { waker_.Wake(); }
    // A stream that the service has ended reads as silence; the driver's disconnect time-out ends it.
    std::optional<size_t> Read(MutableByteView buffer) override;
    bool Write(ByteView data) override;
    std::optional<size_t> WriteSome(ByteView data, Milliseconds wait) override;
    size_t WriteWithoutWaiting(ByteView data) override;

    // Counts the clients that want traffic, so that only the last to leave switches it off.
    std::optional<bool> UpdateNetworkCommCount(bool enable) override;

    // The service's key-value store for this device. Lock says whether it was granted.
    std::optional<bool> Lock(std::string_view key, Milliseconds lease);
    bool Unlock(std::string_view key);
    std::optional<std::string> Load(std::string_view key, size_t max_length);
    bool Store(std::string_view key, std::string_view value);
    // A key that was never stored reads as 0.
    std::optional<uint64_t> LoadNumber(std::string_view key);
    bool StoreNumber(std::string_view key, uint64_t value);

private:
    std::optional<std::string> Ask(std::string_view command, size_t max_reply);
    bool WaitForLock(std::string_view key);
    std::optional<bool> RecountWhileLocked(bool enable);

    const os::SocketAddress endpoint_;

    std::optional<os::SocketHandle> data_;
    std::atomic<bool> stream_ended_ = false;
    os::Waker waker_;

    // Replies carry nothing that ties them to their request, so exchanges must not overlap.
    std::recursive_mutex command_mutex_;
    std::optional<os::SocketHandle> command_;
    bool counted_ = false;
};

}  // namespace vyrdax::DravikNexd
