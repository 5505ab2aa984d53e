#include "settings/device_settings.h"

#include <algorithm>

namespace vyrdax {

Error DeviceSettings::WhyMissing(NetworkId id) const {
    const bool cut_off = id != kNoNetwork && std::ranges::any_of(layout_.rows, [&](const SettingRow& row) {
                             return row.network == id && !Holds(row);
                         });
    return cut_off ? Error::ConfigurationReadFailed : Error::InvalidNetworkId;
}

std::optional<uint32_t> DeviceSettings::GetNetworkClock(NetworkId id) const {
    if (!layout_.Find(id, SettingKind::Can) && !layout_.Find(id, SettingKind::SingleWireCan))
        return std::nullopt;
    const auto first = GetNetworkSetting<CAN_SETTINGS>(DAX_NETWORK_HS_CAN);
    return layout_.can_clock(id, first ? first->clock_select : 0);
}

std::optional<int32_t> DeviceSettings::GetSelectableNetwork() const {
    if (!layout_.has_selectable_network) return std::nullopt;
    const auto selection = Read<uint16_t>(layout_.Find("selectable_network"));
    return selection ? *selection : -1;
}

bool DeviceSettings::SupportsCanFd() const {
    return std::ranges::count(layout_.rows, SettingKind::CanFd, &SettingRow::kind) != 0;
}

std::optional<DeviceSettings> CreateDeviceSettings(DeviceType type, ByteView block, BoardKind board) {
    auto layout = GetSettingsLayout(type, board);
    if (!layout) return std::nullopt;
    return DeviceSettings(type, std::move(*layout), block);
}

}  // namespace vyrdax
