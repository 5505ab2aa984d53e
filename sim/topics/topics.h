// The topics that a simulated device is born with.
#pragma once

#include "sim/device.h"

namespace vyrdax::sim {

// Each topic registers its commands with the Application as it is made.
void InstallTopics(Device& device);

}  // namespace vyrdax::sim
