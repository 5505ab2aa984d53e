// Keeps a device's clock in step with the PC's and rewrites the time stamps of its messages into PC time.
//
// The device is asked for its time now and then. Three quick answers that agree lock the offset between the
// clocks; after that each answer nudges it, gradually, so that time stamps never jump or run backwards.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <span>

#include <vyrdax/message.h>

#include "platform/time/calendar.h"
#include "platform/time/pc_clock.h"

namespace vyrdax {

// What the synchroniser needs of a driver.
class TimeSyncDevice {
public:
    virtual ~TimeSyncDevice() = default;

    // The bytes waiting to be sent on the main channel. A request behind them would be timed wrongly.
    virtual size_t GetTxFifoCount() = 0;
    virtual bool IsConnected() = 0;
    // The two ways of asking: the command while connected, else a record on the device's own network.
    virtual void SendHWTimeRequest() = 0;
    virtual void TransmitTimeRequest(const DaxMessage& request) = 0;
};

// IsSynchronized and ClearSyncRequested are for any thread. The rest belongs to the thread that receives from
// the device (or to its owner while that thread does not run), so converting takes no lock.
class cvyrSystemTimeSync : public cvyrSysTime {
public:
    // The format of a device's time words, both ways. Without callbacks it is the count of 25 ns ticks.
    using DeliverCallback = TickWords (*)(Duration since_2007);
    using DeviceTimeCallback = Duration (*)(TickWords words);

    cvyrSystemTimeSync() { ClearCallbacks(); }

    void SetCallbacks(DeliverCallback deliver, DeviceTimeCallback device_time);
    void ClearCallbacks();

    // One pass of the receive loop: starts if need be, and asks the device for its time when that is due.
    // Returns how long the loop may wait for data before the next pass.
    Duration Poll(TimeSyncDevice& device);
    // Takes the device's answer.
    void OnSyncReply(uint32_t low, uint32_t high);

    // Rewrite hardware time stamps in place, once synchronised. A batch costs one reading of the clock.
    void ConvertDeviceTime(std::span<DaxMessage> messages);
    void ConvertDeviceTime(uint32_t& low, uint32_t& high);

    bool IsSynchronized() const { return synchronized_; }
    // Makes the next Poll or Start begin afresh, as after a reset of the device.
    void ClearSyncRequested() { started_ = false; }

    // The steps of Poll. NoteRequest is Tick for a caller that asks the device itself.
    void Start();
    void Tick(TimeSyncDevice& device);
    void NoteRequest();

    // Both forget all that was learned. After Restart requests go on; after Reset they need a Start.
    void Restart();
    void Reset();

private:
    static constexpr size_t kSamplesToLock = 3;

    // Times are PC times; an offset is a PC time less the device's time.
    struct State {
        bool running = false;
        bool request_outstanding = false;
        size_t level = 0;  // of patience with slow answers
        Duration request_time{};
        Duration last_reply_time{};
        std::array<Duration, kSamplesToLock> samples{};
        size_t sample_count = 0;
        // The offset slides from base_offset to base_offset + step during the window after ramp_start.
        Duration base_offset{};
        Duration step{};
        Duration ramp_start{};
        Duration last_output{};
    };

    bool MayRequest() const;
    Duration RampWindow() const;
    void Collect(Duration offset, Duration tolerance, Duration now);
    Duration CurrentOffset() const;
    Duration DeviceTime(TickWords words) const;
    void Convert(uint32_t& low, uint32_t& high, Duration offset);

    State state_;
    Duration base_time_{};
    DeliverCallback deliver_ = nullptr;
    DeviceTimeCallback device_time_ = nullptr;
    std::atomic<bool> started_ = false;
    std::atomic<bool> synchronized_ = false;
};

}  // namespace vyrdax
