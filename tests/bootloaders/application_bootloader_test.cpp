// The update sequences of the models, as their ports make them.
#include "bootloaders/application_bootloader.h"

#include "bootloaders/applications/ambrel.h"
#include "tests/bootloaders/bench.h"
#include "tests/support/test_paths.h"
#include "tools/firmware/image_builders.h"

namespace vyrdax::test {
namespace {

using namespace chip;
using enum MendoCommand;
using sim::Fault;
using testing::Contains;
using Texts = std::vector<std::string>;

// The status texts so far; one whose flag was false ends in "!".
Texts steps;

void NoteStep(const char* text, bool ok) {
    steps.push_back(std::string(text) + (ok ? "" : "!"));
}

auto MakeBootloader(Bench& bench, const ChipImagePaths& paths = {}) {
    const auto port = CreateDevicePort(bench.device.Port().GetDeviceRecord());
    return paths.empty() ? port->CreateApplicationBootloader(BuiltInImageMarker, bench.Context())
                         : port->NewApplicationBootloader(paths, bench.Context());
}

bool Flash(IDravik3GApplicationBootloader& bootloader, const std::vector<ChipId>& chips) {
    ChipUpdateMap needed;
    for (const ChipId id : chips) needed[id] = true;
    steps.clear();
    return FalseOnThrow([&] { return bootloader.Flash(needed, NoteStep, nullptr); });
}

// As the driver does it.
bool Update(Bench& bench, const std::vector<ChipId>& chips, const ChipImagePaths& paths = {}) {
    const auto bootloader = MakeBootloader(bench, paths);
    bootloader->EnterBootloader();
    return Flash(*bootloader, chips);
}

Texts Steps(std::initializer_list<std::string> entered, std::initializer_list<std::string> completed) {
    Texts texts;
    for (const auto& name : entered)
        texts.insert(texts.end(), {"Entering " + name + " bootloader", "Entered " + name + " bootloader"});
    for (const auto& title : completed) texts.insert(texts.end(), {title, title + " Complete"});
    return texts;
}

struct Family {
    std::string name;
    std::string model;
    MajorMinor bootloader;
    std::vector<ChipId> chips;  // the main one first
    Texts steps;
};

const Family kFamilies[] = {
    {"SingleChip", "ZebHalcot", {1, 0}, {kHalcotMchip}, {}},
    {"Pellmark4_2", "Pellmark4_2", {4, 0}, {kPelk42Mchip}, {}},
    {"Pellmark4_2EL",
     "Pellmark4_2EL",
     {4, 0},
     {kPelk42ElMchip},
     Steps({"MCHIP"}, {"Flashing MCHIP", "Running MCHIP"})},
    {"Pellmark4_4",
     "Pellmark4_4",
     {4, 2},
     {kPelk44Mchip, kPelk44Schip, kPelk44Core},
     Steps({"MCHIP", "SCHIP"}, {"Flashing MCHIP", "Flashing SCHIP", "Flashing Core", "Running MCHIP"})},
    {"Mossel",
     "DaxMossel",
     {1, 0},
     {kMosselMchip, kMosselSchip},
     Steps({"MCHIP", "SCHIP"}, {"Flashing MCHIP", "Flashing SCHIP", "Running MCHIP"})},
    {"Ambrel",
     "Ambrel",
     {1, 0},
     {kAmbrelMchip, kAmbrelExtFlash},
     Steps({"main"}, {"Flashing Ext. Flash", "Flashing MCHIP", "Running MCHIP"})},
    {"Talmo2",
     "Talmo2",
     {4, 3},
     {kTalmo2Mchip, kTalmo2Core, kTalmo2Cchip},
     Steps({"main"}, {"Flashing MCHIP", "Flashing Core", "Flashing CCHIP", "Running MCHIP"})},
    {"Talmo2PlainZynq",
     "Talmo2",
     {5, 0},
     {kTalmo2Mchip, kTalmo2CoreSg4, kTalmo2Zchip},
     Steps({"main"}, {"Flashing MCHIP", "Flashing Core", "Flashing ZCHIP", "Running MCHIP"})},
    {"Talmo2WrappedZynq",
     "Talmo2",
     {2, 9},
     {kTalmo2Mchip, kTalmo2Zchip},
     Steps({"main"}, {"Flashing MCHIP", "Running MCHIP", "Flashing ZCHIP"})},
};

const Family& FamilyOf(const Family& family) {
    return family;
}
const Family& FamilyOf(const std::tuple<Family, Fault>& each) {
    return std::get<Family>(each);
}

constexpr const char* kFaultNames[] = {"CutLink", "Refuse", "Malform", "Withhold"};

template <typename Param>
class OfFamily : public BootloaderTest, public testing::WithParamInterface<Param> {
protected:
    std::unique_ptr<Bench> NewBench() {
        auto bench = std::make_unique<Bench>(simulator, family.model);
        bench->SetBootloaderVersion(family.bootloader);
        return bench;
    }

    bool IsUpdated(Bench& bench) const {
        return bench.device.RunsApplication() &&
               std::ranges::all_of(family.chips, [&](ChipId id) { return bench.HoldsImage(id); });
    }

    const Family& family = FamilyOf(this->GetParam());
};

using EachFamily = OfFamily<Family>;
INSTANTIATE_TEST_SUITE_P(, EachFamily, testing::ValuesIn(kFamilies),
                         [](const auto& each) { return each.param.name; });

// One test for each fault, so that each stays well inside its time-out under a sanitizer on a busy machine:
// every one makes two updates for each request of an update.
using EachFamilyAndFault = OfFamily<std::tuple<Family, Fault>>;
INSTANTIATE_TEST_SUITE_P(, EachFamilyAndFault,
                         testing::Combine(testing::ValuesIn(kFamilies),
                                          testing::Values(Fault::CutLink, Fault::Refuse, Fault::Malform,
                                                          Fault::Withhold)),
                         [](const auto& each) {
                             return std::get<Family>(each.param).name + "_" +
                                    kFaultNames[static_cast<size_t>(std::get<Fault>(each.param))];
                         });

TEST_P(EachFamily, WritesItsChipsInOrder) {
    const auto bench = NewBench();
    EXPECT_TRUE(Update(*bench, family.chips));
    EXPECT_EQ(steps, family.steps);
    EXPECT_TRUE(IsUpdated(*bench));
    EXPECT_THAT(bench->errors, testing::IsEmpty());
}

TEST_P(EachFamily, RecoversAMainChipWithoutAnApplication) {
    const auto bench = NewBench();
    bench->device.Get<sim::Flash>()->Erase(family.chips[0]);
    bench->device.Restart();
    EXPECT_TRUE(MakeBootloader(*bench)->UpdateIfNeeded());
    EXPECT_TRUE(bench->HoldsImage(family.chips[0]) && bench->device.RunsApplication());
    for (const ChipId id : std::span(family.chips).subspan(1)) EXPECT_FALSE(bench->WasErased(id));
}

TEST_P(EachFamilyAndFault, NoFaultAtAnyRequestPassesForSuccessOrSpoilsTheNextUpdate) {
    const Fault fault = std::get<Fault>(GetParam());
    const auto reference = NewBench();
    ASSERT_TRUE(Update(*reference, family.chips));
    const auto requests = reference->Requests();

    for (size_t n = 0; n < requests.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "at request " << n << ", command " << requests[n].command
                                        << " to chip " << requests[n].chip);
        const auto bench = NewBench();
        bench->Inject(sim::FaultPlan{.fault = fault, .skip = n});
        const bool succeeded = Update(*bench, family.chips);
        EXPECT_TRUE(!succeeded || IsUpdated(*bench));
        EXPECT_FALSE(bench->shown || bench->transport.IsOpen());

        // Connecting is retried and a core is polled again; the rest gets one attempt.
        const auto command = static_cast<MendoCommand>(requests[n].command);
        if (command >= WriteSector) {
            EXPECT_EQ(succeeded, command == WriteSector && fault == Fault::Malform);
        }

        EXPECT_TRUE(Update(*bench, family.chips) && IsUpdated(*bench));
    }
}

using Sequence = BootloaderTest;

TEST_F(Sequence, OnlyTheNeededChipsAreWrittenAndTheFirstFailureEndsIt) {
    Bench bench(simulator, "Pellmark4_4");
    EXPECT_TRUE(Update(bench, {kPelk44Core}));
    EXPECT_FALSE(bench.WasErased(kPelk44Mchip) || bench.WasErased(kPelk44Schip));

    EXPECT_FALSE(Update(bench, {kPelk44Mchip, kPelk44Schip}, {{kPelk44Schip, "of no use"}}));
    EXPECT_EQ(steps.back(), "Flashing MCHIP Failed!");

    bench.Inject(sim::FaultPlan{.chip = kPelk44Schip, .times = sim::FaultPlan::kAlways});
    EXPECT_FALSE(Update(bench, {kPelk44Mchip}));
    EXPECT_EQ(steps.back(), "Failed to enter SCHIP bootloader!");
    EXPECT_FALSE(bench.WasErased(kPelk44Mchip));
}

TEST_F(Sequence, OnlyASuccessfulUpdateIsGivenTimeToSettle) {
    const auto time_of_update = [&](const char* model, std::optional<sim::FaultPlan> plan) {
        Bench bench(simulator, model);
        bench.KickIntoBootloader(bench.transport);
        bench.Inject(plan);
        const auto bootloader = MakeBootloader(bench);
        return TimeOf([&] { EXPECT_EQ(bootloader->UpdateIfNeeded(), !plan); });
    };
    EXPECT_EQ(time_of_update("ZebDunmere", {}) - time_of_update("ZebOttery", {}), 1s);
    const sim::FaultPlan refused{.command = Code(RunApplication)};
    EXPECT_EQ(time_of_update("ZebDunmere", refused), time_of_update("ZebOttery", refused));
}

TEST_F(Sequence, EarlyPellmarkBootloadersAreNotSentOneRecord) {
    const struct {
        const char* model;
        ChipId id;
        QFXHeader header;
        MajorMinor last_affected;
    } cases[] = {
        {"Pellmark4_2", kPelk42Mchip, {.target_id = 24, .chip_id = kPelk42Mchip}, {4, 0}},
        {"Pellmark4_2EL", kPelk42ElMchip, {.target_id = 12, .chip_id = kPelk44Mchip}, {4, 1}},
    };
    for (const auto& [model, id, header, last_affected] : cases) {
        const QFXRecord records[] = {{Bytes(8), 447}};
        WriteFile(Root() / "image.qfx", AsText(tools::BuildQfx(header, records)));
        for (const MajorMinor version : {MajorMinor{3, 9}, {4, 0}, {4, 1}, {4, 2}, {5, 0}}) {
            Bench bench(simulator, model);
            bench.SetBootloaderVersion(version);
            Update(bench, {id}, {{id, Root() / "image.qfx"}});
            EXPECT_TRUE(bench.WasErased(id));
            EXPECT_EQ(std::ranges::count(bench.Requests(), sim::BootRequest{id, Code(WriteSector)}) == 0,
                      version.major == 4 && version <= last_affected);
        }
    }
}

TEST_F(Sequence, ATalmo2GetsItsCoreAlsoWhenEnteringGaveNoVersion) {
    for (const bool in_bootloader : {false, true}) {
        Bench bench(simulator, "Talmo2");
        bench.SetBootloaderVersion({5, 0});
        if (in_bootloader) {
            bench.KickIntoBootloader(bench.transport);
            bench.Inject(sim::FaultPlan{.fault = Fault::Withhold, .times = 2});
        }
        EXPECT_TRUE(Flash(*MakeBootloader(bench), {kTalmo2Core, kTalmo2CoreSg4}));
        EXPECT_THAT(steps, Contains(in_bootloader ? "Failed to enter main bootloader!"
                                                  : "Failed to access main bootloader version"));
        EXPECT_TRUE(bench.HoldsImage(kTalmo2CoreSg4));
        EXPECT_FALSE(bench.WasErased(kTalmo2Core));
    }
}

TEST_F(Sequence, AnAmbrelIsStartedButFailsWhenANeededChipWasNotWritten) {
    constexpr ChipId kBluetooth = CAmbrelApplicationBootloader::kBluetoothChip;
    const struct {
        std::vector<ChipId> chips;
        std::optional<sim::FaultPlan> plan;
        const char* text;
    } cases[] = {
        {{kAmbrelMchip, kAmbrelExtFlash},
         {{.chip = kAmbrelExtFlash, .command = Code(Erase)}},
         "Flashing Ext. Flash Failed!"},
        {{kAmbrelMchip, kAmbrelExtFlash},
         {{.command = Code(Authenticate)}},
         "Failed to enter main bootloader!"},
        {{kAmbrelMchip, kAmbrelExtFlash, kBluetooth}, {}, "Flashing Bluetooth Low Energy Failed!"},
    };
    for (const auto& [chips, plan, text] : cases) {
        Bench bench(simulator, "Ambrel");
        const auto bootloader = MakeBootloader(bench);
        EXPECT_TRUE(bootloader->EnterBootloader() && bootloader->Disconnect());
        bench.Inject(plan);
        EXPECT_FALSE(Flash(*bootloader, chips));
        EXPECT_THAT(steps, Contains(text));
        EXPECT_EQ(steps.back(), "Running MCHIP Complete");
        EXPECT_TRUE(bench.HoldsImage(kAmbrelMchip));
        EXPECT_FALSE(bench.WasErased(kAmbrelExtFlash));
    }
}

}  // namespace
}  // namespace vyrdax::test
