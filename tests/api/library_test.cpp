// The exports that need no device, and above all their rules for the host's buffers.
#include "api/adapter/adapter.h"
#include "api/objects/has_dll_firmware_info.h"
#include "catalogue/error_texts.h"
#include "firmware/images/version_texts.h"
#include "platform/text/encoding.h"
#include "tests/api/api_fixture.h"
#include "tests/support/development_bundle.h"
#include "tests/support/test_paths.h"
#include "transports/port_registry.h"

namespace vyrdax::test {
namespace {

using namespace std::string_literals;
using Library = ApiTest;

// What `write` makes of a buffer of `size` dots, and of the dot behind it.
template <typename Write>
std::string Filled(size_t size, Write write) {
    // The result has size + 1 characters whatever was written, so a comparison also sees embedded
    // zeros, and a write one past `size` replaces the last dot.
    std::string buffer(size + 1, '.');
    write(buffer.data(), size);
    return buffer;
}

TEST_F(Library, TellsItsVersion) {
    uint32_t high = 0;
    uint32_t low = 0;
    vyrdaxGetDLLVersionEx(&high, &low);
    // Each word packs two parts of the version, the earlier one in its upper 16 bits: high =
    // 0x00020005 and low = 0x00070001 read as 2.5.7.1.
    EXPECT_EQ(std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." +
                  std::to_string(low >> 16) + "." + std::to_string(low & 0xFFFF),
              build::kVersionText);
    EXPECT_EQ(vyrdaxGetDLLVersion(), (high & 0xFF) * 100 + (low >> 16));
}

TEST_F(Library, BundleTextsArePaddedAndNotTerminatedWhenTheyFillTheBuffer) {
    const auto status_text = [](uint32_t status, size_t size) {
        return Filled(size, std::bind_front(vyrdaxFirmwareLoaderErrorCodeToString, status));
    };
    EXPECT_EQ(status_text(0, 10), "No error\0\0."s);
    // Nine bytes take nine characters and no terminator, so a host must bound its read by the size
    // it passed.
    EXPECT_EQ(status_text(12, 9), "File sign.");
    for (const uint32_t status : {5, 6, 15}) EXPECT_EQ(status_text(status, 13), "Unknown Error.");
    EXPECT_EQ(Filled(build::kVersionText.size(), vyrdaxGetFirmwareBinaryVersionString),
              std::string(build::kVersionText) + ".");
}

TEST_F(Library, LoadsABundleAndListsWhatItLacks) {
    WriteFile(Root() / "empty.bin", AsText(SignBundle(NewBundle())));
    std::vector<char> messages(100'000);
    const auto load = [&](const std::string& name, uint32_t status) {
        // `status` goes in as the way to read the name, a version text for 0 or a path, and comes
        // back as the outcome; the lambda takes it by value and returns the changed copy.
        const int result = vyrdaxLoadFirmwareBinary(name.c_str(), &status, messages.data(), messages.size());
        return std::pair(result, status);
    };

    EXPECT_EQ(load(std::string(build::kVersionText), 0), std::pair(1, 0u));
    EXPECT_STREQ(messages.data(), "");
    EXPECT_EQ(load(Root() / "none.bin", DAX_BUNDLE_USE_PATH), std::pair(0, 2u));
    // A signed bundle without contents gives 14, where an absent file gives 2; the messages then
    // list what is missing.
    EXPECT_EQ(load(Root() / "empty.bin", DAX_BUNDLE_USE_PATH), std::pair(0, 14u));
    EXPECT_THAT(messages.data(), testing::AllOf(testing::StartsWith("\tArray missing: "),
                                                testing::HasSubstr("\n\tSizeof missing: "),
                                                testing::HasSubstr("\n\tVersion missing: ")));
}

TEST_F(Library, EveryModelsStoredFirmwareFitsThePublishedSize) {
    for (const SerialBlock& block : SerialBlocks()) {
        // The export takes no size, so the published constant is the sole bound on what it writes.
        char text[DAX_STORED_FIRMWARE_INFO_SIZE];
        const auto whole = GetStoredFirmwareInfoText(block.type);
        EXPECT_EQ(vyrdaxGetStoredFirmwareInfo(ToCode(block.type), text), whole.has_value());
        EXPECT_EQ(text, whole.value_or(""));
    }
}

TEST_F(Library, SerialTextsAreAlwaysTerminated) {
    uint32_t serial = 0;
    ASSERT_EQ(vyrdaxSerialNumberFromString(&serial, "QA12B3"), 1);
    // Six characters and one zero are written, and the eighth byte keeps its dot: this text is
    // terminated but not padded, unlike the bundle texts.
    EXPECT_EQ(Filled(8, std::bind_front(vyrdaxSerialNumberToString, serial)), "QA12B3\0.."s);
    EXPECT_EQ(Filled(6, std::bind_front(vyrdaxBase36enc, serial)), "QA12B\0."s);
    EXPECT_EQ(Filled(0, std::bind_front(vyrdaxBase36enc, serial)), ".");
}

TEST_F(Library, ADeviceNameIsAppendedWithinTheBuffer) {
    const DaxDevice unknown{};
    char text[12] = "1: ";
    EXPECT_EQ(vyrdaxGetDeviceName(&unknown, text, sizeof text, 0), 10);
    EXPECT_STREQ(text, "1: Unknown");
    // Of the 12 bytes ten are taken and one is kept for the zero, so a single letter of the second
    // name fits.
    EXPECT_EQ(vyrdaxGetDeviceName(&unknown, text, sizeof text, 0), 11);
    EXPECT_STREQ(text, "1: UnknownU");
    // No zero lies within the four bytes, so there is no end to append to and the buffer must stay
    // as it was.
    EXPECT_EQ(Filled(4, [&](char* full, size_t size) { vyrdaxGetDeviceName(&unknown, full, size, 0); }),
              ".....");

    DaxDevice record{.deviceType = VYRDAX_DEVICE_TALMO3,
                     .flags = DAX_DEVICE_TCP,
                     .ipv4Address = {10, 0, 0, 7},
                     .tcpPort = 80};
    vyrdaxSerialNumberFromString(&record.serialNumber, "Q8A1B2");
    // Indexed by `kind`, the call's last argument. Kind 1 leaves out the serial number but keeps
    // the space before it; for this TCP record kind 4 reads like kind 0.
    const char* const by_kind[] = {"dravik Talmo3 Q8A1B2", "dravik Talmo3 ",
                                   "dravik Talmo3 Q8A1B2 (10.0.0.7:80)", "dravik Talmo3 Q8A1B2 10.0.0.7",
                                   "dravik Talmo3 Q8A1B2"};
    for (uint32_t kind = 0; kind < std::size(by_kind); ++kind) {
        char name[64] = "";
        vyrdaxGetDeviceName(&record, name, sizeof name, kind);
        EXPECT_STREQ(name, by_kind[kind]);
    }
}

struct ErrorInfo {
    // The lengths go both ways: capacity before a call, length of the text after one that
    // succeeds.
    explicit ErrorInfo(int32_t capacity) : short_length(capacity), long_length(capacity) {}

    ErrorInfoBuffers<char> Buffers() {
        return {short_text.data(), long_text.data(), &short_length, &long_length, &severity, &restart};
    }
    int Ask(int32_t code) {
        return vyrdaxGetErrorInfo(code, short_text.data(), long_text.data(), &short_length, &long_length,
                                  &severity, &restart);
    }

    std::string short_text = std::string(300, '.');
    std::string long_text = short_text;
    int32_t short_length, long_length, severity = -1, restart = -1;
};

TEST_F(Library, ErrorTextsStayWithinTheirCapacity) {
    const std::string title = WStringToUtf8(DescribeError(Error::DeviceNotResponding).short_text);

    ErrorInfo roomy(1000);
    EXPECT_EQ(roomy.Ask(75), 1);
    // The length returned counts the terminator: a title of 20 bytes gives 21, and the 22
    // characters compared end in the zero and an untouched dot.
    EXPECT_EQ(roomy.short_text.substr(0, roomy.short_length + 1), title + "\0."s);
    EXPECT_EQ(std::pair(roomy.severity, roomy.restart), std::pair(int32_t{DAX_SEVERITY_ERROR}, 0));

    ErrorInfo tight(5);
    EXPECT_EQ(tight.Ask(75), 1);
    EXPECT_EQ(tight.short_text.substr(0, 6), title.substr(0, 4) + "\0."s);
    EXPECT_EQ(tight.long_text.substr(4, 2), "\0."s);
    EXPECT_EQ(tight.short_length, 5);

    ErrorInfo none(0);
    EXPECT_EQ(none.Ask(75), 0);
    EXPECT_EQ(none.short_text.front(), '.');
}

TEST_F(Library, WideErrorTextsStayWithinTheirCapacityToo) {
    std::u16string short_text(300, u'.');
    std::u16string long_text(300, u'.');
    int32_t short_length = 4;
    int32_t long_length = 4;
    int32_t severity = 0;
    int32_t restart = 0;
    EXPECT_EQ(vyrdaxGetErrorInfoW(75, short_text.data(), long_text.data(), &short_length, &long_length,
                                  &severity, &restart),
              1);
    EXPECT_EQ(short_text.substr(3, 2), u"\0."s);
    EXPECT_EQ(long_text.substr(3, 2), u"\0."s);
    // Of four UTF-16 units three hold text and the last the zero. The length leaves that zero out,
    // whereas the narrow export counts it.
    EXPECT_EQ(short_length, 3);
}

TEST_F(Library, AnUnlistedErrorGetsTextsFromTheExportButNotFromADeviceObject) {
    ErrorInfo info(100);
    EXPECT_FALSE(CDaxBaseOvercvyrDravik(nullptr).GetErrorInfo(Error{-7}, info.Buffers()));
    EXPECT_EQ(info.short_text.front(), '.');
    // The 0 says that the code is not listed, yet a text is there to show; with capacity 0 the
    // same result comes without one.
    EXPECT_EQ(info.Ask(-7), 0);
    EXPECT_STREQ(info.short_text.c_str(), "Undefined dravik DLL Error -7");
}

TEST_F(Library, AShortReadOfThePortTableDoesNotShrinkIt) {
    // Comes before the full read, which would find its upper entries missing if the short size had
    // stuck.
    EXPECT_EQ(Filled(2, [](char* table,
                           size_t size) { vyrdaxGetOpenPorts(reinterpret_cast<uint8_t*>(table), size); }),
              "\0\0."s);

    PortRegistry holder;
    holder.RegisterComPort(200, 1234);
    Bytes table(DAX_OPEN_PORTS_SIZE + 1, 9);
    EXPECT_EQ(vyrdaxGetOpenPorts(table.data(), table.size()), 1);
    // Port 200 is marked at its own index and again 256 further on, at 456. Index 512 keeps its 9
    // although the size passed covers it.
    EXPECT_EQ(Bytes({table[199], table[200], table[456], table[512]}), Bytes({0, 1, 1, 9}));
}

TEST_F(Library, AnObjectWithoutADriverKnowsTheBundlesFirmwareForItsType) {
    struct Node : HasDLLFirmwareInfo {
        DeviceType type{};
        DeviceType GetDeviceTypeCode() const override { return type; }
    } node;
    EXPECT_FALSE(node.ReadBuiltInFirmwareInfo());

    using enum DeviceType;
    for (const DeviceType type :
         {Pellmark4_2EL, Pellmark4_4, ZebIO2Tessel, DaxECU12, DaxMossel, Pellmark4_IND, Talmo2, Ambrel}) {
        node.type = type;
        // A missing entry turns into zeros and so fails on the kind, 0 instead of 3.
        const DaxFirmwareInfo info = node.ReadBuiltInFirmwareInfo().value_or(DaxFirmwareInfo{});
        EXPECT_THAT((std::array<uint32_t, 3>{info.kind, info.applicationMajor, info.applicationMinor}),
                    testing::ElementsAre(3, tools::kDevelopmentVersion[0], tools::kDevelopmentVersion[1]))
            << ToCode(type);
    }
}

}  // namespace
}  // namespace vyrdax::test
