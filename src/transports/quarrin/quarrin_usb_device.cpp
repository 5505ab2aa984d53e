#include "transports/quarrin/quarrin_usb_device.h"

#include <atomic>

#include "messages/wire/frame.h"
#include "transports/quarrin/fpga_library.h"

namespace vyrdax {
namespace {

constexpr size_t kReadSize = 0x40000;

constexpr int kShutdownFrames = 10;
constexpr Milliseconds kQuietTime = 100ms;
constexpr Milliseconds kSilenceLimit = 10s;

constexpr int kFpgaOpenAttempts = 12;
constexpr Milliseconds kFpgaOpenPause = 250ms;
constexpr int kVersionRequests = 3;
constexpr Milliseconds kVersionTimeout = 100ms;

// From this revision on, a Quarrin's I/O word says whether the device is ready.
constexpr uint16_t kFirstInterfaceWithReadyBit = 269;
constexpr uint32_t kReadyBit = 0x8000;

constinit std::atomic<uint32_t> default_channel = kMainChannel;

}  // namespace

QuarrinUsbDevice::QuarrinUsbDevice(uint32_t com_port, uint32_t serial_number, DeviceType type,
                                   uint16_t interface_code)
    : ComPort(com_port, serial_number, type), interface_code_(interface_code), buffer_(kReadSize) {}

uint32_t QuarrinUsbDevice::GetDefaultChannel() {
    return default_channel;
}

bool QuarrinUsbDevice::SetDefaultChannel(uint32_t channel) {
    if (channel > kHidChannel) return false;
    default_channel = channel;
    return true;
}

bool QuarrinUsbDevice::SetChannel(uint32_t channel) {
    if (channel > kHidChannel) return false;
    channel_ = channel;
    return true;
}

std::unique_ptr<QuarrinUsbDevice> QuarrinUsbDevice::CloneOnChannel(uint32_t channel) const {
    auto clone = std::make_unique<QuarrinUsbDevice>(GetPortNumber(), GetSerialNumber(), GetDeviceType(),
                                                    interface_code_);
    clone->SetChannel(channel);
    clone->io_not_ready_ = io_not_ready_;
    if (!fpga_version_) clone->fpga_version_.reset();
    return clone;
}

bool QuarrinUsbDevice::Open() {
    if (IsOpen()) return true;
    fpga_version_.reset();
    bool ok = ComPort::Open() && Silence();
    // The FPGA is to be addressed at every open, though its answer changes nothing here.
    ProbeFpgaIo({GetSerialNumber(), GetDeviceType()}, kFpgaOpenAttempts, kFpgaOpenPause);
    ok = ok && AskFpgaVersion();

    const bool has_ready_bit =
        GetDeviceType() != DeviceType::Tovel && interface_code_ >= kFirstInterfaceWithReadyBit;
    if (IsOpen() && !fpga_version_ && has_ready_bit) ok &= ReopenAfterIoProbe();
    if (!ok) Close();
    return ok;
}

// The device may still be sending to a host that has gone, and be in the middle of a record.
bool QuarrinUsbDevice::Silence() {
    const DeviceCommandFrame shutdown(Command::Shutdown, std::array<uint8_t, 1>{});
    ByteWriter frames;
    for (int i = 0; i < kShutdownFrames; ++i) frames.Append(shutdown.View());
    ByteWriter record;
    AppendRecord(record, kChannelRecordTypes[kMainChannel].to_device, frames.View());
    const bool written = ComPort::Write(record.View());

    const Deadline limit(kSilenceLimit);
    for (Deadline quiet(kQuietTime); !quiet.Expired() && !limit.Expired();) {
        ComPort::WaitForData(quiet.Remaining());
        const auto count = ComPort::Read(buffer_);
        if (!count) break;
        if (*count > 0) quiet = Deadline(kQuietTime);
    }
    return written;
}

// False when a request could not be written.
bool QuarrinUsbDevice::AskFpgaVersion() {
    Purge();
    for (int request = 0; request < kVersionRequests; ++request) {
        if (!ComPort::Write(BytesOf(kChannelRecordTypes[kControlChannel].to_device))) return false;
        if (AwaitFpgaVersion()) break;
    }
    return true;
}

bool QuarrinUsbDevice::AwaitFpgaVersion() {
    const Deadline deadline(kVersionTimeout);
    std::array<uint8_t, kVersionPayloadSize> answer{};
    do {
        ComPort::WaitForData(deadline.Remaining());
        if (!PumpReceive()) return false;
        if (channels_.Queue(kControlChannel).Read(answer)) {
            fpga_version_ = MajorMinor{.major = answer[1], .minor = answer[0]};
            return true;
        }
    } while (!deadline.Expired());
    return false;
}

bool QuarrinUsbDevice::ReopenAfterIoProbe() {
    Close();
    const auto word = ProbeFpgaIo({GetSerialNumber(), GetDeviceType()}, 1);
    io_not_ready_ = word && (*word & kReadyBit) == 0;
    return ComPort::Open();
}

void QuarrinUsbDevice::Close() {
    ComPort::Close();
    fpga_version_.reset();
    ForgetInput();
}

// The rest of a record that was begun is purged too, and must not be taken from the records that follow.
bool QuarrinUsbDevice::Purge() {
    ForgetInput();
    return ComPort::Purge();
}

void QuarrinUsbDevice::ForgetInput() {
    unsorted_ = {};
    channels_.Clear();
}

bool QuarrinUsbDevice::WaitForData(Milliseconds timeout) {
    for (uint32_t channel = 0; channel < ChannelCount(); ++channel) {
        if (!channels_.Queue(channel).Empty()) return true;
    }
    return !unsorted_.empty() || ComPort::WaitForData(timeout);
}

std::optional<size_t> QuarrinUsbDevice::Read(MutableByteView buffer) {
    return PumpReceive() ? ReadChannel(buffer, kMainChannel) : std::nullopt;
}

bool QuarrinUsbDevice::PumpReceive() {
    if (unsorted_.empty()) {
        const auto count = ComPort::Read(buffer_);
        if (!count) {
            channels_.AbandonRecord();
            return false;
        }
        unsorted_ = ByteView(buffer_).first(*count);
    }
    ReleaseUnreadQueues();
    unsorted_ = unsorted_.subspan(channels_.Feed(unsorted_, /*merge=*/IsBound()));
    return true;
}

// The reader takes from the channels that ChannelCount names, and Open alone from the control channel. Any
// other queue that has filled is emptied, or it would hold up for good the channels that are read.
void QuarrinUsbDevice::ReleaseUnreadQueues() {
    for (uint32_t channel = ChannelCount(); channel <= kControlChannel; ++channel) {
        ByteRingBuffer& queue = channels_.Queue(channel);
        if (queue.Count() >= ChannelDemultiplexer::kQueueLimit) queue.Clear();
    }
}

std::optional<size_t> QuarrinUsbDevice::ReadChannel(MutableByteView buffer, uint32_t channel) {
    if (IsBound() && channel != kMainChannel && channel != kControlChannel) return 0;
    if (channel > kControlChannel) return std::nullopt;
    return channels_.Queue(channel).ReadSome(buffer);
}

std::optional<size_t> QuarrinUsbDevice::WriteChannelSome(ByteView data, uint32_t channel, Milliseconds) {
    const std::optional<bool> ready = ComPort::IsTransmitReady();
    if (!ready) return std::nullopt;
    if (!*ready) return 0;
    if (!WriteChannel(data, channel)) return std::nullopt;
    return data.size();
}

bool QuarrinUsbDevice::WriteChannel(ByteView data, uint32_t channel) {
    const uint32_t target = IsBound() ? channel_ : channel;
    if (target > kHidChannel) return false;
    return ComPort::Write(
        EncodeHostRecords(kChannelRecordTypes.at(target).to_device, data, channel == kHidChannel));
}

}  // namespace vyrdax
