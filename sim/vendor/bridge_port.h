// What the stand-in bridge libraries share: the queues between a simulated device's terminal and the caller.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/os/tty.h"
#include "sim/usb/bridge_nodes.h"

#define STAND_IN_API extern "C" __attribute__((visibility("default")))

namespace vyrdax::sim {

// Its thread fills `received` and empties `to_send`. The mutex guards every public member.
class BridgePort {
public:
    static constexpr size_t kMostReceived = 64 * 1024;

    // Null when the device is absent or held.
    static std::unique_ptr<BridgePort> Open(const std::string& node) {
        auto tty = os::OpenTty(node);
        if (!tty || !tty->DiscardInput()) return nullptr;
        return std::make_unique<BridgePort>(std::move(tty));
    }

    explicit BridgePort(std::unique_ptr<os::Tty> tty) : tty_(std::move(tty)), thread_([this] { Serve(); }) {}
    ~BridgePort() {
        closing_ = true;
        tty_->InterruptWait();
        thread_.join();
    }

    // These three need the mutex.

    void Send(ByteView bytes) {
        to_send.insert(to_send.end(), bytes.begin(), bytes.end());
        SendSome();
        if (!to_send.empty()) tty_->InterruptWait();
    }

    size_t Take(MutableByteView buffer) {
        const size_t count = std::min(buffer.size(), received.size());
        std::copy_n(received.begin(), count, buffer.begin());
        received.erase(received.begin(), received.begin() + count);
        return count;
    }

    void DiscardInput() {
        received.clear();
        tty_->DiscardInput();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> on_received;  // also called when the device has gone
    Bytes received;
    Bytes to_send;
    uint64_t sent_count = 0;
    bool gone = false;

private:
    void Serve() {
        while (!closing_) {
            std::unique_lock lock(mutex);
            SendSome();
            ReceiveSome();
            changed.notify_all();
            if (gone) return;
            // A terminal cannot be waited on for both directions at once, nor a full queue for room.
            const Milliseconds patience = to_send.empty() ? kForever : 1ms;
            if (received.size() >= kMostReceived) {
                changed.wait_for(lock, 1ms);
            } else {
                lock.unlock();
                tty_->WaitReadable(patience);
            }
        }
    }

    void SendSome() {
        const size_t count = to_send.empty() ? 0 : tty_->Write(to_send).value_or(0);
        to_send.erase(to_send.begin(), to_send.begin() + count);
        sent_count += count;
    }

    void ReceiveSome() {
        uint8_t chunk[4096];
        const auto count = received.size() < kMostReceived ? tty_->Read(chunk) : 0;
        gone = gone || !count;
        received.insert(received.end(), chunk, chunk + count.value_or(0));
        if (count != 0u && on_received) on_received();
    }

    const std::unique_ptr<os::Tty> tty_;
    std::atomic<bool> closing_ = false;
    std::thread thread_;
};

}  // namespace vyrdax::sim
