// A message pipe whose far end is the test: it hands over what the test delivers and keeps what is sent.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "protocols/dravik_pipe.h"
#include "protocols/iso15765/frames.h"

namespace vyrdax::test {

// Reading and sending do not look at open, so a test that cares about it must check it itself.
class MemoryPipe final : public IDravikPipe {
public:
    bool Open() override { return open = true; }
    bool Close() override {
        open = false;
        return true;
    }
    bool IsOpen() override { return open; }
    bool Authenticate() override { return true; }

    // Takes one batch or, with none left, the whole inbox, and adds it to held_, where records
    // pile up until ClearMessages. A read that finds nothing also returns true.
    bool ReadMessages() override {
        const std::lock_guard lock(mutex_);
        ++reads;
        if (!batches_.empty()) {
            held_.insert(held_.end(), batches_.front().begin(), batches_.front().end());
            batches_.pop_front();
            return true;
        }
        held_.insert(held_.end(), inbox_.begin(), inbox_.end());
        inbox_.clear();
        return true;
    }
    // Hands out a reference without the lock, so the thread that reads must also be the one that
    // looks and clears.
    const std::vector<DaxMessage>& GetMessages() override { return held_; }
    void ClearMessages() override { held_.clear(); }

    bool Transmit(const DaxMessage& message) override {
        const std::lock_guard lock(mutex_);
        sent_.push_back(message);
        changed_.notify_all();
        return true;
    }

    void Deliver(uint32_t identifier, const iso15765::FrameBytes& bytes) {
        DaxMessage record = iso15765::MakeFrame(identifier, bytes);
        const std::lock_guard lock(mutex_);
        inbox_.push_back(record);
    }

    // Each batch is what one read hands over, in turn, before anything that Deliver left.
    void DeliverPerRead(uint32_t identifier, const std::vector<std::vector<iso15765::FrameBytes>>& batches) {
        const std::lock_guard lock(mutex_);
        for (const auto& batch : batches) {
            auto& records = batches_.emplace_back();
            for (const auto& bytes : batch) records.push_back(iso15765::MakeFrame(identifier, bytes));
        }
    }

    // The next frame sent that the test has not yet taken, within a second.
    std::optional<iso15765::FrameBytes> NextSent() {
        // The wait lets go of this lock so that Transmit can add a frame. A frame sent earlier is
        // returned at once, since the condition is tested first.
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(1), [&] { return taken_ < sent_.size(); }))
            return std::nullopt;
        // Frames stay in sent_ after they are taken, so SentCount and LastSentId still cover them.
        return iso15765::BytesOfFrame(sent_[taken_++]);
    }
    size_t SentCount() {
        const std::lock_guard lock(mutex_);
        return sent_.size();
    }
    uint32_t LastSentId() {
        const std::lock_guard lock(mutex_);
        // An answer of 0 may also mean that nothing was sent.
        return sent_.empty() ? 0 : sent_.back().arbitrationId;
    }

    // Both are public and can be read without mutex_, hence atomic; reads also counts calls that
    // brought nothing.
    std::atomic<bool> open = false;
    std::atomic<size_t> reads = 0;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<DaxMessage> inbox_;
    std::deque<std::vector<DaxMessage>> batches_;
    std::vector<DaxMessage> held_;
    std::vector<DaxMessage> sent_;
    size_t taken_ = 0;
};

}  // namespace vyrdax::test
