// The maker's library that programs and drives the FPGAs of a Quarrin or Tovel, loaded for one operation.
#pragma once

#include <compare>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/chips.h"
#include "catalogue/device_types.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/os/library_loader.h"

namespace vyrdax {

struct FpgaDeviceId {
    uint32_t serial_number = 0;
    DeviceType type = DeviceType::Unknown;
};

struct FpgaLibraryVersion {
    uint32_t major = 0;
    uint32_t minor = 0;

    // The form in which versions are compared.
    uint32_t Word() const { return major << 16 | minor; }
    bool operator==(const FpgaLibraryVersion&) const = default;
};

// The constructor throws LibraryLoader::DllNotLoaded, and each operation LibraryLoader::FuncNotFound.
class FpgaLibrary {
public:
    static constexpr const char* kFileName = "libvyr_ff.so";

    using Progress = std::function<void(int32_t percent, std::string_view text)>;

    // An open device. It closes itself, and must not outlive the library.
    class Connection {
    public:
        bool LoadFpga(ByteView bit_image) const;
        bool SetLine(uint32_t line, bool high) const;
        std::optional<uint32_t> GetIo() const;
        void SetIo(uint32_t word) const;

    private:
        friend class FpgaLibrary;
        using Handle = std::unique_ptr<void, void (*)(void*)>;

        Connection(FpgaLibrary& library, Handle handle) : library_(&library), handle_(std::move(handle)) {}

        FpgaLibrary* library_;
        Handle handle_;
    };

    struct OpenResult {
        std::optional<Connection> connection;
        bool lacks_usb_library = false;  // the FPGA library could not load that of the USB bridge
    };

    // Where an ACE image goes.
    struct AceTarget {
        FpgaDeviceId device;
        ChipId chip_id = 0;
        bool is_device_core = false;  // else the FPGA of an expansion module
    };

    FpgaLibrary() : loader_(kFileName) {}

    FpgaLibraryVersion GetVersion();
    // Tries again after `pause`, unless the USB library is missing.
    OpenResult Open(FpgaDeviceId device, int attempts = 1, Milliseconds pause = 0ms);

    // For a device that is not open.
    bool FlashAce(const AceTarget& target, ByteView image, Progress progress);
    bool FlashAce(const AceTarget& target, std::string_view path, Progress progress);
    bool FlashLegacyBitFile(uint32_t first, uint32_t second);
    bool RemoveLegacyBitFile(uint32_t first, uint32_t second);

private:
    LibraryLoader loader_;
};

// The device's I/O word; nothing when that cannot be had, as without the library.
std::optional<uint32_t> ProbeFpgaIo(FpgaDeviceId device, int attempts, Milliseconds pause = 0ms);

}  // namespace vyrdax
