// What waits to be sent on an adapter: whole frames, or a stream of bytes that is cut into frames as it
// leaves. Any thread may add; the transmit thread takes.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/clock.h"
#include "transports/byte_ring_buffer.h"
#include "transports/ethernet/frames/device_frame.h"

namespace vyrdax {

struct OutgoingFrame {
    Bytes bytes;
    // For the monitor, which knows its own frames again.
    uint16_t description_id = 0;
    uint32_t queued_ms = 0;
};

class Outbox {
public:
    static constexpr size_t kMaxMessageSize = 2 * kMaxFramePayload;
    // Beyond this many bytes waiting the link is not ready, so that a device that takes nothing fills the
    // host's queue, and its senders learn of it, rather than the host's memory.
    static constexpr size_t kRoom = 256 * 1024;
    // The most frames that leave without a look at the device's pause request.
    static constexpr size_t kBatchFrames = 8;

    void SetAddresses(const MacBytes& device, const MacBytes& adapter);

    // Both take what they are given even where it goes beyond kRoom. False when there is no memory for them.
    bool AddBytes(ByteView bytes);
    // As one or two frames; false above kMaxMessageSize.
    bool AddMessage(ByteView message);
    void AddFrames(std::vector<OutgoingFrame> frames);

    // A device's pause request holds back all that waits for it until the device lifts it.
    void SetPaused(bool paused);
    // Cuts the next frame off the byte stream, paused or not.
    std::optional<Bytes> TakeByteStreamFrame();

    // The bytes not yet handed to the adapter, the batch that is being sent among them.
    size_t Waiting() const;
    bool HasRoom() const { return Waiting() < kRoom; }

    // Waits for something that may be sent; empty once stopped. Calling it says that the last batch is out.
    std::deque<OutgoingFrame> TakeBatch();
    void SetStopped(bool stopped);
    // Waits until all that may be sent is out.
    void Drain(Milliseconds timeout);
    void Clear();

private:
    bool HasWork() const { return !paused_ && (!frames_.empty() || !bytes_.Empty()); }
    Bytes CutFrame();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    DeviceEthernetFrameHeader header_;
    std::deque<OutgoingFrame> frames_;
    size_t frame_bytes_ = 0;  // in frames_
    size_t sending_bytes_ = 0;
    ByteRingBuffer bytes_{kMaxMessageSize, SIZE_MAX / 4};
    bool paused_ = false;
    bool sending_ = false;
    bool stopped_ = false;
};

}  // namespace vyrdax
