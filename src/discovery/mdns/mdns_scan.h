// The last step of a local scan: the devices that can be reached over TCP.
#pragma once

#include <vyrdax/device.h>

#include <span>
#include <vector>

#include "transports/type_set.h"

namespace vyrdax {

// Searches by multicast DNS and merges the answers.
void AddTcpDevices(const TypeSet& types, size_t max, std::vector<DaxDevice>& found);

// Each device is listed once: over USB if it is attached that way, else over TCP, else over raw Ethernet.
void MergeTcpDevices(std::span<const DaxDevice> answers, const TypeSet& types, size_t max,
                     std::vector<DaxDevice>& found);

}  // namespace vyrdax
