#include "platform/options/options.h"

#include <gmock/gmock.h>

#include <thread>

#include "platform/options/settings_ini.h"
#include "platform/options/system_settings.h"
#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::ElementsAre;

TEST(Options, TheFirstReadCreatesAPrivateUtf16File) {
    const fs::path path = test::Root() / "Corvanix/Telvaro 3/ostv3.ini";
    EXPECT_EQ(ReadOptionValue("Key"), std::nullopt);
    EXPECT_EQ(test::ReadFile(path), "\xFF\xFE");
    EXPECT_EQ(GetSettingsFolder(), path.parent_path());

    ASSERT_TRUE(IniWriteString("S", "k", "é"));
    EXPECT_EQ(test::ReadFile(path), "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE9\0\r\0\n\0"s);
    EXPECT_EQ(IniReadString("s", "K"), "é");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Options, ReadsWhatPeopleWrite) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"[ostvane]\n  KEY =  debug \t\r\n", "debug"},
        {"\xEF\xBB\xBF[ Ostvane ]\nKey=' a=b '", " a=b "},
        {"[Ostvane]\nKey=\"a'\nKey=second\n", "\"a'"},
        {"[Ostvane]\nKey=" + std::string(2000, 'x'), std::string(1023, 'x')},
        {"[\n=\n[Ostvane\n\nKey=\xC3", "\xEF\xBF\xBD"},
        {"[Ostvane]\nKey=\n", std::nullopt},
        {"[Ostvane]\nKey=$#Value NOT FOUND#$\n", std::nullopt},
        {"Key=1\n[Ostvane]\n;Key=2\n[Other]\nKey=3\n", std::nullopt},
        {"\xFF\xFE[", std::nullopt},
    };
    for (const auto& [content, value] : cases) {
        test::WriteFile(GetSettingsIniPath(), content);
        EXPECT_EQ(ReadOptionValue("Key"), value) << content;
    }
}

TEST(Options, AWriteChangesOneLineAndCannotSmuggleInAnother) {
    test::WriteFile(GetSettingsIniPath(), "; mine\n[Ostvane]\na = 1\n\n[Other]\nb=2\n");
    EXPECT_TRUE(WriteOptionValue("A", "blank "));
    EXPECT_TRUE(IniWriteDouble("Ostvane", "b", 0.5));
    EXPECT_FALSE(WriteOptionValue("c", "1\nd=2"));
    EXPECT_FALSE(WriteOptionValue("c=d", "1"));
    EXPECT_FALSE(IniWriteString("x]y", "c", "1"));
    EXPECT_EQ(test::ReadFile(GetSettingsIniPath()),
              "; mine\n[Ostvane]\nA=\"blank \"\nb=0.5\n\n[Other]\nb=2\n");
    EXPECT_EQ(ReadOptionValue("a"), "blank ");
    EXPECT_TRUE(IniSectionHasEntries("other"));
    EXPECT_FALSE(IniSectionHasEntries("none"));
}

TEST(Options, WritersAtOnceLoseNothing) {
    std::vector<std::jthread> writers;
    for (int i = 0; i < 16; ++i) {
        writers.emplace_back([i] { EXPECT_TRUE(IniWriteInt(kOptionSection, "Key" + std::to_string(i), i)); });
    }
    writers.clear();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ReadIntOption("Key" + std::to_string(i), -1), i);
}

TEST(Options, WithoutAPlaceForTheFileDefaultsHoldAndWritesFail) {
    test::WriteFile(test::Root() / "Corvanix", "not a folder");
    EXPECT_FALSE(WriteOptionValue("Key", "0"));
    EXPECT_TRUE(ReadBoolOption("Key", true));
}

TEST(Options, ASecretMustBeWholeAndOfTheRightSize) {
    ASSERT_TRUE(WriteSecretOption("Key", Bytes{0, 0xAB}));
    EXPECT_EQ(ReadSecretOption("Key", 2), (Bytes{0, 0xAB}));
    for (const char* text : {"", "00A", "00AG", "00ABCD"}) {
        WriteOptionValue("Key", text);
        EXPECT_EQ(ReadSecretOption("Key", 2), std::nullopt) << text;
    }
}

TEST(SystemSettings, TheMakersKeysAreSectionsOfTheSettingsFile) {
    test::WriteFile(GetSettingsIniPath(), "[App]\nhex=0x10\noctal=010\n");
    OSystemSettings settings;
    EXPECT_FALSE(settings.SetDWORD("n", 1));
    ASSERT_TRUE(settings.Open("software\\CORVANIX\\App", false));
    EXPECT_EQ(settings.GetDWORD("hex"), 16U);
    EXPECT_EQ(settings.GetDWORD("octal"), 8U);
    EXPECT_TRUE(settings.SetDWORD("n", 0xFFFFFFFE));
    EXPECT_EQ(IniReadString("App", "n"), "-2");
    EXPECT_EQ(settings.GetDWORD("n"), 0xFFFFFFFE);
    EXPECT_FALSE(RegKeyExists({RegistryRoot::LocalMachine, "software"}));
}

TEST(SystemSettings, OtherKeysAreATreeOfTypedValues) {
    OSystemSettings settings;
    EXPECT_FALSE(settings.Open("A\\B [1]", true));
    EXPECT_FALSE(settings.Open(std::string(501, 'k'), false));
    ASSERT_TRUE(settings.Open("A\\B [1]", false));
    EXPECT_EQ(settings.CountSubkeys(), 0U);
    ASSERT_TRUE(settings.SetDWORD("n=", 7) && settings.SetString("", "é\n"));
    EXPECT_EQ(settings.GetDWORD("N="), 7U);
    EXPECT_EQ(settings.GetDWORD(""), std::nullopt);
    EXPECT_EQ(settings.GetString(""), "é\n");
    EXPECT_EQ(settings.GetBinary("n="), (Bytes{7, 0, 0, 0}));

    const RegistryKey key{RegistryRoot::LocalMachine, "a\\b [1]"};
    EXPECT_THAT(RegListNames(key), ElementsAre("n=", ""));
    EXPECT_EQ(RegReadDWORD(key, "", -1), -1);
    EXPECT_TRUE(RegRemoveValue(key, "n="));
    EXPECT_FALSE(RegRemoveValue(key, "n="));

    RegWriteBinary({RegistryRoot::LocalMachine, "a\\b [1]\\deep"}, "x", {});
    RegWriteDWORD({RegistryRoot::LocalMachine, "AB\\C"}, "x", 1);
    RegWriteDWORD({RegistryRoot::CurrentUser, "A\\D"}, "x", 1);
    ASSERT_TRUE(settings.Open("A", true));
    EXPECT_FALSE(settings.SetDWORD("n", 1));
    EXPECT_EQ(settings.CountSubkeys(), 1U);
    EXPECT_EQ(settings.EnumKey(0), "B [1]");
    EXPECT_EQ(settings.EnumKey(1), std::nullopt);
}

}  // namespace
}  // namespace vyrdax
