// The one entry point of discovery. Any thread may call; calls are served one at a time and nothing is
// cached between them. Only TryFindDevices tells a failure from finding nothing.
#pragma once

#include <vyrdax/device.h>

#include <optional>
#include <string_view>
#include <vector>

#include "transports/type_set.h"

namespace vyrdax {

// The most records that a host can be given.
inline constexpr size_t kMaxDevices = 255;

// At most `max` devices of the wanted types: through the device service, or by the library's own scan
// when `UseDeviceServer` is off. None while a firmware update is flashing anywhere on the machine. Nothing
// when the search cannot tell: the finder/flasher lock's shared block could not be had for 10 s, as when a
// process that does not run keeps it. Each call waits that long at most, however many threads search.
std::optional<std::vector<DaxDevice>> TryFindDevices(const TypeSet& types = {}, size_t max = kMaxDevices);
// The same, with none for nothing.
std::vector<DaxDevice> FindDevices(const TypeSet& types = {}, size_t max = kMaxDevices);
std::vector<DaxDevice> FindDevicesOfType(DeviceType type, size_t max = kMaxDevices);

// The fresh record of the device with the type, serial number and port handle of `target`.
std::optional<DaxDevice> RefindDevice(const DaxDevice& target);
// The same by type and serial number alone: a device that has restarted may have another port.
std::optional<DaxDevice> FindSameDevice(const DaxDevice& target);

// Gives back what discovery keeps between calls. The library calls this when it is unloaded.
void ShutDownDiscovery();

// 0 for a device that is not found.
uint32_t GetDeviceClientCount(uint32_t serial_number);
uint32_t GetDeviceClientCountByText(std::string_view serial_text);
bool IsDeviceInUse(uint32_t serial_number);
bool IsDeviceInUseByText(std::string_view serial_text);

}  // namespace vyrdax
