// The two flashers that work through the FPGA library, against its stand-in.
#include "bootloaders/fpga/ftdi_flasher.h"
#include "bootloaders/fpga/zolv_flasher.h"
#include "firmware/bundle/bundle.h"
#include "sim/environment.h"
#include "sim/quarrin/fpga.h"
#include "sim/quarrin/fpga_port.h"
#include "tests/bootloaders/bench.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {
namespace {

using namespace chip;
using sim::FpgaCall;
using testing::ElementsAre;
using testing::HasSubstr;

const Bytes kLoader = {1, 2, 3};

class FpgaFlasher : public BootloaderTest {
protected:
    FpgaFlasher() { bench.device.Get<sim::Versions>()->Set(kQuarrinAnalogCore, 0x0102); }

    sim::Device::Locked<sim::Fpga> Fpga() { return bench.device.Get<sim::Fpga>(); }
    size_t Count(FpgaCall call) {
        const auto fpga = Fpga();
        return std::ranges::count(fpga->calls, call);
    }
    void SetLibraryVersion(FpgaLibraryVersion version) {
        *static_cast<FpgaLibraryVersion*>(library->GetProcedure("stand_in_version")) = version;
    }
    static std::string FileOf(const ImageBuffer& image) {
        WriteFile(Root() / "image.zip", AsText(image.View()));
        return Root() / "image.zip";
    }

    Bench bench{simulator, "Tovel"};
    sim::FpgaPort port{bench.device};
    std::optional<LibraryLoader> library{sim::StandInPath(FpgaLibrary::kFileName)};
    const uint32_t serial = bench.device.SerialNumber();
    const ImageBuffer core_image = GetBundleImage("tovelCoreAceZip");
    const ImageBuffer analog_image = GetBundleImage("quarrinAnalogHexZip");
    FpgaBootloaderFtdi core{"T", &bench, serial, kTovelCore, DeviceType::Tovel};
    FpgaBootloaderZolv analog{"A", &bench, serial, kQuarrinAnalogCore, DeviceType::Tovel};
};

TEST_F(FpgaFlasher, StoresImagesAndShowsEachChangeOfProgressOnce) {
    EXPECT_TRUE(core.FlashAceFile(kLoader, core_image.View()));
    EXPECT_TRUE(analog.FlashAceFile({}, FileOf(analog_image)));
    EXPECT_TRUE(bench.HoldsImage(kTovelCore) && bench.HoldsImage(kQuarrinAnalogCore));
    EXPECT_THAT(bench.texts, ElementsAre("Connecting to T", "T: Programming", "T: Done", "Connecting to A",
                                         "A : ", "A : Programming", "A : Programming", "A : Done"));
    EXPECT_THAT(bench.percentages, ElementsAre(0, 0, 0, 50, 100, 0, 0, 0, 50, 100));
    EXPECT_FALSE(bench.shown);

    EXPECT_EQ(Fpga()->bit_image, kLoader);
    EXPECT_TRUE(core.IoControl());
    EXPECT_TRUE(Fpga()->bit_image.empty());
}

TEST_F(FpgaFlasher, RefusesLibrariesThatAreTooOld) {
    const struct {
        FpgaLibraryVersion version;
        DeviceType type;
        bool core, module_from_memory, module_from_file;  // refused
    } cases[] = {
        {{77, 55}, DeviceType::Quarrin, true, true, false},
        {{0, 1028}, DeviceType::Quarrin, true, false, false},
        {{0, 1029}, DeviceType::Quarrin, false, false, false},
        {{4, 0}, DeviceType::Tovel, true, true, true},
        {{4, 1}, DeviceType::Tovel, false, false, true},
        {{4, 3}, DeviceType::Tovel, false, false, false},
    };
    const auto was_refused = [&](bool /*flashed*/) {
        return testing::Value(std::exchange(bench.texts, {}), testing::Contains(HasSubstr(") is too old.")));
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.version.Word());
        SetLibraryVersion(each.version);
        FpgaBootloaderFtdi own("T", &bench, serial, kTovelCore, each.type);
        FpgaBootloaderZolv module("A", &bench, serial, kQuarrinAnalogCore, each.type);
        EXPECT_EQ(was_refused(own.FlashBitFile(kLoader, false)), each.core);
        EXPECT_EQ(was_refused(module.FlashAceFile({}, analog_image.View())), each.module_from_memory);
        EXPECT_EQ(was_refused(module.FlashAceFile({}, FileOf(analog_image))), each.module_from_file);
    }
}

TEST_F(FpgaFlasher, OnlyAResultOfOneIsAnOpenDevice) {
    for (const int32_t result : {0, 2, -1}) {
        Fpga()->forced_results[FpgaCall::Open] = result;
        EXPECT_FALSE(analog.FlashAceFile({}, analog_image.View()));
        EXPECT_EQ(bench.texts.back(), "Could not connect to A");
        EXPECT_FALSE(core.IoControl());
        EXPECT_FALSE(core.MirrorIo([] { return true; }));
        EXPECT_FALSE(ProbeFpgaIo({serial, DeviceType::Tovel}, 12));
        EXPECT_EQ(Count(FpgaCall::SetLine) + Count(FpgaCall::GetIo), 0u);

        bench.texts.clear();
        Fpga()->calls.clear();
        EXPECT_FALSE(core.FlashBitFile(kLoader, false));
        EXPECT_EQ(Count(FpgaCall::Open), result == -1 ? 1u : 5u);
    }
    EXPECT_THAT(bench.texts, ElementsAre("Failed to load vyrftd2xx.dll on T", "Failed to Open FPGA on T",
                                         "Failed to update FPGA bit file on T"));
}

TEST_F(FpgaFlasher, ANegativeLoadIsAFailure) {
    Fpga()->forced_results[FpgaCall::Load] = -1;
    EXPECT_FALSE(core.FlashAceFile(kLoader, core_image.View()));
    EXPECT_THAT(bench.texts, ElementsAre("Connecting to T", "Could not download CoreLoader to T",
                                         "Failed to update FPGA ACE file on T"));
    EXPECT_FALSE(core.FlashBitFile(kLoader, true));
    EXPECT_EQ(Count(FpgaCall::FlashAce), 0u);
}

TEST_F(FpgaFlasher, AFileGetsThreePassesAndAnImageInMemoryOne) {
    bench.Inject(sim::FaultPlan{.times = 6});
    EXPECT_FALSE(core.FlashAceFile(kLoader, core_image.View()));
    EXPECT_FALSE(core.FlashAceFile(kLoader, FileOf(core_image)));
    EXPECT_EQ(Count(FpgaCall::FlashAce), 4u);
    EXPECT_TRUE(core.FlashAceFile(kLoader, FileOf(core_image)));
}

TEST_F(FpgaFlasher, MirrorsTheIoWordUntilToldToStop) {
    int rounds = 3;
    Fpga()->io_word = 0x1234;
    EXPECT_TRUE(core.MirrorIo([&] { return rounds-- > 0; }));
    EXPECT_EQ(Count(FpgaCall::SetIo), 3u);
    EXPECT_EQ(Fpga()->io_word, 0x1234u);
}

TEST_F(FpgaFlasher, AMissingLibraryOrEntryPointIsAFailure) {
    EXPECT_FALSE(core.FlashLegacyBitFile(1, 2) || core.RemoveLegacyBitFile(1, 2));
    library.reset();
    EXPECT_FALSE(analog.FlashAceFile({}, analog_image.View()));
    EXPECT_EQ(bench.texts.back(), "Connecting to ACould not find vyr_ff.dll while updating A");
    EXPECT_FALSE(core.IoControl() || core.FlashBitFile(kLoader, true));
    EXPECT_FALSE(bench.shown);
}

}  // namespace
}  // namespace vyrdax::test
