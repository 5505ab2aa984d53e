#include "bootloaders/applications/multi_chip.h"

#include "bootloaders/applications/steps.h"
#include "bootloaders/link/device_transport_layer.h"

namespace vyrdax {
namespace {

using Chip = ApplicationBootloaderChip;

bool IsEntered(const Chip& chip) {
    return chip.has_bootloader && chip.manager;
}

// Null for a chip that the host does not start.
IBootloader* BootloaderToRun(const Chip& chip) {
    return chip.run_after && chip.manager ? chip.manager->GetBootloader() : nullptr;
}

bool RunStep(const StatusReporter& status, const Chip& chip) {
    IBootloader* const bootloader = BootloaderToRun(chip);
    if (bootloader == nullptr) return true;
    const bool running = status.Step("Running " + std::string(chip.name),
                                     [&] { return bootloader->Connect() && bootloader->RunApplication(); });
    chip.manager->Disconnect();
    return running;
}

}  // namespace

std::unique_ptr<BootloaderManager> MultiChipApplicationBootloader::CreateChipManager(const std::string& name,
                                                                                     std::string image_path,
                                                                                     ChipId chip_id) const {
    return MakeChipManager(context_, name, chip_id,
                           std::make_unique<CDravikMendoBootLoaderUSBTransportLayer>(&context_.transport),
                           std::move(image_path));
}

void MultiChipApplicationBootloader::BuildChipList(std::initializer_list<ChipRole> roles) {
    chips_.clear();
    for (const ChipRole& role : roles) {
        chips_.push_back({role, CreateChipManager(std::string(role.name) + " in ",
                                                  GetChipImage(images_, role.chip_id), role.chip_id)});
    }
}

BootloaderManager* MultiChipApplicationBootloader::FindChipManager(ChipId chip_id) const {
    const auto chip = std::ranges::find(chips_, chip_id, &Chip::chip_id);
    return chip != chips_.end() ? chip->manager.get() : nullptr;
}

bool MultiChipApplicationBootloader::EnterBootloader() {
    return std::ranges::all_of(
        chips_, [](const Chip& chip) { return !IsEntered(chip) || chip.manager->EnterBootloader(); });
}

bool MultiChipApplicationBootloader::Flash(const ChipUpdateMap& needed, FlashStatusCallback callback,
                                           FlasherFinderMutex* /*lock*/) {
    const StatusReporter status(callback);
    const auto enter = [&](const Chip& chip) {
        return !IsEntered(chip) || EnterStep(status, chip.name, *chip.manager);
    };
    const auto flash = [&](const Chip& chip) {
        return !IsChipNeeded(needed, chip.chip_id) ||
               FlashStep(status, chip.name, chip.manager.get(), OnException::PassOn);
    };
    const auto run = [&](const Chip& chip) { return RunStep(status, chip); };

    if (start_delay_ > 0ms) SleepFor(start_delay_);
    const bool ok = std::ranges::all_of(chips_, enter) && std::ranges::all_of(chips_, flash) &&
                    std::ranges::all_of(chips_, run);
    if (end_delay_ > 0ms) SleepFor(end_delay_);
    return ok;
}

bool MultiChipApplicationBootloader::UpdateIfNeeded() {
    bool started = false;
    const bool ok = FalseOnThrow<std::exception>([&] {
        bool all_ok = true;
        for (const Chip& chip : chips_) {
            if (!chip.has_bootloader) continue;
            all_ok &= chip.manager && ConnectAndRepair(*chip.manager);
            if (chip.manager) chip.manager->Disconnect();
        }
        for (const Chip& chip : chips_) {
            IBootloader* const bootloader = BootloaderToRun(chip);
            if (!chip.has_bootloader || bootloader == nullptr) continue;
            const bool connected = bootloader->Connect();
            all_ok &= connected && bootloader->RunApplication();
            started |= connected;
        }
        return all_ok;
    });
    if (started) SleepFor(5s);
    return ok;
}

}  // namespace vyrdax
