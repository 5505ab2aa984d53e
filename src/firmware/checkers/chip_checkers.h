// The leaves of a checker tree: one chip each.
#pragma once

#include <string>
#include <utility>

#include "firmware/checkers/update_checker.h"
#include "firmware/checkers/version_rules.h"

namespace vyrdax {

// A chip as the device reported it, and the rule to judge it by.
struct CheckedChip {
    std::string display_name;
    ChipId id = 0;
    MajorMinor running;
    VersionComparer rule = VersionsEqual;
};

// For a chip with a QFX image. An image that cannot be read asks for no update; an empty path always does,
// and so does the version 255.255 on either side.
class CDravik3GChipUpdateChecker : public IDravik3GUpdateChecker {
public:
    CDravik3GChipUpdateChecker(CheckedChip chip, std::string image_path)
        : chip_(std::move(chip)), image_path_(std::move(image_path)) {}

    ChipUpdateMap CheckForUpdates(bool ask) override;
    ChipVersionMap GetImageVersions() override;
    ChipId GetChipId() const override { return chip_.id; }
    void SetImagePath(std::string image_path) { image_path_ = std::move(image_path); }

private:
    bool ReadImageVersion();
    bool NeedsUpdate();
    bool AskUser() const;

    CheckedChip chip_;
    std::string image_path_;
    MajorMinor image_;  // 0.0 until the image has been read
};

// For a chip whose image version the bundle records. Never asks the user.
class FpgaUpdateChecker : public IDravik3GUpdateChecker {
public:
    explicit FpgaUpdateChecker(CheckedChip chip) : chip_(std::move(chip)) {}

    ChipUpdateMap CheckForUpdates(bool ask) override;
    // Of every chip that a device may have in this one's place or beside it.
    ChipVersionMap GetImageVersions() override;
    ChipId GetChipId() const override { return chip_.id; }

private:
    CheckedChip chip_;
};

}  // namespace vyrdax
