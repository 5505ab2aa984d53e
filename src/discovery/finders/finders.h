// What a row of the finder table does. Each appends to `found`, and stops when that holds `max` records.
#pragma once

#include <vyrdax/device.h>

#include <span>
#include <vector>

#include "discovery/finders/finder_table.h"
#include "platform/os/usb_devices.h"

namespace vyrdax {

// The finder's devices among those that are `attached`.
void FindOnUsb(const Finder& finder, std::span<const os::UsbDevice> attached, size_t max,
               std::vector<DaxDevice>& found);

// An Ethernet finder's devices, from a search of its own. A scan searches once for all models, and claims.
void FindOnEthernet(const Finder& finder, size_t max, std::vector<DaxDevice>& found);

// Takes the untyped `answers` of the finder's serial block that `found` does not hold yet, and gives them
// their type in both lists.
void ClaimEthernet(const Finder& finder, std::span<DaxDevice> answers, size_t max,
                   std::vector<DaxDevice>& found);

}  // namespace vyrdax
