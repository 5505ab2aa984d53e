// Settings, from the C interface to the simulated device's blocks.
#include <thread>

#include "api/adapter/adapter.h"
#include "api/exports/unexported.h"
#include "api/handle_registry.h"
#include "driver/settings/network_operations.h"
#include "driver/settings/parameter_operations.h"
#include "sim/topics/settings_store.h"
#include "sim/topics/versions.h"
#include "tests/api/api_fixture.h"
#include "tests/support/changed_bytes.h"
#include "tests/support/memory_transport.h"

namespace vyrdax::test {
namespace {

using testing::ElementsAre;

class Settings : public ApiTest {
protected:
    void Attach(const std::string& model = "Talmo3") { handle = OpenNew(model); }
    sim::Device& Device() { return simulation[simulation.DeviceCount() - 1]; }
    cvyrDravik& Driver() { return *FindDaxObject(handle)->SettingsDriver(); }

    Bytes InUse(uint32_t channel = 0) { return Device().Get<sim::SettingsStore>()->Block(channel); }
    Bytes Stored() { return Device().Get<sim::SettingsStore>()->Stored(); }
    void SetBlock(const Bytes& block) { Device().Get<sim::SettingsStore>()->SetBlock(block); }
    size_t Count(Command command) { return Device().Get<sim::Application>()->Count(command); }
    void Refuse(Command command) {
        Device().Get<sim::Application>()->On(
            command, [](const sim::Request& request) { request.Judge(CommandStatus::Failed); });
    }

    int Set(const std::string& items, int32_t save = 0) {
        return vyrdaxSetDeviceParameters(handle, items.c_str(), &error_index, save);
    }
    std::string Get(const std::string& names) {
        char values[256];
        return vyrdaxGetDeviceParameters(handle, names.c_str(), values, sizeof values) > 0 ? values
                                                                                           : "failed";
    }

    DaxHandle handle = 0;
    int32_t error_index = -1;
};

struct ModelCase {
    const char* model;
    uint32_t type;
    size_t size;
    std::optional<size_t> can1;     // offsets
    std::optional<size_t> on_boot;  // of `network_enabled_on_boot`, if a name reaches it
};

const ModelCase kModelCases[] = {
    {"Talmo2", 2, 936, 2, 304},         {"Talmo3", 36, 1722, 36, 2},      {"Talmo3FlexRay", 37, 1372, 36, 2},
    {"Talmo3T1sLin", 45, 1594, 36, 2},  {"Quarrin", 2, 936, 2},           {"Mendo2", 28, 918, 36, 2},
    {"DravikConnect", 39, 628, 24, 2},  {"ZebOrla", 4, 776, 214, 452},    {"ZebOrla2", 41, 1204, 6, 192},
    {"ZebVenn2", 5, 422, 54, 132},      {"ZebBrunnel", 26, 1026, 6, 148}, {"ZebBrunnel2", 42, 2400, 10, 8},
    {"ZebFaywick2", 38, 742, 10, 8},    {"ZebFaywick3", 40, 918, 10, 8},  {"ZebA2B", 31, 416, 6, 4},
    {"ZebDunmere", 32, 400, 2},         {"ZebDunmereT", 32, 400, 2},      {"ZebDunmereExpress", 32, 400, 2},
    {"ZebHalcot", 32, 400, 2},          {"ZebOttery", 27, 348, 2},        {"ZebWBMS", 34, 156, 10, 96},
    {"ZebTarn2", 11, 170, {}, 42},      {"ZebTarn2ZL", 11, 170, {}, 42},  {"ZebTarn3", 35, 68, {}, 54},
    {"ZebTarnT1S", 43, 160, {}, 4},     {"ZebTarrow", 44, 86, {}, 66},    {"Pellmark4_4", 6, 342, 2, 104},
    {"Pellmark4_2EL", 6, 342, 2, 104},  {"Pellmark4_2", 7, 148, 2, 68},   {"Pellmark4_1", 7, 148, 2, 68},
    {"Pellmark4_IND", 16, 228, 0, 190}, {"DaxMossel", 33, 370, 2},        {"Ambrel", 8, 64, 4, 44},
};

class EveryModelsSettings : public Settings, public testing::WithParamInterface<ModelCase> {
protected:
    void CheckBlockComesBackUnchanged(const ModelCase& model) {
        Bytes pattern(model.size);
        for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = i % 251;
        SetBlock(pattern);

        DaxDeviceSettings settings{};
        ASSERT_EQ(vyrdaxGetDeviceSettingsType(handle, 0, &settings.type), 1);
        EXPECT_EQ(settings.type, model.type);
        ASSERT_EQ(vyrdaxGetDeviceSettings(handle, &settings, -1, 0), 1);

        SetBlock(Bytes(model.size));
        EXPECT_EQ(vyrdaxSetDeviceSettings(handle, &settings, -1, 0, 0), 1);
        EXPECT_EQ(InUse(), pattern);
    }

    // No network's rate disturbs another's: each changes bytes of its own, and all read back at the end.
    void CheckEveryRate(const ModelCase& model) {
        std::map<NetworkId, uint32_t> rates;
        std::set<size_t> taken;
        for (const uint32_t index : Device().Port().GetSupportedNetworks()) {
            const NetworkDefinition& network = *DeviceIndexToNetworkId(index);
            const Bytes before = InUse();
            const uint32_t rate = IsCan(network.type) ? 100'000 : 9'600 + index;
            if (!vyrdaxSetBitRate(handle, rate, network.id)) {
                EXPECT_FALSE(model.can1 && network.type == NetworkType::Can) << network.name;
                EXPECT_EQ(InUse(), before) << network.name;
                EXPECT_EQ(GetBaudRate(Driver(), network.id), std::nullopt) << network.name;
                continue;
            }
            rates[network.id] = rate;
            for (const auto& [offset, value] : ChangedBytes(before, InUse()))
                EXPECT_TRUE(taken.insert(offset).second) << network.name;
        }
        for (const auto& [network, rate] : rates) EXPECT_EQ(GetBaudRate(Driver(), network), rate) << network;
    }
};

TEST_P(EveryModelsSettings, ReadChangeAndWriteBack) {
    const ModelCase& model = GetParam();
    Attach(model.model);
    ASSERT_NE(handle, 0u);
    const Bytes factory = InUse();
    ASSERT_EQ(factory.size(), model.size);

    Changes expected;
    if (model.can1) {
        EXPECT_EQ(GetBaudRate(Driver(), DAX_NETWORK_HS_CAN), 500'000u);
        EXPECT_EQ(vyrdaxSetBitRate(handle, 250'000, DAX_NETWORK_HS_CAN), 1);
        EXPECT_EQ(GetBaudRate(Driver(), DAX_NETWORK_HS_CAN), 250'000u);
        expected[*model.can1 + 2] = DAX_CAN_RATE_250000;
    }
    EXPECT_EQ(Set("network_enabled_on_boot=1"), model.on_boot.has_value());
    EXPECT_EQ(Get("network_enabled_on_boot"), model.on_boot ? "1" : "ERROR");
    if (model.on_boot) expected[*model.on_boot] = 1;
    EXPECT_EQ(ChangedBytes(factory, InUse()), expected);
    EXPECT_EQ(Stored(), factory);

    CheckEveryRate(model);
    CheckBlockComesBackUnchanged(model);
}

INSTANTIATE_TEST_SUITE_P(All, EveryModelsSettings, testing::ValuesIn(kModelCases),
                         [](const auto& model) { return model.param.model; });

TEST_F(Settings, OnlySavedChangesOutlastARestartAndDefaultsComeBack) {
    Attach();
    const Bytes factory = InUse();
    EXPECT_EQ(vyrdaxSetBitRateEx(handle, 4'000'000, DAX_NETWORK_HS_CAN,
                                 DAX_BIT_RATE_DATA_PHASE | DAX_BIT_RATE_SAVE),
              1);
    EXPECT_EQ(ChangedBytes(factory, Stored()), (Changes{{49, 13}}));
    EXPECT_EQ(Set("perf_en=1", 1), 1);
    EXPECT_EQ(Set("pwr_man_enable=1", 2), 1);
    EXPECT_EQ(vyrdaxSetFDBitRate(handle, 5'000'000, DAX_NETWORK_HS_CAN), 1);
    EXPECT_EQ(GetFDBaudRate(Driver(), DAX_NETWORK_HS_CAN), 5'000'000u);
    Device().Get<sim::SettingsStore>()->OnRestart();
    EXPECT_EQ(Get("perf_en,pwr_man_enable,canfd1/FDBaudrate"), "1,0,13");

    EXPECT_EQ(vyrdaxLoadDefaultSettings(handle), 1);
    EXPECT_EQ(Stored(), factory);
    Refuse(Command::StoreSettings);
    EXPECT_EQ(vyrdaxLoadDefaultSettings(handle), 0);
    Refuse(Command::LoadDefaultSettings);
    EXPECT_EQ(vyrdaxLoadDefaultSettings(handle), 0);
    EXPECT_THAT(QueuedErrors(handle), ElementsAre(Error::SaveBitRateFailed, Error::SetBitRateFailed));
}

TEST_F(Settings, NothingIsSentForBadInputOrForNoChange) {
    Attach("Mendo2");
    EXPECT_EQ(vyrdaxSetBitRate(handle, 500'000, DAX_NETWORK_HS_CAN), 1);
    EXPECT_EQ(vyrdaxSetBitRate(handle, 33'333, DAX_NETWORK_SW_CAN), 1);  // which the model lacks
    EXPECT_TRUE(SetNetworkBitRate(Driver(), DAX_NETWORK_HS_CAN, 83'333, true));
    EXPECT_EQ(vyrdaxSetBitRate(handle, 15'000, DAX_NETWORK_HS_CAN), 0);
    EXPECT_EQ(LastError(handle), Error::InvalidBitRate);

    EXPECT_EQ(Set("perf_en=1,nonsense=1"), 0);
    EXPECT_EQ(error_index, 1);
    EXPECT_EQ(Set("perf_en=1,pwr_man_enable=1,ain_threshold=101"), 0);
    EXPECT_EQ(error_index, 2);
    EXPECT_EQ(Set("perf_en=1" + std::string(1024, ' '), 1), -1);
    EXPECT_FALSE(SetMiscIOReportPeriod(Driver(), 1e12));
    EXPECT_EQ(vyrdaxSetCANParameters(handle, DAX_NETWORK_HS_CAN, 0, 1, 1, 1, 1), 0);
    EXPECT_EQ(vyrdaxSetCANParameters(handle, DAX_NETWORK_LIN, 1, 1, 1, 1, 1), 0);

    const size_t reads = Count(Command::ReadSettings) + Count(Command::ReadSettingsExtended);
    for (const uint32_t type : {0, 3, 9, 46}) {
        DaxDeviceSettings settings{.type = type};
        EXPECT_EQ(vyrdaxGetDeviceSettings(handle, &settings, -1, 0) |
                      vyrdaxSetDeviceSettings(handle, &settings, -1, 1, 0),
                  0);
    }
    EXPECT_EQ(Count(Command::ReadSettings) + Count(Command::ReadSettingsExtended), reads);
    EXPECT_EQ(Count(Command::WriteSettings), 0u);
}

// A Tovel lists no networks; its settings tell which ones it has. Nothing reaches them by name.
TEST_F(Settings, ATovelHasTheNetworksOfItsSettingsAndNoNames) {
    Attach("Tovel");
    EXPECT_EQ(Get("can1/Mode,perf_en"), "ERROR,ERROR");
    EXPECT_EQ(Set("perf_en=1"), 0);
    EXPECT_EQ(error_index, 0);
    EXPECT_EQ(vyrdaxSetCANParameters(handle, DAX_NETWORK_HS_CAN, 10, 6, 4, 9, 2) |
                  vyrdaxSetCANParametersPhilipsSJA1000(handle, DAX_NETWORK_HS_CAN, 16'000'000, 0x01, 0x1C),
              0);
    const Bytes factory = InUse();
    for (const NetworkId network :
         {DAX_NETWORK_LIN16, DAX_NETWORK_DW_CAN_16, DAX_NETWORK_FLEXRAY2B, DAX_NETWORK_FLEXRAY}) {
        EXPECT_EQ(vyrdaxSetBitRate(handle, 500'000, network), 1) << network;
        EXPECT_EQ(LastError(handle), std::nullopt) << network;
    }
    EXPECT_EQ(InUse(), factory);
    EXPECT_EQ(Count(Command::WriteSettings), 0u);

    EXPECT_EQ(vyrdaxSetBitRate(handle, 15'000, DAX_NETWORK_HS_CAN), 0);
    EXPECT_EQ(LastError(handle), Error::InvalidBitRate);
    EXPECT_EQ(vyrdaxSetBitRate(handle, 250'000, DAX_NETWORK_HS_CAN), 1);
    EXPECT_EQ(GetBaudRate(Driver(), DAX_NETWORK_HS_CAN), 250'000u);
}

TEST_F(Settings, OperationsWrittenAsNamesFailWhereNoNameReachesTheSettings) {
    Attach("ZebDunmere");
    EXPECT_EQ(vyrdaxSetCANParameters(handle, DAX_NETWORK_HS_CAN, 10, 6, 4, 9, 2), 0);
    EXPECT_FALSE(SetMiscIOReportPeriod(Driver(), 100));
    EXPECT_EQ(Set("perf_en=1"), 0);
    EXPECT_EQ(error_index, 0);
    EXPECT_EQ(Count(Command::WriteSettings), 0u);
}

TEST_F(Settings, ABlockThatIsTooLongOrTooShortForTheEditIsAFailedRead) {
    Attach();
    for (const size_t size : {2401, 58}) {
        SetBlock(Bytes(size));
        EXPECT_EQ(vyrdaxSetBitRate(handle, 20'000, DAX_NETWORK_MS_CAN), 0);
        EXPECT_EQ(LastError(handle), Error::ConfigurationReadFailed);
        EXPECT_EQ(Set("can2/Mode=0"), -1);
        EXPECT_EQ(Get("perf_en"), size == 58 ? "0" : "failed");
    }
    EXPECT_EQ(Count(Command::WriteSettings), 0u);

    EXPECT_EQ(vyrdaxSetBitRate(handle, 500'000, DAX_NETWORK_HS_CAN), 1);
    EXPECT_EQ(ChangedBytes(Bytes(58), InUse()), (Changes{{38, 8}}));
}

TEST_F(Settings, FailuresOfTheDeviceAreReported) {
    Attach("Ambrel");
    Refuse(Command::WriteSettings);
    EXPECT_EQ(vyrdaxSetBitRate(handle, 250'000, DAX_NETWORK_HS_CAN), 0);
    EXPECT_EQ(LastError(handle), Error::ConfigurationSendFailed);
    EXPECT_EQ(Set("perf_en=1"), -1);

    Refuse(Command::ReadSettings);
    Refuse(Command::ReadSettingsExtended);
    DaxDeviceSettings settings{.type = DAX_SETTINGS_AMBREL};
    settings.ambrel.perf_en = 1;
    EXPECT_EQ(vyrdaxGetDeviceSettings(handle, &settings, -1, 0), 0);
    EXPECT_TRUE(settings.ambrel.perf_en == 0);

    vyrdaxClosePort(handle, nullptr);
    EXPECT_EQ(vyrdaxSetDeviceSettings(handle, &settings, -1, 0, 0), 0);
    EXPECT_EQ(LastError(handle), Error::DeviceNotResponding);
    EXPECT_EQ(Set("perf_en=1"), -1);
}

TEST_F(Settings, NoMoreMovesThanBothTheHostAndTheStructureHold) {
    Attach("Pellmark4_2");
    SetBlock(Bytes(148, 1));
    for (const auto& [size, moved] : {std::pair(32, 32), {200, 148}, {-1, 148}}) {
        Bytes buffer(200);
        EXPECT_EQ(vyrdaxGetPelk412Settings(handle, reinterpret_cast<Pelk412Settings*>(buffer.data()), size),
                  1);
        EXPECT_EQ(std::ranges::count(buffer, 1), moved);
    }
    const Pelk412Settings zeros{};
    EXPECT_EQ(vyrdaxSetPelk412Settings(handle, &zeros, 32, 5), 1);
    EXPECT_EQ(ChangedBytes(Bytes(148, 1), Stored()).size(), 32u);

    std::string values = "xxxxx";
    EXPECT_EQ(vyrdaxGetDeviceParameters(handle, "can1/Mode,can1/BRP", values.data(), 2), -1);
    // A success is 1 however many fields there are.
    EXPECT_EQ(vyrdaxGetDeviceParameters(handle, "can1/Mode,can1/BRP", values.data(), 3), 1);
    EXPECT_EQ(values, "0,0xx");
    EXPECT_EQ(vyrdaxGetDeviceParameters(handle, " , ", values.data(), 3), 0);
}

TEST_F(Settings, AConfigurationComesWholeOrNotAtAll) {
    Attach();
    Bytes block(DAX_MAX_CONFIGURATION_SIZE, 0xAA);
    int32_t length = 0;
    EXPECT_EQ(vyrdaxGetConfiguration(handle, block.data(), &length), 0);
    EXPECT_EQ(block, Bytes(DAX_MAX_CONFIGURATION_SIZE, 0xAA));

    length = DAX_MAX_CONFIGURATION_SIZE;
    ASSERT_EQ(vyrdaxGetConfiguration(handle, block.data(), &length), 1);
    block.resize(length);
    EXPECT_EQ(block, InUse());
    block.back() = 7;
    EXPECT_EQ(vyrdaxSendConfiguration(handle, block.data(), length), 1);
    EXPECT_EQ(Stored(), block);
}

TEST_F(Settings, CanTimingAndOptionsReachTheNetworksRecord) {
    Attach("Pellmark4_4");
    EXPECT_EQ(vyrdaxSetCANParameters(handle, DAX_NETWORK_HS_CAN2, 10, 6, 4, 9, 2), 1);
    EXPECT_EQ(Get("can2/SetBaudrate,can2/BRP,can2/TqSeg1,can2/TqSeg2,can2/TqProp,can2/TqSync"),
              "1,9,6,4,9,2");
    EXPECT_EQ(GetBaudRate(Driver(), DAX_NETWORK_HS_CAN2), 400'000u);
    EXPECT_EQ(vyrdaxSetCANParametersPhilipsSJA1000(handle, DAX_NETWORK_HS_CAN3, 16'000'000, 0x03, 0x1C), 1);
    EXPECT_EQ(GetBaudRate(Driver(), DAX_NETWORK_HS_CAN3), 125'000u);
    EXPECT_EQ(vyrdaxGetCANControllerClockFrequency(handle, DAX_NETWORK_HS_CAN), 80'000'000);

    const Bytes before = InUse();
    EXPECT_TRUE(SetCANFDFormat(Driver(), DAX_NETWORK_HS_CAN, 1) &&
                SetCANFDTermination(Driver(), DAX_NETWORK_HS_CAN, true));
    EXPECT_EQ(ChangedBytes(before, InUse()), (Changes{{14, 1}, {23, 1}}));
    EXPECT_EQ(GetCANFDFormat(Driver(), DAX_NETWORK_HS_CAN), 1);
    EXPECT_EQ(GetCANFDTermination(Driver(), DAX_NETWORK_HS_CAN), true);
    EXPECT_EQ(GetCANFDTermination(Driver(), DAX_NETWORK_LIN), std::nullopt);
}

TEST_F(Settings, ASlotOfAModelWithoutSlotsAndTheClockOfAClosedDevice) {
    Attach();
    Bytes block(DAX_MAX_CONFIGURATION_SIZE);
    int32_t length = DAX_MAX_CONFIGURATION_SIZE;
    EXPECT_EQ(vyrdaxSetActiveZolvChannel(handle, DAX_CHANNEL_SLOT_A), 1);
    EXPECT_EQ(vyrdaxGetConfiguration(handle, block.data(), &length), 0);
    EXPECT_EQ(vyrdaxSetActiveZolvChannel(handle, DAX_CHANNEL_MAIN), 1);
    EXPECT_EQ(vyrdaxGetConfiguration(handle, block.data(), &length), 1);

    vyrdaxClosePort(handle, nullptr);
    EXPECT_EQ(vyrdaxGetCANControllerClockFrequency(handle, DAX_NETWORK_HS_CAN), 80'000'000);
}

TEST_F(Settings, OperationsOfTheDriverAlone) {
    Attach("Talmo2");
    EXPECT_TRUE(SetMiscIOReportPeriod(Driver(), 100.9));
    EXPECT_EQ(Get("misc_io_on_report_events,misc_io_report_period"), "1,100");
    EXPECT_TRUE(SetMiscIOReportPeriod(Driver(), 0));
    EXPECT_EQ(Stored(), InUse());
    EXPECT_TRUE(SetNetworkBitRate(Driver(), DAX_NETWORK_SW_CAN, 33'333, true));
    EXPECT_EQ(Get("misc_io_on_report_events,misc_io_report_period,swcan1/high_speed_auto_switch"), "0,1,2");
}

TEST_F(Settings, AnExpansionModuleHasABlockOfItsOwn) {
    simulation.Add({.model = "Quarrin", .link = "", .channels = 3})
        .Get<sim::Versions>()
        ->Set(chip::kZolvSlot1Mchip, 0x0414);
    // The device service carries only the main unit.
    auto driver = std::make_unique<cvyrDravik>(std::make_unique<MemoryTransport>(Device()));
    ASSERT_TRUE(driver->OpenDevice());
    handle = RegisterDaxObject(std::make_unique<CDaxBaseOvercvyrDravik>(std::move(driver)));

    uint32_t type = 0;
    EXPECT_EQ(vyrdaxGetDeviceSettingsType(handle, DAX_CHANNEL_SLOT_B, &type), 0);
    EXPECT_EQ(vyrdaxGetDeviceSettingsType(handle, DAX_CHANNEL_SLOT_A, &type), 1);
    EXPECT_EQ(type, DAX_SETTINGS_LORRIT);

    const Bytes factory = InUse();
    EXPECT_EQ(vyrdaxSetBitRate(handle, 250'000, 101), 1);
    EXPECT_EQ(vyrdaxSetBitRate(handle, 125'000, 4608 + DAX_NETWORK_MS_CAN), 1);
    EXPECT_EQ(ChangedBytes(factory, InUse(DAX_CHANNEL_SLOT_A)), (Changes{{4, 7}, {26, 6}}));
    EXPECT_EQ(InUse(), factory);

    SLorritSettings settings{};
    EXPECT_EQ(vyrdaxSetActiveZolvChannel(handle, DAX_CHANNEL_SLOT_A), 1);
    EXPECT_EQ(vyrdaxGetTalmo2Settings(handle, &settings, sizeof settings), 1);
    EXPECT_EQ(settings.can1.Baudrate, DAX_CAN_RATE_250000);

    uint32_t channel = 9;
    EXPECT_EQ(vyrdaxSetActiveZolvChannel(handle, 3), 0);
    EXPECT_EQ(vyrdaxGetActiveZolvChannel(handle, &channel), 1);
    EXPECT_EQ(channel, DAX_CHANNEL_MAIN);
}

TEST_F(Settings, FunctionsThatAreNotExported) {
    Attach("Pellmark4_IND");
    Pelk4IndSettings settings{};
    EXPECT_EQ(vyrdaxGetPelk4IndSettings(handle, &settings, -1), 1);
    EXPECT_EQ(settings.can2.Baudrate, DAX_CAN_RATE_500000);

    DaxHandle variable = handle;
    EXPECT_EQ(OpenWithoutFactory(&variable), 0);
    EXPECT_EQ(variable | vyrdaxValidateHObject(handle), 0u);
}

TEST_F(Settings, NetworkIdsOfExpansionModules) {
    for (const auto& [plain, slot, derived] :
         {std::tuple(42u, 1, 118u), {42, 2, 218}, {300, 1, 4908}, {151, 3, 151}}) {
        uint64_t id = uint64_t{1} << 32 | plain;
        EXPECT_TRUE(vyrdaxGetNetidforSlaveZolvs(&id, slot) && id == derived) << id;
        EXPECT_TRUE(vyrdaxGetZolvSimpleNetid(&id) && id == plain) << id;
    }
}

TEST_F(Settings, ChangesFromTwoThreadsAreBothKept) {
    Attach();
    for (int round = 1; round <= 20; ++round) {
        const uint32_t rate = 9'600 + round;
        std::thread other([&] { EXPECT_EQ(vyrdaxSetBitRate(handle, rate, DAX_NETWORK_LIN), 1); });
        EXPECT_EQ(Set("misc_io_report_period=" + std::to_string(round)), 1);
        other.join();
        ASSERT_EQ(Get("lin1/Baudrate,misc_io_report_period"),
                  std::to_string(rate) + "," + std::to_string(round));
    }
}

}  // namespace
}  // namespace vyrdax::test
