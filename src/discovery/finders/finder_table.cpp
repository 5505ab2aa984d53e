/*
 * Holds the constant table of finders that a scan walks from top to bottom, and the small builders
 * for its usual rows. A row ties a device type to one way of attachment, and its serial block
 * tells apart models that share a USB product id. The Tovel row also carries a callback, which
 * refines the record once the row has matched.
 */
#include "discovery/finders/finder_table.h"

#include <algorithm>
#include <utility>

#include "platform/text/number_parsing.h"
#include "platform/text/serial_number.h"

namespace vyrdax {
namespace {

using enum DeviceType;

constexpr Finder Ethernet(DeviceType type) {
    return {.type = type, .is_ethernet = true};
}

constexpr Finder Usb(DeviceType type, uint16_t pid) {
    return {.type = type, .usb_pid = pid};
}

constexpr Finder OptionalUsb(DeviceType type, uint16_t pid) {
    return {.type = type, .usb_pid = pid, .obeys_usb_option = true};
}

// Devices of such a row are recorded without a COM port too. Their port handle is then 0, unless
// the driver is a virtual COM port.
constexpr Finder OptionalPortlessUsb(DeviceType type, uint16_t pid, std::string_view block = {}) {
    return {.type = type,
            .serial_block = block,
            .usb_pid = pid,
            .needs_com_port = false,
            .obeys_usb_option = true};
}

// A constant of its own, because TovelFinder returns a reference to it; the table holds a copy.
constexpr Finder kTovel = {.type = Tovel, .usb_pid = 0x901, .callback = TovelFinderCallback};

// A model's USB rows come first, so a device that is attached both ways is listed as a USB device.
constexpr Finder kFinders[] = {
    Usb(Pellmark4_4, 0x1101),
    Usb(Pellmark4_2EL, 0x1101),
    Ethernet(Pellmark4_2EL),
    kTovel,
    Usb(Talmo2, 0x1000),
    Usb(Talmo2, 0x701),
    Ethernet(Talmo2),
    Ethernet(ZebOrla),
    OptionalUsb(ZebVenn2, 0x5),
    Ethernet(ZebVenn2),
    OptionalPortlessUsb(ZebA2B, 0x6),
    OptionalPortlessUsb(ZebA2B, 0x1206),
    Ethernet(ZebA2B),
    {.type = Ambrel, .usb_pid = 0x1102, .cuts_serial_text = true},
    Usb(Pellmark4_1, 0x1101),
    Usb(Pellmark4_2, 0x1101),
    OptionalPortlessUsb(ZebTarn2, 0x1202),
    OptionalPortlessUsb(ZebTarn2, 0x1205),
    OptionalPortlessUsb(ZebTarn2, 0x110C, "ZebTarn2ZL"),
    OptionalUsb(ZebTarn3, 0x110D),
    OptionalUsb(ZebTarrow, 0x110E),
    OptionalPortlessUsb(ZebBrunnel, 0x1204),
    Ethernet(ZebBrunnel),
    Ethernet(ZebOrla2),
    Usb(Pellmark4_IND, 0x1101),
    Ethernet(Pellmark4_IND),
    Usb(DaxMossel, 0x1108),
    Usb(ZebOttery, 0x1105),
    Ethernet(Talmo3),
    Ethernet(Talmo3FlexRay),
    Ethernet(Talmo3T1sLin),
    Ethernet(Mendo2),
    Usb(ZebDunmere, 0x1109),
    Usb(ZebHalcot, 0x1109),
    Usb(ZebDunmereT, 0x1109),
    Usb(ZebDunmereExpress, 0x1109),
    Usb(ZebWBMS, 0x110B),
    Ethernet(ZebWBMS),
    OptionalPortlessUsb(ZebFaywick2, 0x1207),
    Ethernet(ZebFaywick2),
    Ethernet(DravikConnect),
    OptionalPortlessUsb(ZebFaywick3, 0x1208),
    Ethernet(ZebFaywick3),
    OptionalPortlessUsb(ZebBrunnel2, 0x1210),
    Ethernet(ZebBrunnel2),
    OptionalPortlessUsb(ZebTarnT1S, 0x1209),
};

constexpr std::pair<std::string_view, uint16_t> kTovelRevisions[] = {
    {"ia", 0x200}, {"ib", 0x300}, {"ic", 0x400}};
constexpr uint32_t kLowestTovelNumber = 10'000;

}  // namespace

// Without a block name, the type's first block counts. The result is used directly, so each row's
// type or block name must exist in the catalogue.
uint32_t Finder::FirstSerial() const {
    const SerialBlock* block = serial_block.empty() ? FindSerialBlock(type) : FindSerialBlock(serial_block);
    return SerialNumberFromString(block->first_serial);
}

// This is what separates rows with the same product id, such as the five Pellmark4 rows with
// 0x1101: a serial number fits only rows whose block starts where its own does.
bool Finder::OwnsSerial(uint32_t serial) const {
    return SerialNumberBlockStart(serial) == FirstSerial();
}

std::span<const Finder> Finders() {
    return kFinders;
}

const Finder& TovelFinder() {
    return kTovel;
}

// "400123ib" splits behind its six digits: the record gets serial number 400123 and, for "ib",
// interface code 0x300. A text without a known suffix, or with a number below 10000, leaves the
// record as it was.
void TovelFinderCallback(std::string_view serial_text, DaxDevice& record) {
    const size_t digits = std::ranges::find_if_not(serial_text, IsDigit) - serial_text.begin();
    const uint32_t number = StringToUInt32(serial_text.substr(0, digits));
    for (const auto& [suffix, code] : kTovelRevisions) {
        if (number < kLowestTovelNumber || !serial_text.substr(digits).starts_with(suffix)) continue;
        record.serialNumber = number;
        record.deviceType = ToCode(Tovel);
        record.interfaceCode = code;
    }
}

}  // namespace vyrdax
