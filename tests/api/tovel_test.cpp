// A Tovel on its own link, through the C interface.
#include "bootloaders/quarrin/quarrin_bootloader.h"
#include "driver/dravik.h"
#include "messages/message_fields.h"
#include "platform/options/options.h"
#include "sim/bootloader/faults.h"
#include "sim/bootloader/flash.h"
#include "sim/bootloader/mendo_mode.h"
#include "sim/environment.h"
#include "sim/quarrin/fpga.h"
#include "sim/quarrin/quarrin_link.h"
#include "sim/quarrin/zolv_boards.h"
#include "sim/topics/settings_store.h"
#include "sim/topics/traffic.h"
#include "tests/api/update_fixture.h"

namespace vyrdax::test {
namespace {

using namespace chip;
using testing::Contains;
using testing::IsEmpty;

class TovelTest : public UpdateTest {
protected:
    void Age(const std::vector<ChipId>& chips) {
        for (const ChipId id : chips) tovel.Get<sim::Versions>()->Set(id, kOldVersion);
    }
    void FillSlots() {
        for (const uint32_t slot : {kSlotAChannel, kSlotBChannel})
            tovel.Get<sim::ZolvBoards>()->FillSlot(slot);
    }
    void ExpectImagesIn(const std::vector<ChipId>& chips) {
        for (const ChipId id : chips)
            EXPECT_TRUE(tovel.Get<sim::Flash>()->Content(id) == sim::DevelopmentContent(id)) << "chip " << id;
    }
    static void ExpectEcho(DaxHandle handle, uint32_t channel) {
        const NetworkId network = NetworkIdOnChannel(DAX_NETWORK_HS_CAN, channel);
        DaxMessage frame{.arbitrationId = 0x100 + channel};
        ASSERT_EQ(vyrdaxTxMessages(handle, &frame, network, 1), 1);
        const auto echoes = Receive(handle, 1);
        ASSERT_EQ(echoes.size(), 1u);
        EXPECT_EQ(echoes[0].arbitrationId, frame.arbitrationId);
        EXPECT_EQ(GetMessageNetworkId(echoes[0]), network);
    }

    sim::Device& tovel = simulation.Add({.model = "Tovel"});
    std::optional<LibraryLoader> fpga_library{sim::StandInPath(FpgaLibrary::kFileName)};
};

TEST_F(TovelTest, EachBoardHasItsOwnTrafficAndSettings) {
    FillSlots();
    ASSERT_EQ(FindDevices().size(), 2u) << "it is listed beside the service's Talmo3";
    const DaxHandle handle = TryOpen(tovel);
    ASSERT_NE(handle, 0u);

    for (uint32_t channel = 0; channel < kChannelCount; ++channel) {
        ExpectEcho(handle, channel);
        DaxDeviceSettings settings{.type = DAX_SETTINGS_LORRIT};
        ASSERT_EQ(vyrdaxGetDeviceSettings(handle, &settings, sizeof settings.lorrit, channel), 1);
        settings.lorrit.pwm_man_timeout = 1000 + channel;
        EXPECT_EQ(vyrdaxSetDeviceSettings(handle, &settings, sizeof settings.lorrit, 0, channel), 1);
    }
    for (uint32_t channel = 0; channel < kChannelCount; ++channel) {
        const Bytes block = tovel.Get<sim::SettingsStore>()->Block(channel);
        EXPECT_EQ(ByteReader(block).Skip(offsetof(SLorritSettings, pwm_man_timeout)).U32Le(), 1000 + channel);
    }
    EXPECT_THAT(QueuedErrors(handle), IsEmpty());
    EXPECT_THAT(tovel.Get<sim::BootFaults>()->requests, IsEmpty());
}

TEST_F(TovelTest, ABurstOnAllChannelsArrivesWholeAmongStrayBytes) {
    constexpr uint32_t kBatches = 60;
    constexpr uint32_t kBatchSize = 100;
    const DaxHandle handle = TryOpen(tovel);
    ExpectEcho(handle, kMainChannel);

    std::array<uint32_t, kChannelCount> sent{};
    for (uint32_t i = 0; i < kBatches; ++i) {
        const uint32_t channel = i % kChannelCount;
        const NetworkId network = NetworkIdOnChannel(DAX_NETWORK_HS_CAN, channel);
        std::vector<DaxMessage> batch(kBatchSize);
        for (DaxMessage& frame : batch) frame = sim::CanFrame(network, sent[channel]++, {}).Record();
        tovel.Get<sim::Traffic>()->Deliver(batch, channel);
        tovel.Send(Bytes{0xFF, 0x51, 4, 0, 0x21, 1, 0, 0xAA}, sim::QuarrinLink::kRawChannel);
    }

    std::array<uint32_t, kChannelCount> next{};
    for (const DaxMessage& frame : Receive(handle, kBatches * kBatchSize))
        ASSERT_EQ(frame.arbitrationId, next.at(SplitNetworkId(GetMessageNetworkId(frame)).channel)++);
    EXPECT_THAT(QueuedErrors(handle), IsEmpty());
}

TEST_F(TovelTest, ChannelsThatNoOneReadsHoldUpNothing) {
    // The link counts a device as lost after this long of real time without a heartbeat; the heartbeats lie
    // behind the long streams below, which a slow machine takes seconds to sort. What is tried here is that
    // the unread channels hold nothing up, not how soon the stream is read: a hold-up still ends in no echo.
    WriteOptionValue("DisconnectTimeout", "60000");
    FillSlots();
    const DaxHandle handle = TryOpen(tovel);
    ASSERT_NE(handle, 0u);
    // More than a queue holds, on the HID chip's channel and on that of the FPGA's version.
    tovel.Send(Bytes(300'000, 0x81), kHidChannel);
    tovel.Send(Bytes(600'000, 0x11), kControlChannel);
    for (uint32_t channel = 0; channel < kChannelCount; ++channel) ExpectEcho(handle, channel);
    EXPECT_THAT(QueuedErrors(handle), IsEmpty());
}

TEST_F(TovelTest, AnOpenUpdatesEveryChipAndFpgaButThoseOfSlotB) {
    const std::vector<ChipId> chips = {kZolvMchip,         kZolvZchip,         kTovelCore,
                                       kTovelHid,          kZolvSlot1Mchip,    kZolvSlot1Zchip,
                                       kQuarrinAnalogCore, kQuarrinFlexrayCore};
    FillSlots();
    Age(chips);
    Age({kZolvSlot2Mchip, kZolvSlot2Zchip});

    const DaxHandle handle = TryOpen(tovel);
    ASSERT_NE(handle, 0u);
    ExpectImagesIn(chips);
    EXPECT_EQ(vyrdaxFirmwareUpdateRequired(handle), 0);
    EXPECT_EQ(tovel.Get<sim::Flash>()->EraseCount(kZolvSlot2Mchip), 0u);
    EXPECT_THAT(tovel.Get<sim::MendoMode>()->Chip(kZolvEndpoint).control_words,
                testing::ElementsAre(1, 0, 2));
    EXPECT_THAT(tovel.Get<sim::Fpga>()->bit_image, IsEmpty());
    EXPECT_THAT(QueuedErrors(handle), IsEmpty());
    for (uint32_t channel = 0; channel < kChannelCount; ++channel) ExpectEcho(handle, channel);
}

TEST_F(TovelTest, ASprettBoardGetsItsOwnImages) {
    tovel.Get<sim::ZolvBoards>()->FitSprettBoard();
    Age({kSprettZchip, kSprettFchip});
    EXPECT_NE(TryOpen(tovel), 0u);
    ExpectImagesIn({kSprettZchip, kSprettFchip});
    EXPECT_EQ(tovel.Get<sim::Flash>()->EraseCount(kTovelHid), 0u);
}

TEST_F(TovelTest, WithoutTheFpgaLibraryItOpensButCannotBeUpdated) {
    fpga_library.reset();
    const DaxHandle handle = TryOpen(tovel);
    ASSERT_NE(handle, 0u);

    EXPECT_EQ(vyrdaxForceFirmwareUpdate(handle), 0);
    EXPECT_THAT(QueuedErrors(handle), Contains(Error::BootloaderFailure));
    EXPECT_TRUE(progress.Showed("Could not find vyr_ff.dll while updating dravik Tovel 400001"));
    EXPECT_TRUE(tovel.RunsApplication());
    vyrdaxFreeObject(handle);
    ExpectEcho(TryOpen(tovel), kMainChannel);
}

TEST_F(TovelTest, AnOpenRepairsADeviceThatHasLostItsCoreAndItsMainChip) {
    clock.SetPatience(1500ms);
    for (const ChipId id : {kTovelCore, kZolvMchip}) tovel.Get<sim::Flash>()->Erase(id);
    tovel.Restart();
    ExpectEcho(TryOpen(tovel), kMainChannel);
    ExpectImagesIn({kTovelCore, kZolvMchip});
}

TEST_F(TovelTest, AQuarrinOfTheDeviceServiceHasNoBootloader) {
    const DaxDevice record = RecordOf(simulation.Add({.model = "Quarrin"}));
    cvyrDravik driver;
    ASSERT_TRUE(driver.OpenDevice(&record));
    EXPECT_FALSE(driver.Updater().ForceFirmwareUpdate(true, {{kQuarrinHid, true}}, {}, nullptr));
    EXPECT_THAT(driver.GetErrorMessages(), Contains(Error::FirmwareOutOfDate));
    EXPECT_TRUE(driver.IsConnected());
}

}  // namespace
}  // namespace vyrdax::test
