// Which checkers each type of device gets.
#include <algorithm>

#include "firmware/checkers/composite_checkers.h"
#include "firmware/checkers/update_checker.h"
#include "firmware/images/image_table.h"

namespace vyrdax {
namespace {

using enum DeviceType;
using namespace chip;

using Condition = bool (*)(const CheckedDevice&);

template <ChipId kId>
bool Reports(const CheckedDevice& device) {
    return FindChipVersion(device.running, kId) != nullptr;
}

// A Tovel's board id is the id of its main board's main chip.
template <ChipId kId>
bool BoardIs(const CheckedDevice& device) {
    return device.board_id == kId;
}

bool ReportsZchipAlone(const CheckedDevice& device) {
    return Reports<kTalmo2Zchip>(device) && !Reports<kTalmo2Cchip>(device);
}

bool HasBootloader5(const CheckedDevice& device) {
    return device.bootloader_version >= 0x500;
}

bool HasOlderBootloader(const CheckedDevice& device) {
    return !HasBootloader5(device);
}

// The two kinds of ZebTarn2 differ in the second character of their serial numbers.
bool SerialIsOfBlock(const CheckedDevice& device, std::string_view block_name) {
    return device.serial_text.size() > 1 &&
           device.serial_text[1] == FindSerialBlock(block_name)->first_serial[1];
}

bool IsPlainTarn2(const CheckedDevice& device) {
    return SerialIsOfBlock(device, "ZebTarn2");
}

// Its Zynq is a Z7010 when the device lists only that chip's version, and an update then flashes its image.
bool IsTarn2WithZ7010(const CheckedDevice& device) {
    return IsPlainTarn2(device) && Reports<kTarn2Z7010Zchip>(device) && !Reports<kTarn2Zchip>(device);
}

bool IsTarn2WithoutZ7010(const CheckedDevice& device) {
    return IsPlainTarn2(device) && !IsTarn2WithZ7010(device);
}

bool IsTarn2Zl(const CheckedDevice& device) {
    return SerialIsOfBlock(device, "ZebTarn2ZL");
}

enum class Kind { Qfx, Fpga, Zynq };
using enum Kind;

struct ChipRow {
    DeviceType type;
    Kind kind;
    std::string_view display_name;
    ChipId id;
    Condition when = nullptr;  // null: always
    ChipId image_of = 0;       // for a chip that takes another's image
};

// The rows of a type stand in the order in which its chips are checked.
constexpr ChipRow kChipRows[] = {
    {ZebTarn2, Zynq, "ZebTarn2 Core", kTarn2Zchip, IsTarn2WithoutZ7010},
    {ZebTarn2, Zynq, "ZebTarn2 Core", kTarn2Z7010Zchip, IsTarn2WithZ7010},
    {ZebTarn2, Qfx, "ZebTarn2 MCHIP", kTarn2ZlMchip, IsTarn2Zl},
    {ZebTarn3, Qfx, "ZebTarn3 MCHIP", kTarn3Mchip},
    {ZebTarrow, Qfx, "ZebTarrow MCHIP", kTarrowMchip},
    {ZebIO2Tessel, Qfx, "Zeb-IO2 Tessel MCHIP", kTesselMchip},
    {ZebOttery, Qfx, "ZebOttery MCHIP", kOtteryMchip},
    {ZebDunmere, Qfx, "ZebDunmere MCHIP", kDunmereMchip},
    {ZebDunmereT, Qfx, "ZebDunmere MCHIP", kDunmereTMchip},
    {ZebDunmereExpress, Qfx, "ZebDunmere MCHIP", kDunmereExpressMchip},
    {ZebHalcot, Qfx, "ZebDunmere MCHIP", kHalcotMchip},
    {ZebWBMS, Qfx, "Zeb BMS MCHIP", kBmsMchip},
    {ZebOrla2, Zynq, "ZebOrla2 Core", kOrla2Zchip},
    {ZebOrla2, Qfx, "ZebOrla2 MCHIP", kOrla2Sysmon},

    {Pellmark4_1, Qfx, "Pellmark4-1 MCHIP", kPelk41Mchip},
    {Pellmark4_2, Qfx, "Pellmark4-2 MCHIP", kPelk42Mchip},
    {Pellmark4_2EL, Qfx, "Pelk4 MCHIP", kPelk42ElMchip, nullptr, kPelk44Mchip},
    {Pellmark4_IND, Qfx, "Pelk4-IND MCHIP", kPelk4IndMchip},
    {Pellmark4_4, Qfx, "Pelk4 MCHIP", kPelk44Mchip},
    {Pellmark4_4, Qfx, "Pelk4 SCHIP", kPelk44Schip},
    {Pellmark4_4, Fpga, "Pelk4 Core", kPelk44Core},

    {Ambrel, Qfx, "Ambrel MCHIP", kAmbrelMchip},
    {Ambrel, Qfx, "Ambrel Ext. Flash", kAmbrelExtFlash, Reports<kAmbrelExtFlash>},

    {DaxMossel, Qfx, "Mossel MCHIP", kMosselMchip},
    {DaxMossel, Qfx, "Mossel SCHIP", kMosselSchip},

    {Talmo2, Qfx, "Talmo2 MCHIP", kTalmo2Mchip},
    {Talmo2, Qfx, "Talmo2 CCHIP", kTalmo2Cchip, Reports<kTalmo2Cchip>},
    {Talmo2, Qfx, "Talmo2 ZCHIP", kTalmo2Zchip, ReportsZchipAlone},
    {Talmo2, Fpga, "Talmo2 Core", kTalmo2CoreSg4, HasBootloader5},
    {Talmo2, Fpga, "Talmo2 Core", kTalmo2Core, HasOlderBootloader},

    {Tovel, Qfx, "Talmo 2 Zolv MCHIP", kZolvMchip, BoardIs<kZolvMchip>},
    {Tovel, Qfx, "Talmo 2 Zolv ZCHIP", kZolvZchip, BoardIs<kZolvMchip>},
    {Tovel, Qfx, "Sprett ZolvZ ZCHIP", kSprettZchip, BoardIs<kSprettZchip>},
    {Tovel, Qfx, "Sprett ZolvZ FCHIP", kSprettFchip, BoardIs<kSprettZchip>},
    {Tovel, Fpga, "Tovel Core", kTovelCore},
    {Tovel, Fpga, "Analog Zolv", kQuarrinAnalogCore, Reports<kQuarrinAnalogCore>},
    {Tovel, Fpga, "Flexray Zolv", kQuarrinFlexrayCore, Reports<kQuarrinFlexrayCore>},
    {Tovel, Qfx, "Slave A Talmo 2 Zolv MCHIP", kZolvSlot1Mchip, Reports<kZolvSlot1Mchip>},
    {Tovel, Qfx, "Slave A Talmo 2 Zolv ZCHIP", kZolvSlot1Zchip, Reports<kZolvSlot1Mchip>},
    {Tovel, Qfx, "HID", kTovelHid},
};

// The types whose chips come from their model's own list.
struct GenericRow {
    DeviceType type;
    ChipId excluded = 0;
    bool ignore_unreported = false;
    std::array<ChipId, 2> alternatives{};  // two chips of which a device has one
};

constexpr GenericRow kGenericRows[] = {
    {.type = Talmo3, .excluded = kTalmo3Linux},
    {.type = Talmo3FlexRay, .excluded = kTalmo3Linux},
    {.type = Talmo3T1sLin, .excluded = kTalmo3Linux},
    {.type = Mendo2, .excluded = kTalmo3Linux},
    {.type = DravikConnect, .excluded = kConnectLinux},
    {.type = ZebBrunnel, .excluded = kPhyQ3244, .ignore_unreported = true},
    {.type = ZebBrunnel2, .excluded = kPhyQ3244, .ignore_unreported = true},
    {.type = ZebA2B, .alternatives = {kA2bZchip, kA2bRevBZchip}},
    {.type = ZebFaywick2},
    {.type = ZebFaywick3},
    {.type = ZebTarnT1S},
    {.type = ZebOrla, .alternatives = {kOrlaZchip, kOrlaFfgZchip}},
    {.type = ZebVenn2},
};

std::unique_ptr<IDravik3GUpdateChecker> MakeChecker(const GenericRow& row, const CheckedDevice& device) {
    auto checker =
        std::make_unique<GenericChecker>(device.firmware_chips, device.running, device.chosen_images);
    if (row.excluded != 0) checker->ExcludeChip(row.excluded);
    if (row.ignore_unreported) checker->IgnoreUnreportedChips();
    if (row.alternatives[0] != 0) checker->AddAlternatives(row.alternatives);
    return checker;
}

std::unique_ptr<IDravik3GUpdateChecker> MakeChecker(const ChipRow& row, const CheckedDevice& device,
                                                    std::string_view image_folder) {
    CheckedChip checked{
        .display_name = std::string(row.display_name),
        .id = row.id,
        .running = {GetChipVersionMajor(device.running, row.id), GetChipVersionMinor(device.running, row.id)},
    };
    if (row.kind == Fpga) return std::make_unique<FpgaUpdateChecker>(std::move(checked));
    if (row.kind == Zynq) return std::make_unique<ZynQUpdateChecker>(std::move(checked));
    const auto chosen = device.chosen_images.find(row.id);
    const std::string_view file_name =
        chosen != device.chosen_images.end() && chosen->second != nullptr
            ? chosen->second->file_name
            : GetFirmwareImageFileName(row.image_of != 0 ? row.image_of : row.id);
    return std::make_unique<CDravik3GChipUpdateChecker>(std::move(checked),
                                                        std::string(image_folder).append(file_name));
}

}  // namespace

ChipId ImageChipOf(DeviceType type, ChipId chip_id) {
    for (const ChipRow& row : kChipRows) {
        if (row.type == type && row.id == chip_id && row.image_of != 0) return row.image_of;
    }
    return chip_id;
}

std::unique_ptr<IDravik3GUpdateChecker> CreateUpdateChecker(std::string_view image_folder,
                                                            const CheckedDevice& device) {
    const auto* generic = std::ranges::find(kGenericRows, device.type, &GenericRow::type);
    if (generic != std::end(kGenericRows)) return MakeChecker(*generic, device);

    UpdateCheckers children;
    for (const ChipRow& row : kChipRows) {
        if (row.type == device.type && (row.when == nullptr || row.when(device))) {
            children.push_back(MakeChecker(row, device, image_folder));
        }
    }
    if (children.size() == 1) return std::move(children.front());
    // A Quarrin can be checked, but has no chip that the library would update on its own.
    if (children.empty() && device.type != Quarrin) return nullptr;
    return std::make_unique<CDravik3GUpdateChecker>(std::move(children));
}

}  // namespace vyrdax
