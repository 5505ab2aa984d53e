#include "bootloaders/zeb/peripheral.h"

#include "messages/handshake/challenge_response.h"
#include "messages/wire/frame.h"

namespace vyrdax {
namespace {

using zeb::PeripheralCode;
using zeb::PeripheralState;

constexpr Milliseconds kReplyTimeout = 3s;
constexpr size_t kAcknowledgementSize = 3;
constexpr int kWriteTries = 5;
constexpr uint8_t kZero[] = {0};

}  // namespace

bool ZebPeripheral::Send(PeripheralCode code, ByteView parameters) {
    ByteWriter data;
    data.U8(id_).U8(static_cast<uint8_t>(code)).Append(parameters);
    return engine_.SendCommand(EncodeLongCommand(Command::PassThrough, data.View()));
}

std::optional<Bytes> ZebPeripheral::Request(PeripheralCode code, ByteView parameters, size_t reply_size) {
    if (!Send(code, parameters)) return std::nullopt;
    Bytes reply = engine_.ReadReply(reply_size, kReplyTimeout);
    ByteReader reader(reply);
    if (reply.size() != reply_size || reader.Skip(1).U8() != zeb::kAccepted ||
        reader.U8() != zeb::kPeripheralAccepted)
        return std::nullopt;
    return reply;
}

PeripheralState ZebPeripheral::QueryPeripheralState() {
    constexpr size_t kReplySize = 6;
    const Bytes reply = Send(PeripheralCode::State) ? engine_.ReadReply(kReplySize, kReplyTimeout) : Bytes();
    ByteReader reader(reply);
    if (reply.size() != kReplySize || reader.Record<std::array<uint8_t, 4>>() != zeb::kStateReply)
        return PeripheralState::Unknown;
    return PeripheralState{reader.U8().value_or(0)};
}

std::optional<ZebPeripheral::Info> ZebPeripheral::GetInfo() {
    const Bytes reply = Request(PeripheralCode::Info, kZero, 24).value_or(Bytes());
    ByteReader reader(reply);
    const auto target_id = reader.Skip(9).U8();
    const auto identity = reader.Skip(6).U64Le();
    if (!target_id || !identity) return std::nullopt;
    return Info{*target_id, *identity};
}

bool ZebPeripheral::Authenticate(const Info& info) {
    DeviceChallengeResponse handshake(info.identity, info.target_id);
    const auto challenge = handshake.MakeRandomChallenge();
    if (!challenge) return false;
    const auto reply =
        Request(PeripheralCode::Authenticate, ByteWriter().Fill(3).Append(*challenge).View(), 13);
    return reply && handshake.CheckResponse(ByteView(*reply).subspan(4, challenge->size()));
}

bool ZebPeripheral::Erase() {
    return Request(PeripheralCode::Erase, kZero, kAcknowledgementSize).has_value();
}

bool ZebPeripheral::Write(uint32_t address, ByteView data) {
    const size_t half = data.size() / 2;
    const Bytes first = ByteWriter().Fill(3).U32Le(address).Append(data.first(half)).Take();
    for (int i = 0; i < kWriteTries; ++i) {
        if (!Send(PeripheralCode::Write, first)) continue;
        SleepFor(400ms);
        if (Request(PeripheralCode::Write, data.subspan(half), kAcknowledgementSize)) return true;
    }
    return false;
}

bool ZebPeripheral::Validate() {
    return Request(PeripheralCode::Validate, kZero, kAcknowledgementSize).has_value();
}

}  // namespace vyrdax
