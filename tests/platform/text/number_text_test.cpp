#include "platform/text/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "platform/text/format.h"
#include "platform/text/serial_number.h"
#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

TEST(Format, HasNoLengthLimit) {
    for (const size_t length : {0, 253, 254, 255, 5000}) {
        const std::string text(length, 'x');
        EXPECT_EQ(Format("%s%d", text.c_str(), 42), text + "42");
    }
}

TEST(Format, IgnoresAndKeepsTheLocaleOfTheHost) {
    const std::string root = test::Root();
    test::WriteFile(root + "/source", "LC_NUMERIC\ndecimal_point \"<U002C>\"\ngrouping -1\nEND LC_NUMERIC\n");
    // The categories that the source leaves out make the compiler complain, but it writes the locale.
    ASSERT_NE(
        std::system(Format("cd '%s' && localedef -c -i source ./comma 2>/dev/null", root.c_str()).c_str()),
        -1);
    setenv("LOCPATH", root.c_str(), 1);
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "comma"));

    EXPECT_EQ(Format("%.1f", 1.5), "1.5");
    EXPECT_EQ(StringToDouble("1.5"), 1.5);
    EXPECT_EQ(std::to_string(1.5), "1,500000");
    std::setlocale(LC_NUMERIC, "C");
}

TEST(NumberParsing, KeepsThirtyTwoBitLimits) {
    const std::tuple<const char*, int, int32_t> cases[] = {
        {" \t+12abc", 10, 12},
        {"- 1", 10, 0},
        {"--1", 10, 0},
        {"2147483648", 10, INT32_MAX},
        {"-2147483648", 10, INT32_MIN},
        {"-99999999999999999999999", 10, INT32_MIN},
        {"0x1F", 0, 31},
        {"017", 0, 15},
        {"0x1F", 10, 0},
        {"-0X1f", 16, -31},
        {"1", 37, 0},
    };
    for (const auto& [text, radix, value] : cases) EXPECT_EQ(StringToInt(text, radix), value) << text;
    EXPECT_EQ(WStringToUInt32(u" -1"), UINT32_MAX);
    EXPECT_EQ(WStringToUInt32(u"-3000000000"), 0x80000000U);
    EXPECT_EQ(WStringToUInt32(u"4294967296"), UINT32_MAX);
    EXPECT_EQ(WStringToUInt64(u"-2"), UINT64_MAX - 1);
    EXPECT_EQ(WStringToUInt64(u"18446744073709551616"), UINT64_MAX);
    EXPECT_EQ(WStringToInt64(u"-5"), -5);
    EXPECT_EQ(WStringToInt64(u"18446744073709551616"), INT64_MIN);
    EXPECT_EQ(ParseBitString(u"1010 0101"), 165U);
}

TEST(NumberParsing, TellsWholeNumbersFromOtherText) {
    for (const char* text : {"", "12", "0x1F"}) EXPECT_TRUE(IsNumber(text, 0)) << text;
    for (const char* text : {"12 ", " ", "0x", "99999999999"}) EXPECT_FALSE(IsNumber(text, 0)) << text;
    EXPECT_TRUE(IsDouble(u"1e5"));
    for (const char* text : {"", "1.5x", "1,5"}) EXPECT_FALSE(IsDouble(text)) << text;
    EXPECT_TRUE(IsIntegerText(u"-12"));
    for (const char* text : {"", "-", "1-2"}) EXPECT_FALSE(IsIntegerText(text)) << text;
}

TEST(NumberParsing, RanksVersionsByFieldCountFirst) {
    EXPECT_EQ(CompareVersionStrings("1.10", "1.9"), 1);
    EXPECT_EQ(CompareVersionStrings(u"2.0", u"1.0.0"), -1);
    EXPECT_EQ(CompareVersionStrings("1.02", "1.2"), 0);
    EXPECT_EQ(CompareVersionStrings<char>("1", nullptr), kVersionsNotComparable);
}

TEST(NumberText, WritesAndReadsHex) {
    EXPECT_EQ(ToHexWString(15) + ToHexWString(256) + ToHexWStringCase(10, true), u"0F100a");
    EXPECT_EQ(FormatHexWString(0x1234, 5, ':'), u"0:12:34");
    EXPECT_EQ(FormatHexWString(0x1234, 3), u"1234");
    EXPECT_EQ(FormatHexWString(0, 0), u"0");
    EXPECT_EQ(FormatHexWString(1, 9), u"");
    EXPECT_EQ(FormatHexString64(0xAB00000000CDEF, 16, ' '), "00 AB 00 00 00 00 CD EF");
    EXPECT_EQ(BytesToHex(Bytes{0x01, 0xAB}, '-'), "01-AB");

    const std::tuple<const char*, Bytes, HexStatus> cases[] = {
        {"0A1b", {0x0A, 0x1B}, HexStatus::Ok},
        {"ABC", {0xAB, 0xC0}, HexStatus::Padded},
        {"1z123", {0x00, 0x12, 0x30}, HexStatus::BadDigit},
    };
    for (const auto& [text, bytes, expected] : cases) {
        HexStatus status{};
        EXPECT_EQ(HexToBytes(text, status), bytes);
        EXPECT_EQ(status, expected) << text;
    }
}

TEST(NumberText, WritesBits) {
    EXPECT_EQ(BitString32(0x1234, 2), "0001:0010 | 0011:0100");
    EXPECT_EQ(BitString32(0x1234, 0), "0011:0100");
    EXPECT_EQ(BitString32(1, 9), BitString64(1, 4));
    EXPECT_EQ(BitString32Compact(5, true), "101");
    EXPECT_EQ(BitString32Compact(0, true), "0");
}

TEST(NumberText, WritesFloatingPoint) {
    const std::pair<const char*, const char*> patterns[] = {
        {"000.00", "003.14"},     {".000", "3.142"}, {"00", "03"},        {".", "3"},
        {"0.00e+00", "3.14e+00"}, {"", "3.14159"},   {"#0.0", "3.14159"},
    };
    for (const auto& [pattern, text] : patterns) EXPECT_EQ(FormatDoublePattern(3.14159, pattern), text);
    EXPECT_EQ(FormatDouble(1, false, -2, 0), "");
    EXPECT_EQ(FormatDouble(1, false, INT32_MAX, INT32_MAX), "");

    const std::pair<double, const char*> scaled[] = {
        {0, "0.0 V"},       {999, "999.0 V"}, {1000, "1.0 KV"},    {-2e6, "-2.0 MV"},
        {0.0025, "2.5 mV"}, {1e-6, "1.0 uV"}, {1e27, "1000.0 YV"}, {1e-25, "0.1 yV"},
    };
    for (const auto& [value, text] : scaled) EXPECT_EQ(FormatWithSIPrefix(value, "0.0", "V", false), text);
    EXPECT_EQ(FormatWithSIPrefix(1500, "0.0", "Hz", true), "1.5 kiloHz");

    EXPECT_EQ(TidyFloatText("0.30000000000000004 V"), "0.3 V");
    EXPECT_EQ(TidyFloatText("12.999999999"), "13");
    for (const char* text : {"1.25 A", "10000000", "10000000.5", "1.5 0000000"})
        EXPECT_EQ(TidyFloatText(text), text);
}

TEST(SerialNumber, RoundTrips) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0"},
        {123'456, "123456"},
        {16'796'159, "16796159"},
        {16'796'160, "0A0000"},
        {77'262'336, "1A0000"},
        {2'176'782'335, "ZZZZZZ"},
    };
    for (const auto& [serial, text] : cases) {
        EXPECT_EQ(SerialNumberToString(serial), text);
        EXPECT_EQ(SerialNumberFromString(text), serial);
    }
    EXPECT_EQ(SerialNumberToString(2'176'782'336), "0");
    EXPECT_EQ(SerialNumberToBase36(1), "000001");
}

TEST(SerialNumber, ReadsOddTexts) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"0a0000", 16'796'160},    {" 00010", 36}, {"abc", 0}, {"-5", 4'294'967'291},
        {"3000000000", INT32_MAX}, {nullptr, 0},
    };
    for (const auto& [text, serial] : cases) EXPECT_EQ(SerialNumberFromText(text), serial);
    EXPECT_EQ(SerialNumberFromText("0A0000", 2), 10U);
    EXPECT_EQ(Base36ToNumberW(u" 1 \u0100\u0141Z", 3), 36U * 36 + 10);
}

TEST(SerialNumber, RoundsDownToItsBlock) {
    EXPECT_EQ(SerialNumberBlockStart(99'999), 90'000U);
    EXPECT_EQ(SerialNumberBlockStart(16'796'159), 16'700'000U);
    EXPECT_EQ(SerialNumberBlockToString(SerialNumberFromString("0A1234")), "0A0000");
}

}  // namespace
}  // namespace vyrdax
