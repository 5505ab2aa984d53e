// Chooses a model's images, and is the one place where a kind of bootloader becomes an object.
#include "models/model_bootloader.h"

#include <algorithm>

#include "bootloaders/applications/ambrel.h"
#include "bootloaders/applications/mossel.h"
#include "bootloaders/applications/pellmark4.h"
#include "bootloaders/applications/talmo2.h"
#include "bootloaders/applications/talmo3.h"
#include "bootloaders/quarrin/quarrin_bootloader.h"
#include "bootloaders/zeb/multi_image.h"
#include "bootloaders/zeb/with_peripheral.h"
#include "firmware/bundle/bundle.h"
#include "firmware/images/image_table.h"

namespace vyrdax {
namespace {

bool IsSingleChip(BootloaderKind kind) {
    return kind == BootloaderKind::SingleChip || kind == BootloaderKind::Pelk42;
}

template <typename Bootloader>
std::unique_ptr<Bootloader> MakeSingleChip(const BootloaderRule& rule, const BootloaderPlan& plan,
                                           const BootloaderContext& context) {
    const ChipId chip_id = rule.files[0].chip;
    auto bootloader = std::make_unique<Bootloader>(context, Bootloader::GetChipImage(plan.paths, chip_id),
                                                   rule.flashed_as != 0 ? rule.flashed_as : chip_id);
    bootloader->SetSettleDelay(rule.settle_delay);
    return bootloader;
}

ZebModel DescribeZeb(const DevicePort& port, const BootloaderPlan& plan) {
    const BootloaderRule& rule = port.GetModel().bootloader;
    const auto chips = port.GetFirmwareChipIds();
    ZebModel model{.facts = {.record = port.GetDeviceRecord(),
                             .product_name = port.GetProductName(),
                             .model_id = static_cast<uint8_t>(port.GetModelId()),
                             .firmware_chips = {chips.begin(), chips.end()},
                             .components = port.GetComponentVersionList()},
                   .images = plan.buffers,
                   .model_chips = {rule.bundle_images.begin(), rule.bundle_images.end()},
                   .chosen_images = port.GetChosenImages()};
    // The PHY is on the board; the SFP modules are not the model's own.
    if (rule.kind == BootloaderKind::ZebMultiChip) model.model_chips.push_back(chip::kPhyEnt11100);
    return model;
}

std::unique_ptr<IDravik3GApplicationBootloader> MakeBootloader(DevicePort& port, const BootloaderPlan& plan,
                                                               const BootloaderContext& context) {
    const BootloaderRule& rule = port.GetModel().bootloader;
    switch (rule.kind) {
        case BootloaderKind::SingleChip:
            return MakeSingleChip<CDravik3GSingleChipApplicationBootloader>(rule, plan, context);
        case BootloaderKind::Pelk42:
            return MakeSingleChip<Pelk42ApplicationBootloader>(rule, plan, context);
        case BootloaderKind::Pelk44:
            return std::make_unique<Pelk44ApplicationBootloader>(context, plan.paths);
        case BootloaderKind::Pelk4El:
            return std::make_unique<Pelk4ELApplicationBootloader>(context, plan.paths);
        case BootloaderKind::Ambrel:
            return std::make_unique<CAmbrelApplicationBootloader>(context, plan.paths);
        case BootloaderKind::Talmo2:
            return std::make_unique<CTalmo2LorritApplicationBootloader>(context, plan.paths);
        case BootloaderKind::Talmo3:
            return std::make_unique<Talmo3ApplicationBootloader>(context, plan.paths);
        case BootloaderKind::DravikConnect:
            return std::make_unique<DravikConnectApplicationBootloader>(context, plan.paths);
        case BootloaderKind::Mossel:
            return std::make_unique<MosselApplicationBootloader>(context, plan.paths);
        case BootloaderKind::Zeb:
            return std::make_unique<CZebDeviceApplicationBootloader>(context, DescribeZeb(port, plan));
        case BootloaderKind::ZebWithPeripheral:
            return std::make_unique<CZebDeviceMultiApplicationBootloader>(context, DescribeZeb(port, plan));
        case BootloaderKind::ZebMultiChip:
            return std::make_unique<ZebDeviceMultiChipApplicationBootloader>(
                context, DescribeZeb(port, plan), plan.paths, /*abort_on_failure=*/true);
        case BootloaderKind::Quarrin:
            return CQuarrinApplicationBootloader::Create(context, plan.paths);
    }
    return nullptr;
}

}  // namespace

BootloaderPlan DevicePort::PlanBootloader(std::string_view image_folder) const {
    BootloaderPlan plan;
    for (const auto& [id, name] : model_.bootloader.files) {
        plan.paths[id].append(image_folder).append(name.empty() ? GetFirmwareImageFileName(id) : name);
    }
    for (const ChipId id : model_.bootloader.bundle_images) {
        for (const ImageRow& image : ImageTable()) {
            if (std::ranges::count(image.chips, id) != 0)
                plan.buffers[id].push_back(GetBundleImage(image.key));
        }
    }
    return plan;
}

std::optional<BootloaderPlan> DevicePort::PlanBootloaderOver(const ChipImagePaths& paths) const {
    const BootloaderRule& rule = model_.bootloader;
    if (IsSingleChip(rule.kind) && !paths.contains(rule.files[0].chip)) return std::nullopt;
    return BootloaderPlan{.buffers = {}, .paths = paths};
}

std::unique_ptr<IDravik3GApplicationBootloader> DevicePort::CreateApplicationBootloader(
    std::string_view image_folder, const BootloaderContext& context) {
    return MakeBootloader(*this, PlanBootloader(image_folder), context);
}

std::unique_ptr<IDravik3GApplicationBootloader> DevicePort::NewApplicationBootloader(
    const ChipImagePaths& paths, const BootloaderContext& context) {
    const auto plan = PlanBootloaderOver(paths);
    return plan ? MakeBootloader(*this, *plan, context) : nullptr;
}

}  // namespace vyrdax
