// The exports of <vyrdax/library.h>.
#include <algorithm>
#include <string>

#include "api/exports/call_path.h"
#include "api/library/bundle_search.h"
#include "api/library/services.h"
#include "firmware/bundle/bundle.h"
#include "firmware/images/version_texts.h"
#include "models/device_port.h"
#include "platform/log/api_log.h"
#include "platform/text/serial_number.h"

using namespace vyrdax;

namespace {

std::string DeviceName(const DaxDevice& record, uint32_t kind) {
    const auto port = CreateDevicePort(record);
    if (!port) return "Unknown";
    if (kind == DAX_NAME_CONNECTION) return port->GetConnectionName();
    if (kind == DAX_NAME_ADDRESS) return port->GetAddressName();
    return port->GetProductName(/*omit_serial=*/kind == DAX_NAME_PRODUCT);
}

}  // namespace

int vyrdaxGetDLLVersion() {
    return GetLibraryVersionNumber();
}

void vyrdaxGetDLLVersionEx(uint32_t* most_significant, uint32_t* least_significant) {
    const LibraryVersion version = GetLibraryVersion();
    if (most_significant) *most_significant = version.most_significant;
    if (least_significant) *least_significant = version.least_significant;
}

int vyrdaxLoadFirmwareBinary(const char* name, uint32_t* status, char* messages, size_t size) {
    return Guarded(0, [&] {
        if (!name || !status || !messages) return false;
        std::string text = name;
        FirmwareLoaderStatus outcome{*status};
        FirmwareLoadDetails details;
        const bool loaded = LoadFirmwareBinary(text, outcome, details);

        CopyPadded(FirmwareLoadDetailsText(details), {messages, size});
        *status = static_cast<uint32_t>(outcome);
        return loaded;
    });
}

int vyrdaxFirmwareLoaderErrorCodeToString(uint32_t status, char* text, size_t size) {
    if (!text) return 0;
    CopyPadded(FirmwareLoaderErrorText(FirmwareLoaderStatus{status}), {text, size});
    return 1;
}

int vyrdaxGetFirmwareBinaryVersionString(char* text, size_t size) {
    return Guarded(0, [&] {
        if (text) CopyPadded(GetFirmwareBinaryVersionString(), {text, size});
        return text != nullptr;
    });
}

int vyrdaxGetStoredFirmwareInfo(uint32_t device_type, char* text) {
    return Guarded(0, [&] {
        if (!text) return false;
        const auto info = GetStoredFirmwareInfoText(DeviceType{device_type});
        CopyTerminated(info.value_or(""), {text, DAX_STORED_FIRMWARE_INFO_SIZE});
        return info.has_value();
    });
}

int vyrdaxGetDeviceName(const DaxDevice* device, char* text, size_t size, uint32_t kind) {
    return Guarded(0, [&]() -> size_t {
        if (!device || !text) return 0;
        const std::span buffer(text, size);
        const size_t held = std::ranges::find(buffer, '\0') - buffer.begin();
        if (held == size) return 0;  // no terminator, so no place to append at
        return held + CopyTerminated(DeviceName(*device, kind), buffer.subspan(held));
    });
}

int vyrdaxBase36enc(uint32_t serial_number, char* text, uint32_t size) {
    return Guarded(0, [&] {
        const auto buffer = HostSpan(text, size);
        if (buffer) CopyTerminated(SerialNumberToString(serial_number), *buffer);
        return buffer.has_value();
    });
}

int vyrdaxSerialNumberToString(uint32_t serial_number, char* text, uint32_t size) {
    Guarded([] { ApiLog("vyrdaxSerialNumberToString ", LogKind::Message, "called"); });
    return vyrdaxBase36enc(serial_number, text, size);
}

int vyrdaxSerialNumberFromString(uint32_t* serial_number, const char* text) {
    return Guarded(0, [&] {
        if (!serial_number || !text) return false;
        *serial_number = SerialNumberFromText(text);
        return true;
    });
}
