// The device type codes and the block of serial numbers that the maker assigns to each model.
#pragma once

#include <vyrdax/device_types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vyrdax {

enum class DeviceType : uint32_t {
    Unknown = VYRDAX_DEVICE_UNKNOWN,
    ZebTarn2 = VYRDAX_DEVICE_ZEB_TARN2,
    Pellmark4_1 = VYRDAX_DEVICE_PELLMARK4_1,
    Pellmark4_2EL = VYRDAX_DEVICE_PELLMARK4_2EL,
    ZebIO2Tessel = VYRDAX_DEVICE_ZEB_IO2_TESSEL,
    DaxECU12 = VYRDAX_DEVICE_DAX_ECU12,
    DaxMossel = VYRDAX_DEVICE_DAX_MOSSEL,
    Talmo3 = VYRDAX_DEVICE_TALMO3,
    ZebOttery = VYRDAX_DEVICE_ZEB_OTTERY,
    Pellmark4_IND = VYRDAX_DEVICE_PELLMARK4_IND,
    ZebBrunnel = VYRDAX_DEVICE_ZEB_BRUNNEL,
    Mendo2 = VYRDAX_DEVICE_MENDO2,
    ZebA2B = VYRDAX_DEVICE_ZEB_A2B,
    ZebDunmere = VYRDAX_DEVICE_ZEB_DUNMERE,
    ZebDunmereT = VYRDAX_DEVICE_ZEB_DUNMERE_T,
    ZebDunmereExpress = VYRDAX_DEVICE_ZEB_DUNMERE_EXPRESS,
    ZebHalcot = VYRDAX_DEVICE_ZEB_HALCOT,
    ZebOrla2 = VYRDAX_DEVICE_ZEB_ORLA2,
    ZebWBMS = VYRDAX_DEVICE_ZEB_WBMS,
    ZebTarn3 = VYRDAX_DEVICE_ZEB_TARN3,
    ZebFaywick2 = VYRDAX_DEVICE_ZEB_FAYWICK2,
    Talmo3FlexRay = VYRDAX_DEVICE_TALMO3_FLEXRAY,
    DravikConnect = VYRDAX_DEVICE_DRAVIK_CONNECT,
    ZebFaywick3 = VYRDAX_DEVICE_ZEB_FAYWICK3,
    ZebTarnT1S = VYRDAX_DEVICE_ZEB_TARN_T1S,
    ZebBrunnel2 = VYRDAX_DEVICE_ZEB_BRUNNEL2,
    Talmo3T1sLin = VYRDAX_DEVICE_TALMO3_T1S_LIN,
    ModelFE = VYRDAX_DEVICE_MODEL_FE,
    ZebTarrow = VYRDAX_DEVICE_ZEB_TARROW,
    Quarrin = VYRDAX_DEVICE_QUARRIN,
    Tovel = VYRDAX_DEVICE_TOVEL,
    Pellmark4_4 = VYRDAX_DEVICE_PELLMARK4_4,
    Pellmark4_2 = VYRDAX_DEVICE_PELLMARK4_2,
    Talmo2 = VYRDAX_DEVICE_TALMO2,
    ZebOrla = VYRDAX_DEVICE_ZEB_ORLA,
    ZebVenn2 = VYRDAX_DEVICE_ZEB_VENN2,
    Ambrel = VYRDAX_DEVICE_AMBREL,
};

// The code as records and frames carry it. The other way is `DeviceType{code}`.
constexpr uint32_t ToCode(DeviceType type) {
    return static_cast<uint32_t>(type);
}

// One block for each device type, but two for the ZebTarn2: the second is that of its ZL variant.
struct SerialBlock {
    std::string_view name;  // the name of the DeviceType, or "ZebTarn2ZL"
    DeviceType type;
    std::string_view first_serial;  // as serial text
};

std::span<const SerialBlock> SerialBlocks();

// Null when there is no such block. A type gives its first block.
const SerialBlock* FindSerialBlock(std::string_view name);
const SerialBlock* FindSerialBlock(DeviceType type);

// The type whose block holds the serial number.
std::optional<DeviceType> DeviceTypeFromSerial(uint32_t serial);

// Whether the serial number of a ZebTarn2 marks it as the ZL variant.
bool IsTarn2ZlSerial(uint32_t serial);

}  // namespace vyrdax
