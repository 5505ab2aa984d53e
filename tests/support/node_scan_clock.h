// A clock for tests of CAN nodes on the simulated bus, whose answers a loaded machine may bring after the
// windows that the downloader gives them.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "bootloaders/can/can_downloader.h"
#include "bootloaders/can/can_transport_layer.h"
#include "sim/simulator.h"
#include "sim/topics/traffic.h"

namespace vyrdax::test {

// Put on top of the clock in force, and taken off when it goes; declare it after the simulation.
//
// A scan's window opens once the simulation has fallen quiet: its query is on the bus, and every node has
// handled it and every device handed its hosts what it heard. The window then lasts as long as it does: a
// node that does not answer is still missed, and the scan takes no longer.
//
// A quick question waits with the patience of the clock below: the answer ends the wait at once, and a
// question that no node answers still runs out.
class NodeScanClock : public Clock {
public:
    explicit NodeScanClock(sim::Simulator& simulator)
        : simulator_(simulator), query_tap_(simulator.GetBus(), [this](const sim::BusFrames& frames) {
              for (const sim::BusFrame& frame : frames) {
                  if (frame.Record().arbitrationId == NodeQueryFrame().arbitrationId) ++queries_;
              }
          }) {
        previous_ = ReplaceClock(this);
    }
    ~NodeScanClock() override { ReplaceClock(previous_); }
    NodeScanClock(const NodeScanClock&) = delete;
    NodeScanClock& operator=(const NodeScanClock&) = delete;

    TimePoint Now() override { return Inner().Now(); }
    void Sleep(Duration duration) override { Inner().Sleep(duration); }
    bool Idle() override { return Inner().Idle(); }

    Duration Limit(Duration timeout) override {
        if (timeout == CDravik3GCANDownloader::kQuickRequest) return Inner().Limit(kPatience);
        if (timeout != CDravik3GCANDownloader::kScanTime) return Inner().Limit(timeout);
        const auto begun = std::chrono::steady_clock::now();
        AwaitQuiet(begun + kPatience);
        return Inner().Limit(timeout) + (std::chrono::steady_clock::now() - begun);
    }

private:
    // Longer than any simulated node takes to answer, however loaded the machine.
    static constexpr Duration kPatience = 5s;

    Clock& Inner() { return previous_ ? *previous_.load() : real_; }

    // The host has sent the query when the window opens, but through a device the query may reach the bus
    // only later. Only a device whose host has switched its traffic on puts it there: a wait of the same
    // length that a host makes while it opens the device is no scan. Until `give_up`, in real time.
    void AwaitQuiet(std::chrono::steady_clock::time_point give_up) {
        const auto waiting = [&] {
            if (std::chrono::steady_clock::now() >= give_up) return false;
            std::this_thread::sleep_for(100us);
            return true;
        };
        while (queries_.load() == answered_.load() && SomeHostHearsTheBus() && waiting()) {
        }
        answered_ = queries_.load();
        // Once the bus's lock has been had, the delivery of the query has ended: the nodes have it.
        query_tap_.IsAlone();
        while (!simulator_.IsQuiet() && waiting()) {
        }
    }

    bool SomeHostHearsTheBus() {
        for (size_t index = 0; index < simulator_.DeviceCount(); ++index) {
            sim::Device& device = simulator_.GetDevice(index);
            if (device.LinkCount() != 0 && device.Get<sim::Traffic>()->IsOn()) return true;
        }
        return false;
    }

    sim::Simulator& simulator_;
    std::atomic<uint64_t> queries_ = 0;
    std::atomic<uint64_t> answered_ = 0;  // the queries that a window has waited for
    sim::Bus::Tap query_tap_;
    Clock real_;
    std::atomic<Clock*> previous_ = nullptr;
};

}  // namespace vyrdax::test
