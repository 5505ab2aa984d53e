#include "transports/port_registry.h"

#include <gtest/gtest.h>

#include "platform/text/serial_number.h"
#include "tests/support/other_process.h"

namespace vyrdax {
namespace {

constexpr uint32_t kSerial = Base36ToNumber("K60001");
constexpr uint32_t kOtherSerial = kSerial + 1;

uint32_t Clients(uint32_t port, uint32_t serial, uint32_t flags = 0) {
    DaxDevice record{.portHandle = port, .clientCount = 9, .serialNumber = serial, .flags = flags};
    MarkPortsInUse({&record, 1});
    EXPECT_EQ(record.clientLimit, 1u);
    return record.clientCount;
}

TEST(PortRegistry, AComPortIsHeldByNumberAndBySerialUntilReleased) {
    PortRegistry registry;
    registry.RegisterComPort(3, kSerial);
    PortsInUseTable expected{};
    expected[3] = expected[259] = 1;
    EXPECT_EQ(ReadPortsInUse(), expected);
    EXPECT_TRUE(SharedMemoryBlock::Exists("dravikPort3") && SharedMemoryBlock::Exists("K60001"));
    EXPECT_EQ(Clients(3, kOtherSerial), 1u);
    EXPECT_EQ(Clients(3, kSerial, DAX_DEVICE_HELD_BY_SERIAL), 1u);
    EXPECT_EQ(Clients(3, kOtherSerial, DAX_DEVICE_HELD_BY_SERIAL), 0u);
    EXPECT_EQ(Clients(4, kOtherSerial), 0u);

    registry.Release();
    EXPECT_EQ(ReadPortsInUse(), PortsInUseTable{});
    EXPECT_EQ(Clients(3, kSerial), 0u);
}

TEST(PortRegistry, AHighPortMarksNoOtherDevice) {
    PortRegistry registry;
    registry.RegisterComPort(259, kSerial);
    EXPECT_EQ(ReadPortsInUse(), PortsInUseTable{});
    EXPECT_EQ(Clients(259, kSerial), 1u);
    EXPECT_EQ(Clients(259, kOtherSerial), 0u);
}

TEST(PortRegistry, AKilledHoldersPortIsFreeThoughTheTableStillNamesIt) {
    test::OtherProcess holder([] {
        auto registry = std::make_unique<PortRegistry>();
        registry->RegisterComPort(5, kSerial);
        return registry;
    });
    const PortRegistry keeps_the_table;
    EXPECT_EQ(Clients(5, kSerial), 1u);
    holder.Kill();
    EXPECT_EQ(ReadPortsInUse().value()[5], 1);
    EXPECT_EQ(Clients(5, kSerial), 0u);
}

TEST(PortRegistry, AnEntryThatPromisesNoMarkerCountsWithoutOne) {
    SharedMemoryBlock block;
    PortsInUseTable table{};
    table[7] = 1;
    ASSERT_TRUE(block.Create("dravikPortsInUse", table.size()) && block.Write(table, kForever));
    EXPECT_EQ(Clients(7, kSerial), 1u);
}

}  // namespace
}  // namespace vyrdax
