// Updates of the models with chip bootloaders, from the open to the reconnect.
#include "bootloaders/chip/core_flasher.h"
#include "sim/bootloader/faults.h"
#include "sim/bootloader/flash.h"
#include "tests/api/update_fixture.h"
#include "tools/firmware/development_images.h"

namespace vyrdax::test {
namespace {

using namespace chip;
using sim::Fault;

struct Variant {
    std::string model;
    std::vector<ChipId> chips;  // the main one first
    MajorMinor bootloader = {1, 0};
};

class ChipUpdateTest : public UpdateTest {
protected:
    sim::Device& Attach(const Variant& variant) {
        sim::Device& device = AddOutOfDate(variant.model);
        const auto versions = device.Get<sim::Versions>();
        versions->hardware.bootloader = variant.bootloader;
        if (std::ranges::count(variant.chips, kTalmo2Zchip) != 0)
            versions->Replace(kTalmo2Cchip, kTalmo2Zchip);
        if (std::ranges::count(variant.chips, kTalmo2CoreSg4) != 0)
            versions->Replace(kTalmo2Core, kTalmo2CoreSg4);
        return device;
    }

    static void ExpectCurrent(DaxHandle handle, sim::Device& device, const Variant& variant) {
        ASSERT_NE(handle, 0u);
        for (const ChipId id : variant.chips) {
            EXPECT_TRUE(device.Get<sim::Flash>()->Content(id) == sim::DevelopmentContent(id))
                << "chip " << id;
        }
        EXPECT_EQ(vyrdaxFirmwareUpdateRequired(handle), 0);
        DaxFirmwareInfo running{};
        EXPECT_EQ(vyrdaxGetHWFirmwareInfo(handle, &running), 1);
        EXPECT_EQ(running.applicationMajor, tools::kDevelopmentVersion[0]);
        // The bundle holds what the update wrote, also where the model takes another's image.
        DaxFirmwareInfo bundled{};
        EXPECT_EQ(vyrdaxGetDLLFirmwareInfo(handle, &bundled), 1);
        EXPECT_EQ((MajorMinor{bundled.applicationMajor, bundled.applicationMinor}),
                  (MajorMinor{running.applicationMajor, running.applicationMinor}));
    }
};

const Variant kSingleChip{"ZebOttery", {kOtteryMchip}};
const Variant kMultiChip{"Pellmark4_4", {kPelk44Mchip, kPelk44Schip, kPelk44Core}};
const Variant kTalmo2{"Talmo2", {kTalmo2Mchip, kTalmo2Core, kTalmo2Cchip}, {4, 3}};
const Variant kAmbrel{"Ambrel", {kAmbrelMchip, kAmbrelExtFlash}};

const Variant kVariants[] = {
    kSingleChip,
    {"Pellmark4_1", {kPelk41Mchip}},
    {"Pellmark4_2", {kPelk42Mchip}},
    {"Pellmark4_IND", {kPelk4IndMchip}},
    {"ZebDunmere", {kDunmereMchip}},
    {"ZebDunmereT", {kDunmereTMchip}},
    {"ZebDunmereExpress", {kDunmereExpressMchip}},
    {"ZebHalcot", {kHalcotMchip}},
    {"ZebTarn2ZL", {kTarn2ZlMchip}},
    {"ZebTarn3", {kTarn3Mchip}},
    {"ZebTarrow", {kTarrowMchip}},
    {"ZebWBMS", {kBmsMchip}},
    kMultiChip,
    {"Pellmark4_2EL", {kPelk42ElMchip}},
    kTalmo2,
    {"Talmo2", {kTalmo2Mchip, kTalmo2Core, kTalmo2Zchip}, {2, 0}},
    {"Talmo2", {kTalmo2Mchip, kTalmo2CoreSg4, kTalmo2Zchip}, {5, 0}},
    kAmbrel,
};

class EachModel : public ChipUpdateTest, public testing::WithParamInterface<Variant> {};

INSTANTIATE_TEST_SUITE_P(ChipUpdate, EachModel, testing::ValuesIn(kVariants), [](const auto& each) {
    return each.param.model + "_Bootloader" + std::to_string(each.param.bootloader.major);
});

TEST_P(EachModel, AnOpenUpdatesOldFirmwareAndLeavesCurrentFirmwareAlone) {
    sim::Device& device = Attach(GetParam());
    const DaxHandle handle = TryOpen(device);
    ExpectCurrent(handle, device, GetParam());
    // The open of a ZebTarn2 of either kind reports to the library's own display.
    if (device.Type() != DeviceType::ZebTarn2) {
        EXPECT_TRUE(progress.Showed("Sending Firmware to ") && progress.Showed("Reconnecting to device..."));
        EXPECT_THAT(progress.percentages, testing::Contains(100));
    }
    EXPECT_THAT(QueuedErrors(handle), testing::IsEmpty());
    vyrdaxFreeObject(handle);

    device.Get<sim::BootFaults>()->requests.clear();
    EXPECT_NE(TryOpen(device), 0u);
    EXPECT_THAT(device.Get<sim::BootFaults>()->requests, testing::IsEmpty());
}

// Every request is struck in tests/bootloaders/; here each kind of fault goes the whole way to the host.
struct FaultCase {
    std::string name;
    Variant variant;
    sim::FaultPlan plan;
};

sim::FaultPlan At(Fault fault, ChipId id, auto command, size_t skip = 0) {
    return {.fault = fault, .chip = id, .command = static_cast<uint32_t>(command), .skip = skip};
}

using enum MendoCommand;

const FaultCase kFaultCases[] = {
    {"SingleChipCut", kSingleChip, At(Fault::CutLink, kOtteryMchip, WriteSector, 1)},
    {"SingleChipRefused", kSingleChip, At(Fault::Refuse, kOtteryMchip, Erase)},
    {"SingleChipMalformed", kSingleChip, At(Fault::Malform, kOtteryMchip, ValidateApplication)},
    {"SingleChipWithheld", kSingleChip, At(Fault::Withhold, kOtteryMchip, Erase)},
    {"MultiChipCut", kMultiChip, At(Fault::CutLink, kPelk44Core, CoreCommand::Poll)},
    {"MultiChipRefused", kMultiChip, At(Fault::Refuse, kPelk44Schip, WriteSector, 2)},
    {"MultiChipMalformed", kMultiChip, At(Fault::Malform, kPelk44Schip, ValidateApplication)},
    {"MultiChipWithheld", kMultiChip, At(Fault::Withhold, kPelk44Mchip, WriteSector)},
    {"Talmo2Cut", kTalmo2, At(Fault::CutLink, kTalmo2Mchip, WriteSector, 2)},
    {"Talmo2Refused", kTalmo2, At(Fault::Refuse, kTalmo2Core, CoreCommand::Data, 1)},
    {"Talmo2Malformed", kTalmo2, At(Fault::Malform, kTalmo2Cchip, Erase)},
    {"Talmo2Withheld", kTalmo2, At(Fault::Withhold, kTalmo2Cchip, WriteSector)},
    {"AmbrelCut", kAmbrel, At(Fault::CutLink, kAmbrelExtFlash, WriteSector)},
    {"AmbrelRefused", kAmbrel, At(Fault::Refuse, kAmbrelExtFlash, WriteSector, 1)},
    {"AmbrelMalformed", kAmbrel, At(Fault::Malform, kAmbrelMchip, Erase)},
    {"AmbrelWithheld", kAmbrel, At(Fault::Withhold, kAmbrelMchip, ValidateApplication)},
};

class EachFault : public ChipUpdateTest, public testing::WithParamInterface<FaultCase> {};

INSTANTIATE_TEST_SUITE_P(ChipUpdate, EachFault, testing::ValuesIn(kFaultCases),
                         [](const auto& each) { return each.param.name; });

TEST_P(EachFault, FailsTheUpdateAndTheNextOpenRepairsTheDevice) {
    const auto& [name, variant, plan] = GetParam();
    clock.SetPatience(1500ms);
    sim::Device& device = Attach(variant);
    DaxHandle handle = OpenWithoutUpdate(device);
    device.Get<sim::BootFaults>()->Inject(plan);

    EXPECT_EQ(vyrdaxForceFirmwareUpdate(handle), 0);
    EXPECT_EQ(device.Get<sim::BootFaults>()->StrikeCount(), 1u);
    EXPECT_THAT(QueuedErrors(handle), testing::Contains(Error::BootloaderFailure));
    vyrdaxFreeObject(handle);

    ExpectCurrent(TryOpen(device), device, variant);
}

}  // namespace
}  // namespace vyrdax::test
