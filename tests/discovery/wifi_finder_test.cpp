#include "discovery/finders/wifi_finder.h"

#include <gmock/gmock.h>
#include <linux/genetlink.h>
#include <linux/nl80211.h>
#include <sys/socket.h>

#include <cerrno>
#include <filesystem>

#include "platform/os/network_services.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {
namespace {

using testing::ElementsAre;

Bytes Attribute(uint16_t type, ByteView value) {
    return ByteWriter().U16Le(4 + value.size()).U16Le(type).Append(value).Fill(-value.size() % 4).Take();
}

Bytes Radio(uint32_t index, const std::string& name) {
    return ByteWriter()
        .Append(Attribute(NL80211_ATTR_IFNAME, AsBytes(name + '\0')))
        .Append(Attribute(NL80211_ATTR_IFINDEX, BytesOf(index)))
        .Take();
}

// The name is not the first element. `missing` bytes of it are announced, but not there.
Bytes Station(std::string_view ssid, uint16_t capability = 0x411, size_t missing = 0) {
    ByteWriter elements;
    elements.Append(Bytes{1, 1, 0x82}).U8(0).U8(ssid.size() + missing).Append(AsBytes(ssid));
    return Attribute(NL80211_ATTR_BSS | NLA_F_NESTED,
                     ByteWriter()
                         .Append(Attribute(NL80211_BSS_INFORMATION_ELEMENTS, elements.View()))
                         .Append(Attribute(NL80211_BSS_CAPABILITY, BytesOf(capability)))
                         .View());
}

// The kernel's side of the socket is played by the test, which queues its answers ahead of the requests.
class WifiFinderTest : public testing::Test {
protected:
    static constexpr uint16_t kFamily = 28;

    WifiFinderTest() {
        os::FileDescriptor netlink = Connect();
        Answer({Attribute(CTRL_ATTR_FAMILY_ID, BytesOf(kFamily))}, NLMSG_ERROR);
        service = os::WirelessService::Open(std::move(netlink));
    }

    // A new socket to the stand-in kernel, whose other end is returned.
    os::FileDescriptor Connect() {
        int ends[2];
        socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, ends);
        kernel.Reset(ends[0]);
        sequence_ = 0;
        return os::FileDescriptor(ends[1]);
    }

    void Answer(const std::vector<Bytes>& answers, uint16_t end = NLMSG_DONE, int32_t error = 0) {
        ++sequence_;
        ByteWriter datagram;
        const auto start = [&](uint16_t type, size_t size) -> ByteWriter& {
            return datagram.U32Le(20 + size).U16Le(type).U16Le(0).U32Le(sequence_).U32Le(0);
        };
        for (const Bytes& answer : answers) start(kFamily, answer.size()).U32Le(0).Append(answer);
        if (!answers.empty()) kernel.WriteAll(datagram.Take());
        kernel.WriteAll(start(end, 0).U32Le(error).View());
    }

    static void Note(std::string_view text, DaxDevice&) { texts.emplace_back(text); }
    static inline std::vector<std::string> texts;

    os::FileDescriptor kernel;
    std::optional<os::WirelessService> service;
    std::set<int32_t> seen;
    CDravik4GFinder finder{seen, Note};

private:
    uint32_t sequence_ = 0;
};

TEST_F(WifiFinderTest, ReportsEachNewDeviceOnce) {
    texts.clear();
    seen = {400002};
    Answer({Radio(3, "wlan0"), Radio(4, "wlan1"), Radio(5, "wlan2")});
    Answer({Station("QuartovAP400001"), Station("QuartovAP400002"), Station("QuartovAP400003", 0x2),
            Station("QuartovAP400004", 1, 9), Station("QuartovAP"), Station("QuartovAP-5"),
            Station("Quartov"), Station("QuartovA"), Station("Cafe")});
    Answer({}, NLMSG_ERROR, -ENODEV);
    Answer({Station("QuartovAP400001"), Station("QuartovA_400009ib")});

    DaxDevice records[4];
    std::ranges::fill(MutableBytesOf(records), 0xEE);
    ASSERT_EQ(finder.ScanWifi(records, 1, service.value()), 2u);
    EXPECT_THAT(texts, ElementsAre("400001", "400009ib"));
    EXPECT_THAT(seen, ElementsAre(-5, 0, 400001, 400002, 400009));
    EXPECT_EQ(records[0].serialNumber, 0xEEEEEEEE);
    EXPECT_EQ(records[3].serialNumber, 0xEEEEEEEE);

    const auto sighting = CDravik4GFinder::SightingOf(records[2]);
    EXPECT_EQ(sighting.access_point->ssid, "QuartovA_400009ib");
    EXPECT_EQ(sighting.radio->name, "wlan2");
    std::ranges::fill(MutableBytesOf(records[1]).subspan(40, 16), 0);
    EXPECT_TRUE(
        std::ranges::equal(BytesOf(records[1]), BytesOf(DaxDevice{0x40000, 0xFFFFFF00, 0, 400001, 1})));
}

TEST_F(WifiFinderTest, ADeviceWithoutRoomIsLeftForTheNextScan) {
    CDravik4GFinder tovel(seen);
    DaxDevice record{};
    for (const uint32_t serial : {400001, 400002}) {
        Answer({Radio(3, "wlan0")});
        Answer({Station("QuartovAP400001ic"), Station("QuartovAP400002ic")});
        EXPECT_EQ(tovel.ScanWifi({&record, 1}, 0, service.value()), 1u);
        EXPECT_EQ(record.serialNumber, serial);
        EXPECT_EQ(record.interfaceCode, 0x400);
    }
}

TEST_F(WifiFinderTest, TheServiceRunsOnlyWhenTheKernelNamesItsFamily) {
    const struct {
        std::vector<Bytes> answers;
        int32_t error;
        bool running;
    } cases[] = {
        {{Attribute(CTRL_ATTR_FAMILY_ID, BytesOf(kFamily))}, 0, true},
        {{}, -ENOENT, false},  // a kernel without the wireless module
        {{Attribute(CTRL_ATTR_FAMILY_NAME, AsBytes(std::string("nl80211") + '\0'))}, 0, false},
    };
    for (const auto& [answers, error, running] : cases) {
        SCOPED_TRACE(error);
        os::FileDescriptor netlink = Connect();
        Answer(answers, NLMSG_ERROR, error);
        EXPECT_EQ(IsWlanServiceRunning(std::move(netlink)), running);
    }
    EXPECT_FALSE(IsWlanServiceRunning(os::FileDescriptor()));  // one without generic netlink sockets
}

TEST_F(WifiFinderTest, AgreesWithTheRealKernel) {
    auto real = os::WirelessService::Open();
    EXPECT_TRUE(real ? real->ListInterfaces().has_value() : !std::filesystem::exists("/sys/class/ieee80211"));

    DaxDevice record{};
    EXPECT_EQ(finder.ScanWifi({&record, 1}, 0), 0u);
    std::filesystem::create_directories(Root() / "sys/class/ieee80211");
    ASSERT_TRUE(os::LoadWlan());
    EXPECT_EQ(finder.ScanWifi({&record, 1}, 0), 0u);
    os::ReleaseWlan();
}

}  // namespace
}  // namespace vyrdax::test
