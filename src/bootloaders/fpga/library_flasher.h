// What the two flashers that work through the FPGA library have in common.
#pragma once

#include <functional>

#include "bootloaders/fpga/fpga_bootloader.h"

namespace vyrdax {

class FpgaLibraryFlasher : public IFpgaBootloader {
protected:
    using IFpgaBootloader::IFpgaBootloader;
    using Work = std::function<bool(FpgaLibrary&)>;

    // A library of this version is refused though its number is high.
    static constexpr FpgaLibraryVersion kUnusableVersion{77, 55};
    static constexpr FpgaLibraryVersion kFirstVersionForTovel{4, 1};

    bool IsTovelBelow(FpgaLibraryVersion version, FpgaLibraryVersion needed) const {
        return Device().type == DeviceType::Tovel && version.Word() < needed.Word();
    }
    static std::string VersionText(FpgaLibraryVersion version);

    // Starts a flash with the status "Connecting to" and the name.
    void Begin(bool show_window);
    // Runs `work` with the library. When that or an entry point is missing, says so after the status and
    // gives nothing.
    std::optional<bool> WithLibrary(const Work& work);
    // Leaves the last text up for `linger`, closes the dialog and returns `ok`.
    bool End(bool ok, Milliseconds linger);

    const std::string& Status() const { return status_; }
    void ShowStatus(std::string text, Milliseconds time = 0ms);
    // To standard output.
    static void Print(std::string_view text);

    // Notes the percentage of a progress report, and says whether the bar is to be set to it.
    bool IsNewProgress(int32_t percent) {
        return std::exchange(last_progress_, percent) != percent || percent == 0;
    }

private:
    std::string status_;
    int32_t last_progress_ = 0;
};

}  // namespace vyrdax
