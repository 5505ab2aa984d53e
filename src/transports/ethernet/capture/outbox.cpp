#include "transports/ethernet/capture/outbox.h"

#include <atomic>
#include <utility>

namespace vyrdax {
namespace {

// All devices of the process draw from these.
constinit std::atomic<uint16_t> next_stream_sequence = 0;
constinit std::atomic<uint16_t> next_message_sequence = 0;

}  // namespace

void Outbox::SetAddresses(const MacBytes& device, const MacBytes& adapter) {
    const std::lock_guard lock(mutex_);
    header_ = {.destination = device, .source = adapter};
}

bool Outbox::AddBytes(ByteView bytes) {
    const std::lock_guard lock(mutex_);
    changed_.notify_all();
    return bytes_.Write(bytes);
}

bool Outbox::AddMessage(ByteView message) {
    if (message.size() > kMaxMessageSize) return false;
    const std::lock_guard lock(mutex_);
    header_.sequence = next_message_sequence++;
    for (Bytes& frame : BuildMessageFrames(header_, message)) {
        frame_bytes_ += frame.size();
        frames_.push_back({std::move(frame)});
    }
    changed_.notify_all();
    return true;
}

void Outbox::AddFrames(std::vector<OutgoingFrame> frames) {
    const std::lock_guard lock(mutex_);
    for (OutgoingFrame& frame : frames) {
        frame_bytes_ += frame.bytes.size();
        frames_.push_back(std::move(frame));
    }
    changed_.notify_all();
}

void Outbox::SetPaused(bool paused) {
    const std::lock_guard lock(mutex_);
    if (std::exchange(paused_, paused) != paused) changed_.notify_all();
}

Bytes Outbox::CutFrame() {
    std::array<uint8_t, kMaxFramePayload> payload;
    const size_t size = bytes_.ReadSome(payload);
    header_.sequence = next_stream_sequence++;
    return std::move(BuildMessageFrames(header_, ByteView(payload).first(size)).front());
}

std::optional<Bytes> Outbox::TakeByteStreamFrame() {
    const std::lock_guard lock(mutex_);
    if (bytes_.Empty()) return std::nullopt;
    return CutFrame();
}

size_t Outbox::Waiting() const {
    const std::lock_guard lock(mutex_);
    return frame_bytes_ + bytes_.Count() + sending_bytes_;
}

std::deque<OutgoingFrame> Outbox::TakeBatch() {
    std::unique_lock lock(mutex_);
    sending_ = false;
    sending_bytes_ = 0;
    changed_.notify_all();
    changed_.wait(lock, [&] { return stopped_ || HasWork(); });
    if (stopped_) return {};
    sending_ = true;
    // The stream leaves frame by frame, and whole frames a few at a time, so that a pause request takes
    // hold at once.
    if (frames_.empty()) {
        Bytes frame = CutFrame();
        sending_bytes_ = frame.size();
        return std::deque<OutgoingFrame>{{std::move(frame)}};
    }
    std::deque<OutgoingFrame> batch;
    if (frames_.size() <= kBatchFrames) {
        batch = std::exchange(frames_, {});
    } else {
        const auto end = frames_.begin() + kBatchFrames;
        std::move(frames_.begin(), end, std::back_inserter(batch));
        frames_.erase(frames_.begin(), end);
    }
    for (const OutgoingFrame& frame : batch) sending_bytes_ += frame.bytes.size();
    frame_bytes_ -= sending_bytes_;
    return batch;
}

void Outbox::SetStopped(bool stopped) {
    const std::lock_guard lock(mutex_);
    stopped_ = stopped;
    changed_.notify_all();
}

void Outbox::Drain(Milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return !sending_ && !HasWork(); });
}

void Outbox::Clear() {
    const std::lock_guard lock(mutex_);
    frames_.clear();
    frame_bytes_ = 0;
    bytes_.Clear();
    paused_ = false;
}

}  // namespace vyrdax
