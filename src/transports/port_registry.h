// The machine-wide record of which devices some process holds open.
//
// A holder keeps a marker named after the device's serial number. One that came through a COM port also
// keeps a marker for the port and sets two bytes of a shared table. Markers vanish with their process;
// the table does not, so a table entry counts only together with its marker.
#pragma once

#include <vyrdax/device.h>

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "platform/ipc/shared_memory_block.h"

namespace vyrdax {

// Byte N is 1 while COM port N is held, and byte 256 + N while its holder keeps the port's marker.
using PortsInUseTable = std::array<uint8_t, 512>;

// One transport's entry. Release before registering anew.
class PortRegistry {
public:
    PortRegistry();
    ~PortRegistry() { Release(); }

    // Registers the serial number too, for discovery looks some records up by that alone. A port above
    // 255 has no place in the table and registers nothing else.
    void RegisterComPort(uint32_t port, uint32_t serial_number);
    void RegisterSerial(uint32_t serial_number);
    void RegisterName(std::string_view name);
    void Release();

private:
    void SetTableEntry(uint8_t port, bool held);

    SharedMemoryBlock table_;
    SharedMemoryBlock name_marker_;
    SharedMemoryBlock port_marker_;
    std::optional<uint8_t> port_;
};

// Nothing when the table cannot be opened or stays locked for a second.
std::optional<PortsInUseTable> ReadPortsInUse();

// Sets the client count and limit of each record.
void MarkPortsInUse(std::span<DaxDevice> records);

}  // namespace vyrdax
