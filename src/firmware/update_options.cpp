#include "firmware/update_options.h"

#include "platform/options/options.h"

namespace vyrdax {

constexpr std::string_view kUseInternalImagesOption = "use_internal_qfxs";

FirmwareUpdateOptions GetFirmwareUpdateOptions() {
    return {.force = ReadBoolOption("ForceFirmwareUpdate", false),
            .auto_update = ReadBoolOption("EnableAutoFirmwareUpdate", true)};
}

bool UsesInternalImages() {
    return ReadBoolOption(kUseInternalImagesOption, true);
}

bool SetUseInternalImages(bool use) {
    return WriteOptionValue(kUseInternalImagesOption, use ? "1" : "0");
}

}  // namespace vyrdax
