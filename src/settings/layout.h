// Which settings structure a device uses, as a table of rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "catalogue/device_types.h"
#include "catalogue/networks.h"
#include "settings/records.h"

namespace vyrdax {

// The board in a slot of a Quarrin or Tovel, which decides the structure. Other models ignore it.
enum class BoardKind : uint8_t { Talmo, Lorrit, Sprett };

// How a structure answers for a parameter that it does not carry.
enum class NameAccess : uint8_t {
    None,           // it carries none by name
    Strict,         // reads and writes fail
    IgnoresWrites,  // a write succeeds and changes nothing
    BlankReads,     // a read succeeds and prints nothing
};

struct SettingRow {
    std::string_view name;
    size_t offset;
    size_t size;
    SettingKind kind;
    NetworkId network;  // kNoNetwork when only its name reaches it
    ValueRule rule;
    bool readable;
    bool writable;
};

// The clock of a network's CAN controller in Hz, given `clock_select` of the first CAN record.
using CanClock = uint32_t (*)(NetworkId network, unsigned clock_select);

struct SettingsLayout {
    uint32_t settings_type;  // DAX_SETTINGS_*
    size_t size;
    std::vector<SettingRow> rows;
    NameAccess name_access;
    CanClock can_clock;
    bool has_selectable_network;

    // Null when there is no such row.
    const SettingRow* Find(std::string_view name) const;
    const SettingRow* Find(NetworkId plain_id, SettingKind kind) const;
    // Whether any row holds a record of that network.
    bool HasNetwork(NetworkId plain_id) const;
};

// Nothing for a device type whose fields are not known.
std::optional<SettingsLayout> GetSettingsLayout(DeviceType type, BoardKind board = BoardKind::Talmo);

// These two also know the types that move only as bytes.
std::optional<uint32_t> GetSettingsType(DeviceType type, BoardKind board = BoardKind::Talmo);
std::optional<size_t> GetSettingsSize(uint32_t settings_type);

}  // namespace vyrdax
