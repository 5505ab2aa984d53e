// The search for the firmware bundle, a refused start, and the stop.
#include <functional>

#include "platform/os/named_object.h"
#include "platform/threads/event.h"
#include "platform/time/pc_clock.h"
#include "sim/environment.h"
#include "tests/api/api_fixture.h"
#include "tests/support/development_bundle.h"
#include "tests/support/other_process.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {
namespace {

using testing::HasSubstr;

const std::string kVersionedName = "fw." + std::string(build::kVersionText) + ".bin";

std::string Complete(tools::BundleBuilder bundle) {
    tools::AddDevelopmentImages(bundle);
    return std::string(AsText(SignBundle(bundle)));
}

bool HoldsImages() {
    char text[DAX_STORED_FIRMWARE_INFO_SIZE];
    return vyrdaxGetStoredFirmwareInfo(VYRDAX_DEVICE_PELLMARK4_1, text) && std::string(text) == "MCHIP:4.20";
}

class Startup : public ApiTest {
protected:
    void SetUp() override { setenv("OSTV3_EXE_DIR", (Root() / "program").c_str(), 1); }

    // What the start writes to standard error, which is nothing unless it is refused.
    static std::string Start() {
        testing::internal::CaptureStderr();
        const bool started = StartLibrary();
        std::string complaint = testing::internal::GetCapturedStderr();
        EXPECT_EQ(started, complaint.empty());
        EXPECT_EQ(OEvent::Exists("dravikDLLOpen"), started);
        EXPECT_EQ(TimerPeriod::Instance().InForce(), started ? 1u : 0u);
        return complaint;
    }
};

TEST_F(Startup, AcceptsOnlyABundleOfItsOwnVersionAndMaker) {
    const std::string good = ReadFile(DevelopmentBundlePath());
    const std::string old = Complete(NewBundle("3.26.3.16"));
    const std::string foreign = Complete({build::kVersionText, "someone else"});
    std::string damaged = good;
    damaged.back() ^= 1;

    const struct {
        std::string in_program_folder, in_local_folder, in_system_folder, complaint;
    } cases[] = {
        {good, "", "", ""},
        {"", good, "", ""},
        {old, "", good, ""},
        {damaged, good, damaged, ""},
        {"", "", "", "File not found"},
        {"", "", old, "Version mismatch"},
        {"", foreign, "", "Version mismatch"},
        {"", damaged, good, "File signature failure"},
    };
    int row = 0;
    for (const auto& [program, local, system, complaint] : cases) {
        SCOPED_TRACE(row++);
        for (const auto& [path, content] : {std::pair{Root() / "program/fw.bin", program},
                                            std::pair{Root() / "usr/local/lib" / kVersionedName, local},
                                            std::pair{Root() / "usr/lib/fw.bin", system}}) {
            std::filesystem::remove(path);
            if (!content.empty()) WriteFile(path, content);
        }
        EXPECT_EQ(Start(), complaint.empty()
                               ? ""
                               : "Error Loading fw.bin:\n" + complaint + "\nVersion required: v" +
                                     std::string(build::kVersionText) + "\n");
        EXPECT_EQ(HoldsImages(), complaint.empty());
        StopLibrary();
    }
}

TEST_F(Startup, AfterARefusalNothingIsFoundOrOpened) {
    DaxDevice record = simulation.Record();
    ASSERT_NE(Start(), "");

    // A host that loops over the count after a failed find reads no record.
    static DaxDevice records[DAX_MAX_DEVICES];
    static DaxDeviceShort shorts[DAX_MAX_DEVICES];
    static uint32_t list[DAX_MAX_DEVICES];
    const std::pair<const char*, std::function<int(int32_t*)>> finds[] = {
        {"FindDevices",
         [](int32_t* count) { return vyrdaxFindDevices(records, count, nullptr, 0, nullptr); }},
        {"FindDaxDevicesNewStyle",
         [](int32_t* count) { return vyrdaxFindDaxDevicesNewStyle(nullptr, 0, shorts, count); }},
        {"FindDaxDevices", [](int32_t* count) { return vyrdaxFindDaxDevices(0, shorts, count); }},
        {"FindDaxDevicesEx",
         [](int32_t* count) { return vyrdaxFindDaxDevicesEx(0, records, count, nullptr); }},
        {"FindAllCOMDevices",
         [](int32_t* count) { return vyrdaxFindAllCOMDevices(0, 0, 0, 0, 0, list, list, count); }},
    };
    for (const auto& [name, find] : finds) {
        int32_t count = DAX_MAX_DEVICES;
        EXPECT_EQ(find(&count), 0) << name;
        EXPECT_EQ(count, 0) << name;
    }

    DaxHandle handle = 0;
    EXPECT_EQ(vyrdaxOpenDevice(&record, &handle, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(vyrdaxOpenDaxDeviceBySerialNumber(record.serialNumber, &handle, nullptr, 0, 0), 0);
    EXPECT_EQ(vyrdaxOpenPort(record.portHandle, 0, 1, nullptr, nullptr, &handle), 0);
}

TEST_F(Startup, ADeveloperRunsWithoutTheImagesOfARejectedBundleButSeesItsVersion) {
    sim::SetOption("DeveloperLevel", "1");
    std::string damaged = ReadFile(DevelopmentBundlePath());
    damaged.back() ^= 1;
    const struct {
        std::string bundle, version;
    } cases[] = {
        {Complete(NewBundle("3.26.3.16")), "3.26.3.16"},
        {damaged, std::string(build::kVersionText)},
    };
    for (const auto& [bundle, version] : cases) {
        SCOPED_TRACE(version);
        WriteFile(Root() / "program/fw.bin", bundle);
        EXPECT_EQ(Start(), "");
        EXPECT_FALSE(HoldsImages());
        char text[32] = "unchanged";
        EXPECT_EQ(vyrdaxGetFirmwareBinaryVersionString(text, sizeof text), 1);
        EXPECT_EQ(std::string(text), version);
        EXPECT_NE(Open(), 0u);
        StopLibrary();
    }
}

// The gate of the start's marker for other processes, which any local process may keep: the start gives the
// marker up after a moment and goes on, and the process that lets go of the gate meets a marker again.
TEST_F(Startup, AGateKeptByAnotherProcessCostsTheMarkerAndNotTheStart) {
    WriteFile(Root() / "usr/lib/fw.bin", ReadFile(DevelopmentBundlePath()));
    {
        const OtherProcess keeper([] { return os::NamedObject::HoldGate("dravikDLLOpen"); });
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(StartLibrary());
        // Ten seconds without the bound; a moment, however loaded the machine, with it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_FALSE(OEvent::Exists("dravikDLLOpen"));
        EXPECT_NE(Open(), 0u);
        StopLibrary();
    }
    EXPECT_EQ(Start(), "");
    StopLibrary();
}

TEST_F(Startup, TheStopClosesDevicesAndEndsTheLog) {
    sim::SetOption("EnableAPIDebugLog", "1");
    sim::SetOption("APIDebugLogPath", (Root() / "logs/api").string());
    std::filesystem::create_directory(Root() / "logs");
    WriteFile(Root() / "usr/lib/fw.bin", ReadFile(DevelopmentBundlePath()));
    ASSERT_EQ(Start(), "");
    const DaxHandle handle = Open();

    StopLibrary();
    EXPECT_EQ(vyrdaxValidateHObject(handle), 0);
    EXPECT_FALSE(OEvent::Exists("dravikDLLOpen"));
    EXPECT_TRUE(Eventually([&] { return simulation->LinkCount() == 0; }));

    const std::string log = ReadFile(*std::filesystem::directory_iterator(Root() / "logs"));
    EXPECT_THAT(log, HasSubstr("DllMain(): Message,DLL_PROCESS_ATTACH...."));
    EXPECT_THAT(log, HasSubstr("InitializeDaxAPI(): Message,fw.bin load failed in the EXE path"));
    EXPECT_THAT(log, testing::EndsWith("DLL_PROCESS_DETACH....\r\n"));
}

}  // namespace
}  // namespace vyrdax::test
