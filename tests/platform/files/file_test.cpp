/*
 * Exercises reading and writing through cvyrFile, unpacking zip archives and loading Intel HEX
 * images. The helpers write given bytes to a file below the test root and open it, or build an
 * archive in memory first, so each case shows its input byte by byte. Many inputs are cut short,
 * oversized or damaged, and the tests then ask for a clear failure instead of partial content. The
 * line tests pin down how the reading methods differ in their treatment of line ends.
 */
#include "platform/files/file.h"

#include <gtest/gtest.h>

#include "platform/files/intel_hex.h"
#include "platform/files/zip_archive.h"
#include "tests/support/test_paths.h"
#include "tools/firmware/image_builders.h"

namespace vyrdax {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::u16string>;

// The path is the same on each call, so a later call replaces the content that an earlier one
// wrote.
std::string FileWith(std::string_view content) {
    const auto path = test::Root() / "file";
    test::WriteFile(path, content);
    return path;
}

cvyrFile Opened(std::string_view content) {
    cvyrFile file;
    // ASSERT_TRUE would not compile here, because it returns without a value.
    EXPECT_TRUE(file.Open(FileWith(content)));
    return file;
}

std::string MakeZip(std::initializer_list<std::pair<std::string, std::string>> entries) {
    std::vector<tools::ZipItem> items;
    for (const auto& [name, text] : entries) items.push_back({name, Bytes(text.begin(), text.end())});
    return std::string(AsText(tools::BuildZip(items)));
}

TEST(File, ReadsFromDiskOrFromACopy) {
    const std::string content = std::string(4999, 'a') + 'z';
    const std::string path = FileWith(content);
    cvyrFile file;
    EXPECT_FALSE(file.Open(path + ".missing") || file.IsOpen());
    ASSERT_TRUE(file.Open(path));
    EXPECT_FALSE(file.Open(path) || file.CreateInMemory(1) || file.Write(AsBytes("x")));
    Bytes buffer(8000);
    size_t count = 0;
    // A read that cannot fill the buffer fails, but the count still tells how much arrived: 5,000
    // of 8,000 bytes.
    EXPECT_FALSE(file.Read(buffer, count));
    EXPECT_EQ(count, 5000U);

    file = cvyrFile();
    ASSERT_TRUE(file.OpenInMemory(path, true));
    EXPECT_TRUE(cvyrFile().Open(path, true, true)) << "the copy must not hold the file";
    EXPECT_EQ(file.GetSize(), 5000);
    // SkipMark also succeeds when the content has no mark. ReadAll shrinks the buffer from 8,000
    // to 5,000 bytes.
    EXPECT_TRUE(file.SkipMark() && file.ReadAll(buffer));
    EXPECT_EQ(AsText(buffer), content);
}

TEST(File, FailsWhenTheFileIsCutShortOrTooLarge) {
    const auto path = test::Root() / "file";
    Bytes content;
    Lines lines;
    cvyrFile file = Opened(std::string(100'000, 'a'));
    // The file loses half of its bytes while it is open. Loading must then fail and not hand over
    // the remaining half as if it were everything.
    std::filesystem::resize_file(path, 50'000);
    EXPECT_FALSE(file.LoadIntoMemory());
    EXPECT_FALSE(file.ReadAll(content));

    file.Close();
    // This is 4 GiB plus 5 bytes. Cut to 32 bits the size would be 5, and the file would pass as a
    // tiny one.
    std::filesystem::resize_file(path, 0x1'0000'0005);
    EXPECT_FALSE(file.OpenInMemory(path.string(), true));
    ASSERT_TRUE(file.Open(path.string()));
    EXPECT_FALSE(file.ReadAll(content));
    EXPECT_FALSE(file.ReadAllLines(lines, false));
}

TEST(File, ReadsLineByLine) {
    std::u16string line;
    Lines lines;
    // A CR and an LF next to each other end one line in either order, so the LF CR after b adds no
    // empty line. Two LFs end two lines. The last line counts even without an end.
    for (cvyrFile file = Opened("a\r\nb\n\rc\n\nd\r\xE9"); file.ReadLine(line);) lines.push_back(line);
    EXPECT_EQ(lines, (Lines{u"a", u"b", u"c", u"", u"d", u"\u00E9"}));

    lines.clear();
    // The wide reader skips empty lines. It also has to compare whole 16-bit units, since U+010A
    // contains the byte 0x0A. The final z has no line end: the call returns false, so the loop
    // drops it, but the text is left in line.
    for (cvyrFile file = Opened("a\0\r\0\n\0\r\0\n\0\n\x01\n\0z\0"s); file.ReadLineW(line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (Lines{u"a", u"\u010A"}));
    EXPECT_EQ(line, u"z");
}

TEST(File, FindsALineByNumberAcrossWindows) {
    // The second line starts at offset 65,531 and runs across offset 65,536. Lines count from 1,
    // and a CR without an LF stays in the text.
    cvyrFile file = Opened(std::string(65'530, 'a') + "\nstraddling\r\nlast\r");
    std::u16string line;
    EXPECT_TRUE(file.ReadLineAt(3, line));
    EXPECT_EQ(line, u"last\r");
    EXPECT_TRUE(file.ReadLineAt(2, line));
    EXPECT_EQ(line, u"straddling");
    EXPECT_FALSE(file.ReadLineAt(0, line) || file.ReadLineAt(4, line));
    // A line of 70,000 characters makes the search fail, even though the line asked for comes
    // after it.
    EXPECT_FALSE(Opened(std::string(70'000, 'a') + "\nb\n").ReadLineAt(2, line));
}

TEST(File, ReadsAllLinesByTheirMark) {
    // The mark at the start chooses the encoding. The lone byte behind the last full UTF-16 unit
    // is dropped. In the ANSI row a zero byte cuts off the rest of its line, empty lines vanish,
    // and the two bytes of é are still read as UTF-8.
    const std::tuple<std::string, bool, Lines> cases[] = {
        {"\xFF\xFEx\0\r\0\n\0\n\x01\n\0!"s, false, {u"x", u"\u010A"}},
        {"\xFE\xFF\0x\0\n\0y"s, false, {u"x", u"y"}},
        {"\xEF\xBB\xBF\u00E9\n", false, {u"\u00E9"}},
        {"\xEF\xBB\xBF", false, {u"\uFFEF\uFFBB\uFFBF"}},
        {"\u00E9\0cut\r\n\nb\r"s, true, {u"\u00E9", u"b\r"}},
        {"\r\n\n", true, {}},
        {"", true, {}},
    };
    for (const auto& [content, ansi, expected] : cases) {
        Lines lines;
        // Content without a single line to deliver counts as failure.
        EXPECT_EQ(cvyrFile::ReadAllLines(FileWith(content), lines, ansi), !expected.empty());
        EXPECT_EQ(lines, expected);
    }

    Lines lines;
    cvyrFile file = Opened("a\nb");
    // Reading starts at the current position, here just behind the first line, and the file is
    // closed afterwards.
    EXPECT_TRUE(file.SetPosition(2) && file.ReadAllLines(lines, false) && !file.IsOpen());
    EXPECT_EQ(lines, Lines{u"b"});
}

TEST(File, WritesLines) {
    cvyrFile file;
    EXPECT_FALSE(file.WriteString(u"x"));
    ASSERT_TRUE(file.CreateInMemory(1000));
    // With a count of 0 not even the line end is written, and the same goes for the empty ANSI
    // line below. A count beyond the text, such as 99 for one character, is cut to its length.
    EXPECT_TRUE(file.WriteUnicodeMark() && file.WriteLineW(u"w") && file.WriteLineW(u"w", 0));
    EXPECT_TRUE(file.WriteLine("n", LineEnd::Cr) && file.WriteLineUtf8(u"\u00E9", LineEnd::Lf));
    EXPECT_TRUE(file.WriteLineAnsi(u"abcdef", 3) && file.WriteLineAnsi(u"g", 99) && file.WriteLineAnsi(u""));
    // The unknown line end is noticed only after the text went out, so the x is still in the
    // expected bytes.
    EXPECT_FALSE(file.WriteLine("x", LineEnd{7}));
    Bytes content;
    EXPECT_TRUE(file.ReadAll(content));
    EXPECT_EQ(AsText(content), "\xFF\xFEw\0\r\0\n\0n\r\u00E9\nabc\r\ng\r\nx"s);
}

TEST(Zip, ExtractsOnlyInsideTheFolder) {
    const auto folder = test::Root() / "a" / "out";
    EXPECT_FALSE(Opened("no archive").UnzipTo(folder.string()));
    // A name that ends in a slash becomes a folder, an empty entry becomes an empty file, and ..x
    // is an ordinary name although it starts with two dots.
    EXPECT_TRUE(Opened(MakeZip({{"empty/", ""}, {"sub/..x", "one"}, {"none", ""}})).UnzipTo(folder.string()));
    EXPECT_EQ(test::ReadFile(folder / "sub/..x"), "one");
    EXPECT_TRUE(is_directory(folder / "empty") && exists(folder / "none"));

    const auto outside = test::Root() / "a" / "escaped";
    // The first three names would land in a/escaped, next to the target folder. The last one fails
    // because sub already exists there as a folder.
    for (const std::string& name :
         {"../escaped"s, "sub\\..\\..\\escaped"s, outside.string(), "C:escaped"s, "sub"s}) {
        // One bad entry fails the whole call, but the entry behind it is still unpacked. Its
        // content is the current name, so a file left over from the round before cannot pass.
        EXPECT_FALSE(Opened(MakeZip({{name, "bad"}, {"good", name}})).UnzipTo(folder.string())) << name;
        EXPECT_EQ(test::ReadFile(folder / "good"), name);
        EXPECT_FALSE(exists(outside));
    }
}

TEST(Zip, BoundsWhatItUnpacks) {
    const std::string image(100'000, 'i');
    const std::string zip = MakeZip({{"one", image}, {"two", image}});
    const auto archive = ZipArchive::OpenMemory(AsBytes(zip));
    ASSERT_TRUE(archive);
    EXPECT_EQ(AsText(archive->Read(1, image.size()).value()), image);
    EXPECT_FALSE(archive->Read(0, image.size() - 1) || archive->Read(2));
    // The limit applies to the sum: each entry fits alone, but both need 200,000 bytes and only
    // 199,999 are allowed.
    EXPECT_FALSE(archive->ExtractTo(test::Root().string(), 2 * image.size() - 1));
}

TEST(Zip, DamageNeverYieldsWrongBytes) {
    const std::string image = "firmware image, firmware image, firmware image";
    const std::string zip = MakeZip({{"image", image}});
    for (size_t at = 0; at < zip.size(); ++at) {
        for (const int flip : {0x01, 0x08, 0xFF}) {
            std::string damaged = zip;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            const auto archive = ZipArchive::OpenMemory(AsBytes(damaged));
            const auto content = archive ? archive->Read(0) : std::nullopt;
            // Some bytes may not matter to the reader, so an archive may still open. What it then
            // delivers must be the exact image.
            EXPECT_TRUE(!content || AsText(*content) == image) << at;
        }
        EXPECT_FALSE(ZipArchive::OpenMemory(AsBytes(zip).first(at))) << at;
    }
}

TEST(IntelHex, SeparatesProgramFromEeprom) {
    // Data ahead of the first address record goes into both images, here 0x11 at address 2. Upper
    // address 0000 then selects the program and 00F0 the EEPROM. Empty lines and a lone colon are
    // passed over. The record behind the end record is ignored, so EEPROM byte 1 keeps the fill
    // value 0xFF.
    const std::string path = FileWith(
        ":0100020011EC\r\n:020000040000FA\r\n:02FFFE00223300\r\n\r\n:\n"
        ":0200000400F00A\r\n:0100000055AA\r\n:00000001FF\r\n:010001006698\r\n");
    std::array<uint8_t, 256> eeprom{};
    std::array<uint8_t, 65536> program{};
    EXPECT_EQ(ReadHexEepromImage(path, eeprom), HexResult::Ok);
    EXPECT_EQ(Bytes(eeprom.begin(), eeprom.begin() + 4), (Bytes{0x55, 0xFF, 0x11, 0xFF}));
    EXPECT_EQ(ReadHexProgramImage(path, program), HexResult::Ok);
    EXPECT_EQ((Bytes{program[0], program[2], program[0xFFFE], program[0xFFFF]}),
              (Bytes{0xFF, 0x11, 0x22, 0x33}));
    EXPECT_EQ(ReadHexProgramImage(path + ".missing", program), HexResult::CannotOpen);
}

TEST(IntelHex, RefusesBadRecords) {
    using enum HexResult;
    // In the first record 01 and 55 add up to 0x56, which calls for the check byte AA; only the
    // EEPROM reader compares it. The record that announces 0x10 bytes but holds fewer fails for
    // both. Two bytes at 0x00FF cross the end of the 256-byte EEPROM but fit the program, while
    // two at 0xFFFF cross the end of both.
    const std::tuple<const char*, HexResult, HexResult> cases[] = {
        {":0100000055AB", BadChecksum, Ok},          {":0200000400F00B", BadChecksum, Ok},
        {":10000000AABB", BadChecksum, BadChecksum}, {":020000040001F9", BadAddress, BadAddress},
        {":0200FF001122CC", BadAddress, Ok},         {":02FFFF001122CD", BadAddress, BadAddress},
    };
    std::array<uint8_t, 256> eeprom{};
    std::array<uint8_t, 65536> program{};
    for (const auto& [record, for_eeprom, for_program] : cases) {
        EXPECT_EQ(ReadHexEepromImage(FileWith(record), eeprom), for_eeprom) << record;
        EXPECT_EQ(ReadHexProgramImage(FileWith(record), program), for_program) << record;
        // A refused record writes nothing: its first byte would have fitted at index 255, which
        // still holds the fill value.
        EXPECT_EQ(eeprom.back(), 0xFF);
    }
}

}  // namespace
}  // namespace vyrdax
