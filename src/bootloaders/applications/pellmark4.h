// The application bootloaders of the Pellmark4 models whose main chip may have a bootloader of the 4 series.
// The first of those must not be sent one of the image's records, so each model asks for the version first.
#pragma once

#include "bootloaders/applications/multi_chip.h"
#include "bootloaders/applications/single_chip.h"

namespace vyrdax {

class Pelk42ApplicationBootloader final : public CDravik3GSingleChipApplicationBootloader {
public:
    using CDravik3GSingleChipApplicationBootloader::CDravik3GSingleChipApplicationBootloader;

    bool UpdateIfNeeded() override;
    bool Flash(const ChipUpdateMap& needed, FlashStatusCallback status, FlasherFinderMutex* lock) override;

private:
    void ApplySkipList() const;
};

class Pelk44ApplicationBootloader : public MultiChipApplicationBootloader {
public:
    Pelk44ApplicationBootloader(const BootloaderContext& context, ChipImagePaths images);

    bool UpdateIfNeeded() final;
    bool Flash(const ChipUpdateMap& needed, FlashStatusCallback status, FlasherFinderMutex* lock) final;

protected:
    // The first role is the main chip's.
    Pelk44ApplicationBootloader(const BootloaderContext& context, ChipImagePaths images,
                                std::initializer_list<ChipRole> roles);

private:
    std::unique_ptr<BootloaderManager> CreateChipManager(const std::string& name, std::string image_path,
                                                         ChipId chip_id) const final;
    void PrepareMchipBootloader() const;

    BootloaderManager* mchip_ = nullptr;
};

class Pelk4ELApplicationBootloader final : public Pelk44ApplicationBootloader {
public:
    Pelk4ELApplicationBootloader(const BootloaderContext& context, ChipImagePaths images);
};

}  // namespace vyrdax
