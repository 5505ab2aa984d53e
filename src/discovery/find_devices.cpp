#include "discovery/find_devices.h"

#include <mutex>

#include "discovery/local_scan.h"
#include "platform/no_destructor.h"
#include "platform/text/serial_number.h"
#include "platform/threads/fork_hooks.h"
#include "transports/ethernet/ethernet_discovery.h"
#include "transports/flasher_finder_mutex.h"
#include "transports/service/service_finder.h"

namespace vyrdax {
namespace {

struct Discovery {
    std::mutex mutex;
    std::optional<DravikNexdFinder> service;
};

NoDestructor<Discovery>& DiscoveryStorage() {
    static NoDestructor<Discovery> discovery;
    return discovery;
}

Discovery& TheDiscovery() {
    return *DiscoveryStorage();
}

// A search holds the lock throughout, so a fork does not wait for one. The child starts afresh instead: the
// finder's socket is still the parent's too, and each would take answers that belong to the other's searches.
const ForkRegistration kFork(ForkStage::Discovery, RenewAfterFork<DiscoveryStorage>());

std::vector<DaxDevice> FindThroughService(DravikNexdFinder& service, const TypeSet& types, size_t max) {
    auto found = service.FindDevices(types, max);
    if (!found) return {};
    // The service never offers a Tovel: it is always reached over its own USB link.
    if (IsWanted(types, DeviceType::Tovel)) {
        const auto tovels = ScanForTovels(max - found->size());
        found->insert(found->end(), tovels.begin(), tovels.end());
    }
    return std::move(*found);
}

}  // namespace

std::optional<std::vector<DaxDevice>> TryFindDevices(const TypeSet& types, size_t max) {
    // What a search that is kept out reports: nothing beside a flasher, and no answer without the block.
    const auto kept_out = [](FlasherFinderMutex::Entry entry) -> std::optional<std::vector<DaxDevice>> {
        if (entry == FlasherFinderMutex::Entry::Unavailable) return std::nullopt;
        return std::vector<DaxDevice>();
    };
    // Held around the whole search; the scan and the service's query each enter again, which passes. Taken
    // before the process's lock, so that each search waits for the shared block on its own: behind the
    // lock, searches would meet a block that stays locked one after another, and each wait add to the next.
    FlasherFinderMutex_Finder searching;
    if (const auto entry = searching.Search(); entry != FlasherFinderMutex::Entry::Entered)
        return kept_out(entry);
    Discovery& discovery = TheDiscovery();
    std::unique_lock lock(discovery.mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        lock.lock();
        // A flasher that came while this search waited behind the others of the process waits for it too,
        // and would wait for the whole queue: the search gives way, as one that came after the flasher.
        if (const auto entry = searching.StillClear(); entry != FlasherFinderMutex::Entry::Entered)
            return kept_out(entry);
    }
    if (!UseDeviceServer()) return ScanLocalDevices(types, max);
    if (!discovery.service) discovery.service.emplace();
    return FindThroughService(*discovery.service, types, max);
}

std::vector<DaxDevice> FindDevices(const TypeSet& types, size_t max) {
    return TryFindDevices(types, max).value_or(std::vector<DaxDevice>());
}

std::vector<DaxDevice> FindDevicesOfType(DeviceType type, size_t max) {
    return FindDevices({type}, max);
}

std::optional<DaxDevice> RefindDevice(const DaxDevice& target) {
    for (const DaxDevice& record : FindDevicesOfType(DeviceType{target.deviceType})) {
        if (record.serialNumber == target.serialNumber && record.portHandle == target.portHandle)
            return record;
    }
    return std::nullopt;
}

std::optional<DaxDevice> FindSameDevice(const DaxDevice& target) {
    std::optional<DaxDevice> found;
    for (const DaxDevice& record : FindDevicesOfType(DeviceType{target.deviceType})) {
        if (record.serialNumber == target.serialNumber) found = record;
    }
    return found;
}

void ShutDownDiscovery() {
    Discovery& discovery = TheDiscovery();
    const std::lock_guard lock(discovery.mutex);
    discovery.service.reset();
    DestroyDiscoveryEthernetPCAP();
}

uint32_t GetDeviceClientCount(uint32_t serial_number) {
    for (const DaxDevice& record : FindDevices()) {
        if (record.serialNumber == serial_number) return record.clientCount;
    }
    return 0;
}

uint32_t GetDeviceClientCountByText(std::string_view serial_text) {
    return GetDeviceClientCount(SerialNumberFromString(serial_text));
}

bool IsDeviceInUse(uint32_t serial_number) {
    return GetDeviceClientCount(serial_number) != 0;
}

bool IsDeviceInUseByText(std::string_view serial_text) {
    return GetDeviceClientCountByText(serial_text) != 0;
}

}  // namespace vyrdax
