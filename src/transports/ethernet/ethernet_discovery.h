// The search for devices that are attached by raw Ethernet. It broadcasts on every adapter.
//
// Nothing here takes a lock: it runs under that of FindDevices.
#pragma once

#include <vyrdax/device.h>

#include <vector>

#include "catalogue/device_types.h"

namespace vyrdax {

class cvyrEthernetPCAP;

struct DiscoveryFilter {
    uint32_t lowest_serial = 0;
    uint32_t highest_serial = 0xFFFFFFFF;
    DeviceType type = DeviceType::Unknown;  // given to the records
};

// At most 32 devices, in the order of their answers. None without libpcap or the right to capture.
std::vector<DaxDevice> DiscoverOnEthernet(const DiscoveryFilter& filter = {});

// Whether one of `records` has the type and the serial number of `record`.
bool IsSameDeviceListed(const DaxDevice& record, const std::vector<DaxDevice>& records);

// Made on first use, with the adapters that there are then.
cvyrEthernetPCAP& GetDiscoveryEthernetPCAP();
void DestroyDiscoveryEthernetPCAP();

}  // namespace vyrdax
