#include "platform/process/version_info.h"

#include <elf.h>
#include <gtest/gtest.h>

#include "platform/build_settings.h"
#include "platform/bytes.h"
#include "platform/os/paths.h"
#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

using namespace std::string_literals;

std::string Note(VersionNote type, ByteView data) {
    ByteWriter note;
    note.U32Le(7).U32Le(data.size()).U32Le(static_cast<uint32_t>(type)).Append(AsBytes("vyrdax")).Fill(2);
    return std::string(AsText(note.Append(data).Fill(-data.size() % 4).View()));
}

std::string WriteModule(const std::string& notes) {
    const Elf64_Ehdr header{
        .e_ident = ELFMAG, .e_phoff = 64, .e_phentsize = sizeof(Elf64_Phdr), .e_phnum = 1};
    const Elf64_Phdr segment{.p_type = PT_NOTE, .p_offset = 64 + sizeof segment, .p_filesz = notes.size()};
    std::string path = test::Root() / "module";
    test::WriteFile(path, std::string(AsText(BytesOf(header))).append(AsText(BytesOf(segment))) + notes);
    return path;
}

TEST(VersionInfo, ReadsItsOwnModuleAndForgetsItOnAFailure) {
    CFileVersionInfo info;
    ASSERT_TRUE(info.Create());
    EXPECT_EQ(info.ModulePath(), os::ExecutablePath());
    EXPECT_EQ(info.FileVersion(), build::kVersionText);
    EXPECT_EQ(info.VersionText(), build::kVersionText);

    const std::string cut_short = Note(VersionNote::Fixed, Bytes(52)).substr(0, 40);
    for (const std::string& path : {"/bin/sh"s, "/missing"s, WriteModule(cut_short)}) {
        EXPECT_FALSE(info.CreateFromFile(path)) << path;
        EXPECT_EQ(info.FileVersion() + info.ModulePath(), "");
    }
}

TEST(VersionInfo, KeepsFileAndProductVersionApart) {
    const FixedFileInfo fixed{0, 0, 0x10002, 0x30004, 0x50006, 0x70008};
    CFileVersionInfo info;
    ASSERT_TRUE(info.CreateFromFile(WriteModule(Note(VersionNote::Fixed, BytesOf(fixed)))));
    EXPECT_EQ(info.VersionText(), "5.6.7.8");
    EXPECT_EQ(info.FileVersion(), "");
    for (unsigned index = 0; index <= 4; ++index) EXPECT_EQ(info.GetVersionPart(index), 4 - index);
}

TEST(VersionInfo, ChoosesTheNearestLanguage) {
    const std::string strings =
        "040904B0\\FileVersion\0us\0"
        "000004B0\\FileVersion\0neutral\0"
        "040C04B0\\FileVersion\0french\0"s;
    const struct {
        std::vector<uint16_t> languages;
        uint16_t user;
        const char* chosen;
    } cases[] = {
        {{0, 0x409}, 0x809, "us"},
        {{0x409, 0}, 0x407, "neutral"},
        {{0x40C, 0x409}, 0x407, "us"},
        {{0x40C}, 0x407, "french"},
    };
    for (const auto& [languages, user, chosen] : cases) {
        ByteWriter table;
        for (const uint16_t language : languages) table.U16Le(language).U16Le(0x4B0);
        CFileVersionInfo info;
        info.CreateFromFile(WriteModule(Note(VersionNote::Strings, AsBytes(strings)) +
                                        Note(VersionNote::Translations, table.View())),
                            user);
        EXPECT_EQ(info.FileVersion(), chosen);
    }
}

}  // namespace
}  // namespace vyrdax
