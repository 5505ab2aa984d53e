#include "sim/bootloader/flash.h"

#include <algorithm>

#include "firmware/images/wil_versions.h"
#include "sim/environment.h"
#include "sim/topics/versions.h"
#include "tools/firmware/development_images.h"

namespace vyrdax::sim {
namespace {

constexpr size_t kCapacity = size_t{64} << 20;
constexpr uint8_t kErased = 0xFF;
constexpr std::string_view kFactoryFirmware = "the firmware that the chip left the factory with";

}  // namespace

Bytes DevelopmentContent(ChipId chip) {
    if (chip == chip::kPelk42ElMchip) chip = chip::kPelk44Mchip;
    ByteWriter content;
    for (const ImageRow& row : ImageTable()) {
        if (chip != 0 && std::ranges::count(row.chips, chip) != 0)
            content.Append(tools::DevelopmentFirmware(row));
    }
    return content.Take();
}

Flash::Memory& Flash::Of(ChipId chip) {
    const auto [entry, is_new] = memories_.try_emplace(chip);
    Memory& memory = entry->second;
    if (!is_new) return memory;

    memory.content.assign(kFactoryFirmware.begin(), kFactoryFirmware.end());
    const uint32_t version = DevelopmentVersionWord(chip);
    if (chip != chip::kBmsMchip) {
        memory.known.push_back({DevelopmentContent(chip), {{chip, version}}});
        return memory;
    }
    for (const WilVersionEntry& release : GetWilVersionTable()) {
        memory.known.push_back({tools::DevelopmentFirmware(*FindImageByFileName(release.GetImageName())),
                                {{chip, version}, {chip::kBmsWil, release.GetCode()}}});
    }
    return memory;
}

void Flash::Erase(ChipId chip) {
    Memory& memory = Of(chip);
    memory.content.clear();
    memory.valid = false;
    ++memory.erase_count;
    device_.Get<Versions>()->Set(chip, kNoVersionWord);
}

bool Flash::Write(ChipId chip, uint32_t address, ByteView data) {
    Memory& memory = Of(chip);
    if (address + data.size() > kCapacity) return false;
    memory.content.resize(std::max(memory.content.size(), address + data.size()), kErased);
    for (size_t i = 0; i < data.size(); ++i) memory.content[address + i] &= data[i];

    const auto firmware = std::ranges::find(memory.known, memory.content, &Firmware::content);
    memory.valid = firmware != memory.known.end();
    const auto versions = device_.Get<Versions>();
    if (!memory.valid) {
        versions->Set(chip, kNoVersionWord);
        return true;
    }
    for (const auto& [id, word] : firmware->versions) versions->Set(id, word);
    return true;
}

void Flash::Program(ChipId chip, ByteView firmware) {
    Erase(chip);
    Write(chip, 0, firmware);
}

void Flash::Recognise(ChipId chip, Bytes firmware, uint32_t version_word) {
    auto& known = Of(chip).known;
    known.insert(known.begin(), {std::move(firmware), {{chip, version_word}}});
}

}  // namespace vyrdax::sim
