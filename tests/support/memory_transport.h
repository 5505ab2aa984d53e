// A transport that reaches a simulated device without leaving the process. It has the device's channels and
// can be made to fail in each way that the contract allows.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "sim/device.h"
#include "transports/transport.h"

namespace vyrdax::test {

class MemoryTransport final : public cvyrdaxDevice, private IMultiChannelDevice, private sim::Link {
public:
    explicit MemoryTransport(sim::Device& device)
        : cvyrdaxDevice(device.Type(), device.SerialNumber()), device_(device) {
        for (auto& writes : channel_writes) writes = kEveryWrite;
    }
    ~MemoryTransport() override { Close(); }

    std::unique_ptr<cvyrdaxDevice> Clone() const override {
        auto twin = std::make_unique<MemoryTransport>(device_);
        twin->waits_by_sleeping = waits_by_sleeping.load();
        return twin;
    }

    bool Open() override {
        if (!IsOpen() && device_.IsPresent()) {
            dropped_ = false;
            device_.Attach(*this);
            SetOpen(true);
        }
        return IsOpen();
    }

    void Close() override {
        if (IsOpen()) device_.Detach(*this);
        SetOpen(false);
    }

    bool Purge() override {
        const std::lock_guard lock(mutex_);
        input_ = {};
        return !noisy;
    }

    bool WaitForData(Milliseconds timeout) override {
        std::unique_lock lock(mutex_);
        const auto readable = [&] { return noisy || input_ != decltype(input_){}; };
        if (waits_by_sleeping && !readable()) SleepFor(std::exchange(timeout, 0ms));
        if (std::this_thread::get_id() == hasty_reader.load()) timeout = 0ms;
        ++waiting_;
        changed_.wait_for(lock, timeout, [&] { return std::exchange(interrupted_, false) || readable(); });
        --waiting_;
        ++events_;
        return readable();
    }

    // While nothing is to be read and a reader, if one runs, waits: how often a reader has woken or the
    // device sent, so that a test that sees the same count twice knows that the line stayed quiet in
    // between. Nothing otherwise.
    std::optional<uint64_t> QuietCount(bool reader_runs) {
        const std::lock_guard lock(mutex_);
        if ((reader_runs && waiting_ == 0) || noisy || input_ != decltype(input_){}) return std::nullopt;
        return events_;
    }

    // How often the device has sent.
    uint64_t SendCount() {
        const std::lock_guard lock(mutex_);
        return sends_;
    }

    void InterruptWait() override {
        const std::lock_guard lock(mutex_);
        interrupted_ = true;
        changed_.notify_all();
    }

    std::optional<size_t> Read(MutableByteView buffer) override { return ReadChannel(buffer, kMainChannel); }
    bool Write(ByteView data) override { return WriteChannel(data, kMainChannel); }
    size_t WriteWithoutWaiting(ByteView data) override {
        const size_t count = std::min<size_t>(data.size(), taken_at_once);
        return count > 0 && Write(data.first(count)) ? count : 0;
    }
    std::optional<bool> IsTransmitReady() override { return ready.load(); }
    bool CanRetryConnect() const override { return can_retry; }
    IMultiChannelDevice* AsMultiChannel() override {
        return ChannelCount() > 1 ? static_cast<IMultiChannelDevice*>(this) : nullptr;
    }

    std::atomic<size_t> taken_at_once = 0;  // by WriteWithoutWaiting
    std::atomic<bool> reads_fail = false;
    std::atomic<bool> writes_fail = false;
    std::atomic<bool> ready = true;
    std::atomic<bool> noisy = false;  // always has data, and cannot be purged
    std::atomic<bool> can_retry = true;
    std::atomic<bool> waits_by_sleeping = false;  // for a test in one thread, whose clock only sleeps move
    // A thread whose waits for data end at once: for a test whose device answers within each write.
    std::atomic<std::thread::id> hasty_reader{};
    // How many more writes each channel of a multi-channel link takes; one at 0 takes nothing.
    static constexpr uint64_t kEveryWrite = UINT64_MAX;
    std::array<std::atomic<uint64_t>, kChannelCount> channel_writes;

private:
    uint32_t ChannelCount() const override { return device_.ChannelCount(); }
    bool PumpReceive() override { return true; }

    std::optional<size_t> ReadChannel(MutableByteView buffer, uint32_t channel) override {
        if (reads_fail || dropped_) return std::nullopt;
        const std::lock_guard lock(mutex_);
        Bytes& input = input_.at(channel);
        const size_t count = CopyBytes(input, buffer);
        input.erase(input.begin(), input.begin() + static_cast<ptrdiff_t>(count));
        return count;
    }

    std::optional<size_t> WriteChannelSome(ByteView data, uint32_t channel, Milliseconds /*wait*/) override {
        std::atomic<uint64_t>& writes = channel_writes.at(channel);
        if (writes == 0) return 0;
        if (writes != kEveryWrite) --writes;
        if (!WriteChannel(data, channel)) return std::nullopt;
        return data.size();
    }

    bool WriteChannel(ByteView data, uint32_t channel) override {
        if (writes_fail || dropped_ || !IsOpen()) return false;
        device_.Receive(*this, channel, data);
        return true;
    }

    void Send(sim::Channel channel, ByteView bytes) override {
        const std::lock_guard lock(mutex_);
        input_.at(channel).insert(input_[channel].end(), bytes.begin(), bytes.end());
        ++events_;
        ++sends_;
        changed_.notify_all();
    }

    void Drop(sim::Hangup /*how*/) override { dropped_ = true; }

    sim::Device& device_;
    std::atomic<bool> dropped_ = false;  // until the next Open
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Bytes, kChannelCount> input_;
    bool interrupted_ = false;
    int waiting_ = 0;
    uint64_t events_ = 0;
    uint64_t sends_ = 0;
};

}  // namespace vyrdax::test
