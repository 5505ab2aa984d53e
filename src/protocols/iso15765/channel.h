// CISO15765_2: messages of up to 4095 bytes to and from one node on a CAN network, cut into ISO 15765-2
// frames on a message pipe.
//
// A half-duplex request-and-response link: one message in transmission and one in reception at a time. It
// answers every first frame with clear to send, block size 0 and STmin 0, and as a sender it takes nothing
// else: a flow control with a block size or an STmin drops the message, and one that says wait or overflow
// is ignored; either way the sender's Transmit fails at its time-out, unless a clearance follows the wait.
// Either kind also ends the pass of the receive loop, as a frame of no known kind (4 to 15) does: the frames
// behind it wait for the next pass, which follows at once and takes them before the pipe is read again. So
// each read of the pipe is worked off whole, whatever it brought, and is followed by one pass that runs to
// its end; that pass sends the next consecutive frame, or drops a message whose flow control is overdue.
//
// The owner's thread calls everything here; a receive loop and a transmit loop do the rest while the
// channel is open. The identifiers are set between messages. A pass that read nothing, with no frame in hand
// or queued and no message between its clearance and its last frame, tells the clock that the channel is
// idle (ReportIdle); the deadlines are built under the engine lock all the same, the flow control's before
// the first frame is queued.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/threads/runnable_thread.h"
#include "protocols/dravik_pipe.h"
#include "protocols/iso15765/frames.h"

namespace vyrdax {

class CISO15765_2 {
public:
    // How long a sender waits for the peer's flow control.
    static constexpr Milliseconds kFlowControlTimeout = 5000ms;

    // The pipe is borrowed and not opened here. Throws std::runtime_error when a loop cannot be started.
    CISO15765_2(IDravikPipe& pipe, uint32_t transmit_id, uint32_t receive_id);
    // Closes the channel, and with it the pipe.
    ~CISO15765_2();
    CISO15765_2(const CISO15765_2&) = delete;
    CISO15765_2& operator=(const CISO15765_2&) = delete;

    // Opens the pipe if need be and starts both loops. False when the pipe cannot be opened.
    bool Open();
    // Returns once neither loop touches the pipe any more, and closes the pipe. Open may follow.
    void Close();
    bool IsOpen() const;

    // True once the whole message is in frames for the transmit loop; a single frame, also the empty one
    // [00 ...], does not wait. False at once for a message too long for a first frame and while another is in
    // transmission. Otherwise false at the time-out, which abandons the message and its frames not yet sent;
    // a message that the peer's flow control refuses, or that gets none in 5 s, is dropped and fails then.
    bool Transmit(ByteView data, Milliseconds timeout);
    // Replaces `message` with the next whole message. One that completed before the call is returned at once.
    // A time-out gives false and abandons a reception under way.
    bool Receive(Bytes& message, Milliseconds timeout);
    // Forgets every frame and message received so far, so that a late answer cannot answer the next request.
    void Purge();

    uint32_t GetTransmitId() const;
    uint32_t GetReceiveId() const;
    void SetIds(uint32_t transmit_id, uint32_t receive_id);

private:
    enum class SendState { Idle, AwaitingFlowControl, Sending };

    // Each Run is one pass of a loop.
    class ReceivePass final : public OIThreadRunnable {
    public:
        explicit ReceivePass(CISO15765_2& channel) : channel_(channel) {}
        void Run() override { channel_.RunReceivePass(); }

    private:
        CISO15765_2& channel_;
    };
    class TransmitPass final : public OIThreadRunnable {
    public:
        explicit TransmitPass(CISO15765_2& channel) : channel_(channel) {}
        void Run() override { channel_.RunTransmitPass(); }

    private:
        CISO15765_2& channel_;
    };

    void RunReceivePass();
    void RunTransmitPass();

    // The engine, under engine_mutex_. False when the pass ended before its transmission phase.
    bool ProcessFrames();
    bool TakeFrame(const iso15765::FrameBytes& bytes);
    bool TakeFlowControl(const iso15765::FrameBytes& bytes);
    void AbandonReception();
    void AdvanceTransmission();
    void SendNextConsecutiveFrame();
    void DropTransmission();
    void EndTransmission(bool sent);
    void SendFrame(const iso15765::FrameBytes& bytes);

    void DropQueuedFrames();
    bool NothingQueued();

    IDravikPipe& pipe_;

    mutable std::mutex engine_mutex_;  // guards everything down to the transmit queue
    std::condition_variable changed_;  // a message was received or handed over
    bool receiving_active_ = false;    // the receive loop may read the pipe
    bool pass_ended_early_ = false;    // the next pass takes what waits, and does not read the pipe
    uint32_t transmit_id_;
    uint32_t receive_id_;
    std::deque<DaxMessage> received_frames_;
    // Reception.
    Bytes receive_buffer_;
    size_t expected_length_ = 0;
    bool receive_idle_ = true;
    bool message_complete_ = false;
    uint8_t next_sequence_number_ = 0;
    // Transmission.
    SendState send_state_ = SendState::Idle;
    uint64_t last_message_ = 0;  // the number of the latest message handed over
    uint64_t last_settled_ = 0;  // the latest message whose frames are all queued, or that failed
    bool last_settled_ok_ = false;
    Bytes transmit_rest_;  // what is not yet in a frame
    std::optional<Deadline> flow_control_deadline_;
    uint8_t sequence_number_ = 0;

    std::mutex transmit_queue_mutex_;  // guards the two below, and is held while the pipe transmits
    bool transmitting_active_ = false;
    std::deque<DaxMessage> transmit_queue_;

    ReceivePass receive_pass_{*this};
    TransmitPass transmit_pass_{*this};
    // Last: they stop before what they use goes.
    std::unique_ptr<ORunnableThread> receive_thread_;
    std::unique_ptr<ORunnableThread> transmit_thread_;
};

}  // namespace vyrdax
