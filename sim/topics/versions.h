// The hardware of a simulated device and the firmware that its chips run. The device tells each version
// wherever its model's port looks for it: in the status block, the slave versions, the module records and
// the component list.
#pragma once

#include <vector>

#include "messages/wire/reports.h"
#include "models/model.h"
#include "sim/device.h"

namespace vyrdax::sim {

class Versions final : public Topic {
public:
    // Every chip runs the version of the development bundle's image, so an open updates nothing. A Talmo2 has
    // its CCHIP and the older core; a Quarrin or Tovel has a Zolv board of the Talmo2 kind and empty slots.
    explicit Versions(Device& device);

    // The word is major << 8 | minor. Setting a chip that the device lacks adds it, which is how an expansion
    // slot is filled; kinds of one chip, such as the Orla's two, are set together.
    std::optional<uint32_t> Word(ChipId chip) const;
    void Set(ChipId chip, uint32_t word);
    // Fits another chip in place of one that the device has, with the same version.
    void Replace(ChipId chip, ChipId other);
    MajorMinor MainVersion() const;

    HardwareVersionInfo hardware{.board = {1, 0}, .bootloader = {1, 0}};
    // The main chip first.
    std::vector<ComponentVersion> chips;

private:
    ComponentVersion& Entry(ChipId chip);
    std::optional<MajorMinor> VersionOf(ChipId chip) const;
    std::optional<MajorMinor> PairAt(uint8_t pair) const;
    ModuleVersion ModuleOn(Channel channel) const;
    Bytes ModuleRecords(Channel channel) const;

    const Model& model_;
};

}  // namespace vyrdax::sim
