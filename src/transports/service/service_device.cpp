#include "transports/service/service_device.h"

#include <algorithm>
#include <bit>

#include "platform/text/number_parsing.h"
#include "platform/text/strings.h"

namespace vyrdax::DravikNexd {
namespace {

constexpr int kStreamBufferSize = 4 * 1024 * 1024;
constexpr auto kReadWait = 10ms;
// A service that takes nothing for this long is given up, or closing the device could wait for ever.
constexpr auto kWriteStallLimit = 10s;

constexpr std::string_view kTrafficKey = "com";
constexpr auto kTrafficLease = 1000ms;
constexpr auto kTrafficLockWait = 1000ms;
constexpr size_t kNumberReplySize = 20;
constexpr std::string_view kYes = "1";

std::string Words(std::initializer_list<std::string_view> words) {
    return JoinList(words, ' ');
}

std::optional<os::SocketHandle> OpenStream(os::SocketHandle& command) {
    const auto endpoint = ParseOpenReply(Exchange(command, "open", kListReplySize).value_or(""));
    os::SocketHandle stream(os::SocketType::Tcp);
    if (!endpoint || !stream.Connect(*endpoint)) return std::nullopt;
    stream.SetReceiveBufferSize(kStreamBufferSize);
    stream.SetSendBufferSize(kStreamBufferSize);
    stream.SetNoDelay();
    return stream;
}

}  // namespace

Device::Device(const DaxDevice& record)
    : Device(DeviceType{record.deviceType}, record.serialNumber,
             {std::bit_cast<os::Ipv4Address>(record.ipv4Address), record.tcpPort}) {}

Device::Device(DeviceType type, uint32_t serial_number, const os::SocketAddress& endpoint)
    : cvyrdaxDevice(type, serial_number), endpoint_(endpoint) {}

std::unique_ptr<cvyrdaxDevice> Device::Clone() const {
    return std::make_unique<Device>(GetDeviceType(), GetSerialNumber(), endpoint_);
}

bool Device::Open() {
    const std::lock_guard lock(command_mutex_);
    if (IsOpen()) return true;
    // The record is not the service's. Linux would take the missing address for this machine's.
    if (endpoint_.address == os::Ipv4Address{}) return false;

    os::SocketHandle command(os::SocketType::Udp);
    if (!command.Bind({os::kLoopback}) || !command.Connect(endpoint_)) return false;
    data_ = OpenStream(command);
    if (!data_) return false;
    command_ = std::move(command);
    stream_ended_ = false;
    SetOpen(true);
    return true;
}

void Device::Close() {
    const std::lock_guard lock(command_mutex_);
    if (!IsOpen()) return;
    SetOpen(false);
    // The service tells its streams apart by our end of them.
    if (const auto local = data_->GetLocalAddress()) {
        command_->SendAll(
            AsBytes(RequestText(Words({"close", local->AddressText(), std::to_string(local->port)}))));
    }
    data_.reset();
    command_.reset();
}

bool Device::WaitForData(Milliseconds timeout) {
    if (!IsOpen()) return false;
    if (!stream_ended_) return data_->PollReadable(timeout, &waker_).value_or(false);
    // An ended stream polls readable for ever, which would make the caller spin.
    waker_.Wait(timeout);
    return false;
}

std::optional<size_t> Device::Read(MutableByteView buffer) {
    if (!IsOpen()) return std::nullopt;
    if (buffer.empty()) return 0;
    // Most reads follow a successful wait, so try before polling again.
    for (const bool may_wait : {true, false}) {
        const auto count = data_->ReceiveWaiting(buffer);
        if (count == 0u) stream_ended_ = true;
        if (count > 0u) return count;
        if (!count && data_->LastError() != os::SocketError::WouldBlock) return std::nullopt;
        if (!may_wait || !WaitForData(kReadWait)) break;
    }
    return 0;
}

size_t Device::WriteWithoutWaiting(ByteView data) {
    return IsOpen() ? data_->SendWithoutWaiting(data) : 0;
}

bool Device::Write(ByteView data) {
    if (!IsOpen() || IsWriteCut()) return false;
    return EndWrite(data.size(), data_->SendUntilStalled(data, kWriteStallLimit));
}

std::optional<size_t> Device::WriteSome(ByteView data, Milliseconds wait) {
    if (!IsOpen()) return std::nullopt;
    return data_->SendSome(data, wait);
}

std::optional<std::string> Device::Ask(std::string_view command, size_t max_reply) {
    const std::lock_guard lock(command_mutex_);
    if (!command_) return std::nullopt;
    return Exchange(*command_, command, max_reply);
}

std::optional<bool> Device::Lock(std::string_view key, Milliseconds lease) {
    const auto reply = Ask(Words({"lock", key, std::to_string(lease.count())}), kYes.size());
    if (!reply) return std::nullopt;
    return reply == kYes;
}

bool Device::Unlock(std::string_view key) {
    return Ask(Words({"unlock", key}), kYes.size()) == kYes;
}

std::optional<std::string> Device::Load(std::string_view key, size_t max_length) {
    return Ask(Words({"load", key}), max_length);
}

bool Device::Store(std::string_view key, std::string_view value) {
    return Ask(Words({"store", key, value}), kYes.size()) == kYes;
}

std::optional<uint64_t> Device::LoadNumber(std::string_view key) {
    const auto text = Load(key, kNumberReplySize);
    if (!text) return std::nullopt;
    return StringToUInt64(*text);
}

bool Device::StoreNumber(std::string_view key, uint64_t value) {
    return Store(key, std::to_string(value));
}

bool Device::WaitForLock(std::string_view key) {
    std::optional<bool> granted;
    PollUntil(kTrafficLockWait, 1ms, [&] {
        granted = Lock(key, kTrafficLease);
        return granted != false;
    });
    return granted == true;
}

std::optional<bool> Device::RecountWhileLocked(bool enable) {
    const auto count = LoadNumber(kTrafficKey);
    if (!count) return std::nullopt;
    const bool changes = enable != counted_;
    if (changes && !StoreNumber(kTrafficKey, enable ? *count + 1 : std::max<uint64_t>(*count, 1) - 1)) {
        return std::nullopt;
    }
    counted_ = enable;
    const bool last_to_leave = *count == 1 && changes;
    return enable || *count == 0 || last_to_leave;
}

std::optional<bool> Device::UpdateNetworkCommCount(bool enable) {
    const std::lock_guard lock(command_mutex_);
    if (!WaitForLock(kTrafficKey)) return std::nullopt;
    const auto send_to_device = RecountWhileLocked(enable);
    return Unlock(kTrafficKey) ? send_to_device : std::nullopt;
}

}  // namespace vyrdax::DravikNexd
