// The latency timer of a device's USB 2 bridge: for how many milliseconds it holds back a part-filled packet.
#pragma once

#include <vyrdax/device.h>

#include <cstdint>
#include <optional>

namespace vyrdax {

// 0 for a type whose timer cannot be reached.
uint32_t UsbProductIdOfType(const DaxDevice& record);

// Both fail for a device whose driver has no timer. Setting it needs the right to write to sysfs.
std::optional<uint32_t> GetDriverLatencyTimer(const DaxDevice& record);
bool SetUsbLatency(const DaxDevice& record, uint32_t milliseconds);

// The value that this process set last, for whichever device; 3 at first.
uint32_t GetUsbLatency();

}  // namespace vyrdax
