#include "messages/wire/reports.h"

#include <algorithm>

namespace vyrdax {
namespace {

constexpr uint32_t kScriptRunning = 1;
constexpr uint32_t kT1sSymbolTraffic = 2;
constexpr size_t kPcbSerialSize = 16;
constexpr size_t kComponentListOffset = 5;

// How long a device keeps traffic on for a host that it no longer hears from.
constexpr uint16_t kLeaseMs = 5000;
constexpr uint8_t kTrafficSelector = 8;
constexpr uint8_t kKeepAliveSelector = 4;

using Mac = std::array<uint8_t, 6>;

MajorMinor ReadVersion(ByteReader& reader) {
    return reader.Record<MajorMinor>().value_or(MajorMinor{});
}

// The value whose fields `reader` has just given, unless the data ran out on the way.
template <typename T>
std::optional<T> IfComplete(const ByteReader& reader, T value) {
    if (!reader.Ok()) return std::nullopt;
    return value;
}

}  // namespace

Bytes StatusBlock::Encode() const {
    std::array<uint8_t, kPcbSerialSize> text{};
    CopyBytes(AsBytes(pcb_serial), text);
    ByteWriter data;
    data.U32Le(serial_number).U32Le(status_word);
    data.U32Le((script_running ? kScriptRunning : 0) | (t1s_symbol_traffic ? kT1sSymbolTraffic : 0));
    return data.Append(text).Append(main_mac).Fill(2).Append(BytesOf(firmware)).Take();
}

std::optional<StatusBlock> StatusBlock::Decode(ByteView data) {
    ByteReader reader(data);
    StatusBlock block;
    block.serial_number = reader.U32Le().value_or(0);
    block.status_word = reader.U32Le().value_or(0);
    const uint32_t flags = reader.U32Le().value_or(0);
    block.script_running = (flags & kScriptRunning) != 0;
    block.t1s_symbol_traffic = (flags & kT1sSymbolTraffic) != 0;
    const std::string_view text = AsText(reader.Take(kPcbSerialSize).value_or(ByteView{}));
    block.pcb_serial = text.substr(0, text.find('\0'));
    block.main_mac = reader.Record<Mac>().value_or(Mac{});
    block.firmware = ReadVersion(reader.Skip(2));
    return IfComplete(reader, std::move(block));
}

Bytes HardwareVersionInfo::Encode() const {
    ByteWriter data;
    return data.Append(BytesOf(board)).Append(BytesOf(bootloader)).U8(device_id).Take();
}

std::optional<HardwareVersionInfo> HardwareVersionInfo::Decode(ByteView data) {
    ByteReader reader(data);
    const HardwareVersionInfo info{.board = ReadVersion(reader),
                                   .bootloader = ReadVersion(reader),
                                   .device_id = reader.U8().value_or(0)};
    return IfComplete(reader, info);
}

Bytes SlaveVersions::Encode() const {
    ByteWriter data;
    for (const auto& chip : chips) data.Append(BytesOf(chip.value_or(MajorMinor{}))).U8(chip.has_value());
    return data.Take();
}

std::optional<SlaveVersions> SlaveVersions::Decode(ByteView data) {
    ByteReader reader(data);
    SlaveVersions versions;
    for (auto& chip : versions.chips) {
        const MajorMinor version = ReadVersion(reader);
        if (reader.U8().value_or(0) != 0) chip = version;
    }
    return IfComplete(reader, versions);
}

Bytes ModuleVersion::Encode() const {
    constexpr uint32_t kPresent = 1;
    constexpr uint32_t kHasSecondVersion = 2;
    ByteWriter data;
    data.Fill(8)
        .U8(chip_id)
        .Fill(3)
        .Append(BytesOf(version))
        .Append(BytesOf(second_version.value_or(MajorMinor{})));
    return data.Fill(16).U32Le(chip_id == 0 ? 0 : kPresent | (second_version ? kHasSecondVersion : 0)).Take();
}

Bytes EncodeComponentVersions(std::span<const ComponentVersion> components) {
    ByteWriter data;
    data.Fill(kComponentListOffset).U16Le(components.size());
    for (const ComponentVersion& component : components) {
        data.U8(component.present).U8(0).U8(component.model_value).U8(0);
        data.U32Le(component.chip_id).U32Le(component.version).Fill(4);
    }
    return data.Take();
}

std::optional<std::vector<ChipVersionEntry>> DecodeComponentVersions(ByteView data) {
    ByteReader reader(data);
    const size_t count = reader.Skip(kComponentListOffset).U16Le().value_or(0);
    std::vector<ChipVersionEntry> entries(std::min(count, kMaxComponentVersions));
    for (auto& entry : entries) entry = reader.Record<ChipVersionEntry>().value_or(ChipVersionEntry{});
    return IfComplete(reader, std::move(entries));
}

Bytes EncodeMacAddresses(std::span<const NetworkMacAddress> addresses) {
    ByteWriter data;
    data.U16Le(addresses.size());
    for (const NetworkMacAddress& entry : addresses) data.U16Le(entry.network_id).Append(entry.address);
    return data.Take();
}

std::optional<std::vector<NetworkMacAddress>> DecodeMacAddresses(ByteView data) {
    ByteReader reader(data);
    std::vector<NetworkMacAddress> addresses;
    for (size_t left = reader.U16Le().value_or(0); left > 0 && reader.Ok(); --left) {
        addresses.push_back(
            {.network_id = reader.U16Le().value_or(0), .address = reader.Record<Mac>().value_or(Mac{})});
    }
    return IfComplete(reader, std::move(addresses));
}

Bytes TrafficSwitch::Encode() const {
    if (network_id) return ByteWriter().U8(on).U16Le(*network_id).Take();
    return ByteWriter().U8(kTrafficSelector).U8(on).U8(0).U16Le(on ? kLeaseMs : 0).Take();
}

std::optional<TrafficSwitch> TrafficSwitch::Decode(const Frame& frame) {
    const bool one_network = frame.Is(Command::NetworkTraffic);
    if (!one_network && !frame.Is(Command::Traffic)) return std::nullopt;
    ByteReader reader(frame.data);
    TrafficSwitch traffic;
    traffic.on = reader.Skip(one_network ? 0 : 1).U8().value_or(0) != 0;
    if (one_network) traffic.network_id = reader.U16Le();
    return IfComplete(reader, traffic);
}

DeviceCommandFrame KeepAliveFrame() {
    constexpr std::array<uint8_t, 3> kData = {kKeepAliveSelector, kLeaseMs & 0xFF, kLeaseMs >> 8};
    return DeviceCommandFrame(Command::KeepAlive, kData);
}

Bytes SettingsPiece::Encode() const {
    return ByteWriter().U8(acknowledge).U16Le(total).U16Le(offset).Append(bytes).Take();
}

std::optional<SettingsPiece> SettingsPiece::Decode(ByteView data) {
    ByteReader reader(data);
    const SettingsPiece piece{.acknowledge = reader.U8().value_or(0) != 0,
                              .total = reader.U16Le().value_or(0),
                              .offset = reader.U16Le().value_or(0),
                              .bytes = reader.Rest()};
    if (piece.offset + piece.bytes.size() > piece.total) return std::nullopt;
    return IfComplete(reader, piece);
}

std::optional<Verdict> Verdict::Decode(const Frame& frame) {
    const bool extended = frame.Is(ExtendedCommand::Result);
    if (!extended && !frame.Is(Command::Refusal)) return std::nullopt;
    ByteReader reader(frame.data);
    Verdict verdict{.kind = frame.kind,
                    .code = extended ? reader.U16Le().value_or(0) : uint16_t{reader.U8().value_or(0)},
                    .status = CommandStatus{reader.U32Le().value_or(0)}};
    // A refusal is one whatever status it carries.
    if (!extended && verdict.status == CommandStatus::Done) verdict.status = CommandStatus::Failed;
    return IfComplete(reader, verdict);
}

}  // namespace vyrdax
