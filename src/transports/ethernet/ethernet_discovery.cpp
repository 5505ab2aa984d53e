#include "transports/ethernet/ethernet_discovery.h"

#include <algorithm>

#include "platform/no_destructor.h"
#include "platform/threads/fork_hooks.h"
#include "transports/ethernet/ethernet_pcap.h"
#include "transports/ethernet/frames/discovery_frames.h"

namespace vyrdax {
namespace {

using Outcome = os::CaptureHandle::Outcome;

constexpr size_t kMaxAnswers = 32;
constexpr auto kListeningTime = 100ms;
constexpr size_t kMaxStaleFrames = 0x100000;
constexpr size_t kFramesPerPass = 5;
constexpr size_t kFramesInLastPass = 1000;

// Every adapter keeps its buffer until the library is unloaded. With the filter, and only the start of each
// frame kept, this one holds some 20,000.
constexpr os::CaptureOptions kListen{.snapshot_length = 128, .buffer_size = 4 << 20, .incoming_only = true};

std::unique_ptr<cvyrEthernetPCAP>& TheDiscoveryObject() {
    static NoDestructor<std::unique_ptr<cvyrEthernetPCAP>> object;
    return *object;
}

// Kept where a leak checker sees it.
constinit cvyrEthernetPCAP* parents_object = nullptr;

// Used under the search lock only, which a fork does not wait for. A child lets go of the object unclosed:
// its adapters are still the parent's, and each would take answers that belong to the other's searches.
const ForkRegistration kFork(ForkStage::DiscoveryAdapters,
                             {
                                 .prepare = [] { TheDiscoveryObject(); },
                                 .child = [] { parents_object = TheDiscoveryObject().release(); },
                             });

// Hands over at most `limit` waiting frames. False when the adapter has failed.
template <typename Take>
bool ReadFrames(os::CaptureHandle& capture, size_t limit, Take&& take) {
    os::CapturedFrame frame{};
    for (size_t i = 0; i < limit; ++i) {
        const Outcome outcome = capture.Next(frame);
        if (outcome != Outcome::Frame) return outcome == Outcome::Empty;
        take(frame.bytes);
    }
    return true;
}

// One search's listening, and the records that come of it.
struct Search {
    const DiscoveryFilter& filter;
    std::vector<DaxDevice>& records;
    size_t capacity;
    std::vector<const PcapAdapterRecord*> adapters;

    void Ask(const PcapAdapterRecord& adapter) {
        os::CaptureHandle& capture = *adapter.handle;
        ReadFrames(capture, kMaxStaleFrames, [](ByteView) {});
        if (capture.Send(BuildIdentifyRequest())) capture.Send(BuildSerialNumberRequest(adapter.mac));
        adapters.push_back(&adapter);
    }

    void Listen() {
        const Deadline deadline(kListeningTime);
        while (!adapters.empty() && !deadline.Expired()) {
            std::vector<os::PollEntry> entries;
            entries.reserve(adapters.size());
            for (const PcapAdapterRecord* adapter : adapters)
                entries.push_back({&adapter->handle->Descriptor()});
            os::Poll(entries, deadline.Remaining());
            Pass(kFramesPerPass);
        }
        // Answers that came in time count even when this thread was kept from reading them.
        Pass(kFramesInLastPass);
    }

    void Pass(size_t limit) {
        std::erase_if(adapters, [&](const PcapAdapterRecord* adapter) {
            return !ReadFrames(*adapter->handle, limit, [&](ByteView frame) { Take(frame, *adapter); });
        });
    }

    void Take(ByteView frame, const PcapAdapterRecord& adapter) {
        const auto reply = ParseDiscoveryReply(frame);
        if (!reply || records.size() >= capacity) return;
        if (reply->serial_number < filter.lowest_serial || reply->serial_number > filter.highest_serial)
            return;

        DaxDevice record{.deviceType = ToCode(filter.type),
                         .portHandle = adapter.interface_index,
                         .serialNumber = reply->serial_number,
                         .clientLimit = 1,
                         .flags = DAX_DEVICE_HELD_BY_SERIAL,
                         .networkAttached = 1};
        CopyBytes(reply->device, record.macAddress);
        if (!IsSameDeviceListed(record, records)) records.push_back(record);
    }
};

}  // namespace

void cvyrEthernetPCAP::OpenAllAdapters() {
    const auto devices = ReadCaptureDevices();
    if (!devices) return;
    BuildAdapterList(*devices);
    for (PcapAdapterRecord& adapter : adapters_) {
        // What has no MAC address is no Ethernet: loopback, tunnels, and the library's taps of USB or D-Bus.
        if (adapter.excluded || adapter.mac == MacBytes{}) continue;
        adapter.handle = os::CaptureHandle::Open(adapter.device.name, kListen);
        if (adapter.handle) adapter.handle->SetFilter("ether proto 0xcab2");
    }
}

bool cvyrEthernetPCAP::FindDevices(std::vector<DaxDevice>& records, size_t capacity) {
    if (adapters_.empty()) return false;
    Search search{discovery_filter_, records, capacity};
    for (const PcapAdapterRecord& adapter : adapters_) {
        if (adapter.handle) search.Ask(adapter);
    }
    search.Listen();
    return true;
}

bool IsSameDeviceListed(const DaxDevice& record, const std::vector<DaxDevice>& records) {
    return std::ranges::any_of(records, [&](const DaxDevice& known) {
        return known.deviceType == record.deviceType && known.serialNumber == record.serialNumber;
    });
}

cvyrEthernetPCAP& GetDiscoveryEthernetPCAP() {
    auto& object = TheDiscoveryObject();
    if (!object) object = std::make_unique<cvyrEthernetPCAP>(true);
    return *object;
}

void DestroyDiscoveryEthernetPCAP() {
    TheDiscoveryObject().reset();
}

std::vector<DaxDevice> DiscoverOnEthernet(const DiscoveryFilter& filter) {
    cvyrEthernetPCAP& discovery = GetDiscoveryEthernetPCAP();
    discovery.SetDiscoveryFilter(filter);
    std::vector<DaxDevice> records;
    discovery.FindDevices(records, kMaxAnswers);
    return records;
}

}  // namespace vyrdax
