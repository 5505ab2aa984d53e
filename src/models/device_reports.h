// What a device reports about itself, laid out as on the wire. The driver collects these records and the
// model's port makes sense of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vyrdax {

struct VersionPair {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint8_t present = 0;
};

// Pair 0 is the main firmware's version; the others answer the slave-version request. Which chip a pair
// stands for depends on the model.
using VersionBlock = std::array<VersionPair, 4>;
static_assert(sizeof(VersionBlock) == 12);

// A board in one of a device's slots.
struct ModuleRecord {
    static constexpr uint32_t kPresent = 1;
    static constexpr uint32_t kSecondVersionPresent = 2;

    std::array<uint8_t, 8> reserved0{};
    uint8_t chip_id = 0;
    std::array<uint8_t, 3> reserved9{};
    uint8_t major = 0;
    uint8_t minor = 0;
    uint8_t second_major = 0;
    uint8_t second_minor = 0;
    std::array<uint8_t, 16> reserved16{};
    uint32_t flags = 0;
};
static_assert(sizeof(ModuleRecord) == 36);

struct ExtendedVersionBlock {
    std::array<ModuleRecord, 3> modules{};
    std::array<uint8_t, 108> reserved{};
};
static_assert(sizeof(ExtendedVersionBlock) == 216);

struct NetworkStatusEntry {
    uint16_t network_id = 0;
    uint8_t byte2 = 0;
    uint8_t byte3 = 0;
    uint8_t byte4 = 0;
    uint8_t byte5 = 0;
};
static_assert(sizeof(NetworkStatusEntry) == 6);

// As much of a device-status report as a port keeps.
inline constexpr size_t kDeviceStatusSize = 108;

}  // namespace vyrdax
