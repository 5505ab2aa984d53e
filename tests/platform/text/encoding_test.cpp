#include "platform/text/encoding.h"

#include <gtest/gtest.h>

#include "platform/text/base64.h"

namespace vyrdax {
namespace {

using namespace std::string_literals;

TEST(Encoding, RoundTripsTheEdgesOfEverySequenceLength) {
    const auto wide = u"\0\x7F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF"s;
    const auto narrow = "\0\x7F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF"s;
    EXPECT_EQ(WStringToUtf8(wide), narrow);
    EXPECT_EQ(Utf8ToWString(narrow), wide);
}

TEST(Encoding, ReplacesMalformedInput) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"\xC3(", u"\uFFFD("},
        {"a\xE2\x82", u"a\uFFFD"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // Overlong.
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // Overlong.
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // A surrogate.
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // Past U+10FFFF.
    };
    for (const auto& [narrow, wide] : cases) EXPECT_EQ(Utf8ToWString(narrow), wide);
    EXPECT_EQ(WStringToUtf8(std::u16string{0xDC00, 0xD800, 'x', 0xD800}), "\uFFFD\uFFFDx\uFFFD");
}

TEST(Encoding, PointerFormsMindNullLengthAndNul) {
    EXPECT_EQ(WCharsToUtf8(nullptr), "");
    EXPECT_EQ(Utf8CharsToWString(nullptr, 3), u"");
    EXPECT_EQ(Utf8CharsToWString("abc", 0), u"");
    EXPECT_EQ(Utf8CharsToWString("abc"), u"abc");
    EXPECT_EQ(CharsToWString("a\xE9z", 2), u"a\uFFE9");
    EXPECT_EQ(AnsiToWString("\u00E9\0b", 4), u"\u00E9");
    EXPECT_EQ(WStringToAnsi(u"a\0b"s), "a");
    EXPECT_EQ(MultiByteToWString(u"none", CodePage::Utf8, nullptr), u"none");
}

TEST(Base64, EncodesAndDecodes) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, text] : cases) {
        EXPECT_EQ(Base64Encode(AsBytes(plain)), text);
        EXPECT_EQ(AsText(Base64Decode(text)), plain);
    }
    for (const char* bad : {"Zm9*", "Z=9v", "Z==="}) EXPECT_TRUE(Base64Decode(bad).empty()) << bad;

    EXPECT_EQ(Base64EncodeWithKey(AsBytes("FnO"), " \x01"), u"Zm9v");
    EXPECT_EQ(AsText(Base64DecodeWithKey("Zm9v", " \x01")), "FnO");
    EXPECT_EQ(AsText(Base64DecodeWithKey("Zm9v", "")), "foo");
}

}  // namespace
}  // namespace vyrdax
