// The flash memory of a simulated device's chips, whichever bootloader writes it.
//
// A chip is born with firmware that equals no image. Once erased it has no application and reports no
// version, until its memory equals a firmware that it knows: then it reports that one's version.
#pragma once

#include <map>
#include <vector>

#include "sim/device.h"

namespace vyrdax::sim {

class Flash final : public Topic {
public:
    explicit Flash(Device& device) : device_(device) {}

    void Erase(ChipId chip);
    // Programming only clears bits, so it takes an erase to get the data in. False beyond the memory's end.
    bool Write(ChipId chip, uint32_t address, ByteView data);
    // An erase and one write.
    void Program(ChipId chip, ByteView firmware);

    // Up to the last byte written.
    Bytes Content(ChipId chip) { return Of(chip).content; }
    bool HasApplication(ChipId chip) { return Of(chip).valid; }
    size_t EraseCount(ChipId chip) { return Of(chip).erase_count; }

    // Every chip knows its images of the development bundle; this adds a firmware.
    void Recognise(ChipId chip, Bytes firmware, uint32_t version_word);

private:
    struct Firmware {
        Bytes content;
        std::map<ChipId, uint32_t> versions;
    };

    struct Memory {
        Bytes content;
        bool valid = true;
        size_t erase_count = 0;
        std::vector<Firmware> known;
    };

    Memory& Of(ChipId chip);

    Device& device_;
    std::map<ChipId, Memory> memories_;
};

// What the chip holds after an update from the development bundle. Empty for a chip without an image.
Bytes DevelopmentContent(ChipId chip);

}  // namespace vyrdax::sim
