/*
 * Reshapes the results of a device search for its callers: a bounded list, the first device open
 * to another client, or parallel arrays of handles and serial numbers. Each listing searches anew,
 * so two calls in a row may differ.
 */
#include "discovery/device_lists.h"

#include <algorithm>

#include "platform/options/options.h"

namespace vyrdax {

std::optional<std::vector<DaxDevice>> FindDevicesLimited(const TypeSet& types, int32_t capacity) {
    return TryFindDevices(types, std::clamp<int32_t>(capacity, 0, kMaxDevices));
}

std::vector<DaxDevice> FindDevicesOfOneType(DeviceType type, int32_t capacity) {
    return FindDevicesLimited({type}, capacity).value_or(std::vector<DaxDevice>());
}

bool IsDeviceSharingEnabled() {
    return ReadBoolOption("EnableDeviceSharing", true);
}

std::optional<DaxDevice> FindFirstAvailableDevice() {
    for (const DaxDevice& record : FindDevices()) {
        const bool has_room = record.clientCount < record.clientLimit;
        // The option is read only for a device that already has a client.
        if (has_room && (record.clientCount == 0 || IsDeviceSharingEnabled())) return record;
    }
    return std::nullopt;
}

std::optional<uint32_t> ListAvailableComDevices(bool first_only, std::span<uint32_t> handles,
                                                std::span<uint32_t> serials) {
    const auto found = TryFindDevices();
    if (!found) return std::nullopt;
    const size_t room = std::min({handles.size(), serials.size(), first_only ? 1 : kMaxDevices});
    uint32_t count = 0;
    for (const DaxDevice& record : *found) {
        // Once `room` is used up, the remaining records are passed over, so neither array is
        // written past its end. Empty arrays give a room of 0 and a count of 0.
        if (count == room || record.clientCount == record.clientLimit) continue;
        handles[count] = record.portHandle;
        serials[count++] = record.serialNumber;
    }
    return count;
}

}  // namespace vyrdax
