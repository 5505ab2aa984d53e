#include "driver/core/command_channel.h"

#include <utility>

#include "messages/wire/reports.h"

namespace vyrdax {
namespace {

// A command that does not fit counts as one that finds no room.
Error WhyNotQueued(TransmitQueue::Result pushed) {
    return pushed == TransmitQueue::Result::Full ? Error::TxBufferOverflow : Error::DeviceNotResponding;
}

}  // namespace

bool CommandChannel::Send(Command command, ByteView data, uint32_t channel) {
    if (data.size() > kMaxFrameData) return Queued(TransmitQueue::Result::Full);
    return Queued(queue_.Push(channel, EncodeCommand(command, data)));
}

bool CommandChannel::Send(ExtendedCommand command, ByteView data, uint32_t channel) {
    if (data.size() > kMaxFrameData) return Queued(TransmitQueue::Result::Full);
    return Queued(queue_.Push(channel, EncodeCommand(command, data)));
}

bool CommandChannel::Queued(TransmitQueue::Result pushed) {
    if (pushed == TransmitQueue::Result::Queued) return true;
    Unanswered(Answer::Outcome::NotSent, WhyNotQueued(pushed));
    return false;
}

Answer CommandChannel::Request(Command command, ByteView data, RequestOptions options) {
    if (data.size() > kMaxFrameData) return Unanswered(Answer::Outcome::NotSent, Error::TxBufferOverflow);
    return Exchange(
        {.kind = Frame::Kind::Command, .code = static_cast<uint16_t>(command), .channel = options.channel},
        EncodeCommand(command, data), options.timeout);
}

Answer CommandChannel::Request(ExtendedCommand command, ByteView data, RequestOptions options) {
    if (data.size() > kMaxFrameData) return Unanswered(Answer::Outcome::NotSent, Error::TxBufferOverflow);
    return Exchange(
        {.kind = Frame::Kind::Extended, .code = static_cast<uint16_t>(command), .channel = options.channel},
        EncodeCommand(command, data), options.timeout);
}

Answer CommandChannel::Exchange(const Awaited& awaited, ByteView frame, Milliseconds timeout) {
    const std::lock_guard turn(turn_);
    std::unique_lock lock(mutex_);
    if (!receiving_) return Unanswered(Answer::Outcome::NotSent, Error::DeviceNotResponding);
    awaited_ = awaited;
    answer_.reset();
    lock.unlock();

    const TransmitQueue::Result pushed = queue_.Push(awaited.channel, frame);
    const bool sent = pushed == TransmitQueue::Result::Queued;
    queue_.Wake();

    // Before the lock, which the receive thread needs to deliver the answer: a test clock may hold the
    // thread here until the line is quiet.
    const Deadline deadline(timeout);
    lock.lock();
    if (sent) answered_.wait_for(lock, deadline.Remaining(), [&] { return answer_.has_value(); });
    awaited_.reset();
    if (!sent) return Unanswered(Answer::Outcome::NotSent, WhyNotQueued(pushed));
    // The end of receiving gives silence too.
    if (answer_ && answer_->outcome != Answer::Outcome::Silence) return std::move(*answer_);
    return Unanswered(Answer::Outcome::Silence, Error::DeviceNotResponding);
}

Answer CommandChannel::Unanswered(Answer::Outcome outcome, Error reason) {
    last_error_.SetLastError(static_cast<int32_t>(reason));
    return {.outcome = outcome};
}

bool CommandChannel::Offer(const Frame& frame, uint32_t channel) {
    const auto verdict = Verdict::Decode(frame);
    const Awaited subject{
        .kind = frame.kind, .code = verdict ? verdict->code : frame.code, .channel = channel};
    const CommandStatus status = verdict ? verdict->status : CommandStatus::Done;

    const std::lock_guard lock(mutex_);
    if (awaited_ != subject) return false;
    if (status == CommandStatus::Busy) return true;
    Answer answer{.outcome = status == CommandStatus::Done ? Answer::Outcome::Done : Answer::Outcome::Refused,
                  .status = status};
    if (!verdict) answer.data.assign(frame.data.begin(), frame.data.end());
    Finish(std::move(answer));
    return true;
}

void CommandChannel::SetReceiving(bool receiving) {
    const std::lock_guard lock(mutex_);
    receiving_ = receiving;
    if (awaited_) Finish({.outcome = Answer::Outcome::Silence});
}

void CommandChannel::Finish(Answer answer) {
    awaited_.reset();
    answer_ = std::move(answer);
    answered_.notify_one();
}

void CommandChannel::KeepUnclaimed(const Frame& frame) {
    if (frame.kind != Frame::Kind::Command || frame.data.size() > DAX_MAX_COMMAND_DATA) return;
    DaxCommandMessage message{.command = static_cast<uint8_t>(frame.code)};
    message.length = static_cast<uint8_t>(CopyBytes(frame.data, message.data));

    const std::lock_guard lock(mutex_);
    if (unclaimed_.size() < DAX_MAX_COMMAND_MESSAGES) {
        unclaimed_.push_back(message);
    } else {
        errors_.Add(Error::RxCommandBufferOverflow);
    }
}

std::vector<DaxCommandMessage> CommandChannel::TakeUnclaimed() {
    const std::lock_guard lock(mutex_);
    return std::exchange(unclaimed_, {});
}

}  // namespace vyrdax
