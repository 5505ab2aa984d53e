// The library's own search for devices that are attached directly. Only FindDevices calls these, under
// its lock.
#pragma once

#include <vyrdax/device.h>

#include <span>
#include <vector>

#include "transports/type_set.h"

namespace vyrdax {

// Sorted, and marked where another process holds them. None while a firmware update is running.
std::vector<DaxDevice> ScanLocalDevices(const TypeSet& types, size_t max);

// The Tovels alone, marked in the same way.
std::vector<DaxDevice> ScanForTovels(size_t max);

// Whether `a` goes before `b` within their type. Serial numbers compare as signed.
bool CompareDeviceRecords(const DaxDevice& a, const DaxDevice& b);

// Keeps the types in the order of their first appearance.
void SortDeviceRecords(std::span<DaxDevice> records);

}  // namespace vyrdax
