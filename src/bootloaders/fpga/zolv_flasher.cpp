#include "bootloaders/fpga/zolv_flasher.h"

namespace vyrdax {
namespace {

constexpr FpgaLibraryVersion kFirstVersionForTovelFiles{4, 3};
constexpr int kOpenAttemptsForFiles = 3;
constexpr Milliseconds kPause = 500ms;

}  // namespace

bool FpgaBootloaderZolv::FlashAceFile(ByteView /*core_loader*/, std::string_view path) {
    Begin(/*show_window=*/true);
    const auto ok = WithLibrary([&](FpgaLibrary& library) { return FlashFromFile(library, path); });
    if (!ok) Print(Status() + " fail\r\n");
    return End(ok.value_or(false), kPause);
}

bool FpgaBootloaderZolv::FlashAceFile(ByteView /*core_loader*/, ByteView image) {
    Begin(/*show_window=*/true);
    const auto ok = WithLibrary([&](FpgaLibrary& library) { return FlashFromMemory(library, image); });
    return End(ok.value_or(false), kPause);
}

bool FpgaBootloaderZolv::FlashFromFile(FpgaLibrary& library, std::string_view path) {
    if (const auto version = library.GetVersion(); IsTovelBelow(version, kFirstVersionForTovelFiles)) {
        ShowTooOld(version);
    } else if (!library.Open(Device(), kOpenAttemptsForFiles, kPause).connection) {
        ShowStatus(Status() + DeviceIdText() + " : Could not connect to " + Name());
    } else if (library.FlashAce({Device(), Chip()}, path, ReportProgress())) {
        return true;
    } else {
        Print(Status() + DeviceIdText() + " : Corvani_FlashAceFile_2Ex 1 failed \r\n");
        return false;
    }
    Print(Status());
    return false;
}

bool FpgaBootloaderZolv::FlashFromMemory(FpgaLibrary& library, ByteView image) {
    const auto version = library.GetVersion();
    if (version == kUnusableVersion || IsTovelBelow(version, kFirstVersionForTovel)) {
        ShowTooOld(version);
        return false;
    }
    if (!library.Open(Device()).connection) {
        ShowStatus("Could not connect to " + Name());
        return false;
    }
    return library.FlashAce({Device(), Chip()}, image, ReportProgress());
}

void FpgaBootloaderZolv::ShowTooOld(FpgaLibraryVersion version) {
    ShowStatus(Status() + "vyr_dll(" + VersionText(version) + ") is too old.");
}

FpgaLibrary::Progress FpgaBootloaderZolv::ReportProgress() {
    return [this](int32_t percent, std::string_view text) {
        if (!IsNewProgress(percent)) return;
        Dialog().SetText(Name() + " : " + std::string(text));
        Dialog().SetProgress(percent);
    };
}

}  // namespace vyrdax
