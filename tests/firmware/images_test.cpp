/*
 * Checks how QFX images are decoded and how chips, image names and versions belong together. The
 * Qfx tests parse the small hand-made kImage, whole, cut or from disk, and the Images tests go
 * through the tables of chips and releases and the texts made from them. A version can come from
 * the loaded bundle, from an image inside it or from a file in a folder, depending on the options,
 * so the order of loads and option writes within a test matters.
 */
#include "firmware/images/built_in_images.h"
#include "firmware/images/image_facts.h"
#include "firmware/images/version_texts.h"
#include "firmware/images/wil_versions.h"
#include "platform/options/options.h"
#include "platform/options/settings_ini.h"
#include "tests/firmware/firmware_test.h"

namespace vyrdax::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Qfx = FirmwareTest;
using Images = FirmwareTest;

// clang-format off
constexpr uint8_t kImage[] = {
    0xAA, 3, 2, 18, 39, 10,  0, 0, 0, 0, 0, 0, 0, 0, 7, 1,
    0xAA, 0x00, 0x10, 0, 0,  2, 0, 0, 0,  'h', 'i',
    0xAA, 0x02, 0x10, 0, 0,  0, 0, 0, 0,
    0x00, 0xAA};
// clang-format on

std::string BuiltIn(std::string_view name) {
    return std::string(BuiltInImageMarker).append(name);
}

// The sixth byte of kImage, 10, counts the extra header bytes, so the header is 6 + 10 = 16 bytes
// long, and its last two, 7 and 1, complete the version 3.2.7.1. A record is 0xAA, an address and
// a length of four little-endian bytes each, and the data: 00 10 00 00 is 0x1000. The 0x00 after
// the second record ends the reading, so the 0xAA behind it is ignored.
TEST_F(Qfx, ReadsTheHeaderAndTheRecordsUpToAForeignByte) {
    CQFXDecoder decoder;
    ASSERT_TRUE(decoder.Parse(kImage, true));
    EXPECT_THAT(decoder.GetFullVersion(), ElementsAre(3, 2, 7, 1));
    EXPECT_EQ(decoder.GetTargetId(), 18);
    EXPECT_EQ(decoder.GetChipId(), 39);
    EXPECT_THAT(decoder.GetRecords(), ElementsAre(QFXRecord(AsBytes("hi"), 0x1000), QFXRecord({}, 0x1002)));

    // A first byte other than 0xAA fails the parse. That clears the records but leaves the chip id
    // of the image before, so a caller must go by the result.
    EXPECT_FALSE(decoder.Parse(Bytes{0x55, 9, 9, 9, 9, 0}, true));
    EXPECT_THAT(decoder.GetRecords(), IsEmpty());
    EXPECT_EQ(decoder.GetChipId(), 39);

    decoder.Reset();
    // No extra header bytes here, so the last two parts of the version are 0. The record claims
    // 0xFFFFFFFF bytes with none behind it and is dropped, yet the parse succeeds.
    ASSERT_TRUE(decoder.Parse(Bytes{0xAA, 1, 4, 0, 0, 0, 0xAA, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, true));
    EXPECT_THAT(decoder.GetFullVersion(), ElementsAre(1, 4, 0, 0));
    EXPECT_THAT(decoder.GetRecords(), IsEmpty());
}

TEST_F(Qfx, AnImageCutAnywhereKeepsItsWholeRecords) {
    // The header ends at byte 16, the first record at 16 + 11 = 27 and the second at 27 + 9 = 36.
    // A cut at 30 thus parses and gives one record.
    for (size_t size = 0; size <= std::size(kImage); ++size) {
        CQFXDecoder decoder;
        EXPECT_EQ(decoder.Parse(Bytes(kImage, kImage + size), true), size >= 16) << size;
        EXPECT_EQ(decoder.GetRecords().size(), (size >= 27) + (size >= 36)) << size;
    }
}

TEST_F(Qfx, LoadsFromDiskOrFromTheBundle) {
    const std::string path = Root() / "prüfstand/talmo2_mchip.qfx";
    WriteFile(path, AsText(kImage));
    CQFXDecoder from_disk;
    ASSERT_TRUE(from_disk.LoadForChip((Root() / "prüfstand/").string(), chip::kTalmo2Mchip, false));
    EXPECT_FALSE(CQFXDecoder().LoadForChip((Root() / "prüfstand/").string(), chip::kQuarrinCore, false));
    // The records are read after the file is gone, so the decoder must hold what it needs by then.
    std::filesystem::remove(path);
    EXPECT_EQ(from_disk.GetRecords().size(), 2);
    // The braces matter: CQFXDecoder(path) as a statement would declare a new variable called
    // path. Unlike Load and LoadForChip with false, this constructor throws for a file that is
    // absent.
    EXPECT_THAT([&] { CQFXDecoder{path}; },
                testing::ThrowsMessage<CQFXDoesNotExist>(path + " does not exist"));

    // A built-in image exists by its name alone, even with no bundle loaded, but loading it needs
    // the bundle.
    const std::string name = BuiltIn("talmo3_schip.qfx");
    EXPECT_TRUE(FirmwareImageExists(name));
    EXPECT_FALSE(CQFXDecoder().Load(name, false));
    LoadDevelopmentBundle();
    CQFXDecoder built_in(name);
    EXPECT_EQ(built_in.GetChipId(), 91);
    EXPECT_EQ(built_in.GetRecords().size(), 3);

    // Names are matched by exact case, and the marker must be complete and at the very start.
    for (const std::string& wrong : {BuiltIn("TALMO3_SCHIP.QFX"), BuiltIn(""), "x" + name, name.substr(1)}) {
        EXPECT_FALSE(FirmwareImageExists(wrong)) << wrong;
        EXPECT_FALSE(CQFXDecoder().Load(wrong, false)) << wrong;
    }
}

TEST_F(Images, ChipsHaveTheirFileNamesOrRecordedVersions) {
    size_t with_file = 0;
    std::vector<ChipId> recorded;
    for (ChipId id = 0; id < 300; ++id) {
        with_file += GetFirmwareImageFileName(id).empty() ? 0 : 1;
        // No bundle is loaded, so this lists the chips whose version has a place in a bundle,
        // whatever its value.
        if (GetBundleChipVersion(id)) recorded.push_back(id);
    }
    EXPECT_EQ(with_file, 54);
    EXPECT_THAT(recorded, ElementsAre(14, 15, 19, 41, 45, 51, 64, 71, 88, 89, 93, 102, 104, 105, 108, 110,
                                      112, 114, 116, 117, 125, 130, 131));
    EXPECT_EQ(GetFirmwareImageFileName(241), "talmo2_zolvz_zynq.qfx");
    EXPECT_EQ(FindImageOfChip(131)->key, "ZebBrunnel2_T1S_LIN_SW_bin");
}

TEST_F(Images, EveryWilReleaseHasAnImageAndTheNewestIsTheChips) {
    for (const WilVersionEntry& release : GetWilVersionTable()) {
        EXPECT_TRUE(GetBuiltInImage(release.GetImageName())) << release.GetWilName();
        // The word may be written with more parts than the release text has, so only the beginning
        // is compared. Each part takes one byte: 3.2.0 is 0x03020000.
        EXPECT_THAT(VersionWordToText({.version = release.GetCode()}),
                    testing::StartsWith(std::string(release.GetVersionText())));
        EXPECT_EQ(FindWilCodeByName(GetWilNameOfCode(release.GetCode())), release.GetCode());
        EXPECT_FALSE(IsKnownWilVersion(release.GetCode() + 1));
    }
    EXPECT_EQ(GetFirmwareImageFileName(chip::kBmsMchip), GetLatestWilImageName());
    EXPECT_EQ(FindWilCodeByVersionText("3.2.0"), 0x03020000);
    // The text must be that of the table; an added .0 is not treated as the same version.
    EXPECT_FALSE(FindWilCodeByVersionText("3.2.0.0"));
}

TEST_F(Images, VersionsComeFromTheBundleOrFromTheImage) {
    // Out of order and with 39 twice, while the results are sorted by id and name a chip once.
    const ChipId chips[] = {134, 133, 119, 41, 39, 39, 16, 11};
    const auto versions = [&] {
        std::string text;
        for (const auto& entry : GetChipFirmwareVersions(chips)) {
            text += std::to_string(entry.chip_id) + '=' + VersionWordToText(entry) + ' ';
        }
        return text;
    };
    EXPECT_EQ(versions(), "11=0.0 41=0.0 119=0.0 ");
    LoadChipImage(39, {3, 10, 9, 9});
    LoadChipImage(41, {5, 3});
    LoadChipImage(134, {1, 2, 3, 4});
    EXPECT_EQ(versions(), "11=0.0 39=3.10 41=5.3 119=0.0 134=1.2.3 ");

    // From here on QFX images are looked for in a folder instead of the bundle. Until there is
    // one, 39 and 134 drop out, while 41 keeps the version recorded in the bundle.
    WriteOptionValue("use_internal_qfxs", "false");
    EXPECT_FALSE(GetFirmwareImageFolder());
    IniWriteString("Ostvane64", "TelvaroExePath", "");
    EXPECT_FALSE(GetFirmwareImageFolder());
    EXPECT_EQ(versions(), "11=0.0 41=5.3 119=0.0 ");
    // The folder is put straight before the file name with no separator added, so app- and
    // talmo2_mchip.qfx make app-talmo2_mchip.qfx.
    IniWriteString("Ostvane64", "TelvaroExePath", (Root() / "app-").string());
    WriteFile(Root() / "app-talmo2_mchip.qfx", AsText(kImage));
    EXPECT_EQ(versions(), "11=0.0 39=3.2 41=5.3 119=0.0 ");
}

TEST_F(Images, TheStoredFirmwareTextListsWhatIsHeld) {
    EXPECT_FALSE(GetStoredFirmwareInfoText(DeviceType::ModelFE));
    // MCHIP and SCHIP are left out while no image of them is held, but the separator before Core
    // remains. A core without an image is listed as 0.0.
    EXPECT_EQ(GetStoredFirmwareInfoText(DeviceType::Pellmark4_4), ", Core:0.0");
    LoadChipImage(14, {1, 2});
    // The one image of chip 55 serves both the main and the slave ZCHIP, so 3.4 appears twice.
    LoadChipImage(55, {3, 4});
    EXPECT_EQ(GetStoredFirmwareInfoText(DeviceType::Tovel),
              "Core:0.0, AIN-Slave Core:1.2, FlexRay-Slave Core:0.0, Talmo2-Main ZCHIP:3.4, Talmo2-Slave "
              "ZCHIP:3.4");
    LoadDevelopmentBundle();
    EXPECT_EQ(GetStoredFirmwareInfoText(DeviceType::Pellmark4_4), "MCHIP:4.20, SCHIP:4.20, Core:4.20");
    EXPECT_EQ(GetSlaveImageVersionsText(11), "ZCHIP:4.20, FCHIP:4.20");
}

TEST_F(Images, TheBundleVersionFallsBackOnTheLibrarysOwn) {
    // The library's own version is 3.26.3.17. Parts that a text lacks come from it: 4.1 becomes
    // 4.1.3.17. A single number is not enough, so 5 gives the whole of it. Parts are cut to a
    // byte, so 260 becomes 4, and a fifth part is ignored. A part without leading digits counts as
    // 0, and 2y as 2.
    const std::pair<const char*, FullFirmwareVersion> cases[] = {{"3.27.1.260.9", {3, 27, 1, 4}},
                                                                 {"4.1", {4, 1, 3, 17}},
                                                                 {"5", {3, 26, 3, 17}},
                                                                 {"x..2y", {0, 0, 2, 17}}};
    for (const auto& [text, bytes] : cases) {
        LoadBundle(SignBundle(NewBundle(text)));
        EXPECT_EQ(GetFirmwareBundleVersionBytes(), bytes) << text;
    }
}

}  // namespace
}  // namespace vyrdax::test
