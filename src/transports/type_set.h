// The device-type filter of a search.
#pragma once

#include <set>

#include "catalogue/device_types.h"

namespace vyrdax {

// Empty stands for every type.
using TypeSet = std::set<DeviceType>;

inline bool IsWanted(const TypeSet& types, DeviceType type) {
    return types.empty() || types.contains(type);
}

}  // namespace vyrdax
