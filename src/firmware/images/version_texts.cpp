#include "firmware/images/version_texts.h"

#include <algorithm>
#include <array>

#include "firmware/images/image_facts.h"
#include "platform/build_settings.h"

namespace vyrdax {
namespace {

using namespace chip;

// In the tables below, chip id 0 marks an unused place.
struct Slave {
    uint32_t index;
    std::string_view name;
    std::array<ChipId, 2> chips;
};

constexpr Slave kSlaves[] = {
    {5, "AIN-Slave", {kQuarrinAnalogCore}},
    {6, "FlexRay-Slave", {kQuarrinFlexrayCore}},
    {9, "Talmo2-Main", {kZolvMchip, kZolvZchip}},
    {10, "Talmo2-Slave", {kZolvSlot1Mchip, kZolvSlot1Zchip}},
    {11, "FlexRayZ-Main", {kSprettZchip, kSprettFchip}},
};

struct StoredFirmware {
    DeviceType type;
    std::array<ChipId, 9> chips;
    bool with_slaves = false;  // the chips of every slave follow
};

constexpr StoredFirmware kStoredFirmware[] = {
    {DeviceType::ZebTarn2, {kTarn2Zchip, kTarn2ZlMchip}},
    {DeviceType::Pellmark4_1, {kPelk41Mchip}},
    {DeviceType::Pellmark4_2EL, {kPelk44Mchip, kPelk44Core}},
    {DeviceType::ZebIO2Tessel, {kTesselMchip}},
    {DeviceType::DaxECU12, {kEcu12Mchip}},
    {DeviceType::DaxMossel, {kMosselMchip, kMosselSchip}},
    {DeviceType::Talmo3, {kTalmo3Zchip, kTalmo3Schip, kKaz01Zchip}},
    {DeviceType::ZebOttery, {kOtteryMchip}},
    {DeviceType::Pellmark4_IND, {kPelk4IndMchip}},
    {DeviceType::ZebBrunnel,
     {kBrunnelZchip, kBrunnelUsb, kSfpKa1, kSfpKa2, kSfpKa3, kSfpKb1, kSfpKc1, kSfpKd1, kPhyEnt11100}},
    {DeviceType::Mendo2, {kTalmo3Zchip, kTalmo3Schip}},
    {DeviceType::ZebA2B, {kA2bZchip}},
    {DeviceType::ZebDunmere, {kDunmereMchip}},
    {DeviceType::ZebDunmereT, {kDunmereTMchip}},
    {DeviceType::ZebDunmereExpress, {kDunmereExpressMchip}},
    {DeviceType::ZebHalcot, {kHalcotMchip}},
    {DeviceType::ZebOrla2, {kOrla2Zchip, kOrla2Sysmon}},
    {DeviceType::ZebWBMS, {kBmsMchip}},
    {DeviceType::ZebTarn3, {kTarn3Mchip}},
    {DeviceType::ZebFaywick2, {kFaywick2Zchip}},
    {DeviceType::Talmo3FlexRay, {kTalmo3Zchip, kTalmo3Schip, kKaz02Zchip, kKaz02Fchip}},
    {DeviceType::DravikConnect, {kConnectZchip}},
    {DeviceType::ZebFaywick3, {kFaywick3Zchip}},
    {DeviceType::ZebTarnT1S, {kTarnT1sZchip}},
    {DeviceType::ZebBrunnel2,
     {kBrunnel2Zchip, kBrunnelUsb, kSfpKa1, kSfpKa2, kSfpKa3, kSfpKb1, kSfpKc1, kSfpKd1, kPhyEnt11100}},
    {DeviceType::Talmo3T1sLin, {kTalmo3Zchip, kTalmo3Schip, kKaz04Zchip}},
    {DeviceType::ZebTarrow, {kTarrowMchip}},
    {.type = DeviceType::Quarrin, .chips = {kQuarrinCore, kQuarrinHid}, .with_slaves = true},
    {.type = DeviceType::Tovel, .chips = {kTovelCore, kTovelHid}, .with_slaves = true},
    {DeviceType::Pellmark4_4, {kPelk44Mchip, kPelk44Schip, kPelk44Core}},
    {DeviceType::Pellmark4_2, {kPelk42Mchip}},
    {DeviceType::Talmo2, {kTalmo2Mchip, kTalmo2Zchip, kTalmo2Core, kTalmo2CoreSg4, kTalmo2Cchip}},
    {DeviceType::ZebOrla, {kOrlaZchip}},
    {DeviceType::ZebVenn2, {kVenn2Zchip}},
    {DeviceType::Ambrel, {kAmbrelMchip, kAmbrelExtFlash}},
};

const Slave* FindSlave(uint32_t index) {
    const auto* slave = std::ranges::find(kSlaves, index, &Slave::index);
    return slave == std::end(kSlaves) ? nullptr : slave;
}

// The texts of the chips that have an image, the first chip's led by `first_lead`, the others' by `lead`.
// Hosts rely on the place in the list deciding, so a text may begin with `lead`.
std::string JoinChipTexts(std::span<const ChipId> chips, std::string_view first_lead, std::string_view lead) {
    std::string text;
    for (size_t i = 0; i < chips.size() && chips[i] != 0; ++i) {
        if (const auto chip_text = GetChipImageVersionText(chips[i])) {
            text.append(i == 0 ? first_lead : lead).append(*chip_text);
        }
    }
    return text;
}

}  // namespace

std::string VersionWordToText(const ChipVersionEntry& entry) {
    std::string text = std::to_string(entry.version & 0xFF);
    uint32_t rest = entry.version >> 8;
    do {
        text.insert(0, std::to_string(rest & 0xFF) + '.');
        rest >>= 8;
    } while (rest != 0);
    return text;
}

std::string MajorMinorText(uint8_t major, uint8_t minor) {
    return VersionWordToText(MakeChipVersionEntry(0, major, minor));
}

std::optional<std::string> GetChipImageVersionText(ChipId chip_id) {
    const auto entry = GetChipFirmwareVersion(chip_id);
    if (!entry) return std::nullopt;
    return GetChipComponentName(chip_id) + ':' + VersionWordToText(*entry);
}

bool CopyChipImageVersionText(ChipId chip_id, std::string& text) {
    const auto chip_text = GetChipImageVersionText(chip_id);
    if (chip_text) text += *chip_text;
    return chip_text.has_value();
}

std::string_view GetSlaveProcessorName(uint32_t slave_index) {
    const Slave* slave = FindSlave(slave_index);
    return slave != nullptr ? slave->name : std::string_view();
}

std::optional<std::string> GetSlaveImageVersionsText(uint32_t slave_index) {
    const Slave* slave = FindSlave(slave_index);
    if (slave == nullptr) return std::nullopt;
    return JoinChipTexts(slave->chips, "", ", ");
}

std::optional<std::string> GetStoredFirmwareInfoText(DeviceType type) {
    const auto* row = std::ranges::find(kStoredFirmware, type, &StoredFirmware::type);
    if (row == std::end(kStoredFirmware)) return std::nullopt;

    std::string text = JoinChipTexts(row->chips, "", ", ");
    if (!row->with_slaves) return text;
    for (const Slave& slave : kSlaves) {
        const std::string lead = ", " + std::string(slave.name) + ' ';
        text += JoinChipTexts(slave.chips, lead, lead);
    }
    return text;
}

std::string GetLibraryVersionText() {
    return std::string(build::kVersionText);
}

}  // namespace vyrdax
