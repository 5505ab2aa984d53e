#include "bootloaders/chip/port_cycle.h"

#include <array>
#include <string_view>

#include "platform/os/library_loader.h"
#include "platform/text/number_parsing.h"

namespace vyrdax {
namespace {

constexpr size_t kMaxDevices = 30;
constexpr uint32_t kListAllBySerialNumber = 0x20000001;

using Text = std::array<char, 64>;

// Each call returns 0 for success.
struct Bridge {
    Bridge() {
        library.Bind(list_devices, "FT_ListDevices");
        library.Bind(open, "FT_Open");
        library.Bind(get_device_info, "FT_GetDeviceInfo");
        library.Bind(cycle_port, "FT_CyclePort");
        library.Bind(close, "FT_Close");
    }

    LibraryLoader library{"libvyrftd2xx.so"};
    uint32_t (*list_devices)(void* texts, void* count, uint32_t flags) = nullptr;
    uint32_t (*open)(int32_t index, void** handle) = nullptr;
    uint32_t (*get_device_info)(void* handle, uint32_t* type, uint32_t* id, char* serial, char* description,
                                void* unused) = nullptr;
    uint32_t (*cycle_port)(void* handle) = nullptr;
    uint32_t (*close)(void* handle) = nullptr;
};

// The letter that a bridge appends for each of its ports ends the number.
int32_t SerialNumberOf(const Text& text) {
    return ParseInteger<int32_t>(std::string_view(text.data(), text.size())).value;
}

bool CycleIfSame(const Bridge& bridge, int32_t index, int32_t serial_number) {
    void* handle = nullptr;
    if (bridge.open(index, &handle) != 0) return false;

    // The index may stand for another device by now.
    uint32_t type = 0;
    uint32_t id = 0;
    Text serial{};
    Text description{};
    const bool cycled =
        bridge.get_device_info(handle, &type, &id, serial.data(), description.data(), nullptr) == 0 &&
        SerialNumberOf(serial) == serial_number && bridge.cycle_port(handle) == 0;
    bridge.close(handle);
    return cycled;
}

bool Cycle(const Bridge& bridge, int32_t serial_number) {
    std::array<Text, kMaxDevices> serials{};
    std::array<char*, kMaxDevices + 1> buffers{};  // null ends the list
    for (size_t i = 0; i < kMaxDevices; ++i) buffers[i] = serials[i].data();
    uint32_t count = 0;
    if (bridge.list_devices(static_cast<void*>(buffers.data()), &count, kListAllBySerialNumber) != 0)
        return false;

    for (uint32_t i = 0; i < count && i < kMaxDevices; ++i) {
        if (SerialNumberOf(serials[i]) != serial_number) continue;
        if (CycleIfSame(bridge, static_cast<int32_t>(i), serial_number)) return true;
    }
    return false;
}

}  // namespace

bool CycleUsbPort(int32_t serial_number) {
    try {
        return Cycle(Bridge(), serial_number);
    } catch (const LibraryLoader::DllNotLoaded&) {
        return false;
    } catch (const LibraryLoader::FuncNotFound&) {
        return false;
    }
}

}  // namespace vyrdax
