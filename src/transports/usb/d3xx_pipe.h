// One pair of a USB 3 bridge's bulk pipes: writes that are queued, and a thread that keeps reads queued.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

#include "platform/threads/thread.h"
#include "transports/usb/d3xx_bridge.h"
#include "transports/usb/receive_queue.h"

namespace vyrdax {

// Any thread may call anything. A reader that meets an unexpected status ends, and the pipe falls silent.
class D3xxPipe final : private OThread {
public:
    D3xxPipe(D3xxBridge& bridge, uint32_t pair, OEvent& has_data);
    // Aborts what is still under way.
    ~D3xxPipe() override;

    bool StartReader() { return received_.FreeSpace() != 0 && Start(); }

    ReceiveQueue& Received() { return received_; }
    void Flush();

    // Fails when every write slot is in flight, and once a write has failed.
    bool Write(ByteView data);
    // Nothing once a write has failed: what follows it would follow a cut frame.
    std::optional<bool> IsTransmitReady();
    uint32_t BytesInFlight();

    // In this mode the reader polls, and holds back its next reads while a writer waits for the bridge.
    void SetT1SMode(bool on) { t1s_mode_ = on; }
    bool IsT1SMode() const { return t1s_mode_; }

private:
    struct Job {
        d3xx::Overlapped overlapped;
        Bytes buffer;
    };

    // The library keeps pointers into a job, so these never move.
    template <size_t kSlots>
    class Jobs {
    public:
        size_t Count() const { return count_; }
        bool IsFull() const { return count_ == kSlots; }
        Job& Oldest() { return slots_[first_]; }
        Job& NextFree() { return slots_[(first_ + count_) % kSlots]; }
        void Push() { ++count_; }
        void ReleaseOldest(D3xxBridge& bridge) {
            bridge.Call(&D3xxTable::release_overlapped, &Oldest().overlapped);
            first_ = (first_ + 1) % kSlots;
            --count_;
        }

    private:
        std::array<Job, kSlots> slots_;
        size_t first_ = 0;
        size_t count_ = 0;
    };

    void Run() override;
    void ReadUntilStopped();
    d3xx::Status QueueReads();
    bool CompleteOldestRead(bool t1s_mode);
    // Needs the job mutex.
    void ReapWrites();

    D3xxBridge& bridge_;
    const uint32_t write_pipe_;
    const uint32_t read_pipe_;
    std::atomic<bool> t1s_mode_ = false;
    std::atomic<bool> writer_waiting_ = false;

    Jobs<16> reads_;  // the reader's own
    ReceiveQueue received_;

    std::mutex job_mutex_;  // guards these three; taken before the bridge's
    Jobs<128> writes_;
    uint32_t bytes_in_flight_ = 0;
    bool write_failed_ = false;
};

}  // namespace vyrdax
