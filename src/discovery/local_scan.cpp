/*
 * Runs the finder table over one listing of USB devices and at most one general Ethernet search,
 * then sorts the records and marks ports in use. ScanForTovels is the short form for use beside
 * the device service: one row, no Ethernet and no sorting.
 */
#include "discovery/local_scan.h"

#include <algorithm>
#include <map>

#include "discovery/finders/finders.h"
#include "discovery/mdns/mdns_scan.h"
#include "platform/options/options.h"
#include "transports/ethernet/ethernet_discovery.h"
#include "transports/flasher_finder_mutex.h"
#include "transports/port_registry.h"
#include "transports/usb/usb_lookups.h"

namespace vyrdax {
namespace {

// The search takes 100 ms, so it is made once for all models, and only when one of them is wanted.
bool WantsEthernetSearch(const TypeSet& types) {
    const auto wanted = [&](const Finder& finder) {
        return finder.is_ethernet && IsWanted(types, finder.type);
    };
    // ZebTarnT1S has no Ethernet row in the table, so it is named here; otherwise a scan for it
    // alone would make no search.
    return IsWanted(types, DeviceType::ZebTarnT1S) || std::ranges::any_of(Finders(), wanted);
}

std::vector<DaxDevice> RunFinders(const TypeSet& types, size_t max) {
    const bool on_usb = ReadBoolOption("DiscoverOnUSB", true);
    // Needed even with DiscoverOnUSB off, since rows such as the Tovel's do not obey that option.
    const std::vector<os::UsbDevice> attached = ListAttachedUsbDevices();
    const bool on_ethernet = ReadBoolOption("DiscoverOnEthernet", true);
    std::vector<DaxDevice> answers;
    if (on_ethernet && WantsEthernetSearch(types)) answers = DiscoverOnEthernet();

    std::vector<DaxDevice> found;
    for (const Finder& finder : Finders()) {
        if (!IsWanted(types, finder.type)) continue;
        if (finder.is_ethernet) {
            // Each row changes `answers` for the rows behind it. With Ethernet off the list is
            // empty and nothing is claimed.
            ClaimEthernet(finder, answers, max, found);
        } else if (on_usb || !finder.obeys_usb_option) {
            FindOnUsb(finder, attached, max, found);
        }
    }
    if (on_ethernet && ReadBoolOption("DiscoverForTCP", false)) AddTcpDevices(types, max, found);
    return found;
}

}  // namespace

std::vector<DaxDevice> ScanForTovels(size_t max) {
    std::vector<DaxDevice> found;
    FindOnUsb(TovelFinder(), ListAttachedUsbDevices(), max, found);
    MarkPortsInUse(found);
    return found;
}

std::vector<DaxDevice> ScanLocalDevices(const TypeSet& types, size_t max) {
    FlasherFinderMutex_Finder searching;
    if (!searching.Lock()) return {};
    auto found = RunFinders(types, max);
    SortDeviceRecords(found);
    MarkPortsInUse(found);
    return found;
}

// Records of different types compare false both ways, so a mixed list needs the rank that
// SortDeviceRecords adds.
bool CompareDeviceRecords(const DaxDevice& a, const DaxDevice& b) {
    return a.deviceType == b.deviceType &&
           static_cast<int32_t>(a.serialNumber) < static_cast<int32_t>(b.serialNumber);
}

void SortDeviceRecords(std::span<DaxDevice> records) {
    std::map<uint32_t, size_t> rank;
    // A type that is already ranked keeps its rank: types in the order B, A, B give B 0 and A 1.
    for (const DaxDevice& record : records) rank.emplace(record.deviceType, rank.size());
    // Stable, so records with the same type and serial number stay in the order in which the
    // finders found them.
    std::stable_sort(records.begin(), records.end(), [&](const DaxDevice& a, const DaxDevice& b) {
        return rank[a.deviceType] < rank[b.deviceType] || CompareDeviceRecords(a, b);
    });
}

}  // namespace vyrdax
