// The application bootloader of the Mossel: two chips, each with a chip bootloader.
#pragma once

#include "bootloaders/applications/multi_chip.h"

namespace vyrdax {

class MosselApplicationBootloader final : public MultiChipApplicationBootloader {
public:
    MosselApplicationBootloader(const BootloaderContext& context, ChipImagePaths images)
        : MultiChipApplicationBootloader(context, std::move(images)) {
        BuildChipList({{.name = "MCHIP", .chip_id = chip::kMosselMchip, .run_after = true},
                       {.name = "SCHIP", .chip_id = chip::kMosselSchip}});
        SetStartDelay(1s);
    }
};

}  // namespace vyrdax
