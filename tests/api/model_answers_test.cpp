// What the model of an open device lacks is refused by the library, before the device is asked.
#include "api/handle_registry.h"
#include "sim/application.h"
#include "sim/topics/hardware.h"
#include "sim/topics/versions.h"
#include "tests/api/api_fixture.h"

namespace vyrdax::test {
namespace {

class ModelAnswers : public ApiTest {
protected:
    // Counts how often the simulated device was sent `command`, which tells a refusal by the
    // library from one by the device.
    size_t Asked(size_t device, ExtendedCommand command) {
        return simulation[device].Get<sim::Application>()->Count(command);
    }
};

TEST_F(ModelAnswers, ABusVoltageMonitorThatTheModelLacksIsNotAskedFor) {
    const DaxHandle tarn = OpenNew("ZebTarn3");
    // The simulated device is given a monitor all the same, so that a 0 from the calls below comes
    // from what the library knows of the model.
    simulation[1].Get<sim::Hardware>()->voltage_monitor = true;
    uint32_t millivolts = 7;
    EXPECT_EQ(vyrdaxEnableBusVoltageMonitor(tarn, 1), 0);
    EXPECT_EQ(vyrdaxGetBusVoltage(tarn, &millivolts), 0);
    EXPECT_EQ(millivolts, 7u);
    EXPECT_EQ(Asked(1, ExtendedCommand::BusVoltageMonitor) + Asked(1, ExtendedCommand::BusVoltage), 0u);
}

TEST_F(ModelAnswers, ABrunnelThatLostItsMainPowerHasNoClockToAsk) {
    const DaxHandle brunnel = OpenNew("ZebBrunnel");
    DaxClockTime time{.second = 5, .minute = 6, .hour = 7, .day = 8, .month = 9, .year = 24};
    ASSERT_EQ(vyrdaxSetRTC(brunnel, &time), 1);

    // Its main processor no longer reports a version, which the next look at the versions finds.
    for (const ChipId chip : {chip::kBrunnelZchip, chip::kBrunnelFfgZchip})
        simulation[1].Get<sim::Versions>()->Set(chip, 0xFFFF);
    FindDaxObject(brunnel)->GetComponentVersions(/*refresh=*/true);
    // Taken after the accepted write above: the two refused calls must leave this sum as it is,
    // not at zero.
    const size_t asked = Asked(1, ExtendedCommand::RtcWrite) + Asked(1, ExtendedCommand::RtcRead);
    EXPECT_EQ(vyrdaxSetRTC(brunnel, &time), 0);
    // The clock was set to 24, so 30 shows that a refused read leaves the host's structure alone.
    time.year = 30;
    EXPECT_EQ(vyrdaxGetRTC(brunnel, &time), 0);
    EXPECT_EQ(time.year, 30);
    EXPECT_EQ(Asked(1, ExtendedCommand::RtcWrite) + Asked(1, ExtendedCommand::RtcRead), asked);
}

TEST_F(ModelAnswers, ABrunnelWhoseConnectGetsNoComponentListKeepsItsClock) {
    simulation.Add({.model = "ZebBrunnel"});
    // Has to come before Open, since the connect already asks for the list. A list that did not
    // come is no sign of lost power, so the clock calls still go through, even after a refresh.
    simulation[1].Get<sim::Application>()->Ignore(ExtendedCommand::ComponentVersions);
    const DaxHandle brunnel = Open(1);
    DaxClockTime time{.second = 5, .minute = 6, .hour = 7, .day = 8, .month = 9, .year = 24};
    EXPECT_EQ(vyrdaxSetRTC(brunnel, &time), 1);
    FindDaxObject(brunnel)->GetComponentVersions(/*refresh=*/true);
    EXPECT_EQ(vyrdaxGetRTC(brunnel, &time), 1);
    // One write and one read, both of which reached the device.
    EXPECT_EQ(Asked(1, ExtendedCommand::RtcWrite) + Asked(1, ExtendedCommand::RtcRead), 2u);
}

TEST_F(ModelAnswers, ThePhyCountIsTheModels) {
    const DaxHandle halcot = OpenNew("ZebHalcot");
    const std::pair<DaxHandle, uint32_t> cases[] = {{Open(), 0}, {halcot, 4}};
    for (const auto& [handle, count] : cases) {
        const auto device = FindDaxObject(handle);
        // Stops here on a null object, which the next line would dereference.
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetPhyCount(), count);
    }
}

}  // namespace
}  // namespace vyrdax::test
