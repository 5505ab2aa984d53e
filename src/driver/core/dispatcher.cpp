#include "driver/core/dispatcher.h"

#include <utility>

#include "messages/wire/message_frame.h"

namespace vyrdax {

bool Dispatcher::OnFrames(FrameSplitter& splitter, uint32_t channel) {
    bool malformed = false;
    bool traffic = false;
    while (const auto frame = splitter.Next()) {
        if (frame->kind != Frame::Kind::Message) {
            // Whoever is woken by an answer finds the records that came before it.
            DeliverBatch();
            traffic |= OnAnswerOrReport(*frame, channel);
        } else if (DecodeMessage(Direction::ToHost, frame->data, batch_[batched_])) {
            batch_[batched_].status |= DAX_STATUS_CONVERTED;
            traffic = true;
            if (++batched_ == kBatchSize) DeliverBatch();
        } else {
            malformed = true;
        }
    }

    // A frame with a wrong checksum is skipped byte by byte, which would count as a second fault.
    const StreamDamage damage = splitter.TakeDamage();
    if (damage.checksum) {
        to_.errors.Add(Error::RxChecksumError);
    } else if (damage.framing || malformed) {
        to_.errors.Add(Error::RxFrameError);
    }
    // Last chance: the payloads of the batch lie in the splitter.
    DeliverBatch();
    return traffic;
}

void Dispatcher::DeliverBatch() {
    if (batched_ == 0) return;
    const auto messages = std::span(batch_).first(std::exchange(batched_, 0));
    to_.clock.Stamp(messages);
    if (!to_.received.Append(messages)) to_.errors.Add(Error::RxBufferOverflow);
}

bool Dispatcher::OnAnswerOrReport(const Frame& frame, uint32_t channel) {
    if (frame.Is(Command::Heartbeat)) return true;
    if (frame.Is(Command::ErrorReport)) {
        const auto code = ByteReader(frame.data).U32Le();
        to_.errors.Add(code ? static_cast<Error>(*code) : Error::InvalidDeviceResponse);
        return false;
    }

    // These two are of use whether or not a request is waiting for them.
    bool used = false;
    if (channel == kMainChannel && frame.Is(Command::Time)) {
        used = to_.clock.OnTimeAnswer(frame.data);
    } else if (channel == kMainChannel && frame.Is(Command::DeviceStatus)) {
        if (const auto port = to_.info.GetDevicePort()) port->SetDeviceStatus(frame.data);
        used = true;
    }
    if (!to_.commands.Offer(frame, channel) && !used) to_.commands.KeepUnclaimed(frame);
    return false;
}

void Dispatcher::OnReceiving(bool receiving) {
    to_.commands.SetReceiving(receiving);
    to_.received.SetStopped(!receiving);
}

}  // namespace vyrdax
