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

    void SetAddresses(const MacBytes& device, const MacBytes& adapter);

    // False when there is no memory for them.
    bool AddBytes(ByteView bytes);
    // As one or two frames; false above kMaxMessageSize.
    bool AddMessage(ByteView message);
    void AddFrames(std::vector<OutgoingFrame> frames);

    // A device's pause request holds back the byte stream only.
    void SetPaused(bool paused);
    // Cuts the next frame off the byte stream, paused or not.
    std::optional<Bytes> TakeByteStreamFrame();

    // Waits for something that may be sent; empty once stopped. Calling it says that the last batch is out.
    std::deque<OutgoingFrame> TakeBatch();
    void SetStopped(bool stopped);
    // Waits until all that may be sent is out.
    void Drain(Milliseconds timeout);
    void Clear();

private:
    bool HasWork() const { return !frames_.empty() || (!paused_ && !bytes_.Empty()); }
    Bytes CutFrame();

    std::mutex mutex_;
    std::condition_variable changed_;
    DeviceEthernetFrameHeader header_;
    std::deque<OutgoingFrame> frames_;
    ByteRingBuffer bytes_{kMaxMessageSize, SIZE_MAX / 4};
    bool paused_ = false;
    bool sending_ = false;
    bool stopped_ = false;
};

}  // namespace vyrdax
