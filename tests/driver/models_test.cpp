// What a connect learns from each model (the versions and status that the simulated device was given), and
// that an operation keeps to the model's port that it found.
#include <thread>

#include "driver/operations/ethernet_operations.h"
#include "firmware/checkers/update_checker.h"
#include "firmware/images/built_in_images.h"
#include "platform/text/serial_number.h"
#include "sim/topics/versions.h"
#include "tests/driver/driver_fixture.h"
#include "tests/support/development_bundle.h"

namespace vyrdax::test {
namespace {

class ModelReports : public DriverTest {
protected:
    void ForEachDirectModel(const std::function<void()>& check) {
        for (const SerialBlock& block : SerialBlocks()) {
            const Model* model = FindModel(block.type, SerialNumberFromString(block.first_serial));
            if (!model || model->generation != kDirectGeneration) continue;
            SCOPED_TRACE(block.name);
            Attach(std::string(block.name));
            check();
        }
    }

    // Gives each chip a version of its own, connects, and returns the chips that the port then knows.
    std::vector<ChipId> ExpectVersionsToArrive() {
        for (const ComponentVersion& chip : std::vector(device->Get<sim::Versions>()->chips)) {
            device->Get<sim::Versions>()->Set(chip.chip_id, chip.chip_id << 8 | 9);
        }
        EXPECT_TRUE(driver->OpenDevice());
        std::vector<ChipId> chips;
        for (const auto& [id, entry] : driver->Info().GetChipVersionMap()) {
            EXPECT_EQ(entry.version, device->Get<sim::Versions>()->Word(id)) << id;
            chips.push_back(id);
        }
        return chips;
    }

    std::shared_ptr<DevicePort> Port() { return driver->Info().GetDevicePort(); }
};

TEST_F(ModelReports, ThePortDecodesEachChipsVersionAndTheStatus) {
    ForEachDirectModel([&] {
        EXPECT_GE(ExpectVersionsToArrive().size(), device->Port().GetModel().versions.size());
        EXPECT_TRUE(Port()->HasDeviceStatus());
        EXPECT_TRUE(Port()->GetOnlineCapability().can_go_online);
        EXPECT_EQ(Port()->GetNetworkStatusByte2(DAX_NETWORK_ETHERNET),
                  Port()->GetModel().status.max_entries != 0);
    });
}

TEST_F(ModelReports, OtherChipsAndFilledSlotsAreRecognised) {
    Attach("Talmo2");
    device->Get<sim::Versions>()->Replace(chip::kTalmo2Core, chip::kTalmo2CoreSg4);
    device->Get<sim::Versions>()->Replace(chip::kTalmo2Cchip, chip::kTalmo2Zchip);
    EXPECT_THAT(ExpectVersionsToArrive(), testing::ElementsAre(39, 43, 105));

    Attach("Tovel", 3);
    device->Get<sim::Versions>()->Replace(chip::kZolvMchip, chip::kSprettZchip);
    device->Get<sim::Versions>()->Replace(chip::kZolvZchip, chip::kSprettFchip);
    for (const ChipId id : {14, 242, 241}) device->Get<sim::Versions>()->Set(id, 1);
    EXPECT_THAT(ExpectVersionsToArrive(), testing::ElementsAre(14, 19, 20, 78, 83, 241, 242));
    EXPECT_TRUE(Port()->HasFlexRay());
}

TEST_F(ModelReports, NoFreshDeviceNeedsAnUpdate) {
    LoadDevelopmentBundle();
    ForEachDirectModel([&] {
        ASSERT_TRUE(driver->OpenDevice());
        const std::string serial = SerialNumberToString(device->SerialNumber());
        const auto running = driver->Info().GetComponentVersions(false);
        const auto checker = CreateUpdateChecker(
            BuiltInImageMarker, {device->Type(), serial, running, Port()->GetFirmwareChipIds(),
                                 driver->Info().GetChannelBoardId(kMainChannel)});
        ASSERT_TRUE(checker);
        for (const auto& [id, needed] : checker->CheckForUpdates(false)) EXPECT_FALSE(needed) << id;
    });
}

// A port that goes away while a PHY operation runs is looked at once: the operation fails and does not
// fall through to the port that is no longer there.
TEST_F(ModelReports, APhyOperationKeepsToThePortItFound) {
    Open("ZebTarn3");
    const std::shared_ptr<DevicePort> port = Port();
    ASSERT_GT(port->GetPhyCount(), 0u);
    const Bytes too_large(port->GetPhyFirmwareMaxSize(0) + 1);
    {
        std::jthread swapper([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                driver->Info().Reset(nullptr);
                driver->Info().Reset(port);
            }
        });
        for (int i = 0; i < 100'000; ++i) {
            uint32_t status = DAX_PHY_OK;
            ASSERT_FALSE(FlashPhyFirmware(*driver, 0, too_large, status));
            ASSERT_TRUE(status == DAX_PHY_NO_SUCH_PHY || status == DAX_PHY_IMAGE_TOO_LARGE) << status;
        }
    }
    uint32_t status = DAX_PHY_OK;
    EXPECT_FALSE(FlashPhyFirmware(*driver, 0, too_large, status));
    EXPECT_EQ(status, uint32_t{DAX_PHY_IMAGE_TOO_LARGE});
}

}  // namespace
}  // namespace vyrdax::test
