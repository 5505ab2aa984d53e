#include "discovery/find_devices.h"

#include <gmock/gmock.h>

#include <future>

#include "discovery/device_lists.h"
#include "discovery/local_scan.h"
#include "platform/text/serial_number.h"
#include "sim/environment.h"
#include "tests/support/simulation.h"
#include "transports/flasher_finder_mutex.h"

namespace vyrdax {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

std::vector<std::string> Serials(const std::vector<DaxDevice>& records) {
    std::vector<std::string> serials;
    for (const DaxDevice& record : records) serials.push_back(SerialNumberToString(record.serialNumber));
    return serials;
}

TEST(FindDevices, FiltersByTypeBeforeItLimits) {
    const test::Simulation simulation{"Talmo3", "ZebOrla", "Talmo3"};
    EXPECT_THAT(Serials(FindDevices()), ElementsAre("Q80001", "K70001", "Q80002"));
    EXPECT_THAT(Serials(FindDevicesOfType(DeviceType::Talmo3)), ElementsAre("Q80001", "Q80002"));
    EXPECT_THAT(Serials(FindDevicesOfOneType(DeviceType::ZebOrla, 1)), ElementsAre("K70001"));
    EXPECT_THAT(FindDevices({DeviceType::Mendo2, DeviceType::Tovel}), IsEmpty());
    for (const auto& [capacity, count] : {std::pair{-1, 0}, {0, 0}, {2, 2}, {INT32_MAX, 3}}) {
        EXPECT_THAT(FindDevicesLimited({}, capacity).value(), SizeIs(count));
    }
}

// The update's own searches, on its thread, find its device again.
TEST(FindDevices, NothingIsFoundDuringAnotherThreadsUpdateOrWithoutTheService) {
    test::Simulation simulation;
    {
        FlasherFinderMutex_Flasher flasher;
        ASSERT_TRUE(flasher.Lock());
        EXPECT_THAT(std::async(std::launch::async, [] { return FindDevices(); }).get(), IsEmpty());
        EXPECT_THAT(FindDevices(), SizeIs(1));
    }
    simulation.Service().Stop();
    EXPECT_THAT(FindDevices(), IsEmpty());
    simulation.Service().Start();
    EXPECT_THAT(FindDevices(), SizeIs(1));
    sim::SetOption("UseDeviceServer", "0");
    EXPECT_THAT(FindDevices(), IsEmpty());
}

TEST(FindDevices, RefindingNeedsTheSameTypeSerialAndPort) {
    const test::Simulation simulation{"Talmo3", "Talmo3"};
    const DaxDevice widened{.deviceType = ToCode(DeviceType::Talmo3),
                            .serialNumber = simulation[1].SerialNumber()};
    EXPECT_EQ(RefindDevice(widened).value().tcpPort, simulation.Record(1).tcpPort);
    for (const auto field : {&DaxDevice::deviceType, &DaxDevice::serialNumber, &DaxDevice::portHandle}) {
        DaxDevice other = widened;
        ++(other.*field);
        EXPECT_FALSE(RefindDevice(other));
    }
    simulation[1].Vanish();
    EXPECT_FALSE(RefindDevice(widened));
    simulation[1].Return();
    EXPECT_TRUE(RefindDevice(widened));
}

TEST(FindDevices, TheListOfAvailableDevicesKeepsToItsArrays) {
    const test::Simulation simulation{"Talmo3", "Talmo3", "Talmo3"};
    uint32_t handles[2] = {9, 9};
    uint32_t serials[2] = {};
    EXPECT_EQ(ListAvailableComDevices(true, handles, serials), 1u);
    EXPECT_THAT(handles, ElementsAre(0, 9));
    EXPECT_EQ(ListAvailableComDevices(false, handles, serials), 2u);
    EXPECT_THAT(serials, ElementsAre(simulation[0].SerialNumber(), simulation[1].SerialNumber()));
    EXPECT_EQ(FindFirstAvailableDevice().value().serialNumber, serials[0]);
}

TEST(LocalScan, SortsBySignedSerialWithinTypesAndKeepsTheirOrder) {
    std::vector<DaxDevice> records;
    for (const auto& [type, serial] : {std::pair{9u, 5u}, {2, 8}, {9, 3}, {2, 7}, {9, 0x80000000}}) {
        records.push_back({.deviceType = type, .serialNumber = serial});
    }
    SortDeviceRecords(records);
    std::vector<uint32_t> serials;
    for (const DaxDevice& record : records) serials.push_back(record.serialNumber);
    EXPECT_THAT(serials, ElementsAre(0x80000000, 3, 5, 7, 8));
}

}  // namespace
}  // namespace vyrdax
