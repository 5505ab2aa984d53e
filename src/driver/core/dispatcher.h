// Takes each frame that the receive thread has cut to where it belongs: records to the receive buffer,
// answers to the command channel, reports to the port, the clock and the error queue.
#pragma once

#include <vyrdax/message.h>

#include <vector>

#include "driver/core/command_channel.h"
#include "driver/core/device_clock.h"
#include "driver/core/device_info.h"
#include "driver/core/error_queue.h"
#include "driver/core/link.h"
#include "driver/core/receive_buffer.h"

namespace vyrdax {

class Dispatcher final : public LinkListener {
public:
    struct Targets {
        ReceiveBuffer& received;
        CommandChannel& commands;
        DeviceClock& clock;
        DeviceInfo& info;
        ErrorQueue& errors;
    };

    explicit Dispatcher(const Targets& targets) : to_(targets) {}

    Milliseconds OnPass() override { return to_.clock.Poll(); }
    bool OnFrames(FrameSplitter& splitter, uint32_t channel) override;
    void OnSilence() override { to_.clock.Probe(); }
    void OnReceiving(bool receiving) override;

private:
    // Small enough to stay in the processor's cache between decoding and storing.
    static constexpr size_t kBatchSize = 512;

    void DeliverBatch();
    // True for a heartbeat.
    bool OnAnswerOrReport(const Frame& frame, uint32_t channel);

    Targets to_;
    std::vector<DaxMessage> batch_ = std::vector<DaxMessage>(kBatchSize);
    size_t batched_ = 0;
};

}  // namespace vyrdax
