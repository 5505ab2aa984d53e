// How the ports decode device-status reports.
#include <numeric>
#include <random>

#include "tests/models/ports.h"

namespace vyrdax::test {
namespace {

// Byte n holds n + 1, so each flag reads as set and each entry's network id tells where it stood.
Bytes CountingReport(size_t size) {
    Bytes report(size);
    std::iota(report.begin(), report.end(), 1);
    return report;
}

std::vector<uint32_t> StoredEntryOffsets(const DevicePort& port) {
    std::vector<uint32_t> offsets;
    for (uint32_t offset = 0; offset < 200; ++offset) {
        if (port.GetNetworkStatusByte4((offset + 2) << 8 | (offset + 1)) != 0) offsets.push_back(offset);
    }
    return offsets;
}

struct Case {
    std::string_view model;
    size_t size;
    bool kept = false;
    uint32_t flags = 0;  // their number, which is also the offset of the first entry
    uint32_t entries = 0;
};

void Check(DevicePort& port, const Case& expected) {
    SCOPED_TRACE(std::string(expected.model) + ", " + std::to_string(expected.size) + " bytes");
    port.SetDeviceStatus(CountingReport(expected.size));
    EXPECT_EQ(port.HasDeviceStatus(), expected.kept);
    EXPECT_EQ(port.GetStatusFlag3(), expected.flags > 0);
    EXPECT_EQ(port.IsBackupPowerReady(), expected.flags == 4);
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < expected.entries; ++i) offsets.push_back(expected.flags + 6 * i);
    EXPECT_EQ(StoredEntryOffsets(port), offsets);
}

TEST(DeviceStatus, IsDecodedAsFarAsTheModelAndTheSizeAllow) {
    const Case cases[] = {
        {"ZebOrla", 3},
        {"ZebOrla", 9, true, 4, 0},
        {"ZebOrla", 10, true, 4, 1},
        {"Talmo2", 200, true, 4, 1},
        {"Talmo3", 7},
        {"Talmo3", 19, true, 1, 1},
        {"Talmo3", 20, true, 1, 3},
        {"Talmo3", 100, true, 1, 16},
        {"Talmo3FlexRay", 101, true, 1, 3},
        {"Mendo2", 100, true, 1, 1},
        {"DravikConnect", 7},
        {"DravikConnect", 20, true, 1, 1},
        {"ZebDunmere", 5},
        {"ZebDunmere", 47, true, 0, 7},
        {"ZebHalcot", 200, true, 0, 18},
        {"ZebOttery", 108, true, 0, 7},
        {"ZebWBMS", 12, true, 0, 1},
        {"Pellmark4_2EL", 1},
        {"Pellmark4_2EL", 7, true, 1, 0},
        {"Pellmark4_2EL", 8, true, 1, 1},
        {"Pellmark4_1", 0, true},
        {"ZebTarn3", 50, true},
    };
    for (const Case& expected : cases) Check(*PortOf(expected.model), expected);
}

TEST(DeviceStatus, OfAQuarrinDependsOnItsBoard) {
    Check(*PortOf("Quarrin"), {"no board yet", 8});
    const std::pair<uint8_t, Case> cases[] = {
        {54, {"Zolv", 3}},
        {54, {"Zolv", 4, true, 4, 0}},
        {54, {"Zolv", 6, true, 1, 0}},
        {54, {"Zolv", 8, true, 1, 1}},
        {78, {"Sprett", 1}},
        {78, {"Sprett", 2, true, 1, 0}},
        {78, {"Sprett", 4, true, 1, 0}},
    };
    for (const auto& [board, expected] : cases) {
        const auto port = PortOf("Quarrin");
        Report(*port, {}, {.modules = {ModuleRecord{}, {.chip_id = board}}});
        Check(*port, expected);
    }
}

TEST(DeviceStatus, OfATalmo3CountsItsEntriesInByte97) {
    for (const auto& [count, stored] : {std::pair{0, 1U}, {1, 1U}, {4, 4U}}) {
        const auto port = PortOf("Talmo3");
        Bytes report = CountingReport(100);
        report[97] = static_cast<uint8_t>(count);
        port->SetDeviceStatus(report);
        EXPECT_EQ(StoredEntryOffsets(*port).size(), stored);
    }
}

// The sanitizer builds watch that no report is read beyond its bytes. A report that a port takes overwrites
// as much of the kept block as it fills, and the block starts out zero.
TEST(DeviceStatus, AReportOfAnyLengthIsTakenWhole) {
    std::mt19937 random(7);
    for (const SerialBlock& block : SerialBlocks()) {
        const auto port = PortOf(block.name);
        if (!port) continue;
        SCOPED_TRACE(block.name);
        Report(*port);  // a Quarrin needs to know its board
        Bytes kept(kDeviceStatusSize);
        for (size_t size = 0; size <= 2 * kDeviceStatusSize; ++size) {
            Bytes report(size);
            std::ranges::generate(report, [&] { return static_cast<uint8_t>(random()); });
            Bytes taken = kept;
            CopyBytes(report, taken);

            port->SetDeviceStatus(report);
            Bytes now(3 * kDeviceStatusSize, 0xEE);
            const auto copied = port->GetDeviceStatus(now);
            ASSERT_EQ(copied.value_or(kDeviceStatusSize), kDeviceStatusSize) << size;
            now.resize(kDeviceStatusSize);
            if (!copied) std::ranges::fill(now, 0);
            ASSERT_TRUE(now == kept || now == taken) << size;
            kept = now;
        }
        EXPECT_TRUE(port->HasDeviceStatus());
    }
}

TEST(DeviceStatus, KeepsTheLatestFlagsEntriesAndBytes) {
    const auto port = PortOf("ZebOrla");
    Bytes out(500, 0xEE);
    EXPECT_EQ(port->GetDeviceStatus(out), std::nullopt);

    port->SetDeviceStatus(Bytes{1, 0, 1, 0, 93, 0, 1, 1, 1, 1});
    port->SetDeviceStatus(Bytes{0, 1, 0, 1, 93, 0, 0, 7, 8, 9});
    port->SetDeviceStatus(Bytes{1, 0, 1});
    EXPECT_TRUE(port->IsBackupPowerEnabled() && port->GetStatusFlag3() && port->GetNetworkStatusByte3(93));
    EXPECT_FALSE(port->IsBackupPowerReady() || port->GetStatusFlag2() || port->GetNetworkStatusByte2(93));
    EXPECT_EQ(port->GetNetworkStatusByte5(93), 9);

    EXPECT_EQ(port->GetDeviceStatus(std::span(out).first(5)), 5U);
    EXPECT_EQ(port->GetDeviceStatus(out), 108U);
    EXPECT_EQ((Bytes{out[9], out[10], out[107], out[108]}), (Bytes{9, 0, 0, 0xEE}));
}

}  // namespace
}  // namespace vyrdax::test
