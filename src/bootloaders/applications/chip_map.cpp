#include "bootloaders/applications/chip_map.h"

#include "bootloaders/applications/steps.h"
#include "firmware/images/built_in_images.h"

namespace vyrdax {

bool ChipMapApplicationBootloader::EnterBootloader() {
    return std::ranges::all_of(managers_, [](const auto& entry) { return entry.second->EnterBootloader(); });
}

bool ChipMapApplicationBootloader::Disconnect() {
    for (const auto& [chip_id, manager] : managers_) manager->Disconnect();
    return true;
}

bool ChipMapApplicationBootloader::HasImage(ChipId chip_id) const {
    return FirmwareImageExists(ImagePath(chip_id));
}

BootloaderManager* ChipMapApplicationBootloader::FindChipManager(ChipId chip_id) const {
    const auto entry = managers_.find(chip_id);
    return entry != managers_.end() ? entry->second.get() : nullptr;
}

void ChipMapApplicationBootloader::SetManager(ChipId chip_id, std::unique_ptr<BootloaderManager> manager) {
    managers_.erase(chip_id);
    if (manager) managers_.emplace(chip_id, std::move(manager));
}

bool ChipMapApplicationBootloader::RunChip(ChipId chip_id) const {
    const bool running = Manager(chip_id).GetBootloader()->RunApplication();
    Manager(chip_id).Disconnect();
    SleepFor(500ms);
    return running;
}

bool ChipMapApplicationBootloader::RecoverChip(ChipId chip_id) const {
    return FalseOnThrow<std::exception>(
        [&] { return ConnectAndRepair(Manager(chip_id)) && RunChip(chip_id); });
}

}  // namespace vyrdax
