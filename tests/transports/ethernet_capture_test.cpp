// The capture object and the raw-Ethernet transport, over the real libpcap and a veth pair whose far end the
// test holds.
#include <gmock/gmock.h>
#include <sys/resource.h>

#include "messages/message_fields.h"
#include "platform/time/calendar.h"
#include "sim/network/private_network.h"
#include "tests/support/eventually.h"
#include "tests/support/network_namespace.h"
#include "tests/support/test_paths.h"
#include "transports/ethernet/ethernet_device.h"
#include "transports/ethernet/ethernet_pcap.h"

namespace vyrdax {
namespace {

using test::Eventually;
using testing::ElementsAre;
using Header = DeviceEthernetFrameHeader;

constexpr MacBytes kDevice = MakersMac(7);

Bytes FromDevice(std::string_view message, uint8_t flags = Header::kWholeMessage, MacBytes source = kDevice) {
    const auto length = static_cast<uint16_t>(message.size());
    return BuildDeviceFrame({kBroadcastMac, source, kEtherTypeToHost, length, 0, flags}, AsBytes(message));
}

class Cable : public testing::Test {
protected:
    void SetUp() override {
        if (!test::IsolateNetwork()) return;
        adapter = sim::AdapterAddress(sim::kHostAdapter).interface_index;
        sim::OnDeviceSide([&] { far_end = os::CaptureHandle::Open(sim::kDeviceAdapter, {2048, 8 << 20}); });
        ASSERT_TRUE(far_end);
    }

    void OpenAs(DeviceType type) {
        capture.SetDeviceType(type);
        ASSERT_TRUE(capture.OpenAdapterByIndex(adapter, kDevice));
    }

    // Returns when the capture object holds them.
    void Deliver(const Bytes& frame, size_t times = 1) {
        const size_t expected = capture.GetQueuedFrameCount() + times;
        for (size_t i = 0; i < times; ++i) ASSERT_TRUE(far_end->Send(frame));
        ASSERT_TRUE(Eventually([&] { return capture.GetQueuedFrameCount() == expected; }));
    }

    std::string Read(size_t room = 100) {
        Bytes buffer(room);
        return std::string(AsText(buffer).substr(0, capture.ReadDeviceBytes(buffer).value()));
    }

    Bytes NextAtFarEnd() {
        os::CapturedFrame frame{};
        EXPECT_TRUE(Eventually([&] { return far_end->Next(frame) == os::CaptureHandle::Outcome::Frame; }));
        return {frame.bytes.begin(), frame.bytes.end()};
    }

    // Past what the system itself sends on the adapter, such as its IPv6 reports after a change.
    Bytes NextToDevice() {
        for (;;) {
            Bytes frame = NextAtFarEnd();
            if (frame.size() < 14 || ByteReader(frame).Skip(12).U16Be() == kEtherTypeToDevice) return frame;
        }
    }

    uint32_t adapter = 0;
    std::unique_ptr<os::CaptureHandle> far_end;
    cvyrEthernetPCAP capture;
};

TEST_F(Cable, OnlyTheDevicesWholeMessagesAreRead) {
    sim::RunIp("link set host0 mtu 12000\n");
    sim::OnDeviceSide([] { sim::RunIp("link set device0 mtu 12000\n"); });
    OpenAs(DeviceType::ZebA2B);
    far_end->Send(FromDevice("stranger", Header::kWholeMessage, MakersMac(8)));
    Bytes cut = FromDevice("cut");
    cut.resize(22);
    Deliver(cut);
    Deliver(FromDevice("one"));
    Deliver(FromDevice("three"));
    EXPECT_EQ(Read(7), "one");
    EXPECT_EQ(Read(4), "");
    EXPECT_EQ(Read(5), "three");

    Deliver(FromDevice(std::string(11'000, 'x')));
    EXPECT_EQ(Read(20'000).size(), kMaxStoredFrameSize - kDeviceFrameHeaderSize);

    Deliver(FromDevice("head", Header::kFirstPiece));
    EXPECT_EQ(Read(), "");
    capture.PurgeReceive();
    Deliver(FromDevice("tail", Header::kLastPiece));
    EXPECT_EQ(Read(), "");
}

TEST_F(Cable, ABacklogAsksForPausesAndAFullRingKeepsTheOlderFrames) {
    OpenAs(DeviceType::ZebA2B);
    Deliver(FromDevice("a"), 101 + 20);
    capture.StopThreads();
    EXPECT_EQ(far_end->ReceivedFrameCount(), 2u);
    EXPECT_EQ(ByteReader(NextAtFarEnd()).Skip(12).U16Be(), 0x8808);

    ASSERT_TRUE(capture.RestartThreads());
    while (const size_t room = FrameRing::kCapacity - capture.GetQueuedFrameCount()) {
        ASSERT_NO_FATAL_FAILURE(Deliver(FromDevice("a"), std::min<size_t>(room, 1000)));
    }
    far_end->Send(FromDevice("b"));
    ASSERT_TRUE(Eventually([&] { return capture.GetStatusCount() != 0; }));
    EXPECT_THAT(capture.TakeStatusCodes(), ElementsAre(CaptureStatus::FrameDropped));

    EXPECT_EQ(Read(1), "a");
    Deliver(FromDevice("c"));
    EXPECT_EQ(Read(30'000), std::string(FrameRing::kCapacity - 1, 'a') + "c");
}

TEST_F(Cable, APauseRequestHoldsBackAllThatWaitsForTheDevice) {
    OpenAs(DeviceType::Talmo2);
    Deliver(FromDevice("wait", Header::kWholeMessage | Header::kPauseRequest));
    Read();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(capture.WriteDeviceBytes(Bytes(1000)));
    ASSERT_TRUE(capture.WriteFrameQueue(AsBytes("held too")));
    EXPECT_EQ(capture.GetTransmitQueueBytes(), 3000 + kDeviceFrameHeaderSize + 8);

    Deliver(FromDevice("go on"));
    Read();
    EXPECT_THAT(std::string(AsText(NextAtFarEnd())), testing::EndsWith("held too"));
    std::optional<uint16_t> sequence;
    for (const size_t size : {1490, 1490, 20}) {
        const Bytes bytes = NextAtFarEnd();
        const DeviceFrame frame = ParseDeviceFrame(bytes).value();
        EXPECT_EQ(frame.header.destination, kDevice);
        EXPECT_EQ(frame.header.flags, Header::kWholeMessage);
        EXPECT_EQ(frame.header.length, size);
        EXPECT_EQ(frame.payload.size(), size);
        EXPECT_EQ(frame.header.sequence, sequence ? *sequence + 1 : frame.header.sequence);
        sequence = frame.header.sequence;
    }
    EXPECT_TRUE(Eventually([&] { return capture.GetTransmitQueueBytes() == 0; }));
}

// The queue takes what it is given, but says when it is full, so that the driver stops handing it more.
TEST_F(Cable, WhatAPausedDeviceLeavesWaitingFillsTheQueue) {
    CDravikEthernetDevice transport(adapter, 1, DeviceType::ZebA2B, kDevice);
    ASSERT_TRUE(transport.Open());
    far_end->Send(FromDevice("wait", Header::kWholeMessage | Header::kPauseRequest));
    Bytes buffer(100);
    EXPECT_TRUE(Eventually([&] { return transport.Read(buffer) == 4; }));

    const Bytes message(kMaxFramePayload);
    size_t written = 0;
    for (; transport.IsTransmitReady() == true && written < 2 * Outbox::kRoom; written += message.size()) {
        ASSERT_TRUE(transport.Write(message));
    }
    EXPECT_GT(written, Outbox::kRoom / 2);
    EXPECT_LT(written, Outbox::kRoom);
    EXPECT_GE(transport.GetTransmitQueueBytes(), Outbox::kRoom);
    ASSERT_TRUE(transport.Write(message));
    written += message.size();
    EXPECT_EQ(transport.IsTransmitReady(), false);

    far_end->Send(FromDevice("go on"));
    EXPECT_TRUE(Eventually([&] { return transport.Read(buffer) == 5; }));
    EXPECT_TRUE(Eventually([&] { return far_end->ReceivedFrameCount() == written / message.size(); }));
    EXPECT_EQ(transport.IsTransmitReady(), true);
    EXPECT_EQ(transport.GetTransmitQueueBytes(), 0u);
}

TEST_F(Cable, WhatWasWrittenGoesOutBeforeTheClose) {
    OpenAs(DeviceType::ZebA2B);
    EXPECT_FALSE(capture.WriteDeviceBytes(Bytes(2981)));
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(capture.WriteDeviceBytes(Bytes(2980)));
    capture.CloseDevice();
    EXPECT_TRUE(Eventually([&] { return far_end->ReceivedFrameCount() == 100; }));
}

// A send that the adapter refuses loses a frame, and what waited behind it would follow a cut stream or
// message: the transport fails, a retry is refused, and nothing goes out until the next open. Over a byte
// stream the writes themselves are not refused at first, for they only queue.
TEST_F(Cable, TheTransportFailsFromARefusedWriteUntilItIsClosed) {
    for (const DeviceType type : {DeviceType::ZebA2B, DeviceType::Talmo2}) {
        SCOPED_TRACE(static_cast<int>(type));
        CDravikEthernetDevice transport(adapter, 1, type, kDevice);
        EXPECT_EQ(transport.IsTransmitReady(), std::nullopt);
        ASSERT_TRUE(transport.Open());
        EXPECT_TRUE(transport.WaitForData(0ms));
        far_end->Send(FromDevice("noise"));
        EXPECT_TRUE(Eventually([&] { return !transport.Purge(); }));
        EXPECT_TRUE(transport.Purge());

        sim::RunIp("link set host0 down\n");
        EXPECT_TRUE(Eventually([&] { return !transport.Write(Bytes(1)); }));
        sim::RunIp("link set host0 up\n");
        EXPECT_EQ(transport.IsTransmitReady(), std::nullopt);
        // With the adapter back, what a retry queued would follow what was lost.
        EXPECT_FALSE(transport.Write(AsBytes("retried")));
        transport.Close();
        ASSERT_TRUE(transport.Open());
        EXPECT_EQ(transport.IsTransmitReady(), true);
        ASSERT_TRUE(transport.Write(AsBytes("reopened")));
        EXPECT_THAT(std::string(AsText(NextAtFarEnd())), testing::EndsWith("reopened"));
    }

    const auto tarrow = CDravikEthernetDevice(adapter, 1, DeviceType::ZebA2B, kDevice).Clone();
    tarrow->SetDeviceType(DeviceType::ZebTarrow);
    ASSERT_TRUE(tarrow->Open());
    EXPECT_FALSE(tarrow->Write(Bytes(1)));
}

// What waited behind a frame that the adapter could not send never goes out, also once the adapter could
// send it.
TEST_F(Cable, WhatWaitedBehindALostFrameNeverGoesOut) {
    CDravikEthernetDevice transport(adapter, 1, DeviceType::ZebA2B, kDevice);
    ASSERT_TRUE(transport.Open());
    far_end->Send(FromDevice("wait", Header::kWholeMessage | Header::kPauseRequest));
    Bytes buffer(100);
    EXPECT_TRUE(Eventually([&] { return transport.Read(buffer) == 4; }));
    // Too long for the adapter now: the first message is lost, the second would fit.
    sim::RunIp("link set host0 mtu 576\n");
    ASSERT_TRUE(transport.Write(Bytes(kMaxFramePayload)));
    ASSERT_TRUE(transport.Write(AsBytes("behind")));

    far_end->Send(FromDevice("go on"));
    EXPECT_TRUE(Eventually([&] { return transport.Read(buffer) == 5; }));
    EXPECT_TRUE(Eventually([&] { return transport.IsTransmitReady() == std::nullopt; }));
    sim::RunIp("link set host0 mtu 1500\n");
    transport.Close();
    ASSERT_TRUE(transport.Open());
    ASSERT_TRUE(transport.Write(AsBytes("reopened")));
    EXPECT_THAT(std::string(AsText(NextToDevice())), testing::EndsWith("reopened"));
}

TEST_F(Cable, AMissingAdapterOrRightIsAStatus) {
    EXPECT_FALSE(capture.OpenAdapterByIndex(PcapAdapterRecord::kNoIndex, kDevice));
    EXPECT_THAT(capture.TakeStatusCodes(), ElementsAre(CaptureStatus::NoSuchAdapter));

    test::SetCaptureRight(false);
    EXPECT_FALSE(capture.OpenAdapterByIndex(adapter, kDevice));
    EXPECT_THAT(capture.TakeStatusCodes(), ElementsAre(CaptureStatus::OpenFailed));
    EXPECT_THAT(DiscoverOnEthernet(), testing::IsEmpty());

    test::SetCaptureRight(true);
    OpenAs(DeviceType::ZebA2B);
    sim::RunIp("link delete host0\n");
    ASSERT_TRUE(Eventually([&] { return capture.GetStatusCount() != 0; }));
    EXPECT_THAT(capture.TakeStatusCodes(), ElementsAre(CaptureStatus::CaptureFailed));
}

class Monitor : public Cable {
protected:
    void SetUp() override {
        Cable::SetUp();
        if (!far_end) return;
        const auto adapters = capture.ListAdapters().value();
        const auto host =
            std::ranges::find(adapters, sim::kHostAdapter, &cvyrEthernetPCAP::AdapterNames::capture_name);
        ASSERT_NE(host, adapters.end());
        ASSERT_TRUE(capture.OpenDevice(host->display_name));
    }

    // A frame of an experimental EtherType.
    static Bytes Frame(size_t size, uint8_t fill) {
        return ByteWriter().Append(kDevice).Append(MakersMac(9)).U16Be(0x88B5).Fill(size - 14, fill).Take();
    }

    void Transmit(Bytes frame, uint16_t description_id) {
        DaxMessage records[2] = {{.descriptionId = description_id}, {.dataLength = 8}};
        SetMessageExtraData(records[0], frame.data(), frame.size());
        EXPECT_EQ(capture.TxMessages(records), 1u);
    }

    DaxMessage NextRecord() {
        DaxMessage record{};
        EXPECT_TRUE(Eventually([&] {
            return capture.GetMessages({&record, 1}, DAX_NETWORK_ETHERNET2) == 1u;
        }));
        return record;
    }

    static Bytes FrameOf(const DaxMessage& record) {
        const auto [bytes, length] = GetMessageExtraData(record);
        return {bytes, bytes + length};
    }
};

TEST_F(Monitor, FramesBecomeRecordsAsFarAsThereIsRoom) {
    const Bytes frame = Frame(1000, 1);
    Deliver(frame);
    Deliver(ByteWriter()
                .Fill(12)
                .U16Be(0xBEEF)
                .U16Be(6)
                .U32Be(0x80ABCDEF)
                .Fill(4)
                .Append(AsBytes("abcde"))
                .Take());
    Deliver(ByteWriter()
                .Fill(12)
                .U16Be(0xBEEF)
                .U16Be(6)
                .U32Be(0x40ABCDEF)
                .Fill(4)
                .Append(AsBytes("fghij"))
                .Take());

    const DaxMessage record = NextRecord();
    EXPECT_EQ(capture.GetQueuedFrameCount(), 2u);
    EXPECT_EQ(FrameOf(record), frame);
    EXPECT_EQ(record.status, DAX_STATUS_CONVERTED);
    EXPECT_EQ(record.protocol, DAX_PROTOCOL_ETHERNET);
    EXPECT_EQ(GetMessageNetworkId(record), 520u);
    EXPECT_EQ(record.systemTimeHigh, 520u);
    EXPECT_EQ(record.hardwareTimeKind, 0x89);
    EXPECT_NEAR(GetMessageHardwareTime(record) / kTicksPerSecond + kTickEpochUnixSeconds, std::time(nullptr),
                120);
    EXPECT_EQ(ByteWriter().Append(BytesOf(record.arbitrationId)).Append(record.data).Take(),
              Bytes(frame.begin(), frame.begin() + 12));

    const DaxMessage joined = NextRecord();
    EXPECT_EQ(AsText(FrameOf(joined)), "abcdefghij");
    EXPECT_EQ(joined.status, DAX_STATUS_CONVERTED | DAX_STATUS_ERROR);
    EXPECT_EQ(joined.status2, DAX_STATUS2_JOINED | DAX_STATUS2_SHORT_FRAME | DAX_STATUS2_CHECKSUM_ERROR);
}

TEST_F(Monitor, KnowsEachOfItsOwnFramesOnce) {
    SetTimeOverride(true);
    const Bytes frame = Frame(60, 2);
    Transmit(frame, 11);
    Transmit(frame, 12);
    for (const uint16_t description_id : {11, 12}) {
        EXPECT_EQ(NextAtFarEnd(), frame);
        const DaxMessage echo = NextRecord();
        EXPECT_EQ(echo.descriptionId, description_id);
        EXPECT_EQ(echo.status, DAX_STATUS_CONVERTED | DAX_STATUS_TRANSMITTED);
    }
    far_end->Send(frame);
    EXPECT_EQ(NextRecord().status, DAX_STATUS_CONVERTED);

    // A frame whose echo is lost is forgotten after two seconds.
    Transmit(frame, 13);
    ASSERT_TRUE(Eventually([&] { return capture.GetQueuedFrameCount() == 1; }));
    capture.PurgeReceive();
    SetTimeOverrideValue(GetTimeMs() + 2000);
    capture.GetMessages({}, DAX_NETWORK_ETHERNET);
    far_end->Send(frame);
    EXPECT_EQ(NextRecord().status, DAX_STATUS_CONVERTED);
    SetTimeOverride(false);
}

TEST(PacketCapture, TheLibraryLivesAsLongAsAnObjectThatLoadedIt) {
#ifdef __SANITIZE_ADDRESS__
    // This build's undefined-behaviour checks read an object's type through a pipe: without a descriptor
    // to spare, every such check fails. The other builds run the test.
    GTEST_SKIP() << "needs file descriptors that this build's checks take";
#endif
    DestroyDiscoveryEthernetPCAP();
    // Without a descriptor to spare, no library can be loaded.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const rlimit none{0, files.rlim_max};
    setrlimit(RLIMIT_NOFILE, &none);
    auto without = std::make_unique<cvyrEthernetPCAP>();
    setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_FALSE(os::IsPcapLoaded());
    EXPECT_FALSE(without->OpenAdapterByIndex(1, kDevice));
    EXPECT_EQ(without->ReadDeviceBytes({}), std::nullopt);

    auto first = std::make_unique<cvyrEthernetPCAP>();
    auto second = std::make_unique<cvyrEthernetPCAP>();
    without.reset();
    first.reset();
    EXPECT_TRUE(os::IsPcapLoaded());
    second.reset();
    EXPECT_FALSE(os::IsPcapLoaded());
}

TEST(PacketCapture, AdaptersAreMatchedByTheirWholeName) {
    const auto usb = test::Root() / "sys/devices/usb1";
    test::WriteFile(usb / "product", "LAN9512/LAN9514 Ethernet\n");
    std::filesystem::create_directories(usb / "interface");
    std::filesystem::create_directories(test::Root() / "sys/class/net/eth1");
    std::filesystem::create_directory_symlink(usb / "interface", test::Root() / "sys/class/net/eth1/device");

    const os::CaptureDevice devices[] = {{"eth10", "a wan MINIPORT"}, {"eth1", ""}, {"eth2", ""}};
    const os::NetworkAdapter adapters[] = {{.name = "eth1", .index = 5, .mac = kDevice}, {.name = "eth2"}};
    const auto records = JoinAdapterLists(devices, adapters);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[0].excluded && records[0].display_name.empty());
    EXPECT_EQ(records[0].interface_index, PcapAdapterRecord::kNoIndex);
    EXPECT_TRUE(!records[1].excluded && records[1].interface_index == 5 && records[1].mac == kDevice);
    EXPECT_EQ(records[1].display_name, "Corvani Ethernet EVB ( eth1 : LAN9512/LAN9514 Ethernet )");
    EXPECT_EQ(records[2].display_name, "eth2 : Network adapter");
}

TEST(PacketCapture, AFullStatusListStartsAgainButRemembersAFailedSend) {
    StatusList status;
    for (int i = 0; i < 500; ++i) status.RecordStatus(CaptureStatus::SendFailed);
    EXPECT_TRUE(status.HasSendFailure());
    EXPECT_THAT(status.Take(), ElementsAre(CaptureStatus::ListOverflowed));
    EXPECT_FALSE(status.HasSendFailure());
}

}  // namespace
}  // namespace vyrdax
