#include <gmock/gmock.h>

#include "platform/os/library_loader.h"
#include "platform/os/network_services.h"
#include "platform/os/paths.h"
#include "platform/os/random.h"
#include "platform/text/unit_copy.h"
#include "tests/support/test_paths.h"

namespace vyrdax::os {
namespace {

TEST(SystemPaths, TheRootOverridesTheUsersFolders) {
    const std::string root = test::Root();
    setenv("XDG_CONFIG_HOME", "/xdg", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ConfigFolder(), root);
    EXPECT_EQ(SystemPath("/sys"), root + "/sys");

    unsetenv("VYRDAX_ROOT");
    EXPECT_EQ(SystemPath("/sys"), "/sys");
    EXPECT_EQ(ConfigFolder(), "/xdg");
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(ConfigFolder(), "/home/someone/.config");
}

TEST(LibraryLoader, EntryPointsOutliveAnotherLoaderAndFailuresAreNamed) {
    LibraryLoader library("libm.so.6");
    double (*root)(double) = nullptr;
    library.Bind(root, "cbrt");
    EXPECT_EQ(LibraryLoader("libm.so.6").GetProcedure("cbrt"), library.GetProcedure("cbrt"));
    EXPECT_DOUBLE_EQ(root(8), 2);

    EXPECT_THAT([&] { library.GetProcedure("absent"); },
                testing::ThrowsMessage<LibraryLoader::FuncNotFound>(testing::StrEq("absent")));
    EXPECT_THAT([] { LibraryLoader("libabsent.so"); },
                testing::ThrowsMessage<LibraryLoader::DllNotLoaded>(testing::StrEq("libabsent.so")));
}

TEST(NetworkServices, StayLoadedUntilTheLastRelease) {
    ReleaseNetworkLibraries();
    LoadNetworkLibraries();
    EXPECT_FALSE(IsWlanLoaded());
    std::filesystem::create_directories(test::Root() / "sys/class/ieee80211");
    LoadNetworkLibraries();
    EXPECT_TRUE(IsWlanLoaded());

    ReleaseNetworkLibraries();
    const auto table = GetIpAddrTableCopy();
    ASSERT_TRUE(table);
    EXPECT_THAT(*table, testing::Contains(testing::FieldsAre(kLoopback, Ipv4Address{255}, Ipv4Address{}, 1)));
    ReleaseNetworkLibraries();
    EXPECT_FALSE(GetIpAddrTableCopy());
}

TEST(Random, FillsTheWholeBufferAnewEachTime) {
    Bytes first(4096);
    Bytes second(4096);
    ASSERT_TRUE(FillRandom(first) && FillRandom(second));
    EXPECT_FALSE(std::equal(first.end() - 16, first.end(), second.end() - 16));
}

TEST(UnitCopy, IsCutToFit) {
    char16_t wide[3];
    NarrowToWideCopy(wide, "\xE9xy");
    EXPECT_EQ(std::u16string(wide), u"\xFFE9x");
    char narrow[2];
    WideToNarrowCopy(narrow, wide);
    EXPECT_STREQ(narrow, "\xE9");
}

}  // namespace
}  // namespace vyrdax::os
