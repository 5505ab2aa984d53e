#include <gtest/gtest.h>

#include "catalogue/chips.h"
#include "catalogue/device_types.h"
#include "catalogue/network_enables.h"
#include "catalogue/product_names.h"
#include "platform/text/serial_number.h"

namespace vyrdax {
namespace {

TEST(SerialBlocks, GiveTheTypeFromTheirFirstSerialToTheirLast) {
    EXPECT_EQ(SerialBlocks().size(), 37U);
    for (const SerialBlock& block : SerialBlocks()) {
        SCOPED_TRACE(block.name);
        const uint32_t first = SerialNumberFromString(block.first_serial);
        const uint32_t size = first >= kFirstBase36Serial ? kBase36BlockSize : 100'000;
        EXPECT_EQ(DeviceTypeFromSerial(first), block.type);
        EXPECT_EQ(DeviceTypeFromSerial(first + size - 1), block.type);
        EXPECT_EQ(FindSerialBlock(block.name), &block);
    }
    EXPECT_EQ(DeviceTypeFromSerial(350'000), DeviceType{0x1000});
    EXPECT_EQ(DeviceTypeFromSerial(SerialNumberFromString("Q2ABCD")), DeviceType{5});
    EXPECT_EQ(DeviceTypeFromSerial(SerialNumberFromString("W9ABCD")), DeviceType{42});
    for (const uint32_t serial : {0U, 299'999U, 500'000U, SerialNumberFromString("K10000"), 0xFFFFFFFFU}) {
        EXPECT_EQ(DeviceTypeFromSerial(serial), std::nullopt) << serial;
    }
}

TEST(ProductNames, TurnIntoPartNumbersByTheSixthCharacter) {
    const struct {
        uint32_t type;
        const char* serial;
        const char* name;
    } cases[] = {
        {15, "Q8A1B2", "dravik Talmo3 Q8A1B2"},        {5, "Q1000B", "KTM5100X Q1000B"},
        {5, "Q1000C", "KTM5100X-CLK Q1000C"},          {5, "Q1000E", "ZebTarn2 Q1000E"},
        {0x200000, "K4000B", "KT3310X-DB9 K4000B"},    {0x200000, "K40001", "Pellmark4-4 K40001"},
        {0x4000000, "K6000B", "dravik Talmo2 K6000B"}, {0x4000000, "12", "dravik Talmo2 12"},
        {0x1000, "300017", "dravik Quarrin 300017"},   {0, "7", "Unknown device 7"},
        {43, "K20000", "UNKNOWN DEVICE K20000"},
    };
    for (const auto& [type, serial, name] : cases) {
        EXPECT_EQ(GetProductName(DeviceType{type}, SerialNumberFromString(serial)), name);
    }
    EXPECT_EQ(GetProductName(DeviceType::Pellmark4_2, SerialNumberFromString("K5000A"), true), "KT3340X ");
}

TEST(ProductNames, ShowTheAddressOfATcpDeviceOnly) {
    DaxDevice record = {.deviceType = 15,
                        .serialNumber = SerialNumberFromString("Q8A1B2"),
                        .ipv4Address = {192, 168, 1, 20},
                        .tcpPort = 50000};
    EXPECT_EQ(GetConnectionName(record), "dravik Talmo3 Q8A1B2");
    EXPECT_EQ(GetAddressName(record), "dravik Talmo3 Q8A1B2");
    record.flags = 0x20;
    EXPECT_EQ(GetConnectionName(record), "dravik Talmo3 Q8A1B2 (192.168.1.20:50000)");
    EXPECT_EQ(GetAddressName(record), "dravik Talmo3 Q8A1B2 192.168.1.20");
}

TEST(Chips, HaveANameOrShowTheirNumber) {
    const std::map<std::string, std::vector<ChipId>> names = {
        {"Core", {11, 14, 15, 16, 19, 41, 64, 105, 247, 248}},
        {"MCHIP",
         {30, 39, 52, 54, 56, 62, 63, 67, 76, 77, 79, 84, 85, 92, 98, 99, 100, 106, 107, 113, 123, 135, 242}},
        {"ZCHIP",
         {43, 45, 51, 55, 57, 71, 78, 82, 89, 93, 102, 104, 112, 114, 116, 117, 121, 125, 130, 131, 241}},
        {"ZCHIP USB", {88, 108, 110}},
        {"SFP-KA3", {124}},
        {"0", {0}},
        {"200", {200}},
    };
    for (const auto& [name, ids] : names) {
        for (const ChipId id : ids) EXPECT_EQ(GetChipComponentName(id), name) << id;
    }
    EXPECT_EQ(GetSfpModuleName(82), "");
}

TEST(Chips, MapBetweenSlots) {
    const std::array<uint32_t, 3> cases[] = {{247, 1, 14}, {14, 2, 247},  {247, 0, 247},
                                             {29, 2, 251}, {54, 2, 242},  {241, 0, 55},
                                             {56, 3, 56},  {300, 1, 300}, {0, 1, 0}};
    for (const auto& [id, slot, mapped] : cases)
        EXPECT_EQ(MapChipIdVariant(id, slot), mapped) << id << " " << slot;

    const ChipVersionMap reported = {{54, {}}, {242, {}}};
    EXPECT_FALSE(HasZolvSlotChip(reported, 1));
    EXPECT_TRUE(HasZolvSlotChip(reported, 2));
    EXPECT_TRUE(HasZolvSlotChip(reported, 7));
}

TEST(Chips, VersionWordsOfAnyLengthSplitAlike) {
    for (const uint32_t word : {0x0147U, 0x014705U, 0x01470506U}) {
        EXPECT_EQ(SplitVersionWord(word), (MajorMinor{1, 71}));
    }
    EXPECT_EQ(SplitVersionWord(0x02000000), (MajorMinor{2, 0}));
    EXPECT_EQ(SplitVersionWord(5), (MajorMinor{0, 5}));
}

TEST(NetworkEnables, IgnoreBitsBeyondTheirWords) {
    DeviceNetworkEnables enables;
    enables.SetBit(130);
    EXPECT_FALSE(enables.IsAnySet());
    enables.SetBit(127);
    EXPECT_EQ(enables.GetWord(1), uint64_t{1} << 63);
    EXPECT_TRUE(TestNetworkEnableBit(enables, 127));
    EXPECT_FALSE(TestNetworkEnableBit(enables, -1));
    enables.ClearBit(127);
    EXPECT_FALSE(enables.IsAnySet());
}

}  // namespace
}  // namespace vyrdax
