// Whether a driver and the simulated device behind a memory transport have handled all that each sent.
#pragma once

#include <chrono>
#include <thread>

#include "driver/dravik.h"
#include "tests/support/memory_transport.h"

namespace vyrdax::test {

// The line is quiet when nothing is queued for the device, nothing is unread from it and the receive
// thread, if the link is up, waits for more: then all that the device had to say to what was sent has
// been read, and nothing more is coming.
class QuietLine {
public:
    QuietLine(cvyrDravik& driver, MemoryTransport& line, uint32_t channels)
        : driver_(driver), line_(line), channels_(channels), heard_(line.SendCount()) {}

    // Whether the line fell quiet within `patience` of real time. A thread that holds what the receive
    // thread needs waits in vain, so it gives up after a short while.
    bool Settle(std::chrono::nanoseconds patience) {
        const auto give_up = std::chrono::steady_clock::now() + patience;
        do {
            // The receive thread runs while the link is up.
            const bool reading = !driver_.IsDisconnected();
            const auto before = line_.QuietCount(reading);
            if (before && TransmitIdle() && line_.QuietCount(reading) == before) return true;
            std::this_thread::yield();
        } while (std::chrono::steady_clock::now() < give_up);
        return false;
    }

    // Whether the device sent anything since this was last asked.
    bool Heard() {
        const uint64_t sends = line_.SendCount();
        return std::exchange(heard_, sends) != sends;
    }

private:
    bool TransmitIdle() {
        for (uint32_t channel = 0; channel < channels_; ++channel) {
            if (driver_.GetTxFifoCount(channel) != 0) return false;
        }
        return true;
    }

    cvyrDravik& driver_;
    MemoryTransport& line_;
    const uint32_t channels_;
    uint64_t heard_;
};

}  // namespace vyrdax::test
