/*
 * Moves bytes between one pair of bulk pipes and the rest of the program. The reader thread keeps
 * up to 16 reads of 32 KiB queued and appends each finished one, oldest first, to the receive
 * queue. Writes start on their callers' threads from 128 slots, and finished ones are collected
 * when Write, IsTransmitReady or BytesInFlight is next called. The job mutex guards the write
 * side, while the reads belong to the reader thread and need no lock.
 */
#include "transports/usb/d3xx_pipe.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/os/file_descriptor.h"
#include "platform/os/system.h"
#include "platform/text/format.h"

namespace vyrdax {
namespace {

constexpr uint32_t kReadSize = 32 * 1024;
constexpr size_t kRingSize = 4 * 1024 * 1024;
constexpr size_t kMaxRingSize = 16 * 1024 * 1024;
constexpr Milliseconds kEventWait = 100ms;

// The descriptor stays the library's: Release takes it back out of the wrapper before the
// wrapper's destructor could close it.
void WaitForEvent(const d3xx::Overlapped& job) {
    os::FileDescriptor borrowed(job.event);
    borrowed.WaitReadable(kEventWait);
    borrowed.Release();
}

void ReportMode(bool t1s_mode) {
    os::WriteDebuggerOutput(Format("[Telvaro 3] I/D3xxUsbDevice: Run: Switching Mode to %s\n",
                                   t1s_mode ? "T1S SYMBOL TRAFFIC MODE" : "LEGACY PATH (HIGH THROUGHPUT)"));
}

}  // namespace

D3xxPipe::D3xxPipe(D3xxBridge& bridge, uint32_t pair, OEvent& has_data)
    : OThread("vyrdax d3xx"),
      bridge_(bridge),
      write_pipe_(d3xx::kFirstWritePipe + pair),
      read_pipe_(d3xx::kFirstReadPipe + pair),
      received_(kRingSize, kMaxRingSize, has_data) {}

D3xxPipe::~D3xxPipe() {
    // The stop request comes before the aborts, so that a reader whose wait the abort ends finds
    // it at its next check. The other way round it could queue new reads and block on them with no
    // abort to follow.
    RequestStop();
    bridge_.Call(&D3xxTable::abort_pipe, write_pipe_);
    bridge_.Call(&D3xxTable::abort_pipe, read_pipe_);
    Join();
    while (writes_.Count() != 0) writes_.ReleaseOldest(bridge_);
}

void D3xxPipe::Flush() {
    bridge_.Call(&D3xxTable::flush_pipe, read_pipe_);
    received_.Clear();
}

void D3xxPipe::Run() {
    if (bridge_.Call(&D3xxTable::set_stream_mode, false, false, read_pipe_, kReadSize) != d3xx::kOk) return;
    if (const d3xx::Status status = QueueReads(); status == d3xx::kPending) {
        ReadUntilStopped();
    } else {
        os::WriteDebuggerOutput(Format("D3xxUsbDevice::Pipe::Run Initial Read Failed: %u\n", status));
    }
    // Also needed when the first reads fail: some may have started before the one that did not,
    // and the library still points into their jobs.
    bridge_.Call(&D3xxTable::abort_pipe, read_pipe_);
    bridge_.Call(&D3xxTable::clear_stream_mode, false, false, read_pipe_);
    while (reads_.Count() != 0) reads_.ReleaseOldest(bridge_);
}

void D3xxPipe::ReadUntilStopped() {
    // Empty at first, so the first pass reports the mode even when it is false.
    std::optional<bool> reported_mode;
    while (!IsStopRequested()) {
        const bool t1s_mode = t1s_mode_;
        if (std::exchange(reported_mode, t1s_mode) != t1s_mode) ReportMode(t1s_mode);
        if (reads_.Count() != 0 && !CompleteOldestRead(t1s_mode)) return;

        const bool yields = t1s_mode && writer_waiting_;
        if (!yields && QueueReads() != d3xx::kPending) return;
        // With no read queued, the ring is full and there is nothing else to wait on.
        if (yields || reads_.Count() == 0) IsStopRequested(1ms);
    }
}

// Only as many as the ring can take in full. Gives kPending unless one failed to start.
d3xx::Status D3xxPipe::QueueReads() {
    const size_t room = received_.FreeSpace();
    // Counts the reads under way as if each will fill its buffer: with 3 queued, a fourth needs 4
    // * 32 KiB = 128 KiB free.
    while (!reads_.IsFull() && (reads_.Count() + 1) * kReadSize <= room) {
        Job& job = reads_.NextFree();
        job.buffer.resize(kReadSize);
        const auto status =
            bridge_.StartTransfer(&D3xxTable::start_read, read_pipe_, job.buffer, job.overlapped);
        // The job was not pushed, so its slot stays the next free one.
        if (status != d3xx::kPending) return status;
        reads_.Push();
    }
    return d3xx::kPending;
}

// False when the reader is to end. A read that is still under way stays the oldest.
bool D3xxPipe::CompleteOldestRead(bool t1s_mode) {
    Job& job = reads_.Oldest();
    uint32_t count = 0;
    // Blocks in the ordinary mode. In T1S mode it only asks, waits up to 100 ms for the event and
    // asks once more.
    d3xx::Status status = bridge_.AwaitResult(job.overlapped, count, !t1s_mode);
    if (t1s_mode && status == d3xx::kIncomplete) {
        WaitForEvent(job.overlapped);
        status = bridge_.AwaitResult(job.overlapped, count, false);
        if (status == d3xx::kIncomplete) return true;
    }

    if (status == d3xx::kOk) {
        received_.Append(ByteView(job.buffer).first(std::min(count, kReadSize)));
    } else if (status == d3xx::kTimedOut) {
        // Not the end of the reader: reads that this abort ends as kAborted are released below in
        // their turn, and new ones are queued.
        bridge_.Call(&D3xxTable::abort_pipe, read_pipe_);
    } else if (status != d3xx::kAborted) {
        return false;
    }
    reads_.ReleaseOldest(bridge_);
    return true;
}

bool D3xxPipe::Write(ByteView data) {
    const std::lock_guard lock(job_mutex_);
    // First, so that slots whose writes have finished count as free.
    ReapWrites();
    if (writes_.IsFull() || write_failed_) return false;
    Job& job = writes_.NextFree();
    try {
        job.buffer.assign(data.begin(), data.end());
    } catch (const std::bad_alloc&) {
        return false;
    }

    writer_waiting_ = t1s_mode_.load();
    const auto status =
        bridge_.StartTransfer(&D3xxTable::start_write, write_pipe_, job.buffer, job.overlapped);
    writer_waiting_ = false;
    // The slot stays free and write_failed_ unchanged, so a later call may try again.
    if (status != d3xx::kPending) return false;
    writes_.Push();
    bytes_in_flight_ += data.size();
    return true;
}

std::optional<bool> D3xxPipe::IsTransmitReady() {
    const std::lock_guard lock(job_mutex_);
    ReapWrites();
    if (write_failed_) return std::nullopt;
    return !writes_.IsFull();
}

uint32_t D3xxPipe::BytesInFlight() {
    const std::lock_guard lock(job_mutex_);
    ReapWrites();
    return bytes_in_flight_;
}

void D3xxPipe::ReapWrites() {
    // Stops at the oldest unfinished write, so one that finished behind it still counts as in
    // flight.
    while (writes_.Count() != 0) {
        Job& job = writes_.Oldest();
        uint32_t count = 0;
        const d3xx::Status status = bridge_.Call(&D3xxTable::get_result, &job.overlapped, &count, false);
        if (status == d3xx::kIncomplete) return;
        // Stays set once set. A short count is a failure too: 500 bytes sent of 512 leave a cut
        // frame.
        write_failed_ = write_failed_ || status != d3xx::kOk || count != job.buffer.size();
        // Takes off the size that Write added, not the count sent, so the sum returns to 0 even
        // after a short write.
        bytes_in_flight_ -= job.buffer.size();
        writes_.ReleaseOldest(bridge_);
    }
}

}  // namespace vyrdax
