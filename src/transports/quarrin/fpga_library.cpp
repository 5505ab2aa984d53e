#include "transports/quarrin/fpga_library.h"

#include "platform/os/files.h"
#include "transports/quarrin/fpga_library_interface.h"

// The entry point of that name, with the type of its declaration.
#define ENTRY(loader, name) reinterpret_cast<decltype(&(name))>((loader).GetProcedure(#name))

namespace vyrdax {
namespace {

constexpr int32_t kOpened = 1;
constexpr int32_t kUsbLibraryMissing = -1;

int32_t ForwardProgress(void* context, int32_t percent, const char* text) {
    try {
        (*static_cast<FpgaLibrary::Progress*>(context))(percent, text != nullptr ? text : "");
    } catch (const std::exception&) {
        // Unwinding through the library would break off the flash for the sake of its display.
    }
    return 0;
}

uint32_t SizeOf(ByteView image) {
    return static_cast<uint32_t>(image.size());
}

}  // namespace

bool FpgaLibrary::Connection::LoadFpga(ByteView bit_image) const {
    const auto load = ENTRY(library_->loader_, Corvani_LoadFPGA_1);
    return load(handle_.get(), bit_image.data(), SizeOf(bit_image), 0) > 0;
}

bool FpgaLibrary::Connection::SetLine(uint32_t line, bool high) const {
    return ENTRY(library_->loader_, Corvani_IoControl)(handle_.get(), line, high, 0) > 0;
}

std::optional<uint32_t> FpgaLibrary::Connection::GetIo() const {
    uint32_t word = 0;
    if (ENTRY(library_->loader_, Corvani_GetIo)(handle_.get(), &word, 0) <= 0) return std::nullopt;
    return word;
}

void FpgaLibrary::Connection::SetIo(uint32_t word) const {
    ENTRY(library_->loader_, Corvani_SetIo)(handle_.get(), word, 0);
}

FpgaLibraryVersion FpgaLibrary::GetVersion() {
    FpgaLibraryVersion version;
    ENTRY(loader_, CorvaniIOGetVersion)(&version.major, &version.minor);
    return version;
}

FpgaLibrary::OpenResult FpgaLibrary::Open(FpgaDeviceId device, int attempts, Milliseconds pause) {
    const auto open = ENTRY(loader_, Corvani_Open_1);
    const auto close = ENTRY(loader_, Corvani_Close);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) SleepFor(pause);
        void* raw = nullptr;
        const int32_t result = open(&raw, device.serial_number, ToCode(device.type));
        Connection::Handle handle(raw, close);
        if (result == kOpened && handle) return {.connection = Connection(*this, std::move(handle))};
        if (result == kUsbLibraryMissing) return {.lacks_usb_library = true};
    }
    return {};
}

bool FpgaLibrary::FlashAce(const AceTarget& target, ByteView image, Progress progress) {
    const auto flash = ENTRY(loader_, Corvani_FlashAceFile_1Ex);
    return flash(target.device.serial_number, ForwardProgress, &progress, image.data(), SizeOf(image),
                 target.chip_id, ToCode(target.device.type), target.is_device_core, 0, 0) != 0;
}

bool FpgaLibrary::FlashAce(const AceTarget& target, std::string_view path, Progress progress) {
    const auto flash = ENTRY(loader_, Corvani_FlashAceFile_2Ex);
    return flash(target.device.serial_number, ForwardProgress, &progress, os::NativePath(path).c_str(),
                 target.chip_id, ToCode(target.device.type), target.is_device_core, 0, 0) != 0;
}

bool FpgaLibrary::FlashLegacyBitFile(uint32_t first, uint32_t second) {
    return ENTRY(loader_, Corvani_FlashLegacyBitFile)(first, second) != 0;
}

bool FpgaLibrary::RemoveLegacyBitFile(uint32_t first, uint32_t second) {
    return ENTRY(loader_, Corvani_RemoveLegacyBitFile)(first, second) != 0;
}

std::optional<uint32_t> ProbeFpgaIo(FpgaDeviceId device, int attempts, Milliseconds pause) {
    try {
        FpgaLibrary library;
        const auto connection = library.Open(device, attempts, pause).connection;
        return connection ? connection->GetIo() : std::nullopt;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

}  // namespace vyrdax
