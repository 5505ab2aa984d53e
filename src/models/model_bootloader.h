// What a port's application bootloader is made from.
#pragma once

#include "bootloaders/application_bootloader.h"
#include "firmware/images/image_buffer.h"
#include "models/model.h"

namespace vyrdax {

class dravik_3g_bootloader_exception_handler_t;
class IUpdateDialogBox;

// What the caller lends to a bootloader. All of it must outlive the bootloader.
struct BootloaderContext {
    cvyrdaxDevice& transport;
    dravik_3g_bootloader_exception_handler_t* exception_sink = nullptr;
    IUpdateDialogBox* dialog = nullptr;  // null: the bootloader shows its own
};

// The images that a bootloader is to flash.
struct BootloaderPlan {
    ChipImageBuffers buffers;  // Zeb bootloaders only
    ChipImagePaths paths;
};

}  // namespace vyrdax
