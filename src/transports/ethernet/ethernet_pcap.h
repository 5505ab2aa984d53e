// The packet-capture object. It serves one of three uses: the byte stream of one device, a plain monitor of
// one adapter, or the search for devices on all adapters. docs/transports.md describes them.
//
// While it is open one thread may read, another write and a third purge. The rest is for its owner alone.
#pragma once

#include <vyrdax/device.h>
#include <vyrdax/message.h>

#include "catalogue/device_types.h"
#include "catalogue/networks.h"
#include "transports/ethernet/capture/adapter_list.h"
#include "transports/ethernet/capture/receive_thread.h"
#include "transports/ethernet/capture/transmit_thread.h"
#include "transports/ethernet/ethernet_discovery.h"
#include "transports/ethernet/frames/long_frame_joiner.h"
#include "transports/ethernet/frames/message_joiner.h"

namespace vyrdax {

class cvyrEthernetPCAP {
public:
    // For discovery it opens every adapter, and keeps those to its end.
    explicit cvyrEthernetPCAP(bool discovery = false);
    ~cvyrEthernetPCAP() { CloseDevice(); }

    // Opening and closing. An object without a device type opens as a monitor.

    void SetDeviceType(DeviceType type) { device_type_ = type; }
    void SetDeviceTypeAndMode(DeviceType type, PayloadPrefix prefix);
    // With a device's address, only that device's frames are captured.
    bool OpenAdapterByIndex(uint32_t interface_index, const std::optional<MacBytes>& device);
    bool OpenDevice(std::string_view display_name);
    // Sends what it still can for a moment, and discards the rest. False only without the library.
    bool CloseDevice();
    bool RestartThreads();
    void StopThreads();

    // A device's byte stream.

    OEvent& ReceiveEvent() { return ring_.Arrived(); }
    size_t GetQueuedFrameCount() const { return ring_.Count(); }
    // Whole messages only. Nothing without the library.
    std::optional<size_t> ReadDeviceBytes(MutableByteView buffer);
    void PurgeReceive();
    // False for a type that has no raw-Ethernet link, and once a send has failed: the transmit thread then
    // sends nothing more until the next open.
    bool WriteDeviceBytes(ByteView data);
    // One message of at most 2,980 bytes. False also once a send has failed, although it is still queued.
    bool WriteFrameQueue(ByteView message);
    std::optional<Bytes> TakeByteStreamFrame() { return outbox_.TakeByteStreamFrame(); }
    // Writes go on being taken beyond the room, but a writer that waits for it keeps the host's queue
    // bounded. A device holds its traffic back with a pause request.
    bool HasTransmitRoom() const { return outbox_.HasRoom(); }
    // Those that wait to be handed to the adapter.
    size_t GetTransmitQueueBytes() const { return outbox_.Waiting(); }

    // Failures.

    size_t GetStatusCount() const { return status_.Count(); }
    std::vector<CaptureStatus> TakeStatusCodes() { return status_.Take(); }
    bool HasSendFailure() const { return status_.HasSendFailure(); }

    // The monitor (ethernet_pcap_monitor.cpp).

    // Fills as many records as there are frames and room for. Their extra data is valid until the next call.
    // Nothing without the library.
    std::optional<size_t> GetMessages(std::span<DaxMessage> records, NetworkId network);
    // Sends the extra data of each record as it stands, and returns how many had any.
    size_t TxMessages(std::span<const DaxMessage> records);
    void ResetTimeBase() { time_base_.StartClock(); }

    // Discovery (ethernet_discovery.cpp).

    void SetDiscoveryFilter(const DiscoveryFilter& filter) { discovery_filter_ = filter; }
    // Appends the devices that answer within 100 ms, until there are `capacity` records. False without the
    // library or any adapter.
    bool FindDevices(std::vector<DaxDevice>& records, size_t capacity);

    // The adapters (ethernet_pcap_adapters.cpp). Each gives nothing when the library cannot list them.

    struct AdapterNames {
        std::string capture_name;
        std::string display_name;
    };
    std::optional<std::vector<AdapterNames>> ListAdapters();
    std::optional<size_t> CountAdapters();
    // Names the capture device at `position`, if there is one, and returns how many there are.
    std::optional<size_t> GetAdapterName(size_t position, std::string& name);
    // Also prints them.
    bool RefreshAdapterFriendlyNames();
    const std::vector<std::string>& GetAdapterFriendlyNames() const { return friendly_names_; }
    // These three concern the adapters that discovery holds open.
    uint32_t GetReceivedFrameCount(std::string_view display_name);
    void CloseAllAdapters();
    // Lets go of them unclosed, as a forked child must.
    void ForgetAdapterHandles();

private:
    std::optional<std::vector<os::CaptureDevice>> ReadCaptureDevices();
    void BuildAdapterList(std::span<const os::CaptureDevice> devices);
    void OpenAllAdapters();

    template <typename Field, typename Value>
    bool OpenAdapterWith(Field PcapAdapterRecord::*field, const Value& wanted);
    bool OpenHandles(const PcapAdapterRecord& adapter);
    void InstallFilter();
    void PrepareHeaderTemplate() { outbox_.SetAddresses(device_mac_.value_or(MacBytes{}), adapter_mac_); }

    DaxMessage FrameToMessage(Bytes frame, const CapturedFrameSlot& slot, NetworkId network);
    std::optional<DaxMessage> TakeMonitorFrame(const CapturedFrameSlot& slot, NetworkId network);

    const os::PcapReference library_;
    const os::NetworkLibraries network_libraries_;
    StatusList status_;
    std::vector<PcapAdapterRecord> adapters_;
    std::vector<std::string> friendly_names_;
    DiscoveryFilter discovery_filter_;

    std::optional<DeviceType> device_type_;
    PayloadPrefix prefix_ = PayloadPrefix::None;
    std::optional<MacBytes> device_mac_;
    MacBytes adapter_mac_{};
    std::unique_ptr<os::CaptureHandle> handle_;
    // A handle never captures its own frames, and a monitor is to see what it sends.
    std::unique_ptr<os::CaptureHandle> monitor_sender_;

    FrameRing ring_;
    Outbox outbox_;
    SentFrames sent_frames_;
    cvyrSysTime time_base_;

    std::mutex read_mutex_;  // guards these three; taken before the ring's lock
    MessageJoiner messages_;
    LongFrameJoiner long_frames_;
    std::vector<Bytes> extra_data_;

    std::optional<EthernetTransmitThread> transmit_thread_;
    std::optional<EthernetReceiveThread> receive_thread_;
};

}  // namespace vyrdax
