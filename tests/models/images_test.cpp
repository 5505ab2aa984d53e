// Which images the ports hand to their bootloaders.
#include "firmware/bundle/bundle.h"
#include "firmware/images/built_in_images.h"
#include "firmware/images/image_facts.h"
#include "firmware/update_options.h"
#include "models/model_bootloader.h"
#include "tests/models/ports.h"
#include "tests/support/development_bundle.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::Key;

// Whether the buffers are exactly the bundle's images of these keys.
bool AreBundleImages(const std::vector<ImageBuffer>& buffers, const std::vector<std::string_view>& keys) {
    return std::ranges::equal(buffers, keys, [](const ImageBuffer& buffer, std::string_view key) {
        return buffer.View().data() == GetBundleImage(key).View().data();
    });
}

TEST(ModelImages, AreAllInTheBundle) {
    LoadDevelopmentBundle();
    for (const SerialBlock& block : SerialBlocks()) {
        const auto port = PortOf(block.name);
        if (!port) continue;
        SCOPED_TRACE(block.name);
        const BootloaderPlan plan = port->PlanBootloader(BuiltInImageMarker);
        EXPECT_FALSE(plan.paths.empty() && plan.buffers.empty());
        EXPECT_EQ(plan.buffers.size(), port->GetModel().bootloader.bundle_images.size());
        for (const auto& [id, path] : plan.paths) EXPECT_TRUE(ReadFirmwareImage(path)) << path;
        for (const auto& [id, buffers] : plan.buffers) EXPECT_FALSE(buffers.back().Empty()) << id;
    }
    EXPECT_TRUE(AreBundleImages(PortOf("ZebOrla2")->PlanBootloader("").buffers[102],
                                {"ZebOrla2_SW_bin_p1", "ZebOrla2_SW_bin_p2"}));
}

TEST(ModelImages, AreNamedByTheFolderAndAFileName) {
    const std::pair<std::string_view, ChipImagePaths> cases[] = {
        {"Mendo2",
         {{82, "fw-talmo3_zchip.qfx"},
          {91, "fw-talmo3_schip.qfx"},
          {109, "fw-talmo3_lnx_flash.qfx"},
          {0xFFFFFFFE, "fw-talmo3_zchip_mb_patch.qfx"}}},
        {"Pellmark4_2EL", {{67, "fw-pelk44_mchip.qfx"}}},
        {"ZebHalcot", {{100, "fw-dunmere_mchip.qfx"}}},
        {"ZebOrla", {}},
    };
    for (const auto& [name, paths] : cases)
        EXPECT_EQ(PortOf(name)->PlanBootloader("fw-").paths, paths) << name;
    EXPECT_EQ(PortOf("Quarrin")->PlanBootloader("").paths.size(), 8U);
    EXPECT_EQ(PortOf("Tovel")->PlanBootloader("").paths.size(), 10U);
}

TEST(ModelImages, FollowTheFirmwareVariant) {
    LoadDevelopmentBundle();
    const auto brunnel = PortOf("ZebBrunnel2");
    for (const uint32_t variant : {0, 1, 2}) {
        brunnel->SetFirmwareVariant(variant);
        EXPECT_TRUE(
            AreBundleImages(brunnel->PlanBootloader("").buffers[131],
                            {variant == 1 ? "ZebBrunnel2_T1S_CAN_SW_bin" : "ZebBrunnel2_T1S_LIN_SW_bin"}));
    }
    const auto bms = PortOf("ZebWBMS");
    bms->SetFirmwareVariant(0x03020000);
    EXPECT_EQ(bms->PlanBootloader("/").paths[106], "/zeb_bms_mchip_WIL_3_2_0.qfx");
    bms->SetFirmwareVariant(1);
    EXPECT_EQ(bms->PlanBootloader("/").paths[106], "/zeb_bms_mchip_WIL_3_3_0_27.qfx");
}

TEST(ModelImages, ASingleChipModelNeedsTheImageOfItsOwnChip) {
    EXPECT_TRUE(PortOf("ZebHalcot")->PlanBootloaderOver({{100, "a.qfx"}}));
    EXPECT_FALSE(PortOf("ZebHalcot")->PlanBootloaderOver({{92, "a.qfx"}}));
    EXPECT_FALSE(PortOf("Pellmark4_2")->PlanBootloaderOver({}));
    EXPECT_TRUE(PortOf("Talmo3")->PlanBootloaderOver({{91, "a.qfx"}}));
}

TEST(ModelImages, AZebModelReadsAllOfTheCallersFilesOrNone) {
    WriteFile(Root() / "image", "abc");
    WriteFile(Root() / "empty", "");
    const auto port = PortOf("ZebBrunnel");
    ChipImagePaths paths = {{88, Root() / "empty"}, {89, Root() / "image"}, {108, ""}};
    auto plan = port->PlanBootloaderOver(paths);
    ASSERT_TRUE(plan);
    ASSERT_THAT(plan->buffers, ElementsAre(Key(88), Key(89)));
    EXPECT_EQ(AsText(plan->buffers[89][0].View()), "abc");
    EXPECT_TRUE(plan->paths.empty());

    paths[110] = Root() / "missing";
    EXPECT_FALSE(port->PlanBootloaderOver(paths));
}

TEST(ModelImages, VersionsAreListedForTheChipsWhoseImagesAreHeld) {
    LoadDevelopmentBundle();
    const auto port = PortOf("Talmo2");
    const auto of = [](ChipId id) { return Field(&ChipVersionEntry::chip_id, id); };
    port->LoadChipImageVersions();
    EXPECT_THAT(port->GetChipImageVersions(), ElementsAre(of(39), of(40), of(41), of(43), of(105)));

    // With no application folder either, only the versions that the bundle itself records remain.
    ASSERT_TRUE(SetUseInternalImages(false));
    port->LoadChipImageVersions();
    EXPECT_THAT(port->GetChipImageVersions(), ElementsAre(of(41), of(105)));
}

}  // namespace
}  // namespace vyrdax::test
