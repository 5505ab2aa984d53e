#include "models/usb_latency.h"

#include <atomic>
#include <utility>

#include "catalogue/device_types.h"
#include "platform/text/number_parsing.h"
#include "transports/usb/usb_lookups.h"

namespace vyrdax {
namespace {

using enum DeviceType;

constexpr std::pair<DeviceType, uint32_t> kProductIds[] = {
    {Pellmark4_1, 0x1101}, {Pellmark4_2, 0x1101}, {DaxMossel, 0x1108}, {Quarrin, 0x801},
    {Tovel, 0x901},        {Talmo2, 0x701},       {Ambrel, 0x1102},
};

constexpr std::string_view kLatencyTimer = "latency_timer";

constinit std::atomic<uint32_t> usb_latency = 3;

std::string ParametersFolder(const DaxDevice& record) {
    const uint32_t product_id = UsbProductIdOfType(record);
    return product_id != 0 ? GetDeviceParametersKeyPath(record, product_id) : "";
}

}  // namespace

uint32_t UsbProductIdOfType(const DaxDevice& record) {
    for (const auto& [type, product_id] : kProductIds) {
        if (ToCode(type) == record.deviceType) return product_id;
    }
    return 0;
}

std::optional<uint32_t> GetDriverLatencyTimer(const DaxDevice& record) {
    const std::string folder = ParametersFolder(record);
    const auto text = folder.empty() ? std::nullopt : os::ReadAttribute(folder, kLatencyTimer);
    if (!text) return std::nullopt;
    return StringToUInt32(*text);
}

bool SetUsbLatency(const DaxDevice& record, uint32_t milliseconds) {
    const std::string folder = ParametersFolder(record);
    if (folder.empty() || !os::WriteAttribute(folder, kLatencyTimer, std::to_string(milliseconds)))
        return false;
    usb_latency = milliseconds;
    return true;
}

uint32_t GetUsbLatency() {
    return usb_latency;
}

}  // namespace vyrdax
