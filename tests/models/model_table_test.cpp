// What the table of models says, in the numbers that devices and hosts use.
#include "models/model.h"
#include "models/model_transport.h"
#include "platform/options/options.h"
#include "tests/models/ports.h"
#include "transports/com/com_device.h"
#include "transports/quarrin/quarrin_usb_device.h"
#include "transports/service/service_device.h"

namespace vyrdax::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct Facts {
    std::string_view name;
    uint32_t model_id;
    uint32_t can_clock_mhz;
    std::vector<ChipId> chips;
    std::set<uint32_t> networks;
};

// clang-format off
const Facts kFacts[] = {
    {"ZebTarn2", 27, 42, {71}, {29, 36, 75, 76}},
    {"ZebTarn2ZL", 27, 42, {107}, {29, 36, 75}},
    {"Pellmark4_1", 24, 80, {62}, {0}},
    {"Pellmark4_2", 24, 80, {63}, {0, 5}},
    {"Pellmark4_2EL", 12, 80, {67}, {0, 2, 5, 16, 29}},
    {"Pellmark4_4", 12, 80, {30, 31, 64}, {0, 5, 8, 14}},
    {"Pellmark4_IND", 35, 80, {85}, {0, 2, 5, 16, 29}},
    {"Ambrel", 21, 50, {52, 58}, {0, 6, 7}},
    {"ZebIO2Tessel", 30, 80, {77}, {0}},
    {"DaxECU12", 8, 80, {76}, {0, 2, 5, 6, 7, 16, 27, 35}},
    {"DaxMossel", 31, 80, {79, 80}, {0, 2, 5, 7, 8, 14, 16, 29}},
    {"Talmo2", 18, 80, {39, 40, 41, 105, 43},
     {0, 1, 2, 3, 5, 6, 7, 8, 11, 12, 14, 15, 16, 17, 18, 19, 27, 29, 32, 33, 35}},
    {"Talmo3", 33, 80, {82, 91, 109, 111},
     {0, 1, 2, 3, 5, 6, 7, 8, 11, 12, 14, 15, 16, 17, 23, 27, 29, 32, 33, 34, 35, 57, 60, 62, 63, 64, 65, 66,
      67, 68, 69, 70, 71}},
    {"Talmo3FlexRay", 33, 80, {82, 91, 109, 115, 118},
     {0, 1, 2, 3, 5, 8, 11, 12, 14, 15, 16, 17, 18, 19, 20, 26, 29, 30, 31, 32, 33, 50, 51, 57, 60, 62, 63,
      64, 65, 66, 67, 68}},
    {"Talmo3T1sLin", 33, 80, {82, 91, 109, 129},
     {0, 1, 2, 3, 5, 8, 11, 12, 14, 15, 16, 17, 18, 19, 23, 29, 32, 33, 34, 36, 37, 38, 39, 40, 41, 42, 43,
      57, 70, 71, 93, 94}},
    {"Mendo2", 33, 80, {82, 91, 109}, {0, 1, 2, 3, 5, 8, 14, 15, 16, 17, 29, 32, 33, 57}},
    {"DravikConnect", 51, 80, {121, 126}, {0, 1, 2, 3, 5, 8, 14, 15, 16, 17, 29, 32, 33, 57}},
    {"Quarrin", 10, 80, {16, 12, 242, 241, 19, 20, 14, 15, 54, 55, 56, 57, 78, 83}, {}},
    {"Tovel", 11, 80, {16, 12, 242, 241, 19, 20, 14, 15, 54, 55, 56, 57, 78, 83}, {}},
    {"ZebOttery", 34, 80, {84}, {0, 2, 5, 16, 29}},
    {"ZebDunmere", 39, 80, {92}, {0, 2, 5, 16, 29}},
    {"ZebDunmereT", 39, 80, {98}, {0, 2, 5, 16, 29}},
    {"ZebDunmereExpress", 39, 80, {99}, {0, 2, 5, 16, 29}},
    {"ZebHalcot", 39, 80, {100}, {0, 2, 5, 16, 29}},
    {"ZebTarrow", 60, 0, {135}, {29, 36, 37, 57, 75}},
    {"ZebTarn3", 49, 0, {113}, {29, 36, 75}},
    {"ZebWBMS", 48, 80, {106, 119}, {0, 5, 29}},
    {"ZebOrla", 19, 20, {45, 112},
     {0, 1, 2, 5, 7, 8, 14, 15, 16, 27, 28, 29, 32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 57,
      75, 76, 77, 78, 79}},
    {"ZebOrla2", 47, 20, {102},
     {0, 1, 2, 3, 5, 8, 14, 15, 29, 32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 57, 60, 75, 76,
      77, 78, 79, 83, 84, 85, 86}},
    {"ZebBrunnel", 36, 20, {89, 117, 88, 108, 110, 97, 122, 124, 127, 132, 136, 133, 134},
     {0, 1, 2, 5, 8, 14, 15, 16, 20, 26, 28, 29, 36, 37, 53, 54, 55, 57, 75, 76}},
    {"ZebBrunnel2", 57, 20, {131, 88, 108, 110, 97, 122, 124, 127, 132, 136, 133, 134},
     {0, 2, 3, 11, 12, 16, 17, 18, 19, 23, 29, 34, 36, 37, 38, 39, 40, 41, 42, 43, 53, 54, 57, 72, 73, 75,
      76, 87, 88, 89, 90, 70, 71, 93, 94, 95, 96, 97, 98, 99, 100}},
    {"ZebA2B", 40, 20, {93, 116}, {0, 2, 5, 16, 29, 53, 54, 58, 59, 75}},
    {"ZebFaywick2", 50, 20, {114}, {0, 2, 5, 16, 29, 36, 37, 38, 75, 76, 77, 78}},
    {"ZebFaywick3", 54, 20, {125},
     {0, 2, 5, 16, 29, 36, 37, 38, 39, 40, 41, 42, 72, 73, 75, 76, 87, 88, 89, 90}},
    {"ZebTarnT1S", 56, 0, {130}, {29, 36, 72, 75}},
    {"ZebVenn2", 20, 20, {51}, {0, 1, 29, 36, 37, 75, 76}},
};
// clang-format on

TEST(ModelTable, EveryModelAnswersForItself) {
    EXPECT_EQ(std::size(kFacts), Models().size());
    for (const Facts& facts : kFacts) {
        SCOPED_TRACE(facts.name);
        const auto port = PortOf(facts.name);
        ASSERT_TRUE(port);
        EXPECT_EQ(port->GetModelId(), facts.model_id);
        EXPECT_EQ(port->GetCanClockFrequency(99), facts.can_clock_mhz * 1'000'000);
        EXPECT_EQ(port->GetCanClockFrequency(93), 0U);
        EXPECT_EQ(port->GetCanClockFrequency(534), 0U);
        EXPECT_THAT(port->GetFirmwareChipIds(), ElementsAreArray(facts.chips));
        EXPECT_EQ(port->GetSupportedNetworks(), facts.networks);
        EXPECT_THAT(port->GetProductName(), ::testing::Not(::testing::StartsWith("UNKNOWN")));
        // Discovery keeps a record for TCP when the port says that it can use one.
        EXPECT_EQ(port->SupportsTcpConnection(),
                  ChooseLink(port->GetModel().links, {.flags = 0x20}) == LinkType::Tcp);
    }
}

TEST(ModelTable, OtherTypesHaveNoPort) {
    for (const uint32_t type : {0U, 6U, 14U, 43U, 45U, 0x80000000U}) {
        EXPECT_FALSE(CreateDevicePort({.deviceType = type})) << type;
    }
    EXPECT_EQ(CreateDevicePort({.deviceType = 5, .serialNumber = 7})->GetFirmwareChipIds()[0], 71U);
}

TEST(ModelTable, CapabilitiesAreTheDefaultsAndTheRows) {
    const auto node = PortOf("DaxECU12");
    EXPECT_EQ(node->GetGeneration(), -1);
    EXPECT_TRUE(node->GetCapabilityFlag31() && node->GetCapabilityFlag36() && node->GetCapabilityFlag48());
    EXPECT_FALSE(node->SupportsRtc());

    const auto orla = PortOf("ZebOrla");
    EXPECT_EQ(orla->GetGeneration(), 3);
    EXPECT_TRUE(orla->SupportsRtc() && orla->ScalesTimestamps() && orla->GetCapabilityFlag48());
    EXPECT_FALSE(orla->GetCapabilityFlag31() || orla->GetCapabilityFlag36());
    EXPECT_THAT(orla->GetTripleSetting(), ElementsAre(2, 2, 2));
    EXPECT_THAT(PortOf("Talmo2")->GetScriptLocations(), ElementsAre(1, 0));
}

TEST(ModelTable, PhysAndMacsecPortsEndWithTheirLists) {
    const auto halcot = PortOf("ZebHalcot");
    EXPECT_EQ(halcot->GetPhyCount(), 4U);
    EXPECT_EQ(halcot->GetPhyDescriptions()[3], "Marvell 88Q6113B (SWITCH)");
    EXPECT_EQ(halcot->GetPhyFirmwareMaxSize(1), 0x25A000U);
    EXPECT_EQ(halcot->GetPhyFirmwareMaxSize(4), 0U);
    EXPECT_EQ(PortOf("ZebTarn3")->GetMacsecPortIndex(93), 1U);
    EXPECT_EQ(PortOf("ZebTarn2ZL")->GetMacsecPortIndex(17), 0U);
    EXPECT_EQ(PortOf("ZebTarn2ZL")->GetMacsecPortIndex(93), 0xFFFFFFFFU);
    EXPECT_EQ(PortOf("ZebBrunnel2")->GetMacsecPortIndex(18), 1U);
    EXPECT_EQ(PortOf("ZebFaywick2")->GetMacsecPortIndex(18), 0xFFFFFFFFU);
}

TEST(ModelTransport, TheRecordPicksAmongTheModelsLinks) {
    using enum LinkType;
    const DaxDevice records[] = {
        {}, {.flags = 0x40}, {.networkAttached = 1}, {.flags = 0x20, .networkAttached = 1}};
    const std::pair<std::string_view, std::array<LinkType, 4>> cases[] = {
        {"ZebA2B", {Usb2, Usb3, RawEthernet, Tcp}},
        {"ZebVenn2", {Usb2, Usb2, RawEthernet, Tcp}},
        {"ZebBrunnel2", {Usb3, Usb3, RawEthernet, Tcp}},
        {"ZebOrla2", {None, None, RawEthernet, Tcp}},
        {"ZebTarn2", {Usb3, Usb3, RawEthernet, RawEthernet}},
        {"ZebTarnT1S", {Usb3, Usb3, Usb3, Usb3}},
        {"Talmo3", {RawEthernet, RawEthernet, RawEthernet, Tcp}},
        {"Talmo2", {ComPort, ComPort, RawEthernet, RawEthernet}},
        {"ZebTarn2ZL", {ComPort, ComPort, ComPort, ComPort}},
        {"Tovel", {QuarrinUsb, QuarrinUsb, QuarrinUsb, QuarrinUsb}},
        {"ZebIO2Tessel", {None, None, None, None}},
    };
    for (const auto& [name, links] : cases) {
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(ChooseLink(PortOf(name)->GetModel().links, records[i]), links[i]) << name << " " << i;
        }
    }
}

TEST(ModelTransport, AllButTheTovelGoThroughTheServiceWhileItIsUsed) {
    const auto uses_service = [](std::string_view name) {
        return dynamic_cast<DravikNexd::Device*>(PortOf(name)->CreateTransport().get()) != nullptr;
    };
    for (const Facts& facts : kFacts)
        EXPECT_EQ(uses_service(facts.name), facts.name != "Tovel") << facts.name;
    ASSERT_TRUE(WriteOptionValue("UseDeviceServer", "0"));
    EXPECT_FALSE(uses_service("Talmo3"));
}

// A COM port transport takes the port number from the record and the device type from the port.
TEST(ModelTransport, OnAComPortTakesTheRecordsPortNumber) {
    const auto com_port = [](std::string_view name) {
        const auto transport = PortOf(name, {.portHandle = 7})->CreateTransport();
        EXPECT_EQ(transport->GetDeviceType(), FindSerialBlock(name)->type) << name;
        return transport->GetPortNumber();
    };
    EXPECT_EQ(com_port("Tovel"), 7U);
    ASSERT_TRUE(WriteOptionValue("UseDeviceServer", "0"));
    for (const std::string_view name : {"Tovel", "Quarrin", "ZebTarn2ZL", "ZebDunmere", "Talmo2"})
        EXPECT_EQ(com_port(name), 7U) << name;
    EXPECT_TRUE(dynamic_cast<QuarrinUsbDevice*>(PortOf("Quarrin")->CreateTransport().get()));
}

}  // namespace
}  // namespace vyrdax::test
