// The thread that sends what is in the outbox. A frame that cannot be sent is not tried again. A device's
// thread then sends nothing more until the next open: what waited behind the lost frame would follow a cut
// stream or message. A monitor's frames stand each on its own, and the frames behind a lost one still go.
#pragma once

#include "platform/os/packet_capture.h"
#include "platform/threads/thread.h"
#include "transports/ethernet/capture/outbox.h"
#include "transports/ethernet/capture/sent_frames.h"
#include "transports/ethernet/capture/status_list.h"

namespace vyrdax {

class EthernetTransmitThread final : public OThread {
public:
    // `sent` is null unless this is a monitor's thread.
    EthernetTransmitThread(os::CaptureHandle& capture, Outbox& outbox, StatusList& status, SentFrames* sent)
        : OThread("cvyrEthernetPCAP::EthernetTransmitThread"),
          capture_(capture),
          outbox_(outbox),
          status_(status),
          sent_(sent) {
        outbox_.SetStopped(false);
    }

    ~EthernetTransmitThread() override {
        RequestStop();
        outbox_.SetStopped(true);
        Join();
    }

private:
    void Run() override {
        bool cut = false;
        for (auto batch = outbox_.TakeBatch(); !batch.empty(); batch = outbox_.TakeBatch()) {
            for (const OutgoingFrame& frame : batch) {
                if (cut) break;
                // Noted first, for the echo may be read before the send has returned.
                if (sent_) sent_->Add(frame);
                if (capture_.Send(frame.bytes)) continue;
                status_.RecordStatus(CaptureStatus::SendFailed);
                cut = sent_ == nullptr;
                // Each failure may take a while, and a close must not wait for them all.
                if (IsStopRequested()) return;
            }
        }
    }

    os::CaptureHandle& capture_;
    Outbox& outbox_;
    StatusList& status_;
    SentFrames* const sent_;
};

}  // namespace vyrdax
