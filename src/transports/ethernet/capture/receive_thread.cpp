#include "transports/ethernet/capture/receive_thread.h"

namespace vyrdax {
namespace {

constexpr size_t kPauseThreshold = 100;
constexpr uint32_t kFramesPerPause = 10;
// An adapter that is removed while it is down does not wake a poll; only a read finds it gone.
constexpr auto kLongestWait = 100ms;

}  // namespace

EthernetReceiveThread::EthernetReceiveThread(os::CaptureHandle& capture, const MacBytes& adapter,
                                             FrameRing& ring, StatusList& status)
    : OThread("cvyrEthernetPCAP::EthernetReceiveThread"),
      capture_(capture),
      ring_(ring),
      status_(status),
      pause_frame_(BuildPauseFrame(adapter)) {}

EthernetReceiveThread::~EthernetReceiveThread() {
    stopping_ = true;
    waker_.Wake();
    Join();
}

void EthernetReceiveThread::Run() {
    using Outcome = os::CaptureHandle::Outcome;
    os::PollEntry adapter{&capture_.Descriptor()};
    while (!stopping_) {
        os::CapturedFrame frame{};
        const Outcome outcome = capture_.Next(frame);
        if (outcome == Outcome::Frame) {
            Store(frame);
        } else if (outcome == Outcome::Failed || !os::Poll({&adapter, 1}, kLongestWait, &waker_)) {
            return status_.RecordStatus(CaptureStatus::CaptureFailed);
        }
    }
}

void EthernetReceiveThread::Store(const os::CapturedFrame& frame) {
    const size_t waiting = ring_.Add(frame);
    if (waiting == FrameRing::kCapacity) status_.RecordStatus(CaptureStatus::FrameDropped);

    if (waiting > kPauseThreshold && frames_until_pause_ == 0) {
        if (!capture_.Send(pause_frame_)) status_.RecordStatus(CaptureStatus::SendFailed);
        frames_until_pause_ = kFramesPerPause;
    }
    if (frames_until_pause_ > 0) --frames_until_pause_;
}

}  // namespace vyrdax
