// The port's fixed answers and the facts that it learns. Its transports are made in model_transport.cpp and
// its bootloaders in model_bootloader.cpp.
#include "models/device_port.h"

#include <algorithm>

#include "catalogue/product_names.h"
#include "firmware/images/image_facts.h"
#include "models/model.h"

namespace vyrdax {
namespace {

// The DW CAN networks 9 to 16 are not among these.
constexpr NetworkId kClockedCanNetworks[] = {
    DAX_NETWORK_HS_CAN,  DAX_NETWORK_HS_CAN2, DAX_NETWORK_HS_CAN3,  DAX_NETWORK_HS_CAN4,
    DAX_NETWORK_HS_CAN5, DAX_NETWORK_HS_CAN6, DAX_NETWORK_HS_CAN7,  DAX_NETWORK_MS_CAN,
    DAX_NETWORK_SW_CAN,  DAX_NETWORK_SW_CAN2, DAX_NETWORK_LSFT_CAN, DAX_NETWORK_LSFT_CAN2,
};

}  // namespace

DevicePort::DevicePort(const Model& model, const DaxDevice& record) : model_(model), record_(record) {}

DevicePort::~DevicePort() = default;

int32_t DevicePort::GetGeneration() const {
    return model_.generation;
}

uint32_t DevicePort::GetModelId() const {
    return model_.model_id;
}

std::string DevicePort::GetProductName(bool omit_serial) const {
    return GetRecordProductName(record_, omit_serial);
}

std::string DevicePort::GetConnectionName() const {
    return vyrdax::GetConnectionName(record_);
}

std::string DevicePort::GetAddressName() const {
    return vyrdax::GetAddressName(record_);
}

bool DevicePort::IsNetworkAttached() const {
    return IsTcpRecord(record_);
}

std::string DevicePort::GetIpAddressText() const {
    return GetRecordIpAddressText(record_);
}

std::string DevicePort::GetTcpPortText() const {
    return GetRecordTcpPortText(record_);
}

Capabilities DevicePort::GetCapabilities() const {
    return (capability::kDefaults | model_.has) & ~model_.lacks;
}

uint32_t DevicePort::GetCapabilityValue6() const {
    return model_.capability_value6;
}

std::array<uint32_t, 3> DevicePort::GetTripleSetting() const {
    return {model_.triple_setting, model_.triple_setting, model_.triple_setting};
}

OnlineCapability DevicePort::GetOnlineCapability() const {
    return {true, "The connected hardware type is not capable of going online. This may be a daxECU device."};
}

std::span<const uint32_t> DevicePort::GetScriptLocations() const {
    return model_.script_locations;
}

bool DevicePort::IsCanNetwork(uint32_t network_id) {
    return std::ranges::count(kClockedCanNetworks, network_id) != 0;
}

uint32_t DevicePort::GetCanClockFrequency(uint32_t network_id) const {
    return IsCanNetwork(network_id) ? model_.can_clock_hz : 0;
}

const std::set<uint32_t>& DevicePort::GetSupportedNetworks() const {
    std::call_once(networks_built_, [this] { networks_ = BuildSupportedNetworks(); });
    return networks_;
}

std::set<uint32_t> DevicePort::BuildSupportedNetworks() const {
    return model_.networks.DeviceIndices();
}

uint32_t DevicePort::GetMacsecPortIndex(uint32_t network_id) const {
    for (uint32_t index = 0; index < model_.macsec_networks.size(); ++index) {
        if (model_.macsec_networks[index] == network_id) return index;
    }
    return kNoMacsecPort;
}

uint32_t DevicePort::GetPhyCount() const {
    return static_cast<uint32_t>(model_.phys.size());
}

std::vector<std::string_view> DevicePort::GetPhyDescriptions() const {
    std::vector<std::string_view> descriptions;
    for (const Phy& phy : model_.phys) descriptions.push_back(phy.description);
    return descriptions;
}

uint32_t DevicePort::GetPhyFirmwareMaxSize(uint8_t phy_index) const {
    return phy_index < model_.phys.size() ? model_.phys[phy_index].max_firmware_size : 0;
}

void DevicePort::SetFirmwareVersion(uint8_t major, uint8_t minor) {
    Facts()->firmware_version = {major, minor};
}

void DevicePort::SetHardwareVersion(uint8_t major, uint8_t minor) {
    Facts()->hardware_version = {major, minor};
}

uint16_t DevicePort::GetHardwareVersion() const {
    const MajorMinor version = Facts()->hardware_version;
    return static_cast<uint16_t>(version.major << 8 | version.minor);
}

void DevicePort::SetComponentVersions(std::span<const ChipVersionEntry> entries) {
    KeepComponentVersions(entries);
}

void DevicePort::KeepComponentVersions(std::span<const ChipVersionEntry> entries) {
    Facts()->components.assign(entries.begin(), entries.end());
}

std::vector<ChipVersionEntry> DevicePort::GetComponentVersionList() const {
    return Facts()->components;
}

std::vector<ChipVersion> DevicePort::GetChipVersions(const VersionBlock& versions,
                                                     ExtendedVersionBlock& extended) {
    return ParseOnce(versions, extended, *Facts());
}

ChipVersionMap DevicePort::GetChipVersionMap(const VersionBlock& versions, ExtendedVersionBlock& extended) {
    const auto facts = Facts();
    if (facts->chip_version_map.empty()) {
        for (const auto& [id, major, minor] : ParseOnce(versions, extended, *facts)) {
            facts->chip_version_map[id] = MakeChipVersionEntry(id, major, minor);
        }
    }
    return facts->chip_version_map;
}

const std::vector<ChipVersion>& DevicePort::ParseOnce(const VersionBlock& versions,
                                                      ExtendedVersionBlock& extended, LearnedFacts& facts) {
    if (facts.chip_versions.empty()) facts.chip_versions = ParseChipVersions(versions, extended, facts);
    return facts.chip_versions;
}

std::vector<ChipVersion> DevicePort::ParseChipVersions(const VersionBlock& versions,
                                                       ExtendedVersionBlock& /*extended*/,
                                                       LearnedFacts& facts) {
    std::vector<ChipVersion> chips;
    if (model_.prefers_component_versions && !facts.components.empty()) {
        for (const ChipVersionEntry& component : facts.components) {
            const MajorMinor version = SplitVersionWord(component.version);
            if (component.valid) chips.push_back({component.chip_id, version.major, version.minor});
        }
    } else {
        for (const auto& [id, pair] : model_.versions)
            chips.push_back({id, versions[pair].major, versions[pair].minor});
    }
    return chips;
}

void DevicePort::ClearVersionInfo() {
    const auto facts = Facts();
    facts->chip_version_map.clear();
    facts->chip_versions.clear();
    facts->components.clear();
}

std::optional<StatusLayout> DevicePort::GetStatusLayout(ByteView /*report*/,
                                                        const LearnedFacts& /*facts*/) const {
    return model_.status;
}

void DevicePort::SetDeviceStatus(ByteView report) {
    const auto facts = Facts();
    const auto layout = GetStatusLayout(report, *facts);
    if (!layout || report.size() < layout->min_size) return;

    ByteReader reader(report);
    const auto next_flag = [&] { return reader.U8().value_or(0) != 0; };
    if (layout->flags == StatusFlags::All) {
        facts->backup_power_ready = next_flag();
        facts->backup_power_enabled = next_flag();
        facts->status_flag2 = next_flag();
    }
    if (layout->flags != StatusFlags::None) facts->status_flag3 = next_flag();

    const size_t entries = report.size() >= layout->min_size_for_entries ? layout->max_entries : 0;
    for (size_t i = 0; i < entries; ++i) {
        const auto entry = reader.Record<NetworkStatusEntry>();
        if (!entry) break;
        facts->network_status[entry->network_id] = *entry;
    }

    if (!facts->status) facts->status.emplace();
    CopyBytes(report, *facts->status);
}

bool DevicePort::HasDeviceStatus() const {
    return Facts()->status.has_value();
}

std::optional<size_t> DevicePort::GetDeviceStatus(MutableByteView out) const {
    const auto facts = Facts();
    if (!facts->status) return std::nullopt;
    return CopyBytes(*facts->status, out);
}

bool DevicePort::IsBackupPowerReady() const {
    return Facts()->backup_power_ready;
}

bool DevicePort::IsBackupPowerEnabled() const {
    return Facts()->backup_power_enabled;
}

bool DevicePort::GetStatusFlag2() const {
    return Facts()->status_flag2;
}

bool DevicePort::GetStatusFlag3() const {
    return Facts()->status_flag3;
}

void DevicePort::SetNetworkStatus(const NetworkStatusEntry& entry) {
    Facts()->network_status[entry.network_id] = entry;
}

NetworkStatusEntry DevicePort::GetNetworkStatus(uint32_t network_id) const {
    const auto facts = Facts();
    const auto entry = facts->network_status.find(network_id);
    return entry != facts->network_status.end() ? entry->second : NetworkStatusEntry{};
}

void DevicePort::SetImei(uint64_t imei) {
    Facts()->imei = imei;
}

uint64_t DevicePort::GetImei() const {
    return Facts()->imei;
}

void DevicePort::SetFeatureBits(std::span<const uint32_t> words) {
    BitfieldHelper bits(words.size());
    for (size_t i = 0; i < words.size(); ++i) bits.SetWord(i, words[i]);
    Facts()->feature_bits = std::move(bits);
}

bool DevicePort::HasFeatureBits() const {
    return Facts()->feature_bits.has_value();
}

bool DevicePort::IsFeatureSupported(uint16_t bit) const {
    const auto facts = Facts();
    return facts->feature_bits && facts->feature_bits->TestBit(bit);
}

std::span<const ChipId> DevicePort::GetFirmwareChipIds() const {
    return model_.chips;
}

void DevicePort::LoadChipImageVersions() {
    // This may read files, which must not hold up the receive thread.
    auto versions = GetChipFirmwareVersions(GetFirmwareChipIds());
    Facts()->image_versions = std::move(versions);
}

std::vector<ChipVersionEntry> DevicePort::GetChipImageVersions() const {
    return Facts()->image_versions;
}

void DevicePort::SetFirmwareVariant(uint32_t variant) {
    Facts()->firmware_variant = variant;
}

uint32_t DevicePort::GetFirmwareVariant() const {
    return Facts()->firmware_variant;
}

}  // namespace vyrdax
