#include "transports/com/com_device.h"

#include <future>

#include "platform/text/encoding.h"
#include "sim/usb/sysfs_entry.h"
#include "tests/support/fast_clock.h"
#include "tests/support/pty_peer.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {
namespace {

class ComDevice : public testing::Test {
protected:
    static constexpr uint32_t kPort = 7;
    static constexpr uint32_t kSerial = 123'456;
    // Far more than a terminal holds.
    const Bytes flood = Pattern(300'000);

    Bytes Read(size_t size) {
        return Collect(size, [&](MutableByteView room) { return device.Read(room); });
    }
    static bool IsHeld(uint32_t port) { return ReadPortsInUse().value()[port] != 0; }

    FastClock clock{20ms};
    PtyPeer peer{*os::ComPortPath(kPort)};
    CDravik3GUSBDevice device{kPort, kSerial, DeviceType::Talmo2};
};

TEST_F(ComDevice, CarriesEveryByteValueAndNothingFromBeforeTheOpenOrAPurge) {
    peer.Send(Bytes{1, 2, 3});
    ASSERT_TRUE(device.Open() && device.Open());
    EXPECT_TRUE(IsHeld(kPort));
    peer.Send(Bytes{4, 5});
    ASSERT_TRUE(Eventually([&] { return device.GetInputQueueBytes() == 2u; }));
    EXPECT_TRUE(device.Purge());
    EXPECT_FALSE(device.WaitForData(0ms));

    const Bytes bytes = Pattern(1000);
    peer.Send(bytes);
    EXPECT_TRUE(device.WaitForData(30s));
    EXPECT_EQ(Read(bytes.size()), bytes);
    ASSERT_TRUE(device.Write(bytes));
    EXPECT_EQ(peer.Receive(bytes.size()), bytes);
}

TEST_F(ComDevice, AClosedOneFailsAndItsTwinOpensOnlyWhenThePortIsFree) {
    Bytes room(1);
    EXPECT_FALSE(device.Write(room) || device.Purge() || device.Read(room) || device.IsTransmitReady() ||
                 device.IsReceiveComplete() || device.WaitForData(0ms));
    EXPECT_FALSE(CDravik3GUSBDevice(kPort + 1, kSerial, DeviceType::Talmo2).Open());

    ASSERT_TRUE(device.Open());
    const auto twin = device.Clone();
    EXPECT_FALSE(twin->Open());
    EXPECT_TRUE(IsHeld(kPort));
    device.Close();
    EXPECT_FALSE(IsHeld(kPort));
    EXPECT_TRUE(twin->Open());
}

TEST_F(ComDevice, WhatThePortHasNotTakenIsKeptAndSentThoughNothingMoreIsWritten) {
    ASSERT_TRUE(device.Open());
    ASSERT_TRUE(device.Write(Bytes(flood)));
    EXPECT_EQ(device.IsTransmitReady(), false);
    EXPECT_GT(device.GetTransmitQueueBytes(), 0u);

    const auto read_both_ends = [&](MutableByteView room) {
        device.Read(room);
        return peer.DeviceEnd().ReadSome(room);
    };
    EXPECT_EQ(Collect(flood.size(), read_both_ends), flood);
    EXPECT_EQ(device.GetTransmitQueueBytes(), 0u);
    EXPECT_EQ(device.IsTransmitReady(), true);
}

TEST_F(ComDevice, AnUnpluggedPortClosesItselfUnderARunningWrite) {
    ASSERT_TRUE(device.Open());
    auto writer = std::async(std::launch::async, [&] {
        while (device.IsTransmitReady() == false || device.Write(flood)) continue;
    });
    peer.Receive(1);
    peer.Unplug();
    Bytes room(1);
    EXPECT_EQ(device.Read(room), std::nullopt);
    EXPECT_FALSE(device.IsOpen() || IsHeld(kPort));
}

TEST_F(ComDevice, FollowsItsDeviceToAnotherPort) {
    const sim::SysfsEntry entry({.serial_text = std::to_string(kSerial)});
    const PtyPeer moved(*os::ComPortPath(entry.ComPort()));
    ASSERT_TRUE(device.Open());
    EXPECT_EQ(device.GetPortNumber(), entry.ComPort());
    EXPECT_TRUE(IsHeld(entry.ComPort()) && !IsHeld(kPort));
}

TEST_F(ComDevice, TheTimingReportIsNamedByTheFolderTextAsItStands) {
    device.EnableTxLog(true);
    device.SetTxLogCapacity(8);
    device.SetTxLogFolder(Utf8ToWString((Root() / "log").string()));
    ASSERT_TRUE(device.Open() && device.Write(Bytes{1}) && device.Write(Bytes{2}));
    device.Close();
    EXPECT_NE(ReadFile(Root() / "log@dravik3gusb_thread_tx.csv"), "");
}

}  // namespace
}  // namespace vyrdax::test
