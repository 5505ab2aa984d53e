// Checkers that answer for several chips.
#pragma once

#include <memory>
#include <set>
#include <span>
#include <vector>

#include "firmware/checkers/chip_checkers.h"

namespace vyrdax {

using UpdateCheckers = std::vector<std::unique_ptr<IDravik3GUpdateChecker>>;

// Records each child's first answer under the child's chip id, so that of a composite child under 0. Once
// a chip is to be updated, the user is not asked about those after it.
class CDravik3GUpdateChecker : public IDravik3GUpdateChecker {
public:
    explicit CDravik3GUpdateChecker(UpdateCheckers children = {}) : children_(std::move(children)) {}

    // In front of the existing children.
    void AddCheckers(UpdateCheckers children);

    ChipUpdateMap CheckForUpdates(bool ask) override;
    ChipVersionMap GetImageVersions() override;
    ChipId GetChipId() const override { return 0; }

protected:
    // The answer for a chip id that an earlier child may have answered for too.
    virtual bool Merge(bool /*earlier*/, bool later) const { return later; }

private:
    UpdateCheckers children_;
};

// For the processor of a Zynq-based model.
class ZynQUpdateChecker : public CDravik3GUpdateChecker {
public:
    explicit ZynQUpdateChecker(CheckedChip chip);

private:
    bool Merge(bool earlier, bool later) const override { return earlier || later; }
};

// For the newer models: compares every chip of the model that has an image with what the device reported.
// A chip that is listed as absent, or at 0.0 or 255.255, needs no update. Never asks the user.
class GenericChecker : public IDravik3GUpdateChecker {
public:
    // A chip of `chosen` is compared with that image, any other with the first image of its id.
    GenericChecker(std::span<const ChipId> firmware_chips, std::span<const ChipVersionEntry> running,
                   const ChosenImages& chosen = {});

    // The chip gets no answer at all.
    void ExcludeChip(ChipId chip_id) { excluded_.insert(chip_id); }
    // For models with optional parts: a chip that the device did not list needs no update.
    void IgnoreUnreportedChips() { ignore_unreported_ = true; }
    // Chips that report one version between them, of which a device has one: the one that its list names
    // is compared, and gets its own image in an update, while the others need none.
    void AddAlternatives(std::span<const ChipId> chips) {
        alternatives_.emplace_back(chips.begin(), chips.end());
    }

    ChipUpdateMap CheckForUpdates(bool ask) override;
    ChipVersionMap GetImageVersions() override { return images_; }
    ChipId GetChipId() const override { return 0; }

private:
    bool ListsAlternativeOf(ChipId chip_id) const;

    ChipVersionMap images_;
    std::vector<ChipVersionEntry> running_;
    std::set<ChipId> excluded_;
    std::vector<std::vector<ChipId>> alternatives_;
    bool ignore_unreported_ = false;
};

}  // namespace vyrdax
