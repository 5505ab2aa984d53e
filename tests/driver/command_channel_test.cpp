#include <numeric>
#include <thread>

#include "sim/topics/settings_store.h"
#include "sim/topics/status.h"
#include "tests/driver/driver_fixture.h"

namespace vyrdax::test {
namespace {

using testing::ElementsAre;
using Outcome = Answer::Outcome;

constexpr Command kPlain{0x7E};
constexpr ExtendedCommand kExtended{0x7E};

using Requests = DriverTest;

TEST_F(Requests, TakeOnlyTheAnswerToTheirOwnCommandAndChannel) {
    Open("Quarrin", 3);
    Application()->On(kPlain, [&](const sim::Request& request) {
        device->Send(EncodeReply(kPlain, Bytes{1}), kMainChannel);
        request.from.Send(EncodeReply(kExtended, Bytes{2}));
        request.from.Send(EncodeRefusal(Command::Imei));
        request.from.Send(EncodeCommand(kPlain, Bytes{3}));
    });
    EXPECT_THAT(driver->Commands().Request(kPlain, {}, {.channel = kSlotAChannel}).data, ElementsAre(3));

    Application()->On(kExtended, [](const sim::Request& request) {
        request.Judge(CommandStatus::Busy);
        request.Judge(CommandStatus::WrongFirmware);
    });
    const Answer refused = driver->Commands().Request(kExtended);
    EXPECT_EQ(refused.outcome, Outcome::Refused);
    EXPECT_EQ(refused.status, CommandStatus::WrongFirmware);
    EXPECT_FALSE(refused.Read().U8());
}

TEST_F(Requests, FailOnSilenceAndIgnoreTheLateAnswer) {
    Open();
    Application()->Ignore(kPlain);
    clock.SetPatience(20ms);
    EXPECT_EQ(driver->Commands().Request(kPlain).outcome, Outcome::Silence);
    clock.SetPatience(20s);

    device->Send(EncodeReply(kPlain, Bytes{1}));
    Settle();
    Application()->On(kPlain, [](const sim::Request& request) { request.Reply(Bytes{2}); });
    EXPECT_THAT(driver->Commands().Request(kPlain).data, ElementsAre(2));

    // The late one is where the answers to raw commands go.
    ASSERT_TRUE(driver->SendRawCmds({.command = 0x7E, .length = 1, .data = {9}}));
    Settle();
    const auto unclaimed = driver->GetCmdMessages();
    ASSERT_EQ(unclaimed.size(), 2U);
    EXPECT_EQ(unclaimed[0].data[0], 1);
    EXPECT_EQ(unclaimed[1].data[0], 2);

    EXPECT_FALSE(driver->SendRawCmds({.command = 0x7E, .length = 15}));
    EXPECT_EQ(driver->Commands().Request(kPlain, {}, {.channel = kSlotAChannel}).outcome, Outcome::NotSent);
    EXPECT_EQ(driver->Commands().Request(kPlain, Bytes(kMaxFrameData + 1)).outcome, Outcome::NotSent);
    EXPECT_EQ(driver->GetLastAPIError(), Error::TxBufferOverflow);
    driver->CloseDevice();
    EXPECT_EQ(driver->Commands().Request(kPlain).outcome, Outcome::NotSent);
    EXPECT_EQ(driver->GetLastAPIError(), Error::DeviceNotResponding);
}

TEST_F(Requests, OfManyThreadsEachGetTheirOwnAnswer) {
    Open();
    Application()->On(kPlain, [](const sim::Request& request) { request.Reply(request.data); });
    std::vector<std::jthread> threads;
    for (uint8_t thread = 0; thread < 4; ++thread) {
        threads.emplace_back([this, thread] {
            for (uint8_t i = 0; i < 50; ++i) {
                EXPECT_THAT(driver->Commands().Request(kPlain, Bytes{thread, i}).data,
                            ElementsAre(thread, i));
            }
        });
    }
}

TEST_F(Requests, SettingsTravelInPiecesAndAreStoredOnlyWhenAsked) {
    Open("Quarrin", 3);
    Bytes block(SettingsBlock::kMaxSize);
    for (const uint32_t channel : {kMainChannel, kSlotBChannel})
        device->Get<sim::SettingsStore>()->SetBlock(block, channel);
    std::iota(block.begin(), block.end(), 1);
    SettingsBlock& settings = driver->Settings();

    ASSERT_TRUE(
        settings.SendConfiguration(block, kConfigurationDoNotStore | kConfigurationDoNotWait, kSlotBChannel));
    EXPECT_EQ(settings.GetConfiguration(kSlotBChannel), block);
    EXPECT_NE(settings.GetConfiguration(kMainChannel), block);
    EXPECT_NE(device->Get<sim::SettingsStore>()->Stored(kSlotBChannel), block);
    ASSERT_TRUE(settings.SendConfiguration(block, 0, kSlotBChannel));
    EXPECT_EQ(device->Get<sim::SettingsStore>()->Stored(kSlotBChannel), block);

    const auto refuse = [](const sim::Request& request) { request.Judge(CommandStatus::WrongFirmware); };
    Application()->On(Command::StoreSettings, refuse);
    EXPECT_FALSE(settings.SendConfiguration(block, 0, kMainChannel));
    Application()->On(Command::WriteSettings, refuse);
    EXPECT_FALSE(settings.SendConfiguration(block, 0, kMainChannel));
    Application()->On(Command::ReadSettings, refuse);
    Application()->On(Command::ReadSettingsExtended, refuse);
    EXPECT_FALSE(settings.GetConfiguration(kMainChannel));
    EXPECT_THAT(
        driver->GetErrorMessages(),
        ElementsAre(Error::SaveBitRateFailed, Error::SettingsFirmwareMismatch, Error::SettingsAccessFailed,
                    Error::ReadBitRateFailed, Error::SettingsAccessFailed));
}

TEST_F(Requests, ReportsThatComeUnaskedReachThePortAndTheErrorQueue) {
    Open();
    device->Get<sim::Status>()->report = Bytes(100, 7);
    device->Get<sim::Status>()->AnnounceReport();
    for (const int code : {45, 45, 11}) device->Get<sim::Status>()->AnnounceError(code);
    Settle();
    uint8_t first = 0;
    driver->GetDevicePort()->GetDeviceStatus({&first, 1});
    EXPECT_EQ(first, 7);
    EXPECT_THAT(driver->GetErrorMessages(), ElementsAre(Error{45}, Error{11}));
    EXPECT_TRUE(driver->GetCmdMessages().empty());
}

TEST(ErrorQueue, KeepsTheOldestAndSaysThatOthersWereLost) {
    ErrorQueue errors;
    for (int code = 100; code < 700; ++code) errors.Add(Error{code});
    const auto taken = errors.TakeAll();
    ASSERT_EQ(taken.size(), 500U);
    EXPECT_EQ(taken.back(), Error{599});
    EXPECT_THAT(errors.TakeAll(), ElementsAre(Error::ErrorBufferOverflow));
    EXPECT_EQ(errors.Count(), 0U);
}

}  // namespace
}  // namespace vyrdax::test
