#include <filesystem>

#include "catalogue/device_records.h"
#include "driver/driver_pipe.h"
#include "platform/options/options.h"
#include "platform/text/encoding.h"
#include "platform/text/serial_number.h"
#include "sim/topics/identity.h"
#include "sim/topics/settings_store.h"
#include "sim/topics/status.h"
#include "sim/topics/traffic.h"
#include "sim/topics/versions.h"
#include "tests/driver/driver_fixture.h"
#include "tests/support/simulation.h"
#include "tests/support/test_paths.h"
#include "transports/com/com_device.h"

namespace vyrdax::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using Connection = DriverTest;

TEST_F(Connection, LearnsWhatTheDeviceIsAndCompletesTheRecord) {
    Attach();
    device->Get<sim::Status>()->block.script_running = true;
    device->Get<sim::Versions>()->hardware = {.board = {2, 3}, .bootloader = {4, 5}, .device_id = 6};
    device->Get<sim::SettingsStore>()->SetBlock({1, 2, 3});
    device->Get<sim::Identity>()->mac_addresses = {{17, {2, 0, 0, 0, 0, 17}}, {93, {2, 0, 0, 0, 0, 93}}};
    driver->SetNetworkTimeouts({7});
    ASSERT_TRUE(driver->OpenDevice());
    EXPECT_TRUE(driver->IsConnected());

    const DaxDevice record = driver->GetDaxDevice();
    const MajorMinor main_version = device->Get<sim::Versions>()->MainVersion();
    EXPECT_EQ(record.firmwareMajor, main_version.major);
    EXPECT_EQ(record.firmwareMinor, main_version.minor);
    EXPECT_EQ(record.statusFlag, 1U);
    EXPECT_THAT(record.macAddress, ElementsAre(2, 0, 0, 0, 0, 93));
    EXPECT_EQ(driver->Info().GetSerialNumber(), device->SerialNumber());
    EXPECT_EQ(driver->GetDevicePort()->GetHardwareVersion(), 0x0203);
    EXPECT_EQ(driver->Info().GetHWFirmwareInfo()->bootloaderMinor, 5);
    EXPECT_EQ(Application()->LastData(Command::NetworkTimeouts).front(), 7);

    Bytes settings(4, 0xFF);
    driver->Settings().CopySettingsOut(settings);
    EXPECT_THAT(settings, ElementsAre(1, 2, 3, 0));
    EXPECT_THAT(driver->GetErrorMessages(), IsEmpty());
}

TEST_F(Connection, EveryDirectModelConnectsAndReportsItsChips) {
    for (const SerialBlock& block : SerialBlocks()) {
        SCOPED_TRACE(block.name);
        const auto port = CreateDevicePort({.deviceType = ToCode(block.type)});
        if (!port || port->GetGeneration() != kDirectGeneration) continue;
        Open(std::string(block.name));
        EXPECT_EQ(Application()->Count(Command::SlaveVersions), port->SupportsSlaveVersionRequest());
        EXPECT_EQ(Application()->Count(Command::ModuleVersions), port->GetCapabilityFlag10());
        EXPECT_EQ(Application()->Count(Command::HostVersion), port->SendsHostVersion());
        EXPECT_EQ(Application()->Count(Command::ReadSettingsExtended), port->UsesExtendedSettingsRead());
        EXPECT_EQ(driver->GetDevicePort()->GetImei() != 0, port->SupportsImei());
        EXPECT_FALSE(driver->Info().GetComponentVersions(true).empty());
        EXPECT_THAT(driver->GetErrorMessages(), IsEmpty());
    }
}

// A connect asks every question of its steps even when the device leaves its slave versions unanswered: a
// model with module records still needs them to connect, and the component list is still read.
TEST_F(Connection, ADeviceSilentToItsSlaveVersionsIsAskedTheRestAtConnect) {
    for (const SerialBlock& block : SerialBlocks()) {
        SCOPED_TRACE(block.name);
        const auto port = CreateDevicePort({.deviceType = ToCode(block.type)});
        if (!port || port->GetGeneration() != kDirectGeneration || !port->SupportsSlaveVersionRequest())
            continue;
        Attach(std::string(block.name));
        WaitOutSilence();
        Application()->Ignore(Command::SlaveVersions);
        EXPECT_TRUE(driver->OpenDevice());
        EXPECT_EQ(Application()->Count(Command::ModuleVersions), port->GetCapabilityFlag10());
        EXPECT_EQ(Application()->Count(ExtendedCommand::ComponentVersions), 1U);

        if (!port->GetCapabilityFlag10()) continue;
        Attach(std::string(block.name));
        WaitOutSilence();
        Application()->Ignore(Command::SlaveVersions);
        Application()->Ignore(Command::ModuleVersions);
        EXPECT_FALSE(driver->OpenDevice());
        EXPECT_THAT(driver->GetErrorMessages(), ElementsAre(Error::GetAppVersionFailed));
    }
}

// A refresh asks nothing more once one of its questions meets silence, whichever it is, so that it gives the
// known list within one question's wait; with none left unanswered it asks them all.
TEST_F(Connection, AVersionRefreshAsksNothingAfterTheQuestionThatMetSilence) {
    struct Question {
        sim::CommandCode code;
        sim::Channel channel;

        bool operator==(const Question&) const = default;
    };
    const std::vector<Question> questions = {{Command::SlaveVersions, kMainChannel},
                                             {Command::ModuleVersions, kMainChannel},
                                             {Command::ModuleVersions, kSlotAChannel},
                                             {Command::ModuleVersions, kSlotBChannel},
                                             {ExtendedCommand::ComponentVersions, kMainChannel}};
    for (size_t silent = 0; silent <= questions.size(); ++silent) {
        SCOPED_TRACE(silent);
        Open("Quarrin", 3);
        const std::vector<ChipVersionEntry> known = driver->Info().GetComponentVersions(false);
        ASSERT_FALSE(known.empty());

        std::mutex mutex;
        std::vector<Question> asked;
        for (const sim::CommandCode code :
             {sim::CommandCode(Command::SlaveVersions), sim::CommandCode(Command::ModuleVersions),
              sim::CommandCode(ExtendedCommand::ComponentVersions)}) {
            auto answer = std::make_shared<sim::Application::Handler>();
            *answer = Application()->On(code, [&, code, answer](const sim::Request& request) {
                const Question question{code, request.from.channel};
                const std::lock_guard lock(mutex);
                asked.push_back(question);
                if (silent == questions.size() || question != questions[silent]) (*answer)(request);
            });
        }
        WaitOutSilence();
        EXPECT_EQ(driver->Info().GetComponentVersions(true), known);
        clock.StopWaitingOutSilence();
        Settle();
        const std::lock_guard lock(mutex);
        EXPECT_EQ(asked,
                  std::vector(questions.begin(), questions.begin() + std::min(silent + 1, questions.size())));
    }
}

TEST_F(Connection, AFailedStepLeavesTheDriverClosedWithItsReason) {
    const auto refuse = [&](Command command) {
        return [this, command] {
            Application()->On(command,
                              [](const sim::Request& request) { request.Judge(CommandStatus::Failed); });
        };
    };
    const auto powerless = [&] {
        refuse(Command::Identity)();
        transport->can_retry = false;
    };
    const auto noisy = [&] {
        transport->noisy = true;
        clock.SetPatience(10ms);
    };
    const struct {
        std::function<void()> fault;
        Error queued;
        Error last = queued;
    } cases[] = {
        {[&] { device->Vanish(); }, Error::ConnectFailed},
        {refuse(Command::Identity), Error::GetSerialNumberFailed, Error::ConnectFailed},
        {powerless, Error::GetSerialNumberFailed, Error::NoVehiclePower},
        {[&] { ++device->Get<sim::Identity>()->secrets.model_key[0]; }, Error::AuthenticationFailed},
        {refuse(Command::StatusBlock), Error::GetAppVersionFailed},
        {refuse(Command::HardwareVersion), Error::FirmwareInfoReadFailed},
        {[&] { driver->SetDaxDevice({.clientCount = 1, .clientLimit = 1}); }, Error::DeviceInUse},
        {noisy, Error::UsbPurgeFailed},
    };
    for (const auto& [fault, queued, last] : cases) {
        SCOPED_TRACE(static_cast<int>(last));
        Attach();
        fault();
        EXPECT_FALSE(driver->OpenDevice());
        EXPECT_THAT(driver->GetErrorMessages(), ElementsAre(queued));
        EXPECT_EQ(driver->GetLastAPIError(), last);
        EXPECT_TRUE(driver->IsDisconnected());
        EXPECT_EQ(device->LinkCount(), 0U);
    }
}

TEST_F(Connection, ADeviceThatTheRecordDoesNotNameIsToldNothing) {
    Attach();
    const uint32_t own = device->SerialNumber();
    const uint32_t mendo2 = SerialNumberFromString(FindSerialBlock(DeviceType::Mendo2)->first_serial) + 1;
    const struct {
        DeviceType type;
        uint32_t serial;
    } strangers[] = {
        {DeviceType::Talmo3, own + 1},
        {DeviceType::Mendo2, mendo2},
        {DeviceType::Mendo2, own},
        {DeviceType::Mendo2, 0},
    };
    driver->SetNetworkTimeouts({7});
    for (const auto& [type, serial] : strangers) {
        SCOPED_TRACE(serial);
        driver->SetDaxDevice({.deviceType = ToCode(type), .serialNumber = serial, .clientLimit = 1});
        EXPECT_FALSE(driver->OpenDevice());
        EXPECT_THAT(driver->GetErrorMessages(), ElementsAre(Error::SerialNumberMismatch));
        EXPECT_EQ(driver->GetLastAPIError(), Error::SerialNumberMismatch);
        EXPECT_EQ(device->LinkCount(), 0U);
    }
    EXPECT_EQ(Application()->Count(Command::Challenge), 0U);
    EXPECT_EQ(Application()->Count(Command::NetworkTimeouts), 0U);

    // Without a serial number, the type is enough.
    driver->SetDaxDevice({.deviceType = ToCode(DeviceType::Talmo3), .clientLimit = 1});
    EXPECT_TRUE(driver->OpenDevice());
    EXPECT_THAT(driver->GetErrorMessages(), IsEmpty());
}

TEST_F(Connection, SilenceEndsItAndItCanBeOpenedAgain) {
    WriteOptionValue("DisconnectTimeout", "600");
    Attach();
    ASSERT_TRUE(driver->OpenDevice());
    device->SetSilent(true);
    ASSERT_TRUE(driver->EnableNetworkComm(true));

    // Waiters are let go.
    EXPECT_FALSE(driver->WaitForRxMessagesWithTimeOut(kForever));
    EXPECT_TRUE(driver->IsDisconnected());
    EXPECT_THAT(driver->GetErrorMessages(), ElementsAre(Error::DeviceNotResponding));
    EXPECT_FALSE(driver->TransmitMessages(std::array<DaxMessage, 1>{}, 1));
    EXPECT_EQ(driver->GetLastAPIError(), Error::DeviceNotResponding);

    device->SetSilent(false);
    EXPECT_TRUE(driver->OpenDevice());
    EXPECT_FALSE(driver->IsDisconnected());
}

TEST_F(Connection, AFailedReadEndsItAtOnce) {
    Open();
    transport->reads_fail = true;
    EXPECT_FALSE(driver->Commands().Request(Command::Identity).Ok());
    EXPECT_TRUE(Eventually([&] { return driver->IsDisconnected(); }));
    EXPECT_THAT(driver->GetErrorMessages(), ElementsAre(Error::DeviceDisconnected));
}

TEST_F(Connection, CloseSendsWhatIsQueuedAndSwitchesTrafficOff) {
    for (const char* model : {"Talmo3", "Pellmark4_4"}) {
        Open(model);
        driver->SetNoTxWakeup(true);
        ASSERT_TRUE(driver->TransmitMessages(std::array<DaxMessage, 10>{}, 1));
        driver->AddError(Error::Unspecific);
        driver->ClosePortPrepare();
        driver->CloseDevice(true);
        EXPECT_EQ(device->Get<sim::Traffic>()->TransmitCount(), 10U);
        EXPECT_FALSE(device->Get<sim::Traffic>()->IsOn());
        EXPECT_EQ(Application()->Count(Command::Shutdown), device->Type() == DeviceType::Pellmark4_4);
        EXPECT_EQ(driver->GetErrorCount(), 0U);
        EXPECT_FALSE(driver->IsTransportOpen());
    }
}

TEST_F(Connection, ABorrowingPipeClosesOnlyADriverThatItOpened) {
    Attach();
    CDravikPipeOvercvyrDravik pipe(*driver, 42);
    ASSERT_TRUE(pipe.Open());
    EXPECT_TRUE(pipe.Close());
    EXPECT_FALSE(pipe.IsOpen());

    ASSERT_TRUE(driver->OpenDevice());
    ASSERT_TRUE(pipe.Open());
    ASSERT_TRUE(pipe.Transmit({.arbitrationId = 5}));
    EXPECT_TRUE(pipe.Authenticate());
    ASSERT_TRUE(pipe.ReadMessages());
    ASSERT_EQ(pipe.GetMessages().size(), 1U);
    EXPECT_EQ(pipe.GetMessages()[0].networkIdLow, 42);
    EXPECT_TRUE(pipe.Close());
    EXPECT_TRUE(driver->IsConnected());
}

TEST(DriverOverAComPort, GivesItsTransportItsOwnTimingLogWhichIsOff) {
    const PatientClock clock;
    ASSERT_TRUE(WriteOptionValue("UseDeviceServer", "0"));
    Simulation simulation(std::initializer_list<const char*>{});
    simulation.Add({.model = "Talmo2", .link = "com"});
    const DaxDevice record = simulation.Record();

    auto transport =
        std::make_unique<CDravik3GUSBDevice>(record.portHandle, record.serialNumber, DeviceType::Talmo2);
    transport->EnableTxLog(true);
    transport->SetTxLogCapacity(8);
    transport->SetTxLogFolder(Utf8ToWString((Root() / "log").string()));
    cvyrDravik driver(std::move(transport));
    ASSERT_TRUE(driver.OpenDevice());
    ASSERT_TRUE(driver.EnableNetworkComm(true));
    driver.CloseDevice();
    EXPECT_FALSE(std::filesystem::exists(Root() / "log@dravik3gusb_thread_tx.csv"));
}

TEST(DriverThroughTheService, IsMadeOnlyForAnAttachedDeviceAndLeavesTrafficToOtherClients) {
    const PatientClock clock;
    const Simulation simulation;
    DaxDevice record = simulation.Record();

    // One finds the device at each open; the other is made over a transport.
    cvyrDravik first;
    ASSERT_TRUE(first.OpenDevice(&record));
    ASSERT_TRUE(first.EnableNetworkComm(true));
    CDravikPipeOvercvyrDravik second(ShortenRecord(record), 1);
    EXPECT_FALSE(second.Transmit({}));
    ASSERT_TRUE(second.Open());
    ASSERT_TRUE(second.Close());
    EXPECT_TRUE(simulation->Get<sim::Traffic>()->IsOn());
    first.CloseDevice();
    EXPECT_TRUE(Eventually([&] { return !simulation->Get<sim::Traffic>()->IsOn(); }));

    ++record.serialNumber;
    EXPECT_EQ(CreateDriverForDevice(record), nullptr);
    EXPECT_FALSE(first.OpenDevice(&record));
}

}  // namespace
}  // namespace vyrdax::test
