// The hardware of a simulated device and the firmware that its chips run.
#pragma once

#include <array>
#include <vector>

#include "messages/wire/reports.h"
#include "sim/device.h"

namespace vyrdax::sim {

class Versions final : public Topic {
public:
    // Every chip runs the version of the development bundle's image, so an open updates nothing.
    explicit Versions(Device& device);

    // The word is major << 8 | minor. Setting a chip that the device lacks adds it.
    std::optional<uint32_t> Word(ChipId chip) const;
    void Set(ChipId chip, uint32_t word);
    MajorMinor MainVersion() const { return PairAt(0).value_or(MajorMinor{}); }

    HardwareVersionInfo hardware{.board = {1, 0}, .bootloader = {1, 0}};
    // The main chip first.
    std::vector<ComponentVersion> chips;
    // Slot A, the main board, slot B. Empty slots, unless the model has modules.
    std::array<ModuleVersion, 3> modules{};

private:
    std::optional<MajorMinor> PairAt(size_t index) const;
};

}  // namespace vyrdax::sim
