// The table of models. model.h says what the cells mean.
#include "models/model.h"
#include "models/ports/brunnel.h"
#include "models/ports/quartov.h"
#include "models/ports/talmo.h"
#include "models/ports/zeb.h"
#include "models/ports/zeb_bms.h"

namespace vyrdax {
namespace {

using namespace capability;
using namespace chip;
using namespace status_layout;

// Every directly attached model has these.
constexpr Capabilities kDirect = kRtc | kStatusRequest | kExtendedSettingsRead | kHostVersion;
constexpr Capabilities kTalmo =
    kDirect | kSlaveVersionRequest | kFlag30 | kMacAddressList | kBusVoltageMonitor;
constexpr Capabilities kQuartov = kDirect | kSlaveVersionRequest | kFlag10 | kBusVoltageMonitor;
constexpr Capabilities kDunmere = kDirect | kFlag32 | kFlag33 | kMacAddressList;
constexpr Capabilities kZeb = kDirect | kScalesTimestamps | kMacAddressList | kFlag76;
constexpr Capabilities kFaywick = kZeb | kTcpConnection | kFlag32 | kFlag33 | kFlag51;
constexpr Capabilities kBrunnel = kZeb | kTcpConnection | kSlaveVersionRequest | kFlag30 | kFlag33 | kFlag51;

constexpr LinkRule kComPort = {.otherwise = LinkType::ComPort};
constexpr LinkRule kEthernetOrComPort = {.if_marked = {LinkType::RawEthernet},
                                         .otherwise = LinkType::ComPort};
constexpr LinkRule kTcpOrEthernet = {.if_marked = {LinkType::Tcp}, .otherwise = LinkType::RawEthernet};
constexpr LinkRule kTcpEthernetOrUsb3 = {.if_marked = {LinkType::Tcp, LinkType::RawEthernet},
                                         .otherwise = LinkType::Usb3};

constexpr NetworkCounts kTwoCanLinEthernet = {.can = 2, .lin = 1, .k_line = 1, .ethernet = 1};

constexpr uint32_t kKiB = 1024;
constexpr uint32_t kMiB = 1024 * kKiB;
constexpr std::string_view kPhy3310 = "Marvell 88Q3310P (10GBASE-T PHY)";
constexpr Phy kDunmerePhy1 = {kPhy3310, 2 * kMiB};
constexpr Phy kDunmerePhy2 = {kPhy3310, 2408 * kKiB};
constexpr Phy kDunmereSwitch = {"Marvell 88Q6113B (SWITCH)", 16 * kMiB};

constexpr BootloaderRule DunmereBootloader(ChipId chip) {
    return {.files = {chip}, .flashed_as = kDunmereMchip, .settle_delay = Milliseconds(1000)};
}

// Completes the row of a model with one chip, whose version is that of the main firmware.
constexpr Model WithOneChip(ChipId chip, Model model) {
    model.chips = {chip};
    if (model.generation == kDirectGeneration) model.versions = {{chip, 0}};
    if (model.bootloader.files.empty() && model.bootloader.bundle_images.empty())
        model.bootloader.files = {chip};
    return model;
}

// Completes the row of a model that is built on the Talmo3's board.
constexpr Model OnTalmo3Board(Model model) {
    model.model_id = 33;
    model.has |= kTalmo | kTcpConnection;
    model.capability_value6 = 2;
    model.triple_setting = 2;
    model.script_locations = {1};
    model.versions = {{kTalmo3Zchip, 0}, {kTalmo3Schip, 1}};
    model.prefers_component_versions = true;
    model.status = kFlagAndEntry;
    model.links = kTcpOrEthernet;
    model.bootloader.kind = BootloaderKind::Talmo3;
    return model;
}

// Completes the rows of the Quarrin and the Tovel. Each lists the chips of both.
constexpr Model OnQuartovBoard(Model model) {
    model.port = MakePort<DevicePortQuartov>;
    model.has = kQuartov;
    model.lacks = kFlag31 | kFlag36;
    model.triple_setting = 2;
    model.script_locations = {1, 0};
    model.chips = {kQuarrinCore,    kQuarrinHid,        kZolvSlot2Mchip,     kZolvSlot2Zchip, kTovelCore,
                   kTovelHid,       kQuarrinAnalogCore, kQuarrinFlexrayCore, kZolvMchip,      kZolvZchip,
                   kZolvSlot1Mchip, kZolvSlot1Zchip,    kSprettZchip,        kSprettFchip};
    model.status = kFlagAndOptionalEntry;
    model.links.otherwise = LinkType::QuarrinUsb;
    model.bootloader.kind = BootloaderKind::Quarrin;
    return model;
}

// Completes the rows of the two Brunnels.
constexpr Model OnBrunnelBoard(Model model) {
    model.has = kBrunnel;
    model.lacks = kFlag31;
    model.capability_value6 = 1;
    model.triple_setting = 2;
    model.script_locations = {1};
    model.can_clock_hz = 20'000'000;
    model.status = kPowerFlags;
    model.links = kTcpEthernetOrUsb3;
    model.bootloader.kind = BootloaderKind::ZebMultiChip;
    model.bootloader.files = {kSfpKa1, kSfpKa2, kSfpKa3, kSfpKb1, kSfpKc1, kSfpKd1, kPhyEnt11100};
    return model;
}

// clang-format off
constexpr Model kModels[] = {
    // Talmo, Mendo and dravik Connect.
    {
        .type = DeviceType::Talmo2, .port = MakePort<DevicePortTalmo2>, .model_id = 18,
        .has = kTalmo | kFlag10, .capability_value6 = 1, .triple_setting = 2, .script_locations = {1, 0},
        .networks = {.can = 8, .low_speed_can = 2, .single_wire_can = 2, .lin = 4, .k_line = 4,
                     .ethernet = 1},
        .chips = {kTalmo2Mchip, kTalmo2Cchip, kTalmo2Core, kTalmo2CoreSg4, kTalmo2Zchip},
        .versions = {{kTalmo2Mchip, 0}, {kTalmo2Core, 2}},
        .status = kPowerFlags, .links = kEthernetOrComPort,
        .bootloader = {.kind = BootloaderKind::Talmo2,
                       .files = {kTalmo2Mchip, kTalmo2Cchip, kTalmo2Zchip, kTalmo2Core, kTalmo2CoreSg4}},
    },
    OnTalmo3Board({
        .type = DeviceType::Talmo3, .port = MakePort<DevicePortTalmo3>,
        .networks = {.can = 16, .low_speed_can = 2, .single_wire_can = 2, .lin = 8, .k_line = 2,
                     .ethernet = 3},
        .chips = {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux, kKaz01Zchip},
        .bootloader = {.files = {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux, kKaz01Zchip}},
    }),
    OnTalmo3Board({
        .type = DeviceType::Talmo3FlexRay, .port = MakePort<DevicePortTalmo3FlexRay>, .has = kFlexRay,
        .networks = {.can = 15, .lin = 4, .k_line = 4, .flexray = 6, .ethernet = 3},
        .chips = {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux, kKaz02Zchip, kKaz02Fchip},
        .bootloader = {.files = {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux, kKaz02Zchip, kKaz02Fchip}},
    }),
    OnTalmo3Board({
        .type = DeviceType::Talmo3T1sLin, .port = MakePort<DevicePortTalmo3>,
        .networks = {.can = 8, .lin = 10, .k_line = 4, .ethernet = 2, .automotive_ethernet = 8},
        .chips = {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux, kKaz04Zchip},
        .bootloader = {.files = {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux, kKaz04Zchip}},
    }),
    OnTalmo3Board({
        .type = DeviceType::Mendo2,
        .networks = {.can = 8, .lin = 2, .k_line = 2, .ethernet = 2},
        .chips = {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux},
        .bootloader = {.files = {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux,
                                 {kMendo2Patch, "talmo3_zchip_mb_patch.qfx"}}},
    }),
    {
        .type = DeviceType::DravikConnect, .model_id = 51,
        .has = kDirect | kImei | kFlag30 | kMacAddressList | kBusVoltageMonitor | kTcpConnection,
        .capability_value6 = 2, .triple_setting = 2, .script_locations = {1},
        .networks = {.can = 8, .lin = 2, .k_line = 2, .ethernet = 2},
        .chips = {kConnectZchip, kConnectLinux},
        .versions = {{kConnectZchip, 0}}, .prefers_component_versions = true,
        .status = kFlagAndEntry, .links = kTcpOrEthernet,
        .bootloader = {.kind = BootloaderKind::DravikConnect, .files = {kConnectZchip, kConnectLinux}},
    },

    // Quarrin and Tovel. Their networks depend on the boards that are fitted, so none are listed.
    OnQuartovBoard({
        .type = DeviceType::Quarrin, .model_id = 10,
        .versions = {{kZolvMchip, 0}, {kQuarrinCore, 1}, {kZolvZchip, 2}, {kQuarrinHid, 3}},
        .bootloader = {.files = {kQuarrinAnalogCore, kQuarrinFlexrayCore, kZolvMchip, kZolvZchip,
                                 kZolvSlot1Mchip, kZolvSlot1Zchip, kSprettZchip, kSprettFchip}},
    }),
    OnQuartovBoard({
        .type = DeviceType::Tovel, .model_id = 11,
        .versions = {{kZolvMchip, 0}, {kTovelCore, 1}, {kZolvZchip, 2}, {kTovelHid, 3}},
        .links = {.bypasses_service = true},
        .bootloader = {.files = {kTovelCore, kTovelHid, kQuarrinAnalogCore, kQuarrinFlexrayCore, kZolvMchip,
                                 kZolvZchip, kZolvSlot1Mchip, kZolvSlot1Zchip, kSprettZchip, kSprettFchip}},
    }),

    // Pellmark, Ambrel and Mossel.
    WithOneChip(kPelk41Mchip, {
        .type = DeviceType::Pellmark4_1, .model_id = 24,
        .has = kDirect | kFlag32, .lacks = kFlag31, .script_locations = {2},
        .networks = {.can = 1}, .links = kComPort,
    }),
    WithOneChip(kPelk42Mchip, {
        .type = DeviceType::Pellmark4_2, .model_id = 24,
        .has = kDirect | kFlag32, .script_locations = {0},
        .networks = {.can = 2}, .links = kComPort, .bootloader = {.kind = BootloaderKind::Pelk42},
    }),
    WithOneChip(kPelk42ElMchip, {
        .type = DeviceType::Pellmark4_2EL, .model_id = 12,
        .has = kDirect | kFlag32 | kMacAddressList, .script_locations = {0},
        .networks = kTwoCanLinEthernet, .status = kFlagAndOptionalEntry, .links = kEthernetOrComPort,
        .bootloader = {.kind = BootloaderKind::Pelk4El, .files = {{kPelk42ElMchip, "pelk44_mchip.qfx"}}},
    }),
    {
        .type = DeviceType::Pellmark4_4, .model_id = 12,
        .has = kDirect | kSlaveVersionRequest | kFlag10 | kFlag32, .script_locations = {0},
        .networks = {.can = 4},
        .chips = {kPelk44Mchip, kPelk44Schip, kPelk44Core},
        .versions = {{kPelk44Mchip, 0}, {kPelk44Schip, 1}, {kPelk44Core, 2}},
        .links = kComPort,
        .bootloader = {.kind = BootloaderKind::Pelk44, .files = {kPelk44Mchip, kPelk44Schip, kPelk44Core}},
    },
    WithOneChip(kPelk4IndMchip, {
        .type = DeviceType::Pellmark4_IND, .model_id = 35,
        .has = kDirect | kFlag32 | kMacAddressList, .script_locations = {0},
        .networks = kTwoCanLinEthernet, .status = Entries(1), .links = kEthernetOrComPort,
    }),
    {
        .type = DeviceType::Ambrel, .model_id = 21,
        .has = kDirect | kSlaveVersionRequest, .lacks = kFlag31, .script_locations = {0},
        .networks = {.can = 1, .low_speed_can = 1, .single_wire_can = 1}, .can_clock_hz = 50'000'000,
        .chips = {kAmbrelMchip, kAmbrelExtFlash}, .versions = {{kAmbrelMchip, 0}, {kAmbrelExtFlash, 3}},
        .links = kComPort,
        .bootloader = {.kind = BootloaderKind::Ambrel, .files = {kAmbrelMchip, kAmbrelExtFlash}},
    },
    {
        .type = DeviceType::DaxMossel, .model_id = 31,
        .has = kDirect | kSlaveVersionRequest | kImei | kFlag30 | kBusVoltageMonitor,
        .capability_value6 = 1, .triple_setting = 2, .script_locations = {6},
        .networks = {.can = 4, .single_wire_can = 1, .lin = 1, .k_line = 1, .ethernet = 1},
        .chips = {kMosselMchip, kMosselSchip}, .versions = {{kMosselMchip, 0}, {kMosselSchip, 1}},
        .links = kComPort,
        .bootloader = {.kind = BootloaderKind::Mossel, .files = {kMosselMchip, kMosselSchip}},
    },

    // Nodes on a CAN network of another device.
    WithOneChip(kTesselMchip, {
        .type = DeviceType::ZebIO2Tessel, .generation = kCanNodeGeneration, .model_id = 30,
        .networks = {.can = 1},
    }),
    WithOneChip(kEcu12Mchip, {
        .type = DeviceType::DaxECU12, .generation = kCanNodeGeneration, .model_id = 8,
        .networks = {.can = 2, .low_speed_can = 2, .single_wire_can = 2, .lin = 1, .k_line = 1},
    }),

    // Zeb models with a single-chip bootloader.
    WithOneChip(kOtteryMchip, {
        .type = DeviceType::ZebOttery, .model_id = 34,
        .has = kDunmere | kBusVoltageMonitor, .script_locations = {0},
        .networks = kTwoCanLinEthernet, .status = Entries(7), .links = kComPort,
    }),
    WithOneChip(kDunmereMchip, {
        .type = DeviceType::ZebDunmere, .model_id = 39,
        .has = kDunmere | kBusVoltageMonitor, .capability_value6 = 1, .script_locations = {6},
        .networks = kTwoCanLinEthernet, .phys = {kDunmerePhy1, kDunmerePhy2, kDunmereSwitch},
        .status = Entries(18), .links = kComPort, .bootloader = DunmereBootloader(kDunmereMchip),
    }),
    WithOneChip(kDunmereTMchip, {
        .type = DeviceType::ZebDunmereT, .model_id = 39, .has = kDunmere,
        .networks = kTwoCanLinEthernet, .phys = {kDunmerePhy1, kDunmerePhy2, kDunmereSwitch},
        .status = Entries(18), .links = kComPort, .bootloader = DunmereBootloader(kDunmereTMchip),
    }),
    WithOneChip(kDunmereExpressMchip, {
        .type = DeviceType::ZebDunmereExpress, .model_id = 39, .has = kDunmere, .script_locations = {0},
        .networks = kTwoCanLinEthernet, .phys = {kDunmerePhy1, kDunmerePhy2, kDunmereSwitch},
        .status = Entries(18), .links = kComPort, .bootloader = DunmereBootloader(kDunmereExpressMchip),
    }),
    WithOneChip(kHalcotMchip, {
        .type = DeviceType::ZebHalcot, .model_id = 39,
        .has = kDunmere | kBusVoltageMonitor, .capability_value6 = 1, .script_locations = {6},
        .networks = kTwoCanLinEthernet, .phys = {kDunmerePhy1, kDunmerePhy2, kDunmereSwitch, kDunmereSwitch},
        .status = Entries(18), .links = kComPort, .bootloader = DunmereBootloader(kHalcotMchip),
    }),
    WithOneChip(kTarrowMchip, {
        .type = DeviceType::ZebTarrow, .model_id = 60,
        .has = kDirect | kFlag32 | kFlag76, .lacks = kFlag31, .script_locations = {0},
        .networks = {.ethernet = 2, .automotive_ethernet = 2, .mdio = 1}, .can_clock_hz = 0,
        .phys = {{"PHY 1: Marvell 88Q3310P (10GBASE-T PHY)", 512 * kKiB},
                 {"PHY 2: Marvell 88Q3310P (10GBASE-T PHY)", 512 * kKiB},
                 {"PHY 3: Marvell 88Q3244 (10GBASE-T1 PHY)", kMiB},
                 {"PHY 4: Marvell 88Q3244 (10GBASE-T1 PHY)", kMiB}},
        .links = kComPort,
    }),
    WithOneChip(kTarn2ZlMchip, {
        .type = DeviceType::ZebTarn2, .owns_serial = IsTarn2ZlSerial, .model_id = 27,
        .has = kDirect | kFlag32 | kFlag33 | kFlag76, .lacks = kFlag31, .script_locations = {0},
        .networks = {.ethernet = 1, .automotive_ethernet = 1, .mdio = 1}, .can_clock_hz = 42'000'000,
        .macsec_networks = {DAX_NETWORK_AE_01}, .links = kComPort,
    }),
    WithOneChip(kTarn3Mchip, {
        .type = DeviceType::ZebTarn3, .model_id = 49,
        .has = kDirect | kFlag32 | kFlag33 | kFlag76, .lacks = kFlag31, .script_locations = {0},
        .networks = {.ethernet = 1, .automotive_ethernet = 1, .mdio = 1}, .can_clock_hz = 0,
        .macsec_networks = {DAX_NETWORK_AE_01, DAX_NETWORK_ETHERNET},
        .phys = {{kPhy3310, 512 * kKiB},
                 {"Marvell 88Q3244 (10GBASE-T1 PHY)", kMiB},
                 {"Marvell 88Q4364 (10GBASE-T1 PHY)", 0}},
        .links = kComPort,
    }),
    {
        .type = DeviceType::ZebWBMS, .port = MakePort<DevicePortZebBMS>, .model_id = 48,
        .has = kDirect | kFlag32 | kMacAddressList | kWbmsVersion | kFlag63, .script_locations = {0},
        .networks = {.can = 2, .ethernet = 1},
        .chips = {kBmsMchip, kBmsWil}, .versions = {{kBmsMchip, 0}}, .prefers_component_versions = true,
        .status = Entries(1), .links = kEthernetOrComPort, .bootloader = {.files = {kBmsMchip}},
    },

    // Zeb models with a Zeb bootloader. Where two chips share a version pair, a device has one of them.
    {
        .type = DeviceType::ZebOrla, .port = MakePort<ZebDevicePort>, .model_id = 19,
        .has = kZeb | kTcpConnection | kFlag30 | kFlag51 | kBusVoltageMonitor, .lacks = kFlag31 | kFlag36,
        .capability_value6 = 1, .triple_setting = 2, .script_locations = {1},
        .networks = {.can = 8, .single_wire_can = 2, .lin = 1, .k_line = 1, .ethernet = 2,
                     .automotive_ethernet = 12, .mdio = 5, .others = {DAX_NETWORK_ETHERNET_DAQ}},
        .can_clock_hz = 20'000'000,
        .chips = {kOrlaZchip, kOrlaFfgZchip}, .versions = {{kOrlaZchip, 0}, {kOrlaFfgZchip, 0}},
        .status = kPowerFlags, .links = kTcpOrEthernet,
        .bootloader = {.kind = BootloaderKind::Zeb, .bundle_images = {kOrlaZchip, kOrlaFfgZchip}},
    },
    {
        .type = DeviceType::ZebOrla2, .port = MakePort<ZebDevicePort>, .model_id = 47,
        .has = kZeb | kTcpConnection | kSlaveVersionRequest | kFlag33, .lacks = kFlag31,
        .script_locations = {0},
        .networks = {.can = 8, .lin = 2, .ethernet = 3, .automotive_ethernet = 16, .mdio = 5},
        .can_clock_hz = 20'000'000,
        .chips = {kOrla2Zchip}, .versions = {{kOrla2Zchip, 0}, {kOrla2Sysmon, 1}},
        .status = kPowerFlags, .links = {.if_marked = {LinkType::Tcp, LinkType::RawEthernet}},
        .bootloader = {.kind = BootloaderKind::ZebWithPeripheral,
                       .bundle_images = {kOrla2Zchip, kOrla2Sysmon}},
    },
    OnBrunnelBoard({
        .type = DeviceType::ZebBrunnel, .port = MakePort<DevicePortBrunnel>, .model_id = 36,
        .networks = {.can = 5, .lin = 1, .k_line = 1, .ethernet = 2, .automotive_ethernet = 2, .i2c = 3,
                     .mdio = 2, .others = {DAX_NETWORK_MS_CAN, DAX_NETWORK_FLEXRAY1A, DAX_NETWORK_FLEXRAY1B,
                                           DAX_NETWORK_ETHERNET_DAQ}},
        .chips = {kBrunnelZchip, kBrunnelFfgZchip, kBrunnelUsb, kBrunnelUsbZ7010, kBrunnelUsbZ7007s, kSfpKa1,
                  kSfpKa2, kSfpKa3, kSfpKb1, kSfpKc1, kSfpKd1, kPhyQ3244, kPhyEnt11100},
        .versions = {{kBrunnelZchip, 1}, {kBrunnelFfgZchip, 1}, {kBrunnelUsb, 2}, {kBrunnelUsbZ7010, 2},
                     {kBrunnelUsbZ7007s, 2}},
        .bootloader = {.bundle_images = {kBrunnelZchip, kBrunnelFfgZchip, kBrunnelUsb, kBrunnelUsbZ7010,
                                         kBrunnelUsbZ7007s}},
    }),
    OnBrunnelBoard({
        .type = DeviceType::ZebBrunnel2, .port = MakePort<DevicePortBrunnel2>, .model_id = 57,
        .networks = {.can = 1, .lin = 6, .k_line = 4, .ethernet = 2, .automotive_ethernet = 8, .i2c = 2,
                     .spi = 6, .mdio = 2},
        .macsec_networks = {DAX_NETWORK_AE_01, DAX_NETWORK_AE_02},
        .chips = {kBrunnel2Zchip, kBrunnelUsb, kBrunnelUsbZ7010, kBrunnelUsbZ7007s, kSfpKa1, kSfpKa2, kSfpKa3,
                  kSfpKb1, kSfpKc1, kSfpKd1, kPhyQ3244, kPhyEnt11100},
        .versions = {{kBrunnel2Zchip, 1}, {kBrunnelUsb, 2}, {kBrunnelUsbZ7010, 2}, {kBrunnelUsbZ7007s, 2}},
        .bootloader = {.bundle_images = {kBrunnel2Zchip, kBrunnelUsb, kBrunnelUsbZ7010, kBrunnelUsbZ7007s}},
    }),
    {
        .type = DeviceType::ZebA2B, .port = MakePort<ZebDevicePort>, .model_id = 40,
        .has = kZeb | kTcpConnection | kFlag32, .lacks = kFlag31, .script_locations = {0},
        .networks = {.can = 2, .lin = 1, .k_line = 1, .ethernet = 1, .i2c = 2, .a2b = 2, .mdio = 1},
        .can_clock_hz = 20'000'000,
        .chips = {kA2bZchip, kA2bRevBZchip}, .versions = {{kA2bZchip, 0}, {kA2bRevBZchip, 0}},
        .links = {.if_marked = {LinkType::Tcp, LinkType::RawEthernet, LinkType::Usb3}, .otherwise = LinkType::Usb2},
        .bootloader = {.kind = BootloaderKind::Zeb, .bundle_images = {kA2bZchip, kA2bRevBZchip}},
    },
    WithOneChip(kFaywick2Zchip, {
        .type = DeviceType::ZebFaywick2, .port = MakePort<ZebDevicePort>, .model_id = 50,
        .has = kFaywick, .lacks = kFlag31, .script_locations = {0},
        .networks = {.can = 2, .lin = 1, .k_line = 1, .ethernet = 1, .automotive_ethernet = 3, .mdio = 4},
        .can_clock_hz = 20'000'000, .macsec_networks = {DAX_NETWORK_AE_01}, .links = kTcpEthernetOrUsb3,
        .bootloader = {.kind = BootloaderKind::Zeb, .bundle_images = {kFaywick2Zchip}},
    }),
    WithOneChip(kFaywick3Zchip, {
        .type = DeviceType::ZebFaywick3, .port = MakePort<ZebDevicePort>, .model_id = 54,
        .has = kFaywick, .lacks = kFlag31, .script_locations = {0},
        .networks = {.can = 2, .lin = 1, .k_line = 1, .ethernet = 1, .automotive_ethernet = 7, .spi = 6,
                     .mdio = 2},
        .can_clock_hz = 20'000'000, .macsec_networks = {DAX_NETWORK_AE_01},
        .status = kPowerFlags, .links = kTcpEthernetOrUsb3,
        .bootloader = {.kind = BootloaderKind::Zeb, .bundle_images = {kFaywick3Zchip}},
    }),
    {
        .type = DeviceType::ZebTarn2, .port = MakePort<ZebDevicePort>, .model_id = 27,
        .has = kDirect | kScalesTimestamps | kFlag32 | kFlag33, .lacks = kFlag31, .script_locations = {0},
        .networks = {.ethernet = 1, .automotive_ethernet = 1, .mdio = 2}, .can_clock_hz = 42'000'000,
        .chips = {kTarn2Zchip}, .versions = {{kTarn2Zchip, 0}, {kTarn2Z7010Zchip, 0}},
        .links = {.if_marked = {LinkType::RawEthernet}, .otherwise = LinkType::Usb3},
        .bootloader = {.kind = BootloaderKind::Zeb, .bundle_images = {kTarn2Zchip, kTarn2Z7010Zchip}},
    },
    WithOneChip(kTarnT1sZchip, {
        .type = DeviceType::ZebTarnT1S, .port = MakePort<ZebDevicePort>, .model_id = 56,
        .has = kZeb | kFlag32 | kFlag33 | kFlag51, .lacks = kFlag31, .script_locations = {0},
        .networks = {.ethernet = 1, .automotive_ethernet = 1, .spi = 1, .mdio = 1}, .can_clock_hz = 0,
        .links = {.otherwise = LinkType::Usb3},
        .bootloader = {.kind = BootloaderKind::Zeb, .bundle_images = {kTarnT1sZchip}},
    }),
    WithOneChip(kVenn2Zchip, {
        .type = DeviceType::ZebVenn2, .port = MakePort<ZebDevicePort>, .model_id = 20,
        .has = kZeb | kTcpConnection | kFlag32, .lacks = kFlag31 | kFlag36, .script_locations = {0},
        .networks = {.can = 1, .ethernet = 1, .automotive_ethernet = 2, .mdio = 2,
                     .others = {DAX_NETWORK_MS_CAN}},
        .can_clock_hz = 20'000'000,
        .links = {.if_marked = {LinkType::Tcp, LinkType::RawEthernet}, .otherwise = LinkType::Usb2},
        .bootloader = {.kind = BootloaderKind::Zeb, .bundle_images = {kVenn2Zchip}},
    }),
};
// clang-format on

}  // namespace

std::span<const Model> Models() {
    return kModels;
}

}  // namespace vyrdax
