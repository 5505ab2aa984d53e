// The capture library's devices, joined with what the system knows of its network adapters.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ethernet/address/mac_bytes.h"
#include "platform/os/network_services.h"
#include "platform/os/packet_capture.h"

namespace vyrdax {

struct PcapAdapterRecord {
    static constexpr uint32_t kNoIndex = 0xFFFFFFFF;

    os::CaptureDevice device;
    bool excluded = false;  // never to be opened
    // These keep their defaults for a device that is not one of the system's adapters.
    std::string display_name;
    MacBytes mac{};
    uint32_t interface_index = kNoIndex;
    // Only discovery keeps handles here.
    std::unique_ptr<os::CaptureHandle> handle;
};

// One record for each device, in their order.
std::vector<PcapAdapterRecord> JoinAdapterLists(std::span<const os::CaptureDevice> devices,
                                                std::span<const os::NetworkAdapter> adapters);

// Writes a line to standard output.
void PrintAdapterName(const os::NetworkAdapter& adapter);

}  // namespace vyrdax
