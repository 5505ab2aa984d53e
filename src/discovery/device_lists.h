// Discovery in the forms that the find exports and the device-object factories hand to a host.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "discovery/find_devices.h"

namespace vyrdax {

// `capacity` is a host's number: below 0 it counts as 0, above kMaxDevices as kMaxDevices. Nothing when the
// search cannot tell what is attached (TryFindDevices).
std::optional<std::vector<DaxDevice>> FindDevicesLimited(const TypeSet& types, int32_t capacity);
std::vector<DaxDevice> FindDevicesOfOneType(DeviceType type, int32_t capacity);

// The option `EnableDeviceSharing`, on by default.
bool IsDeviceSharingEnabled();

// The first device with room for a client. One that already has a client counts only with sharing enabled.
std::optional<DaxDevice> FindFirstAvailableDevice();

// Writes the port handle and serial number of each device that can still be opened, as far as the arrays
// reach, and returns how many. Nothing when the search cannot tell what is attached (TryFindDevices).
std::optional<uint32_t> ListAvailableComDevices(bool first_only, std::span<uint32_t> handles,
                                                std::span<uint32_t> serials);

}  // namespace vyrdax
