#include "api/objects/has_dll_firmware_info.h"

#include <algorithm>

#include "firmware/images/built_in_images.h"
#include "firmware/images/qfx_decoder.h"

namespace vyrdax {
namespace {

struct MainImage {
    DeviceType type;
    std::string_view name;
};

constexpr MainImage kMainImages[] = {
    {DeviceType::Pellmark4_2EL, "pelk44_mchip.qfx"}, {DeviceType::Pellmark4_4, "pelk44_mchip.qfx"},
    {DeviceType::ZebIO2Tessel, "tessel_mchip.qfx"},  {DeviceType::DaxECU12, "daxecu12_mchip.qfx"},
    {DeviceType::DaxMossel, "mossel_mchip.qfx"},     {DeviceType::Pellmark4_IND, "pelk4_ind_mchip.qfx"},
    {DeviceType::Talmo2, "talmo2_mchip.qfx"},        {DeviceType::Ambrel, "ambrel_mchip.qfx"},
};

}  // namespace

std::optional<DaxFirmwareInfo> HasDLLFirmwareInfo::ReadBuiltInFirmwareInfo() const {
    const auto image = std::ranges::find(kMainImages, GetDeviceTypeCode(), &MainImage::type);
    if (image == std::end(kMainImages)) return std::nullopt;

    CQFXDecoder decoder;
    const std::string path = GetFirmwareImagePath(std::string(BuiltInImageMarker).append(image->name));
    if (!decoder.Load(path, /*with_records=*/false)) return std::nullopt;

    const MajorMinor version = decoder.GetVersion();
    return DaxFirmwareInfo{
        .kind = DAX_FIRMWARE_INFO_KIND, .applicationMajor = version.major, .applicationMinor = version.minor};
}

}  // namespace vyrdax
