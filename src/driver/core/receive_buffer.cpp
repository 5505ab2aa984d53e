#include "driver/core/receive_buffer.h"

#include <algorithm>
#include <utility>

#include "messages/wire/message_frame.h"

namespace vyrdax {
namespace {

constexpr size_t kBlockSize = size_t{64} * 1024;
static_assert(kBlockSize >= kMaxMessagePayload);

// Enough for a full buffer of CAN FD frames. What a burst of Ethernet frames took beyond that is given back.
constexpr size_t kBlocksKept = 24;

}  // namespace

uint8_t* PayloadArena::Keep(ByteView payload) {
    if (current_ < blocks_.size() && blocks_[current_].size() + payload.size() > kBlockSize) ++current_;
    if (current_ == blocks_.size()) {
        Bytes block;
        block.reserve(kBlockSize);
        blocks_.push_back(std::move(block));
    }
    Bytes& block = blocks_[current_];
    const size_t offset = block.size();
    block.insert(block.end(), payload.begin(), payload.end());
    return block.data() + offset;
}

void PayloadArena::Clear() {
    blocks_.resize(std::min(blocks_.size(), kBlocksKept));
    for (Bytes& block : blocks_) block.clear();
    current_ = 0;
}

bool ReceiveBuffer::Append(std::span<const DaxMessage> messages) {
    std::unique_lock lock(mutex_);
    if (!enabled_) return true;
    // Pages that no record reaches cost nothing, and no append will ever move the records.
    waiting_.reserve(kCapacity);
    const auto kept = messages.first(std::min(messages.size(), kCapacity - waiting_.size()));
    for (const DaxMessage& message : kept) {
        uint8_t* payload = message.hasExtraData != 0 ? waiting_payloads_.Keep(LongPayload(message)) : nullptr;
        waiting_.emplace_back(message).extraData = payload;
    }
    counts_.received += static_cast<uint32_t>(kept.size());
    counts_.dropped += static_cast<uint32_t>(messages.size() - kept.size());
    lock.unlock();
    changed_.notify_all();
    return kept.size() == messages.size();
}

ReceiveBuffer::Counts ReceiveBuffer::GetCounts() const {
    const std::lock_guard lock(mutex_);
    return counts_;
}

void ReceiveBuffer::ResetCounts() {
    const std::lock_guard lock(mutex_);
    counts_ = {};
}

void ReceiveBuffer::ReadOut(std::vector<DaxMessage>& out, PayloadArena& payloads) {
    // What the reader was handed last time is its own to give up, and is emptied outside the lock.
    out.clear();
    payloads.Clear();
    const std::lock_guard lock(mutex_);
    out.swap(waiting_);
    std::swap(payloads, waiting_payloads_);
}

void ReceiveBuffer::Clear() {
    const std::lock_guard lock(mutex_);
    waiting_.clear();
    waiting_payloads_.Clear();
}

void ReceiveBuffer::SetEnabled(bool enabled) {
    const std::lock_guard lock(mutex_);
    enabled_ = enabled;
}

bool ReceiveBuffer::Wait(Milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return stopped_ || !waiting_.empty(); });
    return !waiting_.empty();
}

void ReceiveBuffer::SetStopped(bool stopped) {
    const std::lock_guard lock(mutex_);
    stopped_ = stopped;
    changed_.notify_all();
}

}  // namespace vyrdax
