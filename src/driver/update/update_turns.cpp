#include "driver/update/update_turns.h"

#include <exception>
#include <utility>

namespace vyrdax {

UpdateTurn::UpdateTurn(UpdateTurn&& other) noexcept
    : turns_(std::exchange(other.turns_, nullptr)), closes_when_asked_(other.closes_when_asked_) {}

UpdateTurn::~UpdateTurn() {
    if (turns_) turns_->Give();
}

bool UpdateTurn::ClosedByHost() const {
    return turns_->ClosedSince(closes_when_asked_);
}

std::optional<UpdateTurn> UpdateTurns::Take() {
    std::unique_lock lock(mutex_);
    const auto self = std::this_thread::get_id();
    if (handle_ended_ || running_ == self) return std::nullopt;

    const uint32_t closes = host_closes_;
    ++waiting_;
    changed_.wait(lock, [&] { return !running_ || host_closes_ != closes; });
    --waiting_;
    if (host_closes_ != closes) return std::nullopt;
    running_ = self;
    running_closes_ = closes;
    return UpdateTurn(*this, closes);
}

void UpdateTurns::NoteHostClose() {
    {
        const std::lock_guard lock(mutex_);
        ++host_closes_;
    }
    changed_.notify_all();
}

void UpdateTurns::NoteHandleEnded() {
    {
        const std::lock_guard lock(mutex_);
        handle_ended_ = true;
    }
    NoteHostClose();
}

bool UpdateTurns::HandCloseToUpdate() {
    const std::lock_guard lock(mutex_);
    if (!close_ || !running_ || running_ == std::this_thread::get_id() || running_closes_ == host_closes_)
        return false;
    close_handed_ = true;
    return true;
}

uint32_t UpdateTurns::Waiting() const {
    const std::lock_guard lock(mutex_);
    return waiting_;
}

bool UpdateTurns::ClosedSince(uint32_t closes) const {
    const std::lock_guard lock(mutex_);
    return host_closes_ != closes;
}

void UpdateTurns::Give() {
    std::unique_lock lock(mutex_);
    // Closed before the turn goes, so that a close handed over meanwhile is seen here or finds no turn.
    while (std::exchange(close_handed_, false)) {
        lock.unlock();
        try {
            close_();
        } catch (const std::exception&) {
            // The farewell needs memory. Without it the device stays as the update left it, and the handle's
            // next close or its free closes it.
        }
        lock.lock();
    }
    running_.reset();
    lock.unlock();
    changed_.notify_all();
}

}  // namespace vyrdax
