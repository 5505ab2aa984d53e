#include "bootloaders/chip/port_cycle.h"

#include "platform/text/number_parsing.h"
#include "transports/usb/d2xx_library.h"

namespace vyrdax {
namespace {

// The letter that a bridge appends for each of its ports ends the number.
bool HasSerialNumber(const std::string& text, int32_t serial_number) {
    return StringToInt(text) == serial_number;
}

bool CycleIfSame(const Ftd2xxLibrary& library, uint32_t index, int32_t serial_number) {
    d2xx::Handle handle = nullptr;
    if (library.Open(index, &handle) != d2xx::kOk) return false;

    // The index may stand for another device by now.
    std::string text;
    const bool cycled = library.GetDeviceInfo(handle, text) == d2xx::kOk &&
                        HasSerialNumber(text, serial_number) && library.CyclePort(handle) == d2xx::kOk;
    library.Close(handle);
    return cycled;
}

}  // namespace

bool CycleUsbPort(int32_t serial_number) {
    Ftd2xxLibrary& library = GetFtd2xxLibrary();
    std::vector<std::string> texts;
    if (!library.Load() || library.ListDevices(texts) != d2xx::kOk) return false;
    for (uint32_t index = 0; index < texts.size(); ++index) {
        if (HasSerialNumber(texts[index], serial_number) && CycleIfSame(library, index, serial_number))
            return true;
    }
    return false;
}

}  // namespace vyrdax
