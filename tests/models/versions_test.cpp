// How the ports turn a device's version reports into chip versions, and what follows from those.
#include <random>
#include <thread>

#include "tests/models/ports.h"

namespace vyrdax::test {
namespace {

using Versions = std::vector<ChipVersion>;

ModuleRecord Module(uint8_t chip_id, uint32_t flags) {
    return {
        .chip_id = chip_id, .major = 10, .minor = 11, .second_major = 12, .second_minor = 13, .flags = flags};
}

TEST(ChipVersions, EachModelReadsItsOwnPairs) {
    const std::pair<std::string_view, Versions> cases[] = {
        {"Talmo3", {{82, 1, 2}, {91, 3, 4}}},
        {"Talmo2", {{39, 1, 2}, {41, 5, 6}}},
        {"DravikConnect", {{121, 1, 2}}},
        {"Pellmark4_4", {{30, 1, 2}, {31, 3, 4}, {64, 5, 6}}},
        {"Ambrel", {{52, 1, 2}, {58, 7, 8}}},
        {"DaxMossel", {{79, 1, 2}, {80, 3, 4}}},
        {"ZebHalcot", {{100, 1, 2}}},
        {"ZebWBMS", {{106, 1, 2}}},
        {"ZebTarn2", {{71, 1, 2}, {104, 1, 2}}},
        {"ZebOrla2", {{102, 1, 2}, {123, 3, 4}}},
        {"Quarrin", {{54, 1, 2}, {16, 3, 4}, {55, 5, 6}, {12, 7, 8}}},
        {"ZebIO2Tessel", {}},
    };
    for (const auto& [name, versions] : cases) EXPECT_EQ(Report(*PortOf(name)), versions) << name;
}

TEST(ChipVersions, ComponentsReplaceTheBlockOnTheModelsThatPreferThem) {
    const std::vector components = {Component(82, 0x02030405), ChipVersionEntry{.chip_id = 91},
                                    Component(999, 0x0607)};
    for (const auto* name : {"Talmo3T1sLin", "Mendo2", "DravikConnect", "ZebWBMS", "Pellmark4_1"}) {
        const auto port = PortOf(name);
        SetComponents(*port, components);
        const Versions expected =
            port->GetModelId() == 24 ? Versions{{62, 1, 2}} : Versions{{82, 2, 3}, {999, 6, 7}};
        EXPECT_EQ(Report(*port), expected) << name;
    }
}

TEST(ChipVersions, AreParsedOnceUntilCleared) {
    const auto port = PortOf("Talmo3");
    ExtendedVersionBlock extended;
    SetComponents(*port, {Component(82, 0x0101), Component(82, 0x0102)});
    const ChipVersionMap first = {{82, {.chip_id = 82, .version = 0x0102}}};
    EXPECT_EQ(port->GetChipVersionMap({}, extended), first);
    SetComponents(*port, {Component(82, 0x0909)});
    EXPECT_EQ(port->GetChipVersionMap({}, extended), first);

    port->ClearVersionInfo();
    EXPECT_EQ(Report(*port), (Versions{{82, 1, 2}, {91, 3, 4}}));
}

TEST(Talmo2, ItsChipsSetTheCanClock) {
    const auto port = PortOf("Talmo2");
    EXPECT_EQ(Report(*port, CountingVersions({1, 0, 0, 1}), {.modules = {Module(40, 1)}}),
              (Versions{{39, 1, 2}, {40, 10, 11}, {105, 5, 6}}));
    EXPECT_EQ(port->GetCanClockFrequency(1), 40'000'000U);
    EXPECT_EQ(port->GetCanClockFrequency(16), 0U);
}

TEST(Talmo3FlexRay, KeepsTheControllerCountOnceTold) {
    const auto port = PortOf("Talmo3FlexRay");
    EXPECT_TRUE(port->HasFlexRay());
    EXPECT_EQ(port->GetFlexRayControllerCount(), 1U);
    for (const uint8_t count : {0, 2}) {
        SetComponents(*port, {Component(115, 1, 9), Component(118, 1, count)});
        EXPECT_EQ(port->GetFlexRayControllerCount(), count);
    }
    port->ClearVersionInfo();
    EXPECT_EQ(port->GetFlexRayControllerCount(), 2U);
}

TEST(Quartov, ListsTheChipsOfItsBoardAndSlots) {
    EXPECT_EQ(Report(*PortOf("Tovel"), CountingVersions(),
                     {.modules = {Module(56, 3), Module(78, 0), Module(242, 3)}}),
              (Versions{{78, 1, 2},
                        {19, 3, 4},
                        {83, 5, 6},
                        {20, 7, 8},
                        {56, 10, 11},
                        {57, 12, 13},
                        {242, 10, 11},
                        {241, 12, 13}}));

    ExtendedVersionBlock extended = {.modules = {Module(0, 7), Module(3, 1), Module(247, 2)}};
    EXPECT_EQ(PortOf("Tovel")->GetChipVersions({}, extended).size(), 4U);
    EXPECT_EQ(extended.modules[0].flags, 4U);
}

TEST(Quartov, CapabilitiesFollowTheBoard) {
    const auto port = PortOf("Quarrin");
    port->SetFirmwareVersion(2, 0);
    EXPECT_FALSE(port->SupportsMacAddressList() || port->GetCapabilityFlag36() ||
                 port->GetCapabilityValue6());
    Report(*port);
    EXPECT_TRUE(port->SupportsMacAddressList() && port->GetCapabilityFlag36() && port->GetCapabilityValue6());
    EXPECT_FALSE(port->GetCapabilityFlag31() || port->HasFlexRay());

    port->ClearVersionInfo();
    Report(*port, {}, {.modules = {ModuleRecord{}, Module(78, 1)}});
    EXPECT_TRUE(port->GetCapabilityFlag31());
    EXPECT_EQ(port->GetFlexRayControllerCount(), 2U);
    port->SetFirmwareVersion(1, 71);
    EXPECT_TRUE(port->HasFlexRay());
    port->SetFirmwareVersion(1, 70);
    EXPECT_EQ(port->GetFlexRayControllerCount(), 0U);
}

TEST(Brunnel, CreditsTheVersionsToTheProcessorsThatAnswered) {
    const struct {
        std::array<uint8_t, 4> present;
        uint32_t on_ethernet;
        MajorMinor main, usb;
        bool powered;
    } cases[] = {
        {{1, 1, 1, 0}, 0, {3, 4}, {5, 6}, true},      {{1, 1, 0, 0}, 0, {3, 4}, {255, 255}, true},
        {{1, 0, 1, 0}, 0, {255, 255}, {5, 6}, false}, {{1, 0, 0, 0}, 1, {1, 2}, {0, 0}, true},
        {{1, 0, 0, 0}, 0, {0, 0}, {1, 2}, true},
    };
    for (const auto& [present, on_ethernet, main, usb, powered] : cases) {
        const auto port = PortOf("ZebBrunnel", {.networkAttached = on_ethernet});
        Versions expected;
        for (const ChipId id : {89, 117}) expected.push_back({id, main.major, main.minor});
        for (const ChipId id : {88, 108, 110}) expected.push_back({id, usb.major, usb.minor});
        EXPECT_EQ(Report(*port, CountingVersions(present)), expected);
        EXPECT_EQ(port->GetOnlineCapability().can_go_online, powered);
    }
}

TEST(Brunnel, HasNoMainPowerUnlessItsMainProcessorReports) {
    const std::vector<ChipVersionEntry> unpowered[] = {{},
                                                       {Component(89, 0xFFFF)},
                                                       {Component(89, 0)},
                                                       {Component(88, 0x0105)},
                                                       {{.chip_id = 89, .version = 1}}};
    for (const auto& components : unpowered) {
        const auto port = PortOf("ZebBrunnel");
        SetComponents(*port, {Component(117, 0x0105)});
        EXPECT_TRUE(port->SupportsRtc() && port->GetOnlineCapability().can_go_online);
        SetComponents(*port, components);
        SetComponents(*port, {Component(117, 0x0105)});
        EXPECT_FALSE(port->SupportsRtc() || port->GetCapabilityFlag48() ||
                     port->GetOnlineCapability().can_go_online);
        EXPECT_EQ(port->GetOnlineCapability().text, "Please connect main power to the Brunnel");
    }
}

TEST(Brunnel2, ItsVariantChoosesTheNetworks) {
    const auto port = PortOf("ZebBrunnel2");
    SetComponents(*port, {Component(131, 0x0203, 1), Component(88, 0x0203, 0)});
    Report(*port);
    EXPECT_EQ(port->GetFirmwareVariant(), 1U);
    EXPECT_THAT(port->GetSupportedNetworks(), ::testing::IsSupersetOf({5, 8, 14, 44, 45, 91, 92}));
    EXPECT_EQ(port->GetSupportedNetworks().size(), 38U);
    EXPECT_FALSE(port->IsVariantAvailable(2));

    port->ClearVersionInfo();
    SetComponents(*port, {Component(131, 0x0203, 5)});
    Report(*port);
    EXPECT_EQ(port->GetFirmwareVariant(), 0U);

    const auto unknown = PortOf("ZebBrunnel2");
    unknown->SetFirmwareVariant(7);
    EXPECT_EQ(unknown->GetSupportedNetworks().size(), 31U);
}

TEST(ZebBms, ItsVariantIsTheReportedReleaseOrElseTheLatest) {
    const auto port = PortOf("ZebWBMS");
    EXPECT_EQ(port->GetFirmwareVariant(), 0x0303001BU);
    EXPECT_TRUE(port->IsVariantAvailable(0x02010047));
    EXPECT_FALSE(port->IsVariantAvailable(0x02010048));

    SetComponents(*port, {Component(119, 0x03020000)});
    EXPECT_EQ(Report(*port), (Versions{{119, 3, 2}}));
    EXPECT_EQ(port->GetFirmwareVariant(), 0x03020000U);

    port->ClearVersionInfo();
    SetComponents(*port, {Component(119, 0x03040000)});
    Report(*port);
    EXPECT_EQ(port->GetFirmwareVariant(), 0x0303001BU);
}

// Whatever a device reports, it is read within the blocks (the sanitizer builds watch), each chip gets one
// version, and the firmware variant stays one that the port offers.
TEST(ChipVersions, AnyReportLeavesAPortSound) {
    std::mt19937 random(11);
    const auto noise = [&](size_t size) {
        Bytes bytes(size);
        std::ranges::generate(bytes, [&] { return static_cast<uint8_t>(random()); });
        return bytes;
    };
    for (const SerialBlock& block : SerialBlocks()) {
        const auto port = PortOf(block.name);
        if (!port) continue;
        SCOPED_TRACE(block.name);
        for (int round = 0; round < 50; ++round) {
            const Bytes component_bytes = noise(sizeof(ChipVersionEntry) * (random() % 17));
            std::vector<ChipVersionEntry> components;
            for (ByteReader reader(component_bytes); const auto entry = reader.Record<ChipVersionEntry>();)
                components.push_back(*entry);
            const auto versions = ByteReader(noise(sizeof(VersionBlock))).Record<VersionBlock>().value();
            auto extended =
                ByteReader(noise(sizeof(ExtendedVersionBlock))).Record<ExtendedVersionBlock>().value();

            port->ClearVersionInfo();
            SetComponents(*port, components);
            const ChipVersionMap map = port->GetChipVersionMap(versions, extended);
            std::set<ChipId> chips;
            for (const ChipVersion& chip : port->GetChipVersions(versions, extended))
                chips.insert(chip.chip_id);
            EXPECT_EQ(map.size(), chips.size());
            if (!port->GetVariantMap().empty()) {
                EXPECT_TRUE(port->IsVariantAvailable(port->GetFirmwareVariant()))
                    << port->GetFirmwareVariant();
            }
            port->SetDeviceStatus(noise(random() % (2 * kDeviceStatusSize)));
        }
    }
}

TEST(DevicePort, StartsWithoutLearnedFacts) {
    const auto port = PortOf("Talmo3");
    EXPECT_EQ(port->GetHardwareVersion(), 0xFFFF);
    port->SetHardwareVersion(1, 2);
    EXPECT_EQ(port->GetHardwareVersion(), 0x0102);

    EXPECT_FALSE(port->HasFeatureBits() || port->IsFeatureSupported(0));
    port->SetFeatureBits(std::array<uint32_t, 2>{1, 4});
    EXPECT_TRUE(port->IsFeatureSupported(0) && port->IsFeatureSupported(34));
    EXPECT_FALSE(port->IsFeatureSupported(2) || port->IsFeatureSupported(64));
}

// Meant for the thread sanitizer as well.
TEST(DevicePort, LearnsOnOneThreadWhileAnotherAsks) {
    const auto port = PortOf("Quarrin");
    std::jthread receiver([&] {
        for (uint8_t round = 1; round != 0; ++round) {
            port->SetDeviceStatus(Bytes(kDeviceStatusSize, round));
            SetComponents(*port, std::vector(round, Component(54, round)));
        }
    });
    for (int round = 0; round < 255; ++round) {
        Report(*port);
        Bytes status(kDeviceStatusSize);
        port->GetDeviceStatus(status);
        EXPECT_THAT(status, ::testing::Each(status[0]));
        const auto components = port->GetComponentVersionList();
        for (const auto& component : components) EXPECT_EQ(component.version, components.size());
        port->ClearVersionInfo();
    }
}

}  // namespace
}  // namespace vyrdax::test
