// The flasher that runs a program, against a script in its place, and the latency fix-up.
#include "bootloaders/fpga/process_flasher.h"

#include "bootloaders/fpga/latency_timers.h"
#include "platform/options/registry.h"
#include "tests/bootloaders/bench.h"
#include "tests/support/eventually.h"
#include "tests/support/fast_clock.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {
namespace {

using testing::ElementsAre;

class ProcessFlasher : public testing::Test {
protected:
    ProcessFlasher() { setenv("OSTV3_EXE_DIR", folder.c_str(), 1); }

    // The script runs in the program's folder, and first records its arguments there.
    void Install(const std::string& script) const {
        const auto program = folder / FpgaBootloaderFtdiProcess::kProgramName;
        WriteFile(program, "#!/bin/sh\nprintf '<%s>' \"$@\" >>arguments\n" + script);
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    FpgaBootloaderFtdiProcess Flasher(ChipId chip_id = chip::kTovelCore) {
        return {"T", &bench, 400001, chip_id};
    }

    const std::filesystem::path folder = Root() / "host folder";
    sim::Simulator simulator;
    Bench bench{simulator, "Talmo3"};
};

TEST_F(ProcessFlasher, PassesEachArgumentAsItIs) {
    Install("");
    EXPECT_TRUE(Flasher().FlashBitFile({}, true));
    EXPECT_TRUE(Flasher(chip::kLegacyCore).IoControl());
    EXPECT_TRUE(Flasher(chip::kQuarrinCore).IoControl());
    EXPECT_TRUE(Flasher().FlashAceFile({}, "a b; $(c).zip"));
    EXPECT_TRUE(Flasher().FlashAceFile({}, "-x"));
    EXPECT_FALSE(Flasher().FlashAceFile({}, Bytes{1}));
    EXPECT_EQ(ReadFile(folder / "arguments"),
              "<400001><7><TOVEL><400001><8><QUARRIN><400001><8><400001><2><a b; $(c).zip><400001><2><./-x>");
}

TEST_F(ProcessFlasher, ShowsEachWholeLineAndFailsWithTheProgram) {
    EXPECT_FALSE(Flasher().IoControl()) << "there is no program";
    Install(R"(printf 'Erasing\r\n\r\nWriting %%42 %%7\n'; echo Broken >&2; printf 'no end'; exit 3)");
    EXPECT_FALSE(Flasher().IoControl());
    EXPECT_THAT(bench.texts, ElementsAre("Erasing", "Writing ", "Broken"));
    EXPECT_THAT(bench.percentages, ElementsAre(0, 42, 0));
    EXPECT_FALSE(bench.shown);
}

TEST_F(ProcessFlasher, AProgramThatTakesTooLongFailsAndIsLeftToFinish) {
    Install("for i in $(seq 600); do [ -e go ] && break; sleep 0.1; done; touch finished");
    {
        const FastClock clock(50ms);
        EXPECT_FALSE(Flasher().IoControl());
    }
    WriteFile(folder / "go", "");
    EXPECT_TRUE(Eventually([&] { return std::filesystem::exists(folder / "finished"); }));
}

TEST(FtdiLatencyTimers, OnlyConfiguredAdaptersOfTheFamilyAreSet) {
    const auto key = [](const std::string& adapter) {
        return RegistryKey{RegistryRoot::LocalMachine,
                           R"(SYSTEM\CurrentControlSet\Enum\FTDIBUS\VID_0403+PID_6001+)" + adapter +
                               R"(\0000\Device Parameters)"};
    };
    for (const char* adapter : {"VYRV1", "VYRB1", "VYRX1", "AVYRV"})
        RegWriteBinary(key(adapter), "ConfigData", Bytes{1});
    RegCreateKey(key("VYRV2"));

    FixFtdiLatencyTimers();
    for (const auto& [adapter, byte20] : {std::pair{"VYRV1", 1}, {"VYRB1", 0}}) {
        const Bytes config = RegReadValue(key(adapter), "ConfigData").value().data;
        ASSERT_EQ(config.size(), 34u);
        EXPECT_EQ(config[20], byte20);
        EXPECT_EQ(RegReadDWORD(key(adapter), "LatencyTimer", 0), 2);
    }
    for (const char* adapter : {"VYRX1", "AVYRV", "VYRV2"})
        EXPECT_EQ(RegReadDWORD(key(adapter), "LatencyTimer", 0), 0) << adapter;
}

}  // namespace
}  // namespace vyrdax::test
