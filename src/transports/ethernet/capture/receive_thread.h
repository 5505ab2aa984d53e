// The thread that moves an adapter's frames into the ring, and asks the device to pause when they pile up.
#pragma once

#include "platform/os/poll.h"
#include "platform/threads/thread.h"
#include "transports/ethernet/capture/frame_ring.h"
#include "transports/ethernet/capture/status_list.h"

namespace vyrdax {

class EthernetReceiveThread final : public OThread {
public:
    EthernetReceiveThread(os::CaptureHandle& capture, const MacBytes& adapter, FrameRing& ring,
                          StatusList& status);
    ~EthernetReceiveThread() override;

private:
    void Run() override;
    void Store(const os::CapturedFrame& frame);

    os::CaptureHandle& capture_;
    FrameRing& ring_;
    StatusList& status_;
    const Bytes pause_frame_;
    uint32_t frames_until_pause_ = 0;
    std::atomic<bool> stopping_ = false;
    os::Waker waker_;
};

}  // namespace vyrdax
