#include "settings/layout.h"

#include <vyrdax/settings.h>

#include <algorithm>

#include "catalogue/inline_list.h"
#include "settings/parameters.h"

namespace vyrdax {
namespace {

using enum DeviceType;
using enum NameAccess;

constexpr uint32_t kMegahertz = 1'000'000;

template <uint32_t kFrequency>
uint32_t FixedClock(NetworkId, unsigned) {
    return kFrequency * kMegahertz;
}

uint32_t LorritClock(NetworkId network, unsigned clock_select) {
    if (GetNetworkType(network) != NetworkType::Can) return 42 * kMegahertz;
    return (clock_select == 1 ? 80 : 40) * kMegahertz;
}

uint32_t TalmoZolvClock(NetworkId network, unsigned clock_select) {
    constexpr uint32_t kSelectable[] = {20, 20, 32, 8};
    if (network == DAX_NETWORK_HS_CAN || network == DAX_NETWORK_MS_CAN)
        return kSelectable[clock_select] * kMegahertz;
    return (GetNetworkType(network) == NetworkType::Can ? 8 : 20) * kMegahertz;
}

// What a structure's declaration does not tell.
struct Structure {
    uint32_t type;
    StructureShape shape;
    NameAccess names = Strict;
    CanClock clock = FixedClock<80>;
    bool without_ms_can = false;  // `can2` is HS CAN2, and so on
    bool selectable = false;
    bool unsigned_offset = false;  // the separation-time offset reads as unsigned, and is written either way
    uint8_t selection_gaps = 0;    // the values that `selectable_network` refuses
    // Parameters by the start of their names.
    InlineList<std::string_view, 3> write_only;
    InlineList<std::string_view, 3> read_only;
    InlineList<std::string_view, 1> nameless;
};

// clang-format off
constexpr Structure kStructures[] = {
    {.type = DAX_SETTINGS_LORRIT, .shape = ShapeOf<SLorritSettings>(), .clock = LorritClock, .selectable = true,
     .unsigned_offset = true},
    {DAX_SETTINGS_TALMO_ZOLV, ShapeOf<STalmoZolvSettings>(), None, TalmoZolvClock},
    {DAX_SETTINGS_SPRETT_ZOLVZ, ShapeOf<SSprettZolvzSettings>(), None},
    {.type = DAX_SETTINGS_TALMO3, .shape = ShapeOf<STalmo3Settings>(), .selectable = true},
    {DAX_SETTINGS_TALMO3_FLEXRAY, ShapeOf<STalmo3FlexraySettings>()},
    {DAX_SETTINGS_TALMO3_T1S_LIN, ShapeOf<STalmo3T1SLINSettings>()},
    {DAX_SETTINGS_MENDO2, ShapeOf<SMendo2Settings>()},
    {DAX_SETTINGS_DRAVIK_CONNECT, ShapeOf<SDravikConnectSettings>()},

    {.type = DAX_SETTINGS_ZEB_ORLA, .shape = ShapeOf<SZebOrlaSettings>(), .selectable = true,
     .unsigned_offset = true, .selection_gaps = 0b1010, .write_only = {"text_api"}},
    {.type = DAX_SETTINGS_ZEB_ORLA2, .shape = ShapeOf<SZebOrla2Settings>(), .selectable = true,
     .unsigned_offset = true, .write_only = {"text_api"}},
    {.type = DAX_SETTINGS_ZEB_VENN2, .shape = ShapeOf<SZebVenn2Settings>(), .selectable = true,
     .unsigned_offset = true, .write_only = {"text_api", "iso9141_kwp_settings_1"},
     .read_only = {"misc_io_", "ain_"}, .nameless = {"selectable_network"}},
    {.type = DAX_SETTINGS_ZEB_BRUNNEL, .shape = ShapeOf<SZebBrunnelSettings>(), .unsigned_offset = true,
     .write_only = {"text_api"}},
    {DAX_SETTINGS_ZEB_BRUNNEL2, ShapeOf<SZebBrunnel2Settings>()},
    {DAX_SETTINGS_ZEB_FAYWICK, ShapeOf<SZebFaywickSettings>(), IgnoresWrites},
    {DAX_SETTINGS_ZEB_FAYWICK3, ShapeOf<SZebFaywick3Settings>(), IgnoresWrites},
    {DAX_SETTINGS_ZEB_A2B, ShapeOf<SZebA2BSettings>()},
    {DAX_SETTINGS_ZEB_DUNMERE, ShapeOf<SZebDunmereSettings>(), None},
    {DAX_SETTINGS_ZEB_OTTERY, ShapeOf<SZebOtterySettings>(), None},
    {DAX_SETTINGS_ZEB_BMS, ShapeOf<SZebBMSSettings>()},
    {.type = DAX_SETTINGS_ZEB_TARN2, .shape = ShapeOf<SZebTarn2Settings>(), .names = BlankReads,
     .write_only = {"text_api"}},
    {DAX_SETTINGS_ZEB_TARN3, ShapeOf<SZebTarn3Settings>(), IgnoresWrites},
    {DAX_SETTINGS_ZEB_TARN_T1S, ShapeOf<SZebTarnT1SSettings>(), IgnoresWrites},
    {DAX_SETTINGS_ZEB_TARROW, ShapeOf<SZebTarrowSettings>(), IgnoresWrites},

    {.type = DAX_SETTINGS_PELK4, .shape = ShapeOf<SPelk4Settings>(), .without_ms_can = true},
    {.type = DAX_SETTINGS_PELK412, .shape = ShapeOf<Pelk412Settings>(), .without_ms_can = true},
    {.type = DAX_SETTINGS_PELK4_IND, .shape = ShapeOf<Pelk4IndSettings>(), .without_ms_can = true},
    {.type = DAX_SETTINGS_MOSSEL, .shape = ShapeOf<SMosselSettings>(), .names = None, .without_ms_can = true},
    {DAX_SETTINGS_AMBREL, ShapeOf<SAmbrelSettings>(), Strict, FixedClock<50>},
};
// clang-format on

struct ModelSettings {
    DeviceType device;
    uint32_t type;
    // The networks whose records the structure holds but the model does not use.
    InlineList<NetworkId, 2> unused;
};

constexpr ModelSettings kModels[] = {
    {Talmo2, DAX_SETTINGS_LORRIT, {DAX_NETWORK_LIN5, DAX_NETWORK_LIN6}},
    {Talmo3, DAX_SETTINGS_TALMO3},
    {Talmo3FlexRay, DAX_SETTINGS_TALMO3_FLEXRAY},
    {Talmo3T1sLin, DAX_SETTINGS_TALMO3_T1S_LIN},
    {Mendo2, DAX_SETTINGS_MENDO2},
    {DravikConnect, DAX_SETTINGS_DRAVIK_CONNECT},
    {ZebOrla, DAX_SETTINGS_ZEB_ORLA, {DAX_NETWORK_ISO9141}},
    {ZebOrla2, DAX_SETTINGS_ZEB_ORLA2},
    {ZebVenn2, DAX_SETTINGS_ZEB_VENN2, {DAX_NETWORK_LIN, DAX_NETWORK_ISO9141}},
    {ZebBrunnel, DAX_SETTINGS_ZEB_BRUNNEL, {DAX_NETWORK_ISO9141}},
    {ZebBrunnel2, DAX_SETTINGS_ZEB_BRUNNEL2},
    {ZebFaywick2, DAX_SETTINGS_ZEB_FAYWICK},
    {ZebFaywick3, DAX_SETTINGS_ZEB_FAYWICK3},
    {ZebA2B, DAX_SETTINGS_ZEB_A2B},
    {ZebDunmere, DAX_SETTINGS_ZEB_DUNMERE},
    {ZebDunmereT, DAX_SETTINGS_ZEB_DUNMERE},
    {ZebDunmereExpress, DAX_SETTINGS_ZEB_DUNMERE},
    {ZebHalcot, DAX_SETTINGS_ZEB_DUNMERE},
    {ZebOttery, DAX_SETTINGS_ZEB_OTTERY},
    {ZebWBMS, DAX_SETTINGS_ZEB_BMS},
    {ZebTarn2, DAX_SETTINGS_ZEB_TARN2},
    {ZebTarn3, DAX_SETTINGS_ZEB_TARN3},
    {ZebTarnT1S, DAX_SETTINGS_ZEB_TARN_T1S},
    {ZebTarrow, DAX_SETTINGS_ZEB_TARROW},
    {Pellmark4_4, DAX_SETTINGS_PELK4, {DAX_NETWORK_LIN, DAX_NETWORK_ISO9141}},
    {Pellmark4_2EL, DAX_SETTINGS_PELK4, {DAX_NETWORK_HS_CAN3, DAX_NETWORK_HS_CAN4}},
    {Pellmark4_2, DAX_SETTINGS_PELK412},
    {Pellmark4_1, DAX_SETTINGS_PELK412, {DAX_NETWORK_HS_CAN2}},
    {Pellmark4_IND, DAX_SETTINGS_PELK4_IND},
    {DaxMossel, DAX_SETTINGS_MOSSEL},
    {Ambrel, DAX_SETTINGS_AMBREL, {DAX_NETWORK_SW_CAN, DAX_NETWORK_LSFT_CAN}},
    {DaxECU12, DAX_SETTINGS_ECU12},
};

std::optional<ModelSettings> FindModelSettings(DeviceType type, BoardKind board) {
    if (type == Quarrin || type == Tovel) {
        if (board == BoardKind::Lorrit) return ModelSettings{type, DAX_SETTINGS_LORRIT};
        if (board == BoardKind::Sprett) return ModelSettings{type, DAX_SETTINGS_SPRETT_ZOLVZ};
        return ModelSettings{type, DAX_SETTINGS_TALMO_ZOLV};
    }
    const auto* model = std::ranges::find(kModels, type, &ModelSettings::device);
    if (model == std::end(kModels)) return std::nullopt;
    return *model;
}

const Structure* FindStructure(uint32_t settings_type) {
    const auto* structure = std::ranges::find(kStructures, settings_type, &Structure::type);
    return structure == std::end(kStructures) ? nullptr : structure;
}

NetworkId WithoutMsCan(NetworkId usual) {
    switch (usual) {
        case DAX_NETWORK_MS_CAN:
            return DAX_NETWORK_HS_CAN2;
        case DAX_NETWORK_HS_CAN2:
            return DAX_NETWORK_HS_CAN3;
        case DAX_NETWORK_HS_CAN3:
            return DAX_NETWORK_HS_CAN4;
        default:
            return usual;
    }
}

SettingRow MakeRow(const Parameter& parameter, Place place, const Structure& structure,
                   const ModelSettings& model) {
    const auto listed_in = [&](const auto& starts) {
        return std::ranges::any_of(starts,
                                   [&](std::string_view start) { return parameter.name.starts_with(start); });
    };
    const bool named = structure.names != None && !listed_in(structure.nameless);
    SettingRow row{.name = parameter.name,
                   .offset = place.offset,
                   .size = place.size,
                   .kind = place.kind,
                   .network = structure.without_ms_can ? WithoutMsCan(parameter.network) : parameter.network,
                   .rule = parameter.rule,
                   .readable = named && !listed_in(structure.write_only),
                   .writable = named && !listed_in(structure.read_only)};
    if (std::ranges::count(model.unused, row.network) != 0) row.network = kNoNetwork;
    if (row.kind == SettingKind::I16 && structure.unsigned_offset) {
        row.kind = SettingKind::U16;
        row.rule.reads_unsigned16 = true;
    }
    if (row.name == "selectable_network") row.rule.gaps = structure.selection_gaps;
    return row;
}

}  // namespace

const SettingRow* SettingsLayout::Find(std::string_view name) const {
    const auto row = std::ranges::find(rows, name, &SettingRow::name);
    return row == rows.end() ? nullptr : &*row;
}

const SettingRow* SettingsLayout::Find(NetworkId plain_id, SettingKind kind) const {
    const auto row = std::ranges::find_if(
        rows, [&](const SettingRow& r) { return r.network == plain_id && r.kind == kind; });
    return row == rows.end() || plain_id == kNoNetwork ? nullptr : &*row;
}

bool SettingsLayout::HasNetwork(NetworkId plain_id) const {
    return plain_id != kNoNetwork && std::ranges::count(rows, plain_id, &SettingRow::network) != 0;
}

std::optional<SettingsLayout> GetSettingsLayout(DeviceType type, BoardKind board) {
    const auto model = FindModelSettings(type, board);
    const Structure* structure = model ? FindStructure(model->type) : nullptr;
    if (!structure) return std::nullopt;

    SettingsLayout layout{.settings_type = structure->type,
                          .size = structure->shape.size,
                          .name_access = structure->names,
                          .can_clock = structure->clock,
                          .has_selectable_network = structure->selectable};
    for (size_t id = 0; id < std::size(kParameters); ++id) {
        const Place place = structure->shape.places[id];
        if (place.size != 0) layout.rows.push_back(MakeRow(kParameters[id], place, *structure, *model));
    }
    return layout;
}

std::optional<uint32_t> GetSettingsType(DeviceType type, BoardKind board) {
    const auto model = FindModelSettings(type, board);
    return model ? std::optional(model->type) : std::nullopt;
}

std::optional<size_t> GetSettingsSize(uint32_t settings_type) {
    if (settings_type == DAX_SETTINGS_ECU12) return sizeof DaxDeviceSettings::ecu12;
    if (settings_type == DAX_SETTINGS_UNASSIGNED) return sizeof DaxDeviceSettings::unassigned;
    const Structure* structure = FindStructure(settings_type);
    return structure ? std::optional(structure->shape.size) : std::nullopt;
}

}  // namespace vyrdax
