#include "driver/core/device_info.h"

#include <algorithm>

#include "catalogue/device_types.h"
#include "messages/handshake/challenge_response.h"
#include "platform/build_settings.h"

namespace vyrdax {
namespace {

constexpr uint32_t kNoModelId = 0xFFFFFFFF;
constexpr Milliseconds kReportTimeout = 500ms;

// By channel: its place among the module records, and the id of its first-generation board.
constexpr std::array<size_t, kChannelCount> kModuleOfChannel = {1, 0, 2};
constexpr std::array<uint8_t, kChannelCount> kFirstBoardId = {54, 56, 242};
constexpr uint8_t kSecondBoardId = 78;

// A serial number that was never programmed, or was erased.
constexpr bool IsReservedSerial(uint32_t serial) {
    return serial == 0 || serial == 0xFFFFFFFF;
}

// Whether the device that answers is the one that the record names: a record without a serial names only a
// type. A serial that was never programmed says nothing of the type; a later serial read reports it.
bool IsDeviceOfRecord(const DevicePort& port, uint32_t serial) {
    if (port.GetSerialNumber() != 0 && serial != port.GetSerialNumber()) return false;
    return IsReservedSerial(serial) || DeviceTypeFromSerial(serial) == port.GetDeviceType();
}

ChipVersionEntry ToComponent(const ChipVersion& chip) {
    ChipVersionEntry entry = MakeChipVersionEntry(chip.chip_id, chip.major, chip.minor);
    entry.valid = entry.version != 0 && entry.version != 0xFFFF;
    return entry;
}

}  // namespace

void DeviceInfo::Reset(std::shared_ptr<DevicePort> port) {
    const std::lock_guard lock(mutex_);
    port_ = std::move(port);
    facts_ = {};
}

std::shared_ptr<DevicePort> DeviceInfo::GetDevicePort() const {
    const std::lock_guard lock(mutex_);
    return port_;
}

std::optional<Error> DeviceInfo::Authenticate() {
    const auto identity = commands_.Request(Command::Identity).Read().U64Le();
    if (!identity) return Error::GetSerialNumberFailed;

    const auto port = GetDevicePort();
    if (!port || port->GetModelId() == kNoModelId) return Error::AuthenticationFailed;
    // The service, the network or a COM port that changed hands can put another device at the end of the
    // link, and nothing may be sent to that one.
    if (!IsDeviceOfRecord(*port, static_cast<uint32_t>(*identity))) return Error::SerialNumberMismatch;
    DeviceChallengeResponse handshake(*identity, static_cast<uint8_t>(port->GetModelId()));
    const auto challenge = handshake.MakeRandomChallenge();
    if (!challenge) return Error::AuthenticationFailed;
    const Answer answer = commands_.Request(Command::Challenge, *challenge);
    const auto response = answer.Read().Take(challenge->size());
    if (!response || !handshake.CheckResponse(*response)) return Error::AuthenticationFailed;
    return std::nullopt;
}

std::optional<Error> DeviceInfo::ReadAtConnect(uint32_t open_option) {
    const auto port = GetDevicePort();
    if (!port) return Error::UnknownDeviceType;
    if (!RequestStatusBlock(open_option)) return Error::GetAppVersionFailed;
    if (!RequestHardwareVersionInfo()) return Error::FirmwareInfoReadFailed;
    if (const auto error = RequestVersions(*port, /*refresh=*/false)) return error;
    RequestOptionalFacts(*port);
    return std::nullopt;
}

bool DeviceInfo::RequestStatusBlock(uint32_t open_option) {
    const auto status = StatusBlock::Decode(
        commands_.Request(Command::StatusBlock, ByteWriter().U32Le(open_option).View()).data);
    if (!status) return false;
    const auto [major, minor] = status->firmware;
    const std::lock_guard lock(mutex_);
    facts_.status = status;
    facts_.versions[0] = {.major = major, .minor = minor, .present = 1};
    if (port_) port_->SetFirmwareVersion(major, minor);
    return true;
}

bool DeviceInfo::RequestHardwareVersionInfo() {
    const auto hardware = HardwareVersionInfo::Decode(commands_.Request(Command::HardwareVersion).data);
    if (!hardware) return false;
    const std::lock_guard lock(mutex_);
    facts_.hardware = hardware;
    if (port_) port_->SetHardwareVersion(hardware->board.major, hardware->board.minor);
    return true;
}

bool DeviceInfo::RequestSlaveVersions() {
    const Answer answer = commands_.Request(Command::SlaveVersions);
    const auto slaves = SlaveVersions::Decode(answer.data);
    if (!slaves) return answer.Heard();
    const std::lock_guard lock(mutex_);
    for (size_t i = 0; i < slaves->chips.size(); ++i) {
        const auto [major, minor] = slaves->chips[i].value_or(MajorMinor{});
        facts_.versions[i + 1] = {.major = major, .minor = minor, .present = slaves->chips[i].has_value()};
    }
    return true;
}

DeviceInfo::Asked DeviceInfo::RequestModuleVersions(uint32_t channel) {
    const Answer answer =
        commands_.Request(Command::ModuleVersions, {}, {.timeout = kReportTimeout, .channel = channel});
    if (!answer.Heard()) return Asked::Silence;
    if (answer.data.size() < sizeof(ModuleRecord)) return Asked::Unusable;
    ByteReader records = answer.Read();
    const std::lock_guard lock(mutex_);
    const std::span<ModuleRecord> all(facts_.modules.modules);
    for (ModuleRecord& record : channel == kMainChannel ? all : all.subspan(kModuleOfChannel[channel], 1)) {
        record = records.Record<ModuleRecord>().value_or(ModuleRecord{});
    }
    return Asked::Facts;
}

// The port works its networks, its status layout and its clocks out from the chips, and the chips from the
// components: hence the order.
std::optional<Error> DeviceInfo::RequestVersions(DevicePort& port, bool refresh) {
    // A refresh of a device that leaves one question unanswered, whichever it is, asks nothing more: each
    // further question would wait its whole time, and the call must give the known list within one
    // question's wait. A connect asks every question, and fails only where its steps say so.
    bool silent = port.SupportsSlaveVersionRequest() && !RequestSlaveVersions();
    const auto asking = [&] { return !refresh || !silent; };
    if (asking() && port.GetCapabilityFlag10()) {
        if (RequestModuleVersions(kMainChannel) != Asked::Facts) return Error::GetAppVersionFailed;
        for (uint32_t channel = kSlotAChannel; channel < commands_.ChannelCount() && asking(); ++channel) {
            const Asked asked = RequestModuleVersions(channel);
            silent = silent || asked == Asked::Silence;
            if (asked != Asked::Facts) errors_.Add(Error::GetAppVersionFailed);
        }
    }
    const auto components =
        asking() ? DecodeComponentVersions(commands_.Request(ExtendedCommand::ComponentVersions).data)
                 : std::nullopt;

    const std::lock_guard lock(mutex_);
    // A refresh that got no list keeps the one that is known. The model hears only of a list that came,
    // since a Brunnel takes an empty one for a main processor without power.
    const std::vector<ChipVersionEntry> known = port.GetComponentVersionList();
    port.ClearVersionInfo();
    if (components) {
        port.SetComponentVersions(*components);
    } else {
        port.KeepComponentVersions(known);
    }
    port.GetChipVersionMap(facts_.versions, facts_.modules);
    return std::nullopt;
}

void DeviceInfo::RequestOptionalFacts(DevicePort& port) {
    // The receive thread hands the status to the port, as it does with those that come unasked.
    if (port.SupportsStatusRequest())
        commands_.Request(Command::DeviceStatus, {}, {.timeout = kReportTimeout});
    if (port.SupportsImei()) port.SetImei(commands_.Request(Command::Imei).Read().U64Le().value_or(0));
    if (port.SupportsMacAddressList()) {
        auto addresses = DecodeMacAddresses(commands_.Request(ExtendedCommand::MacAddresses).data);
        const std::lock_guard lock(mutex_);
        if (addresses) facts_.mac_addresses = std::move(*addresses);
    }
    if (port.SendsHostVersion()) {
        // A Linux program has no file version, so the library speaks for it.
        ByteWriter version;
        for (const uint16_t part : build::kVersion) version.U16Le(part);
        commands_.Send(Command::HostVersion, version.View());
    }
}

std::optional<StatusBlock> DeviceInfo::GetStatusBlock() const {
    const std::lock_guard lock(mutex_);
    return facts_.status;
}

std::optional<HardwareVersionInfo> DeviceInfo::GetHardwareVersionInfo() const {
    const std::lock_guard lock(mutex_);
    return facts_.hardware;
}

std::optional<uint32_t> DeviceInfo::GetSerialNumber() {
    const auto status = GetStatusBlock();
    const auto serial = status ? status->serial_number : commands_.Request(Command::Identity).Read().U32Le();
    const auto port = GetDevicePort();
    if (!serial) {
        errors_.Add(Error::GetSerialNumberFailed);
    } else if (IsReservedSerial(*serial)) {
        errors_.Add(Error::ContactSupport);
    } else if (port && DeviceTypeFromSerial(*serial) != port->GetDeviceType()) {
        errors_.Add(Error::SerialNumberMismatch);
    }
    return serial;
}

std::vector<NetworkMacAddress> DeviceInfo::GetMacAddrList() const {
    const std::lock_guard lock(mutex_);
    return facts_.mac_addresses;
}

MacBytes DeviceInfo::GetNetworkMacAddress(NetworkId network_id) const {
    const std::lock_guard lock(mutex_);
    for (const NetworkMacAddress& entry : facts_.mac_addresses) {
        if (entry.network_id == network_id) return entry.address;
    }
    return network_id == DAX_NETWORK_ETHERNET && facts_.status ? facts_.status->main_mac : MacBytes{};
}

MacBytes DeviceInfo::GetMainMacAddress() const {
    return GetNetworkMacAddress(DAX_NETWORK_ETHERNET);
}

std::optional<DaxFirmwareInfo> DeviceInfo::GetHWFirmwareInfo() {
    if (const auto port = GetDevicePort(); port && port->SupportsSlaveVersionRequest())
        RequestSlaveVersions();
    const auto status = GetStatusBlock();
    const auto hardware = GetHardwareVersionInfo();
    if (!status || !hardware) return std::nullopt;
    return DaxFirmwareInfo{.kind = DAX_FIRMWARE_INFO_KIND,
                           .applicationMajor = status->firmware.major,
                           .applicationMinor = status->firmware.minor,
                           .bootloaderMajor = hardware->bootloader.major,
                           .bootloaderMinor = hardware->bootloader.minor,
                           .boardRevisionMajor = hardware->board.major,
                           .boardRevisionMinor = hardware->board.minor,
                           .deviceId = hardware->device_id};
}

std::vector<ChipVersion> DeviceInfo::GetChipVersions() {
    const std::lock_guard lock(mutex_);
    // The port would keep what it parsed from empty blocks.
    if (!port_ || !facts_.status) return {};
    return port_->GetChipVersions(facts_.versions, facts_.modules);
}

ChipVersionMap DeviceInfo::GetChipVersionMap() {
    const std::lock_guard lock(mutex_);
    if (!port_ || !facts_.status) return {};
    return port_->GetChipVersionMap(facts_.versions, facts_.modules);
}

std::vector<ChipVersionEntry> DeviceInfo::GetComponentVersions(bool refresh) {
    const auto port = GetDevicePort();
    if (!port) return {};
    if (refresh) {
        if (const auto error = RequestVersions(*port, /*refresh=*/true)) errors_.Add(*error);
    }
    std::vector<ChipVersionEntry> components = port->GetComponentVersionList();
    if (!components.empty()) return components;

    // Made from the chips, which the model has already parsed.
    for (const ChipVersion& chip : GetChipVersions()) components.push_back(ToComponent(chip));
    port->KeepComponentVersions(components);
    return components;
}

uint8_t DeviceInfo::GetChannelBoardId(uint32_t channel) const {
    const std::lock_guard lock(mutex_);
    return channel < kChannelCount ? facts_.modules.modules[kModuleOfChannel[channel]].chip_id : 0;
}

bool DeviceInfo::GetChannelChipId(uint32_t channel) const {
    return channel < kChannelCount && GetChannelBoardId(channel) == kFirstBoardId[channel];
}

bool DeviceInfo::GetChannelBoardIdValue(uint32_t channel) const {
    return GetChannelBoardId(channel) == kSecondBoardId;
}

}  // namespace vyrdax
