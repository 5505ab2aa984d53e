#include "bootloaders/applications/steps.h"

#include "firmware/display/update_callbacks.h"

namespace vyrdax {

void StatusReporter::operator()(std::string_view text, bool ok) const {
    if (callback_ != nullptr) CallUpdateCallback(callback_, (prefix_ + std::string(text)).c_str(), ok);
}

bool StatusReporter::Outcome(std::string_view title, bool ok) const {
    (*this)(std::string(title) + (ok ? " Complete" : " Failed"), ok);
    return ok;
}

bool EnterStep(const StatusReporter& status, std::string_view name, BootloaderManager& manager) {
    const std::string what = std::string(name) + " bootloader";
    status("Entering " + what);
    const bool entered = manager.EnterBootloader();
    status((entered ? "Entered " : "Failed to enter ") + what, entered);
    return entered;
}

bool ConnectAndFlash(BootloaderManager* manager) {
    if (manager == nullptr) return false;
    IBootloader* const bootloader = manager->GetBootloader();
    return (bootloader == nullptr || bootloader->Connect()) && manager->Flash(false);
}

bool FlashStep(const StatusReporter& status, std::string_view name, BootloaderManager* manager,
               OnException on_exception) {
    const auto flash = [&] { return ConnectAndFlash(manager); };
    const bool ok = status.Step("Flashing " + std::string(name), [&] {
        return on_exception == OnException::Fail ? FalseOnThrow(flash) : flash();
    });
    if (manager != nullptr) manager->Disconnect();
    return ok;
}

bool ConnectAndRepair(BootloaderManager& manager) {
    IBootloader* const bootloader = manager.GetBootloader();
    return bootloader != nullptr && bootloader->Connect() &&
           (bootloader->ValidateApplication() || manager.Flash(false));
}

}  // namespace vyrdax
