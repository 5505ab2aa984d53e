#include "driver/core/settings_block.h"

#include <algorithm>

namespace vyrdax {
namespace {

Error WriteError(const Answer& answer) {
    if (answer.outcome == Answer::Outcome::NotSent) return Error::SendFailed;
    if (answer.status == CommandStatus::InvalidData) return Error::InvalidBitRate;
    if (answer.status == CommandStatus::WrongFirmware) return Error::SettingsFirmwareMismatch;
    return Error::SetBitRateFailed;
}

}  // namespace

bool SettingsBlock::ReadDeviceSettings(uint32_t channel) {
    const auto port = info_.GetDevicePort();
    const Command read =
        port && port->UsesExtendedSettingsRead() ? Command::ReadSettingsExtended : Command::ReadSettings;
    const auto lock = Lock();
    Answer answer = commands_.Request(read, {}, {.timeout = kTimeout, .channel = channel});
    if (answer.data.empty() || answer.data.size() > kMaxSize) {
        errors_.Add(Error::ReadBitRateFailed);
        return false;
    }
    copy_ = std::move(answer.data);
    return true;
}

std::optional<Bytes> SettingsBlock::GetConfiguration(uint32_t channel) {
    const auto lock = Lock();
    if (channel < commands_.ChannelCount() && ReadDeviceSettings(channel)) return copy_;
    errors_.Add(Error::SettingsAccessFailed);
    return std::nullopt;
}

void SettingsBlock::CopySettingsOut(MutableByteView out) const {
    const auto lock = Lock();
    const MutableByteView rest = out.subspan(CopyBytes(copy_, out));
    std::fill(rest.begin(), rest.end(), 0);
}

bool SettingsBlock::SendConfiguration(ByteView block, uint32_t flags, uint32_t channel) {
    const auto lock = Lock();
    if (channel < commands_.ChannelCount() && !block.empty() && block.size() <= kMaxSize) {
        const auto error = SendPieces(block, (flags & kConfigurationDoNotWait) == 0, channel);
        if (!error) return (flags & kConfigurationDoNotStore) != 0 || StoreSettings(channel);
        errors_.Add(*error);
    }
    errors_.Add(Error::SettingsAccessFailed);
    return false;
}

std::optional<Error> SettingsBlock::SendPieces(ByteView block, bool acknowledged, uint32_t channel) {
    for (size_t offset = 0; offset < block.size(); offset += SettingsPiece::kMaxBytes) {
        const SettingsPiece piece{
            .acknowledge = acknowledged,
            .total = static_cast<uint16_t>(block.size()),
            .offset = static_cast<uint16_t>(offset),
            .bytes = block.subspan(offset, std::min(SettingsPiece::kMaxBytes, block.size() - offset))};
        if (acknowledged) {
            const Answer answer = commands_.Request(Command::WriteSettings, piece.Encode(),
                                                    {.timeout = kTimeout, .channel = channel});
            if (!answer.Ok()) return WriteError(answer);
        } else if (!commands_.Send(Command::WriteSettings, piece.Encode(), channel)) {
            return Error::SendFailed;
        }
    }
    return std::nullopt;
}

bool SettingsBlock::StoreSettings(uint32_t channel) {
    const bool stored =
        commands_.Request(Command::StoreSettings, {}, {.timeout = kTimeout, .channel = channel}).Ok();
    if (!stored) errors_.Add(Error::SaveBitRateFailed);
    return stored;
}

}  // namespace vyrdax
