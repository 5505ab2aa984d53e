// Writing a QFX image into a chip, a sector for each record.
#include <utility>

#include "bootloaders/chip/mendo_bootloader.h"
#include "messages/handshake/challenge_response.h"

namespace vyrdax {
namespace {

constexpr const char* kLoadFailedText = "Failed to load QFX";

}  // namespace

std::optional<ChipImage> CDravikMendoBootLoader::PrepareImage(std::string_view path) const {
    CQFXDecoder decoder;
    if (!decoder.Load(path, true)) return std::nullopt;
    if (decoder.GetTargetId() != GetTargetId() || decoder.GetChipId() != static_cast<uint8_t>(chip_id_)) {
        return std::nullopt;
    }

    ChipImage image{BootloaderVersionRecord(decoder.GetHeaderBytes()), decoder.GetRecords(), std::nullopt};
    if (TakesPlainImage(info_.chip_id)) return image;
    image.key = GetBlockKey();
    return image.key ? std::optional(std::move(image)) : std::nullopt;
}

bool CDravikMendoBootLoader::WriteImage(const ChipImage& image, const ProgressCallback& progress,
                                        const FlashCallbacks* callbacks) {
    const FlashCallbacks nobody;
    const FlashCallbacks& tell = callbacks != nullptr ? *callbacks : nobody;

    bool written = true;
    uint32_t last_percent = 0;
    for (size_t i = 0; written && i < image.records.size(); ++i) {
        const QFXRecord& record = image.records[i];
        if (skipped_addresses_.contains(record.GetAddress())) continue;

        Bytes data = record.GetData();
        if (image.key) XteaEncipher(kXteaCycles, data, *image.key);
        written = WriteSector(record.GetAddress(), data);

        const auto percent = static_cast<uint32_t>(uint64_t{i} * 100 / image.records.size());
        if (percent == std::exchange(last_percent, percent)) continue;
        progress(static_cast<int32_t>(percent));
        tell.Text("Progress update", written);
        tell.Status(percent);
    }

    if (written && tell.text) tell.Status(100);
    tell.Text(written ? "Flash complete" : "Sector flash failed", written);
    // Without callbacks the bar is filled whatever the outcome; the manager's text tells of a failure.
    if (written || callbacks == nullptr) progress(100);
    return written;
}

bool CDravikMendoBootLoader::FlashImageFile(std::string_view path, const ProgressCallback& progress,
                                            const FlashCallbacks* callbacks) {
    CheckConnected();
    progress(0);
    const auto image = PrepareImage(path);
    const bool suits = image && SuitsChip(*image);
    if (!suits && callbacks != nullptr) callbacks->Text(kLoadFailedText, false);
    return suits && WriteImage(*image, progress, callbacks);
}

bool CDravikMendoBootLoader::SuitsChip(const ChipImage& image) {
    // A chip that rejects the request has the zero record, which no real image has.
    return !version_check_ || GetVersion().value_or(BootloaderVersionRecord()) == image.version;
}

bool CDravikMendoBootLoader::WriteSector(uint32_t address, ByteView data) {
    if (data.size() > GetSectorSize()) return false;
    ByteWriter request;
    request.Fill(kSectorAddressOffset - 1).U32Le(address).Append(data).Fill(sector_size_ - data.size());
    return Exchange(BuildDataFrame(MendoCommand::WriteSector, request.View()), kSectorWriteTimeout);
}

bool CDravikMendoBootLoader::EncipherBlocks(MutableByteView blocks) const {
    if (TakesPlainImage(info_.chip_id)) return true;
    const auto key = GetBlockKey();
    if (key) XteaEncipher(kXteaCycles, blocks, *key);
    return key.has_value();
}

std::optional<XteaKey> CDravikMendoBootLoader::GetBlockKey() const {
    const uint64_t identity = GetIdentity();
    const auto words = ReadKeyWords();
    return words ? std::optional(IdentityKey(identity, *words)) : std::nullopt;
}

// The key that all chips of the model share.
std::optional<XteaKey> CDravikMendoBootLoader::GetFixedKey() const {
    const auto secrets = ReadHandshakeSecrets(info_.target_id);
    return secrets ? std::optional(secrets->model_key) : std::nullopt;
}

}  // namespace vyrdax
