#include "catalogue/errors.h"

#include <gtest/gtest.h>

#include "catalogue/error_description_table.h"
#include "catalogue/error_texts.h"
#include "catalogue/localized_file.h"
#include "platform/text/encoding.h"
#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

using Kind = NetworkErrorKind;

std::string WriteLanguageFile(std::u16string_view content) {
    const auto path = test::Root() / "language.txt";
    test::WriteFile(path, WStringToUtf16LeBytes(content));
    return path;
}

TEST(Errors, EveryCodeIsOfOneSortAndFitsTheExportsBuffers) {
    int network_codes = 0;
    int known_codes = 0;
    for (int32_t code = -5; code < 1100; ++code) {
        const ErrorDescription description = DescribeError(Error{code});
        known_codes += description.known ? 1 : 0;
        EXPECT_LT(std::max(description.short_text.size(), description.long_text.size()), 255U);
        const auto error = DecodeNetworkErrorCode(Error{code});
        if (!error) continue;
        ++network_codes;
        EXPECT_EQ(DecodeNetworkErrorCode(NetworkErrorCode(error->network, error->kind)), error) << code;
        EXPECT_EQ(description.short_text.starts_with(u"Undefined"), error->network == kNoNetwork) << code;
    }
    EXPECT_EQ(network_codes, 755);
    EXPECT_EQ(known_codes, 937);
}

TEST(Errors, NetworksWithoutACodeFallBack) {
    EXPECT_EQ(NetworkErrorCode(17, Kind::TxNotSupportedInMode), Error{380});
    EXPECT_EQ(NetworkErrorCode(101, Kind::RxBufferOverflow), Error{129});
    EXPECT_EQ(NetworkErrorCode(DAX_NETWORK_MDIO_01, Kind::TxBufferOverflow), Error{127});
    EXPECT_EQ(NetworkErrorCode(1, Kind{3}), Error::UnknownErrorType);
    EXPECT_EQ(NetworkErrorCode(1, Kind{UINT32_MAX}), Error::UnknownErrorType);
}

TEST(Errors, DescribesEachSortOfCode) {
    const struct {
        int32_t code;
        std::string short_text;
        const char* long_text = nullptr;
        Severity severity = Severity::Error;
    } cases[] = {
        {13, "dravik ISO Tx Data Buffer Alloc problem", ""},
        {213, "Invalid script location.", nullptr, Severity::Warning},
        {331, "Failed to set Real Time Clock.", "Is Brisklet active?"},
        {126, "Undefined Network: Receive Buffer Overflow"},
        {129, "DW CAN 01: Receive Buffer Overflow"},
        {374, "AE 01: Settings not set correctly"},
        {659, "Ethernet DAQ: Transmit is not supported in this mode"},
        {735, "WBMS 01: Transmit is not supported in this mode"},
        {783, "WBMS 01: Unknown Error"},
        {1069, "SPI 08: Network locked by another application"},
        {375, "Undefined dravik DLL Error 375", "This error is not described by the dravik DLL."},
        {INT32_MIN, "Undefined dravik DLL Error -2147483648",
         "This error is not described by the dravik DLL."},
    };
    for (const auto& row : cases) {
        const ErrorDescription description = DescribeError(Error{row.code});
        EXPECT_EQ(ToUtf8(description.short_text), row.short_text);
        EXPECT_EQ(ToUtf8(description.long_text), row.long_text ? row.long_text : row.short_text);
        EXPECT_EQ(description.severity, row.severity) << row.code;
    }
}

TEST(Errors, InfoStaysInsideTheCallersBuffers) {
    std::u16string short_text(12, u'#');
    std::u16string long_text(3, u'#');
    int32_t short_length = 10;
    int32_t long_length = 0;
    int32_t severity = -1;
    int32_t restart = -1;
    const auto ask = [&](int32_t* restart_out) {
        return GetErrorInfo(213, short_text.data(), long_text.data(), &short_length, &long_length, &severity,
                            restart_out);
    };
    EXPECT_EQ(ask(&restart), 0);
    long_length = 1;
    EXPECT_EQ(ask(nullptr), 0);
    EXPECT_EQ(ToUtf8(short_text), "############");
    EXPECT_EQ(severity, -1);

    EXPECT_EQ(ask(&restart), 1);
    EXPECT_EQ(ToUtf8(short_text), std::string("Invalid s\0##", 12));
    EXPECT_EQ(ToUtf8(long_text), std::string("\0##", 3));
    EXPECT_EQ(std::tie(short_length, long_length, severity, restart), std::tuple(9, 0, 48, 0));
}

TEST(Errors, ALanguageFileReplacesAllButTheFixedTexts) {
    cvyrLocalizedFile file;
    ASSERT_TRUE(
        file.Load(WriteLanguageFile(u"No script running.=Kein Skript.\n"
                                    u"Bootloader Failure.=Ladefehler.\n"
                                    u"A2B 01: Bus failure=Busfehler\n"
                                    u"Undefined dravik DLL Error %d=%s%n %d\n")));
    InitErrorDescriptionsLocalized(&file);
    InitErrorDescriptions();
    EXPECT_EQ(ToUtf8(DescribeError(Error::NoScriptRunning).long_text), "Kein Skript.");
    EXPECT_EQ(ToUtf8(DescribeError(Error::BootloaderFailure).short_text), "Bootloader Failure.");
    EXPECT_EQ(ToUtf8(DescribeError(Error{837}).short_text), "Busfehler");
    EXPECT_EQ(ToUtf8(DescribeError(Error{289}).short_text), "%s%n 289");

    cvyrEmptyLocalizedFile english;
    InitErrorDescriptionsLocalized(&english);
    EXPECT_EQ(ToUtf8(DescribeError(Error{837}).short_text), "A2B 01: Bus failure");
}

TEST(ErrorDescriptionTable, AnswersForAnyNetworkOnceFilled) {
    ErrorDescriptionTable table;
    std::u16string text;
    EXPECT_FALSE(table.GetNetworkErrorText(text, 1, Kind::BusFailure));
    EXPECT_EQ(ToUtf8(text), "Unknown internal error");
    table.Load(nullptr);
    EXPECT_TRUE(table.GetNetworkErrorText(text, 5, Kind{99}));
    EXPECT_EQ(ToUtf8(text), "Undefined Network: Unknown Error");
}

TEST(LocalizedFile, ReadsSettingsAndEntries) {
    cvyrLocalizedFile file;
    ASSERT_TRUE(
        file.Load(WriteLanguageFile(u"\uFEFF*Font=Marked\r\n*Language=Deutsch\r\n*Language=a=b\r\n\r\n"
                                    u"k=one\rk=two\na=b=c\r\nblank=\r\nbare\r\nlast=unterminated")));
    EXPECT_FALSE(file.Load(test::Root() / "missing"));
    EXPECT_EQ(ToUtf8(file.Language() + u" " + file.Font()), "Deutsch Times");
    EXPECT_EQ(file.EntryCount(), 6U);
    std::string answers;
    for (const auto* key : {u"k", u"a", u"blank", u"bare", u"last"})
        answers += ToUtf8(file.GetString(key)) + " ";
    EXPECT_EQ(answers, "two b blank bare last ");
    EXPECT_EQ(file.EmptyEntryCount(), 1U);
}

TEST(LocalizedFile, RecordsATemplate) {
    cvyrLocalizedFile file;
    file.SetRecording(true);
    file.GetString(u"early");
    EXPECT_EQ(file.EntryCount(), 0U);
    file.ClearRecords();

    const std::string path = WriteLanguageFile(u"k=one\n");
    ASSERT_TRUE(file.Load(path));
    for (const auto* key : {u"k", u"Q", u"Q"}) file.GetString(key);
    EXPECT_EQ(file.UntranslatedCount(), 1U);

    const auto saved = [&](bool with_markers) {
        EXPECT_TRUE(file.SaveRecorded(path, with_markers));
        return ToUtf8(Utf16BytesToWString(test::ReadFile(path)));
    };
    EXPECT_TRUE(saved(true).starts_with("k=one\r\nQ=Q\r\n" + std::string(60, '*') + " "));
    EXPECT_EQ(saved(false), "k=one\r\nQ=Q\r\nQ=Q\r\n");
    file.ClearRecords();
    EXPECT_EQ(saved(true), "");
    EXPECT_FALSE(file.SaveRecorded(test::Root() / "no/folder", true));
}

}  // namespace
}  // namespace vyrdax
