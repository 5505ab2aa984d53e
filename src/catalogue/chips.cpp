#include "catalogue/chips.h"

#include <algorithm>
#include <span>

#include "catalogue/inline_list.h"

namespace vyrdax {
namespace {

using namespace chip;

struct ChipName {
    std::string_view name;
    InlineList<ChipId, 24> ids;
};

constexpr ChipName kComponentNames[] = {
    {"Core",
     {kLegacyCore, kQuarrinAnalogCore, kQuarrinFlexrayCore, kQuarrinCore, kTovelCore, kTalmo2Core,
      kPelk44Core, kTalmo2CoreSg4, kSlot2AnalogCore, kSlot2FlexrayCore}},
    {"HID", {kQuarrinHid, kTovelHid}},
    {"MPIC", {kSlot1Mpic, kSlot2Mpic}},
    {"MCHIP",
     {kPelk44Mchip,   kTalmo2Mchip,   kAmbrelMchip,   kZolvMchip,           kZolvSlot1Mchip, kPelk41Mchip,
      kPelk42Mchip,   kPelk42ElMchip, kEcu12Mchip,    kTesselMchip,         kMosselMchip,    kOtteryMchip,
      kPelk4IndMchip, kDunmereMchip,  kDunmereTMchip, kDunmereExpressMchip, kHalcotMchip,    kBmsMchip,
      kTarn2ZlMchip,  kTarn3Mchip,    kOrla2Sysmon,   kTarrowMchip,         kZolvSlot2Mchip}},
    {"SCHIP", {kPelk44Schip, kMosselSchip, kTalmo3Schip}},
    {"CCHIP", {kTalmo2Cchip}},
    {"ZCHIP",
     {kTalmo2Zchip,  kOrlaZchip,     kVenn2Zchip,    kZolvZchip,       kZolvSlot1Zchip, kTarn2Zchip,
      kSprettZchip,  kTalmo3Zchip,   kBrunnelZchip,  kA2bZchip,        kOrla2Zchip,     kTarn2Z7010Zchip,
      kOrlaFfgZchip, kFaywick2Zchip, kA2bRevBZchip,  kBrunnelFfgZchip, kConnectZchip,   kFaywick3Zchip,
      kTarnT1sZchip, kBrunnel2Zchip, kZolvSlot2Zchip}},
    {"Ext. Flash", {kAmbrelExtFlash}},
    {"FCHIP", {kSprettFchip}},
    {"ZCHIP USB", {kBrunnelUsb, kBrunnelUsbZ7010, kBrunnelUsbZ7007s}},
    {"Linux", {kTalmo3Linux, kConnectLinux}},
    {"Kaz-01-Z", {kKaz01Zchip}},
    {"Kaz-02-Z", {kKaz02Zchip}},
    {"Kaz-02-F", {kKaz02Fchip}},
    {"Kaz-04-Z", {kKaz04Zchip}},
    {"WIL", {kBmsWil}},
    {"MV-Q3244 (PHY)", {kPhyQ3244}},
    {"ENT11100 (PHY)", {kPhyEnt11100}},
};

constexpr ChipName kSfpModuleNames[] = {
    {"SFP-KA1", {kSfpKa1}}, {"SFP-KA2", {kSfpKa2}}, {"SFP-KA3", {kSfpKa3}},
    {"SFP-KB1", {kSfpKb1}}, {"SFP-KC1", {kSfpKc1}}, {"SFP-KD1", {kSfpKd1}},
};

std::string_view FindName(std::span<const ChipName> names, ChipId id) {
    for (const ChipName& row : names) {
        if (std::ranges::count(row.ids, id) != 0) return row.name;
    }
    return {};
}

// The ids of one part on the main board and in the two expansion slots.
constexpr ChipId kNotOnMainBoard = 0;
constexpr std::array<ChipId, 3> kSlotVariants[] = {
    {kNotOnMainBoard, kQuarrinAnalogCore, kSlot2AnalogCore},
    {kNotOnMainBoard, kQuarrinFlexrayCore, kSlot2FlexrayCore},
    {kNotOnMainBoard, kSlot1Mpic, kSlot2Mpic},
    {kNotOnMainBoard, 27, 249},
    {kNotOnMainBoard, 28, 250},
    {kNotOnMainBoard, 29, 251},
    {kZolvMchip, kZolvSlot1Mchip, kZolvSlot2Mchip},
    {kZolvZchip, kZolvSlot1Zchip, kZolvSlot2Zchip},
};

}  // namespace

std::string GetChipComponentName(ChipId id) {
    std::string_view name = FindName(kComponentNames, id);
    if (name.empty()) name = GetSfpModuleName(id);
    return name.empty() ? std::to_string(id) : std::string(name);
}

std::string_view GetSfpModuleName(ChipId id) {
    return FindName(kSfpModuleNames, id);
}

ChipId MapChipIdVariant(ChipId id, uint32_t slot) {
    if (id == kNotOnMainBoard) return id;
    for (const auto& ids : kSlotVariants) {
        if (std::ranges::count(ids, id) != 0 && slot < ids.size() && ids[slot] != kNotOnMainBoard)
            return ids[slot];
    }
    return id;
}

bool IsLinuxChip(ChipId id) {
    return id == kTalmo3Linux || id == kConnectLinux;
}

bool HasZolvSlotChip(const ChipVersionMap& versions, uint32_t slot) {
    return versions.contains(MapChipIdVariant(kZolvMchip, slot));
}

}  // namespace vyrdax
