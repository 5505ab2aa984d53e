// The exports of <vyrdax/discovery.h> that open a device.
#include <algorithm>
#include <utility>
#include <vector>

#include "api/exports/call_path.h"
#include "api/exports/unexported.h"
#include "catalogue/device_records.h"
#include "discovery/device_lists.h"
#include "firmware/display/update_callbacks.h"
#include "transports/flasher_finder_mutex.h"

using namespace vyrdax;

namespace {

ByteView TimeoutTable(const uint8_t* table) {
    return table ? ByteView(table, DAX_MAX_NETWORKS) : ByteView();
}

// Frees what the host's variable still names, and gives it the object that `open` makes, if any. An object
// gets its handle only once it is open, so no other thread ever sees one half made. From a callback of an
// update it fails at once and touches nothing: its search would wait for that update, and its own update
// would flash beside it.
template <typename Open>
int ReplaceObject(DaxHandle* handle, Open&& open) {
    return Guarded(0, [&] {
        if (!handle || InUpdateCallback()) return false;
        FreeDaxObject(std::exchange(*handle, 0));

        const auto factory = GetActiveFactory();
        auto object = factory ? open(*factory) : nullptr;
        if (object) *handle = RegisterDaxObject(std::move(object));
        return *handle != 0;
    });
}

template <typename Operation, typename... Arguments>
std::unique_ptr<IDaxBase> CreateAndOpen(IDaxBaseFactory& factory, const DaxDevice& record,
                                        Operation operation, Arguments&&... arguments) {
    auto object = factory.Create(&record);
    if (!object || !(*object.*operation)(std::forward<Arguments>(arguments)...)) return nullptr;
    return object;
}

// `record` may be null, which fails after the old object is freed.
template <typename Operation, typename... Arguments>
int OpenRecord(DaxDevice* record, DaxHandle* handle, Operation operation, const Arguments&... arguments) {
    return ReplaceObject(handle, [&](IDaxBaseFactory& factory) {
        return record ? CreateAndOpen(factory, *record, operation, *record, arguments...) : nullptr;
    });
}

template <typename Operation, typename... Arguments>
int OpenShortRecord(const DaxDeviceShort* record, DaxHandle* handle, Operation operation,
                    const Arguments&... arguments) {
    DaxDevice widened = record ? WidenRecord(*record) : DaxDevice{};
    return OpenRecord(record ? &widened : nullptr, handle, operation, arguments...);
}

// The search of an open, which first waits in the line of updates for those ahead of it to end. Nothing
// when it cannot.
template <typename Search>
auto FindForOpen(Search&& search) -> decltype(search()) {
    FlasherFinderMutex_Finder searching;
    if (searching.LockForOpen() != FlasherFinderMutex::Entry::Entered) return {};
    return search();
}

std::optional<DaxDeviceShort> FindBySerialNumber(uint32_t serial_number) {
    const auto factory = GetActiveFactory();
    if (!factory) return std::nullopt;

    std::vector<DaxDevice> records(DAX_MAX_DEVICES);
    records.resize(FindForOpen([&] { return factory->FindEx({}, records); }).value_or(0));
    const auto found = std::ranges::find(records, serial_number, &DaxDevice::serialNumber);
    if (found == records.end()) return std::nullopt;
    return ShortenRecord(*found);
}

}  // namespace

int vyrdaxOpenDevice(DaxDevice* device, DaxHandle* handle, const uint8_t* network_timeouts, uint32_t,
                     uint32_t options, const DaxNodeOptions* node_options) {
    return OpenRecord(device, handle, &IDaxBase::OpenDevice,
                      OpenRequest{TimeoutTable(network_timeouts), options, node_options});
}

int vyrdaxOpenDaxDeviceEx(DaxDevice* device, DaxHandle* handle, const uint8_t* network_timeouts, uint32_t,
                          uint32_t options, const DaxNodeOptions* node_options) {
    return OpenRecord(device, handle, &IDaxBase::OpenDaxDeviceEx,
                      OpenRequest{TimeoutTable(network_timeouts), options, node_options});
}

int vyrdaxOpenDaxDevice(const DaxDeviceShort* device, DaxHandle* handle, const uint8_t* network_timeouts,
                        uint32_t, uint32_t options) {
    return OpenShortRecord(device, handle, &IDaxBase::OpenDevice,
                           OpenRequest{TimeoutTable(network_timeouts), options});
}

int vyrdaxOpenDaxDeviceByChannels(const DaxDeviceShort* device, DaxHandle* handle, const uint32_t* channels,
                                  uint32_t channel_count, uint32_t options, uint32_t) {
    // A bad list fails as a missing record does, with the old object freed.
    const auto list = HostSpan(channels, channel_count);
    return OpenShortRecord(list ? device : nullptr, handle, &IDaxBase::OpenDaxDeviceByChannels,
                           list.value_or(std::span<const uint32_t>()), options);
}

int vyrdaxOpenDaxDeviceBySerialNumber(uint32_t serial_number, DaxHandle* handle, const void*, uint32_t,
                                      uint32_t synchronise_clock) {
    return Guarded(0, [&] {
        if (serial_number == 0 || !handle || InUpdateCallback()) return 0;
        const auto record = FindBySerialNumber(serial_number);
        if (!record) return 0;
        return vyrdaxOpenDaxDevice(&*record, handle, nullptr, 0,
                                   synchronise_clock ? DAX_OPEN_SYNCHRONISE_CLOCK : 0);
    });
}

int vyrdaxOpenPortEx(uint32_t port, uint32_t, uint32_t driver_type, uint32_t option_high, uint32_t option_low,
                     int32_t auto_update, const uint8_t* network_timeouts, DaxHandle* handle) {
    const OpenPortRequest request{.port = port,
                                  .driver_type = driver_type,
                                  .option = (option_high << 16) + option_low,
                                  .auto_update = auto_update != 0,
                                  .network_timeouts = TimeoutTable(network_timeouts)};
    return ReplaceObject(handle, [&](IDaxBaseFactory& factory) -> std::unique_ptr<IDaxBase> {
        auto records = FindForOpen([] {
                           return FindDevicesLimited({}, DAX_MAX_DEVICES);
                       }).value_or(std::vector<DaxDevice>());
        const auto found = std::ranges::find(records, port, &DaxDevice::portHandle);
        if (found == records.end()) return nullptr;

        found->clientCount = 0;
        return CreateAndOpen(factory, *found, &IDaxBase::OpenPortEx, request);
    });
}

int vyrdaxOpenPort(uint32_t port, uint32_t reserved, uint32_t driver_type, const uint8_t* network_timeouts,
                   const void*, DaxHandle* handle) {
    return vyrdaxOpenPortEx(port, reserved, driver_type, 0, 0, 1, network_timeouts, handle);
}

int OpenWithoutFactory(DaxHandle* handle) {
    return ReplaceObject(handle, [](IDaxBaseFactory&) { return IDaxBaseFactory::CreateEmpty(); });
}
