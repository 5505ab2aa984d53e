#include "catalogue/device_types.h"

#include <algorithm>

#include "platform/text/serial_number.h"

namespace vyrdax {
namespace {

using enum DeviceType;

constexpr std::string_view kTarn2ZlBlock = "Q20000";

constexpr SerialBlock kSerialBlocks[] = {
    {"ZebTarn2", ZebTarn2, "Q10000"},
    {"ZebTarn2ZL", ZebTarn2, kTarn2ZlBlock},
    {"Pellmark4_1", Pellmark4_1, "Q30000"},
    {"Pellmark4_2EL", Pellmark4_2EL, "Q40000"},
    {"ZebIO2Tessel", ZebIO2Tessel, "Q50000"},
    {"DaxECU12", DaxECU12, "Q60000"},
    {"DaxMossel", DaxMossel, "Q70000"},
    {"Talmo3", Talmo3, "Q80000"},
    {"ZebOttery", ZebOttery, "Q90000"},
    {"Pellmark4_IND", Pellmark4_IND, "Y10000"},
    {"ZebBrunnel", ZebBrunnel, "Y20000"},
    {"Mendo2", Mendo2, "Y30000"},
    {"ZebA2B", ZebA2B, "Y40000"},
    {"ZebDunmere", ZebDunmere, "Y50000"},
    {"ZebDunmereT", ZebDunmereT, "Y60000"},
    {"ZebDunmereExpress", ZebDunmereExpress, "Y70000"},
    {"ZebHalcot", ZebHalcot, "Y80000"},
    {"ZebOrla2", ZebOrla2, "Y90000"},
    {"ZebWBMS", ZebWBMS, "W10000"},
    {"ZebTarn3", ZebTarn3, "W20000"},
    {"ZebFaywick2", ZebFaywick2, "W30000"},
    {"Talmo3FlexRay", Talmo3FlexRay, "W40000"},
    {"DravikConnect", DravikConnect, "W50000"},
    {"ZebFaywick3", ZebFaywick3, "W60000"},
    {"ZebTarnT1S", ZebTarnT1S, "W70000"},
    {"ZebBrunnel2", ZebBrunnel2, "W80000"},
    {"Talmo3T1sLin", Talmo3T1sLin, "W90000"},
    {"ModelFE", ModelFE, "K20000"},
    {"ZebTarrow", ZebTarrow, "K30000"},
    {"Quarrin", Quarrin, "300000"},
    {"Tovel", Tovel, "400000"},
    {"Pellmark4_4", Pellmark4_4, "K40000"},
    {"Pellmark4_2", Pellmark4_2, "K50000"},
    {"Talmo2", Talmo2, "K60000"},
    {"ZebOrla", ZebOrla, "K70000"},
    {"ZebVenn2", ZebVenn2, "K80000"},
    {"Ambrel", Ambrel, "K90000"},
};

template <typename Field>
const SerialBlock* FindBlock(Field SerialBlock::*field, Field value) {
    const auto* block = std::ranges::find(kSerialBlocks, value, field);
    return block != std::end(kSerialBlocks) ? block : nullptr;
}

}  // namespace

std::span<const SerialBlock> SerialBlocks() {
    return kSerialBlocks;
}

const SerialBlock* FindSerialBlock(std::string_view name) {
    return FindBlock(&SerialBlock::name, name);
}

const SerialBlock* FindSerialBlock(DeviceType type) {
    return FindBlock(&SerialBlock::type, type);
}

std::optional<DeviceType> DeviceTypeFromSerial(uint32_t serial) {
    const std::string first_serial = SerialNumberBlockToString(serial);
    const SerialBlock* block = FindBlock<std::string_view>(&SerialBlock::first_serial, first_serial);
    if (!block) return std::nullopt;
    return block->type;
}

bool IsTarn2ZlSerial(uint32_t serial) {
    const std::string text = SerialNumberToString(serial);
    return text.size() > 1 && text[1] == kTarn2ZlBlock[1];
}

}  // namespace vyrdax
