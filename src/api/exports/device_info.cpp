// The exports of <vyrdax/device_info.h>.
#include "api/exports/call_path.h"

using namespace vyrdax;

int vyrdaxGetSerialNumber(DaxHandle handle, uint32_t* serial_number) {
    return Fetch(handle, serial_number, &IDaxBase::GetSerialNumber);
}

bool vyrdaxSetActiveSerialNumber(DaxHandle handle, uint32_t serial_number) {
    return Forward(handle, &IDaxBase::SetActiveSerialNumber, serial_number) != 0;
}

int vyrdaxGetPCBSerialNumber(DaxHandle handle, char* text, uint64_t* size) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        const auto buffer = HostSpanOfSize(text, size);
        const auto serial = buffer ? device.GetPCBSerialNumber() : std::nullopt;
        if (!serial) return false;

        if (serial->size() >= buffer->size()) {
            *size = serial->size() + 1;
            return false;
        }
        CopyPadded(*serial, *buffer);
        return true;
    });
}

int vyrdaxGetIMEI(DaxHandle handle, uint64_t* imei) {
    return Fetch(handle, imei, &IDaxBase::GetIMEI);
}

int vyrdaxGetDeviceStatus(DaxHandle handle, uint8_t* status, uint64_t* size) {
    const auto buffer = HostSpanOfSize(status, size);
    return buffer && Fetch(handle, size, &IDaxBase::GetDeviceStatus, *buffer);
}

int vyrdaxGetSupportedNetworks(DaxHandle handle, uint32_t* network_ids, uint32_t* count) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        if (!network_ids || !count) return false;
        std::vector<NetworkId> networks;
        for (const uint32_t index : device.GetSupportedNetworks()) {
            networks.push_back(DeviceIndexToNetworkIdMain(index));
        }
        *count = static_cast<uint32_t>(CopyItems(networks, std::span(network_ids, DAX_MAX_NETWORKS)));
        return true;
    });
}

int vyrdaxIsDeviceFeatureSupported(DaxHandle handle, uint32_t feature, uint32_t* supported) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        if (!supported) return false;
        *supported = device.IsDeviceFeatureSupported(feature);
        return *supported != 0;
    });
}
