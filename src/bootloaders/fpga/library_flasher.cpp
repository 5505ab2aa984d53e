#include "bootloaders/fpga/library_flasher.h"

#include <cstdio>

namespace vyrdax {

std::string FpgaLibraryFlasher::VersionText(FpgaLibraryVersion version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor);
}

void FpgaLibraryFlasher::Begin(bool show_window) {
    status_ = "Connecting to " + Name();
    last_progress_ = -1;
    if (!show_window) {
        Dialog().Close();
        return;
    }
    Dialog().Show();
    Dialog().SetText(status_);
    Dialog().SetProgress(0);
}

std::optional<bool> FpgaLibraryFlasher::WithLibrary(const Work& work) {
    try {
        FpgaLibrary library;
        return work(library);
    } catch (const LibraryLoader::DllNotLoaded&) {
        ShowStatus(status_ + "Could not find vyr_ff.dll while updating " + Name());
    } catch (const LibraryLoader::FuncNotFound&) {
        ShowStatus(status_ + "vyr_ff.dll is missing necessary functions." + Name());
    }
    return std::nullopt;
}

bool FpgaLibraryFlasher::End(bool ok, Milliseconds linger) {
    SleepFor(linger);
    Dialog().Close();
    return ok;
}

void FpgaLibraryFlasher::ShowStatus(std::string text, Milliseconds time) {
    status_ = std::move(text);
    Dialog().SetText(status_);
    SleepFor(time);
}

void FpgaLibraryFlasher::Print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace vyrdax
