#include "catalogue/product_names.h"

#include <string_view>

#include "platform/bytes.h"
#include "platform/text/serial_number.h"

namespace vyrdax {
namespace {

using enum DeviceType;

struct ProductName {
    DeviceType type;
    std::string_view name;
    // For a part number: the characters that select it in sixth place of the serial text.
    std::string_view sixth_characters = {};
};

// The first row that fits is taken, so a model's part numbers stand before its name.
constexpr ProductName kProductNames[] = {
    {Unknown, "Unknown device "},
    {ZebTarn2, "KTM5100X ", "AB"},
    {ZebTarn2, "KTM5100X-CLK ", "CD"},
    {ZebTarn2, "ZebTarn2 "},
    {Pellmark4_1, "Pellmark4-1 "},
    {Pellmark4_2EL, "KT3320X-D26 ", "A"},
    {Pellmark4_2EL, "KT3320X-MUL ", "B"},
    {Pellmark4_2EL, "KT3320X-OBD ", "C"},
    {Pellmark4_2EL, "Pellmark4-2EL "},
    {ZebIO2Tessel, "Zeb-IO2 TESSEL "},
    {DaxECU12, "daxECU12 "},
    {DaxMossel, "daxMossel "},
    {Talmo3, "dravik Talmo3 "},
    {ZebOttery, "ZebOttery "},
    {Pellmark4_IND, "Pellmark4-IND "},
    {ZebBrunnel, "ZebBrunnel "},
    {Mendo2, "dravik Mendo2 "},
    {ZebA2B, "ZebA2B "},
    {ZebDunmere, "ZebDunmere "},
    {ZebDunmereT, "ZebDunmere T "},
    {ZebDunmereExpress, "ZebDunmere Express "},
    {ZebHalcot, "ZebDunmere XL "},
    {ZebOrla2, "ZebOrla2 "},
    {ZebWBMS, "Zeb wBMS "},
    {ZebTarn3, "ZebTarn3 "},
    {ZebFaywick2, "ZebFaywick2 "},
    {Talmo3FlexRay, "dravik Talmo3 FlexRay "},
    {DravikConnect, "dravik Connect "},
    {ZebFaywick3, "ZebFaywick3 "},
    {ZebTarnT1S, "ZebTarnT1S "},
    {ZebBrunnel2, "ZebBrunnel2 "},
    {Talmo3T1sLin, "dravik Talmo3 T1S/LIN "},
    {ZebTarrow, "ZebTarrow "},
    {Quarrin, "dravik Quarrin "},
    {Tovel, "dravik Tovel "},
    {Pellmark4_4, "KT3310X-D26 ", "A"},
    {Pellmark4_4, "KT3310X-DB9 ", "B"},
    {Pellmark4_4, "KT3310X-OBD ", "C"},
    {Pellmark4_4, "Pellmark4-4 "},
    {Pellmark4_2, "KT3340X ", "AB"},
    {Pellmark4_2, "Pellmark4-2 "},
    {Talmo2, "KT3330X ", "A"},
    {Talmo2, "dravik Talmo2 "},
    {ZebOrla, "ZebOrla "},
    {ZebVenn2, "ZebVenn2 "},
    {Ambrel, "Ambrel "},
};

std::string_view FindName(DeviceType type, std::string_view serial_text) {
    for (const ProductName& row : kProductNames) {
        if (row.type != type) continue;
        if (row.sixth_characters.empty()) return row.name;
        if (serial_text.size() >= 6 && row.sixth_characters.find(serial_text[5]) != std::string_view::npos) {
            return row.name;
        }
    }
    return "UNKNOWN DEVICE ";
}

}  // namespace

std::string GetProductName(DeviceType type, uint32_t serial, bool omit_serial) {
    const std::string serial_text = SerialNumberToString(serial);
    const std::string name(FindName(type, serial_text));
    return omit_serial ? name : name + serial_text;
}

std::string GetRecordProductName(const DaxDevice& record, bool omit_serial) {
    return GetProductName(DeviceType{record.deviceType}, record.serialNumber, omit_serial);
}

std::string GetConnectionName(const DaxDevice& record) {
    std::string name = GetRecordProductName(record);
    if (IsTcpRecord(record)) {
        name += " (" + GetRecordIpAddressText(record) + ":" + GetRecordTcpPortText(record) + ")";
    }
    return name;
}

std::string GetAddressName(const DaxDevice& record) {
    std::string name = GetRecordProductName(record);
    if (IsTcpRecord(record)) name += " " + GetRecordIpAddressText(record);
    return name;
}

std::string GetRecordIpAddressText(const DaxDevice& record) {
    return Ipv4ToString(*ByteReader(record.ipv4Address).U32Le());
}

std::string GetRecordTcpPortText(const DaxDevice& record) {
    return std::to_string(record.tcpPort);
}

std::string Ipv4ToString(uint32_t address) {
    std::string text = std::to_string(address & 0xFF);
    for (const int shift : {8, 16, 24}) text += "." + std::to_string(address >> shift & 0xFF);
    return text;
}

}  // namespace vyrdax
