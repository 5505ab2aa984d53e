#include "sim/bootloader/zeb_peripheral.h"

#include "models/model.h"
#include "sim/bootloader/faults.h"
#include "sim/bootloader/flash.h"
#include "sim/topics/identity.h"

namespace vyrdax::sim {
namespace {

using zeb::PeripheralCode;
using zeb::PeripheralState;

constexpr ChipId kChip = chip::kOrla2Sysmon;
constexpr size_t kHalf = zeb::kPeripheralRecordSize / 2;

}  // namespace

// Its identity differs from the device's, so that a host which mixes the two up is found out.
ZebPeripheral::ZebPeripheral(Device& device) : identity(~device.Get<Identity>()->identity), device_(device) {
    if (device.Port().GetModel().bootloader.kind != BootloaderKind::ZebWithPeripheral) return;
    device.Get<Application>()->On(Command::PassThrough, [this](const Request& request) { Serve(request); });
}

void ZebPeripheral::Serve(const Request& request) {
    ByteReader reader(request.data);
    if (reader.U8() != kChip) return;
    const PeripheralCode code{reader.U8().value_or(0)};
    if (code == PeripheralCode::Write && reader.Remaining() > kHalf) {
        first_half_.assign(reader.Rest().begin(), reader.Rest().end());
        return;
    }
    ServeWithFaults(request.from, {kChip, static_cast<uint32_t>(code)},
                    [&](bool refuse) { return Answer(code, reader.Rest(), refuse); });
}

Bytes ZebPeripheral::Answer(PeripheralCode code, ByteView parameters, bool refuse) {
    const bool serves = !refuse && state == PeripheralState::Bootloader;
    const auto reply = [&](bool accepted) {
        return ByteWriter()
            .U8(static_cast<uint8_t>(code))
            .U8(zeb::kAccepted)
            .U8(accepted ? zeb::kPeripheralAccepted : 0);
    };
    const auto flash = device_.Get<Flash>();
    switch (code) {
        case PeripheralCode::State:
            return ByteWriter()
                .Append(zeb::kStateReply)
                .U8(refuse ? 0 : static_cast<uint8_t>(state))
                .U8(0)
                .Take();
        case PeripheralCode::EnterBootloader:
            if (!refuse) Switch(PeripheralState::Bootloader);
            break;
        case PeripheralCode::RunApplication:
            if (serves && flash->HasApplication(kChip)) Switch(PeripheralState::Application);
            break;
        case PeripheralCode::Info:
            return reply(serves)
                .Fill(6)
                .U8(static_cast<uint8_t>(device_.Port().GetModelId()))
                .Fill(6)
                .U64Le(identity)
                .Take();
        case PeripheralCode::Authenticate: {
            const Challenge challenge =
                ByteReader(parameters).Skip(3).Record<Challenge>().value_or(Challenge{});
            const Challenge answer = AnswerChallenge(challenge, identity, device_.Get<Identity>()->secrets);
            return reply(serves).U8(0).Append(answer).U8(0).Take();
        }
        case PeripheralCode::Erase:
            if (serves) flash->Erase(kChip);
            return reply(serves).Take();
        case PeripheralCode::Write:
            return reply(serves && WriteRecord(parameters)).Take();
        case PeripheralCode::Validate:
            return reply(serves && flash->HasApplication(kChip)).Take();
    }
    return {};
}

bool ZebPeripheral::WriteRecord(ByteView second_half) {
    const Bytes first = std::exchange(first_half_, {});
    ByteReader reader(first);
    const auto address = reader.Skip(3).U32Le();
    if (!address || reader.Remaining() != kHalf || second_half.size() != kHalf) return false;
    Bytes data = ByteWriter().Append(reader.Rest()).Append(second_half).Take();
    XteaDecipher(kXteaCycles, data, IdentityKey(identity, device_.Get<Identity>()->secrets.words));
    return device_.Get<Flash>()->Write(kChip, *address, data);
}

void ZebPeripheral::Switch(PeripheralState next) {
    state = next;
    device_.Restart();
    device_.DropLink();
}

}  // namespace vyrdax::sim
