// What a port's application bootloader is made from.
#pragma once

#include "bootloaders/application_bootloader.h"
#include "bootloaders/bootloader_context.h"
#include "firmware/images/image_buffer.h"
#include "models/model.h"

namespace vyrdax {

// The images that a bootloader is to flash.
struct BootloaderPlan {
    ChipImageBuffers buffers;  // Zeb bootloaders only
    ChipImagePaths paths;
};

}  // namespace vyrdax
