#include "sim/topics/versions.h"

#include <algorithm>
#include <utility>

#include "firmware/images/wil_versions.h"
#include "sim/application.h"
#include "sim/environment.h"

namespace vyrdax::sim {
namespace {

using namespace chip;

// A chip of a model's row, and one that a device may have in its place.
constexpr std::pair<ChipId, ChipId> kAlternatives[] = {
    {kTalmo2Core, kTalmo2CoreSg4}, {kZolvMchip, kSprettZchip}, {kZolvZchip, kSprettFchip}};

// What can stand in a module record: its channel, its chip and the chip of its second version.
struct Module {
    Channel channel;
    ChipId chip;
    ChipId second_chip = 0;
};

constexpr Module kModules[] = {
    {kMainChannel, kZolvMchip, kZolvZchip},
    {kMainChannel, kSprettZchip, kSprettFchip},
    {kSlotAChannel, kZolvSlot1Mchip, kZolvSlot1Zchip},
    {kSlotAChannel, kQuarrinAnalogCore},
    {kSlotAChannel, kQuarrinFlexrayCore},
    {kSlotAChannel, kTalmo2Cchip},
    {kSlotAChannel, kTalmo2Zchip},
    {kSlotBChannel, kZolvSlot2Mchip, kZolvSlot2Zchip},
    {kSlotBChannel, kSlot2AnalogCore},
    {kSlotBChannel, kSlot2FlexrayCore},
};

// Its presence is all that this pair of a Talmo2 says: the core is of the SG4 kind.
constexpr uint8_t kSg4Pair = 3;
constexpr uint8_t kFlexRayControllers = 2;

std::vector<ChipId> FittedChips(const Model& model) {
    std::vector<ChipId> fitted;
    // A model with module records lists every chip that it could have.
    if (!(model.has & capability::kFlag10)) fitted.assign(model.chips.begin(), model.chips.end());
    for (const VersionSource& source : model.versions) {
        if (std::ranges::count(fitted, source.chip) == 0) fitted.push_back(source.chip);
    }
    if (model.type == DeviceType::Talmo2) fitted.push_back(kTalmo2Cchip);
    return fitted;
}

}  // namespace

Versions::Versions(Device& device) : model_(device.Port().GetModel()) {
    for (const ChipId chip : FittedChips(model_)) {
        ComponentVersion& entry = Entry(chip);
        entry.version = chip == kBmsWil ? GetLatestWilVersion().GetCode() : DevelopmentVersionWord(chip);
        if (chip == kKaz02Fchip) entry.model_value = kFlexRayControllers;
    }

    const auto application = device.Get<Application>();
    application->On(Command::HardwareVersion,
                    [this](const Request& request) { request.Reply(hardware.Encode()); });
    application->On(Command::SlaveVersions, [this](const Request& request) {
        request.Reply(SlaveVersions{{PairAt(1), PairAt(2), PairAt(3)}}.Encode());
    });
    application->On(Command::ModuleVersions,
                    [this](const Request& request) { request.Reply(ModuleRecords(request.from.channel)); });
    application->On(ExtendedCommand::ComponentVersions,
                    [this](const Request& request) { request.Reply(EncodeComponentVersions(chips)); });
    application->Ignore(Command::HostVersion);
}

std::optional<uint32_t> Versions::Word(ChipId chip) const {
    const auto found = std::ranges::find(chips, chip, &ComponentVersion::chip_id);
    if (found == chips.end()) return std::nullopt;
    return found->version;
}

void Versions::Set(ChipId chip, uint32_t word) {
    Entry(chip).version = word;
    const auto* source = std::ranges::find(model_.versions, chip, &VersionSource::chip);
    if (source == model_.versions.end()) return;
    for (const VersionSource& other : model_.versions) {
        if (other.pair == source->pair && Word(other.chip)) Entry(other.chip).version = word;
    }
}

void Versions::Replace(ChipId chip, ChipId other) {
    Entry(chip).chip_id = other;
}

MajorMinor Versions::MainVersion() const {
    return chips.empty() ? MajorMinor{} : VersionOf(chips.front().chip_id).value_or(MajorMinor{});
}

ComponentVersion& Versions::Entry(ChipId chip) {
    const auto found = std::ranges::find(chips, chip, &ComponentVersion::chip_id);
    return found != chips.end() ? *found : chips.emplace_back(ComponentVersion{.chip_id = chip});
}

std::optional<MajorMinor> Versions::VersionOf(ChipId chip) const {
    const auto found = std::ranges::find(chips, chip, &ComponentVersion::chip_id);
    if (found == chips.end() || !found->present) return std::nullopt;
    return SplitVersionWord(found->version);
}

std::optional<MajorMinor> Versions::PairAt(uint8_t pair) const {
    if (pair == kSg4Pair && Word(kTalmo2CoreSg4)) return VersionOf(kTalmo2CoreSg4);
    const auto* source = std::ranges::find(model_.versions, pair, &VersionSource::pair);
    if (source == model_.versions.end()) return std::nullopt;
    for (const auto& [chip, other] : kAlternatives) {
        if (chip == source->chip && Word(other)) return VersionOf(other);
    }
    return VersionOf(source->chip);
}

ModuleVersion Versions::ModuleOn(Channel channel) const {
    for (const Module& module : kModules) {
        const auto version = VersionOf(module.chip);
        if (module.channel == channel && version) {
            return {static_cast<uint8_t>(module.chip), *version, VersionOf(module.second_chip)};
        }
    }
    return {};
}

// The main channel answers for all three; a slot's own channel for that slot.
Bytes Versions::ModuleRecords(Channel channel) const {
    if (channel != kMainChannel) return ModuleOn(channel).Encode();
    ByteWriter records;
    for (const Channel each : {kSlotAChannel, kMainChannel, kSlotBChannel})
        records.Append(ModuleOn(each).Encode());
    return records.Take();
}

}  // namespace vyrdax::sim
