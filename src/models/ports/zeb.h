// The port of the models with a Zeb bootloader, which takes its images in memory.
#pragma once

#include "models/device_port.h"

namespace vyrdax {

class ZebDevicePort : public DevicePort {
public:
    using DevicePort::DevicePort;

    // Reads every file, skipping empty paths; nothing when one cannot be read.
    std::optional<BootloaderPlan> PlanBootloaderOver(const ChipImagePaths& paths) const override;
};

}  // namespace vyrdax
