#include "driver/settings/settings_operations.h"

namespace vyrdax {
namespace {

BoardKind GetBoardKind(cvyrDravik& driver, uint32_t channel) {
    if (driver.Info().GetChannelChipId(channel)) return BoardKind::Lorrit;
    return driver.Info().GetChannelBoardIdValue(channel) ? BoardKind::Sprett : BoardKind::Talmo;
}

std::optional<Error> ReadChangeSend(cvyrDravik& driver, NetworkId network_id, const SettingsEdit& edit,
                                    bool store) {
    const auto [channel, plain_id] = SplitNetworkId(network_id);
    const auto lock = driver.Settings().Lock();
    const auto block = driver.Settings().GetConfiguration(channel);
    if (!block) return Error::ConfigurationReadFailed;
    const auto type = driver.GetTransportDeviceType();
    if (!type) return Error::UnknownDeviceType;
    auto settings = CreateDeviceSettings(*type, *block, GetBoardKind(driver, channel));
    if (!settings) return Error::InvalidBitRate;

    if (const auto error = edit(*settings, plain_id)) return error;
    if (settings->GetStructure() == *block) return std::nullopt;
    const bool sent = driver.Settings().SendConfiguration(settings->GetStructure(),
                                                          store ? 0 : kConfigurationDoNotStore, channel);
    return sent ? std::nullopt : std::optional(Error::ConfigurationSendFailed);
}

}  // namespace

std::optional<uint32_t> GetDeviceSettingsType(cvyrDravik& driver, uint32_t channel) {
    const auto type = driver.GetTransportDeviceType();
    const bool fitted = channel == kMainChannel || (channel < driver.Commands().ChannelCount() &&
                                                    driver.Info().GetChannelBoardId(channel) != 0);
    if (!type || !fitted) return std::nullopt;
    return GetSettingsType(*type, GetBoardKind(driver, channel));
}

bool LoadDefaultSettings(cvyrDravik& driver, uint32_t channel) {
    if (!driver.IsConnected()) {
        driver.SetLastAPIError(Error::DeviceNotResponding);
        return false;
    }
    const auto lock = driver.Settings().Lock();
    const RequestOptions options{.timeout = SettingsBlock::kTimeout, .channel = channel};
    if (!driver.Commands().Request(Command::LoadDefaultSettings, {}, options).Ok())
        return driver.Fail(Error::SetBitRateFailed);
    return driver.Settings().StoreSettings(channel);
}

bool EditNetworkSettings(cvyrDravik& driver, NetworkId network_id, const SettingsEdit& edit, bool store) {
    const auto error = ReadChangeSend(driver, network_id, edit, store);
    if (error) driver.SetLastAPIError(*error);
    return !error;
}

}  // namespace vyrdax
