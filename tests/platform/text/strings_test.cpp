#include "platform/text/strings.h"

#include <gtest/gtest.h>

#include "platform/text/sanitize.h"
#include "platform/text/text_span.h"

namespace vyrdax {
namespace {

using namespace std::string_literals;
using Fields = std::vector<std::string>;

TEST(Strings, SplitsAndJoins) {
    EXPECT_EQ(SplitString(",a,,b,", ','), (Fields{"", "a", "", "b", ""}));
    EXPECT_EQ(SplitString(static_cast<const char*>(nullptr), ','), Fields{});
    EXPECT_EQ(JoinVector(SplitStringSkipEmpty(u",,a,,b,,", ','), '+'), u"a+b");
    EXPECT_EQ(JoinVector(Fields{}, ','), "");
    EXPECT_EQ(SplitCsvLine(R"(x,"a,b"dropped,y"z,)"), (Fields{"x", "a,b", "y\"z", ""}));
    EXPECT_EQ(SplitCsvLine(R"("open,end)"), Fields{"open,end"});

    Fields seen{"a"};
    EXPECT_FALSE(AddUnique(seen, "a"));
    EXPECT_TRUE(AddUnique(seen, "A"));
}

TEST(Strings, ComparesAndSearchesFoldingOnlyAscii) {
    EXPECT_TRUE(StartsWith(u"Value", u"val", Case::Insensitive));
    EXPECT_FALSE(StartsWith("Value", "val"));
    EXPECT_TRUE(EndsWith("a.QFX", ".qfx", Case::Insensitive));
    EXPECT_FALSE(EndsWith("x", ".qfx"));
    EXPECT_FALSE(EqualsNoCase(u"\u00C9", u"\u00E9"));
    EXPECT_TRUE(EqualsNoCaseAt("xxAB", "ab", 2));
    EXPECT_FALSE(EqualsNoCaseAt("xxABC", "ab", 2));
    EXPECT_FALSE(EqualsNoCaseAt("x", "", 2));
    EXPECT_EQ(FindNoCase("ABCabc", "CA"), 2U);
    EXPECT_EQ(FindNoCase("", ""), kNotFound);
    EXPECT_EQ(SliceFromLast("fw-rel4.1-beta-rel5.0", "rel"), "rel5.0");
    EXPECT_EQ(SliceFromLast("fw-rel4.1", "fw"), "fw");
    for (const char* text : {"TRUE", "1", "10"}) EXPECT_TRUE(ParseBool(text)) << text;
    for (const char* text : {"yes", "", "0", "true "}) EXPECT_FALSE(ParseBool(text)) << text;
}

TEST(Strings, MatchesWildcards) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"file.txt", "F*.TXT", true},
        {"file.txt", "file.???", true},
        {"file.txt", "file?txt", false},
        {"a", "a*", true},
        {"a", "a**", false},
        {"abcbc", "a*bc", true},
        {"abcb", "a*bc", false},
        {"", "", true},
        {"a", "", false},
    };
    for (const auto& [text, pattern, matches] : cases)
        EXPECT_EQ(WildcardMatch(text, pattern), matches) << text << ' ' << pattern;
}

TEST(Strings, TrimsAndReplaces) {
    EXPECT_EQ(Trimmed("..na.me. .", " ."), "na.me");
    EXPECT_EQ(Trimmed("...", " ."), "");
    EXPECT_EQ(CollapseRepeats("aa//b///", '/'), "aa/b/");
    EXPECT_EQ(KeepLetters(u"a1\u00E9B") + KeepDigits(u"a1\u00E9B"), u"aB1");
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("aaa", "", "b"), "aaa");
    EXPECT_EQ(ReplaceAll(u"Hello HELLO", u"hello", u"x", Case::Insensitive), u"x x");

    std::u16string text = u"cat catalog\tbobcat";
    ReplaceWordInPlace(text, u"cat", u"dog");
    EXPECT_EQ(text, u"dog catalog\tbobdog");
    RemoveWhitespace(text);
    ReplaceAllInPlace(text, u"dog", u"-");
    EXPECT_EQ(text, u"-catalogbob-");
}

TEST(Sanitize, CleansNamesPathsAndMarkup) {
    EXPECT_EQ(SanitizeFileName(u"a<b>:c?.txt. ", '_'), u"a_b__c_.txt");
    EXPECT_EQ(SanitizeFileName("../a\t\0|b"s, 0), "ab");
    EXPECT_EQ(RemoveInvalidPathChars(R"(*C:\dir:x\a?.log)"), R"(C:\dirx\a.log)");
    EXPECT_TRUE(IsValidPath(R"(C:\dir)"));
    EXPECT_FALSE(IsValidPath("dir:x"));
    EXPECT_EQ(MakeIdentifier(u"2nd a$b-c"), u"_2nd_a$b_c");
    EXPECT_EQ(StripTags(u"a<b>c>d"), u"acd");
    EXPECT_EQ(StripTags(u"a>b"), u"a>b");

    std::u16string text = u"&#65;&#x42;&nbsp;&amp;amp; AT&T &lt; &gt; &";
    DecodeHtmlEntities(text);
    EXPECT_EQ(text, u"AB &amp; AT&T &lt; > &");
}

TEST(TextSpan, ReadsNumbersAndTellsHowTheyEnd) {
    struct Row {
        std::string_view text;
        size_t length;
        int64_t value;
        bool signed_clean;
        bool unsigned_clean;
    };
    const Row rows[] = {{"  12 ", 5, 12, true, true}, {"12a", 3, 12, false, false},
                        {"12x", 3, 12, false, true},  {"12,34", 2, 12, false, true},
                        {"1234", 2, 12, false, true}, {"  ", 2, 0, true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const TextSpan span(row.text, row.length);
        bool clean = !row.signed_clean;
        EXPECT_EQ(span.ToInt(false, &clean), row.value);
        EXPECT_EQ(clean, row.signed_clean);
        EXPECT_EQ(span.ToUInt(false, &clean), static_cast<uint64_t>(row.value));
        EXPECT_EQ(clean, row.unsigned_clean);
    }
    EXPECT_EQ(TextSpan("-1").ToUInt(), 4294967295U);
    EXPECT_EQ(WTextSpan(u"fF").ToUInt(true), 255U);
    EXPECT_EQ(TextSpan("1.55", 3).ToDouble(), 1.5);
}

TEST(TextSpan, SearchesAndTrims) {
    TextSpan span("  ab cd  ef", 9);
    EXPECT_EQ(span.TrimBlanks(), 5U);
    EXPECT_TRUE(span.Equals("AB CD", Case::Insensitive));
    EXPECT_FALSE(span.StartsWith("ab cd ", Case::Sensitive));
    EXPECT_EQ(span.IndexOf("ef"), 7U);
    EXPECT_EQ(span.IndexOf(1, "ef"), kNotFound);
    EXPECT_EQ(span.IndexOf(1, "cd"), 3U);
    EXPECT_EQ(TextSpan("   ").TrimBlanks(), 0U);
}

TEST(SpanList, Splits) {
    SpanList list;
    const auto fields = [&] {
        Fields texts;
        for (const TextSpan& span : list) texts.push_back(span.ToString());
        return texts;
    };
    list.Split(",a,,b,", ',', false);
    EXPECT_EQ(fields(), (Fields{"", "a", "", "b"}));
    list.Split(",,a,,b,,", ',', true);
    EXPECT_EQ(fields(), (Fields{"", "a", "b"}));
    list.SplitCsv(R"(x,"a,b" ,, "c",")");
    EXPECT_EQ(fields(), (Fields{"x", "a,b", "", R"( "c")", ""}));
}

}  // namespace
}  // namespace vyrdax
