#include "models/usb_latency.h"

#include "platform/text/serial_number.h"
#include "sim/usb/sysfs_entry.h"
#include "tests/api/api_fixture.h"

namespace vyrdax::test {
namespace {

using UsbLatency = ApiTest;

TEST_F(UsbLatency, IsSetForTheNamedBridgeAlone) {
    const auto record = [](DeviceType type, const char* serial) {
        return DaxDeviceShort{.deviceType = ToCode(type), .serialNumber = SerialNumberFromText(serial)};
    };
    const auto timer = [](const DaxDeviceShort& device) {
        return GetDriverLatencyTimer({.deviceType = device.deviceType, .serialNumber = device.serialNumber});
    };
    constexpr auto kBridge = os::UsbDriver::SerialBridge;
    const sim::SysfsEntry attached[] = {
        sim::SysfsEntry({0x901, "400001ia", kBridge}), sim::SysfsEntry({0x701, "K60001", kBridge}),
        sim::SysfsEntry({0x701, "K60002"}), sim::SysfsEntry({0x5, "K80001", kBridge})};
    const DaxDeviceShort tovel = record(DeviceType::Tovel, "400001");
    const DaxDeviceShort talmo = record(DeviceType::Talmo2, "K60001");

    for (const DaxDeviceShort& device :
         {record(DeviceType::Talmo2, "K60002"), record(DeviceType::Talmo2, "K60003"),
          record(DeviceType::ZebVenn2, "K80001")}) {
        EXPECT_EQ(vyrdaxSetUSBLatency(&device, 9), 0);
    }
    EXPECT_EQ(GetUsbLatency(), 3u);

    EXPECT_EQ(vyrdaxSetUSBLatency(&tovel, 2), 1);
    EXPECT_EQ(std::tuple(timer(tovel), timer(talmo), GetUsbLatency()), std::tuple(2u, 16u, 2u));
    EXPECT_EQ(vyrdaxSetUSBLatency(&talmo, 3), 1);
    EXPECT_EQ(timer(talmo), 3u);
}

}  // namespace
}  // namespace vyrdax::test
