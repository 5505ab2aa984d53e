// The stand-in for the USB 2 bridge's library. Its devices are the terminals at D2xxNode.
#include <sys/eventfd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/files/file_system.h"
#include "sim/vendor/bridge_port.h"
#include "transports/usb/d2xx_interface.h"

using namespace vyrdax;
using namespace vyrdax::d2xx;
using namespace vyrdax::sim;

namespace {

constexpr size_t kMostToSend = 4096;
constexpr size_t kEepromSerialSize = 16;

struct Bridge {
    std::string serial_text;
    std::unique_ptr<BridgePort> port;
    Milliseconds write_timeout = kForever;
};

Bridge& BridgeOf(Handle handle) {
    return *static_cast<Bridge*>(handle);
}

// Runs `use` with the port locked, unless the device has gone.
template <typename Use>
Status WithPort(Handle handle, Use use) {
    BridgePort& port = *BridgeOf(handle).port;
    std::unique_lock lock(port.mutex);
    if (port.gone) return kBridgeFailure;
    use(port, lock);
    return kOk;
}

std::vector<std::string> SerialTexts() {
    std::vector<std::string> texts;
    std::error_code none_attached;
    for (const auto& node : std::filesystem::directory_iterator(D2xxNode(""), none_attached)) {
        texts.push_back(node.path().filename());
    }
    std::ranges::sort(texts);
    return texts;
}

Status Describe(const std::string& text, char* serial_text, char* description) {
    std::snprintf(serial_text, kListedTextSize, "%s", text.c_str());
    std::snprintf(description, kListedTextSize, "Simulated bridge");
    return kOk;
}

// Stores the EEPROM again, unless `use` refuses.
template <typename Use>
Status WithEeprom(Handle handle, Use use) {
    const std::string path = D2xxEepromFile(BridgeOf(handle).serial_text);
    const auto bytes = ReadWholeFile(path);
    BridgeEeprom eeprom;
    if (!bytes || bytes->size() != sizeof eeprom) return kBridgeFailure;
    std::ranges::copy(*bytes, MutableBytesOf(eeprom).begin());
    return use(eeprom) && WriteWholeFile(path, BytesOf(eeprom)) ? kOk : kBridgeFailure;
}

}  // namespace

// Declared by their types first, so that the compiler holds each definition to the interface.
STAND_IN_API Open FT_Open;
STAND_IN_API OpenEx FT_OpenEx;
STAND_IN_API Close FT_Close;
STAND_IN_API CyclePort FT_CyclePort;
STAND_IN_API Read FT_Read;
STAND_IN_API Write FT_Write;
STAND_IN_API Purge FT_Purge;
STAND_IN_API GetQueueStatus FT_GetQueueStatus;
STAND_IN_API GetStatus FT_GetStatus;
STAND_IN_API SetEventNotification FT_SetEventNotification;
STAND_IN_API SetTimeouts FT_SetTimeouts;
STAND_IN_API CreateDeviceInfoList FT_CreateDeviceInfoList;
STAND_IN_API ListDevices FT_ListDevices;
STAND_IN_API GetDeviceInfo FT_GetDeviceInfo;
STAND_IN_API GetDeviceInfoDetail FT_GetDeviceInfoDetail;
STAND_IN_API EeRead FT_EE_Read;
STAND_IN_API EeProgram FT_EE_Program;

Status FT_OpenEx(const char* serial_text, uint32_t flags, Handle* handle) {
    auto port = flags == kBySerialNumber ? BridgePort::Open(D2xxNode(serial_text)) : nullptr;
    if (!port) return kBridgeFailure;
    *handle = new Bridge{serial_text, std::move(port)};
    return kOk;
}

Status FT_Open(uint32_t index, Handle* handle) {
    const auto texts = SerialTexts();
    return index < texts.size() ? FT_OpenEx(texts[index].c_str(), kBySerialNumber, handle) : kBridgeFailure;
}

Status FT_Close(Handle handle) {
    delete &BridgeOf(handle);
    return kOk;
}

Status FT_Read(Handle handle, void* buffer, uint32_t size, uint32_t* count) {
    return WithPort(handle, [&](BridgePort& port, auto&) {
        *count = port.Take({static_cast<uint8_t*>(buffer), size});
    });
}

Status FT_Write(Handle handle, const void* data, uint32_t size, uint32_t* count) {
    return WithPort(handle, [&](BridgePort& port, auto& lock) {
        port.changed.wait_for(lock, BridgeOf(handle).write_timeout,
                              [&] { return port.gone || port.to_send.size() < kMostToSend; });
        *count = std::min<size_t>(size, kMostToSend - port.to_send.size());
        port.Send({static_cast<const uint8_t*>(data), *count});
    });
}

Status FT_Purge(Handle handle, uint32_t queues) {
    return WithPort(handle, [&](BridgePort& port, auto&) {
        if (queues & kPurgeReceive) port.DiscardInput();
        if (queues & kPurgeTransmit) port.to_send.clear();
    });
}

Status FT_GetQueueStatus(Handle handle, uint32_t* received) {
    return WithPort(handle, [&](BridgePort& port, auto&) { *received = port.received.size(); });
}

Status FT_GetStatus(Handle handle, uint32_t* received, uint32_t* to_transmit, uint32_t* events) {
    return WithPort(handle, [&](BridgePort& port, auto&) {
        *received = port.received.size();
        *to_transmit = port.to_send.size();
        *events = port.received.empty() ? 0 : kEventReceived;
    });
}

Status FT_SetEventNotification(Handle handle, uint32_t mask, int event) {
    return WithPort(handle, [&](BridgePort& port, auto&) {
        port.on_received = [mask, event] {
            if (mask & kEventReceived) eventfd_write(event, 1);
        };
    });
}

// Reads never wait here.
Status FT_SetTimeouts(Handle handle, uint32_t /*read_ms*/, uint32_t write_ms) {
    BridgeOf(handle).write_timeout = write_ms == 0 ? kForever : Milliseconds(write_ms);
    return kOk;
}

Status FT_CreateDeviceInfoList(uint32_t* count) {
    *count = SerialTexts().size();
    return kOk;
}

// Trusts the caller to have room for every device.
Status FT_ListDevices(char** texts, uint32_t* count, uint32_t flags) {
    if (flags != (kListAll | kBySerialNumber)) return kBridgeFailure;
    *count = 0;
    for (const std::string& text : SerialTexts())
        std::snprintf(texts[(*count)++], kListedTextSize, "%s", text.c_str());
    return kOk;
}

Status FT_GetDeviceInfo(Handle handle, uint32_t* type, uint32_t* id, char* serial_text, char* description,
                        void* /*reserved*/) {
    *type = *id = 0;
    return Describe(BridgeOf(handle).serial_text, serial_text, description);
}

Status FT_GetDeviceInfoDetail(uint32_t index, char* serial_text, char* description) {
    const auto texts = SerialTexts();
    return index < texts.size() ? Describe(texts[index], serial_text, description) : kBridgeFailure;
}

Status FT_EE_Read(Handle handle, ProgramData* data) {
    return WithEeprom(handle, [&](const BridgeEeprom& eeprom) {
        data->vendor_id = eeprom.vendor_id;
        data->product_id = eeprom.product_id;
        data->serial_number_enable = eeprom.serial_number_enable;
        data->serial_number_enable_r = eeprom.serial_number_enable_r;
        std::snprintf(data->serial_number, kEepromSerialSize, "%s", BridgeOf(handle).serial_text.c_str());
        return true;
    });
}

Status FT_EE_Program(Handle handle, const ProgramData* data) {
    return WithEeprom(handle, [&](BridgeEeprom& eeprom) {
        eeprom.vendor_id = data->vendor_id;
        eeprom.product_id = data->product_id;
        eeprom.serial_number_enable = data->serial_number_enable;
        eeprom.serial_number_enable_r = data->serial_number_enable_r;
        return !eeprom.write_protected;
    });
}

Status FT_CyclePort(Handle handle) {
    return WithEeprom(handle, [](BridgeEeprom& eeprom) {
        ++eeprom.enumerations;
        return true;
    });
}

// A complete library has these too. A simulated bridge has nothing for them to act on.
#define REFUSES(name)            \
    STAND_IN_API Status name() { \
        return kBridgeFailure;   \
    }
// clang-format off
REFUSES(FT_GetComPortNumber) REFUSES(FT_ResetDevice) REFUSES(FT_SetLatencyTimer)
REFUSES(FT_GetLatencyTimer) REFUSES(FT_SetChars) REFUSES(FT_SetUSBParameters) REFUSES(FT_ResetPort)
REFUSES(FT_GetDeviceInfoList) REFUSES(FT_GetDriverVersion) REFUSES(FT_GetLibraryVersion) REFUSES(FT_Rescan)
REFUSES(FT_Reload) REFUSES(FT_ReadEE) REFUSES(FT_WriteEE) REFUSES(FT_EraseEE)
    // clang-format on
