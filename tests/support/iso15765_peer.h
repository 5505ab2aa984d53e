// The node's side of ISO 15765-2 messages, for a fake pipe that answers inside the channel's transmit: it
// gathers each request from the frames that the channel sends, and cuts each answer into frames.
#pragma once

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/bytes.h"
#include "protocols/dravik_pipe.h"
#include "protocols/iso15765/frames.h"

namespace vyrdax::test {

// A pipe whose far end answers what is sent to it at once, inside Transmit; a read takes all that waits.
class AnsweringPipe : public IDravikPipe {
public:
    bool Open() override { return open_ = true; }
    bool Close() override { return !(open_ = false); }
    bool IsOpen() override { return open_; }
    bool Authenticate() override { return true; }

    bool ReadMessages() override {
        const std::lock_guard lock(mutex_);
        Reading(inbox_.empty());
        held_ = std::move(inbox_);
        inbox_.clear();
        return true;
    }
    const std::vector<DaxMessage>& GetMessages() override { return held_; }
    void ClearMessages() override { held_.clear(); }

    bool Transmit(const DaxMessage& record) override {
        const std::lock_guard lock(mutex_);
        Answer(record);
        return true;
    }

    // True while nothing waits to be read.
    bool Quiet() {
        const std::lock_guard lock(mutex_);
        return inbox_.empty();
    }

protected:
    // These run under the pipe's lock. What the far end does with a record sent to it; Send puts its answers
    // where the next read finds them.
    virtual void Answer(const DaxMessage& record) = 0;
    void Send(const DaxMessage& record) { inbox_.push_back(record); }
    // Told before each read whether it finds nothing.
    virtual void Reading(bool /*nothing*/) {}

private:
    std::atomic<bool> open_ = false;
    std::mutex mutex_;
    std::vector<DaxMessage> inbox_;
    std::vector<DaxMessage> held_;
};

class Iso15765Peer {
public:
    // Takes a frame that the channel sent, and gives the whole request once its last frame is in. A first
    // frame sets `clear`: the node is to answer it with a clearance.
    std::optional<Bytes> Take(const iso15765::FrameBytes& frame, bool& clear) {
        using namespace iso15765;
        clear = false;
        switch (TypeOf(frame)) {
            case FrameType::Single:
                request_.assign(frame.begin() + 1,
                                frame.begin() + 1 + std::min<size_t>(frame[0], kSingleFrameMax));
                return request_;
            case FrameType::First:
                expected_ = size_t{LowNibble(frame[0])} << 8 | frame[1];
                request_.assign(frame.begin() + 2, frame.end());
                clear = true;
                return std::nullopt;
            case FrameType::Consecutive:
                request_.insert(request_.end(), frame.begin() + 1, frame.end());
                if (request_.size() < expected_) return std::nullopt;
                request_.resize(expected_);
                return request_;
            default:
                return std::nullopt;
        }
    }

    // A single frame, or a first frame and the consecutive frames behind it.
    static std::vector<iso15765::FrameBytes> FramesOf(ByteView message) {
        using namespace iso15765;
        if (message.size() <= kSingleFrameMax) return {SingleFrame(message)};
        std::vector<FrameBytes> frames = {FirstFrame(message.size(), message)};
        uint8_t sequence = kFirstSequenceNumber;
        for (size_t at = kFirstFrameData; at < message.size(); at += kConsecutiveFrameData)
            frames.push_back(ConsecutiveFrame(sequence++, message.subspan(at)));
        return frames;
    }

private:
    Bytes request_;
    size_t expected_ = 0;
};

}  // namespace vyrdax::test
