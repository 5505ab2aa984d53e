// What has gone wrong in a capture object since it was opened. Any thread may use it.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace vyrdax {

enum class CaptureStatus : uint32_t {
    ListOverflowed = 1,
    FrameDropped = 2,
    SendFailed = 3,
    CaptureFailed = 4,
    NoDeviceList = 6,
    OpenFailed = 7,
    NoSuchAdapter = 10,
};

class StatusList {
public:
    static constexpr size_t kCapacity = 500;

    // A full list starts again with ListOverflowed alone.
    void RecordStatus(CaptureStatus status) {
        const std::lock_guard lock(mutex_);
        if (codes_.size() < kCapacity - 1) {
            codes_.push_back(status);
        } else {
            codes_ = {CaptureStatus::ListOverflowed};
        }
        // It outlasts an overflow, or a run of failed sends would make writes succeed again.
        if (status == CaptureStatus::SendFailed) send_failed_ = true;
    }

    std::vector<CaptureStatus> Take() {
        const std::lock_guard lock(mutex_);
        send_failed_ = false;
        return std::exchange(codes_, {});
    }

    size_t Count() const {
        const std::lock_guard lock(mutex_);
        return codes_.size();
    }

    bool HasSendFailure() const {
        const std::lock_guard lock(mutex_);
        return send_failed_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<CaptureStatus> codes_;
    bool send_failed_ = false;
};

}  // namespace vyrdax
