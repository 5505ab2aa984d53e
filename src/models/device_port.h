// DevicePort describes one device: what its model can do, and what the driver has learned from it.
//
// The fixed answers come from the model's row (model.h). A subclass exists only where a model behaves
// differently (ports/). Any thread may call any operation: the learned facts are guarded and leave the port
// as copies.
#pragma once

#include <vyrdax/device.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/chips.h"
#include "catalogue/device_types.h"
#include "firmware/images/image_table.h"
#include "messages/bitfield_helper.h"
#include "models/capabilities.h"
#include "models/device_reports.h"
#include "platform/bytes.h"
#include "transports/transport.h"

namespace vyrdax {

class IDravik3GApplicationBootloader;
struct BootloaderContext;
struct BootloaderPlan;
struct Model;
struct StatusLayout;

// The generation of every model that is attached directly. The driver connects to no other.
inline constexpr int32_t kDirectGeneration = 3;
inline constexpr int32_t kCanNodeGeneration = -1;

inline constexpr uint32_t kNoMacsecPort = 0xFFFFFFFF;

struct OnlineCapability {
    bool can_go_online = true;
    std::string_view text;  // what to tell the user when it cannot; a constant
};

// From a firmware variant to its description or, for the wBMS, its image file name.
using VariantMap = std::map<uint32_t, std::string>;

class DevicePort {
public:
    DevicePort(const Model& model, const DaxDevice& record);
    DevicePort(const DevicePort&) = delete;
    DevicePort& operator=(const DevicePort&) = delete;
    virtual ~DevicePort();

    // Identity: the record is the one that the port was made from, and never changes.

    const Model& GetModel() const { return model_; }
    const DaxDevice& GetDeviceRecord() const { return record_; }
    DeviceType GetDeviceType() const { return DeviceType{record_.deviceType}; }
    uint32_t GetSerialNumber() const { return record_.serialNumber; }
    int32_t GetGeneration() const;
    // Selects the key of the authenticity handshake.
    uint32_t GetModelId() const;
    std::string GetProductName(bool omit_serial = false) const;
    std::string GetConnectionName() const;
    std::string GetAddressName() const;
    // Whether the device is reached over TCP, at this address and port.
    bool IsNetworkAttached() const;
    std::string GetIpAddressText() const;
    std::string GetTcpPortText() const;

    // What the driver does at connect.

    bool SupportsSlaveVersionRequest() const { return Has(capability::kSlaveVersionRequest); }  // 0xA9
    bool SupportsStatusRequest() const { return Has(capability::kStatusRequest); }              // 0xBC
    bool UsesExtendedSettingsRead() const { return Has(capability::kExtendedSettingsRead); }    // 0xC7
    bool SendsHostVersion() const { return Has(capability::kHostVersion); }                     // 0xC8
    bool GetCapabilityFlag10() const { return Has(capability::kFlag10); }                       // 0xDE
    bool SupportsImei() const { return Has(capability::kImei); }                                // 0xE3
    bool SupportsMacAddressList() const { return Has(capability::kMacAddressList); }            // 0xF0, 64

    // Other capabilities. Some follow from the chips that a device reports, so ask for its versions first.

    bool SupportsRtc() const { return Has(capability::kRtc); }
    bool SupportsBusVoltageMonitor() const { return Has(capability::kBusVoltageMonitor); }
    bool SupportsWbmsVersion() const { return Has(capability::kWbmsVersion); }
    bool SupportsTcpConnection() const { return Has(capability::kTcpConnection); }
    // The low 63 bits of each hardware time stamp are to be multiplied by 2/5.
    bool ScalesTimestamps() const { return Has(capability::kScalesTimestamps); }
    bool HasFlexRay() const { return Has(capability::kFlexRay); }
    bool GetCapabilityFlag30() const { return Has(capability::kFlag30); }
    bool GetCapabilityFlag31() const { return Has(capability::kFlag31); }
    // The device's clock is not compared with the PC's.
    bool GetCapabilityFlag32() const { return Has(capability::kFlag32); }
    bool GetCapabilityFlag33() const { return Has(capability::kFlag33); }
    bool GetCapabilityFlag36() const { return Has(capability::kFlag36); }
    bool GetCapabilityFlag48() const { return Has(capability::kFlag48); }
    bool GetCapabilityFlag51() const { return Has(capability::kFlag51); }
    bool GetCapabilityFlag63() const { return Has(capability::kFlag63); }
    // The extended commands of family 0x35 are available.
    bool GetCapabilityFlag76() const { return Has(capability::kFlag76); }
    virtual Capabilities GetCapabilities() const;
    virtual uint32_t GetCapabilityValue6() const;
    std::array<uint32_t, 3> GetTripleSetting() const;
    virtual OnlineCapability GetOnlineCapability() const;
    // The storage locations from which a script can be started.
    std::span<const uint32_t> GetScriptLocations() const;

    // Networks. A `network_id` is that of the C interface.

    static bool IsCanNetwork(uint32_t network_id);
    // In Hz; 0 for a network that is no CAN network.
    virtual uint32_t GetCanClockFrequency(uint32_t network_id) const;
    // Device network indices, fixed by the first call. An empty set restricts nothing.
    const std::set<uint32_t>& GetSupportedNetworks() const;
    virtual uint32_t GetFlexRayControllerCount() const { return 0; }
    uint32_t GetMacsecPortIndex(uint32_t network_id) const;
    uint32_t GetPhyCount() const;
    std::vector<std::string_view> GetPhyDescriptions() const;
    // In bytes; 0 for a PHY that takes no image.
    uint32_t GetPhyFirmwareMaxSize(uint8_t phy_index) const;

    // Versions. Store the component versions first: the blocks are parsed once, until ClearVersionInfo.

    void SetFirmwareVersion(uint8_t major, uint8_t minor);
    void SetHardwareVersion(uint8_t major, uint8_t minor);
    // major << 8 | minor; 0xFFFF until set.
    uint16_t GetHardwareVersion() const;
    // The list that the device sent, from which a model may learn more.
    virtual void SetComponentVersions(std::span<const ChipVersionEntry> entries);
    // A list that the device did not send, such as one kept over a refresh that got none: stored alone.
    void KeepComponentVersions(std::span<const ChipVersionEntry> entries);
    std::vector<ChipVersionEntry> GetComponentVersionList() const;
    // Parsing may clear the flags of a module record that names no chip.
    std::vector<ChipVersion> GetChipVersions(const VersionBlock& versions, ExtendedVersionBlock& extended);
    ChipVersionMap GetChipVersionMap(const VersionBlock& versions, ExtendedVersionBlock& extended);
    void ClearVersionInfo();

    // Status. A report that is too short for the model changes nothing.

    void SetDeviceStatus(ByteView report);
    bool HasDeviceStatus() const;
    // Copies up to kDeviceStatusSize bytes and returns their count; nothing before the first report.
    std::optional<size_t> GetDeviceStatus(MutableByteView out) const;
    bool IsBackupPowerReady() const;
    bool IsBackupPowerEnabled() const;
    bool GetStatusFlag2() const;
    bool GetStatusFlag3() const;
    void SetNetworkStatus(const NetworkStatusEntry& entry);
    // All zero for a network without an entry.
    NetworkStatusEntry GetNetworkStatus(uint32_t network_id) const;
    bool GetNetworkStatusByte2(uint32_t network_id) const { return GetNetworkStatus(network_id).byte2 != 0; }
    bool GetNetworkStatusByte3(uint32_t network_id) const { return GetNetworkStatus(network_id).byte3 != 0; }
    uint8_t GetNetworkStatusByte4(uint32_t network_id) const { return GetNetworkStatus(network_id).byte4; }
    uint8_t GetNetworkStatusByte5(uint32_t network_id) const { return GetNetworkStatus(network_id).byte5; }

    void SetImei(uint64_t imei);
    uint64_t GetImei() const;
    void SetFeatureBits(std::span<const uint32_t> words);
    bool HasFeatureBits() const;
    bool IsFeatureSupported(uint16_t bit) const;

    // Firmware.

    std::span<const ChipId> GetFirmwareChipIds() const;
    // Looks up the image that the library holds for each firmware chip, in ascending chip id.
    void LoadChipImageVersions();
    std::vector<ChipVersionEntry> GetChipImageVersions() const;
    // Parsing the versions overwrites the variant with the one that the device runs.
    void SetFirmwareVariant(uint32_t variant);
    uint32_t GetFirmwareVariant() const;
    // The chip whose image depends on the variant; 0 for none.
    virtual ChipId GetVariantInfo() const { return 0; }
    virtual VariantMap GetVariantMap() const { return {}; }
    bool IsVariantAvailable(uint32_t variant) const { return GetVariantMap().contains(variant); }

    // The application bootloader over the model's own images, or over the caller's. Null when the images
    // do not allow one. It borrows the port and everything in the context (model_bootloader.h).
    std::unique_ptr<IDravik3GApplicationBootloader> CreateApplicationBootloader(
        std::string_view image_folder, const BootloaderContext& context);
    std::unique_ptr<IDravik3GApplicationBootloader> NewApplicationBootloader(
        const ChipImagePaths& paths, const BootloaderContext& context);
    // What those two would make.
    virtual BootloaderPlan PlanBootloader(std::string_view image_folder) const;
    // The images of the plan that depend on the device rather than on the chip, for the update check.
    virtual ChosenImages GetChosenImages() const { return {}; }
    virtual std::optional<BootloaderPlan> PlanBootloaderOver(const ChipImagePaths& paths) const;

    // Transports.

    // A closed transport to the device, or null: through the device service where that is in use, else the
    // model's own.
    std::unique_ptr<cvyrdaxDevice> CreateTransport() const;
    std::unique_ptr<cvyrdaxDevice> CreateModelTransport() const;
    // Attaches a transport to the port, which owns it in the first form and borrows it in the second.
    void SetTransport(std::unique_ptr<cvyrdaxDevice> transport);
    void SetTransport(cvyrdaxDevice& transport);
    cvyrdaxDevice* GetTransport() const;

protected:
    struct LearnedFacts {
        MajorMinor firmware_version;
        MajorMinor hardware_version{0xFF, 0xFF};
        std::vector<ChipVersionEntry> components;
        std::vector<ChipVersion> chip_versions;
        ChipVersionMap chip_version_map;
        std::vector<ChipVersionEntry> image_versions;
        uint32_t firmware_variant = 0;

        std::optional<std::array<uint8_t, kDeviceStatusSize>> status;
        bool backup_power_ready = false;
        bool backup_power_enabled = false;
        bool status_flag2 = false;
        bool status_flag3 = false;
        std::map<uint32_t, NetworkStatusEntry> network_status;

        uint64_t imei = 0;
        std::optional<BitfieldHelper> feature_bits;
    };

    // The facts, locked for as long as this lives: `Facts()->imei`.
    template <typename T>
    class Locked {
    public:
        Locked(std::mutex& mutex, T& facts) : lock_(mutex), facts_(facts) {}
        T* operator->() const { return &facts_; }
        T& operator*() const { return facts_; }

    private:
        std::lock_guard<std::mutex> lock_;
        T& facts_;
    };

    Locked<LearnedFacts> Facts() { return {mutex_, facts_}; }
    Locked<const LearnedFacts> Facts() const { return {mutex_, facts_}; }

    // These two run with the facts locked.
    virtual std::vector<ChipVersion> ParseChipVersions(const VersionBlock& versions,
                                                       ExtendedVersionBlock& extended, LearnedFacts& facts);
    // Nothing when the report is to be ignored.
    virtual std::optional<StatusLayout> GetStatusLayout(ByteView report, const LearnedFacts& facts) const;

    virtual std::set<uint32_t> BuildSupportedNetworks() const;

private:
    bool Has(Capabilities wanted) const { return (GetCapabilities() & wanted) != 0; }
    const std::vector<ChipVersion>& ParseOnce(const VersionBlock& versions, ExtendedVersionBlock& extended,
                                              LearnedFacts& facts);

    const Model& model_;
    const DaxDevice record_;

    mutable std::once_flag networks_built_;
    mutable std::set<uint32_t> networks_;

    mutable std::mutex mutex_;  // guards all below
    LearnedFacts facts_;
    std::unique_ptr<cvyrdaxDevice> owned_transport_;
    cvyrdaxDevice* transport_ = nullptr;
};

// The port for the record's device type; null for a type that has no model.
std::unique_ptr<DevicePort> CreateDevicePort(const DaxDevice& record);

}  // namespace vyrdax
