#include "sim/can_node/can_node.h"

#include "bootloaders/can/node_unlock.h"
#include "platform/options/options.h"
#include "platform/os/random.h"
#include "sim/bootloader/flash.h"
#include "sim/topics/versions.h"

namespace vyrdax::sim {
namespace {

constexpr uint32_t kQueryId = 0x1FFFFFFF;
constexpr size_t kFrameSize = 8;
constexpr uint8_t kPositive = 0x10;
constexpr uint8_t kNegative = 0x7F;

constexpr uint8_t kReadSettings = 0xE0, kWriteSettings = 0xE2, kAskValue = 0xE3, kChallenge = 0xE4,
                  kAnswer = 0xE5, kCommand = 0xE6, kTransferData = 0x36;
constexpr uint8_t kBlockAccepted = 0x76;
constexpr uint8_t kConditionsNotCorrect = 0x22;  // why a negative reply refuses
constexpr uint8_t kLastBlock = 0x80;
constexpr size_t kBlockHeader = 6;

DaxMessage NodeFrame(NetworkId network, uint32_t identifier, ByteView bytes) {
    DaxMessage record{};
    record.networkIdLow = static_cast<uint8_t>(network);
    record.networkIdHigh = static_cast<uint8_t>(network >> 8);
    record.status = DAX_STATUS_EXTENDED_ID;
    record.protocol = DAX_PROTOCOL_CAN;
    record.arbitrationId = identifier;
    record.dataLength = kFrameSize;
    CopyBytes(bytes, record.data);
    return record;
}

Bytes Padded(ByteWriter frame) {
    Bytes bytes = frame.Take();
    bytes.resize(kFrameSize);
    return bytes;
}

}  // namespace

XteaKey NodeUnlockKey() {
    if (ReadOptionValue(kNodeUnlockKeyOption)) {
        if (const auto key = ReadNodeUnlockKey()) return *key;
    }
    XteaKey key{0x6E6F6465, 0x756E6C6F, 0x636B6B65, 0x79000000};  // when the system gives no randomness
    if (!os::FillRandom(MutableBytesOf(key))) key[3] ^= 1;
    ByteWriter secret;
    for (const uint32_t word : key) secret.U32Le(word);
    WriteSecretOption(kNodeUnlockKeyOption, secret.View());
    return key;
}

CanNode::CanNode(Device& device)
    : device_(device), chip_(std::make_unique<MendoChip>(device, device.Port().GetModel().chips[0])) {
    settings.resize(device.Type() == DeviceType::DaxECU12 ? 358 : 56);
    chip_->on_run = [this] { in_bootloader = false; };
    NodeUnlockKey();
}

void CanNode::Join(NetworkId network, uint32_t can_id) {
    network_ = network;
    can_id_ = can_id;
    // The sender holds its device's lock, so the frames are handled on our own thread.
    tap_.emplace(device_.GetBus(),
                 [this](const BusFrames& frames) { device_.After({}, [this, frames] { Hear(frames); }); });
}

void CanNode::Hear(const BusFrames& frames) {
    if (fault == NodeFault::Silent) return;
    for (const BusFrame& frame : frames) {
        const DaxMessage& record = frame.Record();
        if (frame.Network() != network_ || record.dataLength != kFrameSize) continue;
        if (record.arbitrationId == kQueryId) {
            if (!announces_when_told) Announce();
        } else if (record.arbitrationId == (can_id_ | kRequestBit)) {
            TakeFrame(record.data);
        }
    }
}

void CanNode::Announce() {
    const auto word = device_.Get<Versions>()->Word(Chip()).value_or(kNoVersionWord);
    const uint8_t flags = (in_bootloader ? 0x01 : 0) | (hides_type ? 0x02 : 0) | (script_running ? 0 : 0x04);
    const uint8_t announce[] = {0x07, flags, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word), 0,
                                0,    0xFF,  static_cast<uint8_t>(Chip())};
    tap_->Send({BusFrame(NodeFrame(network_, can_id_, announce))});
}

void CanNode::TakeFrame(ByteView bytes) {
    const uint8_t low = bytes[0] & 0x0F;
    switch (bytes[0] >> 4) {
        case 0:
            if (low >= 1 && low <= 7) Serve(bytes.subspan(1, low));
            return;
        case 1:
            if (fault == NodeFault::NoFlowControl) return;
            reception_ = {.data = Bytes(bytes.begin() + 2, bytes.end()),
                          .length = size_t{low} << 8 | bytes[1],
                          .next = 1,
                          .active = true};
            SendFrames({Padded(ByteWriter().U8(0x30).U8(0).U8(0))});
            return;
        case 2: {
            if (!reception_.active) return;
            if (low != reception_.next) {
                reception_.active = false;
                return;
            }
            reception_.next = (reception_.next + 1) & 0x0F;
            const size_t count = std::min<size_t>(reception_.length - reception_.data.size(), 7);
            reception_.data.insert(reception_.data.end(), bytes.begin() + 1, bytes.begin() + 1 + count);
            if (reception_.data.size() < reception_.length) return;
            reception_.active = false;
            const Bytes message = std::move(reception_.data);
            return Serve(message);
        }
        case 3:
            return TakeFlowControl(bytes);
        default:
            return;
    }
}

// Sends the rest of a long answer at once, as a peer with no separation time may.
void CanNode::TakeFlowControl(ByteView bytes) {
    if (pending_.empty() || bytes[0] != 0x30) return;
    std::vector<Bytes> frames;
    uint8_t number = 1;
    for (size_t offset = 0; offset < pending_.size(); offset += 7) {
        const ByteView part =
            ByteView(pending_).subspan(offset, std::min<size_t>(7, pending_.size() - offset));
        frames.push_back(Padded(ByteWriter().U8(0x20 | (number++ & 0x0F)).Append(part)));
    }
    pending_.clear();
    SendFrames(frames);
}

void CanNode::SendMessage(ByteView message) {
    if (message.size() <= 7) {
        return SendFrames({Padded(ByteWriter().U8(static_cast<uint8_t>(message.size())).Append(message))});
    }
    pending_.assign(message.begin() + 6, message.end());
    SendFrames(
        {ByteWriter().U16Be(static_cast<uint16_t>(0x1000 | message.size())).Append(message.first(6)).Take()});
}

void CanNode::SendFrames(const std::vector<Bytes>& frames) {
    BusFrames records;
    for (const Bytes& frame : frames) records.emplace_back(NodeFrame(network_, can_id_, frame));
    tap_->Send(records);
}

void CanNode::Serve(ByteView message) {
    ByteReader reader(message);
    const uint8_t code = reader.U8().value_or(0);
    if (in_bootloader && code == Chip()) return ServeMendo(reader.Rest());
    switch (code) {
        case kAskValue:
            return ServeValue(reader.U8().value_or(0xFF));
        case kChallenge:
            if (fault == NodeFault::NoUnlock) return;
            if (fault == NodeFault::RefuseUnlock)
                return SendMessage(
                    ByteWriter().U8(kNegative).U8(kChallenge).U8(kConditionsNotCorrect).View());
            if (!os::FillRandom(challenge_)) ++challenge_[0];
            return SendMessage(ByteWriter().U8(kChallenge + kPositive).Append(challenge_).View());
        case kAnswer:
            return ServeUnlock(reader.Rest());
        case kReadSettings:
            return SendMessage(ByteWriter()
                                   .U8(kReadSettings + kPositive)
                                   .U16Le(5)
                                   .U16Le(static_cast<uint16_t>(settings.size()))
                                   .U16Le(0xFFFF)
                                   .Append(settings)
                                   .View());
        case kWriteSettings:
            if (const auto block = reader.Skip(7).Take(settings.size())) {
                settings.assign(block->begin(), block->end());
                return SendMessage(ByteWriter().U8(kWriteSettings + kPositive).View());
            }
            return;
        case kCommand:
            return SendMessage(ByteWriter().U8(kCommand + kPositive).View());
        case kTransferData:
            return ServeBlock(message);
        default:
            return;
    }
}

void CanNode::ServeValue(uint8_t what) {
    if (what > 1) return;
    const uint32_t value = what == 1 ? reported_serial.value_or(device_.SerialNumber()) : parameter0;
    SendMessage(ByteWriter().U8(kAskValue + kPositive).U8(what).U32Le(value).View());
}

// The node restarts into its bootloader without an answer.
void CanNode::ServeUnlock(ByteView answer) {
    if (!std::ranges::equal(answer.first(std::min<size_t>(answer.size(), 2)),
                            AnswerNodeChallenge(challenge_, NodeUnlockKey())))
        return;
    ++unlocks;
    in_bootloader = true;
}

void CanNode::ServeBlock(ByteView message) {
    if (fault == NodeFault::NoBlockReply) return;
    if (fault == NodeFault::RejectBlocks)
        return SendMessage(ByteWriter().U8(kNegative).U8(kTransferData).View());
    ByteReader reader(message);
    const uint8_t flags = reader.Skip(1).U8().value_or(0);
    const uint32_t address = reader.U32Be().value_or(0);
    const ByteView data = reader.Rest();
    if (address < kScriptAddress || message.size() <= kBlockHeader) return;
    const size_t offset = address - kScriptAddress;
    if (script_memory.size() < offset + data.size()) script_memory.resize(offset + data.size());
    std::ranges::copy(data, script_memory.begin() + static_cast<ptrdiff_t>(offset));
    ++blocks_written;
    if (flags & kLastBlock) script_running = script_memory.at(0) != 0xCD;
    SendMessage(ByteWriter().U8(kBlockAccepted).View());
}

void CanNode::ServeMendo(ByteView payload) {
    const auto reply = chip_->Answer(payload);
    if (!reply) return;
    SendMessage(ByteWriter()
                    .U8(reply->accepted ? 0x77 : kNegative)
                    .U16Le(static_cast<uint16_t>(reply->data.size()))
                    .Append(reply->data)
                    .View());
}

}  // namespace vyrdax::sim
