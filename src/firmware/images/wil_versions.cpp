#include "firmware/images/wil_versions.h"

#include <algorithm>

namespace vyrdax {
namespace {

// clang-format off
constexpr WilVersionEntry kWilVersions[] = {
    {0x0101000C, "WIL_1_1",      "1.1.0.12"},
    {0x02000058, "WIL_2_0",      "2.0.0.88"},
    {0x0200091A, "WIL_2_0_9_26", "2.0.9.26"},
    {0x02010047, "WIL_2_1",      "2.1.0.71"},
    {0x0202000F, "WIL_2_2",      "2.2.0.15"},
    {0x0203020B, "WIL_2_3",      "2.3.2.11"},
    {0x03010009, "WIL_3_1_0_9",  "3.1.0.9"},
    {0x03020000, "WIL_3_2_0",    "3.2.0"},
    {0x0303001B, "WIL_3_3_0_27", "3.3.0.27"},
};
// clang-format on

template <typename Value>
const WilVersionEntry* FindBy(Value (WilVersionEntry::*field)() const, Value value) {
    const auto* row = std::ranges::find(kWilVersions, value, field);
    return row == std::end(kWilVersions) ? nullptr : row;
}

std::optional<uint32_t> CodeOf(const WilVersionEntry* row) {
    if (row == nullptr) return std::nullopt;
    return row->GetCode();
}

}  // namespace

std::string WilVersionEntry::GetImageName() const {
    return "zeb_bms_mchip_" + std::string(wil_name_) + ".qfx";
}

std::span<const WilVersionEntry> GetWilVersionTable() {
    return kWilVersions;
}

WilVersionEntry GetLatestWilVersion() {
    return GetWilVersionTable().back();
}

std::string GetLatestWilImageName() {
    return GetLatestWilVersion().GetImageName();
}

bool IsKnownWilVersion(uint32_t code) {
    return FindBy(&WilVersionEntry::GetCode, code) != nullptr;
}

std::optional<uint32_t> FindWilCodeByVersionText(std::string_view version_text) {
    return CodeOf(FindBy(&WilVersionEntry::GetVersionText, version_text));
}

std::optional<uint32_t> FindWilCodeByName(std::string_view wil_name) {
    return CodeOf(FindBy(&WilVersionEntry::GetWilName, wil_name));
}

std::string_view GetWilNameOfCode(uint32_t code) {
    const WilVersionEntry* row = FindBy(&WilVersionEntry::GetCode, code);
    return row != nullptr ? row->GetWilName() : std::string_view();
}

}  // namespace vyrdax
