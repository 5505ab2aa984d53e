// A chip's bootloader of the Mendo protocol. It has the device's identity, secrets and bootloader version.
#pragma once

#include <functional>
#include <vector>

#include "bootloaders/chip/mendo_protocol.h"
#include "sim/bootloader/boot_chip.h"

namespace vyrdax::sim {

class MendoChip final : public BootChip {
public:
    MendoChip(Device& device, ChipId id);

    // Called when the chip, told to run or to finish, has a valid application. Its reply is still sent.
    std::function<void()> on_run;

    // The id of the information reply.
    uint8_t reported_id = kNoChipIdGiven;
    // The sector size is the size of this.
    Bytes parameter_block;
    uint64_t version_record = 0;
    // The chip refuses the firmware of an older library.
    std::array<uint8_t, 4> oldest_library{};
    std::vector<uint16_t> control_words;

private:
    uint32_t CommandOf(ByteView payload) const override { return ByteReader(payload).U8().value_or(0); }
    std::optional<BootReply> Execute(ByteView payload) override;

    BootReply Info() const;
    BootReply Authenticate(ByteReader request) const;
    bool WriteSector(ByteReader request) const;
    BootReply SectorReply(ByteView content) const;
    bool Run() const;
};

}  // namespace vyrdax::sim
