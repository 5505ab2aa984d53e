#include "settings/device_parameter_table.h"

#include <utility>
#include <vector>

#include "platform/text/strings.h"
#include "settings/parameters.h"

namespace vyrdax {
namespace {

using enum ParameterResult;

std::vector<std::string> SplitItems(std::string_view list) {
    return SplitStringSkipEmpty(KeepIf(list, [](char c) { return c != ' '; }), ',');
}

constexpr char kPathSeparator = '/';
constexpr char kValueSeparator = '=';

// What stands before and after the first "=", leading ones aside.
std::pair<std::string_view, std::string_view> CutValue(std::string_view item) {
    item.remove_prefix(std::min(item.find_first_not_of(kValueSeparator), item.size()));
    const size_t at = item.find(kValueSeparator);
    if (at == kNotFound) return {item, {}};
    return {item.substr(0, at), item.substr(at + 1)};
}

// The parameter name before the first "/" and the sub-path after it; a name alone is its own sub-path. An
// empty name before a "/" names no parameter.
std::pair<std::string_view, std::string_view> CutPath(std::string_view path) {
    const size_t at = path.find(kPathSeparator);
    if (at == kNotFound) return {path, path};
    return {path.substr(0, at), path.substr(at + 1)};
}

// A whole value ignores the sub-path.
std::optional<Field> Locate(const SettingRow& row, std::string_view sub_path) {
    switch (row.kind) {
        case SettingKind::U16:
            return Field{row.offset, Storage::U16, row.rule};
        case SettingKind::I16:
            return Field{row.offset, Storage::I16, row.rule};
        case SettingKind::U32:
            return Field{row.offset, Storage::U32, row.rule};
        case SettingKind::U64:
            return Field{row.offset, Storage::U64, row.rule};
        default:
            break;
    }
    const auto field = FindRecordField(row.kind, sub_path);
    return field ? std::optional(field->At(row.offset)) : std::nullopt;
}

}  // namespace

DeviceParameterTable::Values DeviceParameterTable::GetParameters(std::string_view names) const {
    Values values;
    if (names.size() > kMaxListLength || block_.empty()) return values;
    for (const std::string& path : SplitItems(names)) {
        if (path.size() > kMaxItemLength) break;
        if (values.count++ != 0) values.text += ',';
        values.text += GetParameter(path).value_or("ERROR");
    }
    return values;
}

ParameterResult DeviceParameterTable::SetParameters(std::string_view items, int32_t& error_index) {
    if (items.size() > kMaxListLength || block_.empty()) return Failed;
    int32_t index = 0;
    for (const std::string& item : SplitItems(items)) {
        const ParameterResult result = SetParameter(item);
        if (result == Refused) error_index = index;
        if (result != Applied) return result;
        ++index;
    }
    return Applied;
}

std::optional<std::string> DeviceParameterTable::GetParameter(std::string_view path) const {
    // A read forgives one leading "/", and a name with nothing after its "/" is its own sub-path.
    if (path.starts_with(kPathSeparator)) path.remove_prefix(1);
    auto [name, sub_path] = CutPath(path);
    if (sub_path.empty()) sub_path = name;
    if (!layout_ || !IsParameterName(name)) return std::nullopt;

    const SettingRow* row = layout_->Find(name);
    if (!row || !row->readable) {
        return layout_->name_access == NameAccess::BlankReads ? std::optional<std::string>("") : std::nullopt;
    }
    const auto field = Locate(*row, sub_path);
    return field ? std::optional(std::to_string(GetRecordField(block_, *field))) : std::nullopt;
}

ParameterResult DeviceParameterTable::SetParameter(std::string_view item) {
    const auto [path, value] = CutValue(item);
    const auto [name, sub_path] = CutPath(path);
    if (item.size() > kMaxItemLength || value.empty() || !layout_ || !IsParameterName(name)) return Refused;

    const SettingRow* row = layout_->Find(name);
    if (!row || !row->writable) return layout_->name_access == NameAccess::IgnoresWrites ? Applied : Refused;

    const auto field = Locate(*row, sub_path);
    // Hosts may name the text interface's other fields, which the library leaves alone.
    if (!field) return row->kind == SettingKind::TextApi ? Applied : Refused;
    if (field->End() > block_.size()) return Failed;
    return SetRecordField(block_, *field, value) ? Applied : Refused;
}

}  // namespace vyrdax
