// What this library asks of libvyrftd2xx.so, the library of the USB 2 bridge: C functions of these types.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace vyrdax::d2xx {

using Handle = void*;
using Status = uint32_t;

inline constexpr const char* kLibraryName = "libvyrftd2xx.so";

inline constexpr Status kOk = 0;
inline constexpr Status kOtherError = 18;

inline constexpr uint32_t kBySerialNumber = 1;
inline constexpr uint32_t kListAll = 0x2000'0000;
inline constexpr uint32_t kPurgeReceive = 1;
inline constexpr uint32_t kPurgeTransmit = 2;
inline constexpr uint32_t kEventReceived = 1;
inline constexpr uint32_t kListedTextSize = 64;

// The library need not end a text that fills its buffer.
template <size_t kSize>
std::string TextOf(const std::array<char, kSize>& buffer) {
    return {buffer.begin(), std::find(buffer.begin(), buffer.end(), '\0')};
}

// The bridge's EEPROM. The caller provides the texts' buffers, of the sizes noted.
struct ProgramData {
    uint32_t signature1 = 0;
    uint32_t signature2 = 0xFFFF'FFFF;
    uint32_t version = 2;
    uint16_t vendor_id = 0;
    uint16_t product_id = 0;
    char* manufacturer = nullptr;     // 32
    char* manufacturer_id = nullptr;  // 16
    char* description = nullptr;      // 64
    char* serial_number = nullptr;    // 16
    uint8_t serial_number_enable = 0;
    uint8_t serial_number_enable_r = 0;  // that of the FT232R section
    uint8_t others[126] = {};            // the library's own; what was read is written back
};

using Open = Status(uint32_t index, Handle* handle);
using OpenEx = Status(const char* serial_text, uint32_t flags, Handle* handle);
using Close = Status(Handle handle);
using CyclePort = Status(Handle handle);

using Read = Status(Handle handle, void* buffer, uint32_t size, uint32_t* count);
using Write = Status(Handle handle, const void* data, uint32_t size, uint32_t* count);
using Purge = Status(Handle handle, uint32_t queues);
using GetQueueStatus = Status(Handle handle, uint32_t* received);
using GetStatus = Status(Handle handle, uint32_t* received, uint32_t* to_transmit, uint32_t* events);
// `event` is an eventfd, which the library signals until the handle is closed.
using SetEventNotification = Status(Handle handle, uint32_t mask, int event);
using SetTimeouts = Status(Handle handle, uint32_t read_ms, uint32_t write_ms);
using SetChars = Status(Handle handle, uint8_t event, uint8_t event_on, uint8_t error, uint8_t error_on);

using CreateDeviceInfoList = Status(uint32_t* count);
// `texts` ends with a null pointer. These texts and those below take kListedTextSize bytes each.
using ListDevices = Status(char** texts, uint32_t* count, uint32_t flags);
using GetDeviceInfo = Status(Handle handle, uint32_t* type, uint32_t* id, char* serial_text,
                             char* description, void* reserved);
using GetDeviceInfoDetail = Status(uint32_t index, char* serial_text, char* description);
using EeRead = Status(Handle handle, ProgramData* data);
using EeProgram = Status(Handle handle, const ProgramData* data);

}  // namespace vyrdax::d2xx
