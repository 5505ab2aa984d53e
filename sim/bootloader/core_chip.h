// The core of a Talmo2 or a Pellmark4-4: it collects an image, and programs it while the host polls.
#pragma once

#include "sim/bootloader/boot_chip.h"

namespace vyrdax::sim {

// Its commands are those of CoreCommand.
class CoreChip final : public BootChip {
public:
    using BootChip::BootChip;

private:
    uint32_t CommandOf(ByteView payload) const override;
    std::optional<BootReply> Execute(ByteView payload) override;

    void Start(uint32_t size);
    uint32_t ProgramSome();

    Bytes received_;
    Bytes image_;  // being programmed
    uint32_t programmed_ = 0;
};

}  // namespace vyrdax::sim
