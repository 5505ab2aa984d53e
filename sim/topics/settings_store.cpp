#include "sim/topics/settings_store.h"

#include "messages/wire/reports.h"

namespace vyrdax::sim {
namespace {

// That of the Talmo3.
constexpr size_t kDefaultBlockSize = 1722;

}  // namespace

SettingsStore::SettingsStore(Device& device) {
    for (Channel channel = 0; channel < device.ChannelCount(); ++channel) {
        SetBlock(Bytes(kDefaultBlockSize), channel);
    }
    const auto application = device.Get<Application>();
    for (const Command read : {Command::ReadSettings, Command::ReadSettingsExtended}) {
        application->On(read, [this](const Request& request) { request.Reply(Block(request.from.channel)); });
    }
    application->On(Command::WriteSettings, [this](const Request& request) { Write(request); });
    application->On(Command::StoreSettings, [this](const Request& request) {
        Blocks& blocks = channels_.at(request.from.channel);
        blocks.stored = blocks.in_use;
        request.Reply();
    });
}

void SettingsStore::SetBlock(const Bytes& block, Channel channel) {
    channels_.at(channel) = {.in_use = block, .stored = block};
}

void SettingsStore::OnRestart() {
    for (Blocks& blocks : channels_) blocks.in_use = blocks.stored;
}

void SettingsStore::Write(const Request& request) {
    Blocks& blocks = channels_.at(request.from.channel);
    const auto piece = SettingsPiece::Decode(request.data);
    if (piece && piece->offset == 0) blocks.arriving.clear();
    if (!piece || piece->offset != blocks.arriving.size()) return request.Judge(CommandStatus::InvalidData);

    blocks.arriving.insert(blocks.arriving.end(), piece->bytes.begin(), piece->bytes.end());
    if (blocks.arriving.size() == piece->total) blocks.in_use = std::exchange(blocks.arriving, {});
    if (piece->acknowledge) request.Reply();
}

}  // namespace vyrdax::sim
