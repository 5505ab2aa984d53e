#include "driver/settings/network_operations.h"

#include <vyrdax/configuration.h>

#include "driver/settings/settings_operations.h"
#include "settings/bit_rates.h"

namespace vyrdax {
namespace {

// A single-wire network switches to this rate by itself when a J2534 host has set it up.
constexpr uint32_t kSingleWireHighSpeed = 83'333;

// The models with expansion modules list no networks: their settings tell which ones the unit has.
bool LacksNetwork(const cvyrDravik& driver, const DeviceSettings& settings, NetworkId plain_id) {
    const auto port = driver.GetDevicePort();
    if (!port) return false;
    const auto& supported = port->GetSupportedNetworks();
    if (supported.empty()) return !settings.Layout().HasNetwork(plain_id);
    return !supported.contains(static_cast<uint32_t>(NetworkIdToDeviceIndex(plain_id)));
}

std::optional<uint32_t> ReadRate(cvyrDravik& driver, std::string_view operation, NetworkId network_id,
                                 BitPhase phase) {
    return ReadNetworkSettings(driver, operation, network_id,
                               [&](const DeviceSettings& settings, NetworkId plain_id) {
                                   return GetBitRateInUse(settings, plain_id, phase);
                               });
}

std::optional<CANFD_SETTINGS> ReadCanFd(cvyrDravik& driver, std::string_view operation,
                                        NetworkId network_id) {
    return ReadNetworkSettings(driver, operation, network_id,
                               std::mem_fn(&DeviceSettings::GetNetworkSetting<CANFD_SETTINGS>));
}

template <typename Change>
bool ChangeCanFd(cvyrDravik& driver, std::string_view operation, NetworkId network_id, Change change) {
    return driver.CheckLink(operation) &&
           EditNetworkSettings(driver, network_id, [&](DeviceSettings& settings, NetworkId plain_id) {
               return settings.ChangeNetworkSetting<CANFD_SETTINGS>(plain_id, change);
           });
}

}  // namespace

bool SetNetworkBitRateEx(cvyrDravik& driver, NetworkId network_id, uint32_t bit_rate, bool j2534_mode,
                         uint32_t options) {
    if (j2534_mode && bit_rate == kSingleWireHighSpeed) return true;

    const BitPhase phase = (options & DAX_BIT_RATE_DATA_PHASE) != 0 ? BitPhase::Data : BitPhase::Nominal;
    const auto edit = [&](DeviceSettings& settings, NetworkId plain_id) -> std::optional<Error> {
        if (LacksNetwork(driver, settings, plain_id)) return std::nullopt;
        return ChangeBitRate(settings, plain_id, bit_rate, phase, j2534_mode);
    };
    return EditNetworkSettings(driver, network_id, edit, (options & DAX_BIT_RATE_SAVE) != 0);
}

bool SetNetworkBitRate(cvyrDravik& driver, NetworkId network_id, uint32_t bit_rate, bool j2534_mode) {
    return SetNetworkBitRateEx(driver, network_id, bit_rate, j2534_mode, 0);
}

bool SetNetworkFDBitRate(cvyrDravik& driver, NetworkId network_id, uint32_t bit_rate, bool j2534_mode) {
    return SetNetworkBitRateEx(driver, network_id, bit_rate, j2534_mode, DAX_BIT_RATE_DATA_PHASE);
}

std::optional<uint32_t> GetBaudRate(cvyrDravik& driver, NetworkId network_id) {
    return ReadRate(driver, __func__, network_id, BitPhase::Nominal);
}

std::optional<uint32_t> GetFDBaudRate(cvyrDravik& driver, NetworkId network_id) {
    return ReadRate(driver, __func__, network_id, BitPhase::Data);
}

std::optional<uint8_t> GetCANFDFormat(cvyrDravik& driver, NetworkId network_id) {
    const auto record = ReadCanFd(driver, __func__, network_id);
    return record ? std::optional(record->FDMode) : std::nullopt;
}

bool SetCANFDFormat(cvyrDravik& driver, NetworkId network_id, uint8_t format) {
    if (format > kMaxCanFdMode) {
        driver.SetLastAPIError(Error::InvalidBitRate);
        return false;
    }
    return ChangeCanFd(driver, __func__, network_id, [&](CANFD_SETTINGS& record) { record.FDMode = format; });
}

std::optional<bool> GetCANFDTermination(cvyrDravik& driver, NetworkId network_id) {
    const auto record = ReadCanFd(driver, __func__, network_id);
    return record ? std::optional((record->flags & DAX_CANFD_TERMINATED) != 0) : std::nullopt;
}

bool SetCANFDTermination(cvyrDravik& driver, NetworkId network_id, bool on) {
    return ChangeCanFd(driver, __func__, network_id, [&](CANFD_SETTINGS& record) {
        record.flags = on ? record.flags | DAX_CANFD_TERMINATED : record.flags & ~DAX_CANFD_TERMINATED;
    });
}

}  // namespace vyrdax
