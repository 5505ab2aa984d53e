// The two searches of a local scan that go out on the network, and how their results are merged.
#include <gmock/gmock.h>

#include "discovery/find_devices.h"
#include "discovery/finders/finders.h"
#include "discovery/mdns/mdns_scan.h"
#include "platform/process/process.h"
#include "platform/text/serial_number.h"
#include "sim/environment.h"
#include "sim/network/dns_answers.h"
#include "sim/network/private_network.h"
#include "tests/support/eventually.h"
#include "tests/support/network_namespace.h"
#include "tests/support/test_paths.h"
#include "transports/ethernet/ethernet_pcap.h"

namespace vyrdax {
namespace {

using namespace std::string_literals;
using sim::Announcement;
using sim::DnsResponse;
using testing::ElementsAre;

constexpr os::SocketAddress kEndpoint{{192, 0, 2, 2}, 50'000};

// Serial number, flags, address and port.
std::vector<std::string> Describe(std::span<const DaxDevice> records) {
    std::vector<std::string> lines;
    for (const DaxDevice& record : records) {
        const os::SocketAddress endpoint{std::to_array(record.ipv4Address)};
        lines.push_back(SerialNumberToString(record.serialNumber) + " " + std::to_string(record.flags) + " " +
                        endpoint.AddressText() + ":" + std::to_string(record.tcpPort));
    }
    return lines;
}

std::vector<DaxDevice> Parse(const std::vector<Bytes>& datagrams) {
    std::vector<DaxDevice> devices;
    for (const Bytes& datagram : datagrams) ParseResponse(datagram, 12, devices);
    return devices;
}

TEST(Dns, TheQuestionAsksForTheService) {
    const auto packet =
        BuildQueryPacket({.name = dravikdnsFinderWindows::BuildQueryName(kDeviceServiceName)});
    EXPECT_EQ(AsText(packet.value()), "\0\0\0\0\0\1\0\0\0\0\0\0\7_dravik\4_tcp\5local\0\0\14\0\1"s);
    EXPECT_FALSE(ParseRecords(*packet));
    EXPECT_FALSE(BuildQueryPacket({.name = "\2é"}));
}

TEST(Dns, ANameMayOnlyPointBackwards) {
    struct Case {
        std::string packet;
        size_t start;
        std::optional<std::string> name;
        size_t behind = 0;
    };
    const Case cases[] = {
        {"\1x\0\1y\xC0\0\1z\xC0\3-"s, 7, "\1z\1y\1x", 11},
        {"\xC0\0"s, 0},
        {"\1x\xC0\0"s, 0},
        {"\1x\xC0\0\xC0\0"s, 4},
        {"\xC0\2\0"s, 0},
        {"\0\xC0"s, 1},
        {"\1x", 0},
        {"\1x", 9},
    };
    for (const Case& test : cases) {
        size_t offset = test.start;
        EXPECT_EQ(ReadName(AsBytes(test.packet), offset), test.name);
        EXPECT_EQ(offset, test.name ? test.behind : test.start);
    }
}

TEST(Dns, AnswersMakeAndCompleteRecords) {
    const Announcement device{"Y40123", kEndpoint};
    const DaxDevice expected{.deviceType = 23,
                             .portHandle = 12,
                             .serialNumber = SerialNumberFromString("Y40123"),
                             .clientLimit = 1,
                             .flags = 0x30,
                             .networkAttached = 1,
                             .ipv4Address = {192, 0, 2, 2},
                             .tcpPort = 50'000};
    EXPECT_EQ(AsText(BytesOf(Parse({device.Response()}).at(0))), AsText(BytesOf(expected)));

    const std::string whole = "Y40123 48 192.0.2.2:50000";
    const Bytes text = sim::DnsAnswer(device.FullName(), DnsType::Text, AsBytes("\3a=b"));
    const std::pair<std::vector<Bytes>, std::vector<std::string>> cases[] = {
        {{DnsResponse({device.Ptr(), text, device.A()}), DnsResponse({device.Srv()})}, {whole}},
        {{DnsResponse({device.A(), device.Ptr(), device.Srv()})}, {"Y40123 16 0.0.0.0:50000"}},
        {{device.Response(), Announcement{"Y40123", {{10, 0, 0, 1}, 1}}.Response()}, {whole}},
        {{Announcement{"Y40123", kEndpoint, EncodeDnsName("_http._tcp.local")}.Response()}, {}},
        {{DnsResponse({Announcement{"printer"}.Ptr()}), device.Response()}, {"0 16 0.0.0.0:0", whole}},
    };
    for (const auto& [datagrams, records] : cases) EXPECT_EQ(Describe(Parse(datagrams)), records);

    for (Bytes cut = DnsResponse({device.Ptr(), device.Srv(), device.A(), text}); !cut.empty();) {
        cut.pop_back();
        EXPECT_THAT(Parse({cut}), testing::IsEmpty()) << cut.size();
    }
}

// Whatever one byte becomes, the parse stays within the datagram, which the sanitizer builds watch, and
// the one instance that it names makes one device at the most.
TEST(Dns, ASpoiltByteLeadsNowhereOutsideTheAnswer) {
    const Announcement device{"Y40123", kEndpoint};
    const Bytes response = DnsResponse({device.Ptr(), device.Srv(), device.A()});
    for (size_t at = 0; at < response.size(); ++at) {
        for (const uint8_t value : {0x00, 0x01, 0x3F, 0x40, 0xC0, 0xFF}) {
            Bytes spoilt = response;
            spoilt[at] = value;
            EXPECT_LE(Parse({spoilt}).size(), 1u) << at;
        }
    }
}

TEST(TcpDevices, ReplaceOnlyNetworkRecordsAndOnlyWhenTheyCanBeReached) {
    const auto known = [](const char* serial, uint32_t on_network) {
        return DaxDevice{.serialNumber = SerialNumberFromString(serial), .networkAttached = on_network};
    };
    std::vector<DaxDevice> found{known("Y40001", 0), known("Y40002", 1), known("Y40003", 1),
                                 known("Y40004", 1)};
    const Announcement no_address{"Y40003", kEndpoint};
    std::vector<Bytes> datagrams{DnsResponse({no_address.Ptr(), no_address.Srv()}),
                                 Announcement{"Y40004", {kEndpoint.address}}.Response()};
    // Then a model without TCP, no model, a type that is not wanted, and one device too many.
    for (const char* serial : {"Y40001", "Y40002", "K40001", "ZZ0001", "Q80001", "Y40005", "Y40006"}) {
        datagrams.push_back(Announcement{serial, kEndpoint}.Response());
    }
    MergeTcpDevices(Parse(datagrams), {DeviceType::ZebA2B, DeviceType::Pellmark4_4}, 5, found);
    EXPECT_THAT(Describe(found),
                ElementsAre("Y40001 0 0.0.0.0:0", "Y40002 48 192.0.2.2:50000", "Y40003 0 0.0.0.0:0",
                            "Y40004 0 0.0.0.0:0", "Y40005 48 192.0.2.2:50000"));
}

class NetworkScan : public testing::Test {
protected:
    void SetUp() override {
        if (test::IsolateNetwork()) host = sim::AdapterAddress(sim::kHostAdapter);
    }

    // Searches with the pause held open until a response has arrived. `respond` runs after the question.
    std::vector<DaxDevice> FindByMdns(const std::function<void()>& respond) {
        struct HeldPause : Clock {
            std::function<void()> hold;
            void Sleep(Duration duration) override {
                if (duration == dravikdnsFinderWindows::kAnswerTime) hold();
                Clock::Sleep(duration);
            }
        } clock;
        os::SocketHandle witness(os::SocketType::Udp);
        EXPECT_TRUE(JoinMdnsGroup(witness, host));
        clock.hold = [&] {
            respond();
            EXPECT_TRUE(test::Eventually([&] {
                Bytes datagram(9000);
                datagram.resize(witness.Receive(datagram).value_or(0));
                return !Parse({datagram}).empty();
            }));
        };
        std::vector<DaxDevice> devices;
        ReplaceClock(&clock);
        EXPECT_TRUE(dravikdnsFinderWindows().Find(devices));
        ReplaceClock(nullptr);
        return devices;
    }

    os::IpAddressRow host;
};

TEST_F(NetworkScan, AnIndependentResponderIsUnderstood) {
    cvyrProcess responder;
    sim::OnDeviceSide([&] {
        ASSERT_TRUE(
            responder.Start({{"/usr/bin/python3", test::SourceDir() / "tests/discovery/mdns_responder.py",
                              "Y4A1B2", "192.0.2.2", "50000"}}));
    });
    std::string output;
    ASSERT_TRUE(test::Eventually([&] { return (output += responder.ReadAvailable()) == "ready\n"; }))
        << output;

    const auto devices = FindByMdns([] {});
    responder.Kill();
    ASSERT_THAT(Describe(devices), ElementsAre("Y4A1B2 48 192.0.2.2:50000"));
    EXPECT_EQ(devices[0].portHandle, host.interface_index);
}

TEST_F(NetworkScan, AnAnswerIsReadBehindEmptyAndOversizedDatagrams) {
    const auto devices = FindByMdns([] {
        sim::OnDeviceSide([] {
            os::SocketHandle socket(os::SocketType::Udp);
            ASSERT_TRUE(JoinMdnsGroup(socket, sim::AdapterAddress(sim::kDeviceAdapter)));
            for (const Bytes& datagram :
                 {Bytes(), Bytes(1537), Announcement{"Y40001", kEndpoint}.Response()}) {
                ASSERT_TRUE(socket.SendTo(datagram, kMdnsGroup));
            }
        });
    });
    EXPECT_THAT(Describe(devices), ElementsAre("Y40001 48 192.0.2.2:50000"));
}

TEST_F(NetworkScan, RawEthernetListsEachDeviceOnceAndUnwantedOnesPushNoneOut) {
    sim::Simulator simulation;
    for (const char* model : {"Talmo3", "Talmo3", "ZebA2B"})
        simulation.Add({.model = model, .link = "ethernet"});
    const test::SettlingClock clock(simulation);
    EXPECT_EQ(FindDevices().size(), 3u);

    const uint32_t serial = simulation.GetDevice(2).SerialNumber();
    DaxDevice expected{.deviceType = 23,
                       .portHandle = host.interface_index,
                       .serialNumber = serial,
                       .clientLimit = 1,
                       .flags = 0x10,
                       .networkAttached = 1};
    CopyBytes(MakersMac(serial), expected.macAddress);
    EXPECT_EQ(AsText(BytesOf(FindDevicesOfType(DeviceType::ZebA2B, 1).at(0))), AsText(BytesOf(expected)));

    std::vector<DaxDevice> found{expected};
    for (const Finder& finder : Finders()) {
        if (finder.is_ethernet && IsWanted({DeviceType::ZebA2B, DeviceType::Talmo3}, finder.type)) {
            FindOnEthernet(finder, 2, found);
        }
    }
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(DeviceType{found[1].deviceType}, DeviceType::Talmo3);
    EXPECT_EQ(DeviceTypeFromSerial(found[1].serialNumber), DeviceType::Talmo3);
}

TEST_F(NetworkScan, TheOptionsSwitchEachSearchOff) {
    sim::Simulator simulation;
    simulation.Add({.link = "ethernet"});
    simulation.Add({.link = "tcp"});
    const test::SettlingClock clock(simulation);
    for (const auto& [ethernet, tcp, count] : {std::tuple{"", "1", 2u}, {"", "", 1u}, {"0", "1", 0u}}) {
        sim::SetOption("DiscoverOnEthernet", ethernet);
        sim::SetOption("DiscoverForTCP", tcp);
        EXPECT_EQ(FindDevices().size(), count);
    }
}

TEST_F(NetworkScan, UnloadingGivesBackTheAdaptersAndLibpcap) {
    EXPECT_THAT(DiscoverOnEthernet(), testing::IsEmpty());
    EXPECT_TRUE(os::IsPcapLoaded());
    ShutDownDiscovery();
    EXPECT_FALSE(os::IsPcapLoaded());
}

}  // namespace
}  // namespace vyrdax
