// The transfer of one whole image, with its texts and its progress.
#include <string>

#include "bootloaders/transfer/image_flasher.h"
#include "firmware/display/progress_meter.h"

namespace vyrdax {
namespace {

// The one size of all the records. Nothing when there is none, or when the requests could not carry the
// image.
std::optional<uint32_t> BlockSizeOf(std::span<const QFXRecord> records) {
    const uint64_t size = records.empty() ? 0 : records.front().GetData().size();
    const auto fits = [&](const QFXRecord& record) {
        return record.GetData().size() == size && record.GetAddress() * size <= UINT32_MAX;
    };
    if (size == 0 || size > kMaxTransferBlock || size * records.size() > UINT32_MAX) return std::nullopt;
    return std::ranges::all_of(records, fits) ? std::optional(static_cast<uint32_t>(size)) : std::nullopt;
}

// Leaves the text time to be read.
bool Conclude(bool result, IUpdateDialogBox& dialog, const std::string& text, Milliseconds time) {
    dialog.SetText(text);
    if (result) dialog.SetProgress(100);
    SleepFor(time);
    return result;
}

}  // namespace

bool DeviceImageFlasher::UpdateImage(ImageSlot slot, std::string_view name,
                                     std::span<const QFXRecord> records) {
    const UpdateDialog dialog(dialog_);
    const std::string place = " in " + transport_.GetDescription();
    const std::string subject = std::string(name) + place;
    dialog->Show();
    dialog->SetProgress(0);
    // Check the image before the erase: a wrong one must not cost the chip its firmware.
    const auto block_size = BlockSizeOf(records);
    if (!block_size) return Conclude(false, *dialog, "Failed to update " + subject, 200ms);

    dialog->SetText("Erasing " + subject);
    dialog->SetProgress(kProgressBusy);
    if (!EraseImage(slot, static_cast<uint32_t>(*block_size * records.size()), *dialog))
        return Conclude(false, *dialog, "Failed to erase " + subject, 3s);

    dialog->SetText("Updating " + subject);
    dialog->SetProgress(0);
    ProgressMeter meter(*dialog, records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        if (!WriteImageBlock(slot, records[i].GetAddress() * *block_size, records[i].GetData()))
            return Conclude(false, *dialog, "Failed to update " + subject, 200ms);
        meter.Show(i);
    }

    if (!validate_images_) return true;
    if (!ValidateImage(slot)) return Conclude(false, *dialog, "Failed to validate " + subject, 200ms);
    return Conclude(true, *dialog, "Updated " + std::string(name) + " successfully" + place, 0ms);
}

bool DeviceImageFlasher::UpdateImageFromBuffer(ImageSlot slot, std::string_view name, ByteView image) {
    const UpdateDialog dialog(dialog_);
    const std::string subject = transport_.GetDescription() + ' ' + std::string(name) + " firmware";
    dialog->Show();
    dialog->SetProgress(kProgressBusy);
    dialog->SetText("Erasing " + subject);
    if (!EraseImage(slot, 0, *dialog)) return Conclude(false, *dialog, "Failed to erase " + subject, 3s);

    dialog->SetText("Flashing " + subject);
    dialog->SetProgress(0);
    ProgressMeter meter(*dialog, image.size());
    for (size_t written = 0; written < image.size();) {
        const ByteView block = image.subspan(written, std::min(kMaxTransferBlock, image.size() - written));
        if (!WriteImageBlock(slot, static_cast<uint32_t>(written), block))
            return Conclude(false, *dialog, "Failed to update " + subject, 3s);
        written += block.size();
        meter.Show(written);
    }

    dialog->SetText("Validating " + subject);
    dialog->SetProgress(kProgressBusy);
    if (!ValidateImage(slot)) return Conclude(false, *dialog, "Failed to validate " + subject, 3s);
    return Conclude(true, *dialog, subject + " update successful", 3s);
}

}  // namespace vyrdax
