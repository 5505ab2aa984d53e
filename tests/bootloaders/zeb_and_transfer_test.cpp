// The bootloader mode of the Zeb models and the image-transfer service, request by request.
#include "bootloaders/transfer/image_flasher.h"
#include "bootloaders/zeb/peripheral.h"
#include "bootloaders/zeb/zeb_bootloader.h"
#include "messages/wire/frame.h"
#include "models/model_bootloader.h"
#include "sim/bootloader/image_transfer.h"
#include "sim/bootloader/zeb_mode.h"
#include "sim/bootloader/zeb_peripheral.h"
#include "sim/topics/identity.h"
#include "tests/bootloaders/bench.h"
#include "tests/bootloaders/scripted_device.h"
#include "tests/support/test_paths.h"
#include "tools/firmware/development_images.h"
#include "tools/firmware/image_builders.h"

namespace vyrdax::test {
namespace {

using namespace chip;
using sim::Fault;
using testing::Contains;
using testing::EndsWith;
using testing::Not;
using Operation = TransferOperation;

// A bench with its model's port, which knows the device's components as after a connect.
struct Rig {
    Rig(sim::Simulator& simulator, const std::string& model)
        : bench(simulator, model), port(CreateDevicePort(bench.device.Port().GetDeviceRecord())) {
        bench.transport.waits_by_sleeping = true;
        const Bytes components = EncodeComponentVersions(bench.device.Get<sim::Versions>()->chips);
        port->SetComponentVersions(DecodeComponentVersions(components).value());
    }

    std::unique_ptr<IDravik3GApplicationBootloader> Make(const ChipImagePaths& files = {}) {
        auto bootloader = files.empty()
                              ? port->CreateApplicationBootloader(BuiltInImageMarker, bench.Context())
                              : port->NewApplicationBootloader(files, bench.Context());
        bootloader->bootloader_version = bench.device.Get<sim::Versions>()->hardware.bootloader;
        return bootloader;
    }

    bool Update(const std::vector<ChipId>& chips, const ChipImagePaths& files = {}) {
        ChipUpdateMap needed;
        for (const ChipId id : chips) needed[id] = true;
        return Make(files)->Flash(needed, nullptr, nullptr);
    }

    bool UpdateFrom(ChipId id, ByteView image) {
        WriteFile(Root() / "image", AsText(image));
        return Update({id}, {{id, Root() / "image"}});
    }

    bool Holds(const std::vector<ChipId>& chips) {
        return std::ranges::all_of(chips, [&](ChipId id) { return bench.HoldsImage(id); });
    }

    size_t CountOf(auto command) {
        return std::ranges::count(bench.Requests(), Code(command), &sim::BootRequest::command);
    }

    size_t CountOf(ChipId id, auto command) {
        return std::ranges::count(bench.Requests(), sim::BootRequest{id, Code(command)});
    }

    Bench bench;
    std::unique_ptr<DevicePort> port;
};

using sim::BootRequest;

struct Way {
    std::string name;
    std::string model;
    std::vector<ChipId> chips;
    std::vector<BootRequest> retried;     // those whose refusal is tried again
    std::vector<BootRequest> got_around;  // and those that the update can do without
    std::vector<BootRequest> unanswered;  // whose refusal the host cannot see
    void (*prepare)(sim::Device&) = [](sim::Device&) {};
    std::vector<BootRequest> sometimes_retried = {};  // as the first, or not, by when they come

    bool Tolerates(BootRequest request, bool always) const {
        return std::ranges::count(got_around, request) != 0 ||
               (!always && std::ranges::count(retried, request) != 0);
    }
};

std::vector<BootRequest> RetriedInTheMode(ChipId id) {
    return {{id, Code(zeb::Code::SanityCheck)}, {id, Code(zeb::Code::GetInfo)}};
}

// Entering the peripheral's bootloader gets three attempts, and a record five. Its state is asked once more
// before it enters, not after it has left. The main processor must run its application to be found again.
std::vector<BootRequest> RetriedWithPeripheral() {
    auto retried = RetriedInTheMode(kOrla2Zchip);
    retried.push_back({kOrla2Sysmon, Code(zeb::PeripheralCode::EnterBootloader)});
    retried.push_back({kOrla2Sysmon, Code(zeb::PeripheralCode::Write)});
    return retried;
}

const std::vector<BootRequest> kAgentVersion = {{kTransferService.chip_id, Code(Operation::AgentVersion)}};

const Way kWays[] = {
    {"Prefixed",
     "ZebOrla",
     {kOrlaZchip},
     RetriedInTheMode(kOrlaZchip),
     {{kOrlaZchip, Code(zeb::Code::RunApplication)}},
     {{kOrlaZchip, Code(zeb::Code::DownloadData)}}},
    {"WrittenDirectly",
     "ZebBrunnel",
     {kBrunnelUsb},
     RetriedInTheMode(kBrunnelUsb),
     {{kBrunnelUsb, Code(zeb::Code::RunApplication)}},
     {},
     [](sim::Device& device) {
         device.Get<sim::ImageTransfer>()->offered = false;
         device.Get<sim::ZebMode>()->chip = kBrunnelUsb;
     }},
    {"WithPeripheral",
     "ZebOrla2",
     {kOrla2Zchip, kOrla2Sysmon},
     RetriedWithPeripheral(),
     {},
     {{kOrla2Zchip, Code(zeb::Code::DownloadData)},
      {kOrla2Sysmon, Code(zeb::PeripheralCode::EnterBootloader)},
      {kOrla2Sysmon, Code(zeb::PeripheralCode::RunApplication)}},
     [](sim::Device&) {},
     {{kOrla2Sysmon, Code(zeb::PeripheralCode::State)}}},
    {"MultiImage", "ZebBrunnel", {kBrunnelZchip, kSfpKa1}, {}, {}, {}},
    {"Validating", "Mendo2", {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux}, {}, kAgentVersion, {}},
    {"CommittingAll",
     "DravikConnect",
     {kConnectZchip, kConnectLinux},
     {},
     kAgentVersion,
     {},
     [](sim::Device& device) { device.Get<sim::ImageTransfer>()->agent_version = 0; }},
};

class EachWay : public BootloaderTest, public testing::WithParamInterface<Way> {};

INSTANTIATE_TEST_SUITE_P(, EachWay, testing::ValuesIn(kWays),
                         [](const auto& each) { return each.param.name; });

// A refusal that fails the update is the last that its chip is asked: nothing is written, committed or
// programmed after it.
TEST_P(EachWay, NoFaultAtAnyRequestPassesForSuccessOrSpoilsTheNextUpdate) {
    const Way& way = GetParam();
    Rig reference(simulator, way.model);
    way.prepare(reference.bench.device);
    ASSERT_TRUE(reference.Update(way.chips) && reference.Holds(way.chips));
    EXPECT_TRUE(reference.bench.device.RunsApplication());
    const auto requests = reference.bench.Requests();
    std::vector<BootRequest> kinds = requests;
    std::ranges::sort(kinds, {}, [](const BootRequest& each) { return std::pair(each.chip, each.command); });
    kinds.erase(std::ranges::unique(kinds).begin(), kinds.end());

    const auto update = [&](const sim::FaultPlan& plan, std::optional<BootRequest> refused) {
        Rig rig(simulator, way.model);
        way.prepare(rig.bench.device);
        rig.bench.Inject(plan);
        const bool succeeded = rig.Update(way.chips);
        EXPECT_TRUE(!succeeded || rig.Holds(way.chips));
        EXPECT_FALSE(rig.bench.transport.IsOpen());
        if (refused && std::ranges::count(way.sometimes_retried, *refused) == 0) {
            EXPECT_EQ(succeeded, way.Tolerates(*refused, plan.times == sim::FaultPlan::kAlways));
            const auto asked = rig.bench.Requests();
            const auto last = std::find(asked.rbegin(), asked.rend(), *refused);
            const auto of_its_chip = [&](const BootRequest& each) { return each.chip == refused->chip; };
            const bool seen = std::ranges::count(way.unanswered, *refused) == 0;
            EXPECT_TRUE(succeeded || !seen || std::none_of(asked.rbegin(), last, of_its_chip));
        }
        rig.bench.Inject(std::nullopt);
        EXPECT_TRUE(rig.Update(way.chips) && rig.Holds(way.chips));
    };

    for (const Fault fault : {Fault::CutLink, Fault::Refuse, Fault::Malform, Fault::Withhold}) {
        for (size_t n = 0; n < requests.size(); ++n) {
            SCOPED_TRACE(testing::Message() << "fault " << Code(fault) << " at request " << n << ", command "
                                            << requests[n].command);
            // Without that answer a Brunnel is taken for one that has only the bootloader mode.
            if (way.name == "MultiImage" && n == 0) continue;
            update({.fault = fault, .skip = n},
                   fault == Fault::Refuse ? std::optional(requests[n]) : std::nullopt);
        }
    }
    // Each kind refused every time: what is tried again must fail in the end.
    for (const BootRequest& kind : kinds) {
        SCOPED_TRACE(testing::Message()
                     << "every request of chip " << kind.chip << ", command " << kind.command << " refused");
        if (way.name == "MultiImage" && kind == requests[0]) continue;
        update({.chip = kind.chip, .command = kind.command, .times = sim::FaultPlan::kAlways}, kind);
    }
}

using Zeb = BootloaderTest;

TEST_F(Zeb, ShowsItsStepsInOrder) {
    Rig rig(simulator, "ZebFaywick2");
    ASSERT_TRUE(rig.Make()->UpdateIfNeeded());
    std::vector<std::string> expected;
    for (const char* text : {"entering bootloader mode", "entered bootloader mode",
                             "verified firmware version", "sending ZCHIP firmware", "flashing ZCHIP",
                             "flashed successfully", "switching to application mode"}) {
        expected.push_back(rig.port->GetProductName() + ' ' + text);
    }
    EXPECT_EQ(rig.bench.texts, expected);
    EXPECT_THAT(rig.bench.percentages,
                testing::ElementsAre(-1, 0, 0, 26, 53, 79, 90, 90, 93, 96, 100, 0, 50, 99, 100));
    EXPECT_FALSE(rig.bench.shown);
}

TEST_F(Zeb, AFirmwareThatDoesNotConfirmTheModeGetsBareCommandsAndNoChecks) {
    Rig rig(simulator, "ZebVenn2");
    rig.bench.device.Get<sim::ZebMode>()->takes_prefix = false;
    EXPECT_TRUE(rig.Update({}) && rig.Holds({kVenn2Zchip}));
    for (const auto code : {zeb::Code::SanityCheck, zeb::Code::CheckVersion, zeb::Code::VerifyChecksum})
        EXPECT_EQ(rig.CountOf(code), 0u);
}

TEST_F(Zeb, NothingIsDownloadedToAnUnknownChipOrAForgeryOrFromABadArchive) {
    const Bytes good = tools::BuildZip({{"firmware.bin", Bytes(100, 7)}});
    Bytes wrong_checksum = good;
    wrong_checksum[45] ^= 1;
    const Bytes cut(good.begin(), good.end() - 30);
    const auto expect_refusal = [](Rig& rig, ByteView archive, const std::string& text) {
        EXPECT_FALSE(rig.UpdateFrom(kVenn2Zchip, archive));
        EXPECT_THAT(rig.bench.texts.back(), EndsWith(text));
        EXPECT_EQ(rig.CountOf(zeb::Code::BeginDownload), 0u);
    };

    Rig rig(simulator, "ZebVenn2");
    for (const Bytes& archive : {wrong_checksum, cut, tools::BuildZip({{"firmware.bin", Bytes(3)}})})
        expect_refusal(rig, archive, "failed to load image binary");
    rig.bench.device.Get<sim::Identity>()->secrets.model_key[0] ^= 1;
    expect_refusal(rig, good, "failed to authenticate bootloader");
    rig.bench.device.Get<sim::ZebMode>()->chip = kOrlaZchip;
    expect_refusal(rig, good, "failed to load binaries");
}

TEST_F(Zeb, CommandsHaveTheBytesThatTheDeviceExpects) {
    Rig rig(simulator, "ZebOrla2");
    ScriptedDevice device;
    ZebCommandEngine engine(device, rig.bench);
    device.answers = {{}, {0xA0, 0x01, 0xAA, 0xAA, 0x55, 0x55}, {0x0F, 1, 0, 0}};
    ASSERT_TRUE(engine.EnterBootloaderMode() && engine.InBootloaderMode());
    EXPECT_EQ(device.written.front(), (Bytes{0xAA, 0x1B, 0xA0, 0x45}));

    // A version check that cannot be written is tried once more, with the same bytes, and then fails.
    device.refusals = 1;
    EXPECT_TRUE(engine.CheckVersion({4, 20}));
    EXPECT_EQ(device.written.back(), (Bytes{0xAA, 0xAA, 0x55, 0x55, 3, 0, 0x0F, 4, 20}));
    device.refusals = 2;
    EXPECT_FALSE(engine.CheckVersion({4, 20}));
}

// Until it leaves its application the device sends that application's output, here its heartbeat, to every
// stream that it has, as it does while another host keeps its traffic on; and a stream may cut the reply
// anywhere. The mode is the one that the reply at the end of what came within the second sets.
TEST_F(Zeb, TheModeReplyIsFoundBehindTheApplicationsLastBytesAndInPieces) {
    const Bytes beat = EncodeHeartbeat();
    const Bytes reply(zeb::kModeReply.begin(), zeb::kModeReply.end());
    const auto joined = [](Bytes first, ByteView second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const struct {
        const char* name;
        std::deque<Bytes> reads;
        bool mode;
    } cases[] = {
        {"alone", {reply}, true},
        {"after a heartbeat", {beat, beat, reply}, true},
        {"behind a heartbeat in one read", {joined(beat, reply)}, true},
        {"in pieces", {Bytes(reply.begin(), reply.begin() + 2), Bytes(reply.begin() + 2, reply.end())}, true},
        {"in pieces after a heartbeat",
         {joined(beat, ByteView(reply).first(1)), Bytes(reply.begin() + 1, reply.end())},
         true},
        {"none", {}, false},
        {"none after a heartbeat", {beat}, false},
        {"cut short", {Bytes(reply.begin(), reply.end() - 1)}, false},
    };
    Rig rig(simulator, "ZebOrla");
    for (const auto& [name, reads, mode] : cases) {
        ScriptedDevice device;
        ZebCommandEngine engine(device, rig.bench);
        device.reads = reads;
        const Milliseconds took = TimeOf([&] { EXPECT_TRUE(engine.EnterBootloaderMode()) << name; });
        EXPECT_EQ(engine.InBootloaderMode(), mode) << name;
        // After the fixed second, the wait ends with the reply, or lasts a second of its own without one.
        EXPECT_TRUE(mode ? took < 1100ms : took >= 2000ms) << name << ": " << took.count() << " ms";
    }
}

// The checksum's reply says yes twice: in its status and in byte 2.
TEST_F(Zeb, ADownloadIsWholeOnlyWhenTheChecksumCommandAndItsVerdictAcceptIt) {
    const struct {
        Bytes checksum_reply;
        bool sent;
    } cases[] = {
        {{0x0B, 1, 1, 0}, true},
        {{0x0B, 1, 0, 0}, false},
        {{0x0B, 0, 1, 0}, false},
        {{0x0B, 1, 1}, false},
    };
    for (const auto& [checksum_reply, sent] : cases) {
        Rig rig(simulator, "ZebOrla");
        ScriptedDevice device;
        ZebCommandEngine engine(device, rig.bench);
        // The mode, then begin, the chunk, which has no answer, end and the length.
        device.answers = {{},
                          {0xA0, 0x01, 0xAA, 0xAA, 0x55, 0x55},
                          {0x03, 1, 0, 0},
                          {},
                          {0x05, 1, 0, 0},
                          {0x07, 1, 4, 0, 0, 0},
                          checksum_reply};
        ASSERT_TRUE(engine.EnterBootloaderMode() && engine.InBootloaderMode());
        EXPECT_EQ(engine.SendFirmware(Bytes{1, 2, 3, 4}, kOrlaZchip, false), sent)
            << testing::PrintToString(checksum_reply);
        EXPECT_EQ(device.written.back(), (Bytes{0xAA, 0xAA, 0x55, 0x55, 5, 0, 0x0B, 1, 2, 3, 4}));
    }
}

TEST_F(Zeb, AChunkHoldsWhatFitsBesideThePrefix) {
    for (const size_t size : {size_t{1480}, size_t{1481}}) {
        Rig rig(simulator, "ZebVenn2");
        EXPECT_TRUE(rig.UpdateFrom(kVenn2Zchip, tools::BuildZip({{"firmware.bin", Bytes(size, 5)}})));
        EXPECT_EQ(rig.CountOf(zeb::Code::DownloadData), size == 1480 ? 1u : 2u);
        const int32_t whole_in_one[] = {0, 90, 90, 93};
        EXPECT_EQ(std::ranges::search(rig.bench.percentages, whole_in_one).empty(), size != 1480);
    }
}

TEST_F(Zeb, ProgrammingThatNeverEndsIsGivenUp) {
    Rig rig(simulator, "ZebVenn2");
    ScriptedDevice device;
    device.answers.assign(2000, {0x08, 1, 10, 0, 0, 0});
    ZebCommandEngine engine(device, rig.bench);
    EXPECT_EQ(TimeOf([&] { EXPECT_FALSE(engine.WaitForProgramming(100)); }), 180s);
}

TEST_F(Zeb, SingleCommandsAndTheModelsOwnChipsNeedNoDriver) {
    Rig rig(simulator, "ZebBrunnel2");
    const auto bootloader = rig.Make();
    auto& zeb = dynamic_cast<CZebDeviceApplicationBootloader&>(*bootloader);
    ASSERT_TRUE(zeb.Open());
    EXPECT_EQ(zeb.Engine().Transact(zeb::Code::GetInfo, {}, 1s).value().size(), 26u);
    EXPECT_TRUE(zeb.FlashModelChips() && rig.Holds({kBrunnelUsb, kPhyEnt11100}));
    EXPECT_FALSE(rig.bench.WasErased(kSfpKa1));
}

using Peripheral = BootloaderTest;

TEST_F(Peripheral, AnUnsuitableImageDoesNotCostItItsFirmware) {
    const ImageRow& row = *FindImageOfChip(kOrla2Sysmon);
    QFXHeader foreign = tools::DevelopmentHeader(row);
    ++foreign.target_id;
    const QFXRecord short_record[] = {{Bytes(2047), 0}};

    Rig rig(simulator, "ZebOrla2");
    for (const Bytes& image : {tools::BuildQfx(foreign, tools::DevelopmentRecords(row)),
                               tools::BuildQfx(tools::DevelopmentHeader(row), short_record), Bytes(9)}) {
        rig.bench.texts.clear();
        EXPECT_FALSE(rig.UpdateFrom(kOrla2Sysmon, image));
        EXPECT_THAT(rig.bench.texts, Contains(EndsWith("dev:SAM - Failed to load peripheral firmware")));
    }
    EXPECT_FALSE(rig.bench.WasErased(kOrla2Sysmon));
}

TEST_F(Peripheral, OneInItsBootloaderIsFlashedWithoutBeingSentThere) {
    Rig rig(simulator, "ZebOrla2");
    rig.bench.device.Get<sim::ZebPeripheral>()->state = zeb::PeripheralState::Bootloader;
    EXPECT_TRUE(rig.Update({}) && rig.Holds({kOrla2Zchip, kOrla2Sysmon}));
    EXPECT_EQ(rig.CountOf(kOrla2Sysmon, zeb::PeripheralCode::EnterBootloader), 0u);
    EXPECT_EQ(rig.CountOf(kOrla2Sysmon, zeb::PeripheralCode::RunApplication), 1u);
    // Its three records take it from 20 to 90 percent.
    const int32_t records[] = {20, 43, 66, 90, 93, 100};
    EXPECT_FALSE(std::ranges::search(rig.bench.percentages, records).empty());
}

// Its answers say yes twice too: in byte 1 and in byte 2.
TEST_F(Peripheral, AnEraseOrAValidationIsDoneOnlyWhenBothBytesAcceptIt) {
    const struct {
        Bytes reply;
        bool accepted;
    } cases[] = {
        {{0x20, 1, 0x77}, true},
        {{0x20, 0, 0x77}, false},
        {{0x20, 1, 0}, false},
        {{0x20, 1}, false},
    };
    for (const auto& [reply, accepted] : cases) {
        Rig rig(simulator, "ZebOrla2");
        ScriptedDevice device;
        ZebCommandEngine engine(device, rig.bench);
        ZebPeripheral peripheral(engine, kOrla2Sysmon);
        device.answers = {reply, reply};
        EXPECT_EQ(peripheral.Erase(), accepted) << testing::PrintToString(reply);
        EXPECT_EQ(peripheral.Validate(), accepted) << testing::PrintToString(reply);
    }
}

TEST_F(Peripheral, EnteringGetsThreeAttemptsAndARecordFive) {
    using enum zeb::PeripheralCode;
    const struct {
        zeb::PeripheralCode code;
        size_t refusals;
        std::string failure;
    } cases[] = {
        {EnterBootloader, 1, ""},
        {EnterBootloader, 2, "Failed to enter peripheral bootloader"},  // the third is not looked after
        {Write, 4, ""},
        {Write, 5, "Failed to flash peripheral firmware"},
        {Erase, 1, "Failed to erase peripheral firmware"},
        {Validate, 1, "Failed to validate firmware"},
        {RunApplication, 1, "Failed to Switch Peripheral to Application Mode"},
    };
    for (const auto& [code, refusals, failure] : cases) {
        Rig rig(simulator, "ZebOrla2");
        rig.bench.Inject(sim::FaultPlan{.chip = kOrla2Sysmon, .command = Code(code), .times = refusals});
        EXPECT_EQ(rig.Update({}), failure.empty()) << failure;
        EXPECT_THAT(rig.bench.texts, Contains(EndsWith(failure)));
    }
}

using MultiImage = BootloaderTest;

TEST_F(MultiImage, EachPresentComponentIsUpdatedUpToTheFirstFailure) {
    Rig rig(simulator, "ZebBrunnel");
    const ChipVersionEntry components[] = {{.valid = 1, .image_index = 0, .chip_id = kSfpKa1},
                                           {.valid = 1, .image_index = 1, .chip_id = kSfpKa1},
                                           {.valid = 0, .chip_id = kSfpKa2},
                                           {.valid = 1, .chip_id = kSfpKa3},
                                           {.valid = 1, .chip_id = kSfpKb1}};
    rig.port->SetComponentVersions(components);
    rig.bench.Inject(sim::FaultPlan{.chip = kSfpKa3, .command = Code(Operation::Commit)});
    // The handshake falls back on the bootloader mode.
    rig.bench.device.Get<sim::Application>()->Ignore(Command::Challenge);

    EXPECT_FALSE(rig.Update({kSfpKa1, kSfpKa2, kSfpKa3, kSfpKb1}));
    EXPECT_THAT(rig.bench.texts.back(), EndsWith(" failed to finalize update"));
    EXPECT_EQ(rig.bench.device.Get<sim::Flash>()->EraseCount(kSfpKa1), 2u);
    EXPECT_FALSE(rig.bench.WasErased(kSfpKa2) || rig.bench.WasErased(kSfpKb1));
    EXPECT_TRUE(rig.bench.device.RunsApplication());
}

TEST_F(MultiImage, AnImageThatDoesNotLoadIsNotSent) {
    Bytes damaged = tools::BuildZip({{"firmware.bin", Bytes(100, 7)}});
    damaged[45] ^= 1;
    Rig rig(simulator, "ZebBrunnel");
    EXPECT_FALSE(rig.UpdateFrom(kBrunnelZchip, damaged));
    EXPECT_THAT(rig.bench.texts.back(), EndsWith("ZCHIP failed to load image binary"));

    // A module's image comes from the image folder.
    WriteFile(Root() / GetFirmwareImageFileName(kSfpKa1), "no image");
    const auto bootloader = rig.port->CreateApplicationBootloader(Root().string() + "/", rig.bench.Context());
    EXPECT_FALSE(bootloader->Flash({{kSfpKa1, true}}, nullptr, nullptr));
    EXPECT_THAT(rig.bench.texts.back(), EndsWith(" failed to load binaries"));
    for (const ChipId id : {kBrunnelZchip, kSfpKa1}) EXPECT_EQ(rig.CountOf(id, Operation::Erase), 0u);
}

using Talmo3 = BootloaderTest;

// Nor is the main chip without the system image that goes with it, which no checker would miss.
TEST_F(Talmo3, AFailedImageIsNeverCommitted) {
    const struct {
        sim::FaultPlan plan;
        std::vector<ChipId> committed;  // by a service that commits one by one
    } cases[] = {
        {{.chip = kTalmo3Schip, .command = Code(Operation::Write), .skip = 1}, {kTalmo3Zchip, kTalmo3Linux}},
        {{.chip = kTalmo3Linux, .command = Code(Operation::Write)}, {kTalmo3Schip}},
    };
    for (const auto& [plan, committed] : cases) {
        for (const uint32_t agent_version : {0, 1}) {
            Rig rig(simulator, "Mendo2");
            rig.bench.device.Get<sim::ImageTransfer>()->agent_version = agent_version;
            rig.bench.Inject(plan);
            EXPECT_FALSE(rig.Update({kTalmo3Zchip, kTalmo3Schip}));
            for (const ChipId id : {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux}) {
                EXPECT_EQ(rig.bench.WasErased(id),
                          agent_version == 1 && std::ranges::count(committed, id) != 0)
                    << "chip " << id << ", service " << agent_version;
            }
            EXPECT_EQ(rig.bench.device.Get<sim::Application>()->Count(ExtendedCommand::Restart), 1u);
        }
    }
}

TEST_F(Talmo3, WhichImagesARequestBrings) {
    const struct {
        ChipUpdateMap request;
        bool result;
        std::vector<ChipId> flashed;
    } cases[] = {
        {{{kTalmo3Zchip, false}, {kTalmo3Schip, true}}, true, {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux}},
        {{{kPelk44Mchip, false}, {kTalmo3Zchip, false}, {kTalmo3Schip, true}, {kTalmo3Linux, false}},
         true,
         {kTalmo3Schip}},
        {{{kPelk44Mchip, false}, {kTalmo3Zchip, true}, {kTalmo3Schip, false}},
         true,
         {kTalmo3Zchip, kTalmo3Linux}},
        {{{kTalmo3Zchip, true}}, false, {}},
        {{}, true, {}},
    };
    for (const auto& [request, result, flashed] : cases) {
        Rig rig(simulator, "Mendo2");
        EXPECT_EQ(rig.Make()->Flash(request, nullptr, nullptr), result);
        for (const ChipId id : {kTalmo3Zchip, kTalmo3Schip, kTalmo3Linux})
            EXPECT_EQ(rig.bench.WasErased(id), std::ranges::count(flashed, id) != 0) << id;
        EXPECT_THAT(rig.bench.Requests(),
                    Not(Contains(testing::Field(&sim::BootRequest::chip, kMendo2Patch))));
    }
}

TEST_F(Talmo3, NothingIsErasedForAnOldBootloaderOrAnUnusableImage) {
    const QFXHeader header = tools::DevelopmentHeader(*FindImageOfChip(kTalmo3Zchip));
    const QFXRecord unequal[] = {{Bytes(2048), 0}, {Bytes(100), 1}};
    const QFXRecord too_long[] = {{Bytes(2049), 0}};
    Rig rig(simulator, "Mendo2");
    for (const Bytes& image : {tools::BuildQfx(header, unequal), tools::BuildQfx(header, too_long),
                               tools::BuildQfx(header, {}), Bytes(9)}) {
        EXPECT_FALSE(rig.UpdateFrom(kTalmo3Zchip, image));
    }
    rig.bench.SetBootloaderVersion({5, 9});
    EXPECT_FALSE(rig.Make()->EnterBootloader() || rig.Update({kTalmo3Zchip, kTalmo3Schip}));
    EXPECT_EQ(rig.CountOf(Operation::Erase), 0u);

    // The dravik Connect's service does not depend on its bootloader.
    Rig connect(simulator, "DravikConnect");
    connect.bench.SetBootloaderVersion({5, 9});
    EXPECT_TRUE(connect.Make()->EnterBootloader() && connect.Update({kConnectZchip}));
    EXPECT_TRUE(connect.Holds({kConnectZchip, kConnectLinux}));
}

using ImageFlasher = BootloaderTest;

// The response with the payload of `response`, under another kind.
Bytes OfKind(uint16_t kind, ByteView response) {
    return ByteWriter().Append(response.first(4)).U16Le(kind).Append(response.subspan(6)).Take();
}

TEST_F(ImageFlasher, AnEraseIsCappedShowsItsProgressAndEndsInTime) {
    Rig rig(simulator, "Talmo3");
    DeviceImageFlasher flasher(rig.bench.transport, &rig.bench);
    flasher.SetMaxEraseLength(0x3000);
    EXPECT_TRUE(flasher.EraseImage({kTalmo3Zchip, 2}, 0x4000, rig.bench));
    EXPECT_THAT(rig.bench.percentages, testing::ElementsAre(25, 50));
    EXPECT_EQ(rig.bench.device.Get<sim::Application>()->LastData(ExtendedCommand::ImageTransfer),
              (Bytes{82, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}));

    flasher.SetMaxEraseLength(UINT32_MAX);
    EXPECT_EQ(TimeOf([&] { EXPECT_FALSE(flasher.EraseImage({kTalmo3Zchip}, UINT32_MAX, rig.bench)); }),
              45010ms);
}

TEST_F(ImageFlasher, TakesOnlyTheAnswersThatFollowTheRequest) {
    Bench bench(simulator, "Talmo3");
    ScriptedDevice device;
    DeviceImageFlasher flasher(device, &bench);
    const Bytes done = EncodeResult(ExtendedCommand::ImageTransfer, CommandStatus::Done);
    // The outcome of another command; one in a response of no known kind; an answer cut short, and its rest
    // after the next request.
    device.answers = {EncodeResult(ExtendedCommand::Restart, CommandStatus::Done), OfKind(0x10F0, done),
                      Bytes(done.begin(), done.begin() + 7), Bytes(done.begin() + 7, done.end()), done};
    for (const bool committed : {false, false, false, false, true})
        EXPECT_EQ(flasher.CommitImage({kTalmo3Zchip}), committed);
}

TEST(ResponseStream, FindsResponsesOfAKindAmongStrayBytesAndBoundsThem) {
    constexpr auto kExtended = ResponseKind::Extended;
    const Bytes done = EncodeResult(ExtendedCommand::ImageTransfer, CommandStatus::Done);
    const Bytes stray = {1, 0xAA, 0xAA, 0x0C, 0, 0, 0xAA, 0x0C, 5, 0};
    const Bytes traffic = ByteWriter().U8(0xAA).U8(0x0C).U16Le(20).U16Le(0x10).Fill(14).Take();
    const Bytes reply = EncodeReply(Command::Identity, Bytes(8));
    ResponseStream stream;
    stream.Feed(ByteWriter()
                    .Append(stray)
                    .Append(traffic)
                    .Append(OfKind(0x10F0, done))
                    .Append(reply)
                    .Append(done)
                    .View());
    EXPECT_EQ(stream.ExtractFrame(kExtended), Bytes(done.begin() + 6, done.end()));
    stream.Feed(reply);
    EXPECT_EQ(stream.ExtractFrame(ResponseKind::Reply), Bytes(reply.begin() + 6, reply.end()));

    const Bytes oversize = EncodeReply(ExtendedCommand::ImageTransfer, Bytes(3000));
    stream.Feed(ByteView(oversize).first(2500));
    EXPECT_EQ(stream.ExtractFrame(kExtended), std::nullopt);
    stream.Feed(ByteView(oversize).subspan(2500));
    EXPECT_EQ(stream.ExtractFrame(kExtended).value().size(), ResponseStream::kMaxPayload);
    EXPECT_EQ(stream.ExtractFrame(kExtended), std::nullopt);
}

}  // namespace
}  // namespace vyrdax::test
