// The ISO 15765-2 channel with its two loops, fed what a node or anything else on the bus may send, one read
// of the pipe at a time, between the owner's transmits, receives, purges and reopenings. A received message
// is exactly what its frames made; a frame that the channel sends is one that its state allows; every first
// frame is answered; a message that the channel reports sent goes out whole. After each step the harness
// waits for the read that follows the last batch, by which the channel has worked that batch off, whatever it
// brought.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "protocols/iso15765/channel.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

using namespace iso15765;

constexpr uint32_t kToNode = 0x10000123;
constexpr uint32_t kFromNode = 0x123;
// How long the harness waits for the loops to do what they must before it takes them for stuck.
constexpr std::chrono::seconds kStuck{5};
// How long a sender waits for the node's flow control.
constexpr Milliseconds kFlowControlDeadline = 5s;
// Later than every time-out that the harness gives.
constexpr Milliseconds kBeyondEveryTimeout = 30s;

// Now moves only by Move. Waits last a thousandth of their time-outs, so that a thread that waits sees a move
// soon, while the deadlines keep their order.
class MovableClock final : public Clock {
public:
    static constexpr int kShortening = 1000;

    TimePoint Now() override { return TimePoint(Duration(now_.load())); }
    void Sleep(Duration) override { std::this_thread::yield(); }
    Duration Limit(Duration timeout) override { return timeout / kShortening; }
    void Move(Duration by) { now_ += (by / kShortening).count(); }

private:
    std::atomic<Duration::rep> now_ = 0;
};

MovableClock& TheClock() {
    static MovableClock clock;
    return clock;
}

// What the channel must have made of the frames under its receive identifier, in the order they came.
struct Reception {
    Bytes buffer;
    size_t expected = 0;
    size_t consecutive = 0;  // taken since the first frame
    bool idle = true;
    bool complete = false;
    size_t first_frames = 0;  // each asks for one clearance

    void Take(const FrameBytes& frame) {
        const uint8_t low = LowNibble(frame[0]);
        switch (frame[0] >> 4) {
            case 0:
                if (low > kSingleFrameMax) return;
                buffer.assign(frame.begin() + 1, frame.begin() + 1 + low);
                idle = complete = true;
                return;
            case 1: {
                const size_t length = size_t{low} << 8 | frame[1];
                if (length <= kSingleFrameMax) return;
                expected = length;
                buffer.assign(frame.begin() + 2, frame.end());
                consecutive = 0;
                idle = complete = false;
                ++first_frames;
                return;
            }
            case 2:
                if (idle) return;
                // Numbered 1 to 15, then 0 to 15 again.
                if (low != (consecutive + 1) % 16) return Abandon();
                ++consecutive;
                for (size_t i = 1; i < frame.size() && buffer.size() < expected; ++i)
                    buffer.push_back(frame[i]);
                idle = complete = buffer.size() == expected;
                return;
            default:
                return;
        }
    }
    void Abandon() {
        if (!idle) buffer.clear();
        idle = true;
    }
    void Forget() {
        Abandon();
        buffer.clear();
        complete = false;
    }
};

// How the node answers the first frame of a message: after `delay`, with the flow control `answer` if any.
struct Answer {
    std::optional<FrameBytes> answer;
    Milliseconds delay{0};

    bool Clears() const { return answer && (*answer)[0] == 0x30 && (*answer)[1] == 0 && (*answer)[2] == 0; }
    bool InTime() const { return delay < kFlowControlDeadline; }
};

// The far end of the pipe: it hands over one batch of frames per read, answers the channel's first frame with
// the flow control that it was given, and checks every frame that the channel sends.
class FuzzPipe final : public IDravikPipe {
public:
    bool Open() override { return open_ = true; }
    bool Close() override {
        open_ = false;
        return true;
    }
    bool IsOpen() override { return open_; }
    bool Authenticate() override { return true; }

    bool ReadMessages() override {
        const std::lock_guard lock(mutex_);
        ++reads_;
        if (!batches_.empty()) {
            held_ = std::move(batches_.front());
            batches_.pop_front();
            handed_at_ = reads_;
            // The node's last answer is on its way: a message that it does not clear in time times out.
            if (batches_.empty() && std::exchange(time_out_, false)) TheClock().Move(kBeyondEveryTimeout);
        }
        changed_.notify_all();
        return true;
    }
    const std::vector<DaxMessage>& GetMessages() override { return held_; }
    void ClearMessages() override { held_.clear(); }

    bool Transmit(const DaxMessage& record) override {
        const std::lock_guard lock(mutex_);
        fuzz::Require(record.arbitrationId == kToNode && record.status == DAX_STATUS_EXTENDED_ID &&
                      record.dataLength == 8);
        Check(BytesOfFrame(record));
        changed_.notify_all();
        return true;
    }

    void Deliver(std::vector<DaxMessage> batch) {
        const std::lock_guard lock(mutex_);
        batches_.push_back(std::move(batch));
    }

    // The next message that the channel is to send, and how the node answers its first frame.
    void Expect(const Bytes& message, const Answer& answer) {
        const std::lock_guard lock(mutex_);
        message_ = message;
        carried_.clear();
        answer_ = answer;
        answered_ = false;
        cleared_ = false;
    }
    // Whether the first frame was answered. Asked once the transmit has returned, when nothing more of its
    // message goes out.
    bool Answered() {
        const std::lock_guard lock(mutex_);
        answer_.reset();
        return answered_;
    }

    // Waits until every batch has been read and another read followed the last one, the messages sent whole
    // number `whole` and the clearances `clearances`.
    void AwaitQuiet(size_t whole, size_t clearances) {
        std::unique_lock lock(mutex_);
        fuzz::Require(changed_.wait_for(lock, kStuck, [&] {
            return batches_.empty() && reads_ > handed_at_ && whole_ == whole && clearances_ == clearances;
        }));
    }

private:
    void Check(const FrameBytes& frame) {
        switch (TypeOf(frame)) {
            case FrameType::Single:
                fuzz::Require(frame == SingleFrame(message_));
                ++whole_;
                return;
            case FrameType::First:
                fuzz::Require(frame == FirstFrame(message_.size(), message_));
                carried_.assign(frame.begin() + 2, frame.end());
                sequence_ = kFirstSequenceNumber;
                if (answer_ && !answered_) {
                    // The node's time passes, then comes a read with nothing, after which the channel has
                    // judged its deadline, and then the answer.
                    TheClock().Move(answer_->delay);
                    batches_.push_back({});
                    if (answer_->answer) batches_.push_back({MakeFrame(kFromNode, *answer_->answer)});
                    cleared_ = answer_->Clears() && answer_->InTime();
                    time_out_ = !cleared_;
                    answered_ = true;
                }
                return;
            case FrameType::Consecutive: {
                // Only behind a first frame that was cleared in time, in turn, and no further than the
                // message goes.
                fuzz::Require(!carried_.empty() && carried_.size() < message_.size());
                fuzz::Require(cleared_);
                fuzz::Require(LowNibble(frame[0]) == sequence_);
                sequence_ = LowNibble(sequence_ + 1);
                const size_t count = std::min(message_.size() - carried_.size(), kConsecutiveFrameData);
                carried_.insert(carried_.end(), frame.begin() + 1, frame.begin() + 1 + count);
                for (size_t i = 1 + count; i < frame.size(); ++i) fuzz::Require(frame[i] == 0);
                if (carried_.size() < message_.size()) return;
                fuzz::Require(carried_ == message_);
                ++whole_;
                return;
            }
            case FrameType::FlowControl:
                fuzz::Require(frame == kClearToSend);
                ++clearances_;
                return;
        }
        fuzz::Require(false);
    }

    std::atomic<bool> open_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<DaxMessage>> batches_;
    std::vector<DaxMessage> held_;
    size_t reads_ = 0;
    size_t handed_at_ = 0;
    Bytes message_;
    std::optional<Answer> answer_;
    bool answered_ = false;
    bool cleared_ = false;  // the message's first frame, in time
    bool time_out_ = false;
    Bytes carried_;
    uint8_t sequence_ = 0;
    size_t whole_ = 0;
    size_t clearances_ = 0;
};

uint8_t Next(ByteReader& input) {
    return input.U8().value_or(0);
}

FrameBytes NextFrame(ByteReader& input) {
    FrameBytes frame{};
    CopyBytes(input.Take(std::min(frame.size(), input.Remaining())).value_or(ByteView{}), frame);
    return frame;
}

class Run {
public:
    Run() { fuzz::Require(channel_.Open()); }

    void Step(ByteReader& input) {
        switch (Next(input) % 7) {
            case 0:
                return Deliver(input);
            case 1:
                return TransmitShort(input);
            case 2:
                return TransmitLong(input);
            case 3:
                return Receive();
            case 4:
                channel_.Purge();
                reception_.Forget();
                return;
            case 5:
                channel_.Close();
                reception_.Forget();
                fuzz::Require(channel_.Open());
                return;
            default:
                return DeliverMessage(input);
        }
    }

    void AwaitQuiet() { pipe_.AwaitQuiet(whole_, reception_.first_frames); }

private:
    // One read's frames; the low bit of a frame's first byte sends it under another identifier.
    void Deliver(ByteReader& input) {
        std::vector<DaxMessage> batch(Next(input) % 24);
        for (DaxMessage& record : batch) {
            const bool foreign = Next(input) & 1;
            const FrameBytes frame = NextFrame(input);
            record = MakeFrame(foreign ? kFromNode + 1 : kFromNode, frame);
            if (!foreign) reception_.Take(frame);
        }
        pipe_.Deliver(std::move(batch));
    }

    void TransmitShort(ByteReader& input) {
        const Bytes message = Filled(Next(input) % (kSingleFrameMax + 1));
        pipe_.Expect(message, {});
        fuzz::Require(channel_.Transmit(message, 0ms));
        ++whole_;
    }

    // The frames of a message of up to 4095 bytes in turn, in reads of up to 24 frames; one of them may
    // carry another sequence number.
    void DeliverMessage(ByteReader& input) {
        const size_t length = input.U16Le().value_or(0) % (kMaxMessageLength - kSingleFrameMax) + 8;
        const size_t per_read = Next(input) % 24 + 1;
        const uint8_t fault = Next(input);
        const uint8_t wrong = LowNibble(Next(input));
        const Bytes message = Filled(length);
        std::vector<FrameBytes> frames = {FirstFrame(length, message)};
        for (size_t at = kFirstFrameData; at < length; at += kConsecutiveFrameData) {
            frames.push_back(ConsecutiveFrame(
                static_cast<uint8_t>(frames.size()),
                ByteView(message).subspan(at, std::min(kConsecutiveFrameData, length - at))));
        }
        if (!(fault & 0x80)) {
            FrameBytes& frame = frames[1 + fault % (frames.size() - 1)];
            frame[0] = static_cast<uint8_t>(0x20 | wrong);
        }
        for (size_t first = 0; first < frames.size(); first += per_read) {
            std::vector<DaxMessage> batch;
            for (size_t i = first; i < std::min(first + per_read, frames.size()); ++i) {
                batch.push_back(MakeFrame(kFromNode, frames[i]));
                reception_.Take(frames[i]);
            }
            pipe_.Deliver(std::move(batch));
        }
    }

    // A message of up to 4200 bytes, the flow control that the node answers with, if any, how long it takes,
    // and the time that the owner gives the message: none, or up to 20 s.
    void TransmitLong(ByteReader& input) {
        const size_t length = (input.U16Le().value_or(0) % (kMaxMessageLength + 105 - 8)) + 8;
        const uint8_t status = Next(input);
        const FrameBytes answer = {static_cast<uint8_t>(0x30 | LowNibble(status)), Next(input), Next(input)};
        const Answer node{.answer = status & 0x80 ? std::nullopt : std::optional(answer),
                          .delay = Next(input) * 40ms};
        const Milliseconds timeout = Next(input) * 80ms;
        const Bytes message = Filled(length);
        pipe_.Expect(message, node);
        // A message that the node clears in time goes, and time moves beyond the time-out of any other: a
        // sender that still waits after kStuck is stuck.
        auto transmit = std::async(std::launch::async, [&] { return channel_.Transmit(message, timeout); });
        fuzz::Require(transmit.wait_for(kStuck) == std::future_status::ready);
        const bool sent = transmit.get();
        const bool answered = pipe_.Answered();
        if (length > kMaxMessageLength) fuzz::Require(!sent && !answered);
        // A clearance in time, while the owner still waits, lets the message go; no other answer does.
        if (length <= kMaxMessageLength && node.Clears() && node.InTime() && timeout > node.delay)
            fuzz::Require(sent);
        if (!sent) return;
        fuzz::Require(answered && node.Clears() && node.InTime());
        ++whole_;
    }

    void Receive() {
        Bytes message;
        if (channel_.Receive(message, 0ms)) {
            fuzz::Require(reception_.complete && message == reception_.buffer);
            reception_.buffer.clear();
            reception_.complete = false;
            return;
        }
        fuzz::Require(!reception_.complete);
        reception_.Abandon();
        reception_.buffer.clear();
        // The failed receive paused the receive loop, which the owner's next call would start again.
        fuzz::Require(channel_.Open());
    }

    Bytes Filled(size_t length) {
        Bytes bytes(length);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(++filler_);
        return bytes;
    }

    FuzzPipe pipe_;
    CISO15765_2 channel_{pipe_, kToNode, kFromNode};
    Reception reception_;
    size_t whole_ = 0;
    uint8_t filler_ = 0;
};

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    static const bool replaced = (ReplaceClock(&TheClock()), true);
    (void)replaced;
    constexpr size_t kMostSteps = 64;
    ByteReader input({data, size});
    Run run;
    for (size_t step = 0; step < kMostSteps && input.Remaining() > 0; ++step) {
        run.Step(input);
        run.AwaitQuiet();
    }
    return 0;
}
