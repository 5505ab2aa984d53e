// Settings by name: reads and writes single fields of a settings block as text, whatever the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "settings/layout.h"

namespace vyrdax {

// The values are those of the C interface.
enum class ParameterResult : int8_t { Failed = -1, Refused = 0, Applied = 1 };

// A list is items between commas. Spaces and empty items do not count.
class DeviceParameterTable {
public:
    static constexpr size_t kMaxListLength = 1024;
    static constexpr size_t kMaxItemLength = 99;

    struct Values {
        uint16_t count = 0;
        std::string text;  // a field for each name, between commas: a number, or "ERROR"
    };

    // Of the boards of a Quarrin or Tovel, only the Lorrit has names.
    explicit DeviceParameterTable(DeviceType type, BoardKind board = BoardKind::Talmo)
        : layout_(GetSettingsLayout(type, board)) {}

    // The block is borrowed, and changed in place.
    void SetSettingsBlock(MutableByteView block) { block_ = block; }

    // `names` is like "can1/Baudrate,network_enables". An overlong name ends the list; an overlong list, or
    // one without a block, gives no values.
    Values GetParameters(std::string_view names) const;

    // `items` is like "can1/Baudrate=8,perf_en=0". The first item that is not applied ends the list, with
    // those before it applied. Refused stores that item's position. Failed is for an overlong list and for a
    // block that does not hold a field.
    ParameterResult SetParameters(std::string_view items, int32_t& error_index);

private:
    std::optional<std::string> GetParameter(std::string_view path) const;
    ParameterResult SetParameter(std::string_view item);

    std::optional<SettingsLayout> layout_;
    MutableByteView block_;
};

}  // namespace vyrdax
