// A device's settings as a whole, and the read, change and write on which the other operations here build.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "driver/dravik.h"
#include "settings/device_settings.h"

namespace vyrdax {

// The DAX_SETTINGS_* number. Nothing for a channel without a unit, or a model without settings.
std::optional<uint32_t> GetDeviceSettingsType(cvyrDravik& driver, uint32_t channel);

// Restores the factory settings and stores them. A failure sets the last error.
bool LoadDefaultSettings(cvyrDravik& driver, uint32_t channel);

// Gets the settings of the network's unit and the network's plain id; returns the reason of a failure.
using SettingsEdit = std::function<std::optional<Error>(DeviceSettings& settings, NetworkId plain_id)>;

// Reads the settings afresh, runs `edit`, and sends them if it changed them, with no other thread's change in
// between. A failure sets the last error.
bool EditNetworkSettings(cvyrDravik& driver, NetworkId network_id, const SettingsEdit& edit,
                         bool store = false);

// What `read` finds in the settings; nothing, and the last error, when the link or the record is missing.
template <typename Read>
std::invoke_result_t<Read, const DeviceSettings&, NetworkId> ReadNetworkSettings(cvyrDravik& driver,
                                                                                 std::string_view operation,
                                                                                 NetworkId network_id,
                                                                                 Read read) {
    std::invoke_result_t<Read, const DeviceSettings&, NetworkId> value;
    if (!driver.CheckLink(operation)) return value;
    EditNetworkSettings(driver, network_id, [&](const DeviceSettings& settings, NetworkId plain_id) {
        value = read(settings, plain_id);
        return value ? std::nullopt : std::optional(settings.WhyMissing(plain_id));
    });
    return value;
}

}  // namespace vyrdax
