// The requests to one chip, and its manager.
#include <numeric>

#include "bootloaders/chip/bootloader_manager.h"
#include "bootloaders/chip/core_flasher.h"
#include "bootloaders/chip/talmo_bootloaders.h"
#include "bootloaders/link/device_transport_layer.h"
#include "firmware/images/image_facts.h"
#include "sim/environment.h"
#include "sim/topics/identity.h"
#include "tests/bootloaders/bench.h"
#include "tests/bootloaders/scripted_device.h"
#include "tests/support/test_paths.h"
#include "tools/firmware/image_builders.h"

namespace vyrdax::test {
namespace {

using enum MendoCommand;
using sim::Fault;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr ChipId kChip = chip::kOtteryMchip;

auto UsbLink(cvyrdaxDevice& device) {
    return std::make_unique<CDravikMendoBootLoaderUSBTransportLayer>(&device);
}

std::string SaveImage(ByteView image) {
    WriteFile(Root() / "image.qfx", AsText(image));
    return Root() / "image.qfx";
}

Bytes Reply(ByteView data = {}, uint8_t code = kReplyAccepted) {
    return ByteWriter().U8(0xAA).U8(code).U16Le(data.size()).Append(data).Take();
}

// Of a chip with 256-byte sectors, the identity 1 and the target id 18.
Bytes InfoReply(MajorMinor version = {1, 0}, uint8_t chip_id = kNoChipIdGiven) {
    ByteWriter info;
    info.U8(version.major).U8(version.minor).Fill(5).U16Le(256).Fill(4).U64Le(1).U8(18).U8(0).U8(chip_id);
    return Reply(info.View());
}

class ScriptedChip : public BootloaderTest {
protected:
    CDravikMendoBootLoader& Connect(ChipId id, const Bytes& info = InfoReply()) {
        bootloader_ = std::make_unique<CDravikMendoBootLoader>(UsbLink(device), nullptr, id);
        device.answers = {info};
        EXPECT_TRUE(bootloader_->Connect());
        device.written.clear();
        return *bootloader_;
    }

    ScriptedDevice device;

private:
    std::unique_ptr<CDravikMendoBootLoader> bootloader_;
};

TEST_F(ScriptedChip, IsAddressedByTheIdThatItReports) {
    EXPECT_EQ(Connect(39).GetReportedChipId(), 39u);
    auto& bootloader = Connect(39, InfoReply({1, 0}, 40));
    device.answers = {Reply()};
    EXPECT_TRUE(bootloader.SendControlWord(0x0102));
    EXPECT_THAT(device.written, ElementsAre(Bytes{0xAA, 40, 0, 4, 0, 0x26, 0, 2, 1}));
}

TEST_F(ScriptedChip, FailuresAreThrownWithTheirTexts) {
    auto& bootloader = Connect(39);
    device.answers = {Reply({}, kReplyRejected), Reply(Bytes(7), kReplyRejected)};
    EXPECT_FALSE(bootloader.Erase());
    EXPECT_EQ(ErrorOf([&] { bootloader.GetVersion(); }), "Data mismatch.");
    EXPECT_EQ(ErrorOf([&] { bootloader.Erase(); }), "Comm timed out.");
    device.refusals = SIZE_MAX;
    EXPECT_EQ(ErrorOf([&] { bootloader.Erase(); }), "Dravik Mendo disconnected from USB");
    EXPECT_EQ(ErrorOf([&] { bootloader.Connect(); }), "Dravik Mendo disconnected from USB");
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(ErrorOf([&] { bootloader.Erase(); }), "Dravik Mendo is not connected");
    EXPECT_THROW(CDravikMendoBootLoader(nullptr, nullptr, 39), CBootloaderException);
}

TEST_F(ScriptedChip, TheExternalFlashHasLongerToErase) {
    for (const auto& [id, timeout] : {std::pair{chip::kAmbrelExtFlash, 45s}, {chip::kAmbrelMchip, 10s}}) {
        auto& bootloader = Connect(id);
        EXPECT_EQ(TimeOf([&] { ErrorOf([&] { bootloader.Erase(); }); }) / timeout, 2);
    }
}

TEST_F(ScriptedChip, TheCompatibilityCheckDependsOnChipAndVersion) {
    const auto bundle = GetFirmwareBundleVersionBytes();
    const struct {
        ChipId id;
        MajorMinor version;
        bool supported;
        std::array<uint8_t, 4> told;
    } cases[] = {
        {39, {4, 2}, false, bundle}, {39, {4, 3}, true, bundle},
        {39, {5, 0}, true, bundle},  {55, {2, 3}, true, {3, 8, 2, 39}},
        {55, {2, 4}, true, bundle},  {62, {1, 0}, false, {2, 1, 4, 88}},
        {62, {2, 0}, true, bundle},  {63, {2, 9}, true, {1, 9, 8, 27}},
        {30, {0, 0}, true, bundle},  {40, {9, 9}, false, bundle},
    };
    for (const auto& [id, version, supported, told] : cases) {
        const auto& bootloader = Connect(id, InfoReply(version));
        EXPECT_EQ(bootloader.SupportsCompatibilityCheck(), supported) << id;
        EXPECT_EQ(bootloader.GetCompatibilityVersion(), told) << id;
    }
}

TEST_F(ScriptedChip, WholeBlocksAreEncipheredAndTheSectorIsPadded) {
    const HandshakeSecrets secrets = sim::ProvideSecrets(18);
    Bytes data(13);
    std::iota(data.begin(), data.end(), 1);

    for (const uint8_t id : {39, 55}) {
        const QFXRecord records[] = {{data, 447}, {data, 0x01020304}, {Bytes(257), 0}};
        auto& bootloader = Connect(id);
        bootloader.AddSkippedAddress(447);
        device.answers = {Reply()};
        // The last record is longer than a sector.
        const auto path = SaveImage(tools::BuildQfx({.target_id = 18, .chip_id = id}, records));
        std::vector<int32_t> progress;
        EXPECT_FALSE(bootloader.FlashImageFile(path, [&](int32_t percent) { progress.push_back(percent); }));
        EXPECT_THAT(progress, ElementsAre(0, 33, 66, 100));

        Bytes sent = data;
        if (id == 39)
            XteaEncipher(64, MutableByteView(sent).first(8), {1, 0, secrets.words[0], secrets.words[1]});
        ByteWriter frame;
        frame.U8(0xAA).U16Le(id).U16Le(264).U32Le(0x14).U32Le(0x01020304).Append(sent).Fill(243);
        EXPECT_THAT(device.written, ElementsAre(frame.Take()));
    }
}

TEST_F(ScriptedChip, TheTalmoVariantsSelectTheirChipFirst) {
    CRawDravikTalmoMainBootloader main_chip(UsbLink(device), nullptr, 52);
    device.answers = {{'A'}, InfoReply()};
    EXPECT_TRUE(main_chip.Connect());
    EXPECT_EQ(device.written.at(0), Bytes{'A'});

    Bench bench(simulator, "Ambrel");
    std::vector<uint32_t> prompts;
    CRawDravikTalmoUSBBootloader usb_chip(UsbLink(device), nullptr, bench, false,
                                          [&](uint32_t serial) { prompts.push_back(serial); });
    device.written.clear();
    device.answers = {{'B'}, InfoReply()};
    EXPECT_TRUE(usb_chip.Connect());
    EXPECT_THAT(prompts, ElementsAre(12345));
    EXPECT_THAT(device.written, ElementsAre(Bytes{'B'}, Bytes{0xAA, 2, 0, 2, 0, 0x12, 0x55}));

    auto zynq = std::make_unique<Talmo2ZynqBootloaderTransportLayer>(&device, false);
    EXPECT_FALSE(CRawDravikTalmoUSBBootloader(std::move(zynq), nullptr, bench, false, {}).Connect());
}

TEST_F(ScriptedChip, TheCoreIsStreamedStartedAndPolled) {
    Bench bench(simulator, "Talmo2");
    const auto flash = [&](size_t size, std::deque<Bytes> answers) {
        device.written.clear();
        device.reads.clear();
        device.answers = std::move(answers);
        return Talmo2CoreFlasher({device, bench, nullptr, &bench}, SaveImage(Bytes(size)), 41).Flash(false);
    };
    const auto taken = [](uint32_t count) { return Reply(ByteWriter().U32Le(count).View()); };

    EXPECT_TRUE(flash(3000, {Reply(), Reply(), {}, taken(2999), Reply(Bytes(5, 0xFF)), {}, taken(3000)}));
    ASSERT_EQ(device.written.size(), 7u);
    EXPECT_EQ(device.written[0].size(), 1546u);
    EXPECT_EQ(device.written[1].size(), 1474u);
    EXPECT_THAT(device.written[2], ElementsAre(0xAA, 41, 0, 9, 0, 0xCD, 0xEF, 4, 0, 1, 0xB8, 0x0B, 0, 0));
    EXPECT_THAT(device.written[3], ElementsAre(0xAA, 41, 0, 5, 0, 0xCD, 0xEF, 0, 0, 2));

    EXPECT_TRUE(flash(0, {}));
    EXPECT_EQ(device.written.size(), 1u);
    EXPECT_FALSE(flash(1, {Reply(Bytes(4099)), {}, taken(1)}));
    EXPECT_FALSE(flash(1, {{0x00, kReplyAccepted, 0, 0}, {}, taken(1)})) << "no start byte, no reply";
    EXPECT_FALSE(flash(1, {{0xAA, kReplyRejected, 0, 0}, {}, taken(1)})) << "a block refused";
    EXPECT_EQ(TimeOf([&] { EXPECT_FALSE(flash(1, {Reply()})); }) / 1s, 60);
    EXPECT_FALSE(device.IsOpen() || bench.shown);
}

TEST(VersionRecord, ComparesOnlyTheBitsThatCount) {
    EXPECT_EQ(BootloaderVersionRecord(Bytes(10, 0xFF)).ToText(), "cf cf 7 a0 c7 df e7 0 ");
    EXPECT_EQ(BootloaderVersionRecord(uint64_t{0xFF00'0000'0008'0001}), BootloaderVersionRecord(Bytes{1}));
}

// A manager over a simulated chip that runs its bootloader.
class Manager : public BootloaderTest {
protected:
    Manager() { bench.KickIntoBootloader(bench.transport); }

    std::unique_ptr<CDravik3GBootloaderManager> Make(std::string path = std::string(BuiltInImageMarker) +
                                                                        "ottery_mchip.qfx") {
        return MakeChipManager(bench.Context(), "", kChip, UsbLink(bench.transport), std::move(path));
    }

    std::vector<MendoCommand> Commands() {
        std::vector<MendoCommand> commands;
        for (const auto& request : bench.Requests())
            commands.push_back(static_cast<MendoCommand>(request.command));
        return commands;
    }

    Bench bench{simulator, "ZebOttery"};
    const std::string name = bench.transport.GetDescription();
};

TEST_F(Manager, FlashesInOrderAndShowsItsSteps) {
    EXPECT_TRUE(Make()->Flash(true));
    EXPECT_THAT(Commands(), ElementsAre(GetInfo, Authenticate, CheckCompatibility, Erase, WriteSector,
                                        WriteSector, WriteSector, ValidateApplication, RunApplication));
    EXPECT_THAT(bench.texts, ElementsAre("Erasing " + name + "...", "Sending Firmware to " + name + "..."));
    EXPECT_THAT(bench.percentages, ElementsAre(-1, 0, 33, 66, 100));
    EXPECT_TRUE(bench.HoldsImage(kChip));
}

TEST_F(Manager, UpdatesOnlyAChipWithoutAnApplication) {
    EXPECT_TRUE(Make()->UpdateIfNeeded());
    EXPECT_FALSE(bench.WasErased(kChip));

    bench.device.Get<sim::Flash>()->Erase(kChip);
    bench.device.Restart();
    EXPECT_FALSE(Make("missing.qfx")->UpdateIfNeeded());
    EXPECT_TRUE(Make()->UpdateIfNeeded());
    EXPECT_TRUE(bench.HoldsImage(kChip) && bench.device.RunsApplication());
}

TEST_F(Manager, AnUnsuitableImageDoesNotCostTheChipItsFirmware) {
    const QFXRecord records[] = {{Bytes(8), 0}};
    for (const Bytes& image :
         {Bytes(), Bytes(64), tools::BuildQfx({.target_id = 35, .chip_id = kChip}, records),
          tools::BuildQfx({.target_id = 34, .chip_id = kChip + 1}, records)}) {
        bench.texts.clear();
        EXPECT_FALSE(Make(SaveImage(image))->Flash(true));
        EXPECT_THAT(bench.texts, ElementsAre("Flashing failed..."));
    }
    EXPECT_FALSE(Make(Root() / "missing.qfx")->Flash(true));

    // Nor does a key word that is missing.
    const auto manager = Make();
    ASSERT_TRUE(manager->EnsureConnected());
    sim::SetOption("HandshakeWord2", "");
    EXPECT_FALSE(manager->Flash(true));
    EXPECT_FALSE(bench.WasErased(kChip));
}

TEST_F(Manager, ShowsWhyItStopped) {
    const struct {
        Fault fault;
        MendoCommand command;
        std::string text;
        std::vector<std::string> errors;
    } cases[] = {
        {Fault::Refuse, CheckCompatibility, "Software upgrade required to use this hardware", {}},
        {Fault::Refuse, Erase, "Erase failed...", {}},
        {Fault::Malform, Erase, "Erasing " + name + "...", {"Data mismatch."}},
        {Fault::Refuse, WriteSector, "Flashing failed...", {}},
        {Fault::Withhold, WriteSector, "Sending Firmware to " + name + "...", {"Comm timed out."}},
    };
    for (const auto& [fault, command, text, errors] : cases) {
        bench.errors.clear();
        bench.Inject(sim::FaultPlan{.fault = fault, .command = Code(command)});
        EXPECT_FALSE(Make()->Flash(true));
        EXPECT_EQ(Commands().back(), command);
        EXPECT_EQ(bench.texts.back(), text);
        EXPECT_EQ(bench.errors, errors);
        EXPECT_FALSE(bench.shown);
    }
}

TEST_F(Manager, NoFailureLeavesAChipConnectedWithoutItsProof) {
    const auto manager = Make();
    bench.Inject(sim::FaultPlan{.fault = Fault::Withhold, .command = Code(Authenticate), .times = 3});
    EXPECT_EQ(ErrorOf([&] { manager->EnsureConnected(); }), "Comm timed out.");
    EXPECT_FALSE(manager->GetBootloader()->IsConnected());
    EXPECT_TRUE(manager->EnsureConnected()) << "one silence is forgiven";

    manager->Disconnect();
    bench.device.Get<sim::Identity>()->secrets.model_key[0] ^= 1;
    EXPECT_FALSE(manager->Flash(true)) << "a forgery";
    sim::SetOption(HandshakeKeyOption(34), "");
    EXPECT_FALSE(manager->Flash(true)) << "a target id without a key";
    EXPECT_FALSE(bench.WasErased(kChip) || manager->GetBootloader()->IsConnected());
}

TEST_F(Manager, TellsItsCallbacks) {
    std::vector<std::string> told;
    std::vector<uint32_t> percentages;
    const FlashCallbacks callbacks{
        [&](const char16_t*, uint32_t percent) { percentages.push_back(percent); },
        [&](const char* text, bool flag) { told.push_back(text + std::to_string(flag)); }};

    bench.Inject(sim::FaultPlan{.command = Code(WriteSector)});
    EXPECT_FALSE(Make()->FlashWithCallbacks(false, callbacks));
    EXPECT_THAT(told, ElementsAre("Erasing...0", "Erasing...1", "Failed Flashing...0", "Flashing...1"));
    EXPECT_THAT(percentages, IsEmpty());

    EXPECT_TRUE(Make()->FlashWithCallbacks(false, callbacks));
    EXPECT_THAT(percentages, ElementsAre(33, 66, 100));
}

TEST_F(Manager, TheVersionCheckStopsAnImageForOtherHardware) {
    const auto manager = Make();
    manager->GetBootloader()->EnableVersionCheck();
    bench.Chip(kChip).version_record = 0x01;
    EXPECT_FALSE(manager->Flash(false));
    EXPECT_FALSE(bench.WasErased(kChip));
    bench.Chip(kChip).version_record = 0x30;  // reserved bits
    EXPECT_TRUE(manager->Flash(false));
}

TEST_F(Manager, TheParameterRecordKeepsTheBytesThatAreTheChipsOwn) {
    Bytes& block = bench.Chip(kChip).parameter_block;
    block.assign(300, 7);
    CRawDravikTalmoMainBootloader bootloader(UsbLink(bench.transport), nullptr, kChip);
    ASSERT_TRUE(bootloader.Connect());

    EXPECT_TRUE(bootloader.SetParameterRecord({.rest = Bytes(261)}));
    EXPECT_TRUE(bootloader.SetRecordBytes13And14(1, 2));
    EXPECT_EQ(block, ByteWriter().Fill(13).U8(1).U8(2).Fill(8, 7).Fill(277).Take());

    block.resize(38);
    ASSERT_TRUE(bootloader.Connect());
    EXPECT_FALSE(bootloader.GetParameterRecord());
}

}  // namespace
}  // namespace vyrdax::test
