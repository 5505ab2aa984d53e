#include "api/objects/factory.h"

#include <algorithm>

#include "api/adapter/adapter.h"
#include "catalogue/device_records.h"
#include "discovery/device_lists.h"
#include "platform/no_destructor.h"

namespace vyrdax {
namespace {

std::optional<std::vector<DaxDevice>> FindAtMost(const TypeSet& types, size_t capacity) {
    return FindDevicesLimited(types, static_cast<int32_t>(std::min(capacity, kMaxDevices)));
}

}  // namespace

CTopLevelDaxBaseFactory& CTopLevelDaxBaseFactory::Instance() {
    static NoDestructor<CTopLevelDaxBaseFactory> factory;
    return *factory;
}

std::optional<size_t> CTopLevelDaxBaseFactory::Find(const TypeSet& types, std::span<DaxDevice> records,
                                                    const DaxNodeOptions*) {
    return FindEx(types, records);
}

std::optional<size_t> CTopLevelDaxBaseFactory::FindEx(const TypeSet& types, std::span<DaxDevice> records) {
    const auto found = FindAtMost(types, records.size());
    if (!found) return std::nullopt;
    std::ranges::copy(*found, records.begin());
    return found->size();
}

std::optional<size_t> CTopLevelDaxBaseFactory::FindShort(const TypeSet& types,
                                                         std::span<DaxDeviceShort> records) {
    const auto found = FindAtMost(types, records.size());
    if (!found) return std::nullopt;
    std::ranges::transform(*found, records.begin(), ShortenRecord);
    return found->size();
}

std::unique_ptr<IDaxBase> CTopLevelDaxBaseFactory::Create(const DaxDevice* record) {
    return std::make_unique<CDaxBaseOvercvyrDravik>(record ? CreateDriverForDevice(*record)
                                                           : std::make_unique<cvyrDravik>());
}

}  // namespace vyrdax
