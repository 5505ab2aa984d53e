// How a simulated device says it is doing.
#pragma once

#include "messages/wire/reports.h"
#include "sim/device.h"

namespace vyrdax::sim {

class Status final : public Topic {
public:
    explicit Status(Device& device);

    // These two tell every host, unasked.
    void AnnounceReport();
    void AnnounceError(int32_t error_code);

    // Its firmware version is not read: that is the main chip's (versions.h).
    StatusBlock block;
    // The device-status report, in the model's own layout.
    Bytes report;

private:
    Device& device_;
};

}  // namespace vyrdax::sim
