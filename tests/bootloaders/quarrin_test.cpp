// The link and the update sequence of the Quarrin and the Tovel, against a simulated device on a terminal.
#include "bootloaders/link/device_transport_layer.h"
#include "bootloaders/quarrin/quarrin_bootloader.h"
#include "firmware/bundle/bundle.h"
#include "models/model_bootloader.h"
#include "sim/environment.h"
#include "sim/quarrin/fpga.h"
#include "sim/quarrin/quarrin_link.h"
#include "sim/quarrin/zolv_boards.h"
#include "tests/bootloaders/bench.h"
#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {
namespace {

using namespace chip;
using sim::Fault;
using sim::FpgaCall;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Without the device's description; a failure starts with '!'.
std::vector<std::string> reports;

void NoteReport(const char* text, bool ok) {
    const std::string_view whole = text;
    reports.push_back((ok ? "" : "!") + std::string(whole.substr(whole.find(':') + 1)));
}

// A device whose boards wait in their bootloaders, and the host's end of its link.
struct Rig {
    explicit Rig(const std::string& model = "Tovel", uint16_t interface_code = 0x300)
        : bench(simulator, model),
          transport(link.ComPort(), device.SerialNumber(), device.Type(), interface_code) {
        LoadDevelopmentBundle();
        link.Start();
        device.Get<sim::ZolvBoards>()->FillSlot(kSlotAChannel);
        for (const ChipId id : {kQuarrinAnalogCore, kQuarrinFlexrayCore})
            device.Get<sim::Versions>()->Set(id, 1);
        for (const uint32_t channel : {kMainChannel, kSlotAChannel})
            device.Get<sim::MendoMode>()->Enter(channel);
    }

    std::unique_ptr<CQuarrinApplicationBootloader> Bootloader() {
        return CQuarrinApplicationBootloader::Create({transport, bench, &bench, &bench}, images);
    }
    bool Flash(const ChipUpdateMap& needed) {
        reports.clear();
        return Bootloader()->Flash(needed, NoteReport, nullptr);
    }
    sim::Device::Locked<sim::Fpga> Fpga() { return device.Get<sim::Fpga>(); }
    void ExpectLeftUsable() {
        EXPECT_FALSE(transport.IsBound() || transport.IsOpen());
        EXPECT_TRUE(device.RunsApplication());
        EXPECT_TRUE(Fpga()->bit_image.empty());
    }

    FastClock clock;
    sim::Simulator simulator;
    Bench bench;
    sim::Device& device = bench.device;
    sim::QuarrinLink link{device};
    QuarrinUsbDevice transport;
    LibraryLoader fpga_library{sim::StandInPath(FpgaLibrary::kFileName)};
    ChipImagePaths images = device.Port().PlanBootloader(BuiltInImageMarker).paths;
};

// Keeps what the host writes to a channel.
struct Recorder : sim::Personality {
    void Receive(const sim::Peer&, ByteView bytes) override { seen.Append(bytes); }
    ByteWriter seen;
};

TEST(QuarrinUsbDevice, OpenAsksTheFpgaForItsVersion) {
    Rig rig;
    const QuarrinBootLoaderUSBTransportLayer layer(&rig.transport, Parity::Odd);
    rig.device.Get<sim::Versions>()->Set(kTovelCore, 0x020A);
    ASSERT_TRUE(rig.transport.Open());
    EXPECT_EQ(layer.GetInfoText(), "Quarrin Tovel USB transport : Fpga : 02.0A");
    rig.transport.Close();

    rig.device.SetSilent(true);
    EXPECT_TRUE(rig.transport.Open());
    EXPECT_EQ(layer.GetInfoText(), "Information could not be retrieved");
}

TEST(QuarrinUsbDevice, ASilentQuarrinIsAskedWhetherItIsReady) {
    const struct {
        const char* model;
        uint16_t interface_code;
        uint32_t io_word;
        bool can_retry;
    } cases[] = {{"Quarrin", 269, 0x7FFF, false},
                 {"Quarrin", 269, 0x8000, true},
                 {"Quarrin", 268, 0, true},
                 {"Tovel", 0x300, 0, true}};
    for (const auto& each : cases) {
        Rig rig(each.model, each.interface_code);
        rig.device.SetSilent(true);
        rig.Fpga()->io_word = each.io_word;
        EXPECT_TRUE(rig.transport.Open());
        EXPECT_EQ(rig.transport.CanRetryConnect(), each.can_retry) << each.model << each.interface_code;
        EXPECT_EQ(rig.transport.Clone()->CanRetryConnect(), each.can_retry);
    }
}

TEST(QuarrinUsbDevice, APortThatCannotBeOpenedAgainAfterTheIoProbeFailsTheOpen) {
    Rig rig("Quarrin", 269);
    rig.device.SetSilent(true);
    int probes = 0;
    rig.Fpga()->before_call = [&](FpgaCall call) {
        if (call == FpgaCall::GetIo && ++probes == 2) rig.device.Vanish();
    };
    EXPECT_FALSE(rig.transport.Open());
    EXPECT_FALSE(rig.transport.IsOpen());
    EXPECT_EQ(probes, 2);
}

TEST(QuarrinUsbDevice, ANewDeviceIsBoundAsTheProcessSays) {
    EXPECT_FALSE(QuarrinUsbDevice::SetDefaultChannel(kControlChannel));
    ASSERT_TRUE(QuarrinUsbDevice::SetDefaultChannel(kHidChannel));
    const QuarrinUsbDevice device(1, 1, DeviceType::Tovel, 0);
    QuarrinUsbDevice::SetDefaultChannel(kMainChannel);
    EXPECT_EQ(device.GetChannel(), kHidChannel);
}

TEST(QuarrinUsbDevice, ABoundDeviceWritesToItsChannelAndReadsThemAll) {
    Rig rig;
    const auto recorder = std::make_shared<Recorder>();
    rig.device.SetPersonality(recorder, kHidChannel);
    EXPECT_TRUE(rig.transport.SetChannel(kHidChannel));
    EXPECT_FALSE(rig.transport.SetChannel(kControlChannel));
    const auto clone = rig.transport.Clone();
    ASSERT_TRUE(clone->Open());

    EXPECT_TRUE(clone->Write(Bytes{1, 2, 3}));
    EXPECT_TRUE(Eventually([&] {
        const sim::Device::Guard guard(rig.device);
        return std::ranges::equal(recorder->seen.View(), Bytes{1, 2, 3, 'U'});
    }));
    for (const uint8_t channel : {3, 1, 0}) rig.device.Send(BytesOf(channel), channel);
    Bytes read;
    EXPECT_TRUE(
        ReadUntil(clone.get(), 5s, [&](uint8_t byte) { return read.push_back(byte), read.size() == 3; }));
    EXPECT_THAT(read, ElementsAre(3, 1, 0));

    rig.device.Vanish();
    EXPECT_TRUE(Eventually([&] { return !clone->Read(read); }));
}

TEST(QuarrinUpdate, ReportsEachStep) {
    Rig rig;
    EXPECT_TRUE(rig.Flash({{kTovelCore, true},
                           {kTovelHid, true},
                           {kZolvMchip, true},
                           {kZolvZchip, false},
                           {kSprettFchip, true},
                           {kZolvSlot1Mchip, true},
                           {kQuarrinAnalogCore, true},
                           {kZolvSlot2Mchip, true}}));
    EXPECT_THAT(reports, testing::ElementsAreArray({"Running upgrade Core...",
                                                    "Enabling main bootloader",
                                                    "Main bootloader Enabled",
                                                    "Entering Slave A main bootloader",
                                                    "Entered Slave A main bootloader",
                                                    "Flashing FPGA binary file.",
                                                    "Entering HID bootloader",
                                                    "Entered HID bootloader (0)",
                                                    "Flashing HID PIC",
                                                    "Flashing HID PIC Complete",
                                                    "Entering TalmoZolv-BL-Main PIC",
                                                    "Entered TalmoZolv-BL-Main",
                                                    "Flashing Main PIC",
                                                    "Flashing Main PIC Complete",
                                                    "Flashing Slave Main PIC",
                                                    "Flashing Slave Main PIC Complete",
                                                    "Running HID PIC",
                                                    "Running Main PIC Complete",
                                                    "Flashing Analog Zolv",
                                                    "Flashing Analog Zolv Complete",
                                                    "Running Slave A Main PIC",
                                                    "Running Slave A Main PIC Complete",
                                                    "Connecting to Main PIC",
                                                    "Running TalmoZolv MPIC",
                                                    "Running Main PIC Complete"}));
    rig.ExpectLeftUsable();
}

TEST(QuarrinUpdate, TheMainChipOfTheTalmo2KindIsChosenBeforeThatOfTheSprettKind) {
    Rig rig;
    EXPECT_TRUE(rig.Flash({{kZolvMchip, false}, {kSprettZchip, true}, {kSprettFchip, true}}));
    EXPECT_THAT(reports, Not(Contains(HasSubstr("Flashing"))));
}

struct FaultCase {
    std::string name;
    ChipUpdateMap needed;
    sim::FaultPlan plan;
    std::string report;
    enum { Fails, Throws, Succeeds } outcome = Fails;
};

sim::FaultPlan At(Fault fault, ChipId id, auto command, size_t skip = 0) {
    return {.fault = fault, .chip = id, .command = Code(command), .skip = skip};
}

using enum MendoCommand;

const ChipUpdateMap kSlotA = {{kZolvSlot1Mchip, true}};
const ChipUpdateMap kZynq = {{kZolvZchip, true}};
const FaultCase kFaultCases[] = {
    {"MainBootloaderSilentTwice",
     {{kZolvMchip, true}},
     {.fault = Fault::Withhold, .chip = kZolvMpic, .command = Code(GetInfo), .times = 4},
     "!Failed to re-enable main bootloader again."},
    {"ControlWordRefused", kZynq, At(Fault::Refuse, kZolvEndpoint, ControlWord, 1),
     "!Please Update the TalmoZolv bootloader"},
    {"EndpointSilent", kZynq, At(Fault::Withhold, kZolvEndpoint, ControlWord), "!Running TalmoZolv MPIC",
     FaultCase::Throws},
    {"CoreRefused",
     {{kTovelCore, true}},
     At(Fault::Refuse, kTovelCore, FpgaCall::FlashAce),
     "!Flashing FPGA binary file."},
    {"HidSilent",
     {{kTovelHid, true}},
     At(Fault::Withhold, kTovelHid, GetInfo, 1),
     "!Failed to enter HID bootloader(1)"},
    {"HidSilentAtTheEnd",
     {},
     At(Fault::Withhold, kTovelHid, GetInfo, 1),
     "!Running TalmoZolv MPIC",
     FaultCase::Throws},
    {"HidDoesNotRun",
     {},
     At(Fault::Refuse, kTovelHid, RunApplication),
     "Running Main PIC Failed",
     FaultCase::Succeeds},
    {"MainChipIsRetried",
     {{kZolvMchip, true}},
     At(Fault::Refuse, kZolvMchip, WriteSector),
     "Flashing Main PIC Complete",
     FaultCase::Succeeds},
    {"ZynqCut", kZynq, At(Fault::CutLink, kZolvZchip, Erase), "!Flashing ZCHIP Failed"},
    {"SlotRefused", kSlotA, At(Fault::Refuse, kZolvSlot1Mchip, Erase), "!Flashing Slave Main PIC Failed"},
    {"SlotMalformed", kSlotA, At(Fault::Malform, kZolvSlot1Mchip, ValidateApplication),
     "!Running Slave A Main PIC Complete", FaultCase::Throws},
    {"AnalogRefused",
     {{kQuarrinAnalogCore, true}, {kQuarrinFlexrayCore, true}},
     At(Fault::Refuse, kQuarrinAnalogCore, FpgaCall::FlashAce),
     "Flashing Flexray Zolv Complete"},
};

class EachQuarrinFault : public testing::TestWithParam<FaultCase> {};

INSTANTIATE_TEST_SUITE_P(QuarrinUpdate, EachQuarrinFault, testing::ValuesIn(kFaultCases),
                         [](const auto& each) { return each.param.name; });

TEST_P(EachQuarrinFault, IsReportedAndLeavesTheMainChannelUsable) {
    const FaultCase& fault = GetParam();
    Rig rig;
    rig.clock.SetPatience(1500ms);
    rig.bench.Inject(fault.plan);
    bool flashed = false;
    const std::string error = ErrorOf([&] { flashed = rig.Flash(fault.needed); });

    EXPECT_EQ(!error.empty(), fault.outcome == FaultCase::Throws) << error;
    EXPECT_EQ(flashed, fault.outcome == FaultCase::Succeeds);
    EXPECT_THAT(reports, Contains(fault.report));
    rig.ExpectLeftUsable();
}

TEST(QuarrinUpdate, TheFileNameAloneTellsTheKindOfAnImage) {
    Rig rig;
    const auto put = [&](ChipId id, const std::string& name, ByteView content) {
        rig.images[id] = Root() / name;
        WriteFile(rig.images[id], AsText(content));
    };
    put(kTovelCore, "old.bit/core.zip", GetBundleImage("tovelCoreAceZip").View());
    EXPECT_TRUE(rig.Flash({{kTovelCore, true}}));
    EXPECT_TRUE(rig.bench.HoldsImage(kTovelCore));

    // A bit image is loaded last, or the restart would drop it.
    put(kTovelCore, "old.zip/core.bit", Bytes{7, 7});
    EXPECT_TRUE(rig.Flash({{kTovelCore, true}}));
    EXPECT_THAT(rig.Fpga()->bit_image, ElementsAre(7, 7));

    put(kQuarrinAnalogCore, "old.zip/analog.bit", GetBundleImage("quarrinAnalogHexZip").View());
    EXPECT_FALSE(QuarrinFpgas({rig.transport, rig.bench}, rig.images).FlashModule(kQuarrinAnalogCore));
}

TEST(QuarrinUpdate, AQuarrinIsOnlyToldToRun) {
    Rig rig("Quarrin");
    EXPECT_FALSE(rig.Bootloader()->UpdateIfNeeded());
    EXPECT_FALSE(rig.Flash({{kZolvMchip, true}}));
    EXPECT_THAT(reports, Not(Contains(HasSubstr("Flashing"))));
    rig.ExpectLeftUsable();
    EXPECT_EQ(CQuarrinApplicationBootloader::Create(rig.bench.Context(), rig.images), nullptr);
}

TEST(QuarrinUpdate, ARecoveryKeepsTheReasonForItsFailure) {
    Rig rig;
    const auto bootloader = rig.Bootloader();
    rig.device.Get<sim::Versions>()->Set(kTovelCore, 0x0102);
    rig.Fpga()->forced_results = {{FpgaCall::Load, 0}};
    EXPECT_FALSE(bootloader->UpdateIfNeeded());
    EXPECT_EQ(bootloader->TakeLastError(), 261u);
    EXPECT_EQ(bootloader->TakeLastError(), 0u);

    rig.Fpga()->forced_results = {{FpgaCall::FlashAce, 0}};
    EXPECT_FALSE(bootloader->UpdateIfNeeded());
    EXPECT_EQ(bootloader->TakeLastError(), 280u);

    rig.Fpga()->forced_results.clear();
    EXPECT_TRUE(bootloader->UpdateIfNeeded());
    EXPECT_EQ(bootloader->TakeLastError(), 0u);
    EXPECT_FALSE(rig.bench.WasErased(kZolvMchip)) << "it was current";
    rig.ExpectLeftUsable();
}

}  // namespace
}  // namespace vyrdax::test
