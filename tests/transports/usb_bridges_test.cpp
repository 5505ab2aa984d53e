// The two bridge transports over the stand-in libraries, with the test at the device's end.
#include <future>

#include "sim/environment.h"
#include "sim/usb/bridge_nodes.h"
#include "tests/support/fast_clock.h"
#include "tests/support/pty_peer.h"
#include "tests/support/test_paths.h"
#include "transports/usb/d2xx_device.h"
#include "transports/usb/d3xx_device.h"

namespace vyrdax::test {
namespace {

constexpr uint32_t kSerial = 123'456;
constexpr const char* kSerialText = "123456";

bool IsHeld(uint32_t serial) {
    DaxDevice record = {.serialNumber = serial};
    MarkPortsInUse({&record, 1});
    return record.clientCount != 0;
}

Bytes Read(cvyrdaxDevice& device, size_t size) {
    return Collect(size, [&](MutableByteView room) { return device.Read(room); });
}

// In a process of its own, for a stand-in that has been loaded stays.
TEST(BridgeDeathTest, WithoutItsLibraryNothingOpens) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto try_all = [] {
        std::vector<std::string> texts;
        return D2xxUSBDevice(0, kSerial, DeviceType::ZebA2B).Open() ||
               D3xxUsbDevice(kSerial, DeviceType::ZebA2B, 1).Open() || GetFtd2xxLibrary().Load() ||
               GetFtd2xxLibrary().ListDevices(texts) != 18;
    };
    unsetenv("LD_LIBRARY_PATH");
    EXPECT_EXIT(
        {
            const bool any_worked = try_all();
            std::filesystem::remove_all(Root());
            std::_Exit(any_worked);
        },
        testing::ExitedWithCode(0), "");
}

struct BridgeCase {
    const char* name;
    const char* library;
    std::string (*node)();
    std::unique_ptr<cvyrdaxDevice> (*make)();
    size_t ring_size;
};

constexpr BridgeCase kD2xx = {"d2xx", d2xx::kLibraryName, [] { return sim::D2xxNode(kSerialText); },
                              []() -> std::unique_ptr<cvyrdaxDevice> {
                                  return std::make_unique<D2xxUSBDevice>(0, kSerial, DeviceType::ZebA2B);
                              },
                              256 * 1024};
constexpr BridgeCase kD3xx = {"d3xx", d3xx::kLibraryName, [] { return sim::D3xxNode(kSerialText); },
                              []() -> std::unique_ptr<cvyrdaxDevice> {
                                  return std::make_unique<D3xxUsbDevice>(kSerial, DeviceType::ZebA2B, 1);
                              },
                              4 * 1024 * 1024};

class Bridge : public testing::TestWithParam<BridgeCase> {
protected:
    void SetUp() override {
        sim::LoadStandIn(GetParam().library);
        ASSERT_TRUE(device->Open() && device->StartReaders());
    }

    FastClock clock{50ms};
    PtyPeer peer{GetParam().node()};
    const std::unique_ptr<cvyrdaxDevice> device = GetParam().make();
};

TEST_P(Bridge, AHostThatFallsBehindLosesNothing) {
    const Bytes bytes = Pattern(GetParam().ring_size + 500'000);
    ByteView unsent = bytes;
    const auto send_some = [&] { unsent = unsent.subspan(peer.DeviceEnd().WriteSome(unsent).value()); };
    while (unsent.size() > 500'000 && peer.DeviceEnd().WaitWritable(30s)) send_some();

    auto rest = std::async(std::launch::async, [&] { peer.Send(unsent); });
    EXPECT_EQ(Read(*device, 10), Bytes(bytes.begin(), bytes.begin() + 10));
    EXPECT_TRUE(device->WaitForData(0ms));
    EXPECT_TRUE(Read(*device, bytes.size() - 10) == Bytes(bytes.begin() + 10, bytes.end()));
}

TEST_P(Bridge, ADeviceThatTakesNothingFailsTheWriteAndThenGetsAllThatWasAccepted) {
    const Bytes piece = Pattern(4096);
    size_t accepted = 0;
    while (device->Write(piece)) ASSERT_LT(++accepted, 1000u);
    EXPECT_EQ(device->IsTransmitReady(), false);
    EXPECT_GT(device->GetTransmitQueueBytes(), 0u);

    while (accepted-- != 0) ASSERT_EQ(peer.Receive(piece.size()), piece);
    EXPECT_TRUE(Eventually(
        [&] { return device->IsTransmitReady() == true && device->GetTransmitQueueBytes() == 0; }));
}

TEST_P(Bridge, APurgeDiscardsWhatHasArrived) {
    peer.Send(Bytes{1, 2});
    EXPECT_EQ(Read(*device, 1), Bytes{1});
    EXPECT_TRUE(Eventually([&] { return device->Purge(); }));
    peer.Send(Bytes{3});
    EXPECT_EQ(Read(*device, 1), Bytes{3});
}

TEST_P(Bridge, ACloseEndsTheReadersAndFreesTheDeviceAfterWhichEverythingFails) {
    const auto twin = device->Clone();
    EXPECT_FALSE(twin->Open());
    EXPECT_TRUE(IsHeld(kSerial));
    EXPECT_FALSE(IsHeld(kSerial + 1));

    device->Close();
    EXPECT_FALSE(IsHeld(kSerial));
    EXPECT_FALSE(device->Write(Bytes{1}) || device->IsTransmitReady() || device->WaitForData(0ms) ||
                 device->StartReaders() || device->GetTransmitQueueBytes() != 0);
    EXPECT_TRUE(twin->Open());
}

TEST_P(Bridge, AnUnpluggedDeviceFailsTheWrites) {
    peer.Unplug();
    EXPECT_TRUE(Eventually([&] { return !device->Write(Bytes{1}); }));
    device->Close();
    EXPECT_FALSE(device->Open());
}

INSTANTIATE_TEST_SUITE_P(Usb, Bridge, testing::Values(kD2xx, kD3xx),
                         [](const auto& row) { return row.param.name; });

class D3xx : public testing::Test {
protected:
    void SetUp() override {
        sim::LoadStandIn(d3xx::kLibraryName);
        ASSERT_TRUE(device.Open() && device.StartPipes());
    }

    PtyPeer first{sim::D3xxNode(kSerialText, 0)};
    PtyPeer second{sim::D3xxNode(kSerialText, 1)};
    D3xxUsbDevice device{kSerial, DeviceType::ZebA2B, 2};
};

TEST_F(D3xx, TheSecondPairCarriesChannelOneInEitherReceiveMode) {
    IMultiChannelDevice& channels = *device.AsMultiChannel();
    for (const bool t1s_mode : {true, false}) {
        device.SetT1SSymbolTrafficMode(t1s_mode);
        EXPECT_EQ(device.IsT1SSymbolTrafficMode(), t1s_mode);
        // A mode takes effect with the read after the one under way.
        for (uint8_t round = 0; round < 20; ++round) {
            ASSERT_TRUE(channels.WriteChannel(Bytes{round}, 1));
            second.Send(second.Receive(1));
            ASSERT_EQ(Collect(1, [&](MutableByteView room) { return channels.ReadChannel(room, 1); }),
                      Bytes{round});
        }
    }
    EXPECT_EQ(device.IsPipeReceiveComplete(0x82), 0u);
    for (const uint32_t id : {0x01, 0x04, 0x81, 0x84}) EXPECT_FALSE(device.WritePipe(id, Bytes{1}));
}

// A channel's writes that wait in its pipe are its own: another pipe that drains shows nothing of its
// progress.
TEST_F(D3xx, EachChannelCountsOnlyWhatWaitsInItsOwnPipe) {
    IMultiChannelDevice& channels = *device.AsMultiChannel();
    const Bytes piece = Pattern(4096);
    size_t accepted = 0;
    while (channels.WriteChannel(piece, 1)) ASSERT_LT(++accepted, 1000u);
    const uint32_t held = channels.GetChannelTransmitQueueBytes(1).value();
    EXPECT_GT(held, 0u);
    EXPECT_EQ(channels.GetChannelTransmitQueueBytes(0), 0u);
    EXPECT_EQ(device.GetTransmitQueueBytes(), held);

    ASSERT_TRUE(channels.WriteChannel(piece, 0));
    EXPECT_EQ(first.Receive(piece.size()), piece);
    EXPECT_TRUE(Eventually([&] { return device.GetTransmitQueueBytes() == held; }));
    EXPECT_EQ(channels.GetChannelTransmitQueueBytes(1), held);

    while (accepted-- != 0) ASSERT_EQ(second.Receive(piece.size()), piece);
    EXPECT_TRUE(Eventually([&] { return channels.GetChannelTransmitQueueBytes(1) == 0u; }));
}

TEST_F(D3xx, ReadingGoesOnAfterThePipeHasTimedOut) {
    EXPECT_FALSE(device.WaitForData(600ms));
    first.Send(Bytes{7});
    EXPECT_EQ(Read(device, 1), Bytes{7});
}

TEST_F(D3xx, APurgeGivesUpOnALineThatKeepsSending) {
    const FastClock clock(0ms);
    first.Send(Bytes{1, 2});
    Read(device, 1);
    EXPECT_FALSE(device.Purge());
}

TEST_F(D3xx, PinsFollowTheirDirectionAndACycleOfThePortCloses) {
    EXPECT_TRUE(device.SetGpioDirection(0) && device.SetGpioDirection(1) && device.WriteGpio(0, true) &&
                device.WriteGpio(1, true) && device.ClearGpioDirection(0));
    EXPECT_EQ(std::pair(device.ReadGpio(0), device.ReadGpio(1)),
              std::pair(std::optional(false), std::optional(true)));
    EXPECT_FALSE(device.WriteGpio(32, true) || device.SetPipeCount(1));

    EXPECT_TRUE(device.CyclePort());
    EXPECT_FALSE(device.IsOpen() || device.ReadGpio(1));
}

TEST_F(D3xx, OpensWithNoPairsButNotWithMoreThanTheBridgeHas) {
    device.Close();
    D3xxUsbDevice too_many(kSerial, DeviceType::ZebA2B, 6);
    EXPECT_EQ(too_many.GetPipeCount(), 4u);
    EXPECT_FALSE(too_many.Open());

    D3xxUsbDevice none(kSerial, DeviceType::ZebA2B, 0);
    EXPECT_TRUE(none.Open() && none.StartPipes());
    EXPECT_FALSE(none.Write(Bytes{1}) || none.IsReceiveComplete());
}

}  // namespace
}  // namespace vyrdax::test
