#include "bootloaders/applications/pellmark4.h"

#include "bootloaders/chip/core_flasher.h"
#include "bootloaders/link/device_transport_layer.h"

namespace vyrdax {
namespace {

constexpr uint32_t kSkippedAddress = 447;

// Bootloaders from 4.0 to `last_affected` are not sent the record at that address.
void SetSkipList(const BootloaderManager& manager, MajorMinor last_affected) {
    CDravikMendoBootLoader& bootloader = *manager.GetBootloader();
    bootloader.ClearSkippedAddresses();
    const auto version = bootloader.GetBootloaderVersion();
    if (version && *version >= MajorMinor{4, 0} && *version <= last_affected) {
        bootloader.AddSkippedAddress(kSkippedAddress);
    }
}

bool ConnectAndGetInfo(const BootloaderManager& manager) {
    BootloaderInfo info;
    return manager.GetBootloader()->Connect() && manager.GetBootloader()->GetInfo(info);
}

}  // namespace

bool Pelk42ApplicationBootloader::UpdateIfNeeded() {
    if (!ConnectAndGetInfo(Manager())) return false;
    ApplySkipList();
    return CDravik3GSingleChipApplicationBootloader::UpdateIfNeeded();
}

bool Pelk42ApplicationBootloader::Flash(const ChipUpdateMap& needed, FlashStatusCallback status,
                                        FlasherFinderMutex* lock) {
    if (!Manager().EnterBootloader()) return false;
    ApplySkipList();
    return CDravik3GSingleChipApplicationBootloader::Flash(needed, status, lock);
}

void Pelk42ApplicationBootloader::ApplySkipList() const {
    SetSkipList(Manager(), {4, 0});
}

Pelk44ApplicationBootloader::Pelk44ApplicationBootloader(const BootloaderContext& context,
                                                         ChipImagePaths images)
    : Pelk44ApplicationBootloader(context, std::move(images),
                                  {{.name = "MCHIP", .chip_id = chip::kPelk44Mchip, .run_after = true},
                                   {.name = "SCHIP", .chip_id = chip::kPelk44Schip},
                                   {.name = "Core", .chip_id = chip::kPelk44Core, .has_bootloader = false}}) {
}

Pelk4ELApplicationBootloader::Pelk4ELApplicationBootloader(const BootloaderContext& context,
                                                           ChipImagePaths images)
    : Pelk44ApplicationBootloader(context, std::move(images),
                                  {{.name = "MCHIP", .chip_id = chip::kPelk42ElMchip, .run_after = true}}) {}

Pelk44ApplicationBootloader::Pelk44ApplicationBootloader(const BootloaderContext& context,
                                                         ChipImagePaths images,
                                                         std::initializer_list<ChipRole> roles)
    : MultiChipApplicationBootloader(context, std::move(images)) {
    BuildChipList(roles);
    mchip_ = FindChipManager(roles.begin()->chip_id);
}

std::unique_ptr<BootloaderManager> Pelk44ApplicationBootloader::CreateChipManager(const std::string& name,
                                                                                  std::string image_path,
                                                                                  ChipId chip_id) const {
    if (chip_id == chip::kPelk44Core) {
        return std::make_unique<Talmo2CoreFlasher>(Context(), std::move(image_path), chip_id);
    }
    // The main chip of a Pellmark4-2EL is that of a Pellmark4-4, and answers to its id.
    return MakeChipManager(
        Context(), name, chip_id == chip::kPelk42ElMchip ? chip::kPelk44Mchip : chip_id,
        std::make_unique<QuarrinBootLoaderUSBTransportLayer>(&Context().transport, Parity::Odd),
        std::move(image_path));
}

bool Pelk44ApplicationBootloader::UpdateIfNeeded() {
    if (!FalseOnThrow([&] { return ConnectAndGetInfo(*mchip_); })) return false;
    PrepareMchipBootloader();
    return MultiChipApplicationBootloader::UpdateIfNeeded();
}

bool Pelk44ApplicationBootloader::Flash(const ChipUpdateMap& needed, FlashStatusCallback status,
                                        FlasherFinderMutex* lock) {
    if (!mchip_->EnterBootloader()) return false;
    PrepareMchipBootloader();
    return MultiChipApplicationBootloader::Flash(needed, status, lock);
}

void Pelk44ApplicationBootloader::PrepareMchipBootloader() const {
    SetSkipList(*mchip_, {4, 1});
}

}  // namespace vyrdax
