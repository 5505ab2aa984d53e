// The requests of the image-transfer service, and the wait for their answers.
#include "bootloaders/transfer/image_flasher.h"

#include "firmware/display/progress_meter.h"
#include "firmware/images/image_facts.h"
#include "messages/handshake/challenge_response.h"
#include "messages/wire/frame.h"

namespace vyrdax {
namespace {

using Operation = TransferOperation;

constexpr size_t kReadSize = 1600;
constexpr Milliseconds kQueryTimeout = 100ms;
constexpr Milliseconds kEraseTimeout = 45s;
constexpr Milliseconds kErasePause = 10ms;

}  // namespace

DeviceImageFlasher::DeviceImageFlasher(cvyrdaxDevice& transport, IUpdateDialogBox* dialog)
    : transport_(transport), dialog_(dialog) {
    transport_.Open();  // a failure shows in the first request
}

bool DeviceImageFlasher::Send(Operation operation, ImageSlot slot, uint32_t value, ByteView payload,
                              uint32_t offset) {
    ByteWriter data;
    data.U32Le(slot.chip_id).U8(static_cast<uint8_t>(operation)).U8(slot.index).U32Le(offset).U32Le(value);
    responses_.Clear();
    return transport_.Write(EncodeCommand(ExtendedCommand::ImageTransfer, data.Append(payload).View()));
}

bool DeviceImageFlasher::Run(Operation operation, ImageSlot slot, Milliseconds timeout, ByteView payload,
                             uint32_t offset) {
    return Send(operation, slot, static_cast<uint32_t>(payload.size()), payload, offset) &&
           AwaitDone(timeout);
}

bool DeviceImageFlasher::Receive(const Deadline& deadline) {
    if (!transport_.WaitForData(deadline.Remaining())) return false;
    std::array<uint8_t, kReadSize> bytes{};
    const auto count = transport_.Read(bytes);
    if (count) responses_.Feed(ByteView(bytes).first(*count));
    return count.has_value();
}

std::optional<DeviceImageFlasher::Answer> DeviceImageFlasher::ReadResponses(const Deadline& deadline) {
    if (!Receive(deadline)) return std::nullopt;
    Answer answer;
    while (const auto payload = responses_.ExtractFrame(ResponseKind::Extended)) {
        ByteReader reader(*payload);
        const ExtendedCommand command{reader.U16Le().value_or(0)};
        if (command == ExtendedCommand::Result) {
            // The outcome of another command says nothing of the transfer.
            const auto of = reader.Skip(2).U16Le();
            const auto status = reader.U32Le();
            if (of != static_cast<uint16_t>(ExtendedCommand::ImageTransfer) || !status) continue;
            answer.heard = true;
            answer.status = CommandStatus{*status};
        } else if (command == ExtendedCommand::ImageTransfer) {
            const auto value = reader.Skip(12).U32Le();
            if (!value) continue;
            answer.heard = true;
            answer.value = *value;
            if (reader.Remaining() == 0) continue;
            answer.data.assign(reader.Rest().begin(), reader.Rest().end());
            answer.status = CommandStatus::Done;
        }
    }
    return answer;
}

std::optional<Bytes> DeviceImageFlasher::AwaitDone(Milliseconds timeout) {
    const Deadline deadline(timeout);
    while (auto answer = ReadResponses(deadline)) {
        if (answer->status == CommandStatus::Done) return std::move(answer->data);
        if (answer->status != CommandStatus::Busy || deadline.Expired()) break;
    }
    return std::nullopt;
}

std::optional<Bytes> DeviceImageFlasher::Ask(Command command, ByteView data) {
    responses_.Clear();
    if (!transport_.Write(DeviceCommandFrame(command, data).View())) return std::nullopt;
    const Deadline deadline(kQueryTimeout);
    while (Receive(deadline)) {
        while (const auto payload = responses_.ExtractFrame(ResponseKind::Reply)) {
            ByteReader reader(*payload);
            if (reader.Skip(kReplyPrefixSize).U8() == static_cast<uint8_t>(command))
                return Bytes(reader.Rest().begin(), reader.Rest().end());
        }
        if (deadline.Expired()) break;
    }
    return std::nullopt;
}

std::optional<uint64_t> DeviceImageFlasher::AuthenticateApplication(uint8_t model_id) {
    const auto identity = ByteReader(Ask(Command::Identity).value_or(Bytes())).U64Le();
    if (!identity) return std::nullopt;

    DeviceChallengeResponse handshake(*identity, model_id);
    const auto challenge = handshake.MakeRandomChallenge();
    if (!challenge) return std::nullopt;
    const auto answer = ByteReader(Ask(Command::Challenge, *challenge).value_or(Bytes())).Record<Challenge>();
    return answer && handshake.CheckResponse(*answer) ? identity : std::nullopt;
}

bool DeviceImageFlasher::SendHostVersion() {
    return Run(Operation::HostVersion, kTransferService, 1s, GetFirmwareBundleVersionBytes());
}

bool DeviceImageFlasher::QueryAgentVersion(uint32_t& version) {
    const auto data =
        Send(Operation::AgentVersion, kTransferService, 0) ? AwaitDone(kQueryTimeout) : std::nullopt;
    if (data) version = ByteReader(*data).U32Le().value_or(version);
    return data.has_value();
}

bool DeviceImageFlasher::SetImageVersion(ImageSlot slot, const ChipVersionEntry& version) {
    return Run(Operation::ImageVersion, slot, 1s,
               ByteWriter().U16Be(static_cast<uint16_t>(version.version)).View());
}

bool DeviceImageFlasher::EraseImage(ImageSlot slot, uint32_t length, IUpdateDialogBox& dialog) {
    if (!Send(Operation::Erase, slot, std::min(erase_cap_, length))) return false;
    const bool erased = AwaitErased(slot, length, dialog);
    // The answer to a last continuation must not be taken for that of the first block.
    const Deadline quiet(kErasePause);
    while (ReadResponses(quiet) && !quiet.Expired()) {
    }
    return erased;
}

bool DeviceImageFlasher::AwaitErased(ImageSlot slot, uint32_t length, IUpdateDialogBox& dialog) {
    ProgressMeter meter(dialog, length);
    const Deadline deadline(kEraseTimeout);
    while (const auto answer = ReadResponses(deadline)) {
        if (answer->value != 0) meter.Show(answer->value);
        if (answer->status != CommandStatus::Busy) return answer->status == CommandStatus::Done;
        if (deadline.Expired()) break;
        if (!answer->heard) continue;
        if (length != 0 && !Send(Operation::ContinueErase, slot, 0)) break;
        SleepFor(kErasePause);
    }
    return false;
}

bool DeviceImageFlasher::WriteImageBlock(ImageSlot slot, uint32_t offset, ByteView data) {
    return data.size() <= kMaxTransferBlock && Run(Operation::Write, slot, 1s, data, offset);
}

void DeviceImageFlasher::EndTransfer() {
    transport_.Write(EncodeCommand(ExtendedCommand::Restart));
    SleepFor(1ms);
}

}  // namespace vyrdax
