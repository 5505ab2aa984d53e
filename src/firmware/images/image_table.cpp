#include "firmware/images/image_table.h"

#include <algorithm>

namespace vyrdax {
namespace {

using enum ImageFormat;
using namespace chip;

// The ZebBMS chip stands with its newest WIL image only; wil_versions.h chooses among the others.
// clang-format off
constexpr ImageRow kImages[] = {
    {"tovelCoreLoader", Raw, "", {}},
    {"tovelhid_mpic_qfx", Qfx, "tovelhid_mpic.qfx", {kTovelHid}},
    {"talmo2_zolvz_mchip_qfx", Qfx, "talmo2_zolvz_mchip.qfx", {kZolvMchip}},
    {"talmo2_zolvz_zynq_qfx", Qfx, "talmo2_zolvz_zynq.qfx", {kZolvZchip, kZolvSlot1Zchip, kZolvSlot2Zchip}},
    {"slavetalmo2_zolvz_mchip_qfx", Qfx, "slavetalmo2_zolvz_mchip.qfx", {kZolvSlot1Mchip}},
    {"quarrinAnalogHexZip", Zip, "quarrinAnalogCore.zip", {kQuarrinAnalogCore},
     {"quarrinAnalogHexZip_Major", "quarrinAnalogHexZip_Minor"}},
    {"tovelCoreAceZip", Zip, "tovelcore.zip", {kTovelCore},
     {"tovelCoreAceZip_Major", "tovelCoreAceZip_Minor"}},
    {"quarrinFlexrayHexZip", Zip, "quarrinFlexrayCore.zip", {kQuarrinFlexrayCore},
     {"quarrinFlexrayHexZip_Major", "quarrinFlexrayHexZip_Minor"}},
    {"talmo2_blechip_qfx", Qfx, "", {}},
    {"talmo2_cchip_qfx", Qfx, "talmo2_cchip.qfx", {kTalmo2Cchip}},
    {"talmo2_mchip_qfx", Qfx, "talmo2_mchip.qfx", {kTalmo2Mchip}},
    {"talmo2_zchip_qfx", Qfx, "talmo2_zchip.qfx", {kTalmo2Zchip}},
    {"talmo2_stm32_ssbl_bin", Raw, "", {},
     {"talmo2_stm32_ssbl_version_major", "talmo2_stm32_ssbl_version_minor"}},
    {"talmo2_core", Raw, "talmo2_core.qfx", {kTalmo2Core},
     {"talmo2_core_version_major", "talmo2_core_version_minor"}},
    {"talmo2_core_sg4", Raw, "talmo2_core_sg4.qfx", {kTalmo2CoreSg4},
     {"talmo2_core_sg4_version_major", "talmo2_core_sg4_version_minor"}},
    {"ZebOrla_SG2_SW_bin", Zip, "", {kOrlaZchip},
     {"ZebOrla_SG2_SW_Version_Major", "ZebOrla_SG2_SW_Version_Minor"}},
    {"ZebOrla_SG2_FFG_SW_bin", Zip, "", {kOrlaFfgZchip},
     {"ZebOrla_SG2_FFG_SW_Version_Major", "ZebOrla_SG2_FFG_SW_Version_Minor"}},
    {"ZebVenn2_SW_bin", Zip, "", {kVenn2Zchip},
     {"ZebVenn2_SW_Version_Major", "ZebVenn2_SW_Version_Minor"}},
    {"ambrel_mchip_qfx", Qfx, "ambrel_mchip.qfx", {kAmbrelMchip}},
    {"ambrel_ext_flash_qfx", Qfx, "ambrel_ext_flash.qfx", {kAmbrelExtFlash}},
    {"pelk41_mchip_qfx", Qfx, "pelk41_mchip.qfx", {kPelk41Mchip}},
    {"pelk42_mchip_qfx", Qfx, "pelk42_mchip.qfx", {kPelk42Mchip}},
    {"pelk44_mchip_qfx", Qfx, "pelk44_mchip.qfx", {kPelk44Mchip}},
    {"pelk44_schip_qfx", Qfx, "pelk44_schip.qfx", {kPelk44Schip}},
    {"pelk44_core_qfx", Raw, "pelk44_core.qfx", {kPelk44Core},
     {"pelk44_core_version_major", "pelk44_core_version_minor"}},
    {"pelk4_stm32_ssbl_bin", Raw, "", {},
     {"pelk4_stm32_ssbl_version_major", "pelk4_stm32_ssbl_version_minor"}},
    {"ZebTarn2_SW_bin", Zip, "", {kTarn2Zchip},
     {"ZebTarn2_SW_Version_Major", "ZebTarn2_SW_Version_Minor"}},
    {"ZebTarn2_Z7010_SW_bin", Zip, "", {kTarn2Z7010Zchip},
     {"ZebTarn2_Z7010_SW_Version_Major", "ZebTarn2_Z7010_SW_Version_Minor"}},
    {"ZebBrunnel_SW_bin", Zip, "", {kBrunnelZchip},
     {"ZebBrunnel_SW_Version_Major", "ZebBrunnel_SW_Version_Minor"}},
    {"ZebBrunnel_FFG_SW_bin", Zip, "", {kBrunnelFfgZchip},
     {"ZebBrunnel_FFG_SW_Version_Major", "ZebBrunnel_FFG_SW_Version_Minor"}},
    {"ZebBrunnel_USBz_SW_bin", Zip, "", {kBrunnelUsb},
     {"ZebBrunnel_USBz_SW_Version_Major", "ZebBrunnel_USBz_SW_Version_Minor"}},
    {"ZebBrunnel_USBz_Z7010_SW_bin", Zip, "", {kBrunnelUsbZ7010},
     {"ZebBrunnel_USBz_Z7010_SW_Version_Major", "ZebBrunnel_USBz_Z7010_SW_Version_Minor"}},
    {"ZebBrunnel_USBz_Z7007s_SW_bin", Zip, "", {kBrunnelUsbZ7007s},
     {"ZebBrunnel_USBz_Z7007s_SW_Version_Major", "ZebBrunnel_USBz_Z7007s_SW_Version_Minor"}},
    {"ZebOrla2_SW_bin_p1", Zip, "", {kOrla2Zchip},
     {"ZebOrla2_SW_Version_Major", "ZebOrla2_SW_Version_Minor"}},
    {"ZebOrla2_SW_bin_p2", Zip, "", {kOrla2Zchip}},
    {"orla2_sysmon_qfx", Qfx, "orla2_sysmon.qfx", {kOrla2Sysmon}},
    {"tessel_mchip_qfx", Qfx, "tessel_mchip.qfx", {kTesselMchip}},
    {"sprett_zolvz_zchip_qfx", Qfx, "sprett_zolvz_zchip.qfx", {kSprettZchip}},
    {"daxecu12_mchip_qfx", Qfx, "daxecu12_mchip.qfx", {kEcu12Mchip}},
    {"pelk4_ind_mchip_qfx", Qfx, "pelk4_ind_mchip.qfx", {kPelk4IndMchip}},
    {"ottery_mchip_qfx", Qfx, "ottery_mchip.qfx", {kOtteryMchip}},
    {"sprett_zolvz_fchip_qfx", Qfx, "sprett_zolvz_fchip.qfx", {kSprettFchip}},
    {"mossel_mchip_qfx", Qfx, "mossel_mchip.qfx", {kMosselMchip}},
    {"mossel_schip_qfx", Qfx, "mossel_schip.qfx", {kMosselSchip}},
    {"talmo3_zchip_qfx", Qfx, "talmo3_zchip.qfx", {kTalmo3Zchip}},
    {"talmo3_schip_qfx", Qfx, "talmo3_schip.qfx", {kTalmo3Schip}},
    {"ZebA2B_SW_bin", Zip, "", {kA2bZchip},
     {"ZebA2B_SW_Version_Major", "ZebA2B_SW_Version_Minor"}},
    {"ZebA2B_REVB_SW_bin", Zip, "", {kA2bRevBZchip},
     {"ZebA2B_REVB_SW_Version_Major", "ZebA2B_REVB_SW_Version_Minor"}},
    {"dunmere_mchip_qfx", Qfx, "dunmere_mchip.qfx",
     {kDunmereMchip, kDunmereTMchip, kDunmereExpressMchip, kHalcotMchip}},
    {"zeb_bms_mchip_WIL_1_1_qfx", Qfx, "zeb_bms_mchip_WIL_1_1.qfx", {}},
    {"zebtarn2_zl_mchip_qfx", Qfx, "zebtarn2_zl_mchip.qfx", {kTarn2ZlMchip}},
    {"zebtarn3_mchip_qfx", Qfx, "zebtarn3_mchip.qfx", {kTarn3Mchip}},
    {"zebtarrow_mchip_qfx", Qfx, "zebtarrow_mchip.qfx", {kTarrowMchip}},
    {"talmo3_lnx_flash_qfx", Qfx, "talmo3_lnx_flash.qfx", {kTalmo3Linux}},
    {"talmo3_zchip_mb_patch_qfx", Qfx, "talmo3_zchip_mb_patch.qfx", {}},
    {"kaz_01_8dw_zchip_qfx", Qfx, "kaz_01_8dw_zchip.qfx", {kKaz01Zchip}},
    {"kaz_02_fr_zchip_qfx", Qfx, "kaz_02_fr_zchip.qfx", {kKaz02Zchip}},
    {"kaz_02_fr_fchip_qfx", Qfx, "kaz_02_fr_fchip.qfx", {kKaz02Fchip}},
    {"kaz_04_t1s_lin_zchip_qfx", Qfx, "kaz_04_t1s_lin_zchip.qfx", {kKaz04Zchip}},
    {"ZebFaywick_SW_bin", Zip, "", {kFaywick2Zchip},
     {"ZebFaywick_SW_Version_Major", "ZebFaywick_SW_Version_Minor"}},
    {"dravik_connect_zchip_qfx", Qfx, "dravik_connect_zchip.qfx", {kConnectZchip}},
    {"zeb_bms_mchip_WIL_2_0_qfx", Qfx, "zeb_bms_mchip_WIL_2_0.qfx", {}},
    {"zeb_bms_mchip_WIL_2_0_9_26_qfx", Qfx, "zeb_bms_mchip_WIL_2_0_9_26.qfx", {}},
    {"zeb_bms_mchip_WIL_2_1_qfx", Qfx, "zeb_bms_mchip_WIL_2_1.qfx", {}},
    {"zeb_bms_mchip_WIL_2_2_qfx", Qfx, "zeb_bms_mchip_WIL_2_2.qfx", {}},
    {"zeb_bms_mchip_WIL_2_3_qfx", Qfx, "zeb_bms_mchip_WIL_2_3.qfx", {}},
    {"zeb_bms_mchip_WIL_3_1_0_9_qfx", Qfx, "zeb_bms_mchip_WIL_3_1_0_9.qfx", {}},
    {"zeb_bms_mchip_WIL_3_2_0_qfx", Qfx, "zeb_bms_mchip_WIL_3_2_0.qfx", {}},
    {"zeb_bms_mchip_WIL_3_3_0_27_qfx", Qfx, "zeb_bms_mchip_WIL_3_3_0_27.qfx", {kBmsMchip}},
    {"ZebFaywick3_SW_bin", Zip, "", {kFaywick3Zchip},
     {"ZebFaywick3_SW_Version_Major", "ZebFaywick3_SW_Version_Minor"}},
    {"ZebBrunnel2_T1S_LIN_SW_bin", Zip, "", {kBrunnel2Zchip},
     {"ZebBrunnel2_T1S_LIN_SW_Version_Major", "ZebBrunnel2_T1S_LIN_SW_Version_Minor"}},
    {"ZebBrunnel2_T1S_CAN_SW_bin", Zip, "", {kBrunnel2Zchip},
     {"ZebBrunnel2_T1S_CAN_SW_Version_Major", "ZebBrunnel2_T1S_CAN_SW_Version_Minor"}},
    {"ZebTarnT1S_SW_bin", Zip, "", {kTarnT1sZchip},
     {"ZebTarnT1S_SW_Version_Major", "ZebTarnT1S_SW_Version_Minor"}},
    {"dravik_connect_lnx_flash_qfx", Qfx, "dravik_connect_lnx_flash.qfx", {kConnectLinux}},
    {"sfp_ka1_a2_mchip_qfx", Qfx, "sfp_ka1_a2_mchip.qfx", {kSfpKa1}},
    {"sfp_ka2_b2_mchip_qfx", Qfx, "sfp_ka2_b2_mchip.qfx", {kSfpKa2}},
    {"sfpcard_88q3244_qfx", Qfx, "sfpcard_88q3244.qfx", {kSfpKa3}},
    {"sfpcard_lan8670_qfx", Qfx, "sfpcard_lan8670.qfx", {kSfpKb1}},
    {"sfpcard_ent11100_qfx", Qfx, "sfpcard_ent11100.qfx", {kSfpKc1}},
    {"sfpcard_adi1101_qfx", Qfx, "sfpcard_adi1101.qfx", {kSfpKd1}},
    {"phy_ent11100_qfx", Qfx, "phy_ent11100.qfx", {kPhyEnt11100}},
};
// clang-format on

template <typename Predicate>
const ImageRow* FindImage(Predicate matches) {
    const auto* row = std::find_if(std::begin(kImages), std::end(kImages), matches);
    return row == std::end(kImages) ? nullptr : row;
}

}  // namespace

std::span<const ImageRow, kImageCount> ImageTable() {
    return kImages;
}

const ImageRow* FindImageByKey(std::string_view key) {
    return FindImage([&](const ImageRow& row) { return row.key == key; });
}

const ImageRow* FindImageByFileName(std::string_view file_name) {
    if (file_name.empty()) return nullptr;
    return FindImage([&](const ImageRow& row) { return row.file_name == file_name; });
}

const ImageRow* FindImageOfChip(ChipId chip_id) {
    if (chip_id == 0) return nullptr;
    return FindImage([&](const ImageRow& row) { return std::ranges::count(row.chips, chip_id) > 0; });
}

std::string_view GetFirmwareImageFileName(ChipId chip_id) {
    const ImageRow* row = FindImageOfChip(chip_id);
    return row != nullptr ? row->file_name : std::string_view();
}

}  // namespace vyrdax
