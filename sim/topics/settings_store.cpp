#include "sim/topics/settings_store.h"

#include <utility>

#include "messages/wire/reports.h"
#include "settings/bit_rates.h"
#include "sim/topics/versions.h"

namespace vyrdax::sim {
namespace {

// For a model that has no settings type, but is asked for its block like every other.
constexpr size_t kUntypedBlockSize = 64;

BoardKind FittedBoard(const Versions& versions, Channel channel) {
    constexpr std::array<ChipId, kChannelCount> kLorritChips = {chip::kZolvMchip, chip::kZolvSlot1Mchip,
                                                                chip::kZolvSlot2Mchip};
    if (versions.Word(kLorritChips.at(channel))) return BoardKind::Lorrit;
    return channel == kMainChannel && versions.Word(chip::kSprettZchip) ? BoardKind::Sprett
                                                                        : BoardKind::Talmo;
}

// Every network is enabled and runs at its usual rate.
Bytes WithDefaults(DeviceSettings settings) {
    for (const NetworkDefinition& network : DefaultNetworkDefinitions::Instance().All()) {
        const BitRates rates = network.DefaultBitRates();
        ChangeBitRate(settings, network.id, rates.nominal);
        if (rates.data != 0) ChangeBitRate(settings, network.id, rates.data, BitPhase::Data);
    }
    Bytes block = settings.GetStructure();
    for (const SettingRow& row : settings.Layout().rows) {
        if (row.name.starts_with("network_enables"))
            SetRecordField(block, {row.offset, Storage::U16}, "65535");
    }
    return block;
}

}  // namespace

SettingsStore::SettingsStore(Device& device) : device_(device) {
    const auto application = device.Get<Application>();
    for (const Command read : {Command::ReadSettings, Command::ReadSettingsExtended}) {
        application->On(read, [this](const Request& request) { request.Reply(Block(request.from.channel)); });
    }
    application->On(Command::WriteSettings, [this](const Request& request) { Write(request); });
    application->On(Command::StoreSettings, [this](const Request& request) {
        Blocks& blocks = Of(request.from.channel);
        blocks.stored = blocks.in_use;
        request.Reply();
    });
    application->On(Command::LoadDefaultSettings, [this](const Request& request) {
        Of(request.from.channel).in_use = FactorySettings(request.from.channel);
        request.Reply();
    });
}

void SettingsStore::SetBlock(const Bytes& block, Channel channel) {
    channels_[channel] = {.in_use = block, .stored = block};
}

void SettingsStore::OnRestart() {
    for (auto& [channel, blocks] : channels_) blocks.in_use = blocks.stored;
}

SettingsStore::Blocks& SettingsStore::Of(Channel channel) {
    if (!channels_.contains(channel)) SetBlock(FactorySettings(channel), channel);
    return channels_.at(channel);
}

Bytes SettingsStore::FactorySettings(Channel channel) const {
    const BoardKind board = FittedBoard(*device_.Get<Versions>(), channel);
    const auto type = GetSettingsType(device_.Type(), board);
    const Bytes zeros(type ? *GetSettingsSize(*type) : kUntypedBlockSize);
    const auto settings = CreateDeviceSettings(device_.Type(), zeros, board);
    return settings ? WithDefaults(*settings) : zeros;
}

// A block that is shorter than the device's replaces its beginning; a longer one is refused.
void SettingsStore::Write(const Request& request) {
    Blocks& blocks = Of(request.from.channel);
    const auto piece = SettingsPiece::Decode(request.data);
    if (piece && piece->offset == 0) blocks.arriving.clear();
    if (!piece || piece->offset != blocks.arriving.size() || piece->total > blocks.in_use.size()) {
        return request.Judge(CommandStatus::InvalidData);
    }

    blocks.arriving.insert(blocks.arriving.end(), piece->bytes.begin(), piece->bytes.end());
    if (blocks.arriving.size() == piece->total) CopyBytes(std::exchange(blocks.arriving, {}), blocks.in_use);
    if (piece->acknowledge) request.Reply();
}

}  // namespace vyrdax::sim
