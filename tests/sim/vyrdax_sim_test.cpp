// The vyrdax-sim program, as a shell runs it.
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/eventually.h"
#include "tests/support/network_namespace.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {
namespace {

int RunSim(const std::string& arguments) {
    const std::string program = BuildDir() / "bin/vyrdax-sim";
    const std::string folder = "'" + Root().string() + "'";
    const int status =
        std::system(("cd " + folder + " && TMPDIR=" + folder + " '" + program + "' " + arguments).c_str());
    return WEXITSTATUS(status);
}

TEST(VyrdaxSim, ExitsWithTheCommandsStatusOrItsOwn) {
    const std::pair<const char*, int> cases[] = {
        {"--device Talmo3 --device Mendo2 --load 1000 -- sh -c 'exit 7'", 7},
        {"-- sh -c 'kill -TERM $PPID; exec sleep 60'", 128 + SIGTERM},
        {"-- ./no-such-program", 127},
        {"-- /dev/null", 126},
        {"--no-such-option -- true", 2},
        {"--device Toaster -- true", 125},
        {"--load fast -- true", 125},
        {"--device Talmo3 --link com -- true", 125},
        {"--device", 125},
        {"--", 125},
    };
    for (const auto& [arguments, status] : cases) EXPECT_EQ(RunSim(arguments), status) << arguments;
    // As many devices as the service lists, and one more.
    std::string devices;
    for (int i = 0; i < 22; ++i) devices += "--device Talmo3 ";
    EXPECT_EQ(RunSim(devices + "-- true"), 0);
    EXPECT_EQ(RunSim(devices + "--device Mendo2 -- true"), 125);
    EXPECT_TRUE(std::filesystem::is_empty(Root())) << "a private root was left behind";
}

TEST(VyrdaxSim, TheZlVariantIsAZebTarn2FromTheQ2Block) {
    const std::string demo = BuildDir() / "bin/vyrdax-demo";
    // The demo fails to send CAN frames, which this model has no network for.
    RunSim("--device ZebTarn2ZL -- '" + demo + "' > seen 2> /dev/null");
    EXPECT_THAT(ReadFile(Root() / "seen"), testing::StartsWith("Found ZebTarn2 Q20001\nOpened"));
}

TEST(VyrdaxSim, TheCommandRunsInTheCallersFolderWithAPrivateRootAndTheBundle) {
    ASSERT_EQ(
        RunSim(R"(-- sh -c 'test -f "$OSTV3_EXE_DIR/fw.bin" && cat "$VYRDAX_ROOT"/*/*/ostv3.ini > seen')"),
        0);
    std::string options = ReadFile(Root() / "seen");
    std::erase(options, '\0');
    for (const char* option : {"DiscoverOnEthernet=0", "DeviceServerPort=", "HandshakeKey33="}) {
        EXPECT_THAT(options, testing::HasSubstr(option));
    }
    EXPECT_FALSE(std::filesystem::exists(Root() / "Corvanix"));
}

TEST(VyrdaxSim, ANetworkLinkGetsANamespaceOfItsOwn) {
    if (!IsolateNetwork()) return;
    const std::string demo = BuildDir() / "bin/vyrdax-demo";
    for (const std::string link : {"--link tcp", "--link ethernet"}) {
        ASSERT_EQ(RunSim(link + " -- readlink /proc/self/ns/net > seen"), 0);
        EXPECT_NE(ReadFile(Root() / "seen"),
                  std::filesystem::read_symlink("/proc/self/ns/net").string() + "\n");
        EXPECT_EQ(RunSim(link + " --device Ambrel -- true"), 125);
        // On a loaded machine the device may miss the moment for which a search listens.
        EXPECT_TRUE(Eventually([&] { return RunSim(link + " --load 200 -- '" + demo + "'") == 0; })) << link;
    }
}

}  // namespace
}  // namespace vyrdax::test
