// Bit rates inside a settings block, and the conversions behind them.
#include "settings/bit_rates.h"

#include <gmock/gmock.h>

#include "settings/can_timing.h"
#include "settings/uart_timing.h"
#include "tests/support/changed_bytes.h"

namespace vyrdax::test {
namespace {

using enum DeviceType;
using enum BitPhase;

// Both results are dereferenced, so the type and board must have a layout. The 0xAA fill makes a
// field that is set to 0 show up as a change.
DeviceSettings Filled(DeviceType type, uint8_t fill = 0xAA, BoardKind board = BoardKind::Talmo) {
    return *CreateDeviceSettings(type, Bytes(GetSettingsLayout(type, board)->size, fill), board);
}

TEST(BitRates, AChangeTouchesItsOwnFieldsAndReadsBack) {
    const struct {
        DeviceType type;
        NetworkId network;
        uint32_t rate;
        BitPhase phase;
        // Offsets in the whole block with their new values. Talmo2's can1 starts at 2, so offsets
        // 3 and 4 are its second and third bytes. On network 9 the rate 10,400 is 0x28A0, stored
        // low byte first, and the 0x0FC6 after it is 4038, which is 42,000,000 / 10,400 without
        // the fraction. An empty list means that the rate is accepted with nothing to write.
        Changes changes;
    } cases[] = {
        {Talmo2, 1, 500'000, Nominal, {{3, 0}, {4, 8}}},
        {Talmo2, 1, 10'000'000, Data, {{3, 0}, {15, 17}}},
        {Talmo2, 99, 125'000, Nominal, {{223, 0}, {224, 6}}},
        {Talmo2, 68, 83'333, Nominal, {{195, 0}, {196, 4}}},
        {Talmo2,
         9,
         10'400,
         Nominal,
         {{310, 0xA0}, {311, 0x28}, {312, 0}, {313, 0}, {314, 0xC6}, {315, 0x0F}, {316, 0}, {317, 0}}},
        {Talmo2, 8, 10'400, Nominal, {}},
        {Talmo3,
         16,
         10'400,
         Nominal,
         {{212, 0xA0}, {213, 0x28}, {214, 0}, {215, 0}, {216, 0xC0}, {217, 3}, {218, 1}}},
        {Talmo3, 541, 666'667, Nominal, {{823, 0}, {824, 11}}},
        {Pellmark4_4, 42, 20'000, Nominal, {{25, 0}, {26, 0}}},
        {ZebWBMS, 42, 2'000'000, Data, {{33, 0}, {45, 12}}},
        {ZebHalcot, 42, 250'000, Nominal, {{25, 0}, {26, 7}}},
        {DaxMossel, 61, 250'000, Nominal, {{69, 0}, {70, 7}}},
        {Quarrin, 62, 250'000, Nominal, {{757, 0}, {758, 7}}},
        {Quarrin, 53, 625'000, Nominal, {{116, 0x71}, {117, 2}}},
        {Quarrin, 53, 115'200, Nominal, {{116, 115}, {117, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "network " << c.network << " at " << c.rate);
        DeviceSettings settings = Filled(c.type);
        EXPECT_EQ(ChangeBitRate(settings, c.network, c.rate, c.phase), std::nullopt);
        EXPECT_EQ(ChangedBytes(Filled(c.type).GetStructure(), settings.GetStructure()), c.changes);
        // Quarrin's network 53 stores 115 for 115,200, so reading back must give the full rate and
        // not 115 times 1,000.
        EXPECT_EQ(GetBitRateInUse(settings, c.network, c.phase), c.rate);
    }
}

TEST(BitRates, AFailureChangesNothing) {
    const struct {
        DeviceType type;
        NetworkId network;
        uint32_t rate;
        BitPhase phase;
        // A rate can fail because its divisor is too large: for 38 on Talmo3, 40,000,000 / (16 *
        // 38) - 1 is 65,788, more than two bytes hold. A network can fail although the structure
        // has the field, as Ambrel's swcan1 is filed under no network.
        Error error;
    } cases[] = {
        {Talmo2, 1, 15'000, Nominal, Error::InvalidBitRate},
        {Talmo2, 3, 15'000, Nominal, Error::InvalidBitRate},
        {Talmo2, 16, 640, Nominal, Error::InvalidBitRate},
        {Talmo3, 16, 38, Nominal, Error::InvalidBitRate},
        {Quarrin, 1, 2'000'000, Data, Error::InvalidBitRate},
        {Talmo2, 4, 2'000'000, Data, Error::InvalidNetworkId},
        {Talmo2, 8, 41'600, Nominal, Error::InvalidNetworkId},
        {Talmo2, 53, 625'000, Nominal, Error::InvalidNetworkId},
        {Talmo2, 84, 19'200, Nominal, Error::InvalidNetworkId},
        {Talmo2, 93, 19'200, Nominal, Error::InvalidNetworkId},
        {ZebOrla, 9, 10'400, Nominal, Error::InvalidNetworkId},
        {Pellmark4_2EL, 44, 500'000, Nominal, Error::InvalidNetworkId},
        {Ambrel, 3, 33'333, Nominal, Error::InvalidNetworkId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "network " << c.network << " at " << c.rate);
        DeviceSettings settings = Filled(c.type);
        EXPECT_EQ(ChangeBitRate(settings, c.network, c.rate, c.phase), c.error);
        EXPECT_EQ(settings.GetStructure(), Filled(c.type).GetStructure());
    }
}

TEST(BitRates, TimeQuantaCountOnTheClockThatTheBlockSelects) {
    DeviceSettings settings = Filled(Talmo2, 0);
    // BRP counts from 0 and the sync quantum is 1 whatever TqSync says: 40,000,000 / (6 * (1 + 10
    // + 5 + 4)) is 333,333.
    CAN_SETTINGS can{
        .SetBaudrate = 1, .TqSeg1 = 5, .TqSeg2 = 4, .TqProp = 10, .TqSync = 9, .BRP = 5, .auto_baud = 1};
    ASSERT_TRUE(settings.SetNetworkSetting(1, can));
    EXPECT_EQ(GetBitRateInUse(settings, 1), 333'333u);
    EXPECT_TRUE(GetNetworkBitRate(settings, 1)->auto_baud);

    can.clock_select = 1;
    settings.SetNetworkSetting(1, can);
    settings.SetNetworkSetting(1, CANFD_SETTINGS{.FDTqSeg1 = 14, .FDTqSeg2 = 5, .FDBRP = 1});
    // clock_select lands in bit 6 of the last byte of can1, which runs from 2 to 13. The clock is
    // then 80,000,000, so the same quanta give 666,667, and the data phase gives 80,000,000 / (2 *
    // (1 + 14 + 5)).
    EXPECT_EQ(settings.GetStructure()[13], 0x40);
    EXPECT_EQ(GetBitRateInUse(settings, 1), 666'667u);
    EXPECT_EQ(GetBitRateInUse(settings, 1, Data), 2'000'000u);
    EXPECT_EQ(CanBitRateFromTiming(1, 1, 1, UINT32_MAX, 1000), 0u);

    EXPECT_EQ(settings.GetNetworkClock(68), 42'000'000u);
    EXPECT_EQ(settings.GetNetworkClock(16), std::nullopt);
    EXPECT_EQ(Filled(Quarrin, 0x80).GetNetworkClock(2), 32'000'000u);
    EXPECT_EQ(Filled(Quarrin, 0x80).GetNetworkClock(42), 8'000'000u);
    EXPECT_EQ(Filled(Quarrin, 0x80).GetNetworkClock(4), 20'000'000u);
    EXPECT_EQ(Filled(Ambrel).GetNetworkClock(1), 50'000'000u);
}

TEST(BitRates, UartDivisors) {
    const UartClock plain{40'000'000, false};
    // With the flag false the rate is clock / (16 * (divisor + 1)), with it true clock / (4 *
    // (divisor + 1)). For 19,200 the divisors 129 and 519 both give 19,230, and the false form
    // wins.
    EXPECT_EQ(UartBaudDivisor(19'200, plain), (UartDivisor{129, false}));  // a tie
    EXPECT_EQ(UartBaudDivisor(39, plain), (UartDivisor{64'101, false}));
    EXPECT_EQ(UartBaudDivisor(0, plain), (UartDivisor{0, false}));
    EXPECT_EQ(UartBaudDivisor(UINT32_MAX, plain), (UartDivisor{1, true}));
    EXPECT_EQ(UartBaudDivisor(UINT32_MAX, {42'000'000, true}), (UartDivisor{0, false}));
    EXPECT_EQ(UartBaudRate(960, true, plain), 10'405u);
}

TEST(BitRates, Sja1000Registers) {
    // 0x41 holds a jump width of 2 and a prescaler of 2, and 0x1C holds segments of 13 and 2. That
    // makes 16,000,000 / (2 * 2 * 16), or 250,000, which the 80,000,000 clock reaches with a
    // prescaler of 20; the 13 is split into 7 and 6.
    EXPECT_EQ(CanTimingFromSja1000(16'000'000, 0x41, 0x1C, 80'000'000), (CanTiming{20, 7, 2, 6, 2}));
    // This is 750,000, which would need a prescaler of 6.67, so there is no exact answer.
    EXPECT_EQ(CanTimingFromSja1000(24'000'000, 0x00, 0x1C, 80'000'000), std::nullopt);
    EXPECT_EQ(CanTimingFromSja1000(0, 0x00, 0x1C, 80'000'000), std::nullopt);
}

TEST(DeviceSettings, TheBoardDecidesOnAQuarrinAndSomeModelsHaveNoFields) {
    EXPECT_EQ(Filled(Quarrin).GetStructureSize(), 792u);
    EXPECT_EQ(Filled(Tovel, 0, BoardKind::Sprett).GetStructureSize(), 310u);
    EXPECT_TRUE(Filled(Quarrin, 0, BoardKind::Lorrit).GetNetworkSetting<LIN_SETTINGS>(98));
    for (const DeviceType type : {Unknown, ZebIO2Tessel, DaxECU12, ModelFE}) {
        // 2400 bytes match the largest structure in layouts_test.cpp, so a short block is not what
        // makes these fail.
        EXPECT_FALSE(CreateDeviceSettings(type, Bytes(2400)));
    }
    EXPECT_EQ(GetSettingsType(DaxECU12), 17u);
    EXPECT_EQ(GetSettingsSize(17), 358u);
    EXPECT_EQ(GetSettingsSize(19), 56u);
}

TEST(DeviceSettings, SelectableNetwork) {
    EXPECT_EQ(Filled(ZebVenn2, 1).GetSelectableNetwork(), 0x0101);
    // Talmo3 lists no such field and answers -1, which is not the same as the empty answer below.
    EXPECT_EQ(Filled(Talmo3).GetSelectableNetwork(), -1);
    EXPECT_EQ(Filled(Talmo3FlexRay).GetSelectableNetwork(), std::nullopt);
    EXPECT_FALSE(IsNetworkAllowedOnChannel(3, *NetworkIdFromName("HS CAN7")));
    EXPECT_TRUE(IsNetworkAllowedOnChannel(3, 98));
    EXPECT_TRUE(IsNetworkAllowedOnChannel(4, 97));
}

}  // namespace
}  // namespace vyrdax::test
