// The transport of one device and the two threads that serve it.
//
// The operations that change the link's state are for one thread at a time; the rest are for any.
//
// A write never cuts a frame: what a transport could not take stays first in line for its next try. A
// channel that has something to send and takes nothing, and lets nothing that it holds go, for kStallLimit
// takes the link down with SendFailed (PcapTxFailed for raw Ethernet), as a failed write does; nothing more
// is then written. Each channel has its own clock: another channel that moves does not stop it, and a channel
// with nothing to send is not stalled.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "catalogue/errors.h"
#include "driver/core/error_queue.h"
#include "driver/core/transmit_queue.h"
#include "messages/wire/frame_splitter.h"
#include "transports/transport.h"

namespace vyrdax {

class OThread;

// What the receive thread feeds.
class LinkListener {
public:
    // Before each wait for data. Returns how long that wait may last.
    virtual Milliseconds OnPass() = 0;
    // Bytes have gone into the channel's splitter: take its frames out. True when they showed the device's
    // traffic on: a heartbeat, or a record.
    virtual bool OnFrames(FrameSplitter& splitter, uint32_t channel) = 0;
    // The device has shown no traffic for a good part of the disconnect time-out: give it something to
    // answer.
    virtual void OnSilence() = 0;
    // With false, nothing more will come. Called on whichever thread finds that out, perhaps more than once.
    virtual void OnReceiving(bool receiving) = 0;

protected:
    ~LinkListener() = default;
};

class Link {
public:
    // Only time in which nothing moved counts towards it.
    static constexpr Milliseconds kStallLimit = 10s;

    Link(ErrorQueue& errors, LinkListener& listener);
    // Close it first: the listener may be gone by now.
    ~Link();

    // Changing the state.

    // Closes the link and frees the transport that it had.
    void SetTransport(std::unique_ptr<cvyrdaxDevice> transport);
    // Opens the transport and starts sending. These three return the reason of a failure.
    std::optional<Error> Open();
    // Discards what the device is still sending. Only before StartReceiving.
    std::optional<Error> WaitForQuietLine(Milliseconds limit);
    std::optional<Error> StartReceiving(Milliseconds disconnect_timeout);
    // Drains, stops the threads and closes the transport.
    void Close();

    // For any thread.

    // True unless both threads run and the device is answering.
    bool IsDown() const { return !up_; }
    // While on, a device that shows no traffic for the disconnect time-out takes the link down, also one that
    // still answers: with traffic on it sends a heartbeat ten times a second, and one that stops has lost its
    // traffic, as a device does that restarts under the host. Switching on restarts that time.
    void WatchForSilence(bool on);

    TransmitQueue& Queue() { return queue_; }
    // Waits, for ten seconds at most, until all that is queued has left the transport.
    bool Drain();
    // Past the queue, on the main channel, behind what the transmit thread has begun to write. Returns once
    // the transport has taken all of it, or the link has gone down.
    bool WriteNow(ByteView frame);

    // `use(transport)`, during which the transport is neither opened, closed nor replaced; `otherwise`
    // without one.
    template <typename Result, typename Use>
    Result WithTransport(Result otherwise, Use&& use) const {
        const std::shared_lock lock(transport_mutex_);
        return transport_ ? Result(use(*transport_)) : std::move(otherwise);
    }

private:
    class ReceiveThread;
    class TransmitThread;

    // What the transport has not taken yet of the bytes that a channel's stream was given.
    struct Outgoing {
        TransmitQueue::Batch batch;
        size_t sent = 0;

        ByteView Rest() const { return batch.View().subspan(sent); }
    };

    // Counts the time in which nothing of one channel moved.
    class StallWatch {
    public:
        StallWatch(cvyrdaxDevice& transport, uint32_t channel)
            : transport_(transport), channels_(transport.AsMultiChannel()), channel_(channel) {}
        // After each try at the channel. True once nothing has moved for the limit.
        bool IsStalled(bool moved);
        // With nothing to send, nothing is stalled.
        void Reset() { since_.reset(); }

    private:
        // What the transport holds of the channel's bytes; of all of them where the channels share a queue.
        uint32_t TransportHolds() const;

        cvyrdaxDevice& transport_;
        IMultiChannelDevice* const channels_;
        const uint32_t channel_;
        std::optional<TimePoint> since_;
        uint32_t transport_holds_ = 0;
    };

    // Need the write mutex. One try at the channel's rest: whether any of it went, nothing on failure.
    std::optional<bool> SendRest(cvyrdaxDevice& transport, uint32_t channel);
    // Until the rest has gone; false when the link has failed or stalled.
    bool SendWholeRest(cvyrdaxDevice& transport, uint32_t channel);
    void GoDown(std::optional<Error> reason);

    ErrorQueue& errors_;
    LinkListener& listener_;
    TransmitQueue queue_;

    // The threads use the transport without the lock: it changes only while they do not run.
    mutable std::shared_mutex transport_mutex_;
    std::unique_ptr<cvyrdaxDevice> transport_;
    std::mutex write_mutex_;          // a transport allows one writer; guards these two
    std::vector<Outgoing> outgoing_;  // by channel, from Open
    // Once a write has failed or stalled, a stream may hold a cut frame: nothing more goes after it.
    bool cut_ = false;

    std::atomic<bool> up_ = false;
    std::atomic<TimePoint> watched_since_ = TimePoint::max();
    std::unique_ptr<OThread> transmit_thread_;
    std::unique_ptr<OThread> receive_thread_;
};

}  // namespace vyrdax
