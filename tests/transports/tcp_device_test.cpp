// The TCP transport against a socket on loopback that the test holds.
#include "transports/tcp/tcp_device.h"

#include <gtest/gtest.h>

#include <atomic>

#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"

namespace vyrdax {
namespace {

class Tcp : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(listener.Bind({os::kLoopback}) && listener.Listen());
        record.tcpPort = listener.GetLocalAddress().value().port;
    }

    os::SocketHandle Accept() {
        listener.PollReadable(30s);
        return listener.Accept().value();
    }

    bool IsHeld() {
        MarkPortsInUse({&record, 1});
        return record.clientCount != 0;
    }

    os::SocketHandle listener{os::SocketType::Tcp};
    DaxDevice record{.portHandle = 9999, .serialNumber = 77, .ipv4Address = {127, 0, 0, 1}};
    Bytes buffer = Bytes(16);
};

TEST_F(Tcp, CarriesBytesAndHoldsTheDeviceWhileOpen) {
    DravikTCPDevice transport(record);
    ASSERT_TRUE(transport.Open());
    EXPECT_TRUE(IsHeld());
    auto device = Accept();
    EXPECT_EQ(transport.Read(buffer), 0u);
    EXPECT_FALSE(transport.WaitForData(0ms));

    ASSERT_TRUE(device.SendAll(Bytes(600)) && transport.WaitForData(30s) && transport.Purge());
    ASSERT_TRUE(device.SendAll(AsBytes("up")) && transport.WaitForData(30s));
    EXPECT_EQ(transport.Read(buffer), 2u);
    ASSERT_TRUE(transport.Write(AsBytes("down")));
    EXPECT_EQ(device.Receive(buffer), 4u);

    transport.Close();
    EXPECT_FALSE(IsHeld());
    EXPECT_EQ(transport.Read(buffer), std::nullopt);
    EXPECT_TRUE(transport.Clone()->Open());
}

TEST_F(Tcp, ARefusalOrAMissingAddressFailsTheOpen) {
    DaxDevice nowhere = record;
    std::ranges::fill(nowhere.ipv4Address, 0);
    EXPECT_FALSE(DravikTCPDevice(nowhere).Open());
    record.ipv4Address[3] = 2;
    EXPECT_FALSE(DravikTCPDevice(record).Open());
    EXPECT_FALSE(IsHeld());
}

TEST_F(Tcp, ADeviceThatOnlyTalksFailsWritesAndPurges) {
    DravikTCPDevice transport(record);
    ASSERT_TRUE(transport.Open());
    auto device = Accept();
    const test::FastClock no_patience(0ms);
    ASSERT_TRUE(device.SendAll(Bytes(600)) && transport.WaitForData(30s));
    EXPECT_FALSE(transport.Purge());
    const Bytes block(1 << 20);
    EXPECT_TRUE(
        test::Eventually([&] { return !transport.Write(block) && transport.IsTransmitReady() == false; }));
}

// A purge that was still reading full blocks when its time ran out has not seen the line fall quiet.
TEST_F(Tcp, APurgeThatRunsOutOfTimeFailsThoughItsLastReadWasShort) {
    DravikTCPDevice transport(record);
    ASSERT_TRUE(transport.Open());
    auto device = Accept();
    ASSERT_TRUE(device.SendAll(Bytes(2 * 256 + 10)) && transport.WaitForData(30s));

    // Each look at the time finds 40 ms more gone: the third look, after the short read, is past 100 ms.
    struct Stepping : Clock {
        TimePoint Now() override { return start + 40ms * calls++; }
        const TimePoint start = Clock().Now();
        std::atomic<int> calls = 0;
    } clock;
    ReplaceClock(&clock);
    const bool quiet = transport.Purge();
    ReplaceClock(nullptr);
    EXPECT_FALSE(quiet);
}

TEST_F(Tcp, BindsToTheAddressOfTheRecordsInterface) {
    EXPECT_EQ(DravikTCPDevice(record).ChooseLocalAddress(), os::Ipv4Address{});
    record.portHandle = 1;  // loopback, in every namespace
    EXPECT_EQ(DravikTCPDevice(record).ChooseLocalAddress(), os::kLoopback);
}

}  // namespace
}  // namespace vyrdax
