#include "models/ports/zeb.h"

#include "firmware/images/built_in_images.h"
#include "models/model_bootloader.h"

namespace vyrdax {

std::optional<BootloaderPlan> ZebDevicePort::PlanBootloaderOver(const ChipImagePaths& paths) const {
    BootloaderPlan plan;
    for (const auto& [id, path] : paths) {
        if (path.empty()) continue;
        auto image = ReadFirmwareImage(path);
        if (!image) return std::nullopt;
        plan.buffers[id].push_back(std::move(*image));
    }
    return plan;
}

}  // namespace vyrdax
