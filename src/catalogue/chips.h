// Firmware chips: the programmable parts of a device, their ids, display names and version records.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vyrdax {

// An open set: devices and image files may carry ids that have no name here.
using ChipId = uint32_t;

namespace chip {

// Quarrin and Tovel, with their expansion boards. A part of the second expansion slot has an id of its own.
inline constexpr ChipId kLegacyCore = 11;
inline constexpr ChipId kQuarrinHid = 12;
inline constexpr ChipId kQuarrinAnalogCore = 14;
inline constexpr ChipId kQuarrinFlexrayCore = 15;
inline constexpr ChipId kQuarrinCore = 16;
inline constexpr ChipId kTovelCore = 19;
inline constexpr ChipId kTovelHid = 20;
inline constexpr ChipId kSlot1Mpic = 26;
inline constexpr ChipId kZolvMchip = 54;
inline constexpr ChipId kZolvZchip = 55;
inline constexpr ChipId kZolvSlot1Mchip = 56;
inline constexpr ChipId kZolvSlot1Zchip = 57;
inline constexpr ChipId kSprettZchip = 78;
inline constexpr ChipId kSprettFchip = 83;
inline constexpr ChipId kZolvSlot2Zchip = 241;
inline constexpr ChipId kZolvSlot2Mchip = 242;
inline constexpr ChipId kSlot2AnalogCore = 247;
inline constexpr ChipId kSlot2FlexrayCore = 248;
inline constexpr ChipId kSlot2Mpic = 252;

// Pellmark and Ambrel.
inline constexpr ChipId kPelk44Mchip = 30;
inline constexpr ChipId kPelk44Schip = 31;
inline constexpr ChipId kPelk44Core = 64;
inline constexpr ChipId kPelk41Mchip = 62;
inline constexpr ChipId kPelk42Mchip = 63;
inline constexpr ChipId kPelk42ElMchip = 67;
inline constexpr ChipId kPelk4IndMchip = 85;
inline constexpr ChipId kAmbrelMchip = 52;
inline constexpr ChipId kAmbrelExtFlash = 58;

// Talmo, Mendo and dravik Connect.
inline constexpr ChipId kTalmo2Mchip = 39;
inline constexpr ChipId kTalmo2Cchip = 40;
inline constexpr ChipId kTalmo2Core = 41;
inline constexpr ChipId kTalmo2Zchip = 43;
inline constexpr ChipId kTalmo2CoreSg4 = 105;
inline constexpr ChipId kTalmo3Zchip = 82;
inline constexpr ChipId kTalmo3Schip = 91;
inline constexpr ChipId kTalmo3Linux = 109;
inline constexpr ChipId kKaz01Zchip = 111;
inline constexpr ChipId kKaz02Zchip = 115;
inline constexpr ChipId kKaz02Fchip = 118;
inline constexpr ChipId kKaz04Zchip = 129;
inline constexpr ChipId kConnectZchip = 121;
inline constexpr ChipId kConnectLinux = 126;
// No chip: the key under which an image map holds the Mendo2's patch image.
inline constexpr ChipId kMendo2Patch = 0xFFFFFFFE;

// CAN nodes and the Mossel.
inline constexpr ChipId kEcu12Mchip = 76;
inline constexpr ChipId kTesselMchip = 77;
inline constexpr ChipId kMosselMchip = 79;
inline constexpr ChipId kMosselSchip = 80;

// Zeb models with a Zeb bootloader.
inline constexpr ChipId kOrlaZchip = 45;
inline constexpr ChipId kOrlaFfgZchip = 112;
inline constexpr ChipId kOrla2Zchip = 102;
inline constexpr ChipId kOrla2Sysmon = 123;
inline constexpr ChipId kVenn2Zchip = 51;
inline constexpr ChipId kTarn2Zchip = 71;
inline constexpr ChipId kTarn2Z7010Zchip = 104;
inline constexpr ChipId kTarnT1sZchip = 130;
inline constexpr ChipId kA2bZchip = 93;
inline constexpr ChipId kA2bRevBZchip = 116;
inline constexpr ChipId kFaywick2Zchip = 114;
inline constexpr ChipId kFaywick3Zchip = 125;
inline constexpr ChipId kBrunnelZchip = 89;
inline constexpr ChipId kBrunnelFfgZchip = 117;
inline constexpr ChipId kBrunnel2Zchip = 131;
inline constexpr ChipId kBrunnelUsb = 88;
inline constexpr ChipId kBrunnelUsbZ7010 = 108;
inline constexpr ChipId kBrunnelUsbZ7007s = 110;

// The SFP modules and PHYs of the Brunnel models.
inline constexpr ChipId kSfpKa1 = 97;
inline constexpr ChipId kSfpKa2 = 122;
inline constexpr ChipId kSfpKa3 = 124;
inline constexpr ChipId kSfpKb1 = 127;
inline constexpr ChipId kSfpKc1 = 132;
inline constexpr ChipId kSfpKd1 = 136;
inline constexpr ChipId kPhyQ3244 = 133;
inline constexpr ChipId kPhyEnt11100 = 134;

// Single-chip Zeb models.
inline constexpr ChipId kOtteryMchip = 84;
inline constexpr ChipId kDunmereMchip = 92;
inline constexpr ChipId kDunmereTMchip = 98;
inline constexpr ChipId kDunmereExpressMchip = 99;
inline constexpr ChipId kHalcotMchip = 100;
inline constexpr ChipId kTarn2ZlMchip = 107;
inline constexpr ChipId kTarn3Mchip = 113;
inline constexpr ChipId kTarrowMchip = 135;
inline constexpr ChipId kBmsMchip = 106;
inline constexpr ChipId kBmsWil = 119;

}  // namespace chip

struct ChipVersion {
    ChipId chip_id = 0;
    uint8_t major = 0;
    uint8_t minor = 0;

    bool operator==(const ChipVersion&) const = default;
};

// A component as a device reports it, or the image that the library holds for a chip. Laid out as on the
// wire.
struct ChipVersionEntry {
    uint8_t valid = 0;        // non-zero: the component is present, or the image is held
    uint8_t image_index = 0;  // this and the next two bytes are zero unless a device set them
    uint8_t model_value = 0;  // a firmware variant or a count of FlexRay controllers, by chip
    uint8_t reserved = 0;
    ChipId chip_id = 0;
    uint32_t version = 0;  // major << 8 | minor, or a longer word: see SplitVersionWord
    std::array<uint8_t, 4> model_data{};

    bool operator==(const ChipVersionEntry&) const = default;
};
static_assert(sizeof(ChipVersionEntry) == 16);

// The version word of a component that did not report its version.
inline constexpr uint32_t kNoVersionWord = 0xFFFF;

// Whether a component that the device listed runs a version that counts: it is present, and its version is
// neither 0.0 nor 255.255. A device's own list leaves the valid byte 1 for both.
constexpr bool HasUsableVersion(const ChipVersionEntry& component) {
    return component.valid != 0 && component.version != 0 && component.version != kNoVersionWord;
}

// The entry's valid byte stays 0.
constexpr ChipVersionEntry MakeChipVersionEntry(ChipId id, uint8_t major, uint8_t minor) {
    return {.chip_id = id, .version = uint32_t{major} << 8 | minor};
}

struct MajorMinor {
    uint8_t major = 0;
    uint8_t minor = 0;

    auto operator<=>(const MajorMinor&) const = default;
};

// A version word has two, three or four parts of a byte each; these are its first two.
constexpr MajorMinor SplitVersionWord(uint32_t word) {
    while (word > 0xFFFF) word >>= 8;
    return {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

using ChipVersionMap = std::map<ChipId, ChipVersionEntry>;
// The path of each chip's image file.
using ChipImagePaths = std::map<ChipId, std::string>;
// Which chips an update is to flash.
using ChipUpdateMap = std::map<ChipId, bool>;

// "MCHIP", "Core", "SFP-KA1" and so on; the id in decimal for a chip without a name.
std::string GetChipComponentName(ChipId id);

// Empty for a chip that is no SFP module.
std::string_view GetSfpModuleName(ChipId id);

// The id that the same part has on the main board (slot 0) or in expansion slot 1 or 2; the id itself when
// there is none.
ChipId MapChipIdVariant(ChipId id, uint32_t slot);

bool IsLinuxChip(ChipId id);

// Whether the device reported the main chip of a Zolv board in expansion slot 1 or 2, or, for any other
// slot, on its main board.
bool HasZolvSlotChip(const ChipVersionMap& versions, uint32_t slot);

}  // namespace vyrdax
