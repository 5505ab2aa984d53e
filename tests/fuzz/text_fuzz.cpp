// Text from outside in every form the library decodes: UTF-8, UTF-16 in both byte orders, numbers, serial
// numbers, versions, CSV lines, wildcards, spans, time texts and time-zone rules.
#include "platform/text/encoding.h"
#include "platform/text/number_parsing.h"
#include "platform/text/number_text.h"
#include "platform/text/serial_number.h"
#include "platform/text/strings.h"
#include "platform/text/text_span.h"
#include "platform/time/time_text.h"
#include "platform/time/time_zones.h"
#include "platform/time/zone_rule.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

using fuzz::Require;

// Each check is a round trip or a size bound, so it holds for malformed bytes as well as for valid
// text.
void Encodings(std::string_view bytes) {
    // Decoding replaces what is malformed, so a second round changes nothing.
    const std::u16string wide = Utf8ToWString(bytes);
    Require(Utf8ToWString(WStringToUtf8(wide)) == wide);
    // The input may hold zero bytes, but the form meant for a C string must have none inside it.
    Require(WStringToUtf8CStr(wide).find('\0') == std::string::npos);

    // A UTF-16 unit takes two bytes, so an odd last byte is left out: of 5 bytes, 4 must come back
    // unchanged.
    const std::string even(bytes.substr(0, bytes.size() & ~size_t{1}));
    Require(WStringToUtf16LeBytes(Utf16BytesToWString(bytes)) == even);
    const std::u16string big_endian = Utf16BytesToWString(bytes, ByteOrder::BigEndian);
    // The number of units must survive UTF-8, so a lone surrogate has to come back as exactly one
    // unit.
    Require(Utf8ToWString(WStringToUtf8(big_endian)).size() == big_endian.size());
}

void Numbers(std::string_view text) {
    for (const int radix : {0, 2, 10, 16, 36}) {
        Require(ParseInteger<int32_t>(text, radix).length <= text.size());
        Require(ParseInteger<uint64_t>(text, radix).length <= text.size());
    }
    Require(ParseDouble(text).length <= text.size());
    HexStatus status{};
    // The size depends on the length alone, whatever the status says: 5 characters give (5 + 1) /
    // 2 = 3 bytes.
    Require(HexToBytes(text, status).size() == (text.size() + 1) / 2);
    const uint32_t serial = SerialNumberFromString(text);
    Require(SerialNumberBlockStart(serial) <= serial);
    Require(SerialNumberToString(serial).size() <= 10);
    ParseBitString(text);
}

// The first line is one operand, the rest the other.
void Pairs(std::string_view text) {
    // Without a line end, the first operand is the whole text and the second is empty; the clamp
    // below keeps substr from throwing.
    const size_t split = std::min(text.find('\n'), text.size());
    const std::string_view first = text.substr(0, split);
    const std::string_view second = text.substr(std::min(split + 1, text.size()));
    const int32_t order = CompareVersionStrings(first, second);
    // Swapping the operands must flip the sign; the mark for versions that can't be compared is
    // exempt.
    if (order != kVersionsNotComparable) Require(CompareVersionStrings(second, first) == -order);
    WildcardMatch(first, second);
    FindNoCase(first, second);
    ReplaceAll(std::string(first), second, "x");
}

void Spans(std::string_view text) {
    const std::u16string wide = Utf8ToWString(text);
    SplitCsvLine(wide);
    // Cutting the text at each length up to 12 makes numbers end in every early place, after a
    // sign for example.
    for (size_t length = 0; length <= std::min<size_t>(text.size(), 12); ++length) {
        const TextSpan span(text, length);
        bool clean_end = false;
        span.ToInt(false, &clean_end);
        span.ToUInt(true, &clean_end);
        span.ToDouble();
    }
}

void TimeTexts(std::string_view text) {
    ParseDateTimeText(text);
    ParseTimeText(text);
    // The rule may come from TZ.
    if (const auto zone = ParseZoneRule(text)) {
        // Text that is no rule ends above; a parsed zone must keep its bias and the length of its
        // display name when written out and read again.
        const TimeZoneRecord again = ParseTimeZone(SerializeTimeZone(*zone));
        Require(again.bias == zone->bias && again.display_name.size() == zone->display_name.size());
    }
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = vyrdax::fuzz::AsText(data, size);
    vyrdax::Encodings(text);
    vyrdax::Numbers(text);
    vyrdax::Pairs(text);
    vyrdax::Spans(text);
    vyrdax::TimeTexts(text);
    return 0;
}
