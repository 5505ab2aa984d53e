// The exports of <vyrdax/firmware.h>.
#include <algorithm>

#include "api/exports/call_path.h"

using namespace vyrdax;

namespace {

// The PHY functions report a bad handle in their status too.
template <typename Body>
int WithPhyStatus(DaxHandle handle, uint32_t* status, Body&& body) {
    if (!status) return 0;
    *status = DAX_PHY_INVALID_HANDLE;
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        *status = DAX_PHY_FAILED;
        return body(device);
    });
}

}  // namespace

int vyrdaxGetHWFirmwareInfo(DaxHandle handle, DaxFirmwareInfo* info) {
    return info && Forward(handle, &IDaxBase::GetHWFirmwareInfo, *info);
}

int vyrdaxGetDLLFirmwareInfo(DaxHandle handle, DaxFirmwareInfo* info) {
    return info && Forward(handle, &IDaxBase::GetDLLFirmwareInfo, *info);
}

int vyrdaxGetDLLFirmwareInfoEx(DaxHandle handle, DaxFirmwareInfo* info, const void*) {
    return vyrdaxGetDLLFirmwareInfo(handle, info);
}

int vyrdaxGetAllChipVersions(DaxHandle handle, uint8_t* versions, int32_t size) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        // Taken as unsigned, a negative size is larger than the whole.
        const auto buffer = HostSpan(versions, std::min<uint32_t>(size, DAX_CHIP_VERSIONS_SIZE));
        if (!buffer) return false;
        const auto reported = device.GetAllChipVersions();
        CopyBytes(reported.value_or(ChipVersionBytes{}), *buffer);
        return reported.has_value();
    });
}

int vyrdaxGetComponentVersions(DaxHandle handle, DaxComponentVersion* versions, uint64_t* count,
                               uint8_t refresh) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        if (!versions || !count) return false;
        const auto components = device.GetComponentVersions(refresh != 0);
        CopyItems(components, std::span(versions, *count));
        *count = components.size();
        return !components.empty();
    });
}

int vyrdaxFirmwareUpdateRequired(DaxHandle handle) {
    return Forward(handle, &IDaxBase::FirmwareUpdateRequired);
}

int vyrdaxForceFirmwareUpdate(DaxHandle handle) {
    return Forward(handle, &IDaxBase::ForceFirmwareUpdate);
}

int vyrdaxSetSafeBootMode(DaxHandle handle, uint8_t enable) {
    return Forward(handle, &IDaxBase::SetSafeBootMode, enable);
}

int vyrdaxGetFirmwareVariant(DaxHandle handle, uint32_t* variant) {
    return WithDevice(handle, 0, [&](IDaxBase& device) {
        if (variant) *variant = device.GetFirmwareVariant();
        return variant != nullptr;
    });
}

int vyrdaxSetFirmwareVariant(DaxHandle handle, uint32_t variant) {
    return Forward(handle, &IDaxBase::SetFirmwareVariant, variant);
}

int vyrdaxSetWBMSVersion(DaxHandle handle, uint32_t wil_release) {
    return Forward(handle, &IDaxBase::SetWBMSVersion, wil_release);
}

int vyrdaxGetPhyFwVersion(DaxHandle handle, uint8_t phy, uint32_t* version, uint32_t* status) {
    return WithPhyStatus(handle, status, [&](IDaxBase& device) {
        return version && Store(device.GetPhyFwVersion(phy, *status), *version);
    });
}

int vyrdaxFlashPhyFirmware(DaxHandle handle, uint8_t phy, const uint8_t* image, uint32_t size,
                           uint32_t* status) {
    return WithPhyStatus(handle, status, [&](IDaxBase& device) {
        const auto bytes = HostSpan(image, size);
        return bytes && device.FlashPhyFirmware(phy, *bytes, *status);
    });
}

int vyrdaxReadOtteryFirmware(DaxHandle handle, uint8_t* image, uint64_t* size, uint32_t timeout_ms) {
    if (!size) return 0;
    const auto buffer = HostSpan(image, static_cast<uint32_t>(*size));
    return buffer &&
           FetchOrZero(handle, size, &IDaxBase::ReadOtteryFirmware, *buffer, Milliseconds(timeout_ms));
}

int vyrdaxWriteOtteryFirmware(DaxHandle handle, const uint8_t* image, uint32_t size, uint32_t timeout_ms) {
    const auto bytes = HostSpan(image, size);
    return bytes && Forward(handle, &IDaxBase::WriteOtteryFirmware, *bytes, Milliseconds(timeout_ms));
}
