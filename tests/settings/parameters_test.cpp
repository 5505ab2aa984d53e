// Settings by name. The offsets here are written out, since they are the devices' and must not move.
#include <gmock/gmock.h>

#include "settings/device_parameter_table.h"
#include "settings/parameters.h"
#include "tests/support/changed_bytes.h"

namespace vyrdax::test {
namespace {

using enum DeviceType;
using enum ParameterResult;

constexpr uint8_t kFill = 0xAA;

struct Block {
    explicit Block(DeviceType type, size_t size = 2400, BoardKind board = BoardKind::Talmo)
        : bytes(size, kFill), table(type, board) {
        table.SetSettingsBlock(bytes);
    }

    ParameterResult Set(std::string_view items) { return table.SetParameters(items, error_index); }
    std::string Get(std::string_view names) const { return table.GetParameters(names).text; }
    Changes Changed() const { return ChangedBytes(Bytes(bytes.size(), kFill), bytes); }

    Bytes bytes;
    DeviceParameterTable table;
    int32_t error_index = -1;
};

TEST(Parameters, AWriteChangesItsOwnBytesAndReadsBack) {
    const struct {
        DeviceType type;
        std::string path, value;
        Changes changes;
        std::string read;
    } cases[] = {
        {Talmo2, "can1/BAUDRATE", "10", {{4, 10}}, "10"},
        {Talmo2, "can1/Mode", "7", {{2, 7}}, "7"},
        {Talmo2, "swcan1/Mode", "2", {{178, 2}}, "2"},
        {Talmo2, "swcan2/high_speed_auto_switch", "3", {{204, 3}, {205, 0}}, "3"},
        {Talmo2, "can1/innerFrameDelay25us", "5", {{13, 0xA5}}, "5"},
        {Talmo2, "can1/BRP", "70000", {{10, 0x70}, {11, 0x11}}, "4464"},
        {Talmo2, "can1/TqSeg1", "\t+12ms", {{6, 12}}, "12"},
        {Talmo2, "canfd8/FDBaudrate", "16", {{169, 16}}, "16"},
        {Talmo2, "lin6/MasterSlaveIntervalBits", "31", {{879, 15}}, "15"},
        {Talmo2,
         "lin1/Baudrate",
         "4294967295",
         {{234, 255}, {235, 255}, {236, 255}, {237, 255}},
         "4294967295"},
        {Talmo2, "iso9141_kwp_settings_1/INIT_STEPS//2/K/x", "1", {{332, 1}, {333, 0}}, "1"},
        {Talmo2, "iso9141_kwp_settings_4/init_step_count", "16", {{762, 16}}, "16"},
        {Talmo2, "iso15765_separation_time_offset", "-1563", {{306, 0xE5}, {307, 0xF9}}, "63973"},
        {Talmo2, "pwm_man_timeout", "70000", {{298, 0x70}, {299, 0x11}, {300, 1}, {301, 0}}, "70000"},
        {Talmo2, "selectable_network", "abc", {{790, 0}, {791, 0}}, "0"},
        {Talmo2,
         "text_api/NETWORK_enables",
         "-2",
         {{816, 254}, {817, 255}, {818, 255}, {819, 255}},
         "4294967294"},
        {Talmo2, "text_api", "5", {}, "ERROR"},
        {Talmo3, "iso15765_separation_time_offset", "-5", {{8, 0xFB}, {9, 0xFF}}, "-5"},
        {Talmo3, "iso_msg_termination_6", "1", {{1450, 1}, {1451, 0}}, "1"},
        {Talmo3FlexRay, "network_enables_8/anything", "258", {{1108, 2}, {1109, 1}}, "258"},
        {Talmo3T1sLin, "lin10/Mode", "3", {{1099, 3}}, "3"},
        {Mendo2, "misc_io_on_report_events", "65537", {{4, 1}, {5, 0}}, "1"},
        {DravikConnect, "ain_threshold", "100", {{568, 100}, {569, 0}}, "100"},
        {ZebOrla, "selectable_network", "2", {{584, 2}, {585, 0}}, "2"},
        {ZebOrla2, "text_api/network_enables", "5", {{348, 5}, {349, 0}, {350, 0}, {351, 0}}, "ERROR"},
        {ZebVenn2, "iso9141_kwp_settings_1/p2_500us", "9", {{244, 9}, {245, 0}}, "ERROR"},
        {ZebBrunnel, "network_enables_6", "0", {{704, 0}, {705, 0}}, "0"},
        {ZebBrunnel2, "lin16/brgh", "1", {{2136, 1}}, "1"},
        {ZebFaywick2, "lin1/Mode", "1", {{465, 1}}, "1"},
        {ZebFaywick3, "can2/Mode", "1", {}, "ERROR"},
        {ZebA2B, "network_enables_8", "3", {{338, 3}, {339, 0}}, "3"},
        {ZebWBMS, "can3/Mode", "1", {{32, 1}}, "1"},
        {ZebTarn2, "text_api/network_enables", "1", {{70, 1}, {71, 0}, {72, 0}, {73, 0}}, ""},
        {ZebTarn3, "network_enables_5", "65535", {{60, 255}, {61, 255}}, "65535"},
        {ZebTarnT1S, "network_enables", "1", {}, "ERROR"},
        {ZebTarrow, "network_enables_4", "4", {{74, 4}, {75, 0}}, "4"},
        {Pellmark4_2EL, "can3/Mode", "1", {{46, 1}}, "1"},
        {Pellmark4_1,
         "network_enables",
         "1",
         {{46, 1}, {47, 0}, {48, 0}, {49, 0}, {50, 0}, {51, 0}, {52, 0}, {53, 0}},
         "1"},
        {Pellmark4_IND, "perf_en", "1", {{186, 1}, {187, 0}}, "1"},
        {Ambrel, "lsftcan1/Mode", "3", {{30, 3}}, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Block block(c.type);
        EXPECT_EQ(block.Set(c.path + "=" + c.value), Applied);
        EXPECT_EQ(block.Changed(), c.changes);
        EXPECT_EQ(block.Get(c.path), c.read);
    }
}

TEST(Parameters, ARefusedItemChangesNothing) {
    const std::vector<std::pair<DeviceType, std::vector<std::string>>> cases = {
        {Talmo2,
         {"nonsense=1", "CAN1/Mode=1", "can9/Mode=1", "can1=1", "canfd1/Mode=1", "perf_en",
          "perf_en=", "cgi_baud=1", "/can1/Baudrate=6", "/perf_en=1"}},
        {Talmo2,
         {"perf_en=00", "perf_en=-0", "perf_en=abc", "can1/BRP=0x10", "perf_en=4294967297",
          "can1/BRP=2147483648", "lin1/Baudrate=4294967296", "lin1/Baudrate=-2147483649",
          "selectable_network=4294967297"}},
        {Talmo2,
         {"can1/Mode=2", "can1/Baudrate=11", "canfd1/FDBaudrate=17", "canfd1/FDBaudrate=-1",
          "can1/innerFrameDelay25us=-1", "can1/innerFrameDelay25us=16", "network_enables=65536",
          "pwm_man_timeout=-1", "ain_threshold=101", "iso_parity_1=3", "iso15765_separation_time_offset=1564",
          "selectable_network=4"}},
        {Talmo2,
         {"iso9141_kwp_settings_1/Baudrate=0", "iso9141_kwp_settings_1/init_step_count=17",
          "iso9141_kwp_settings_1/init_steps/3=1", "iso9141_kwp_settings_1/init_steps/16/k=1",
          "iso9141_kwp_settings_1/init_steps/-1/k=1", "iso9141_kwp_settings_1/init_steps/x/k=1"}},
        {Talmo2, {"perf_en/" + std::string(90, 'x') + "=1"}},
        {Talmo3, {"selectable_network=0", "ain_sample_period=1"}},
        {ZebOrla, {"selectable_network=1", "selectable_network=3"}},
        {ZebVenn2, {"misc_io_report_period=1", "ain_threshold=1", "selectable_network=0"}},
        {ZebA2B, {"text_api=1"}},
        {ZebFaywick2, {"nonsense=1", "can1/Nothing=1"}},
        {ZebTarn2, {"network_enables_4=7"}},
        {ZebDunmere, {"can1/Mode=1"}},
        {Quarrin, {"can1/Mode=1"}},
        {DaxECU12, {"perf_en=1"}},
    };
    for (const auto& [type, items] : cases) {
        for (const std::string& item : items) {
            Block block(type);
            EXPECT_EQ(block.Set(item), Refused) << item;
            EXPECT_EQ(block.error_index, 0) << item;
            EXPECT_EQ(block.Changed(), Changes{}) << item;
        }
    }
}

// A host reads a value, changes something else and writes back what it read, whichever reading it is.
TEST(Parameters, TheSeparationTimeOffsetWritesBackAsItReads) {
    const std::string name = "iso15765_separation_time_offset";
    for (const DeviceType type :
         {Talmo2, ZebOrla, ZebOrla2, ZebVenn2, ZebBrunnel, Talmo3, ZebBrunnel2, Mendo2}) {
        const bool reads_unsigned = type != Talmo3 && type != ZebBrunnel2 && type != Mendo2;
        for (const int value : {-1563, -1, 0, 1563}) {
            SCOPED_TRACE(testing::Message() << static_cast<uint32_t>(type) << " " << value);
            Block block(type);
            ASSERT_EQ(block.Set(name + "=" + std::to_string(value)), Applied);
            const Bytes stored = block.bytes;
            const std::string read = block.Get(name);
            EXPECT_EQ(read, std::to_string(reads_unsigned && value < 0 ? value + 65536 : value));
            EXPECT_EQ(block.Set(name + "=" + read), Applied);
            EXPECT_EQ(block.bytes, stored);
        }
        // Only the numbers of -1563 to -1 stand for them.
        for (const int refused : {1564, 63972, reads_unsigned ? 65536 : 63973}) {
            Block block(type);
            EXPECT_EQ(block.Set(name + "=" + std::to_string(refused)), Refused) << refused;
            EXPECT_EQ(block.Changed(), Changes{});
        }
    }
}

TEST(Parameters, AListStopsAtItsFirstRefusal) {
    Block block(Talmo2);
    EXPECT_EQ(block.Set(",can1 / Baudrate = 3,,can1/Mode=2,can2/Baudrate=4"), Refused);
    EXPECT_EQ(block.error_index, 1);
    EXPECT_EQ(block.Changed(), (Changes{{4, 3}}));
}

TEST(Parameters, EveryNameGetsOneField) {
    EXPECT_EQ(std::size(kParameters), 109u);
    EXPECT_EQ(Block(Talmo2).Get("nonsense,/can1/Baudrate,//can1/Baudrate,can1,can1/Nothing, perf_en,"),
              "ERROR,170,ERROR,ERROR,ERROR,43690");
    EXPECT_EQ(Block(ZebTarn2).Get("can1/Baudrate,perf_en,nonsense"), ",43690,ERROR");
    EXPECT_EQ(Block(ZebVenn2).Get("misc_io_report_period,selectable_network"), "43690,ERROR");
    EXPECT_EQ(Block(DaxMossel).Get("can1/Mode"), "ERROR");
    EXPECT_EQ(Block(Tovel).Get("can1/Mode"), "ERROR");
    EXPECT_EQ(Block(Tovel, 936, BoardKind::Lorrit).Get("can1/Mode"), "170");
}

TEST(Parameters, LimitsOfTheText) {
    Block block(Talmo2);
    EXPECT_EQ(block.table.GetParameters(" , ").count, 0);
    EXPECT_EQ(block.Set(" , "), Applied);

    std::string longest = "perf_en/=1";
    longest.resize(1024, ' ');
    EXPECT_EQ(block.Set(longest + " "), Failed);
    EXPECT_EQ(block.table.GetParameters(longest + " ").count, 0);
    EXPECT_EQ(block.Set(longest), Applied);
    EXPECT_EQ(block.Get(longest), "1");

    const std::string name = "perf_en/" + std::string(91, 'x');
    EXPECT_EQ(block.Get(name + "," + name + "x,perf_en"), "1");
}

TEST(Parameters, AShortBlockTakesOnlyWhatItHolds) {
    Block block(Talmo2, 11);
    EXPECT_EQ(block.Set("can1/TqSync=1"), Applied);
    EXPECT_EQ(block.Set("can1/BRP=0"), Failed);
    EXPECT_EQ(block.Changed(), (Changes{{9, 1}}));
    EXPECT_EQ(block.Get("lin1/Baudrate"), "0");
    EXPECT_EQ(Block(Talmo2, 0).Set(""), Failed);
}

}  // namespace
}  // namespace vyrdax::test
