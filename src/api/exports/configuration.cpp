// The exports of <vyrdax/configuration.h>.
#include <algorithm>

#include "api/exports/call_path.h"

using namespace vyrdax;

namespace {

constexpr int kParametersFailed = -1;

}  // namespace

int vyrdaxSetBitRate(DaxHandle handle, uint32_t bit_rate, uint32_t network_id) {
    return Forward(handle, &IDaxBase::SetBitRate, bit_rate, network_id);
}

int vyrdaxSetFDBitRate(DaxHandle handle, uint32_t bit_rate, uint32_t network_id) {
    return Forward(handle, &IDaxBase::SetFDBitRate, bit_rate, network_id);
}

int vyrdaxSetBitRateEx(DaxHandle handle, uint32_t bit_rate, uint32_t network_id, uint32_t options) {
    return Forward(handle, &IDaxBase::SetBitRateEx, bit_rate, network_id, options);
}

int vyrdaxGetCANControllerClockFrequency(DaxHandle handle, uint32_t network_id) {
    return Forward(handle, &IDaxBase::GetCANControllerClockFrequency, network_id);
}

int vyrdaxSetCANParameters(DaxHandle handle, uint32_t network_id, uint32_t prescaler, uint32_t segment1,
                           uint32_t segment2, uint32_t propagation, uint32_t sync_jump_width) {
    return Forward(handle, &IDaxBase::SetCANParameters, network_id,
                   CanTiming{prescaler, segment1, segment2, propagation, sync_jump_width});
}

int vyrdaxSetCANParametersPhilipsSJA1000(DaxHandle handle, uint32_t network_id, uint32_t clock_hz,
                                         uint32_t btr0, uint32_t btr1) {
    return Forward(handle, &IDaxBase::SetCANParametersPhilipsSJA1000, network_id, clock_hz, btr0, btr1);
}

int vyrdaxGetDeviceParameters(DaxHandle handle, const char* names, char* values, int16_t size) {
    return WithDevice(handle, kParametersFailed, [&](IDaxBase& device) {
        const auto buffer = HostSpan(values, size);
        return names && buffer ? device.GetDeviceParameters(names, *buffer) : kParametersFailed;
    });
}

int vyrdaxSetDeviceParameters(DaxHandle handle, const char* items, int32_t* error_index, int32_t save) {
    return WithDevice(handle, kParametersFailed, [&](IDaxBase& device) {
        if (!items) return kParametersFailed;
        int32_t unwanted = 0;
        return device.SetDeviceParameters(items, error_index ? *error_index : unwanted, save == 1);
    });
}

int vyrdaxGetActiveZolvChannel(DaxHandle handle, uint32_t* channel) {
    return Fetch(handle, channel, &IDaxBase::GetActiveZolvChannel);
}

int vyrdaxSetActiveZolvChannel(DaxHandle handle, uint32_t channel) {
    return Forward(handle, &IDaxBase::SetActiveZolvChannel, channel);
}

int vyrdaxGetDeviceSettingsType(DaxHandle handle, uint32_t channel, uint32_t* settings_type) {
    return channel < kChannelCount && Fetch(handle, settings_type, &IDaxBase::GetDeviceSettingsType, channel);
}

int vyrdaxGetConfiguration(DaxHandle handle, uint8_t* block, int32_t* length) {
    if (!block || !length) return 0;
    const size_t capacity = std::max<int32_t>(*length, DAX_MIN_CONFIGURATION_SIZE);
    return Fetch(handle, length, &IDaxBase::GetConfiguration, MutableByteView(block, capacity));
}

int vyrdaxSendConfiguration(DaxHandle handle, const uint8_t* block, int32_t length) {
    const auto bytes = HostSpan(block, length);
    return bytes && Forward(handle, &IDaxBase::SendConfiguration, *bytes);
}

int vyrdaxLoadDefaultSettings(DaxHandle handle) {
    return Forward(handle, &IDaxBase::LoadDefaultSettings);
}
