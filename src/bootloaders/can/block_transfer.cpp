// The block transfer that writes a node's script: ISO 15765-2 frames built here on the pipe, one message of
// 1062 bytes for each 1056 bytes of data, each answered with one frame.
#include <algorithm>

#include "bootloaders/can/can_downloader.h"
#include "messages/message_fields.h"
#include "protocols/iso15765/frames.h"

namespace vyrdax {
namespace {

using namespace iso15765;

constexpr uint8_t kTransferData = 0x36;
constexpr size_t kHeaderSize = 6;  // service, flags, address
constexpr size_t kMessageSize = kHeaderSize + CDravik3GCANDownloader::kBlockDataSize;
constexpr uint8_t kLastBlock = 0x80;
constexpr uint8_t kSequenceMask = 0x07;

constexpr Milliseconds kFlowControlWait = 5000ms;
constexpr Milliseconds kReplyWait = 2000ms;
constexpr Milliseconds kReplyPoll = 100ms;

// Marks the script region as empty.
constexpr uint8_t kClearBlock[] = {0xCD, 0xCD, 0xCD, 0xCD, 0x16, 0x00, 0x00, 0x00,
                                   0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD};

bool Starts(const DaxMessage& record, std::initializer_list<uint8_t> bytes) {
    return std::ranges::equal(ByteView(record.data).first(bytes.size()), bytes);
}

FrameBytes BlockFirstFrame(uint8_t flags, uint32_t address) {
    FrameBytes bytes{};
    CopyBytes(ByteWriter().U16Be(0x1000 | kMessageSize).U8(kTransferData).U8(flags).U32Be(address).View(),
              bytes);
    return bytes;
}

}  // namespace

CanNodeStatus CDravik3GCANDownloader::LoadScript(IUpdateProgressCallback* progress) {
    const Lock lock(mutex_);
    if (script_.data() == nullptr) return CanNodeStatus::NoScriptData;
    if (script_.empty()) return CanNodeStatus::EmptyScript;
    if (!IsScriptableNodeType(selected_.node_type)) return CanNodeStatus::WrongNodeType;
    return WriteBlocks(kScriptAddress, script_, progress, 0);
}

CanNodeStatus CDravik3GCANDownloader::ClearScript(IUpdateProgressCallback* progress) {
    const Lock lock(mutex_);
    if (!IsScriptableNodeType(selected_.node_type)) return CanNodeStatus::WrongNodeType;
    return WriteBlocks(kScriptAddress, kClearBlock, progress, 0);
}

CanNodeStatus CDravik3GCANDownloader::WriteBlocks(uint32_t address, ByteView data,
                                                  IUpdateProgressCallback* progress, uint8_t sequence) {
    const Lock lock(mutex_);
    IDravikPipe* pipe = Pipe();
    if (!pipe) return CanNodeStatus::NoPipe;
    if (!pipe->Open()) return CanNodeStatus::CannotOpen;
    const auto finish = [&](CanNodeStatus status) {
        pipe->Close();
        return status;
    };
    if (data.empty()) return finish(CanNodeStatus::Unspecific);

    const uint32_t can_id = selected_.can_id;
    const uint32_t transmit_id = can_id | CCANBootloadableDevice::kRequestBit;
    const uint8_t call = (sequence + 1) & kSequenceMask;
    size_t sent = 0;
    for (;; address += kBlockDataSize) {
        const bool last = data.size() - sent <= kBlockDataSize;
        Poll();
        pipe->Transmit(MakeFrame(transmit_id, BlockFirstFrame(call | (last ? kLastBlock : 0), address)));
        if (!AwaitFlowControl(can_id)) return finish(CanNodeStatus::NoFlowControl);

        // Each frame counts seven message bytes, filler included, so the last block ends in zeros.
        uint8_t number = kFirstSequenceNumber;
        for (size_t counted = kHeaderSize; counted < kMessageSize; counted += kConsecutiveFrameData) {
            Poll();
            const size_t count =
                std::min({kMessageSize - counted, data.size() - sent, kConsecutiveFrameData});
            pipe->Transmit(MakeFrame(transmit_id, ConsecutiveFrame(number++, data.subspan(sent, count))));
            sent += count;
            if (progress) progress->OnProgress(sent, data.size());
        }

        const auto accepted = AwaitBlockReply(can_id);
        if (!accepted) return finish(CanNodeStatus::Unspecific);
        if (!*accepted) return finish(CanNodeStatus::BlockRejected);
        if (sent == data.size()) return finish(CanNodeStatus::Success);
    }
}

bool CDravik3GCANDownloader::IsFromNode(const DaxMessage& record, uint32_t can_id) const {
    return (record.status & DAX_STATUS_TRANSMITTED) == 0 && (record.status & DAX_STATUS_EXTENDED_ID) != 0 &&
           GetMessageNetworkId(record) == network_ && record.arbitrationId == can_id;
}

bool CDravik3GCANDownloader::AwaitFlowControl(uint32_t can_id) {
    return PollUntil(kFlowControlWait, 1ms, [&] {
        return std::ranges::any_of(Poll(), [&](const DaxMessage& record) {
            return IsFromNode(record, can_id) && Starts(record, {0x30, 0x00, 0x00});
        });
    });
}

// True for [01 76], false for [02 7F], nothing when neither came in time.
std::optional<bool> CDravik3GCANDownloader::AwaitBlockReply(uint32_t can_id) {
    const Deadline deadline(kReplyWait);
    do {
        SleepFor(kReplyPoll);
        for (const DaxMessage& record : Poll()) {
            if (!IsFromNode(record, can_id)) continue;
            if (Starts(record, {0x01, 0x76})) return true;
            if (Starts(record, {0x02, 0x7F})) return false;
        }
    } while (!deadline.Expired());
    return std::nullopt;
}

}  // namespace vyrdax
