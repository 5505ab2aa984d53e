// The finders over a sysfs tree, and the other questions that are put to it.
#include <gmock/gmock.h>

#include <list>

#include "discovery/finders/finders.h"
#include "models/model_transport.h"
#include "platform/text/format.h"
#include "platform/text/serial_number.h"
#include "sim/environment.h"
#include "sim/usb/sysfs_entry.h"
#include "tests/support/simulation.h"
#include "transports/port_registry.h"
#include "transports/usb/usb_lookups.h"

namespace vyrdax::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr auto kComposite = os::UsbDriver::Composite;
constexpr auto kBridge = os::UsbDriver::SerialBridge;
constexpr auto kVirtualCom = os::UsbDriver::VirtualCom;

std::string Serials(std::span<const DaxDevice> records) {
    std::string serials;
    for (const DaxDevice& record : records) serials += SerialNumberToString(record.serialNumber) + ' ';
    return serials;
}

class UsbScan : public testing::Test {
protected:
    UsbScan() {
        sim::PrepareEnvironment();
        sim::SetOption("UseDeviceServer", "0");
    }

    void Attach(const sim::UsbIdentity& identity) { attached.emplace_back(identity); }

    std::list<sim::SysfsEntry> attached;
};

TEST_F(UsbScan, ARecordFollowsTheDevicesTextAndDriver) {
    const std::pair<sim::UsbIdentity, const char*> cases[] = {
        // Serial, type, port, flags and interface code.
        {{0x701, "K60000"}, "K60000 4000000 144 c0 0"},
        {{0x1101, "K5ZZZZ"}, "K5ZZZZ 400000 144 c0 0"},
        {{0x1102, "K90001xy"}, "K90001 40000000 144 c0 0"},
        {{0x110C, "Q20001"}, "Q20001 5 144 c0 0"},
        {{0x5, "K80001A", kBridge}, "K80001 20000000 33 80 0"},
        {{0x6, "Y40001", kBridge}, "Y40001 17 0 80 0"},
        {{0x6, "Y40001", kBridge, false}, "Y40001 17 0 80 0"},
        {{0x1206, "Y40001", kComposite}, "Y40001 17 0 50 0"},
        {{0x901, "400000ia", kBridge}, "400000 40000 33 80 200"},
        {{0x901, "499999icA", kBridge}, "499999 40000 33 80 400"},
        {{0x901, "400001IB", kBridge}, "400001 40000 33 80 0"},
        // Not listed.
        {{0x901, "399999ia", kBridge}, ""},
        {{0x901, "500000ia", kBridge}, ""},
        {{0x701, "K70000"}, ""},
        {{0x701, "K60001xy"}, ""},
        {{0x702, "K60001"}, ""},
        {{0x1202, "Q20001", kComposite}, ""},
        {{0x5, "K80001", kBridge, false}, ""},
        {{0x701, ""}, ""},
        {{0x701, std::string(5000, '9')}, ""},
        {{.product_id = 0x701, .serial_text = "K60001", .vendor_id = build::kUsbVendorId + 1u}, ""},
    };
    for (const auto& [identity, expected] : cases) {
        const sim::SysfsEntry entry(identity);
        std::string found;
        for (const DaxDevice& record : FindDevices()) {
            found += Serials({&record, 1}) + Format("%x %u %x %x", record.deviceType, record.portHandle,
                                                    record.flags, record.interfaceCode);
        }
        EXPECT_EQ(found, expected) << identity.serial_text;
    }
}

TEST_F(UsbScan, TheLimitCutsInTheFindersOrderAndEachTypeIsThenSorted) {
    Attach({0x1206, "Y40001", kComposite});
    Attach({0x701, "K60003"});
    Attach({0x1000, "K60005"});
    Attach({0x1101, "K40001"});
    EXPECT_EQ(Serials(FindDevices()), "K40001 K60003 K60005 Y40001 ");
    EXPECT_EQ(Serials(FindDevices({}, 2)), "K40001 K60005 ");
    EXPECT_EQ(Serials(FindDevices({}, 0)), "");
    EXPECT_EQ(Serials(FindDevices({DeviceType::ZebA2B}, 1)), "Y40001 ");

    sim::SetOption("DiscoverOnUSB", "0");
    EXPECT_EQ(Serials(FindDevices()), "K40001 K60003 K60005 ");
}

TEST_F(UsbScan, BesideTheServiceOnlyTovelsAreAddedAndTheyAreMarked) {
    sim::SetOption("UseDeviceServer", "1");
    const Simulation simulation;
    Attach({0x701, "K60001"});
    Attach({0x901, "400001ib", kBridge});
    EXPECT_EQ(Serials(FindDevices()), "Q80001 400001 ");
    EXPECT_EQ(Serials(FindDevices({}, 1)), "Q80001 ");
    EXPECT_EQ(Serials(FindDevicesOfType(DeviceType::Talmo3)), "Q80001 ");

    PortRegistry holder;
    holder.RegisterComPort(attached.back().ComPort(), 400'001);
    EXPECT_EQ(FindDevices().back().clientCount, 1u);
}

TEST(Finders, EachFindsAModelThatHasSuchALink) {
    for (const Finder& finder : Finders()) {
        const uint32_t serial = finder.FirstSerial();
        const LinkRule& links = FindModel(finder.type, serial)->links;
        const LinkType link = ChooseLink(links, {.networkAttached = finder.is_ethernet});
        EXPECT_EQ(link == LinkType::RawEthernet, finder.is_ethernet) << SerialNumberToString(serial);
        EXPECT_NE(link, LinkType::None) << SerialNumberToString(serial);
    }
}

TEST(Finders, AnEthernetAnswerIsClaimedOnceWithinItsBlockAndTheLimit) {
    std::vector<DaxDevice> answers;
    for (const char* text :
         {"Y3ZZZZ", "Y4ZZZZ", "Y40007", "Y40008", "Y50000", "Y4ZZZZ", "Y40000", "Y40009"}) {
        answers.push_back({.serialNumber = SerialNumberFromText(text), .networkAttached = 1});
    }
    answers[3].networkAttached = 0;
    std::vector<DaxDevice> found = {{.serialNumber = answers[2].serialNumber}};

    ClaimEthernet({.type = DeviceType::ZebA2B, .is_ethernet = true}, answers, 3, found);
    EXPECT_EQ(Serials(found), "Y40007 Y4ZZZZ Y40000 ");
    std::vector<uint32_t> types;
    for (const DaxDevice& answer : answers) types.push_back(answer.deviceType);
    EXPECT_THAT(types, ElementsAre(0, 23, 0, 0, 0, 0, 23, 0));
}

TEST_F(UsbScan, LookupsLeadFromASerialNumberToItsBridgeAndBack) {
    Attach({0x901, "400001ib", kBridge});
    Attach({0x701, "K60001", kVirtualCom});
    const std::string container = GetUsbContainerIdBySerial(400'001, 0x901);
    EXPECT_EQ(FindUsbSerialByContainerId(container, 0x901), "400001ib");
    EXPECT_THAT(FindSerenumInstanceByContainerId(container), testing::EndsWith("/1-1:1.0/ttyUSB0"));
    EXPECT_TRUE(IsSerialInSerenumList(400'001, 0x901));

    EXPECT_FALSE(IsSerialInSerenumList(SerialNumberFromText("K60001"), 0x701));
    EXPECT_THAT(GetUsbContainerIdBySerial(400'001, 0x701) + FindUsbSerialByContainerId(container, 0x701) +
                    FindSerenumInstanceByContainerId(""),
                IsEmpty());
}

}  // namespace
}  // namespace vyrdax::test
