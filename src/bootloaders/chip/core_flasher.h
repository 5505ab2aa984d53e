// Writes the core image of a Talmo2 or a Pellmark4-4. The core has no bootloader of its own: the image is
// streamed, unchecked, to the main chip, which then programs it.
#pragma once

#include <optional>
#include <string>

#include "bootloaders/chip/bootloader_manager.h"

namespace vyrdax {

// Opens the payload of every core request.
inline constexpr uint16_t kCoreRequestMarker = 0xEFCD;

enum class CoreCommand : uint8_t { Data = 0, Start = 1, Poll = 2 };

class Talmo2CoreFlasher final : public BootloaderManager {
public:
    // The frame id is the core's chip id.
    Talmo2CoreFlasher(const BootloaderContext& context, std::string image_path, ChipId frame_id);

    // Throws nothing, and leaves the device closed once it has opened it.
    bool Flash(bool validate_and_run) override;
    // The data phase alone, on an open device. A failure closes the device.
    bool SendImage(ByteView image);

    // There is nothing to connect to, to enter or to start.
    bool UpdateIfNeeded() override { return true; }
    bool Disconnect() override { return true; }
    bool EnterBootloader() override { return true; }
    bool ValidateAndRun(bool& needs_flash) override { return needs_flash = false; }
    CDravikMendoBootLoader* GetBootloader() const override { return nullptr; }

private:
    bool Program(uint32_t image_size);
    bool Request(CoreCommand command, ByteView data = {});
    // The data of an accepting reply.
    std::optional<Bytes> WaitReply(Milliseconds timeout);
    void CloseDevice();

    cvyrdaxDevice& device_;
    const std::string image_path_;
    const uint16_t frame_id_;
    const UpdateDialog dialog_;
};

}  // namespace vyrdax
