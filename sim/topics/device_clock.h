// A simulated device's clock. It starts at the time of day and runs in real time.
#pragma once

#include "sim/device.h"

namespace vyrdax::sim {

class DeviceClock final : public Topic {
public:
    explicit DeviceClock(Device& device);

    // Since 2007-01-01 00:00:00 UTC.
    Duration Time() const { return RealNow() - epoch_; }
    void Set(Duration time) { epoch_ = RealNow() - time; }
    // The time in the model's own unit, as messages carry it.
    uint64_t Ticks() const { return Time() / tick_; }

private:
    const Duration tick_;
    TimePoint epoch_;
};

}  // namespace vyrdax::sim
