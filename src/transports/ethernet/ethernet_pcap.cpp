// The capture object's opening and closing, and a device's byte stream.
#include "transports/ethernet/ethernet_pcap.h"

#include <algorithm>

#include "ethernet/address/address_text.h"
#include "platform/log/api_log.h"

namespace vyrdax {
namespace {

constexpr os::CaptureOptions kCapture{.snapshot_length = kMaxStoredFrameSize, .buffer_size = 32 << 20};
// For a handle that only sends: a small buffer, which nobody empties.
constexpr os::CaptureOptions kSendOnly{.snapshot_length = 64, .buffer_size = 64 << 10};
constexpr auto kDrainLimit = 1000ms;

using enum DeviceType;
// These take one stream, which may be cut anywhere, and can ask for a pause.
constexpr DeviceType kByteStreamTypes[] = {Talmo2, Pellmark4_2EL, Pellmark4_IND, ZebWBMS};
// These take each write as a message of its own.
constexpr DeviceType kFrameQueueTypes[] = {
    ZebTarn2,      Talmo3,        ZebBrunnel,  Mendo2,     ZebA2B,      ZebOrla2,     ZebTarn3, ZebFaywick2,
    Talmo3FlexRay, DravikConnect, ZebFaywick3, ZebTarnT1S, ZebBrunnel2, Talmo3T1sLin, ZebOrla,  ZebVenn2};

// A missing type is looked up as Unknown, which neither table holds, so WriteDeviceBytes refuses a
// monitor's data.
bool IsAmong(std::span<const DeviceType> types, std::optional<DeviceType> type) {
    return std::ranges::find(types, type.value_or(Unknown)) != types.end();
}

}  // namespace

cvyrEthernetPCAP::cvyrEthernetPCAP(bool discovery) {
    PcTimeBase::Get(-1ms);
    if (discovery) OpenAllAdapters();
}

void cvyrEthernetPCAP::SetDeviceTypeAndMode(DeviceType type, PayloadPrefix prefix) {
    SetDeviceType(type);
    prefix_ = prefix;
}

// Shared by the opening by index and by display name: the member pointer says which field of the
// records to compare. Whatever was open is closed first, and a failure at any step leaves the
// object closed.
template <typename Field, typename Value>
bool cvyrEthernetPCAP::OpenAdapterWith(Field PcapAdapterRecord::*field, const Value& wanted) {
    if (!CloseDevice()) return false;
    // Emptied after the close, which may itself record a failed send. A failure left over from the
    // last session would make the new one refuse its writes.
    status_.Take();
    ResetTimeBase();
    const auto devices = ReadCaptureDevices();
    if (!devices) return false;
    BuildAdapterList(*devices);

    // Records without an interface index are passed over even when the wanted field matches.
    const auto adapter = std::ranges::find_if(adapters_, [&](const PcapAdapterRecord& record) {
        return record.interface_index != PcapAdapterRecord::kNoIndex && record.*field == wanted;
    });
    if (adapter == adapters_.end() || adapter->excluded) {
        status_.RecordStatus(CaptureStatus::NoSuchAdapter);
        return false;
    }
    // The threads use the ring and the handles, so they start last. The first step to fail skips
    // the others, and the CloseDevice below undoes those that succeeded. It leaves the status
    // codes alone, so the caller can still take the reason.
    if (ring_.Allocate() && OpenHandles(*adapter) && RestartThreads()) return true;
    CloseDevice();
    return false;
}

// A call without an address keeps the one from an earlier call.
bool cvyrEthernetPCAP::OpenAdapterByIndex(uint32_t interface_index, const std::optional<MacBytes>& device) {
    if (device) device_mac_ = device;
    return OpenAdapterWith(&PcapAdapterRecord::interface_index, interface_index);
}

bool cvyrEthernetPCAP::OpenDevice(std::string_view display_name) {
    return OpenAdapterWith(&PcapAdapterRecord::display_name, display_name);
}

// A monitor needs both handles. If just one opens, it stays in its member until the caller's
// CloseDevice.
bool cvyrEthernetPCAP::OpenHandles(const PcapAdapterRecord& adapter) {
    const bool monitor = !device_type_;
    handle_ = os::CaptureHandle::Open(adapter.device.name, kCapture);
    if (monitor) monitor_sender_ = os::CaptureHandle::Open(adapter.device.name, kSendOnly);
    if (!handle_ || (monitor && !monitor_sender_)) {
        status_.RecordStatus(CaptureStatus::OpenFailed);
        return false;
    }
    if (device_mac_) InstallFilter();
    adapter_mac_ = adapter.mac;
    // Reads adapter_mac_, so it has to follow the assignment above.
    PrepareHeaderTemplate();
    return true;
}

// The filter only saves work: the reader makes the same tests.
void cvyrEthernetPCAP::InstallFilter() {
    using Outcome = os::CaptureHandle::FilterOutcome;
    // A filter that cannot be installed is logged and does not fail the open.
    const Outcome outcome =
        handle_->SetFilter("ether proto 0xcab2 && ether src " + MacBytesToText(*device_mac_));
    if (outcome == Outcome::Installed) return;
    const std::string step = outcome == Outcome::NotCompiled ? "pcapcompile" : "pcapsetfilter";
    ApiLog("cvyrEthernetPCAP::OpenDevice", LogKind::Message, step + " failed");
    ApiLog("cvyrEthernetPCAP::" + step + " error string ", LogKind::Message, handle_->ErrorText());
}

// The last argument of the transmit thread sets what a lost frame does: with the list of sent
// frames it goes on to the next one, with null it sends nothing more. A restart does not clear a
// recorded send failure. If a thread fails to start, both objects remain until StopThreads or
// CloseDevice.
bool cvyrEthernetPCAP::RestartThreads() {
    StopThreads();
    if (!handle_) return false;
    if (monitor_sender_) {
        transmit_thread_.emplace(*monitor_sender_, outbox_, status_, &sent_frames_);
    } else {
        transmit_thread_.emplace(*handle_, outbox_, status_, nullptr);
    }
    receive_thread_.emplace(*handle_, adapter_mac_, ring_, status_);
    return transmit_thread_->Start(ThreadPriority::TimeCritical) &&
           receive_thread_->Start(ThreadPriority::TimeCritical);
}

// The threads hold references to the handles, so this must come before those are reset. The
// transmit thread's destructor stops the outbox and joins.
void cvyrEthernetPCAP::StopThreads() {
    receive_thread_.reset();
    transmit_thread_.reset();
}

// Also runs on an object that was never opened, from OpenAdapterWith and from the destructor. The
// outbox is drained while the transmit thread still lives, for without it nothing would empty the
// queue.
bool cvyrEthernetPCAP::CloseDevice() {
    // The last thing that a host writes is what tells the device that it is leaving.
    if (transmit_thread_) outbox_.Drain(Deadline(kDrainLimit).Remaining());
    StopThreads();
    monitor_sender_.reset();
    handle_.reset();
    outbox_.Clear();
    sent_frames_.Clear();
    PurgeReceive();

    // Locked only now, because PurgeReceive takes the same mutex, which is not recursive; holding
    // it across that call would deadlock.
    const std::lock_guard lock(read_mutex_);
    long_frames_ = {};
    return static_cast<bool>(library_);
}

std::optional<size_t> cvyrEthernetPCAP::ReadDeviceBytes(MutableByteView buffer) {
    if (!library_) return std::nullopt;
    const std::lock_guard lock(read_mutex_);
    const MacBytes device = device_mac_.value_or(MacBytes{});
    std::optional<bool> pause;
    size_t length = 0;
    ring_.Consume([&](const CapturedFrameSlot& slot) {
        const auto frame = ParseDeviceFrame(slot.Frame());
        if (!frame || frame->header.ether_type != kEtherTypeToHost || frame->header.source != device)
            return true;
        // The last frame from the device decides. If three frames carry the request, the request
        // and then none, the outbox is told once, after the walk, that there is no pause. When no
        // frame matched, its state stays as it was.
        pause = (frame->header.flags & DeviceEthernetFrameHeader::kPauseRequest) != 0;
        // Each delivery goes behind the one before: after 100 bytes, the next 40 are written at
        // offset 100 and the length becomes 140.
        const auto delivered = messages_.Add(*frame, buffer.subspan(length), prefix_);
        length += delivered.value_or(0);
        return delivered.has_value();
    });
    if (pause) outbox_.SetPaused(*pause);
    return length;
}

// Both are emptied under one lock, so that a reader cannot join the start of a purged message to
// frames that came later.
void cvyrEthernetPCAP::PurgeReceive() {
    const std::lock_guard lock(read_mutex_);
    ring_.Clear();
    messages_.Clear();
}

bool cvyrEthernetPCAP::WriteDeviceBytes(ByteView data) {
    // After a failed send the transmit thread sends nothing more.
    if (HasSendFailure()) return false;
    // The failure is tested again after queuing, since the transmit thread may have given up in
    // the meantime and the new bytes would then never leave.
    if (IsAmong(kByteStreamTypes, device_type_)) return outbox_.AddBytes(data) && !HasSendFailure();
    return IsAmong(kFrameQueueTypes, device_type_) && WriteFrameQueue(data);
}

bool cvyrEthernetPCAP::WriteFrameQueue(ByteView message) {
    return outbox_.AddMessage(message) && !HasSendFailure();
}

}  // namespace vyrdax
