#include "transports/com/com_device.h"

#include <utility>

#include "platform/log/api_log.h"
#include "platform/text/encoding.h"
#include "transports/usb/usb_lookups.h"

namespace vyrdax {
namespace {

constexpr Milliseconds kOpenLimit = 1s;
constexpr Milliseconds kOpenInterval = 100ms;
constexpr Milliseconds kWriteWait = 1s;
// Only a writer that ignores IsTransmitReady gets this far.
constexpr size_t kMostUnsent = 1024 * 1024;
constexpr std::string_view kTimingReportName = "@dravik3gusb_thread_tx.csv";

void TraceOpen(std::string_view text) {
    ApiLog("CDravik3GUSBDevice::Open()", LogKind::Message, text);
}

// The trace of the step that failed, if any.
std::optional<std::string_view> Prepare(os::Tty& port) {
    if (!port.GetLineSettings()) return "!GetCommState";
    if (!port.SetLineSettings({.baud_rate = 115'200})) return "!SetCommState";
    // A device that does not use these lines may refuse them.
    port.SetDtr(true);
    port.SetRts(true);
    port.DiscardInput();
    return std::nullopt;
}

TimingRecorder MakeRecorder(const TxLogSettings& log) {
    TimingRecorder recorder;
    recorder.SetSampleCount(static_cast<int32_t>(log.capacity));
    recorder.SetThreshold(log.threshold_ms);
    recorder.SetStopWhenFull(log.stop_when_full);
    return recorder;
}

}  // namespace

CDravik3GUSBDevice::CDravik3GUSBDevice(uint32_t com_port, uint32_t serial_number, DeviceType type,
                                       os::ComPortOpener open_port)
    : cvyrdaxDevice(type, serial_number), com_port_(com_port), open_port_(std::move(open_port)) {}

CDravik3GUSBDevice::CDravik3GUSBDevice(const CDravik3GUSBDevice& other)
    : CDravik3GUSBDevice(other.com_port_, other.GetSerialNumber(), other.GetDeviceType(), other.open_port_) {}

CDravik3GUSBDevice::~CDravik3GUSBDevice() {
    CDravik3GUSBDevice::Close();
}

std::unique_ptr<cvyrdaxDevice> CDravik3GUSBDevice::Clone() const {
    return std::unique_ptr<cvyrdaxDevice>(new CDravik3GUSBDevice(*this));
}

bool CDravik3GUSBDevice::Open() {
    TraceOpen("OPEN");
    if (IsOpen()) return true;
    auto port = OpenPort();
    if (const auto failure = port ? Prepare(*port) : "INVALID_HANDLE_VALUE") {
        TraceOpen(*failure);
        return false;
    }

    const std::scoped_lock lock(write_mutex_, state_mutex_);
    unsent_.clear();
    unsent_count_ = 0;
    port_ = std::move(port);
    registration_.RegisterComPort(com_port_, GetSerialNumber());
    if (TxLog().enabled) timing_ = MakeRecorder(TxLog());
    SetOpen(true);
    return true;
}

// The system gives a device the first terminal name that is free, not the one that it had before.
std::unique_ptr<os::Tty> CDravik3GUSBDevice::OpenPort() {
    std::unique_ptr<os::Tty> port;
    PollUntil(kOpenLimit, kOpenInterval, [&] {
        const auto device = FindUsbDevice(GetSerialNumber());
        if (device && device->com_port != 0) com_port_ = device->com_port;
        port = open_port_(com_port_);
        return port != nullptr;
    });
    return port;
}

void CDravik3GUSBDevice::Close() {
    SendUnsentInPassing();
    const std::lock_guard lock(state_mutex_);
    SetOpen(false);
    port_.reset();
    registration_.Release();
    if (timing_) timing_->WriteReport(WStringToUtf8(TxLog().folder).append(kTimingReportName));
    timing_.reset();
}

std::shared_ptr<os::Tty> CDravik3GUSBDevice::Port() {
    const std::lock_guard lock(state_mutex_);
    return port_;
}

std::optional<os::TtyStatus> CDravik3GUSBDevice::PortStatus() {
    const auto port = Port();
    return port ? port->Status() : std::nullopt;
}

bool CDravik3GUSBDevice::Purge() {
    const auto port = Port();
    if (!port) return false;
    port->DiscardInput();
    port->DiscardOutput();
    return GetInputQueueBytes() == 0u;
}

bool CDravik3GUSBDevice::WaitForData(Milliseconds timeout) {
    const auto port = Port();
    return port && port->WaitReadable(timeout);
}

void CDravik3GUSBDevice::InterruptWait() {
    if (const auto port = Port()) port->InterruptWait();
}

std::optional<size_t> CDravik3GUSBDevice::Read(MutableByteView buffer) {
    SendUnsentInPassing();
    const auto port = Port();
    const auto count = port ? port->Read(buffer) : std::nullopt;
    if (!count) CDravik3GUSBDevice::Close();
    return count;
}

// A read is over when it returns.
std::optional<bool> CDravik3GUSBDevice::IsReceiveComplete() {
    if (!IsOpen()) return std::nullopt;
    return true;
}

std::optional<uint32_t> CDravik3GUSBDevice::GetInputQueueBytes() {
    const auto status = PortStatus();
    if (!status) return std::nullopt;
    return status->input_bytes;
}

bool CDravik3GUSBDevice::Write(ByteView data) {
    {
        const std::lock_guard lock(state_mutex_);
        if (timing_) timing_->Mark();
    }
    const std::lock_guard lock(write_mutex_);
    const auto port = Port();
    if (!port || unsent_.size() > kMostUnsent) return false;
    unsent_.insert(unsent_.end(), data.begin(), data.end());
    return SendUnsent(*port, kWriteWait);
}

std::optional<bool> CDravik3GUSBDevice::IsTransmitReady() {
    const std::lock_guard lock(write_mutex_);
    const auto port = Port();
    if (!port || !SendUnsent(*port, kWriteWait)) return std::nullopt;
    return unsent_.empty();
}

uint32_t CDravik3GUSBDevice::GetTransmitQueueBytes() {
    SendUnsentInPassing();
    const size_t unsent = unsent_count_;
    const auto status = PortStatus();
    return status ? unsent + status->output_bytes : 0;
}

bool CDravik3GUSBDevice::SendUnsent(os::Tty& port, Milliseconds patience) {
    const Deadline deadline(patience);
    unsent_count_ = unsent_.size();
    while (!unsent_.empty()) {
        const auto count = port.Write(unsent_);
        if (!count) return false;
        unsent_.erase(unsent_.begin(), unsent_.begin() + *count);
        unsent_count_ = unsent_.size();
        if (*count != 0) continue;
        if (deadline.Expired()) break;
        port.WaitWritable(deadline.Remaining());
    }
    return true;
}

// The writer may have nothing further to send, and then never comes back for what it left.
void CDravik3GUSBDevice::SendUnsentInPassing() {
    if (unsent_count_ == 0) return;
    const std::unique_lock lock(write_mutex_, std::try_to_lock);
    const auto port = Port();
    if (lock && port) SendUnsent(*port, 0ms);
}

}  // namespace vyrdax
