#include "bootloaders/quarrin/quarrin_fpgas.h"

#include <type_traits>

#include "bootloaders/application_bootloader.h"
#include "bootloaders/fpga/ftdi_flasher.h"
#include "bootloaders/fpga/process_flasher.h"
#include "firmware/bundle/bundle.h"
#include "firmware/images/built_in_images.h"
#include "platform/files/paths.h"

namespace vyrdax {
namespace {

using namespace chip;

// The flasher program takes no image from memory, so it is no use with the bundle's.
constexpr bool kFlashOutOfProcess = false;
using CoreFlasher = std::conditional_t<kFlashOutOfProcess, FpgaBootloaderFtdiProcess, FpgaBootloaderFtdi>;

std::unique_ptr<IFpgaBootloader> MakeCoreFlasher(const BootloaderContext& context, ChipId chip_id) {
    const uint32_t serial = context.transport.GetSerialNumber();
    const std::string model = chip_id == kQuarrinCore ? "dravik Quarrin " : "dravik Tovel ";
    return std::make_unique<CoreFlasher>(model + std::to_string(serial), context.dialog, serial, chip_id,
                                         context.transport.GetDeviceType());
}

FpgaBootloaderZolv MakeModuleFlasher(const BootloaderContext& context, std::string name, ChipId chip_id) {
    return {std::move(name), context.dialog, context.transport.GetSerialNumber(), chip_id,
            context.transport.GetDeviceType()};
}

bool NameContains(std::string_view path, std::string_view part) {
    return GetFileName(path).find(part) != std::string::npos;
}

std::optional<ImageBuffer> BuiltInImageAt(std::string_view path) {
    return GetBuiltInImage(GetBuiltInImageName(path));
}

// An image that the bundle did not carry must not cost the FPGA the one that it has.
bool FlashAceImage(IFpgaBootloader& flasher, const ImageBuffer& image) {
    return !image.Empty() && flasher.FlashAceFile({}, image.View());
}

}  // namespace

QuarrinFpgas::QuarrinFpgas(const BootloaderContext& context, ChipImagePaths images)
    : images_(std::move(images)),
      core_chip_(context.transport.GetDeviceType() == DeviceType::Quarrin ? kQuarrinCore : kTovelCore),
      core_(MakeCoreFlasher(context, core_chip_)),
      analog_(MakeModuleFlasher(context, "Analog Zolv ", kQuarrinAnalogCore)),
      flexray_(MakeModuleFlasher(context, "Flexray Zolv ", kQuarrinFlexrayCore)) {}

bool QuarrinFpgas::IsCoreBitImage() const {
    return NameContains(ImagePath(core_chip_), ".bit");
}

bool QuarrinFpgas::LoadCoreLoader() {
    const bool loaded = core_chip_ == kTovelCore &&
                        core_->FlashBitFile(GetBundleImage("tovelCoreLoader").View(), /*show_window=*/false);
    SleepFor(500ms);
    return loaded;
}

bool QuarrinFpgas::FlashCore() {
    const std::string path = ImagePath(core_chip_);
    if (!NameContains(path, ".zip")) return IsCoreBitImage() && FlashCoreFromBitFile();
    return BuiltInImageAt(path) ? FlashCoreFromBundle() : core_->FlashAceFile({}, std::string_view(path));
}

bool QuarrinFpgas::FlashCoreFromBundle() {
    return FlashAceImage(*core_, BuiltInImageAt(ImagePath(core_chip_)).value_or(ImageBuffer()));
}

bool QuarrinFpgas::FlashCoreFromBitFile() {
    const ImageBuffer image = ReadFirmwareImage(ImagePath(core_chip_)).value_or(ImageBuffer());
    return !image.Empty() && core_->FlashBitFile(image.View(), /*show_window=*/true);
}

bool QuarrinFpgas::FlashModule(ChipId chip_id) {
    const bool is_analog = chip_id == kQuarrinAnalogCore;
    const std::string path = ImagePath(chip_id);
    if ((!is_analog && chip_id != kQuarrinFlexrayCore) || !NameContains(path, ".zip")) return false;

    IFpgaBootloader& flasher = is_analog ? analog_ : flexray_;
    if (!BuiltInImageAt(path)) return flasher.FlashAceFile({}, std::string_view(path));
    return FlashAceImage(flasher, GetBundleImage(is_analog ? "quarrinAnalogHexZip" : "quarrinFlexrayHexZip"));
}

std::string QuarrinFpgas::ImagePath(ChipId chip_id) const {
    return IDravik3GApplicationBootloader::GetChipImage(images_, chip_id);
}

}  // namespace vyrdax
