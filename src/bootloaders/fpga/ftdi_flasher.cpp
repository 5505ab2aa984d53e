#include "bootloaders/fpga/ftdi_flasher.h"

#include <mutex>

#include "bootloaders/bootloader_exception.h"
#include "platform/no_destructor.h"
#include "platform/threads/fork_hooks.h"

namespace vyrdax {
namespace {

constexpr FpgaLibraryVersion kFirstVersion{0, 0x405};

constexpr int kConnectAttempts = 5;
constexpr int kFilePasses = 3;
constexpr int kResetAttempts = 3;
// How long the text of a failure stays up.
constexpr Milliseconds kReadingTime = 3s;
constexpr Milliseconds kSettleTime = 100ms;

// Both lines go low, then high.
constexpr uint32_t kResetLines[] = {16, 8192};

// Recursive, because the host's progress callback runs under it.
NoDestructor<std::recursive_mutex>& LibraryMutex() {
    static NoDestructor<std::recursive_mutex> mutex;
    return mutex;
}

std::unique_lock<std::recursive_mutex> LockLibrary() {
    return std::unique_lock(*LibraryMutex());
}

// It is held over a whole flash, for which a fork does not wait; a child has none of its parent's flashes.
const ForkRegistration kFork(ForkStage::FpgaLibrary, RenewAfterFork<LibraryMutex>());

// For the operations that do not say when the library or an entry point is missing.
bool Silently(const std::function<bool(FpgaLibrary&)>& work) {
    const auto lock = LockLibrary();
    return FalseOnThrow<std::runtime_error>([&] {
        FpgaLibrary library;
        return work(library);
    });
}

}  // namespace

bool FpgaBootloaderFtdi::FlashBitFile(ByteView image, bool show_window) {
    const auto lock = LockLibrary();
    Begin(show_window);
    const auto ok = WithLibrary([&](FpgaLibrary& library) {
        return LoadBitImage(library, image, show_window) || ShowFailure("bit");
    });
    if (!ok) PrintForDevice(Status() + "\r\n");
    return End(ok == true, ok == true ? kSettleTime : 0ms);
}

bool FpgaBootloaderFtdi::LoadBitImage(FpgaLibrary& library, ByteView image, bool show_window) {
    if (IsDllTooOld(library)) {
        PrintForDevice("FlashBitFile : IsDllTooOld fail\r\n");
        if (show_window) SleepFor(kReadingTime);
        return false;
    }
    const auto connection = Connect(library);
    if (!connection) return false;

    ShowStatus("Connected to " + Name(), show_window ? 1500ms : 0ms);
    if (!connection->LoadFpga(image)) {
        PrintForDevice("FlashBitFile : Corvani_LoadFPGA_1 fail\r\n");
        return false;
    }
    ShowStatus("Loaded FPGA successfully on " + Name());
    Dialog().SetProgress(100);
    SleepFor(1s);
    return true;
}

bool FpgaBootloaderFtdi::FlashAceFile(ByteView core_loader, std::string_view path) {
    return RunAceFlash([&](FpgaLibrary& library) {
        if (IsDllTooOld(library)) return false;
        for (int pass = 0; pass < kFilePasses; ++pass) {
            if (pass > 0) PrintForDevice("Reloading Coreloader for CoreFlashing");
            if (PrepareAceFlash(library, core_loader, /*print_failure=*/true) &&
                library.FlashAce(Target(), path, ReportProgress())) {
                return true;
            }
        }
        return ShowFailure("ACE");
    });
}

bool FpgaBootloaderFtdi::FlashAceFile(ByteView core_loader, ByteView image) {
    return RunAceFlash([&](FpgaLibrary& library) {
        const bool ready =
            !IsDllTooOld(library) && PrepareAceFlash(library, core_loader, /*print_failure=*/false);
        return (ready && library.FlashAce(Target(), image, ReportProgress())) || ShowFailure("ACE");
    });
}

bool FpgaBootloaderFtdi::RunAceFlash(const Work& work) {
    const auto lock = LockLibrary();
    Begin(/*show_window=*/true);
    return End(WithLibrary(work).value_or(false), 500ms);
}

// Leaves the device closed, as the library needs it for the flash.
bool FpgaBootloaderFtdi::PrepareAceFlash(FpgaLibrary& library, ByteView core_loader, bool print_failure) {
    const auto connection = Connect(library);
    if (!connection) return false;
    if (core_loader.empty() || connection->LoadFpga(core_loader)) return true;
    ShowStatus("Could not download CoreLoader to " + Name(), 1s);
    if (print_failure) PrintForDevice(Status());
    return false;
}

bool FpgaBootloaderFtdi::IoControl() {
    const auto lock = LockLibrary();
    try {
        FpgaLibrary library;
        if (!PulseResetLines(library)) return false;
        SleepFor(kSettleTime);
        return true;
    } catch (const LibraryLoader::DllNotLoaded&) {
        Print("LibraryLoader::DllNotLoaded failed\r\n");
    } catch (const LibraryLoader::FuncNotFound&) {
        Print("LibraryLoader::FuncNotFound failed\r\n");
    }
    return false;
}

bool FpgaBootloaderFtdi::PulseResetLines(FpgaLibrary& library) {
    const auto fail = [](const std::string& what) {
        Print(what + " failed\r\n");
        return false;
    };
    if (IsDllTooOld(library)) return fail("IsDllTooOld");
    const auto connection = library.Open(Device(), kResetAttempts, 1s).connection;
    if (!connection) return fail("Corvani_Open_1");

    int number = 0;
    for (const bool high : {false, true}) {
        for (const uint32_t line : kResetLines) {
            ++number;
            const bool set = connection->SetLine(line, high);
            SleepFor(kSettleTime);
            if (!set) return fail("Corvani_IoControl " + std::to_string(number));
        }
    }
    return true;
}

bool FpgaBootloaderFtdi::FlashLegacyBitFile(uint32_t first, uint32_t second) {
    return Silently([&](FpgaLibrary& library) { return library.FlashLegacyBitFile(first, second); });
}

bool FpgaBootloaderFtdi::RemoveLegacyBitFile(uint32_t first, uint32_t second) {
    return Silently([&](FpgaLibrary& library) { return library.RemoveLegacyBitFile(first, second); });
}

bool FpgaBootloaderFtdi::MirrorIo(const std::function<bool()>& go_on) {
    return Silently([&](FpgaLibrary& library) {
        if (IsDllTooOld(library)) return false;
        const auto connection = library.Open(Device()).connection;
        if (!connection) return false;
        for (; go_on(); SleepFor(kSettleTime)) {
            if (const auto word = connection->GetIo()) connection->SetIo(*word);
        }
        return true;
    });
}

bool FpgaBootloaderFtdi::IsDllTooOld(FpgaLibrary& library) {
    const FpgaLibraryVersion version = library.GetVersion();
    const bool too_old = version == kUnusableVersion || version.Word() < kFirstVersion.Word() ||
                         IsTovelBelow(version, kFirstVersionForTovel);
    if (too_old) ShowStatus(" vyr_ff.dll (" + VersionText(version) + ") is too old. ");
    return too_old;
}

std::optional<FpgaLibrary::Connection> FpgaBootloaderFtdi::Connect(FpgaLibrary& library) {
    auto result = library.Open(Device(), kConnectAttempts, 500ms);
    if (result.lacks_usb_library) ShowStatus("Failed to load vyrftd2xx.dll on " + Name(), kReadingTime);
    if (!result.connection) ShowStatus("Failed to Open FPGA on " + Name(), kReadingTime);
    return std::move(result.connection);
}

FpgaLibrary::Progress FpgaBootloaderFtdi::ReportProgress() {
    return [this, last_text = std::string()](int32_t percent, std::string_view text) mutable {
        if (text != last_text) {
            last_text = text;
            Dialog().SetText(Name() + ": " + last_text);
        }
        if (IsNewProgress(percent)) Dialog().SetProgress(percent);
    };
}

bool FpgaBootloaderFtdi::ShowFailure(std::string_view kind_of_file) {
    SleepFor(1s);
    ShowStatus("Failed to update FPGA " + std::string(kind_of_file) + " file on " + Name(), kReadingTime);
    return false;
}

}  // namespace vyrdax
