// The two routines that go through all USB 2 bridges: the EEPROM repair and the cycling of a port.
#include <gtest/gtest.h>

#include <list>

#include "bootloaders/chip/port_cycle.h"
#include "discovery/eeprom_fix.h"
#include "platform/build_settings.h"
#include "platform/files/file_system.h"
#include "platform/os/tty.h"
#include "sim/environment.h"
#include "sim/usb/bridge_nodes.h"
#include "sim/usb/pty.h"

namespace vyrdax {
namespace {

using sim::BridgeEeprom;

constexpr BridgeEeprom kFaulty = {.vendor_id = build::kUsbVendorId, .product_id = 0x701};

class Bridges : public testing::Test {
protected:
    Bridges() { sim::LoadStandIn(d2xx::kLibraryName); }

    void Attach(const std::string& serial_text, const std::optional<BridgeEeprom>& eeprom = kFaulty) {
        attached_.emplace_back(sim::D2xxNode(serial_text));
        if (eeprom) WriteWholeFile(sim::D2xxEepromFile(serial_text), BytesOf(*eeprom));
    }

    static BridgeEeprom EepromOf(const std::string& serial_text) {
        BridgeEeprom eeprom;
        std::ranges::copy(ReadWholeFile(sim::D2xxEepromFile(serial_text)).value(),
                          MutableBytesOf(eeprom).begin());
        return eeprom;
    }

    static bool WasRepaired(const std::string& serial_text) {
        const BridgeEeprom eeprom = EepromOf(serial_text);
        EXPECT_EQ(eeprom.enumerations, eeprom.serial_number_enable) << serial_text;
        return eeprom.serial_number_enable == 1 && eeprom.serial_number_enable_r == 1;
    }

private:
    std::list<sim::Pty> attached_;
};

TEST_F(Bridges, OnlyTheAnalogDevicesThatHideTheirSerialNumberAreRepaired) {
    EXPECT_EQ(FixdaxAnalogDevice(), 0u);
    for (const char* text : {"199999", "299999", "300000"}) Attach(text);
    for (int i = 0; i < 40; ++i) Attach(std::to_string(200'000 + i));
    Attach("210000", BridgeEeprom{.vendor_id = build::kUsbVendorId, .product_id = 0x702});
    Attach("210001", BridgeEeprom{.vendor_id = build::kUsbVendorId + 1, .product_id = 0x701});
    Attach("210002", BridgeEeprom{build::kUsbVendorId, 0x701, 0, 1});

    EXPECT_EQ(FixdaxAnalogDevice(), 0u);
    for (const char* text : {"200000", "200039", "299999"}) EXPECT_TRUE(WasRepaired(text)) << text;
    for (const char* text : {"199999", "300000", "210000", "210001", "210002"})
        EXPECT_FALSE(WasRepaired(text)) << text;
}

TEST_F(Bridges, AFailedEepromIsReportedThoughTheRestGoesWell) {
    Attach("200001", std::nullopt);
    Attach("200002");
    EXPECT_EQ(FixdaxAnalogDevice(), sim::kBridgeFailure);
    EXPECT_TRUE(WasRepaired("200002"));

    BridgeEeprom locked = kFaulty;
    locked.write_protected = 1;
    WriteWholeFile(sim::D2xxEepromFile("200001"), BytesOf(locked));
    EXPECT_EQ(FixdaxAnalogDevice(), sim::kBridgeFailure);
}

TEST_F(Bridges, OneThatIsHeldIsPassedOver) {
    Attach("200001");
    Attach("200002");
    const auto holder = os::OpenTty(sim::D2xxNode("200001"));
    EXPECT_EQ(FixdaxAnalogDevice(), 0u);
    EXPECT_TRUE(!WasRepaired("200001") && WasRepaired("200002"));
    EXPECT_FALSE(CycleUsbPort(200'001));
}

TEST_F(Bridges, APortIsCycledByItsSerialNumber) {
    Attach("50001");
    Attach("50002A");
    EXPECT_FALSE(CycleUsbPort(50'003));
    EXPECT_TRUE(CycleUsbPort(50'002));
    EXPECT_EQ(EepromOf("50001").enumerations, 0);
    EXPECT_EQ(EepromOf("50002A").enumerations, 1);
}

}  // namespace
}  // namespace vyrdax
