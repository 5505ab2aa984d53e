#include "transports/usb/d3xx_device.h"

#include <algorithm>
#include <new>

namespace vyrdax {
namespace {

using d3xx::kFirstReadPipe;
using d3xx::kFirstWritePipe;
using d3xx::kMaxPipePairs;

constexpr uint32_t kWriteTimeoutMs = 0;
constexpr uint32_t kReadTimeoutMs = 250;
constexpr Milliseconds kQuietTime = 10ms;
constexpr Milliseconds kPurgeLimit = 1s;
constexpr uint32_t kGpioBits = 32;

bool Prepare(D3xxBridge& bridge, uint32_t pipe_pairs) {
    if (bridge.Call(&D3xxTable::configure, 0u) != d3xx::kOk) return false;
    const auto set_timeout = [&](uint32_t pipe, uint32_t ms) {
        return bridge.Call(&D3xxTable::set_pipe_timeout, pipe, ms) == d3xx::kOk;
    };
    for (uint32_t pair = 0; pair < pipe_pairs; ++pair) {
        if (!set_timeout(kFirstWritePipe + pair, kWriteTimeoutMs)) return false;
        if (!set_timeout(kFirstReadPipe + pair, kReadTimeoutMs)) return false;
    }
    return true;
}

}  // namespace

D3xxUsbDevice::D3xxUsbDevice(uint32_t serial_number, DeviceType type, uint32_t pipe_pairs)
    : cvyrdaxDevice(type, serial_number), pipe_pairs_(std::min(pipe_pairs, kMaxPipePairs)) {}

std::unique_ptr<cvyrdaxDevice> D3xxUsbDevice::Clone() const {
    auto twin = std::make_unique<D3xxUsbDevice>(GetSerialNumber(), GetDeviceType(), pipe_pairs_);
    twin->SetDefaultPipes(default_write_pipe_, default_read_pipe_);
    twin->gpio_directions_ = gpio_directions_;
    return twin;
}

template <typename Use>
auto D3xxUsbDevice::WithPipe(uint32_t id, Use use) -> std::optional<decltype(use(std::declval<Pipe&>()))> {
    const std::shared_lock lock(mutex_);
    const uint32_t pair = id - (id >= kFirstReadPipe ? kFirstReadPipe : kFirstWritePipe);
    if (pair >= pipes_.size()) return std::nullopt;
    return use(*pipes_[pair]);
}

template <typename Entry, typename... Arguments>
bool D3xxUsbDevice::Call(Entry entry, Arguments... arguments) {
    const std::shared_lock lock(mutex_);
    return bridge_ && bridge_->Call(entry, arguments...) == d3xx::kOk;
}

bool D3xxUsbDevice::Open() {
    const std::lock_guard lock(mutex_);
    if (IsOpen()) return true;
    auto bridge = D3xxBridge::Open(GetSerialNumberText());
    if (!bridge || !Prepare(*bridge, pipe_pairs_)) return false;
    bridge_ = std::move(bridge);
    registration_.RegisterSerial(GetSerialNumber());
    has_data_.Reset();
    SetOpen(true);
    return true;
}

void D3xxUsbDevice::Close() {
    const std::lock_guard lock(mutex_);
    SetOpen(false);
    pipes_.clear();
    bridge_.reset();
    registration_.Release();
}

bool D3xxUsbDevice::CyclePort() {
    if (!Call(&D3xxTable::cycle_port)) return false;
    Close();
    return true;
}

bool D3xxUsbDevice::StartPipes() try {
    const std::lock_guard lock(mutex_);
    while (pipes_.size() < pipe_pairs_) {
        if (!bridge_) return false;
        auto pipe = std::make_unique<Pipe>(*bridge_, pipes_.size(), has_data_);
        if (!pipe->StartReader()) return false;
        pipes_.push_back(std::move(pipe));
    }
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

void D3xxUsbDevice::StopPipes() {
    const std::lock_guard lock(mutex_);
    pipes_.clear();
}

bool D3xxUsbDevice::SetPipeCount(uint32_t pairs) {
    if (IsOpen() || pairs == 0 || pairs > kMaxPipePairs) return false;
    pipe_pairs_ = pairs;
    return true;
}

bool D3xxUsbDevice::SetDefaultPipes(uint32_t write_pipe, uint32_t read_pipe) {
    if (write_pipe - kFirstWritePipe >= kMaxPipePairs || read_pipe - kFirstReadPipe >= kMaxPipePairs)
        return false;
    default_write_pipe_ = write_pipe;
    default_read_pipe_ = read_pipe;
    return true;
}

std::optional<size_t> D3xxUsbDevice::ReadPipe(uint32_t id, MutableByteView buffer) {
    return WithPipe(id, [&](Pipe& pipe) { return pipe.Received().Take(buffer); });
}

bool D3xxUsbDevice::WritePipe(uint32_t id, ByteView data) {
    return WithPipe(id, [&](Pipe& pipe) { return pipe.Write(data); }).value_or(false);
}

std::optional<bool> D3xxUsbDevice::IsPipeTransmitReady(uint32_t id) {
    return WithPipe(id, [](Pipe& pipe) { return pipe.IsTransmitReady(); }).value_or(std::nullopt);
}

std::optional<size_t> D3xxUsbDevice::IsPipeReceiveComplete(uint32_t id) {
    return WithPipe(id, [](Pipe& pipe) { return pipe.Received().Count(); });
}

std::optional<bool> D3xxUsbDevice::IsReceiveComplete() {
    return WithPipe(default_read_pipe_, [](Pipe&) { return true; });
}

bool D3xxUsbDevice::Purge() {
    const Deadline deadline(kPurgeLimit);
    while (WaitForData(kQuietTime)) {
        if (deadline.Expired()) return false;
        const std::shared_lock lock(mutex_);
        for (const auto& pipe : pipes_) pipe->Flush();
    }
    return true;
}

uint32_t D3xxUsbDevice::GetTransmitQueueBytes() {
    const std::shared_lock lock(mutex_);
    uint32_t sum = 0;
    for (const auto& pipe : pipes_) sum += pipe->BytesInFlight();
    return sum;
}

std::optional<size_t> D3xxUsbDevice::ReadChannel(MutableByteView buffer, uint32_t channel) {
    return channel == 0 ? Read(buffer) : ReadPipe(kFirstReadPipe + channel, buffer);
}

bool D3xxUsbDevice::WriteChannel(ByteView data, uint32_t channel) {
    return WritePipe(kFirstWritePipe + channel, data);
}

std::optional<size_t> D3xxUsbDevice::WriteChannelSome(ByteView data, uint32_t channel, Milliseconds) {
    const std::optional<bool> ready = IsPipeTransmitReady(kFirstWritePipe + channel);
    if (!ready) return std::nullopt;
    if (!*ready) return 0;
    if (!WriteChannel(data, channel)) return std::nullopt;
    return data.size();
}

bool D3xxUsbDevice::IsChannelTransmitReady(uint32_t channel) {
    return IsPipeTransmitReady(kFirstWritePipe + channel).value_or(false);
}

std::optional<uint32_t> D3xxUsbDevice::GetChannelTransmitQueueBytes(uint32_t channel) {
    return WithPipe(kFirstWritePipe + channel, [](Pipe& pipe) { return pipe.BytesInFlight(); }).value_or(0);
}

void D3xxUsbDevice::SetT1SSymbolTrafficMode(bool on) {
    const std::shared_lock lock(mutex_);
    for (const auto& pipe : pipes_) pipe->SetT1SMode(on);
}

bool D3xxUsbDevice::IsT1SSymbolTrafficMode() const {
    const std::shared_lock lock(mutex_);
    return std::ranges::any_of(pipes_, &Pipe::IsT1SMode);
}

std::optional<bool> D3xxUsbDevice::ReadGpio(uint32_t bit) {
    uint32_t levels = 0;
    if (bit >= kGpioBits || !Call(&D3xxTable::read_gpio, &levels)) return std::nullopt;
    return (levels >> bit & 1) != 0;
}

bool D3xxUsbDevice::WriteGpio(uint32_t bit, bool on) {
    return bit < kGpioBits && Call(&D3xxTable::write_gpio, 1u << bit, uint32_t{on} << bit);
}

bool D3xxUsbDevice::ChangeGpioDirection(uint32_t bit, bool output) {
    if (bit >= kGpioBits) return false;
    const uint32_t directions = (gpio_directions_ & ~(1u << bit)) | uint32_t{output} << bit;
    if (!Call(&D3xxTable::set_gpio_directions, 0u, directions)) return false;
    gpio_directions_ = directions;
    return true;
}

}  // namespace vyrdax
