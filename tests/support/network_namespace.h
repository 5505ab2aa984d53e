// For tests that broadcast or capture: a network of their own, sim/network/private_network.h.
#pragma once

#include <thread>

#include "sim/simulator.h"

namespace vyrdax::test {

// Call it before anything touches the network, and return at once when it gives false: the test has then
// been skipped or, with CI=true, failed. Without privileges it starts the test program anew.
[[nodiscard]] bool IsolateNetwork();

// Gives up or takes back the calling thread's right to capture, where it has one. Every test starts without
// it, so that a search which was left switched on cannot broadcast on the machine's real adapters.
void SetCaptureRight(bool held);

// A search listens for only a moment, which a loaded machine may not give the devices. With this clock on
// top of the one in force, they have answered before this thread begins any wait, so do not wait
// under a device's lock.
class SettlingClock : public Clock {
public:
    explicit SettlingClock(sim::Simulator& simulator) : simulator_(simulator) {
        previous_ = ReplaceClock(this);
    }
    ~SettlingClock() override { ReplaceClock(previous_); }

    void Sleep(Duration duration) override {
        Settle();
        Inner().Sleep(duration);
    }
    Duration Limit(Duration timeout) override {
        Settle();
        return Inner().Limit(timeout);
    }

private:
    Clock& Inner() { return previous_ ? *previous_.load() : real_; }
    void Settle();

    sim::Simulator& simulator_;
    const std::thread::id thread_ = std::this_thread::get_id();
    bool settling_ = false;
    Clock real_;
    std::atomic<Clock*> previous_ = nullptr;
};

}  // namespace vyrdax::test
