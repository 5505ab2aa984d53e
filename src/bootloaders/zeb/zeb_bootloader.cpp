#include "bootloaders/zeb/zeb_bootloader.h"

#include "firmware/images/image_facts.h"
#include "platform/files/zip_archive.h"

namespace vyrdax {
namespace {

// A device that has just changed its mode may need a moment.
template <typename Step>
auto WithOneRetry(Step&& step) {
    if (auto result = step()) return result;
    SleepFor(2s);
    return step();
}

}  // namespace

std::optional<Bytes> LoadImageBinaries(std::span<const ImageBuffer> archives) {
    constexpr size_t kMaxLength = UINT32_MAX;
    ByteWriter firmware;
    for (const ImageBuffer& packed : archives) {
        const auto archive = ZipArchive::OpenMemory(packed.View());
        const size_t room = std::min(kMaxLength - firmware.Size(), ZipArchive::kMaxUnpackedSize);
        const auto part = archive ? archive->Read(0, room) : std::nullopt;
        if (!part) return std::nullopt;
        firmware.Append(*part);
    }
    if (firmware.Size() < zeb::kChecksumSize) return std::nullopt;
    return firmware.Take();
}

CZebDeviceApplicationBootloader::CZebDeviceApplicationBootloader(const BootloaderContext& context,
                                                                 ZebModel model)
    : model_(std::move(model)), dialog_(context.dialog), engine_(context.transport, *dialog_) {}

bool CZebDeviceApplicationBootloader::UpdateIfNeeded() {
    ChipUpdateMap all;
    for (const auto& [id, blocks] : Images()) all[id] = true;
    return Flash(all, nullptr, held_lock);
}

bool CZebDeviceApplicationBootloader::FlashModelChips() {
    ChipUpdateMap all;
    for (const ChipId id : model_.model_chips) all[id] = true;
    return FlashAllChips(all);
}

bool CZebDeviceApplicationBootloader::Flash(const ChipUpdateMap& /*needed*/, FlashStatusCallback /*status*/,
                                            FlasherFinderMutex* lock) {
    const bool flashed = RunFlashSequence(lock);
    engine_.Close();
    dialog_->Close();
    return flashed;
}

bool CZebDeviceApplicationBootloader::Open() {
    if (!engine_.Transport().Open() || !engine_.StartTransportReader() || !engine_.EnterBootloaderMode())
        return false;
    if (engine_.InBootloaderMode() && !engine_.SanityCheck()) return false;
    const auto info = engine_.GetInfo();
    if (!info || !Images().contains(info->chip_id)) return false;
    info_ = *info;
    return Authenticate();
}

bool CZebDeviceApplicationBootloader::RunFlashSequence(FlasherFinderMutex* /*lock*/) {
    if (!OpenTransport("entering bootloader mode")) return false;
    if (!engine_.EnterBootloaderMode()) return Fail("failed to enter bootloader mode");
    SleepFor(500ms);
    SetStatus("entered bootloader mode");
    if (engine_.InBootloaderMode() && !CheckLink()) return false;
    if (!ReadInfo("")) return false;

    const ChipId id = info_.chip_id;
    if (!Images().contains(id)) return Fail("failed to load binaries");
    if (engine_.InBootloaderMode() && !VerifyVersion(id, "", "verified firmware version")) return false;
    const std::string name = GetChipComponentName(id);
    const std::string sending = (zeb::IsWrittenDirectly(id) ? "flashing " : "sending ") + name + " firmware";
    if (!DownloadAndProgram(id, {"", sending, "flashing " + name})) return false;

    SetStatus("flashed successfully");
    SleepFor(3s);
    SetStatus("switching to application mode");
    if (!engine_.RunApplication()) return Fail("failed to switch to application mode");
    dialog_->SetProgress(100);
    SleepFor(IsSlowModel() ? 10s : 5s);
    return true;
}

void CZebDeviceApplicationBootloader::SetStatus(std::string_view text, std::string_view more) const {
    dialog_->SetText((Facts().product_name + ' ').append(text).append(more));
}

bool CZebDeviceApplicationBootloader::Fail(std::string_view text, std::string_view more) const {
    SetStatus(text, more);
    return false;
}

void CZebDeviceApplicationBootloader::Begin(std::string_view text) const {
    dialog_->Show();
    dialog_->SetProgress(kProgressBusy);
    SetStatus(text);
}

bool CZebDeviceApplicationBootloader::OpenTransport(std::string_view text) {
    SleepFor(3s);
    if (!engine_.Transport().Open()) return false;
    Begin(text);
    return engine_.StartTransportReader();
}

bool CZebDeviceApplicationBootloader::CheckLink() {
    return WithOneRetry([&] { return engine_.SanityCheck(); }) || Fail("failed sanity check");
}

bool CZebDeviceApplicationBootloader::ReadInfo(std::string_view failure_prefix) {
    const auto info = WithOneRetry([&] { return engine_.GetInfo(); });
    if (!info) return Fail(failure_prefix, "failed to get firmware version");
    info_ = *info;
    return true;
}

std::optional<ChipVersionEntry> CZebDeviceApplicationBootloader::ImageVersion(ChipId chip_id) const {
    const auto chosen = model_.chosen_images.find(chip_id);
    const bool is_chosen = chosen != model_.chosen_images.end() && chosen->second != nullptr;
    return is_chosen ? GetChipFirmwareVersion(chip_id, chosen->second) : GetChipFirmwareVersion(chip_id);
}

bool CZebDeviceApplicationBootloader::VerifyVersion(ChipId chip_id, std::string_view failure_prefix,
                                                    std::string_view verified_text) {
    const auto chosen = model_.chosen_images.contains(chip_id) ? ImageVersion(chip_id) : std::nullopt;
    const auto version = chosen ? SplitVersionWord(chosen->version) : GetImageFirmwareVersion(chip_id);
    if (!version || !engine_.CheckVersion(*version)) return Fail(failure_prefix, "invalid firmware version!");
    SetStatus(verified_text);
    return CheckLink();
}

bool CZebDeviceApplicationBootloader::DownloadAndProgram(ChipId chip_id, const DownloadTexts& texts) {
    const auto fail = [&](std::string_view text) { return Fail(texts.failure_prefix, text); };
    const auto firmware = LoadImageBinaries(Images().at(chip_id));
    if (!firmware) return fail("failed to load image binary");
    if (!Authenticate()) return fail("failed to authenticate bootloader");

    SetStatus(texts.sending);
    dialog_->SetProgress(0);
    if (!engine_.SendFirmware(*firmware, chip_id, IsSlowModel())) return fail("failed to send firmware");
    SleepFor(1s);
    if (zeb::IsWrittenDirectly(chip_id)) return true;

    SetStatus(texts.programming);
    dialog_->SetProgress(0);
    const auto named_chip = chip_id == chip::kOrla2Zchip ? std::optional(chip_id) : std::nullopt;
    if (!engine_.ProgramFlash(named_chip)) return fail("failed to send program flash command");
    if (!engine_.WaitForProgramming(firmware->size())) return fail("failed to get programming status");
    dialog_->SetProgress(99);
    return true;
}

// These need a pause after each chunk, and twice the time to start.
bool CZebDeviceApplicationBootloader::IsSlowModel() const {
    const DeviceType type{Facts().record.deviceType};
    return type == DeviceType::ZebOrla || type == DeviceType::ZebVenn2;
}

}  // namespace vyrdax
