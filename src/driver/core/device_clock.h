// A device's time as the driver sees it: asking for it, and turning the stamps of received records into
// 25 ns ticks of the device's clock or, while synchronisation is on, of the PC's.
#pragma once

#include <vyrdax/message.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "driver/core/command_channel.h"
#include "driver/core/transmit_queue.h"
#include "platform/time/clock_sync.h"

namespace vyrdax {

class DeviceClock {
public:
    DeviceClock(TransmitQueue& queue, CommandChannel& commands) : queue_(queue), commands_(commands) {}

    // For any thread.

    void SetSynchronising(bool on) { synchronising_ = on; }
    // Waits up to a second for the clocks to be in step.
    bool AwaitSynchronised();

    // The device's time. RequestHWTime asks and waits; the other two do the same in two steps.
    std::optional<uint64_t> RequestHWTime();
    bool SendHWTimeRequest();
    std::optional<uint64_t> ReceiveHWTimeResponse(Milliseconds timeout);

    // The record's hardware time in seconds. Before the first connect a tick counts as 10 µs.
    double GetTimeStampForMsg(const DaxMessage& message) const;

    // For the connect: the first before the receive thread starts, the second once the device has answered.
    void Reset(bool scales_timestamps);
    void SetConnected();

    // For the receive thread.

    // Returns how long the thread may wait for data.
    Milliseconds Poll();
    // Asks for the time only to hear from the device.
    void Probe();
    // Whether this object had asked for it.
    bool OnTimeAnswer(ByteView data);
    void Stamp(std::span<DaxMessage> messages);

private:
    class SyncRequests;

    uint64_t ToTicks(uint64_t device_time) const;

    TransmitQueue& queue_;
    CommandChannel& commands_;
    cvyrSystemTimeSync sync_;
    bool probed_ = false;  // the receive thread's
    std::atomic<bool> synchronising_ = false;
    std::atomic<bool> scales_timestamps_ = false;
    std::atomic<bool> connected_ = false;
    std::atomic<bool> ever_connected_ = false;

    std::mutex mutex_;  // guards all below
    std::condition_variable answered_;
    bool asked_ = false;
    std::optional<uint64_t> answer_;
};

}  // namespace vyrdax
