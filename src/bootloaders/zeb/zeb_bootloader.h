// The application bootloader of the Zeb models: downloads one processor's firmware in the device's bootloader
// mode and has the device program it. The models with more to update build on its steps.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "bootloaders/application_bootloader.h"
#include "bootloaders/bootloader_context.h"
#include "bootloaders/zeb/command_engine.h"
#include "firmware/images/image_buffer.h"
#include "firmware/images/image_table.h"

namespace vyrdax {

// What differs between the models.
struct ZebModel {
    ModelFacts facts;
    ChipImageBuffers images;
    std::vector<ChipId> model_chips;  // those of FlashModelChips
    ChosenImages chosen_images;       // where `images` holds another than the chip's first
};

// A chip's firmware is the first item of each of its zip archives, one behind the other. Nothing when an
// archive is damaged, or when the whole is too short to hold a checksum or too long for the protocol.
std::optional<Bytes> LoadImageBinaries(std::span<const ImageBuffer> archives);

// Nothing throws: a step that fails shows its text, and the operation returns false.
class CZebDeviceApplicationBootloader : public IDravik3GApplicationBootloader {
public:
    CZebDeviceApplicationBootloader(const BootloaderContext& context, ZebModel model);

    // The bootloader mode cannot tell whether a firmware is whole, so this flashes every image.
    bool UpdateIfNeeded() final;
    // False unless the transport is open already; Flash enters the mode for itself.
    bool EnterBootloader() final { return engine_.EnterBootloaderMode(); }
    // Flashes the chip that the device names, whatever the map says, and leaves the transport closed.
    bool Flash(const ChipUpdateMap& needed, FlashStatusCallback status, FlasherFinderMutex* lock) override;
    bool Disconnect() final { return true; }

    bool FlashAllChips(const ChipUpdateMap& needed) { return Flash(needed, nullptr, nullptr); }
    bool FlashModelChips();

    // For single commands: opens the transport, enters the mode and authenticates a chip that has an image.
    bool Open();
    ZebCommandEngine& Engine() { return engine_; }

protected:
    // What the steps that send a firmware are called.
    struct DownloadTexts {
        std::string_view failure_prefix;
        std::string sending;
        std::string programming;
    };

    virtual bool RunFlashSequence(FlasherFinderMutex* lock);

    const ModelFacts& Facts() const { return model_.facts; }
    const ChipImageBuffers& Images() const { return model_.images; }
    IUpdateDialogBox& Dialog() const { return *dialog_; }
    // Of the image that `images` holds for the chip, which the device is told before it is sent.
    std::optional<ChipVersionEntry> ImageVersion(ChipId chip_id) const;

    // The text goes behind the product name.
    void SetStatus(std::string_view text, std::string_view more = {}) const;
    // The same, and returns false.
    bool Fail(std::string_view text, std::string_view more = {}) const;
    // Shows the dialog, busy, with this text.
    void Begin(std::string_view text) const;

    // The steps. Each shows its own failure, most behind a prefix that names the processor.
    bool OpenTransport(std::string_view text);
    bool CheckLink();
    bool ReadInfo(std::string_view failure_prefix);
    bool VerifyVersion(ChipId chip_id, std::string_view failure_prefix, std::string_view verified_text);
    bool Authenticate() { return engine_.Authenticate(info_.identity, Facts().model_id); }
    bool DownloadAndProgram(ChipId chip_id, const DownloadTexts& texts);

private:
    bool IsSlowModel() const;

    const ZebModel model_;
    const UpdateDialog dialog_;
    ZebCommandEngine engine_;
    ZebCommandEngine::Info info_;
};

}  // namespace vyrdax
