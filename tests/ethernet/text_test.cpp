/*
 * Checks how addresses, protocol names and tags are read from text and written back, first with
 * tables of known answers and then with a large set of damaged and random texts handed to the
 * shared parser checks. The vendor lookup is tested with a small list file written under the test
 * root, which an environment variable has to name before loading starts. The last test runs in a
 * child process, since it watches a lookup from another thread while that process exits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "ethernet/address/address_text.h"
#include "ethernet/address/mac_vendor_lookup.h"
#include "ethernet/text/protocol_names.h"
#include "ethernet/text/tag_text.h"
#include "tests/ethernet/untrusted_input.h"
#include "tests/support/eventually.h"
#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

using enum IPAddressFamily;

// The result of Parse is dropped. A refused text leaves the address as it was constructed, and
// that one writes as an empty string, which the table below uses to mean "refused".
IPAddress Address(std::string_view text) {
    IPAddress address;
    address.Parse(text, None, Wildcards::Yes);
    return address;
}

TEST(IPAddress, ParsesAndWritesBack) {
    const std::pair<const char*, const char*> cases[] = {
        {" 10.0.0.010\n", "10.0.0.10"},
        {"10.x.*.1", "10.X.X.1"},
        {"1.2.3", ""},
        {"1.2.3.256", ""},
        {"1..2.34", ""},
        {"1.2.3.08", ""},
        {"A:b:0:0:1:0:0:1", "a:b::1:0:0:1"},
        {"1:0:1:1:1:1:1:1", "1:0:1:1:1:1:1:1"},
        {"::", "::"},
        {"1::", "1::"},
        {"::ffff:102:304", "::ffff:1.2.3.4"},
        {"64:ff9b::102:304", "64:ff9b::1.2.3.4"},
        {"X:1::*", "x:1::x"},
        {"fe80:: 1", ""},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(Address(text).ToText(None, Wildcards::Yes), written) << text;
    EXPECT_FALSE(IPAddress().Parse("10.x.0.1"));
    // A wildcard octet gives 0 in the mask, a fixed one 255.
    EXPECT_EQ(Address("10.x.0.1").MaskToText(), "255.0.255.255");
    EXPECT_EQ(Address("::1").ToTextWithPort(443), "[::1]:443");
}

TEST(IPAddress, RelationsAndConversions) {
    EXPECT_GT(IPAddress::Compare(Address("255.0.0.0"), Address("0.0.0.1")), 0);
    // The family decides before the value, so the highest IPv4 addresses still sort below `::`.
    EXPECT_LT(IPAddress::Compare(Address("255.0.0.0"), Address("::")), 0);
    EXPECT_EQ(IPAddress::Xor(Address("10.1.2.3"), Address("10.0.0.1")), Address("0.1.2.2"));
    EXPECT_EQ(IPAddress::And(Address("10.1.2.3"), Address("::1")), IPAddress());
    EXPECT_EQ(Address("::ffff:102:304").AsIPv4().first, IPAddress::Conversion::Converted);
    // The link-local form puts ff:fe between the two halves of the MAC and flips bit 0x02 of its
    // first byte, so 00:1A becomes 021a.
    EXPECT_EQ(IPAddress::FromMacLinkLocal(std::array<uint8_t, 6>{0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}).ToText(),
              "fe80::21a:2bff:fe3c:4d5e");
    for (const IPAddress& address : {Address("10.1.2.3"), Address("::1:2:3:4")}) {
        EXPECT_EQ(IPAddress::FromRaw(address.ToRaw()), address);
        EXPECT_EQ(IPAddress::FromNumericValue(address.ToNumericValue().value(), address.GetFamily()),
                  address);
    }
}

TEST(AddressText, NumbersToAndFromText) {
    EXPECT_EQ(MacNumberToText(ParseMacNumber("00:1b:2C:3D:4E:5F")), "00:1B:2C:3D:4E:5F");
    MacPattern pattern;
    EXPECT_TRUE(ParseMacPattern("00:1B:2C:3D:4E:?X", pattern));
    // The mask has ones for the fixed digits. The first byte of the address sits lowest in the
    // number, so five fixed bytes fill the low 40 bits and the open last byte lies above them.
    EXPECT_EQ(pattern.mask, 0xFFFFFFFFFFU);
    EXPECT_FALSE(ParseMacPattern("0:1B:2C:3D:4E:5F", pattern));
    EXPECT_EQ(IPv4ToText(ParseIPv4WithLeadingZeros("010.001.000. 09")), "10.1.0.9");
    EXPECT_EQ(IPv6ValueToText(ParseIPv6ToValue("1:2:3:4::")), "1:2:3:4:1:2:3:4");
    EXPECT_TRUE(IsIPv4Pattern("10..X.0.255"));
    EXPECT_FALSE(IsIPv4Pattern("10.0.0.256"));
    // Numbers above 255 are clamped, blanks dropped and wildcards written as a capital X; octets
    // that are not there become 0.
    EXPECT_EQ(NormaliseIPv4Pattern("300.168.  1.  x"), "255.168.1.X");
    EXPECT_EQ(NormaliseIPv4Pattern("12"), "12.0.0.0");
}

TEST(AddressText, AFailedParseIsReportedWhateverTheOutputHeld) {
    IPAddress address;
    uint32_t port = 0;
    EXPECT_TRUE(ParseAddressWithPort("192.168.1.10:8080", address, port));
    EXPECT_EQ(address.ToTextWithPort(static_cast<uint16_t>(port)), "192.168.1.10:8080");
    EXPECT_FALSE(ParseAddressWithPort("nowhere:80", address, port));

    NumericValue value;
    EXPECT_EQ(ParseAddressToNumber("10.0.0.1", value), AddressKind::IPv4);
    EXPECT_EQ(ParseAddressToNumber("10.X.0.1", value), AddressKind::Invalid);
    EXPECT_EQ(ParseAddressToNumber("fe80::1", value), AddressKind::IPv6);
    EXPECT_EQ(value.ToUInt64(), 0x0A000001U);
}

TEST(ProtocolNames, NamesKeywordsAndTheirFallbacks) {
    // 1500 is the highest value that the field can hold as an 802.3 length, so 1501 already falls
    // to the unknown types.
    EXPECT_EQ(GetEtherTypeName(1500), "Length 1500 (IEEE 802.3 Ethernet)");
    EXPECT_EQ(GetEtherTypeName(1501), "Unknown EtherType: 05DD");
    EXPECT_EQ(GetIpProtocolName(7) + GetIpProtocolName(255), "0x07255");
    EXPECT_EQ(ParseEtherTypeKeyword("IPV4"), 0x0800);
    EXPECT_EQ(ParseEtherTypeKeyword("0x88b5"), 0x88B5);
    EXPECT_FALSE(ParseEtherTypeKeyword("65536") || ParseEtherTypeKeyword("ipv4 "));
    EXPECT_EQ(ParseAvtpSubtypeName("aef continuous"), 110U);

    for (const auto& [text, number, valid] :
         {std::tuple{"UDP", 17U, true}, {"300", 255U, false}, {"-1", 0U, false}, {"abc", 0U, true}}) {
        // 99 is none of the expected numbers, so a path that forgot to write its result would
        // show.
        uint32_t parsed = 99;
        EXPECT_EQ(ParseIpProtocolKeyword(text, parsed), valid) << text;
        EXPECT_EQ(parsed, number) << text;
    }
    for (const auto& [text, tidy] : {std::pair{"800", "IPv4"},
                                     {"0x88b5", "0x88B5"},
                                     {"88xx", "0x88XX"},
                                     {"zz", "0x0000"},
                                     {"0x0800 (IPv4)", "0x0800"}}) {
        EXPECT_EQ(NormaliseEtherTypeText(text, Wildcards::Yes), tidy);
    }
}

TEST(TagText, ParsesClampsAndShows) {
    // The first field is followed by priority, flag and VLAN of the inner tag and then of the
    // outer one. Priority 9 is clamped to 7 and VLAN 5000 to 4095, while X stays open.
    EXPECT_EQ(MakeVlanSpec(ParseVlanSpec(" 3,9,1,5000,X,0,7 ")), "3,7,1,4095,X,0,7");
    EXPECT_EQ(ParseVlanSpec("2,1,0"), VlanTagInfo{});
    std::string shown;
    EXPECT_TRUE(VlanSpecToDisplayText("3,1,0,10,5,0,100", shown));
    // The display turns the order round and names the outer tag first.
    EXPECT_EQ(shown, "Outer:5,0,100 / Inner:1,0,10");
    EXPECT_EQ(ParseRTagSpec("1,0,42"), (RTag{0xF1C1, 0, 42}));
    EXPECT_FALSE(ParseRTagSpec("10,0,42"));
    EXPECT_EQ(RTagSpecToDisplayText("1,0,77") + RTagSpecToDisplayText("1,,77"), " / R-Tag:77");
}

// Good texts with one character dropped or changed, and texts made of the pieces that the parsers look for
// in any order. The sanitizer builds see every step.
std::vector<std::string> OddTexts() {
    static constexpr std::string_view kGood[] = {
        "00:1B:2C:3D:4E:5F", "00:1b:2C:xx:4E:?X", "10.x.*.1",
        "192.168.1.10:8080", "fe80::x",           "1:2:3:4:5:6:7:8",
        "::ffff:1.2.3.4",    "3,9,1,5000,X,0,7",  "1,0,42",
        "192.168.  1.  X",   "0x0800 (IPv4)",     "-0x8000000000000000"};
    // Numbers on both sides of the 8-bit and 16-bit limits, and two too large for 32 and 64 bits.
    // 0xFF is negative where char is signed, which matters to character tests and table lookups.
    static constexpr std::string_view kPieces[] = {
        "0",    "1",    "9",     "00",    "010",        "08",
        "255",  "256",  "65535", "65536", "4294967296", "99999999999999999999",
        "0x",   "0x1F", "ff",    "FFFF",  "1b",         "x",
        "X",    "xx",   "*",     "?",     ":",          "::",
        ".",    "..",   ",",     ",,",    " ",          "\t",
        "-",    "[",    "]",     " (",    "1.2.3.4",    "fe80",
        "ffff", "raw",  "IPv4",  "AEF",   "e",          "\xFF"};
    std::vector<std::string> texts = {""};
    for (const std::string_view good : kGood) {
        texts.emplace_back(good);
        for (size_t at = 0; at < good.size(); ++at) {
            texts.push_back(std::string(good).erase(at, 1));
            // The null character shows whether a parser goes by the length of the view or stops at
            // a terminator.
            for (const char c : {':', '.', 'x', ',', '0', 'F', ' ', '\0'})
                texts.push_back(std::string(good).replace(at, 1, 1, c));
        }
    }
    // A fixed seed gives the same texts on each run, so a failure can be repeated. The plain
    // remainder keeps them alike across standard libraries, which a distribution would not.
    std::mt19937 random(7);
    for (int i = 0; i < 20'000; ++i) {
        std::string text;
        for (auto pieces = random() % 12; pieces > 0; --pieces)
            text += kPieces[random() % std::size(kPieces)];
        texts.push_back(std::move(text));
    }
    return texts;
}

TEST(Parsers, NoTextUpsetsThem) {
    for (const std::string& text : OddTexts()) ASSERT_TRUE(test::ParsersHoldUp(text)) << text;
}

TEST(MACVendorLookup, NamesVendorsOnceTheListIsLoaded) {
    setenv("OSTV3_EXE_DIR", test::Root().c_str(), 1);
    // The comment line and the entry with a /36 prefix must both be passed over; the lookup of
    // 00:11:22:30:00:00 below finds neither.
    test::WriteFile(test::Root() / "manuf",
                    "#0:11:22\tComment\n00:1A:2B\tAcme Corporation\n00:11:22:30:00:00/36\tTooLong\n");
    const uint64_t acme = ParseMac("00:1A:2B:3C:4D:5E");
    MACVendorLookup lookup;
    EXPECT_EQ(lookup.GetVendorText(acme).text, "00:1A:2B:3C:4D:5E");
    // This group address has a name even before a list is loaded.
    EXPECT_EQ(lookup.GetVendorText(ParseMac("01:80:C2:00:00:0E")).text, "LLDP_Multicast");

    lookup.StartLoading();
    // Asked straight after StartLoading, the lookup must already answer from the list. The name is
    // cut to its first word and followed by the last three bytes of the address.
    EXPECT_EQ(lookup.GetVendorText(acme).text, "Acme_3C:4D:5E");
    EXPECT_TRUE(lookup.IsLoaded());
    EXPECT_FALSE(lookup.FindVendor(ParseMac("00:11:22:30:00:00")));
    unsetenv("OSTV3_EXE_DIR");
}

// The process's one lookup outlives the exit of the host's process, for a thread of the host's may still
// ask for a vendor meanwhile.
TEST(MACVendorLookupDeathTest, TheProcessWideOneStillAnswersWhileTheProcessExits) {
    // In this style the child runs the test program afresh instead of going on from a fork, which
    // could carry over locks held by other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto exit_while_looking_up = [] {
        setenv("OSTV3_EXE_DIR", test::Root().c_str(), 1);
        test::WriteFile(test::Root() / "manuf", "00:1A:2B\tAcme Corporation\n");
        // Static, because the exit handler is a plain function pointer and cannot capture, and
        // because these flags are still needed after the body has been left.
        static std::atomic<bool> exiting = false;
        static std::atomic<bool> answered = false;
        static std::atomic<bool> named = false;
        // Made before the lookup, so it runs after the lookup would be destroyed.
        std::atexit([] {
            exiting = true;
            const bool in_time = test::Eventually([] { return answered.load(); });
            std::filesystem::remove_all(test::Root());
            // Ends the process at once with a code other than the 0 that the test expects.
            if (!in_time || !named) std::_Exit(3);
        });
        MACVendorLookup& lookup = MACVendorLookup::GetInstance();
        lookup.StartLoading();
        std::thread([&lookup] {
            for (;;) {
                // Read before the lookup, so the last answer is sure to come from a question asked
                // after exit began. Read afterwards, it could let an earlier answer count.
                const bool after = exiting;
                named = lookup.GetVendorText(ParseMac("00:1A:2B:3C:4D:5E")).text == "Acme_3C:4D:5E";
                if (after) break;
            }
            // Set after `named`, so a handler that sees it also sees the final answer.
            answered = true;
        }).detach();
        while (!lookup.IsLoaded()) std::this_thread::yield();
        std::exit(0);
    };
    EXPECT_EXIT(exit_while_looking_up(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vyrdax
