/*
 * Checks which chips an update checker wants flashed, given as a map from chip id to yes or no. A
 * test describes a device by its type, its traits and the versions that its chips report, gets a
 * checker for it and compares the answer with a fixed map. The answer also depends on the loaded
 * bundle, which is shared state, so most tests load the development bundle or single chip images
 * first.
 */
#include "firmware/checkers/composite_checkers.h"
#include "firmware/images/built_in_images.h"
#include "tests/firmware/fake_terminal.h"
#include "tests/firmware/firmware_test.h"

namespace vyrdax::test {
namespace {

using enum DeviceType;
using testing::HasSubstr;
using Checkers = FirmwareTest;
using Ids = std::vector<ChipId>;

// Major version in the high byte, minor in the low one: 4.20 is 0x0414. A chip that runs this
// version needs no update from the development bundle.
constexpr uint32_t kCurrent = tools::kDevelopmentVersion[0] << 8 | tools::kDevelopmentVersion[1];

ChipVersionEntry Running(ChipId id, uint32_t version) {
    return {.valid = version != 0 && version != kNoVersionWord, .chip_id = id, .version = version};
}

std::unique_ptr<IDravik3GUpdateChecker> Checker(CheckedDevice device,
                                                const std::vector<ChipVersionEntry>& running) {
    // The device is a copy, so a test can pass a literal and give the running versions apart from
    // it. The result is null for a device that has no checker.
    device.running = running;
    return CreateUpdateChecker(BuiltInImageMarker, device);
}

template <typename Map>
Ids KeysOf(const Map& map) {
    Ids ids;
    for (const auto& entry : map) ids.push_back(entry.first);
    return ids;
}

TEST_F(Checkers, EachDeviceIsCheckedForTheChipsThatItHas) {
    LoadDevelopmentBundle();
    // The lists of reported and checked chips differ on purpose. A Talmo2 with bootloader 0x040F
    // reports 40 and 43, but 39, 40 and 41 are checked: 43 is ignored, and the silent 39 and 41
    // count as outdated. Other chips join only when reported, such as 58 on an Ambrel. The
    // bootloader version, the board id and the start of the serial text also change the choice.
    const struct {
        CheckedDevice device;
        Ids reported;
        Ids checked;
    } cases[] = {
        {{.type = Talmo2, .bootloader_version = 0x040F}, {40, 43}, {39, 40, 41}},
        {{.type = Talmo2, .bootloader_version = 0x0500}, {43}, {39, 43, 105}},
        {{.type = Tovel}, {}, {19, 20}},
        {{.type = Tovel, .board_id = 54}, {15}, {15, 19, 20, 54, 55}},
        {{.type = Tovel, .board_id = 78}, {14, 56}, {14, 19, 20, 56, 57, 78, 83}},
        {{.type = Quarrin}, {14}, {}},
        {{.type = Ambrel}, {}, {52}},
        {{.type = Ambrel}, {58}, {52, 58}},
        {{.type = Pellmark4_2EL}, {}, {67}},
        {{.type = Pellmark4_4}, {}, {30, 31, 64}},
        {{.type = ZebWBMS}, {119}, {106}},
        {{.type = ZebOrla2}, {}, {0, 123}},
        {{.type = ZebTarn2, .serial_text = "Q10001"}, {}, {71}},
        {{.type = ZebTarn2, .serial_text = "Q20001"}, {}, {107}},
    };
    for (const auto& [device, reported, checked] : cases) {
        std::vector<ChipVersionEntry> running;
        // Version 1.1 differs from the 4.20 of the bundle, so a chip that is checked must come out
        // as outdated.
        for (const ChipId id : reported) running.push_back(Running(id, 0x0101));
        ChipUpdateMap all_outdated;
        for (const ChipId id : checked) all_outdated[id] = true;
        EXPECT_EQ(Checker(device, running)->CheckForUpdates(false), all_outdated) << ToCode(device.type);
    }
    EXPECT_FALSE(Checker({.type = DaxECU12}, {}));
    // The serial text selects the chip of a ZebTarn2, so an unknown or absent one leaves nothing
    // to check and gives no checker.
    EXPECT_FALSE(Checker({.type = ZebTarn2, .serial_text = "Q30001"}, {}));
    EXPECT_FALSE(Checker({.type = ZebTarn2}, {}));
}

TEST_F(Checkers, AnyDifferenceOfVersionAsksForAnUpdate) {
    const auto check = [](uint32_t running) {
        return Checker({.type = Talmo2}, {Running(39, running), Running(41, running)})
            ->CheckForUpdates(false);
    };
    // Without a bundle the QFX image cannot be read, and the core counts as 0.0.
    EXPECT_EQ(check(0x0302), (ChipUpdateMap{{39, false}, {41, true}}));

    LoadDevelopmentBundle();
    // An older and a newer running version both ask for an update, since versions are compared for
    // equality and not for order. So do the two values that Running marks as not valid.
    for (const uint32_t running : {kCurrent, kCurrent - 1, kCurrent + 1, 0U, kNoVersionWord}) {
        const bool needed = running != kCurrent;
        EXPECT_EQ(check(running), (ChipUpdateMap{{39, needed}, {41, needed}})) << running;
    }

    // With images of version 255.255, a running kNoVersionWord no longer asks for an update of
    // chip 41 but still does for chip 39: the two kinds of chip treat a version that is not valid
    // differently.
    LoadChipImage(39, {255, 255});
    LoadChipImage(41, {255, 255});
    EXPECT_EQ(check(kNoVersionWord), (ChipUpdateMap{{39, true}, {41, false}}));
    EXPECT_TRUE(CDravik3GChipUpdateChecker({.id = 7}, "").CheckForUpdates(false).at(7));
}

TEST_F(Checkers, TheNewerModelsGoByTheirOwnChipList) {
    LoadDevelopmentBundle();
    const ChipId talmo3[] = {82, 91, 109, 111, 115};
    const auto checker = Checker({.type = Talmo3, .firmware_chips = talmo3},
                                 {Running(82, kCurrent), Running(91, 1), Running(109, 1), Running(111, 0)});
    // Chip 82 is current and 91 is old. Chip 111 reports version 0 and is not updated, while 115,
    // which reports nothing, is. Chip 109 is left out of the answer although it is old, yet it
    // appears among the image versions below.
    EXPECT_EQ(checker->CheckForUpdates(true),
              (ChipUpdateMap{{82, false}, {91, true}, {111, false}, {115, true}}));
    EXPECT_EQ(KeysOf(checker->GetImageVersions()), (Ids{82, 91, 109, 111, 115}));

    const ChipId brunnel[] = {89, 117, 133};
    // Here a chip without a report, 117, is not updated, unlike 115 above, and the reported 133 is
    // left out.
    EXPECT_EQ(Checker({.type = ZebBrunnel, .firmware_chips = brunnel}, {Running(89, 1), Running(133, 1)})
                  ->CheckForUpdates(false),
              (ChipUpdateMap{{89, true}, {117, false}}));
}

TEST_F(Checkers, ImageVersionsCoverAChipsWholeFamily) {
    LoadChipImage(39, {3, 2});
    LoadChipImage(41, {5, 3});
    EXPECT_EQ(Checker({.type = Talmo2}, {Running(40, 1)})->GetImageVersions(),
              (ChipVersionMap{{39, MakeChipVersionEntry(39, 3, 2)},
                              {40, MakeChipVersionEntry(40, 0, 0)},
                              {41, MakeChipVersionEntry(41, 5, 3)}}));

    // Families are not symmetric: that of 131 contains 88, but that of 88 does not contain 131.
    // Chip 16 stands alone, and 39 has no family here, so its map is empty.
    const std::pair<ChipId, Ids> families[] = {
        {88, {88, 89, 108, 110, 117}}, {131, {88, 108, 110, 131}}, {104, {71, 104}}, {16, {16}}, {39, {}}};
    for (const auto& [id, family] : families) {
        EXPECT_EQ(KeysOf(FpgaUpdateChecker({.id = id}).GetImageVersions()), family) << id;
    }
}

TEST_F(Checkers, AChildWithoutAnAnswerIsSkipped) {
    UpdateCheckers children;
    // A composite without children has no answer. The parent must pass over it and still return
    // that of the next child.
    children.push_back(std::make_unique<CDravik3GUpdateChecker>());
    children.push_back(std::make_unique<FpgaUpdateChecker>(CheckedChip{.id = 41}));
    EXPECT_EQ(CDravik3GUpdateChecker(std::move(children)).CheckForUpdates(false),
              (ChipUpdateMap{{41, false}}));
}

TEST_F(Checkers, TheUserIsAskedUntilTheFirstYes) {
    LoadDevelopmentBundle();
    FakeTerminal terminal;
    // The answers are typed ahead. Chip 54 takes the n and 55 the y, after which 19 and 20 are set
    // to true without a question. The last n is a spare: a third question would read it and turn
    // one of them to false.
    terminal.Type("n\ny\nn\n");
    const auto checker = Checker({.type = Tovel, .board_id = 54}, {Running(54, 0x0305), Running(55, 0xFFFF)});
    EXPECT_EQ(checker->CheckForUpdates(true),
              (ChipUpdateMap{{54, false}, {55, true}, {19, true}, {20, true}}));

    std::string output = terminal.TakeOutput();
    // The terminal turns each line feed into a carriage return and a line feed, so the former is
    // removed before comparing.
    std::erase(output, '\r');
    EXPECT_THAT(output, HasSubstr("Information: Firmware version in Talmo 2 Zolv MCHIP is 3.5\n"
                                  "Firmware update version 4.20 is available.\n"
                                  "Would you like to update device ?"));
    EXPECT_THAT(output, HasSubstr("Talmo 2 Zolv ZCHIP is invalid.\n"));
    EXPECT_THAT(output, testing::Not(HasSubstr("HID")));
}

}  // namespace
}  // namespace vyrdax::test
