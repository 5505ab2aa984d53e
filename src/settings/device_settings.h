// A copy of a device's settings block whose records are reached by network, whatever the model.
#pragma once

#include <optional>
#include <utility>

#include "catalogue/errors.h"
#include "platform/bytes.h"
#include "settings/layout.h"

namespace vyrdax {

// Network ids are plain ones. T is a record of <vyrdax/settings/records.h>, or uint16_t for the CGI network.
class DeviceSettings {
public:
    // The block is kept at the length at which the device sent it; a record that it cuts off is missing.
    DeviceSettings(DeviceType type, SettingsLayout layout, ByteView block)
        : type_(type), layout_(std::move(layout)), block_(block.begin(), block.end()) {}

    DeviceType GetDeviceType() const { return type_; }
    const SettingsLayout& Layout() const { return layout_; }
    const Bytes& GetStructure() const { return block_; }
    size_t GetStructureSize() const { return layout_.size; }

    template <typename T>
    std::optional<T> GetNetworkSetting(NetworkId id) const {
        return Read<T>(layout_.Find(id, KindOf<T>()));
    }

    // False, and nothing changes, when the record is missing.
    template <typename T>
    bool SetNetworkSetting(NetworkId id, const T& record) {
        const SettingRow* row = layout_.Find(id, KindOf<T>());
        if (!row || !Holds(*row)) return false;
        CopyBytes(BytesOf(record), std::span(block_).subspan(row->offset));
        return true;
    }

    // Reads the record, lets `change` alter it and puts it back. Returns the reason of a failure.
    template <typename T, typename Change>
    std::optional<Error> ChangeNetworkSetting(NetworkId id, Change change) {
        std::optional<T> record = GetNetworkSetting<T>(id);
        if (!record) return WhyMissing(id);
        change(*record);
        SetNetworkSetting(id, *record);
        return std::nullopt;
    }

    template <typename T>
    std::optional<std::pair<T, uint32_t>> GetNetworkSettingWithClock(NetworkId id) const {
        const auto record = GetNetworkSetting<T>(id);
        const auto clock = GetNetworkClock(id);
        if (!record || !clock) return std::nullopt;
        return std::pair(*record, *clock);
    }

    // The error for a missing record: the block is too short for it, or the model has none.
    Error WhyMissing(NetworkId id) const;
    // In Hz. Only CAN networks have one.
    std::optional<uint32_t> GetNetworkClock(NetworkId id) const;
    // Nothing on a model without one; -1 on a model whose settings do not tell the selection.
    std::optional<int32_t> GetSelectableNetwork() const;
    bool SupportsCanFd() const;

private:
    bool Holds(const SettingRow& row) const { return row.offset + row.size <= block_.size(); }

    template <typename T>
    std::optional<T> Read(const SettingRow* row) const {
        return row ? ByteReader(block_).Skip(row->offset).Record<T>() : std::nullopt;
    }

    DeviceType type_;
    SettingsLayout layout_;
    Bytes block_;
};

// Nothing for a device type whose fields are not known.
std::optional<DeviceSettings> CreateDeviceSettings(DeviceType type, ByteView block,
                                                   BoardKind board = BoardKind::Talmo);

}  // namespace vyrdax
