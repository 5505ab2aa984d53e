// The one way by which commands reach a device and its answers come back. Any thread may use it.
//
// An operation is a line or two:
//
//     const std::optional<uint64_t> imei = commands.Request(Command::Imei).Read().U64Le();
//     const bool stopped = commands.Request(ExtendedCommand::StopDhcpServer, data).Ok();
#pragma once

#include <vyrdax/commands.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "driver/core/error_queue.h"
#include "driver/core/transmit_queue.h"
#include "messages/wire/commands.h"
#include "messages/wire/frame_splitter.h"
#include "platform/threads/last_error.h"

namespace vyrdax {

struct RequestOptions {
    Milliseconds timeout = 816ms;
    uint32_t channel = kMainChannel;
};

struct Answer {
    enum class Outcome : uint8_t { Done, NotSent, Silence, Refused };

    Outcome outcome = Outcome::NotSent;
    CommandStatus status = CommandStatus::Failed;  // the device's reason for a refusal
    Bytes data;                                    // empty after a failure, so that reading it fails too

    bool Ok() const { return outcome == Outcome::Done; }
    // Whether the device answered at all, if only to refuse.
    bool Heard() const { return outcome == Outcome::Done || outcome == Outcome::Refused; }
    ByteReader Read() const { return ByteReader(data); }
};

class CommandChannel {
public:
    CommandChannel(TransmitQueue& queue, ErrorQueue& errors, CLastErrorMgr& last_error)
        : queue_(queue), errors_(errors), last_error_(last_error) {}

    // Sends a command that has no answer; true when it was queued. Otherwise the reason, a closed or lost
    // device or no room, is the calling thread's last error.
    bool Send(Command command, ByteView data = {}, uint32_t channel = kMainChannel);
    bool Send(ExtendedCommand command, ByteView data = {}, uint32_t channel = kMainChannel);

    // Sends a command and waits for its answer. Requests take turns, and an answer counts only if it is to
    // this command, on this channel, and arrives after the send. Never from the receive thread. Queues no
    // error, but one that gets no answer makes the reason the calling thread's last error: the device is
    // silent, closed or lost, or the command found no room. A caller with a reason of its own sets it after.
    // A refusal leaves none: its reason is the device's status in the answer.
    Answer Request(Command command, ByteView data = {}, RequestOptions options = {});
    Answer Request(ExtendedCommand command, ByteView data = {}, RequestOptions options = {});

    // How many channels the link has; 0 while it is closed.
    uint32_t ChannelCount() const { return queue_.ChannelCount(); }

    // The short answers that no request was waiting for, oldest first.
    std::vector<DaxCommandMessage> TakeUnclaimed();

    // For the receiving side.

    // Whether the frame was the awaited answer.
    bool Offer(const Frame& frame, uint32_t channel);
    void KeepUnclaimed(const Frame& frame);
    // While nothing is received, requests fail at once, also the one under way.
    void SetReceiving(bool receiving);

private:
    struct Awaited {
        Frame::Kind kind;
        uint16_t code;
        uint32_t channel;

        bool operator==(const Awaited&) const = default;
    };

    Answer Exchange(const Awaited& awaited, ByteView frame, Milliseconds timeout);
    bool Queued(TransmitQueue::Result pushed);
    Answer Unanswered(Answer::Outcome outcome, Error reason);
    void Finish(Answer answer);

    TransmitQueue& queue_;
    ErrorQueue& errors_;
    CLastErrorMgr& last_error_;

    std::mutex turn_;  // held for a whole request

    std::mutex mutex_;  // guards all below
    std::condition_variable answered_;
    bool receiving_ = false;
    std::optional<Awaited> awaited_;
    std::optional<Answer> answer_;
    std::vector<DaxCommandMessage> unclaimed_;
};

}  // namespace vyrdax
