// When the library updates a device and what the host can ask of it, with the Zeb series and the Talmo3
// family as the devices.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "api/handle_registry.h"
#include "bootloaders/chip/mendo_protocol.h"
#include "bootloaders/transfer/transfer_protocol.h"
#include "catalogue/device_records.h"
#include "driver/update/bootloader_services.h"
#include "driver/update/update_turns.h"
#include "firmware/images/wil_versions.h"
#include "platform/options/options.h"
#include "platform/text/encoding.h"
#include "sim/bootloader/flash.h"
#include "sim/bootloader/image_transfer.h"
#include "sim/bootloader/zeb_mode.h"
#include "sim/topics/traffic.h"
#include "tests/api/update_fixture.h"
#include "tests/support/development_bundle.h"
#include "tests/support/named_object_files.h"
#include "tests/support/network_namespace.h"
#include "tests/support/test_paths.h"
#include "tools/firmware/development_images.h"
#include "transports/update_line.h"

namespace vyrdax::test {
namespace {

using namespace chip;
using sim::Fault;
using testing::Contains;

struct Subject {
    std::string model;
    std::vector<ChipId> chips;
    std::string link = "service";
};

Bytes FirmwareOf(std::string_view key) {
    return tools::DevelopmentFirmware(*FindImageByKey(key));
}

class Update : public UpdateTest {
protected:
    // The image-transfer service has only 100 ms for some answers.
    Update() { clock.SetShortestTimeout(1500ms); }

    static Bytes ContentOf(sim::Device& device, ChipId id) { return device.Get<sim::Flash>()->Content(id); }
    static size_t Flashes(sim::Device& device, ChipId id) { return device.Get<sim::Flash>()->EraseCount(id); }

    static void ExpectUpdated(DaxHandle handle, sim::Device& device, const std::vector<ChipId>& chips) {
        for (const ChipId id : chips)
            EXPECT_TRUE(ContentOf(device, id) == sim::DevelopmentContent(id)) << "chip " << id;
        EXPECT_EQ(vyrdaxEnableNetworkCom(handle, 1), 1);
        EXPECT_EQ(vyrdaxFirmwareUpdateRequired(handle), 0);
    }
};

const Subject kZeb{"ZebVenn2", {kVenn2Zchip}};
const Subject kOrla2{"ZebOrla2", {kOrla2Zchip, kOrla2Sysmon}};
const Subject kBrunnel{"ZebBrunnel", {kBrunnelZchip, kBrunnelUsb, kSfpKa1, kSfpKd1, kPhyEnt11100}};
const Subject kTalmo3{"Talmo3", {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux, kKaz01Zchip}};
const Subject kConnect{"DravikConnect", {kConnectZchip, kConnectLinux}};
const Subject kMossel{"DaxMossel", {kMosselMchip, kMosselSchip}};

const Subject kSubjects[] = {
    kZeb,
    {"ZebOrla", {kOrlaZchip}},
    {"ZebA2B", {kA2bZchip}},
    {"ZebFaywick2", {kFaywick2Zchip}},
    {"ZebFaywick3", {kFaywick3Zchip}},
    {"ZebTarn2", {kTarn2Zchip}},
    {"ZebTarnT1S", {kTarnT1sZchip}},
    kOrla2,
    kBrunnel,
    {"ZebBrunnel2", {kBrunnelUsbZ7010, kSfpKa2}},
    kTalmo3,
    {"Talmo3FlexRay", {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux, kKaz02Zchip, kKaz02Fchip}},
    {"Talmo3T1sLin", {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux, kKaz04Zchip}},
    {"Mendo2", {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux}},
    kConnect,
    kMossel,
    // Links that the library holds itself, and whose readers the bootloader has to start.
    {kZeb.model, kZeb.chips, "d2xx"},
    {"ZebFaywick2", {kFaywick2Zchip}, "d3xx"},
    {kBrunnel.model, kBrunnel.chips, "d3xx"},
    // A search for the device runs while the transfer's link is open, and its answers arrive there too.
    {kTalmo3.model, kTalmo3.chips, "ethernet"},
    {"Mendo2", {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux}, "ethernet"},
};

class EachSubject : public Update, public testing::WithParamInterface<Subject> {
protected:
    // Sets the clock for the model and gives the link the network that it needs; false when that skipped the
    // test. A private network's searches get the settling clock, which outlives every handle of the test,
    // since the device's threads ask it for their deadlines.
    bool Prepare() {
        const auto& [model, chips, link] = GetParam();
        if (model == kMossel.model) clock.SetShortestTimeout(0ms);
        if (!sim::LinkKindNamed(link).needs_private_network) return true;
        if (!IsolateNetwork()) return false;
        settling.emplace(simulation);
        return true;
    }

    std::optional<SettlingClock> settling;
};

INSTANTIATE_TEST_SUITE_P(Update, EachSubject, testing::ValuesIn(kSubjects),
                         [](const auto& each) { return each.param.model + "_" + each.param.link; });

TEST_P(EachSubject, AnOpenFlashesItOnce) {
    const auto& [model, chips, link] = GetParam();
    if (!Prepare()) return;
    sim::Device& device = AddOutOfDate(model, chips, link);
    const DaxHandle handle = TryOpen(device);
    ExpectUpdated(handle, device, chips);
    vyrdaxFreeObject(handle);
    const DaxHandle again = TryOpen(device);
    EXPECT_NE(again, 0u);
    EXPECT_EQ(Flashes(device, chips.front()), 1u);
    vyrdaxFreeObject(again);
}

// The update opens a closed device first, also one that no update has reached before.
TEST_P(EachSubject, AForcedOneOpensAClosedDeviceFirst) {
    const auto& [model, chips, link] = GetParam();
    if (!Prepare()) return;
    sim::Device& device = AddOutOfDate(model, chips, link);
    const DaxHandle handle = OpenWithoutUpdate(device);
    ASSERT_EQ(vyrdaxClosePort(handle, nullptr), 1);
    EXPECT_EQ(vyrdaxForceFirmwareUpdate(handle), 1);
    EXPECT_THAT(QueuedErrors(handle), testing::IsEmpty());
    vyrdaxFreeObject(handle);
    const DaxHandle again = TryOpen(device);
    EXPECT_NE(again, 0u);
    EXPECT_EQ(Flashes(device, chips.front()), 1u);
    vyrdaxFreeObject(again);
}

// tests/bootloaders/ strikes every request; these go the whole way to the host.
struct Mishap {
    std::string name;
    Subject subject;
    Fault fault;
    ChipId chip;
    uint32_t command;
    std::string text;
};

constexpr uint32_t Number(auto command) {
    return static_cast<uint32_t>(command);
}

const Mishap kMishaps[] = {
    {"ZebCut", kZeb, Fault::CutLink, kVenn2Zchip, Number(zeb::Code::DownloadData), "failed to send firmware"},
    {"ZebMalformed", kZeb, Fault::Malform, kVenn2Zchip, Number(zeb::Code::CheckVersion),
     "invalid firmware version!"},
    {"ZebWithheld", kZeb, Fault::Withhold, kVenn2Zchip, Number(zeb::Code::ProgramFlash),
     "failed to send program flash command"},
    {"ZebRefused", kZeb, Fault::Refuse, kVenn2Zchip, Number(zeb::Code::BeginDownload),
     "failed to send firmware"},
    // This one is repaired by the connect, which has to give up the flasher lock to find the device again.
    {"Orla2MainRefused", kOrla2, Fault::Refuse, kOrla2Zchip, Number(zeb::Code::EndDownload),
     "dev:ZynqMP - failed to send firmware"},
    {"Orla2PeripheralCut", kOrla2, Fault::CutLink, kOrla2Sysmon, Number(zeb::PeripheralCode::Write),
     "failed to flash peripheral!"},
    {"Orla2MainMalformed", kOrla2, Fault::Malform, kOrla2Zchip, Number(zeb::Code::ReadProgrammedLength),
     "dev:ZynqMP - failed to get programming status"},
    {"Orla2PeripheralWithheld", kOrla2, Fault::Withhold, kOrla2Sysmon, Number(zeb::PeripheralCode::Erase),
     "dev:SAM - Failed to erase peripheral firmware"},
    {"BrunnelRefused", kBrunnel, Fault::Refuse, kBrunnelZchip, Number(TransferOperation::Validate),
     "Failed to validate "},
    {"BrunnelCut", kBrunnel, Fault::CutLink, kSfpKa1, Number(TransferOperation::Write), "Failed to update "},
    {"BrunnelMalformed", kBrunnel, Fault::Malform, kPhyEnt11100, Number(TransferOperation::Commit),
     " failed to finalize update"},
    {"BrunnelWithheld", kBrunnel, Fault::Withhold, kBrunnelUsb, Number(TransferOperation::Erase),
     "Failed to erase "},
    {"Talmo3Cut", kTalmo3, Fault::CutLink, kTalmo3Schip, Number(TransferOperation::Write),
     "Failed to update SCHIP in "},
    {"Talmo3Withheld", kTalmo3, Fault::Withhold, kTalmo3Zchip, Number(TransferOperation::Erase),
     "Failed to erase ZCHIP in "},
    {"Talmo3Refused", kTalmo3, Fault::Refuse, kTalmo3Linux, Number(TransferOperation::Validate),
     "Failed to validate "},
    {"Talmo3Malformed", kTalmo3, Fault::Malform, kKaz01Zchip, Number(TransferOperation::Write),
     "Failed to update "},
    {"ConnectRefused", kConnect, Fault::Refuse, kConnectZchip, Number(TransferOperation::Write),
     "Failed to update "},
    {"MosselCut", kMossel, Fault::CutLink, kMosselSchip, Number(MendoCommand::WriteSector), "SCHIP"},
    {"MosselRefused", kMossel, Fault::Refuse, kMosselMchip, Number(MendoCommand::Erase), "MCHIP"},
};

class EachMishap : public Update, public testing::WithParamInterface<Mishap> {};

INSTANTIATE_TEST_SUITE_P(Update, EachMishap, testing::ValuesIn(kMishaps),
                         [](const auto& each) { return each.param.name; });

TEST_P(EachMishap, IsReportedAndTheNextOpenCompletesTheUpdate) {
    const auto& [name, subject, fault, id, command, text] = GetParam();
    clock.SetPatience(2s);
    if (subject.model == kMossel.model) clock.SetShortestTimeout(0ms);
    sim::Device& device = AddOutOfDate(subject.model, subject.chips);
    const DaxHandle handle = OpenWithoutUpdate(device);
    device.Get<sim::BootFaults>()->Inject(sim::FaultPlan{.fault = fault, .chip = id, .command = command});

    EXPECT_EQ(vyrdaxForceFirmwareUpdate(handle), 0);
    EXPECT_TRUE(progress.Showed(text));
    EXPECT_THAT(QueuedErrors(handle), Contains(Error::BootloaderFailure));
    vyrdaxFreeObject(handle);
    ExpectUpdated(TryOpen(device), device, subject.chips);
}

TEST_F(Update, OptionsAndTheOpenDecideWhetherItRuns) {
    const struct {
        bool out_of_date;
        const char* force;
        const char* automatic;
        uint32_t open_options;
        bool flashed;
    } cases[] = {
        {true, "", "false", 0, false},
        {true, "TRUE", "", DAX_OPEN_NO_FIRMWARE_UPDATE, false},
        {false, "yes", "", 0, false},
        {false, "1st", "false", 0, true},
    };
    for (const auto& [out_of_date, force, automatic, open_options, flashed] : cases) {
        sim::Device& device =
            out_of_date ? AddOutOfDate("DravikConnect") : simulation.Add({.model = "DravikConnect"});
        WriteOptionValue("ForceFirmwareUpdate", force);
        WriteOptionValue("EnableAutoFirmwareUpdate", automatic);
        EXPECT_EQ(vyrdaxFirmwareUpdateRequired(TryOpen(device, open_options)), out_of_date);
        EXPECT_EQ(Flashes(device, kConnectZchip), flashed ? 1u : 0u) << force << ' ' << automatic;
    }
}

TEST_F(Update, AnOpenByPortUpdatesOnlyWhenToldToAndFailsWithTheUpdate) {
    sim::Device& device = AddOutOfDate("Mendo2");
    DaxHandle handle = 0;
    const auto open = [&, port = RecordOf(device).portHandle](int32_t auto_update) {
        return vyrdaxOpenPortEx(port, 0, 1, 0, 0, auto_update, nullptr, &handle);
    };
    simulation->Vanish();  // so that no other device has this port
    EXPECT_EQ(open(0), 1);
    device.Get<sim::BootFaults>()->Inject(sim::FaultPlan{});
    EXPECT_EQ(open(1), 0);
    EXPECT_EQ(Flashes(device, kTalmo3Zchip), 0u);
    EXPECT_EQ(open(1), 1);
    ExpectUpdated(handle, device, {kTalmo3Zchip});
}

TEST_F(Update, TheVersionsOfDeviceAndBundleCanBeCompared) {
    sim::Device& device = AddOutOfDate("Mendo2", {kTalmo3Zchip});
    const DaxHandle handle = OpenWithoutUpdate(device);
    DaxFirmwareInfo running{};
    DaxFirmwareInfo bundled{};
    ASSERT_TRUE(vyrdaxGetHWFirmwareInfo(handle, &running) && vyrdaxGetDLLFirmwareInfo(handle, &bundled));
    EXPECT_EQ((MajorMinor{running.applicationMajor, running.applicationMinor}), (MajorMinor{1, 2}));
    EXPECT_EQ((MajorMinor{bundled.applicationMajor, bundled.applicationMinor}), (MajorMinor{4, 20}));

    Bytes pairs(DAX_CHIP_VERSIONS_SIZE);
    EXPECT_EQ(vyrdaxGetAllChipVersions(handle, pairs.data(), -1), 1);
    EXPECT_EQ(pairs, (Bytes{1, 2, 4, 20, 4, 20, 0, 0}));

    device.Get<sim::Versions>()->Set(kTalmo3Zchip, 0x0909);
    DaxComponentVersion first{};
    uint64_t count = 1;
    EXPECT_EQ(vyrdaxGetComponentVersions(handle, &first, &count, 1), 1);
    EXPECT_EQ(std::tuple(count, first.chipId, first.version), std::tuple(3u, kTalmo3Zchip, 0x0909u));
}

TEST_F(Update, AChipThatReportsNoVersionAsksForNone) {
    for (const uint32_t none : {0u, kNoVersionWord}) {
        sim::Device& device = simulation.Add({.model = "Talmo3"});
        device.Get<sim::Versions>()->Set(kTalmo3Zchip, none);
        const DaxHandle handle = OpenWithoutUpdate(device);
        EXPECT_EQ(vyrdaxFirmwareUpdateRequired(handle), 0) << none;
        EXPECT_EQ(LastError(handle), std::nullopt);

        // The list stays as the device sent it.
        DaxComponentVersion first{};
        uint64_t count = 1;
        EXPECT_EQ(vyrdaxGetComponentVersions(handle, &first, &count, 0), 1);
        EXPECT_EQ(std::tuple(first.valid, first.chipId, first.version), std::tuple(1, kTalmo3Zchip, none));
    }
}

constexpr uint32_t kCurrent = tools::kDevelopmentVersion[0] << 8 | tools::kDevelopmentVersion[1];
constexpr uint32_t kAhead = kCurrent + 1;

// Makes the development bundle the process's, with this image one minor version ahead.
void LoadBundleWithOneAhead(std::string_view key) {
    const ImageRow& row = *FindImageByKey(key);
    const FullFirmwareVersion next = {tools::kDevelopmentVersion[0], tools::kDevelopmentVersion[1] + 1};
    auto bundle = NewBundle();
    bundle.AddImage(row, tools::DevelopmentImage(row, next), {next[0], next[1]});
    tools::AddDevelopmentImages(bundle);
    ASSERT_EQ(LoadBundle(SignBundle(bundle)), FirmwareLoaderStatus::Ok);
}

// A device of this model whose chip runs this version; the other chip of a pair is absent from its list.
struct Decision {
    std::string name;
    std::string model;
    std::string_view ahead;  // the one image that is one minor version ahead
    ChipId chip;
    uint32_t version;
    ChipId absent = 0;
    std::pair<ChipId, uint32_t>
        variant{};  // the list's firmware variant: the Brunnel2's byte, or a WIL release
    bool required;
};

TEST_F(Update, EachChipIsComparedWithTheImageThatItWouldBeGiven) {
    const uint32_t older_release = GetWilVersionTable()[3].GetCode();
    const Decision cases[] = {
        {"Brunnel2CanCurrent",
         "ZebBrunnel2",
         "ZebBrunnel2_T1S_CAN_SW_bin",
         kBrunnel2Zchip,
         kAhead,
         0,
         {kBrunnel2Zchip, 1},
         false},
        {"Brunnel2CanAtTheLinVersion",
         "ZebBrunnel2",
         "ZebBrunnel2_T1S_CAN_SW_bin",
         kBrunnel2Zchip,
         kCurrent,
         0,
         {kBrunnel2Zchip, 1},
         true},
        {"Brunnel2LinCurrent",
         "ZebBrunnel2",
         "ZebBrunnel2_T1S_CAN_SW_bin",
         kBrunnel2Zchip,
         kCurrent,
         0,
         {},
         false},
        {"Tarn2Z7010Current",
         "ZebTarn2",
         "ZebTarn2_Z7010_SW_bin",
         kTarn2Z7010Zchip,
         kAhead,
         kTarn2Zchip,
         {},
         false},
        {"Tarn2Z7010Old",
         "ZebTarn2",
         "ZebTarn2_Z7010_SW_bin",
         kTarn2Z7010Zchip,
         kCurrent,
         kTarn2Zchip,
         {},
         true},
        {"OrlaFfgCurrent", "ZebOrla", "ZebOrla_SG2_FFG_SW_bin", kOrlaFfgZchip, kAhead, kOrlaZchip, {}, false},
        {"A2bRevBCurrent", "ZebA2B", "ZebA2B_REVB_SW_bin", kA2bRevBZchip, kAhead, kA2bZchip, {}, false},
        {"A2bRevBOld", "ZebA2B", "ZebA2B_REVB_SW_bin", kA2bRevBZchip, kCurrent, kA2bZchip, {}, true},
        {"WbmsOlderReleaseCurrent",
         "ZebWBMS",
         "zeb_bms_mchip_WIL_3_3_0_27_qfx",
         kBmsMchip,
         kCurrent,
         0,
         {kBmsWil, older_release},
         false},
    };
    std::string_view loaded;
    for (const auto& [name, model, ahead, chip, version, absent, variant, required] : cases) {
        if (ahead != loaded) LoadBundleWithOneAhead(loaded = ahead);
        sim::Device& device = simulation.Add({.model = model});
        {
            const auto versions = device.Get<sim::Versions>();
            std::erase_if(versions->chips, [&](const auto& each) { return each.chip_id == absent; });
            versions->Set(chip, version);
            for (auto& each : versions->chips) {
                if (each.chip_id != variant.first) continue;
                if (variant.first == kBmsWil)
                    each.version = variant.second;
                else
                    each.model_value = static_cast<uint8_t>(variant.second);
            }
        }
        EXPECT_EQ(vyrdaxFirmwareUpdateRequired(OpenWithoutUpdate(device)), required ? 1 : 0) << name;
    }
}

TEST_F(Update, AForcedOneConnectsIfNeedBeAndLeavesTrafficAsItWas) {
    const DaxHandle handle = Open();
    ASSERT_EQ(vyrdaxForceFirmwareUpdate(handle), 1);
    const DaxMessage frame{.arbitrationId = 0x123};
    ASSERT_EQ(vyrdaxTxMessages(handle, &frame, DAX_NETWORK_HS_CAN, 1), 1);
    EXPECT_EQ(Receive(handle, 1).at(0).arbitrationId, 0x123u);
    EXPECT_EQ(progress.texts.back(), "Reconnecting to device...");

    vyrdaxClosePort(handle, nullptr);
    EXPECT_EQ(vyrdaxForceFirmwareUpdate(handle), 1);
    EXPECT_EQ(Flashes(simulation[0], kTalmo3Zchip), 2u);
    EXPECT_FALSE(simulation->Get<sim::Traffic>()->IsOn());
}

TEST_F(Update, ADeviceThatDoesNotComeBackFailsIt) {
    clock.SetPatience(2s);
    const DaxHandle handle = Open();
    simulation->Get<sim::Application>()->On(
        ExtendedCommand::Restart, [](const sim::Request& request) { request.from.device->Vanish(); });
    EXPECT_EQ(vyrdaxForceFirmwareUpdate(handle), 0);
    EXPECT_TRUE(progress.Showed("Reconnecting to device..."));
    EXPECT_NE(LastError(handle), std::nullopt);
}

// Whether an update of the handle waits for the one before it to end.
bool AnUpdateWaits(DaxHandle handle) {
    const auto object = FindDaxObject(handle);
    return Eventually([&] { return object->SettingsDriver()->Updater().WaitingUpdates() == 1; });
}

TEST_F(Update, ACloseFromTheProgressCallbackLeavesTheDeviceClosed) {
    const DaxHandle handle = Open();
    OnProgress([&] { EXPECT_EQ(vyrdaxClosePort(handle, nullptr), 1); });

    EXPECT_EQ(vyrdaxForceFirmwareUpdate(handle), 1);
    EXPECT_EQ(Flashes(simulation[0], kTalmo3Zchip), 1u);
    EXPECT_EQ(vyrdaxEnableNetworkCom(handle, 1), 0);
    EXPECT_TRUE(Eventually([&] { return simulation->LinkCount() == 0; }));
    EXPECT_EQ(vyrdaxValidateHObject(handle), 1);
}

TEST_F(Update, ACloseWaitsForItToEndWhileACallThatWouldOnlyWaitGivesUp) {
    const DaxHandle handle = Open();
    FirstPassHold hold;
    OnProgress([&] { hold.Pass(); });
    auto update = std::async(std::launch::async, vyrdaxForceFirmwareUpdate, handle);
    hold.AwaitHeld();

    auto required = std::async(std::launch::async, [&] {
        const int result = vyrdaxFirmwareUpdateRequired(handle);
        return std::pair(result, LastError(handle));
    });
    const bool gave_up = Eventually([&] { return required.wait_for(0s) == std::future_status::ready; });
    auto close = std::async(std::launch::async, vyrdaxClosePort, handle, nullptr);
    hold.LetGo();

    EXPECT_TRUE(gave_up);
    // Told apart from an answer of "none" by its last error.
    EXPECT_EQ(required.get(), std::pair(0, std::optional(Error::DeviceInUse)));
    EXPECT_EQ(update.get(), 1);
    EXPECT_EQ(close.get(), 1);
    EXPECT_TRUE(ContentOf(simulation[0], kTalmo3Zchip) == sim::DevelopmentContent(kTalmo3Zchip));
    EXPECT_EQ(vyrdaxEnableNetworkCom(handle, 1), 0);
}

// A second update asked for while the first flashes, and what meets it while it waits for its turn.
TEST_F(Update, AnUpdateThatWaitsForItsTurnRunsAfterTheOneBeforeUnlessACloseOrAFreeComesFirst) {
    enum class Meets { Nothing, Close, Free };
    for (const Meets meets : {Meets::Nothing, Meets::Close, Meets::Free}) {
        SCOPED_TRACE(static_cast<int>(meets));
        const DaxHandle handle = OpenNew("Talmo3");
        sim::Device& device = simulation[simulation.DeviceCount() - 1];
        std::atomic<int> calls = 0;
        FirstPassHold hold;
        OnProgress([&] {
            ++calls;
            hold.Pass();
        });
        auto first = std::async(std::launch::async, vyrdaxForceFirmwareUpdate, handle);
        hold.AwaitHeld();
        auto second = std::async(std::launch::async, [&] {
            const int result = vyrdaxForceFirmwareUpdate(handle);
            return std::pair(result, LastError(handle));
        });
        ASSERT_TRUE(AnUpdateWaits(handle));

        std::future<void> ending;
        if (meets == Meets::Close)
            ending = std::async(std::launch::async, [&] { vyrdaxClosePort(handle, nullptr); });
        if (meets == Meets::Free) ending = std::async(std::launch::async, vyrdaxFreeObject, handle);
        if (ending.valid()) {
            // The waiting update gives up at once, while the close waits for the first to end.
            EXPECT_TRUE(Eventually([&] { return second.wait_for(0s) == std::future_status::ready; }));
            EXPECT_NE(ending.wait_for(0s), std::future_status::ready);
        }
        hold.LetGo();
        if (ending.valid()) ending.get();
        const int calls_at_the_end = calls;
        EXPECT_EQ(first.get(), 1);
        const auto [result, error] = second.get();

        if (meets == Meets::Nothing) {
            EXPECT_EQ(std::pair(result, error), std::pair(1, std::optional<Error>()));
            EXPECT_EQ(Flashes(device, kTalmo3Zchip), 2u);
            vyrdaxFreeObject(handle);
        } else {
            EXPECT_EQ(result, 0);
            // A freed handle has no last error to read.
            EXPECT_EQ(error, meets == Meets::Close ? std::optional(Error::BootloaderFailure) : std::nullopt);
            EXPECT_EQ(Flashes(device, kTalmo3Zchip), 1u);
            EXPECT_EQ(calls, calls_at_the_end);
        }
        // Nothing holds the device.
        EXPECT_NE(TryOpen(device, DAX_OPEN_NO_FIRMWARE_UPDATE), 0u);
    }
}

// An update that has its turn and opens the closed device when a close or a free comes: it stops before the
// bootloader. The update waiting behind it shows when the close has been counted.
TEST_F(Update, OneThatHasItsTurnFailsBeforeTheBootloaderWhenACloseOrAFreeComes) {
    for (const bool free : {false, true}) {
        SCOPED_TRACE(free);
        sim::Device& device = AddOutOfDate("Talmo3");
        const DaxHandle handle = OpenWithoutUpdate(device);
        vyrdaxClosePort(handle, nullptr);
        std::atomic<int> calls = 0;
        OnProgress([&] { ++calls; });

        FirstPassHold hold;
        auto answer = std::make_shared<sim::Application::Handler>();
        *answer =
            device.Get<sim::Application>()->On(Command::Identity, [&, answer](const sim::Request& request) {
                hold.Pass();
                (*answer)(request);
            });
        auto update = std::async(std::launch::async, [&] {
            const int result = vyrdaxForceFirmwareUpdate(handle);
            return std::pair(result, LastError(handle));
        });
        hold.AwaitHeld();
        auto waiting = std::async(std::launch::async, vyrdaxForceFirmwareUpdate, handle);
        ASSERT_TRUE(AnUpdateWaits(handle));
        auto ending = std::async(std::launch::async, [&] {
            if (free) return vyrdaxFreeObject(handle);
            vyrdaxClosePort(handle, nullptr);
        });
        EXPECT_EQ(waiting.get(), 0);
        hold.LetGo();
        ending.get();

        const auto [result, error] = update.get();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(error, free ? std::nullopt : std::optional(Error::BootloaderFailure));
        EXPECT_EQ(Flashes(device, kTalmo3Zchip), 0u);
        EXPECT_EQ(calls, 0);
        EXPECT_NE(TryOpen(device, DAX_OPEN_NO_FIRMWARE_UPDATE), 0u);
    }
}

TEST_F(Update, OneAskedForFromTheProgressCallbackOfAnotherIsRefusedAtOnce) {
    const DaxHandle handle = Open();
    std::optional<int> nested;
    std::optional<Error> nested_error;
    OnProgress([&] {
        if (nested) return;
        nested = vyrdaxForceFirmwareUpdate(handle);
        nested_error = LastError(handle);
    });

    EXPECT_EQ(vyrdaxForceFirmwareUpdate(handle), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(nested_error, Error::BootloaderFailure);
    EXPECT_THAT(QueuedErrors(handle), Contains(Error::BootloaderFailure));
    EXPECT_EQ(Flashes(simulation[0], kTalmo3Zchip), 1u);
}

// A host's main returns while a thread of its is inside a forced update, which shows its steps on the
// library's own display. The end of the process does what a close does at that moment: an update that waits
// in the line fails at once, touching nothing, and one that has asked the device into its bootloader flashes
// to its end before the process ends, while nothing that it still uses is destroyed beside it.
// Not an UpdateTest, whose checks at the end would look in this process for what the other one made.
class HostExit : public ApiTest {
protected:
    HostExit() { clock.SetShortestTimeout(1500ms); }
};

// Holds the wait for the device to start its bootloader, which the update asked it to enter, until the
// process has begun to end.
class BootloaderStartClock : public FastClock {
public:
    void Sleep(Duration duration) override {
        if (duration == 4s) {
            begun = true;
            while (!released) Clock::Sleep(1ms);
        }
        FastClock::Sleep(duration);
    }

    std::atomic<bool> begun = false;
    std::atomic<bool> released = false;
};

TEST_F(HostExit, AHostMayReturnFromMainWhileAThreadUpdates) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool in_the_line : {true, false}) {
        SCOPED_TRACE(in_the_line);
        const auto exit_during_update = [this, in_the_line] {
            // Put in force before the device's threads start.
            static auto* const starting = new BootloaderStartClock;
            starting->SetShortestTimeout(1500ms);
            // Longer than the wait for the update's result below, so that the line's own bound cannot end it.
            starting->SetPatience(60s);
            const std::filesystem::path log = LogToFile();
            vyrdaxSetReflashCallback(nullptr);
            const DaxHandle handle = Open();
            static auto* const ahead = new UpdateLinePlace;
            static std::atomic<int> result = -1;
            static bool waited_in_the_line = in_the_line;
            if (in_the_line && ahead->AwaitTurn({}) != UpdateLinePlace::Result::Turn) std::_Exit(2);
            // Made before the update makes the objects of its display, so it runs after they would be
            // destroyed, and after the end of the process has waited for the update.
            std::atexit([] {
                // The flashing has ended before this runs; the update's thread then returns.
                const auto counts = FlasherFinderMutex_Flasher().GetCounts();
                const bool flashed = counts && counts->flashers == 0;
                const bool ended = Eventually([] { return result != -1; }, 10s);
                if (!flashed || !ended || result != (waited_in_the_line ? 0 : 1)) std::_Exit(3);
                std::filesystem::remove_all(Root());
            });
            std::thread([handle] { result = vyrdaxForceFirmwareUpdate(handle); }).detach();
            const bool under_way = Eventually([&] {
                return in_the_line ? ReadFile(log).find("Waiting for another") != std::string::npos
                                   : starting->begun.load();
            });
            // Runs first, once the exit has begun.
            std::atexit([] { starting->released = true; });
            std::exit(under_way ? 0 : 4);
        };
        EXPECT_EXIT(exit_during_update(), testing::ExitedWithCode(0), "");
    }
}

// A host's main exits while it holds a lock that the progress callback of a thread's update waits for, as a
// GUI's worker does that hands its progress to the main loop: while the update only waits in the line, and
// while it flashes. The process ends all the same: at once beside the update that waits, which touches
// nothing, and beside the one that flashes once the grace that the headers give its callback has passed.
TEST_F(HostExit, AnExitEndsThoughACallbackWaitsForTheHostsLock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool in_the_line : {true, false}) {
        SCOPED_TRACE(in_the_line);
        const auto exit_holding_the_lock = [this, in_the_line] {
            alarm(120);  // an exit that hangs fails the test
            static std::mutex host_lock;
            static std::atomic<bool> blocked = false;
            static std::atomic<bool> waits_in_the_line = in_the_line;
            static std::chrono::steady_clock::time_point exit_begun;
            // Made before the open, the library's first update, so it runs after the end of the process has
            // stopped waiting. It gives the lock back, as main's objects go: the update's thread that then
            // comes back from the callback must go no further, and the rest of the exit must not wait for it.
            std::atexit([] {
                const auto waited = std::chrono::steady_clock::now() - exit_begun;
                // vyrdax.h: a flashing update's callback "is given a second to return".
                constexpr auto kGrace = std::chrono::seconds(1);
                if (waits_in_the_line ? waited >= kGrace : waited < kGrace) std::_Exit(3);
                if (waited > 20 * kGrace) std::_Exit(4);
                std::filesystem::remove_all(Root());
                host_lock.unlock();
            });
            const DaxHandle handle = Open();
            static auto* const ahead = new UpdateLinePlace;
            if (in_the_line && ahead->AwaitTurn({}) != UpdateLinePlace::Result::Turn) std::_Exit(2);
            vyrdaxSetReflashCallback([](const DaxChar16*, int32_t percent) {
                if (!waits_in_the_line && percent <= 0) return;
                blocked = true;
                const std::lock_guard lock(host_lock);
            });
            host_lock.lock();
            std::thread([handle] { vyrdaxForceFirmwareUpdate(handle); }).detach();
            if (!Eventually([] { return blocked.load(); })) std::_Exit(5);
            exit_begun = std::chrono::steady_clock::now();
            std::exit(0);
        };
        EXPECT_EXIT(exit_holding_the_lock(), testing::ExitedWithCode(0), "");
    }
}

// The progress callback keeps what it is told in a function-local static that it made at its first call, as
// hosts write, and main exits while the device flashes. The exit destroys the static, but no callback comes
// after the exit has begun, and the flashing ends before the exit goes on.
TEST_F(HostExit, NoCallbackComesAfterTheExitHasBegun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto exit_while_flashing = [this] {
        alarm(120);
        static std::atomic<bool> destroyed = false;
        static std::atomic<bool> flashing = false;
        const DaxHandle handle = Open();
        vyrdaxSetReflashCallback([](const DaxChar16* text, int32_t percent) {
            // Runs after the static below is destroyed: it waits there for the flashing to end, which the end
            // of the process waits for first, so that a callback of an update that still flashes would meet
            // the destroyed static.
            static const bool watched = std::atexit([] {
                                            const bool ended = Eventually([] {
                                                const auto counts = FlasherFinderMutex_Flasher().GetCounts();
                                                return counts && counts->flashers == 0;
                                            });
                                            if (!ended) std::_Exit(3);
                                            std::filesystem::remove_all(Root());
                                        }) == 0;
            struct Told {
                std::vector<std::u16string> texts;
                ~Told() { destroyed = true; }
            };
            static Told told;
            if (destroyed || !watched) std::_Exit(4);
            told.texts.emplace_back(reinterpret_cast<const char16_t*>(text));
            if (percent > 0) flashing = true;
        });
        std::thread([handle] { vyrdaxForceFirmwareUpdate(handle); }).detach();
        if (!Eventually([] { return flashing.load(); })) std::_Exit(5);
        std::exit(0);
    };
    EXPECT_EXIT(exit_while_flashing(), testing::ExitedWithCode(0), "");
}

// A host with no descriptors free, or fewer than a look at the machine's holds takes: its forced update fails
// with 107 at once, shows no waiting text and leaves the device as it was, alone on the machine as beside
// another update. Each run is a process of its own, whose descriptors can be cut.
TEST_F(HostExit, AnUpdateShortOfDescriptorsFailsAtOnceTouchingNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's checks open descriptors of their own";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto update_with = [this](int free, bool beside_another) {
        const DaxHandle handle = Open();
        static std::atomic<bool> waited = false;
        vyrdaxSetReflashCallback([](const DaxChar16* text, int32_t) {
            if (WStringToUtf8(text).find("Waiting") != std::string::npos) waited = true;
        });
        if (beside_another) {
            // Another update's place, which holds the machine's turn, on a thread of its own.
            std::promise<void> taken;
            std::thread([&taken] {
                static UpdateLinePlace ahead;
                if (ahead.AwaitTurn({}) != UpdateLinePlace::Result::Turn) std::_Exit(2);
                taken.set_value();
                for (;;) pause();
            }).detach();
            taken.get_future().wait();
        }
        const size_t erased = simulation[0].Get<sim::Flash>()->EraseCount(kTalmo3Zchip);
        const auto before = LimitFreeDescriptors(free);
        if (!before) std::_Exit(3);
        const auto started = std::chrono::steady_clock::now();
        const int result = vyrdaxForceFirmwareUpdate(handle);
        const bool at_once = std::chrono::steady_clock::now() - started < 10s;
        setrlimit(RLIMIT_NOFILE, &*before);
        if (result != 0 || LastError(handle) != Error::BootloaderFailure) std::_Exit(4);
        if (!at_once) std::_Exit(5);
        if (waited) std::_Exit(6);
        std::_Exit(simulation[0].Get<sim::Flash>()->EraseCount(kTalmo3Zchip) == erased ? 0 : 7);
    };
    for (const bool beside_another : {false, true}) {
        for (int free = 0; free <= 2; ++free) {
            SCOPED_TRACE(testing::Message() << free << " free, beside another: " << beside_another);
            EXPECT_EXIT(update_with(free, beside_another), testing::ExitedWithCode(0), "");
        }
    }
}

TEST_F(UpdateTest, AnUnansweredConnectIsRecoveredTwiceAtMostAndOnlyWhereAllowed) {
    sim::Device& device = simulation.Add({.model = "ZebVenn2"});
    device.Get<sim::Application>()->Ignore(Command::Identity);
    const auto driver = CreateDriverForDevice(RecordOf(device));

    EXPECT_FALSE(BootloaderHost().KickIntoBootloader(*driver->CloneTransport()));
    EXPECT_EQ(device.Get<sim::Flash>()->EraseCount(kVenn2Zchip), 0u);
    EXPECT_FALSE(driver->OpenDevice());
    EXPECT_EQ(device.Get<sim::Flash>()->EraseCount(kVenn2Zchip), 2u);
    EXPECT_EQ(driver->GetLastAPIError(), Error::ConnectFailed);
}

TEST_F(Update, AVariantIsSwitchedByFlashingItsImage) {
    sim::Device& device = simulation.Add({.model = "ZebBrunnel2"});
    const DaxHandle handle = TryOpen(device);
    const auto active = [&] {
        uint32_t variant = 9;
        vyrdaxGetFirmwareVariant(handle, &variant);
        return variant;
    };
    EXPECT_EQ(vyrdaxSetFirmwareVariant(handle, 0), 1);
    EXPECT_EQ(vyrdaxSetFirmwareVariant(handle, 2), 0);
    EXPECT_EQ(Flashes(device, kBrunnel2Zchip), 0u);

    for (const auto& [variant, key] :
         {std::pair(1u, "ZebBrunnel2_T1S_CAN_SW_bin"), std::pair(0u, "ZebBrunnel2_T1S_LIN_SW_bin")}) {
        EXPECT_EQ(vyrdaxSetFirmwareVariant(handle, variant), 1);
        EXPECT_TRUE(ContentOf(device, kBrunnel2Zchip) == FirmwareOf(key));
        EXPECT_EQ(active(), variant);
    }

    device.Get<sim::BootFaults>()->Inject(sim::FaultPlan{.chip = kBrunnel2Zchip});
    EXPECT_EQ(vyrdaxSetFirmwareVariant(handle, 1), 0);
    EXPECT_EQ(active(), 0u);
}

TEST_F(Update, AVariantsImageIsAnnouncedWithItsOwnVersion) {
    LoadBundleWithOneAhead("ZebBrunnel2_T1S_CAN_SW_bin");
    sim::Device& device = simulation.Add({.model = "ZebBrunnel2"});
    EXPECT_EQ(vyrdaxSetFirmwareVariant(OpenWithoutUpdate(device), 1), 1);
    EXPECT_EQ(device.Get<sim::ImageTransfer>()->told_versions.at({.chip_id = kBrunnel2Zchip}), kAhead);
}

TEST_F(UpdateTest, AWilReleaseIsSwitchedByFlashingItsImage) {
    const WilVersionEntry release = GetWilVersionTable()[3];
    EXPECT_EQ(vyrdaxSetWBMSVersion(Open(), release.GetCode()), DAX_VARIANT_FAILED);

    const DaxHandle handle = OpenNew("ZebWBMS");
    EXPECT_EQ(vyrdaxSetWBMSVersion(handle, release.GetCode() + 1), DAX_VARIANT_NOT_OFFERED);
    EXPECT_EQ(vyrdaxSetWBMSVersion(handle, release.GetCode()), DAX_VARIANT_SWITCHED);
    EXPECT_TRUE(simulation[1].Get<sim::Flash>()->Content(kBmsMchip) ==
                tools::DevelopmentFirmware(*FindImageByFileName(release.GetImageName())));
    EXPECT_EQ(vyrdaxSetWBMSVersion(handle, release.GetCode()), DAX_VARIANT_ALREADY_ACTIVE);
}

class FlashFromFiles : public UpdateTest {
protected:
    static FlashEntry EntryFor(ChipId id, const std::string& path) {
        FlashEntry entry{.chipId = id, .path = {}};
        path.copy(entry.path, sizeof entry.path);
        return entry;
    }

    int Flash(const std::vector<FlashEntry>& entries, uint32_t guard = DAX_FLASH_GUARD) const {
        const DaxDeviceShort record = ShortenRecord(RecordOf(device));
        return FlashDevice2(
            guard, &record, entries.data(), entries.size(), 0, 0, 0,
            [](const char* text, bool ok) { steps.push_back(text + std::string(ok ? "" : "!")); });
    }

    static inline std::vector<std::string> steps;
    sim::Device& device = AddOutOfDate("DaxMossel");
};

TEST_F(FlashFromFiles, TheLastEntryOfAChipIsFlashedAndTheDeviceLeftClosed) {
    const std::string path = Root() / "schip.qfx";
    WriteFile(path, AsText(tools::DevelopmentImage(*FindImageOfChip(kMosselSchip))));
    EXPECT_EQ(Flash({EntryFor(kMosselSchip, "missing.qfx"), EntryFor(kMosselSchip, path)}), 1);
    EXPECT_TRUE(device.Get<sim::Flash>()->Content(kMosselSchip) == sim::DevelopmentContent(kMosselSchip));
    EXPECT_EQ(device.Get<sim::Flash>()->EraseCount(kMosselMchip), 0u);
    EXPECT_THAT(steps, Contains("Flashing SCHIP Complete"));
    EXPECT_TRUE(Eventually([&] { return device.LinkCount() == 0; }));

    // Without entries, whatever is still out of date.
    EXPECT_EQ(Flash({}), 1);
    EXPECT_EQ(device.Get<sim::Flash>()->EraseCount(kMosselMchip), 1u);
    EXPECT_EQ(device.Get<sim::Flash>()->EraseCount(kMosselSchip), 1u);
}

TEST_F(FlashFromFiles, ABadCallTouchesNoDevice) {
    EXPECT_EQ(Flash({}, DAX_FLASH_GUARD + 1), 0);
    EXPECT_EQ(Flash({EntryFor(kMosselSchip, std::string(2000, 'x'))}), 0);

    const DaxHandle context = Open();
    const DaxDeviceShort record = ShortenRecord(RecordOf(device));
    ASSERT_EQ(vyrdaxSetContext(context), 1);
    vyrdaxFreeObject(context);
    EXPECT_EQ(FlashDevice2(DAX_FLASH_GUARD, &record, nullptr, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(device.Get<sim::Application>()->Count(Command::Identity), 0u);
}

TEST_F(Update, TheDisplayCallbacksAreSetTogetherOrNotAtAll) {
    static int calls = 0;
    const DaxReflashCallback count = [](const DaxChar16*, int32_t) { ++calls; };
    const DaxPromptCallback decline = [](uint32_t) { return 0; };
    const DaxHandle handle = OpenNew("DravikConnect");
    const auto counted_calls = [&] {
        EXPECT_EQ(vyrdaxForceFirmwareUpdate(handle), 1);
        return std::exchange(calls, 0);
    };

    EXPECT_EQ(vyrdaxSetReflashDisplayCallbacks(nullptr, count), 0);
    EXPECT_EQ(counted_calls(), 0);
    EXPECT_EQ(vyrdaxSetReflashDisplayCallbacks(decline, count), 1);
    EXPECT_GT(counted_calls(), 0);
    vyrdaxClearReflashDisplayCallbacks();
    EXPECT_EQ(counted_calls(), 0);
}

}  // namespace
}  // namespace vyrdax::test
