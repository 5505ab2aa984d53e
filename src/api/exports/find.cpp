// The exports of <vyrdax/discovery.h> that find devices.
#include <algorithm>
#include <utility>

#include "api/exports/call_path.h"
#include "api/library/services.h"
#include "api/library/startup.h"
#include "catalogue/device_records.h"
#include "discovery/device_lists.h"
#include "models/usb_latency.h"

using namespace vyrdax;

namespace {

TypeSet DeviceTypeMaskToSet(uint32_t mask) {
    TypeSet types;
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (mask & bit) types.insert(DeviceType{bit});
    }
    return types;
}

TypeSet DeviceTypeListToSet(const uint32_t* codes, uint32_t count) {
    TypeSet types;
    for (const uint32_t code : std::span(codes, codes ? count : 0)) types.insert(DeviceType{code});
    return types;
}

// Has `find` fill the host's array from the active factory, and stores the count. After any failure the
// count is 0, a null array's included, so that a host reads no record that was never written.
template <typename Record, typename Find>
int FindInto(Record* devices, int32_t* count, Find&& find) {
    return Guarded(0, [&] {
        if (!count) return false;
        const int32_t capacity = std::max(std::exchange(*count, 0), 0);
        const auto records = HostSpan(devices, capacity);
        if (!records) return false;

        const auto factory = GetActiveFactory();
        return factory && Store(find(*factory, *records), *count);
    });
}

}  // namespace

int vyrdaxFindDevices(DaxDevice* devices, int32_t* count, const uint32_t* types, uint32_t type_count,
                      const DaxNodeOptions* const* options) {
    return FindInto(devices, count, [&](IDaxBaseFactory& factory, std::span<DaxDevice> records) {
        const TypeSet wanted = DeviceTypeListToSet(types, type_count);
        return options ? factory.Find(wanted, records, *options) : factory.FindEx(wanted, records);
    });
}

int vyrdaxFindDaxDevicesNewStyle(const uint32_t* types, uint32_t type_count, DaxDeviceShort* devices,
                                 int32_t* count) {
    return FindInto(devices, count, [&](IDaxBaseFactory& factory, std::span<DaxDeviceShort> records) {
        return factory.FindShort(DeviceTypeListToSet(types, type_count), records);
    });
}

int vyrdaxFindDaxDevices(uint32_t type_mask, DaxDeviceShort* devices, int32_t* count) {
    return FindInto(devices, count, [&](IDaxBaseFactory& factory, std::span<DaxDeviceShort> records) {
        return factory.FindShort(DeviceTypeMaskToSet(type_mask), records);
    });
}

int vyrdaxFindDaxDevicesEx(uint32_t type_mask, DaxDevice* devices, int32_t* count,
                           const DaxNodeOptions* options) {
    return FindInto(devices, count, [&](IDaxBaseFactory& factory, std::span<DaxDevice> records) {
        return factory.Find(DeviceTypeMaskToSet(type_mask), records, options);
    });
}

int vyrdaxFindAllCOMDevices(uint32_t, uint32_t, int32_t first_only, uint32_t, uint32_t, uint32_t* ports,
                            uint32_t* serial_numbers, int32_t* count) {
    return Guarded(0, [&] {
        if (!count) return false;
        *count = 0;
        if (!ports || !serial_numbers || !IsDaxAPIInitialized()) return false;
        return Store(ListAvailableComDevices(first_only != 0, {ports, DAX_MAX_DEVICES},
                                             {serial_numbers, DAX_MAX_DEVICES}),
                     *count);
    });
}

int vyrdaxGetOpenPorts(uint8_t* table, uint32_t size) {
    const auto buffer = HostSpan(table, size);
    return Guarded(0, [&] { return buffer && CopyPortsInUse(*buffer); });
}

int vyrdaxSetUSBLatency(const DaxDeviceShort* device, uint32_t milliseconds) {
    return Guarded(0, [&] { return device && SetUsbLatency(WidenRecord(*device), milliseconds); });
}
