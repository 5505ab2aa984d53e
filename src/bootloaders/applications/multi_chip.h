// The application bootloader that walks a list of chips three times: to enter their bootloaders, to flash
// those that need it, and to start them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bootloaders/application_bootloader.h"
#include "bootloaders/chip/bootloader_manager.h"

namespace vyrdax {

// What an entry of the list is.
struct ChipRole {
    std::string_view name;  // a constant
    ChipId chip_id = 0;
    bool has_bootloader = true;  // it is entered and validated
    bool run_after = false;      // the host starts its application
};

struct ApplicationBootloaderChip : ChipRole {
    std::unique_ptr<BootloaderManager> manager;  // without one, the chip fails when it is needed
};

class MultiChipApplicationBootloader : public IDravik3GApplicationBootloader {
public:
    // Throws nothing, and tries every chip whatever became of the others.
    bool UpdateIfNeeded() override;
    bool EnterBootloader() override;
    // Stops at the first step that fails.
    bool Flash(const ChipUpdateMap& needed, FlashStatusCallback status, FlasherFinderMutex* lock) override;
    // Every step has disconnected its chip already.
    bool Disconnect() final { return true; }

    // The waits before and after Flash.
    void SetStartDelay(Milliseconds delay) { start_delay_ = delay; }
    void SetEndDelay(Milliseconds delay) { end_delay_ = delay; }

    // Null for a chip that is not in the list.
    BootloaderManager* FindChipManager(ChipId chip_id) const;

protected:
    // The subclass's constructor calls BuildChipList.
    MultiChipApplicationBootloader(const BootloaderContext& context, ChipImagePaths images)
        : context_(context), images_(std::move(images)) {}

    // `name` is the role's, followed by " in ". Unless overridden, a chip bootloader over the USB transport
    // layer.
    virtual std::unique_ptr<BootloaderManager> CreateChipManager(const std::string& name,
                                                                 std::string image_path,
                                                                 ChipId chip_id) const;
    // Replaces the list; the order is that of the update.
    void BuildChipList(std::initializer_list<ChipRole> roles);

    const BootloaderContext& Context() const { return context_; }
    const ChipImagePaths& Images() const { return images_; }

private:
    const BootloaderContext context_;
    const ChipImagePaths images_;
    std::vector<ApplicationBootloaderChip> chips_;
    Milliseconds start_delay_{0};
    Milliseconds end_delay_ = 5s;
};

}  // namespace vyrdax
