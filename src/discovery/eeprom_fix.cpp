/*
 * Goes through the devices that the D2XX library lists by serial number and switches the serial
 * number on in the EEPROM of each analog device that lacks it. Repair works on one open handle,
 * while FixdaxAnalogDevice loads the library, opens and closes the handles and merges the
 * statuses.
 */
#include "discovery/eeprom_fix.h"

#include <array>
#include <string>
#include <vector>

#include "platform/build_settings.h"
#include "platform/os/system.h"
#include "platform/text/number_parsing.h"
#include "transports/usb/d2xx_library.h"

namespace vyrdax {
namespace {

using d2xx::kOk;
using d2xx::Status;

constexpr uint16_t kProductId = 0x0701;
constexpr uint32_t kFirstSerial = 200'000;
constexpr uint32_t kSerialCount = 100'000;

// The status of the EEPROM's reading or writing.
Status Repair(const Ftd2xxLibrary& library, d2xx::Handle device) {
    // EERead fills these buffers through the pointers in `eeprom`, and EEProgram reads them again,
    // so they must live until the write is done.
    std::array<char, 32> manufacturer{};
    std::array<char, 16> manufacturer_id{};
    std::array<char, 64> description{};
    std::array<char, 16> serial_number{};
    d2xx::ProgramData eeprom = {.manufacturer = manufacturer.data(),
                                .manufacturer_id = manufacturer_id.data(),
                                .description = description.data(),
                                .serial_number = serial_number.data()};
    if (const Status status = library.EERead(device, &eeprom); status != kOk) {
        os::WriteDebuggerOutput("FixdaxAnalogDevice() - EERead() failed!\n");
        return status;
    }
    // The unsigned subtraction checks both ends of the range at once: 250000 gives 50000 and
    // passes, 300000 gives 100000 and fails, and 199999 wraps to a huge number and fails.
    const bool is_analog_device = eeprom.vendor_id == build::kUsbVendorId &&
                                  eeprom.product_id == kProductId &&
                                  StringToUInt32(d2xx::TextOf(serial_number)) - kFirstSerial < kSerialCount;
    // Another kind of device, or one whose flag is already set, counts as success and is not
    // written.
    if (!is_analog_device || eeprom.serial_number_enable_r != 0) return kOk;

    eeprom.serial_number_enable = eeprom.serial_number_enable_r = 1;
    const Status status = library.EEProgram(device, &eeprom);
    library.CyclePort(device);
    return status;
}

}  // namespace

Status FixdaxAnalogDevice() {
    Ftd2xxLibrary& library = GetFtd2xxLibrary();
    library.Load();
    std::vector<std::string> serial_texts;
    Status last = library.ListDevices(serial_texts);
    Status first_failure = kOk;
    for (const std::string& serial_text : serial_texts) {
        d2xx::Handle device = nullptr;
        last = library.OpenEx(serial_text.c_str(), d2xx::kBySerialNumber, &device);
        if (last != kOk) {
            os::WriteDebuggerOutput("FixdaxAnalogDevice() - OpenEx() failed!\n");
            continue;
        }
        const Status status = Repair(library, device);
        // Only Repair's failures are kept here. A failed OpenEx stays in `last`, and the next
        // device's calls overwrite it.
        if (first_failure == kOk) first_failure = status;
        last = library.Close(device);
    }
    return first_failure != kOk ? first_failure : last;
}

}  // namespace vyrdax
