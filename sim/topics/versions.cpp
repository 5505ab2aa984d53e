#include "sim/topics/versions.h"

#include <algorithm>

#include "sim/application.h"
#include "sim/environment.h"

namespace vyrdax::sim {

Versions::Versions(Device& device) {
    for (const ChipId chip : device.Port().GetFirmwareChipIds()) Set(chip, DevelopmentVersionWord(chip));

    const auto application = device.Get<Application>();
    application->On(Command::HardwareVersion,
                    [this](const Request& request) { request.Reply(hardware.Encode()); });
    application->On(Command::SlaveVersions, [this](const Request& request) {
        request.Reply(SlaveVersions{{PairAt(1), PairAt(2), PairAt(3)}}.Encode());
    });
    application->On(Command::ModuleVersions, [this](const Request& request) {
        ByteWriter records;
        for (const ModuleVersion& module : modules) records.Append(module.Encode());
        request.Reply(records.View());
    });
    application->On(ExtendedCommand::ComponentVersions,
                    [this](const Request& request) { request.Reply(EncodeComponentVersions(chips)); });
    application->Ignore(Command::HostVersion);
}

std::optional<uint32_t> Versions::Word(ChipId chip) const {
    const auto found = std::ranges::find(chips, chip, &ComponentVersion::chip_id);
    if (found == chips.end()) return std::nullopt;
    return found->version;
}

void Versions::Set(ChipId chip, uint32_t word) {
    const auto found = std::ranges::find(chips, chip, &ComponentVersion::chip_id);
    ComponentVersion& entry = found == chips.end() ? chips.emplace_back() : *found;
    entry.chip_id = chip;
    entry.version = word;
}

std::optional<MajorMinor> Versions::PairAt(size_t index) const {
    if (index >= chips.size() || !chips[index].present) return std::nullopt;
    return SplitVersionWord(chips[index].version);
}

}  // namespace vyrdax::sim
