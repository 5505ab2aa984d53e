// Sending and capturing raw Ethernet frames through the system's libpcap, which is loaded at run time.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/os/file_descriptor.h"

struct pcap;

namespace vyrdax::os {

// The first reference loads the library and the last frees it. A load that fails takes no reference.
bool LoadPCAP();
void FreePCAP();
bool IsPcapLoaded();

class PcapReference {
public:
    PcapReference() = default;
    PcapReference(const PcapReference&) = delete;
    PcapReference& operator=(const PcapReference&) = delete;
    ~PcapReference() {
        if (taken_) FreePCAP();
    }

    explicit operator bool() const { return taken_; }

private:
    const bool taken_ = LoadPCAP();
};

struct CaptureDevice {
    std::string name;
    std::string description;
};

// Not all of them are network adapters. Nothing when the library is missing or fails.
std::optional<std::vector<CaptureDevice>> ListCaptureDevices();

struct CaptureOptions {
    size_t snapshot_length;  // longer frames are cut
    size_t buffer_size;      // the kernel sets all of it aside at once
    bool incoming_only = false;
};

struct CapturedFrame {
    ByteView bytes;
    std::chrono::microseconds time;  // Unix time
};

// One adapter in promiscuous mode, whose frames are delivered as they arrive. It never captures the frames
// that it sends itself. Any thread may send while one receives.
class CaptureHandle {
public:
    enum class Outcome { Frame, Empty, Failed };
    enum class FilterOutcome { Installed, NotCompiled, NotInstalled };

    // Null without the library, the adapter or the right to capture.
    static std::unique_ptr<CaptureHandle> Open(const std::string& name, const CaptureOptions& options);
    ~CaptureHandle();

    FilterOutcome SetFilter(const std::string& expression);
    // The library's text for the latest failure.
    std::string ErrorText();
    // True when the handle is in that mode afterwards. It starts non-blocking, for a blocking read can
    // outlast any time-out: poll the descriptor instead.
    bool SetNonBlocking(bool on);
    const FileDescriptor& Descriptor() const { return descriptor_; }

    // The frame's bytes stay valid until the next call.
    Outcome Next(CapturedFrame& frame);
    // Waits a moment for an adapter whose queue is full.
    bool Send(ByteView frame);
    uint32_t ReceivedFrameCount();

    // Since the handle was opened, counting on from 2^32 - 1 to 0: the frames that the system had for it, and
    // those of them that it dropped for want of room in the buffer.
    struct Counts {
        uint32_t received = 0;
        uint32_t dropped = 0;
    };
    // Nothing when the library cannot tell.
    std::optional<Counts> GetCounts();

private:
    CaptureHandle() = default;

    bool Activate(const CaptureOptions& options);
    // 0, or the system's error code.
    int SendOnce(ByteView frame);

    const PcapReference library_;
    FileDescriptor descriptor_;
    std::mutex mutex_;  // the library does not guard a handle
    pcap* handle_ = nullptr;
};

}  // namespace vyrdax::os
