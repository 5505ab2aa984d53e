// The steps that the update sequences of the models have in common.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "bootloaders/application_bootloader.h"
#include "bootloaders/chip/bootloader_manager.h"

namespace vyrdax {

// Speaks to a status callback, which may be null.
class StatusReporter {
public:
    // `prefix` goes in front of every text.
    explicit StatusReporter(FlashStatusCallback callback, std::string prefix = {})
        : callback_(callback), prefix_(std::move(prefix)) {}

    void operator()(std::string_view text, bool ok = true) const;
    // `title` and " Complete" or " Failed". Returns `ok`.
    bool Outcome(std::string_view title, bool ok) const;

    // Announces `step`, runs it and reports its outcome.
    template <typename Action>
    bool Step(std::string_view title, Action&& step) const {
        (*this)(title);
        return Outcome(title, step());
    }

private:
    FlashStatusCallback callback_;
    std::string prefix_;
};

// Has the chip enter its bootloader, between "Entering <name> bootloader" and the outcome.
bool EnterStep(const StatusReporter& status, std::string_view name, BootloaderManager& manager);

// Writes the chip without starting it; one that has a chip bootloader is connected first. False for null.
bool ConnectAndFlash(BootloaderManager* manager);

// That as the step "Flashing <name>", followed by a disconnect.
enum class OnException { PassOn, Fail };
bool FlashStep(const StatusReporter& status, std::string_view name, BootloaderManager* manager,
               OnException on_exception);

// Connects to a chip that is in its bootloader, and writes it unless its application is valid.
bool ConnectAndRepair(BootloaderManager& manager);

}  // namespace vyrdax
