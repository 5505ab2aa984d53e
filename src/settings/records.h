// What a field of a settings structure can be, and the names of the fields inside the network records.
#pragma once

#include <vyrdax/settings/records.h>

#include <optional>
#include <string_view>
#include <type_traits>

#include "settings/field.h"

namespace vyrdax {

// A whole value or a record.
enum class SettingKind : uint8_t { U16, I16, U32, U64, Can, CanFd, SingleWireCan, Lin, Iso9141, TextApi };

template <typename T>
consteval SettingKind KindOf() {
    if (std::is_same_v<T, uint16_t>) return SettingKind::U16;
    if (std::is_same_v<T, int16_t>) return SettingKind::I16;
    if (std::is_same_v<T, uint32_t>) return SettingKind::U32;
    if (std::is_same_v<T, uint64_t>) return SettingKind::U64;
    if (std::is_same_v<T, CAN_SETTINGS>) return SettingKind::Can;
    if (std::is_same_v<T, CANFD_SETTINGS>) return SettingKind::CanFd;
    if (std::is_same_v<T, SWCAN_SETTINGS>) return SettingKind::SingleWireCan;
    if (std::is_same_v<T, LIN_SETTINGS>) return SettingKind::Lin;
    if (std::is_same_v<T, ISO9141_KEYWORD2000_SETTINGS>) return SettingKind::Iso9141;
    if (std::is_same_v<T, TEXT_API_SETTINGS>) return SettingKind::TextApi;
    throw "no setting has this type";
}

inline constexpr uint8_t kMaxCanFdMode = 4;

// The record's field of that name, in any case, with its offset inside the record.
std::optional<Field> FindRecordField(SettingKind record, std::string_view name);

// The same for a path into a K-line record: a field's name, or "init_steps/<0 to 15>/<field>".
std::optional<Field> ParseIso9141Path(std::string_view path);

}  // namespace vyrdax
