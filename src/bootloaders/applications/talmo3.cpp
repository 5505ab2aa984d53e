#include "bootloaders/applications/talmo3.h"

#include "messages/handshake/challenge_response.h"

namespace vyrdax {
namespace {

constexpr uint8_t kFirstBootloaderWithAgent = 6;
// For a firmware without the feature of a longer erase.
constexpr uint32_t kEraseCap = 0xC00000;

// With its records as the chip takes them: the SCHIP's are enciphered for the one device.
std::optional<std::vector<QFXRecord>> LoadRecords(ChipId chip_id, const std::string& path,
                                                  uint64_t identity) {
    CQFXDecoder image;
    if (!image.Load(path, /*with_records=*/true)) return std::nullopt;
    if (chip_id != chip::kTalmo3Schip) return image.GetRecords();

    const auto words = ReadKeyWords();
    if (!words) return std::nullopt;
    std::vector<QFXRecord> records;
    for (const QFXRecord& record : image.GetRecords()) {
        Bytes data = record.GetData();
        XteaEncipher(kXteaCycles, data, IdentityKey(identity, *words));
        records.emplace_back(data, record.GetAddress());
    }
    return records;
}

}  // namespace

Talmo3ApplicationBootloader::Talmo3ApplicationBootloader(const BootloaderContext& context,
                                                         ChipImagePaths images)
    : Talmo3ApplicationBootloader(
          context, std::move(images),
          {.model_id = 33, .main_chip = chip::kTalmo3Zchip, .system_image = chip::kTalmo3Linux}) {
    BuildChipList({{.name = "ZCHIP", .chip_id = chip::kTalmo3Zchip, .run_after = true},
                   {.name = "SCHIP", .chip_id = chip::kTalmo3Schip}});
}

DravikConnectApplicationBootloader::DravikConnectApplicationBootloader(const BootloaderContext& context,
                                                                       ChipImagePaths images)
    : Talmo3ApplicationBootloader(
          context, std::move(images),
          {.model_id = 51, .main_chip = chip::kConnectZchip, .system_image = chip::kConnectLinux}) {}

bool Talmo3ApplicationBootloader::IsAgentSupported() const {
    return bootloader_version && bootloader_version->major >= kFirstBootloaderWithAgent;
}

DeviceImageFlasher& Talmo3ApplicationBootloader::Flasher() {
    return flasher_ ? *flasher_ : flasher_.emplace(Context().transport, Context().dialog);
}

bool Talmo3ApplicationBootloader::UpdateIfNeeded() {
    Flasher();
    return IsAgentSupported();
}

bool Talmo3ApplicationBootloader::EnterBootloader() {
    if (!IsAgentSupported()) return false;
    Flasher();
    return true;
}

bool Talmo3ApplicationBootloader::Flash(const ChipUpdateMap& needed, FlashStatusCallback /*status*/,
                                        FlasherFinderMutex* /*lock*/) {
    if (!IsAgentSupported()) return false;
    if (needed.empty()) return true;
    if (!feature_flag) Flasher().SetMaxEraseLength(kEraseCap);
    const bool transferred = Transfer(CompleteRequest(needed));
    Flasher().EndTransfer();
    return transferred;
}

// Afterwards the system image has an entry, which says whether it is to be written.
ChipUpdateMap Talmo3ApplicationBootloader::CompleteRequest(ChipUpdateMap request) const {
    bool& system_image = request[family_.system_image];
    if (!request.contains(chip::kPelk44Mchip)) {
        for (auto& [id, wanted] : request) wanted = true;
    }
    system_image |= IsChipNeeded(request, family_.main_chip);
    return request;
}

bool Talmo3ApplicationBootloader::Transfer(const ChipUpdateMap& request) {
    DeviceImageFlasher& flasher = Flasher();
    const auto identity = flasher.AuthenticateApplication(family_.model_id);
    if (!identity || !flasher.SendHostVersion()) return false;
    uint32_t agent_version = 0;
    flasher.SetValidateImages(flasher.QueryAgentVersion(agent_version) &&
                              agent_version >= DeviceImageFlasher::MinimumValidatingAgentVersion());

    const auto written = WriteImages(request, *identity);
    return written && Commit(request, *written);
}

std::optional<std::set<ChipId>> Talmo3ApplicationBootloader::WriteImages(const ChipUpdateMap& request,
                                                                         uint64_t identity) {
    std::set<ChipId> written;
    bool others_valid = true;
    for (const auto& [id, path] : Images()) {
        if (id == chip::kMendo2Patch) {
            written.insert(id);  // never sent, and never missed
        } else if (!request.contains(id)) {
            return std::nullopt;
        } else if (IsChipNeeded(request, id)) {
            const auto records = LoadRecords(id, path, identity);
            if (!records) return std::nullopt;
            if (Flasher().UpdateImage({id}, GetChipComponentName(id), *records)) written.insert(id);
        } else if (id != family_.system_image) {
            others_valid &= Flasher().ValidateImage({id});
        }
    }
    return others_valid ? std::optional(written) : std::nullopt;
}

bool Talmo3ApplicationBootloader::Commit(const ChipUpdateMap& request, const std::set<ChipId>& written) {
    // The main chip runs with the system image that was sent beside it. Committed alone, it would leave a
    // device that the next check takes for current, as no checker looks at the system image.
    const ChipId system_image = family_.system_image;
    const bool system_image_failed = Images().contains(system_image) && IsChipNeeded(request, system_image) &&
                                     !written.contains(system_image);
    const auto is_whole = [&](ChipId id) {
        return written.contains(id) && !(id == family_.main_chip && system_image_failed);
    };

    const bool one_by_one = Flasher().ValidateImages();
    bool ok = true;
    for (const auto& [id, path] : Images()) {
        if (IsChipNeeded(request, id)) ok &= is_whole(id) && (!one_by_one || Flasher().CommitImage({id}));
    }
    // An older service commits all or nothing, and would commit a half-written image too.
    if (one_by_one || !ok) return ok;
    ok = Flasher().CommitAll();
    SleepFor(2s);
    return ok;
}

}  // namespace vyrdax
