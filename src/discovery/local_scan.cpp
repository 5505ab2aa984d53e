#include "discovery/local_scan.h"

#include <algorithm>
#include <array>
#include <map>

#include "transports/flasher_finder_mutex.h"
#include "transports/port_registry.h"

namespace vyrdax {
namespace {

// Appends devices of the wanted types until `found` holds `max`.
using Finder = void (*)(const TypeSet& types, size_t max, std::vector<DaxDevice>& found);

// One for each kind of direct link, in the order in which they run.
constexpr std::array<Finder, 0> kFinders{};

}  // namespace

std::vector<DaxDevice> RunFinders(const TypeSet& types, size_t max) {
    std::vector<DaxDevice> found;
    for (const Finder finder : kFinders) finder(types, max, found);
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

bool CompareDeviceRecords(const DaxDevice& a, const DaxDevice& b) {
    return a.deviceType == b.deviceType &&
           static_cast<int32_t>(a.serialNumber) < static_cast<int32_t>(b.serialNumber);
}

void SortDeviceRecords(std::span<DaxDevice> records) {
    std::map<uint32_t, size_t> rank;
    for (const DaxDevice& record : records) rank.emplace(record.deviceType, rank.size());
    std::stable_sort(records.begin(), records.end(), [&](const DaxDevice& a, const DaxDevice& b) {
        return rank[a.deviceType] < rank[b.deviceType] || CompareDeviceRecords(a, b);
    });
}

}  // namespace vyrdax
