// A row of the table of models: all that differs between them and can be said as data.
// docs/models.md tells how to add one.
#pragma once

#include <vyrdax/device.h>

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string_view>

#include "catalogue/chips.h"
#include "catalogue/device_types.h"
#include "catalogue/inline_list.h"
#include "catalogue/networks.h"
#include "models/capabilities.h"
#include "models/device_port.h"
#include "platform/clock.h"

namespace vyrdax {

// How many networks of each family a model has, counted from the family's first in the network table.
struct NetworkCounts {
    uint8_t can = 0;
    uint8_t low_speed_can = 0;
    uint8_t single_wire_can = 0;
    uint8_t lin = 0;
    uint8_t k_line = 0;
    uint8_t flexray = 0;
    uint8_t ethernet = 0;
    uint8_t automotive_ethernet = 0;
    uint8_t i2c = 0;
    uint8_t a2b = 0;
    uint8_t spi = 0;
    uint8_t mdio = 0;
    InlineList<NetworkId, 4> others = {};  // those that come after a gap in their family

    std::set<uint32_t> DeviceIndices() const;
};

// Which pair of the version block holds a chip's version.
struct VersionSource {
    ChipId chip = 0;
    uint8_t pair = 0;
};

enum class StatusFlags : uint8_t {  // the value is the size in bytes
    None = 0,
    Flag3 = 1,
    All = 4,  // backup power ready, backup power enabled, flag 2, flag 3
};

// A device-status report is its flag bytes followed by network entries.
struct StatusLayout {
    uint8_t min_size = 0;  // a shorter report is ignored
    StatusFlags flags = StatusFlags::None;
    uint8_t max_entries = 0;
    uint8_t min_size_for_entries = 0;
};

namespace status_layout {

inline constexpr StatusLayout kPowerFlags = {.min_size = 4, .flags = StatusFlags::All, .max_entries = 1};
inline constexpr StatusLayout kFlagAndEntry = {.min_size = 8, .flags = StatusFlags::Flag3, .max_entries = 1};
inline constexpr StatusLayout kFlagAndOptionalEntry = {
    .min_size = 2, .flags = StatusFlags::Flag3, .max_entries = 1, .min_size_for_entries = 8};

constexpr StatusLayout Entries(uint8_t count) {
    return {.min_size = sizeof(NetworkStatusEntry), .max_entries = count};
}

}  // namespace status_layout

struct Phy {
    std::string_view description;
    uint32_t max_firmware_size = 0;
};

// The ways to reach a device without the device service.
enum class LinkType : uint8_t { None, Tcp, RawEthernet, Usb3, Usb2, ComPort, QuarrinUsb };

struct LinkRule {
    // The first of these for which discovery marked the device's record...
    InlineList<LinkType, 3> if_marked = {};
    // ...and otherwise this one.
    LinkType otherwise = LinkType::None;
    bool bypasses_service = false;
};

enum class BootloaderKind : uint8_t {
    SingleChip,
    Pelk42,
    Pelk44,
    Pelk4El,
    Ambrel,
    Talmo2,
    Talmo3,
    DravikConnect,
    Mossel,
    Quarrin,
    Zeb,
    ZebWithPeripheral,
    ZebMultiChip,
};

struct ImageFile {
    constexpr ImageFile(ChipId id = 0, std::string_view file_name = {}) : chip(id), name(file_name) {}

    ChipId chip;
    std::string_view name;  // empty: the one that the image table gives the chip
};

struct BootloaderRule {
    BootloaderKind kind = BootloaderKind::SingleChip;
    // Chips whose images come from the bundle, whatever the image folder.
    InlineList<ChipId, 5> bundle_images = {};
    // Images that are named by the image folder and a file name.
    InlineList<ImageFile, 10> files = {};
    // Single-chip bootloaders only: the id under which the chip is flashed, if that is not its own, and the
    // wait after a successful update.
    ChipId flashed_as = 0;
    Milliseconds settle_delay{0};
};

template <typename Port>
std::unique_ptr<DevicePort> MakePort(const Model& model, const DaxDevice& record) {
    return std::make_unique<Port>(model, record);
}

struct Model {
    DeviceType type = DeviceType::Unknown;
    // Where models share a type: which serial numbers are this one's. The first row that fits is taken.
    bool (*owns_serial)(uint32_t serial) = nullptr;
    std::unique_ptr<DevicePort> (*port)(const Model&, const DaxDevice&) = MakePort<DevicePort>;
    int32_t generation = kDirectGeneration;
    uint32_t model_id = 0;

    Capabilities has = 0;    // besides capability::kDefaults
    Capabilities lacks = 0;  // of capability::kDefaults
    uint32_t capability_value6 = 0;
    uint32_t triple_setting = 0;  // all three values
    InlineList<uint32_t, 2> script_locations = {};

    NetworkCounts networks = {};
    uint32_t can_clock_hz = 80'000'000;
    InlineList<NetworkId, 2> macsec_networks = {};  // by MACsec port
    InlineList<Phy, 4> phys = {};

    InlineList<ChipId, 14> chips = {};
    InlineList<VersionSource, 5> versions = {};
    // When the device sends component versions, they take the place of `versions`.
    bool prefers_component_versions = false;
    StatusLayout status = {};

    LinkRule links = {};
    BootloaderRule bootloader = {};
};

std::span<const Model> Models();

// Null for a type that has no model.
const Model* FindModel(DeviceType type, uint32_t serial);

}  // namespace vyrdax
