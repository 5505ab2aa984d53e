#include "transports/usb/d2xx_device.h"

#include <algorithm>

#include "platform/os/system.h"

namespace vyrdax {
namespace {

using Table = D2xxTrafficTable;

constexpr size_t kRingSize = 256 * 1024;
constexpr size_t kMaxRingSize = 1024 * 1024;
constexpr Milliseconds kNotificationWait = 10ms;
constexpr Milliseconds kStallLimit = 5s;
constexpr Milliseconds kWriteSlice = 10ms;
constexpr uint32_t kReadTimeoutMs = 0;
constexpr uint32_t kWriteTimeoutMs = 1;

}  // namespace

D2xxUSBDevice::D2xxUSBDevice(uint32_t port_number, uint32_t serial_number, DeviceType type)
    : cvyrdaxDevice(type, serial_number),
      OThread("vyrdax d2xx"),
      port_number_(port_number),
      received_(kRingSize, kMaxRingSize, has_data_) {}

std::unique_ptr<cvyrdaxDevice> D2xxUSBDevice::Clone() const {
    return std::make_unique<D2xxUSBDevice>(port_number_, GetSerialNumber(), GetDeviceType());
}

template <typename Entry, typename... Arguments>
bool D2xxUSBDevice::Call(Entry entry, Arguments... arguments) {
    const std::lock_guard lock(device_mutex_);
    return handle_ && (*library_.*entry)(handle_, arguments...) == d2xx::kOk;
}

bool D2xxUSBDevice::Open() {
    if (IsOpen()) return true;
    if (!Connect() ||
        !Call(&Table::set_event_notification, d2xx::kEventReceived, notification_->Descriptor().Get()) ||
        !Call(&Table::set_timeouts, kReadTimeoutMs, kWriteTimeoutMs)) {
        Close();
        return false;
    }
    // All bridges without a port share the number 0: to register it would mark them all as held.
    if (port_number_ == 0) {
        registration_.RegisterSerial(GetSerialNumber());
    } else {
        registration_.RegisterComPort(port_number_, GetSerialNumber());
    }
    received_.Clear();
    has_data_.Reset();
    SetOpen(true);
    return true;
}

bool D2xxUSBDevice::Connect() {
    const std::lock_guard lock(device_mutex_);
    if (!library_) library_ = BridgeLibrary<Table>::Load();
    if (!library_) return false;
    if (!notification_.emplace().Descriptor()) {
        os::WriteDebuggerOutput(os::LastSystemErrorText());
        return false;
    }
    if (library_->open_ex(GetSerialNumberText().c_str(), d2xx::kBySerialNumber, &handle_) != d2xx::kOk) {
        handle_ = nullptr;
    }
    return handle_ != nullptr;
}

void D2xxUSBDevice::Close() {
    StopReadThread();
    const std::lock_guard lock(device_mutex_);
    SetOpen(false);
    if (handle_) library_->close(handle_);
    handle_ = nullptr;
    notification_.reset();
    registration_.Release();
}

void D2xxUSBDevice::StopReadThread() {
    RequestStop();
    if (notification_) notification_->Wake();
    Join();
}

void D2xxUSBDevice::ReadThread() {
    Bytes scratch;
    while (!IsStopRequested()) {
        notification_->Wait(kNotificationWait);
        const uint32_t wanted = std::min<size_t>(received_.FreeSpace(), GetInputQueueBytes().value_or(0));
        if (wanted == 0) continue;
        if (scratch.size() < wanted) scratch.resize(wanted);
        uint32_t count = 0;
        if (!Call(&Table::read, scratch.data(), wanted, &count)) return;
        received_.Append(ByteView(scratch).first(std::min(count, wanted)));
    }
}

std::optional<uint32_t> D2xxUSBDevice::GetInputQueueBytes() {
    uint32_t count = 0;
    if (!Call(&Table::get_queue_status, &count)) return std::nullopt;
    return count;
}

bool D2xxUSBDevice::Purge() {
    received_.Clear();
    return Call(&Table::purge, d2xx::kPurgeReceive | d2xx::kPurgeTransmit);
}

bool D2xxUSBDevice::Write(ByteView data) {
    if (IsWriteCut()) return false;
    Deadline stall(kStallLimit);
    for (size_t total = 0; total < data.size();) {
        const auto count = WriteSome(data.subspan(total), kWriteSlice);
        // A failed call does not say what it took.
        if (!count || (*count == 0 && stall.Expired())) {
            if (!count || total != 0) MarkWriteCut();
            return false;
        }
        if (*count != 0) stall = Deadline(kStallLimit);
        total += *count;
    }
    return IsOpen();
}

std::optional<size_t> D2xxUSBDevice::WriteSome(ByteView data, Milliseconds wait) {
    const Deadline deadline(wait);
    size_t total = 0;
    while (total < data.size()) {
        const ByteView rest = data.subspan(total);
        uint32_t count = 0;
        if (!Call(&Table::write, rest.data(), static_cast<uint32_t>(rest.size()), &count))
            return std::nullopt;
        total += std::min<size_t>(count, rest.size());
        if (count != 0) continue;
        if (deadline.Expired()) break;
        SleepFor(1ms);  // the reader needs its turn: the device may be waiting to get rid of its answers
    }
    if (!IsOpen()) return std::nullopt;
    return total;
}

std::optional<bool> D2xxUSBDevice::IsTransmitReady() {
    const auto queued = QueryTransmitQueue();
    if (!queued) return std::nullopt;
    return *queued == 0;
}

std::optional<uint32_t> D2xxUSBDevice::QueryTransmitQueue() {
    uint32_t received = 0;
    uint32_t to_transmit = 0;
    uint32_t events = 0;
    if (!Call(&Table::get_status, &received, &to_transmit, &events)) return std::nullopt;
    return to_transmit;
}

}  // namespace vyrdax
