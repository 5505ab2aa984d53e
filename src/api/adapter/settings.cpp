// The adapter's bit rates, settings by name and settings blocks.
#include "api/adapter/adapter.h"
#include "driver/settings/network_operations.h"
#include "driver/settings/parameter_operations.h"
#include "driver/settings/settings_operations.h"

namespace vyrdax {

bool CDaxBaseOvercvyrDravik::SetBitRate(uint32_t bit_rate, NetworkId network) {
    return CheckLink(__func__) && driver_->IsConnected() && SetNetworkBitRate(*driver_, network, bit_rate);
}

bool CDaxBaseOvercvyrDravik::SetFDBitRate(uint32_t bit_rate, NetworkId network) {
    return CheckLink(__func__) && SetNetworkFDBitRate(*driver_, network, bit_rate);
}

bool CDaxBaseOvercvyrDravik::SetBitRateEx(uint32_t bit_rate, NetworkId network, uint32_t options) {
    return CheckLink(__func__) && driver_->IsConnected() &&
           SetNetworkBitRateEx(*driver_, network, bit_rate, false, options);
}

uint32_t CDaxBaseOvercvyrDravik::GetCANControllerClockFrequency(NetworkId network) {
    const auto port = driver_->GetDevicePort();
    return port ? port->GetCanClockFrequency(network) : 0;
}

bool CDaxBaseOvercvyrDravik::SetCANParameters(NetworkId network, const CanTiming& timing) {
    return CheckLink(__func__) && vyrdax::SetCANParameters(*driver_, network, timing);
}

bool CDaxBaseOvercvyrDravik::SetCANParametersPhilipsSJA1000(NetworkId network, uint32_t clock_hz,
                                                            uint32_t btr0, uint32_t btr1) {
    return vyrdax::SetCANParametersPhilipsSJA1000(*driver_, network, clock_hz, btr0, btr1);
}

// The host learns success, not the number of fields: 1 when there are any, 0 when there are none.
int CDaxBaseOvercvyrDravik::GetDeviceParameters(std::string_view names, std::span<char> values) {
    if (!CheckLink(__func__)) return -1;
    const int count = vyrdax::GetDeviceParameters(*driver_, names, values);
    return count < 0 ? -1 : static_cast<int>(count > 0);
}

int CDaxBaseOvercvyrDravik::SetDeviceParameters(std::string_view items, int32_t& error_index, bool save) {
    return CheckLink(__func__)
               ? static_cast<int>(vyrdax::SetDeviceParameters(*driver_, items, error_index, save))
               : -1;
}

std::optional<uint32_t> CDaxBaseOvercvyrDravik::GetActiveZolvChannel() {
    return active_channel_;
}

bool CDaxBaseOvercvyrDravik::SetActiveZolvChannel(uint32_t channel) {
    const bool valid = channel < kChannelCount;
    active_channel_ = valid ? channel : kMainChannel;
    return valid;
}

std::optional<uint32_t> CDaxBaseOvercvyrDravik::GetDeviceSettingsType(uint32_t channel) {
    return CheckLink(__func__) ? vyrdax::GetDeviceSettingsType(*driver_, channel) : std::nullopt;
}

std::optional<size_t> CDaxBaseOvercvyrDravik::GetConfiguration(MutableByteView block) {
    if (!CheckLink(__func__)) return std::nullopt;
    const auto read = driver_->Settings().GetConfiguration(active_channel_);
    if (!read) return std::nullopt;
    if (read->size() > block.size()) {
        driver_->SetLastAPIError(Error::ConfigurationReadFailed);
        return std::nullopt;
    }
    return CopyBytes(*read, block);
}

bool CDaxBaseOvercvyrDravik::SendConfiguration(ByteView block) {
    return CheckLink(__func__) && driver_->Settings().SendConfiguration(block, 0, active_channel_);
}

bool CDaxBaseOvercvyrDravik::LoadDefaultSettings() {
    return vyrdax::LoadDefaultSettings(*driver_, active_channel_);
}

}  // namespace vyrdax
