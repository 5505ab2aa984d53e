// The options that say when devices are updated, and from which images.
#pragma once

namespace vyrdax {

struct FirmwareUpdateOptions {
    bool force;        // flash every chip, whatever its version
    bool auto_update;  // update a device that is out of date when it is opened
};

FirmwareUpdateOptions GetFirmwareUpdateOptions();

// Whether images come from the bundle instead of files in the application's folder.
bool UsesInternalImages();
bool SetUseInternalImages(bool use);

}  // namespace vyrdax
