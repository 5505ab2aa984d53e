#include "protocols/iso15765/channel.h"

#include <atomic>

namespace vyrdax {
namespace {

using namespace iso15765;

// Both loops poll, and rest 1 ms on every tenth pass that found nothing to do.
constexpr uint32_t kPassesBetweenRests = 10;

bool IsTimeToRest(std::atomic<uint32_t>& passes) {
    if (++passes < kPassesBetweenRests) return false;
    passes = 0;
    return true;
}

// Shared by all channels, as the rests only keep the loops from taking a whole core each.
std::atomic<uint32_t> idle_receive_passes;
std::atomic<uint32_t> idle_transmit_passes;

}  // namespace

CISO15765_2::CISO15765_2(IDravikPipe& pipe, uint32_t transmit_id, uint32_t receive_id)
    : pipe_(pipe), transmit_id_(transmit_id), receive_id_(receive_id) {
    receive_thread_ = std::make_unique<ORunnableThread>(receive_pass_, "CISO15765_2::receive_thread");
    transmit_thread_ = std::make_unique<ORunnableThread>(transmit_pass_, "CISO15765_2::transmit_thread");
    receive_thread_->SetBusy(true);
    transmit_thread_->SetBusy(true);
}

CISO15765_2::~CISO15765_2() {
    Close();
}

bool CISO15765_2::Open() {
    if (!pipe_.IsOpen()) pipe_.Open();
    if (!pipe_.IsOpen()) return false;
    {
        const std::lock_guard lock(engine_mutex_);
        receiving_active_ = true;
    }
    {
        const std::lock_guard lock(transmit_queue_mutex_);
        transmitting_active_ = true;
    }
    receive_thread_->Resume();
    transmit_thread_->Resume();
    return true;
}

// Each loop uses the pipe only under its lock, after looking at its flag: once both locks have been taken
// here, neither loop comes near the pipe again.
void CISO15765_2::Close() {
    {
        const std::lock_guard lock(engine_mutex_);
        receiving_active_ = false;
        received_frames_.clear();
        AbandonReception();
        receive_buffer_.clear();
        message_complete_ = false;
        // Also a message already dropped: its sender need not wait out its time-out.
        if (last_settled_ < last_message_) EndTransmission(false);
    }
    {
        const std::lock_guard lock(transmit_queue_mutex_);
        transmitting_active_ = false;
        transmit_queue_.clear();
    }
    receive_thread_->Pause();
    transmit_thread_->Pause();
    pipe_.Close();
}

bool CISO15765_2::IsOpen() const {
    const std::lock_guard lock(engine_mutex_);
    return receiving_active_;
}

bool CISO15765_2::Transmit(ByteView data, Milliseconds timeout) {
    if (data.size() > kMaxMessageLength) return false;

    std::unique_lock lock(engine_mutex_);
    if (send_state_ != SendState::Idle) return false;
    const uint64_t number = ++last_message_;
    if (data.size() <= kSingleFrameMax) {
        SendFrame(SingleFrame(data));
        last_settled_ = number;
        last_settled_ok_ = true;
        lock.unlock();
        receive_thread_->Resume();
        return true;
    }

    transmit_rest_.assign(data.begin() + kFirstFrameData, data.end());
    flow_control_deadline_.emplace(kFlowControlTimeout);
    send_state_ = SendState::AwaitingFlowControl;
    SendFrame(FirstFrame(data.size(), data));
    receive_thread_->Resume();

    const Deadline deadline(timeout);
    while (last_settled_ < number) {
        if (deadline.Expired()) {
            // Nothing of it may go out after the caller has given up on it.
            EndTransmission(false);
            DropQueuedFrames();
            return false;
        }
        changed_.wait_for(lock, deadline.Remaining());
    }
    return last_settled_ok_;
}

bool CISO15765_2::Receive(Bytes& message, Milliseconds timeout) {
    receive_thread_->Resume();
    std::unique_lock lock(engine_mutex_);
    const Deadline deadline(timeout);
    while (!message_complete_) {
        if (deadline.Expired()) {
            AbandonReception();
            receive_buffer_.clear();
            lock.unlock();
            receive_thread_->Pause();
            return false;
        }
        changed_.wait_for(lock, deadline.Remaining());
    }
    message = std::move(receive_buffer_);
    receive_buffer_.clear();
    message_complete_ = false;
    return true;
}

void CISO15765_2::Purge() {
    const std::lock_guard lock(engine_mutex_);
    if (receiving_active_ && pipe_.IsOpen() && pipe_.ReadMessages()) pipe_.ClearMessages();
    received_frames_.clear();
    AbandonReception();
    receive_buffer_.clear();
    message_complete_ = false;
}

uint32_t CISO15765_2::GetTransmitId() const {
    const std::lock_guard lock(engine_mutex_);
    return transmit_id_;
}

uint32_t CISO15765_2::GetReceiveId() const {
    const std::lock_guard lock(engine_mutex_);
    return receive_id_;
}

void CISO15765_2::SetIds(uint32_t transmit_id, uint32_t receive_id) {
    const std::lock_guard lock(engine_mutex_);
    transmit_id_ = transmit_id;
    receive_id_ = receive_id;
}

// A pass that ended early is followed at once by one that neither reads the pipe nor rests, until a pass
// runs to its end: so the frames behind the one that ended it never wait behind those of a later read, and
// every read is followed by one transmission phase.
void CISO15765_2::RunReceivePass() {
    bool idle = true;
    {
        const std::lock_guard lock(engine_mutex_);
        if (!receiving_active_) return receive_thread_->Pause();
        if (!pass_ended_early_ && pipe_.IsOpen() && pipe_.ReadMessages()) {
            const auto& records = pipe_.GetMessages();
            idle = records.empty();
            received_frames_.insert(received_frames_.end(), records.begin(), records.end());
            pipe_.ClearMessages();
        }
        idle = idle && send_state_ != SendState::Sending;
        pass_ended_early_ = !ProcessFrames();
        idle = idle && !pass_ended_early_;
        // Nothing in hand and nothing on its way out: only the peer or time can answer a wait now.
        if (idle && NothingQueued() && ReportIdle()) changed_.notify_all();
    }
    if (idle && IsTimeToRest(idle_receive_passes)) SleepFor(1ms);
}

// The loop rests while it has nothing to send: SendFrame wakes it.
void CISO15765_2::RunTransmitPass() {
    {
        const std::lock_guard lock(transmit_queue_mutex_);
        if (!transmitting_active_ || transmit_queue_.empty()) return transmit_thread_->Pause();
        if (pipe_.IsOpen()) pipe_.Transmit(transmit_queue_.front());
        transmit_queue_.pop_front();
    }
    if (IsTimeToRest(idle_transmit_passes)) SleepFor(1ms);
}

bool CISO15765_2::ProcessFrames() {
    while (!received_frames_.empty()) {
        const DaxMessage frame = received_frames_.front();
        received_frames_.pop_front();
        // The frames behind a flow control that holds the sender back, or behind a frame of no known kind,
        // wait for the next pass.
        if (frame.arbitrationId == receive_id_ && !TakeFrame(BytesOfFrame(frame))) return false;
    }
    AdvanceTransmission();
    return true;
}

// A frame that no sender could have meant is ignored; one out of turn ends the reception under way. False
// when the pass ends here, as it does after a frame of no known kind.
bool CISO15765_2::TakeFrame(const FrameBytes& bytes) {
    switch (TypeOf(bytes)) {
        case FrameType::Single: {
            const size_t length = LowNibble(bytes[0]);
            if (length > kSingleFrameMax) return true;
            receive_buffer_.assign(bytes.begin() + 1, bytes.begin() + 1 + length);
            receive_idle_ = true;
            message_complete_ = true;
            changed_.notify_all();
            return true;
        }
        case FrameType::First: {
            const size_t length = size_t{LowNibble(bytes[0])} << 8 | bytes[1];
            if (length <= kSingleFrameMax) return true;
            receive_buffer_.assign(bytes.begin() + 2, bytes.end());
            expected_length_ = length;
            next_sequence_number_ = kFirstSequenceNumber;
            receive_idle_ = false;
            message_complete_ = false;
            SendFrame(kClearToSend);
            return true;
        }
        case FrameType::Consecutive: {
            if (receive_idle_) return true;
            if (LowNibble(bytes[0]) != next_sequence_number_) {
                AbandonReception();
                return true;
            }
            next_sequence_number_ = LowNibble(next_sequence_number_ + 1);
            const size_t count = std::min(expected_length_ - receive_buffer_.size(), kConsecutiveFrameData);
            receive_buffer_.insert(receive_buffer_.end(), bytes.begin() + 1, bytes.begin() + 1 + count);
            if (receive_buffer_.size() < expected_length_) return true;
            receive_idle_ = true;
            message_complete_ = true;
            changed_.notify_all();
            return true;
        }
        case FrameType::FlowControl:
            return TakeFlowControl(bytes);
    }
    // A frame of a kind that the standard does not define ends the pass like a hold.
    return false;
}

// False when the flow control ends the pass.
bool CISO15765_2::TakeFlowControl(const FrameBytes& bytes) {
    // Wait and overflow are left to the time-out, or to a clearance in a later pass.
    if (FlowStatus{LowNibble(bytes[0])} != FlowStatus::ClearToSend) return false;
    if (bytes[1] != 0 || bytes[2] != 0) {
        DropTransmission();
        return false;
    }
    if (send_state_ != SendState::AwaitingFlowControl) return true;
    flow_control_deadline_.reset();
    sequence_number_ = kFirstSequenceNumber;
    send_state_ = SendState::Sending;
    return true;
}

void CISO15765_2::AbandonReception() {
    if (receive_idle_) return;
    receive_idle_ = true;
    receive_buffer_.clear();
}

void CISO15765_2::AdvanceTransmission() {
    switch (send_state_) {
        case SendState::Idle:
            return;
        case SendState::AwaitingFlowControl:
            if (flow_control_deadline_ && flow_control_deadline_->Expired()) DropTransmission();
            return;
        case SendState::Sending:
            return SendNextConsecutiveFrame();
    }
}

void CISO15765_2::SendNextConsecutiveFrame() {
    const size_t count = std::min(transmit_rest_.size(), kConsecutiveFrameData);
    SendFrame(ConsecutiveFrame(sequence_number_++, ByteView(transmit_rest_).first(count)));
    transmit_rest_.erase(transmit_rest_.begin(), transmit_rest_.begin() + static_cast<ptrdiff_t>(count));
    if (transmit_rest_.empty()) EndTransmission(true);
}

// The sender is not told: it learns of the failure at its own time-out.
void CISO15765_2::DropTransmission() {
    send_state_ = SendState::Idle;
    transmit_rest_.clear();
    flow_control_deadline_.reset();
}

void CISO15765_2::EndTransmission(bool sent) {
    DropTransmission();
    last_settled_ = last_message_;
    last_settled_ok_ = sent;
    changed_.notify_all();
}

void CISO15765_2::SendFrame(const FrameBytes& bytes) {
    {
        const std::lock_guard lock(transmit_queue_mutex_);
        transmit_queue_.push_back(MakeFrame(transmit_id_, bytes));
    }
    transmit_thread_->Resume();
}

// The transmit loop holds the queue while the pipe takes a frame, and pops the frame only then: a queue that
// is in use is not idle, and a pass never waits for the pipe here.
bool CISO15765_2::NothingQueued() {
    const std::unique_lock lock(transmit_queue_mutex_, std::try_to_lock);
    return lock.owns_lock() && transmit_queue_.empty();
}

void CISO15765_2::DropQueuedFrames() {
    const std::lock_guard lock(transmit_queue_mutex_);
    transmit_queue_.clear();
}

}  // namespace vyrdax
