// The capture object's lists of adapters.
#include <tuple>

#include "platform/os/system.h"
#include "transports/ethernet/ethernet_pcap.h"

namespace vyrdax {
namespace {

// The loop in ListAdapters counts from 1 to 10, and the call to ReadCaptureDevices after it makes
// the eleventh attempt.
constexpr int kListAttempts = 11;

std::optional<std::vector<os::NetworkAdapter>> ReadSystemAdapters() {
    auto adapters = os::ListNetworkAdapters();
    if (!adapters) os::WriteStandardError("Get_AdaptersAddresses() failed...\n");
    return adapters;
}

}  // namespace

// A missing library gives nothing and records no status; only a failed listing does.
std::optional<std::vector<os::CaptureDevice>> cvyrEthernetPCAP::ReadCaptureDevices() {
    if (!library_) return std::nullopt;
    auto devices = os::ListCaptureDevices();
    if (!devices) status_.RecordStatus(CaptureStatus::NoDeviceList);
    return devices;
}

// Without the system's list the records stay unmatched, and none can be opened.
void cvyrEthernetPCAP::BuildAdapterList(std::span<const os::CaptureDevice> devices) {
    // The assignment replaces the old records along with the handles they own. On an object that
    // holds adapters open for discovery, this closes them, and pointers into the old list become
    // invalid.
    adapters_ = JoinAdapterLists(devices, ReadSystemAdapters().value_or(std::vector<os::NetworkAdapter>{}));
}

std::optional<std::vector<cvyrEthernetPCAP::AdapterNames>> cvyrEthernetPCAP::ListAdapters() {
    std::optional<std::vector<os::CaptureDevice>> devices;
    for (int attempt = 1; library_ && !devices && attempt < kListAttempts; ++attempt) {
        devices = os::ListCaptureDevices();
    }
    if (!devices) devices = ReadCaptureDevices();  // only the last failure is recorded
    if (!devices) return std::nullopt;

    BuildAdapterList(*devices);
    std::vector<AdapterNames> names;
    for (const PcapAdapterRecord& adapter : adapters_) {
        // Records without a display name are left out: of five records with two unnamed, three
        // pairs are returned.
        if (!adapter.display_name.empty()) names.push_back({adapter.device.name, adapter.display_name});
    }
    return names;
}

std::optional<size_t> cvyrEthernetPCAP::CountAdapters() {
    const auto devices = ReadCaptureDevices();
    if (!devices) return std::nullopt;
    return devices->size();
}

std::optional<size_t> cvyrEthernetPCAP::GetAdapterName(size_t position, std::string& name) {
    // Called for its effects, the printing and the refilled friendly names. Its failure does not
    // keep the capture device from being named.
    RefreshAdapterFriendlyNames();
    const auto devices = ReadCaptureDevices();
    if (!devices) return std::nullopt;
    // A position past the end leaves `name` untouched, and the count is still returned. The list
    // is read anew on each call, so a position may mean another device next time.
    if (position < devices->size()) {
        const os::CaptureDevice& device = (*devices)[position];
        // A device "eth0" described as "Wired" becomes "eth0 : Wired".
        name = device.description.empty() ? device.name : device.name + " : " + device.description;
    }
    return devices->size();
}

bool cvyrEthernetPCAP::RefreshAdapterFriendlyNames() {
    const auto adapters = ReadSystemAdapters();
    // Returns before the clear, so a failed listing keeps the former names.
    if (!adapters) return false;
    friendly_names_.clear();
    for (const os::NetworkAdapter& adapter : *adapters) {
        PrintAdapterName(adapter);
        friendly_names_.push_back(adapter.name);
    }
    return true;
}

uint32_t cvyrEthernetPCAP::GetReceivedFrameCount(std::string_view display_name) {
    uint32_t count = 0;
    for (const PcapAdapterRecord& adapter : adapters_) {
        // The search runs to the end, so the last of several equal names decides. An unknown name
        // and an adapter without a handle both give 0.
        if (adapter.display_name == display_name)
            count = adapter.handle ? adapter.handle->ReceivedFrameCount() : 0;
    }
    return count;
}

// The records stay, without handles. FindDevices then asks none of them but still returns true, as
// the list is not empty.
void cvyrEthernetPCAP::CloseAllAdapters() {
    for (PcapAdapterRecord& adapter : adapters_) adapter.handle.reset();
}

// Releasing empties each pointer without running the handle's destructor, so a later
// CloseAllAdapters finds nothing to close.
void cvyrEthernetPCAP::ForgetAdapterHandles() {
    for (PcapAdapterRecord& adapter : adapters_) std::ignore = adapter.handle.release();
}

}  // namespace vyrdax
