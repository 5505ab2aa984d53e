#include "transports/port_registry.h"

#include <string>

#include "platform/text/serial_number.h"

namespace vyrdax {
namespace {

constexpr std::string_view kTableName = "dravikPortsInUse";
constexpr size_t kTableSize = sizeof(PortsInUseTable);
constexpr size_t kMarkerFlags = 256;
constexpr auto kTableWait = 1000ms;
// In a device record, this and anything above stands for no COM port.
constexpr uint32_t kNoComPort = 255;

std::string PortMarkerName(uint32_t port) {
    return "dravikPort" + std::to_string(port);
}

uint32_t ClientCount(const DaxDevice& record, const PortsInUseTable& table) {
    if (SharedMemoryBlock::Exists(SerialNumberToString(record.serialNumber))) return 1;
    const uint32_t port = record.portHandle;
    if (port >= kNoComPort || record.flags & DAX_DEVICE_HELD_BY_SERIAL || table[port] == 0) return 0;
    const bool marker_promised = table[kMarkerFlags + port] != 0;
    return SharedMemoryBlock::Exists(PortMarkerName(port)) == marker_promised ? table[port] : 0;
}

}  // namespace

PortRegistry::PortRegistry() {
    table_.Create(kTableName, kTableSize);
}

void PortRegistry::RegisterComPort(uint32_t port, uint32_t serial_number) {
    RegisterSerial(serial_number);
    if (port > UINT8_MAX || port_) return;
    port_ = port;
    SetTableEntry(*port_, true);
    port_marker_.Create(PortMarkerName(port), 1);
}

void PortRegistry::RegisterSerial(uint32_t serial_number) {
    RegisterName(SerialNumberToString(serial_number));
}

void PortRegistry::RegisterName(std::string_view name) {
    name_marker_.Create(name, 1);
}

void PortRegistry::Release() {
    if (port_) SetTableEntry(*port_, false);
    port_.reset();
    port_marker_.Close();
    name_marker_.Close();
}

// A table that cannot be had is left alone: the markers tell the truth without it.
void PortRegistry::SetTableEntry(uint8_t port, bool held) {
    if (!table_.Lock(kTableWait)) return;
    PortsInUseTable table;
    if (table_.ReadLocked(table) == kTableSize) {
        table[port] = table[kMarkerFlags + port] = held;
        table_.WriteLocked(table);
    }
    table_.Unlock();
}

std::optional<PortsInUseTable> ReadPortsInUse() {
    SharedMemoryBlock block;
    PortsInUseTable table;
    if (!block.Create(kTableName, kTableSize) || block.Read(table, kTableWait) != kTableSize)
        return std::nullopt;
    return table;
}

void MarkPortsInUse(std::span<DaxDevice> records) {
    if (records.empty()) return;
    const auto table = ReadPortsInUse().value_or(PortsInUseTable{});
    for (DaxDevice& record : records) {
        record.clientCount = ClientCount(record, table);
        record.clientLimit = 1;
    }
}

}  // namespace vyrdax
