#include "catalogue/networks.h"

#include <gtest/gtest.h>

namespace vyrdax {
namespace {

TEST(Networks, EveryKeyLeadsBackToItsNetwork) {
    const auto& table = DefaultNetworkDefinitions::Instance();
    for (const NetworkDefinition& network : table.All()) {
        SCOPED_TRACE(network.name);
        EXPECT_EQ(FindNetwork(network.id), &network);
        EXPECT_EQ(table.FindNetworkIdByName(network.name), network.id);
        if (network.id == DAX_NETWORK_DEVICE) continue;
        EXPECT_EQ(DeviceIndexToNetworkIdMain(NetworkIdToDeviceIndex(network.id)), network.id);
        for (uint32_t channel = 0; channel < kChannelCount; ++channel) {
            const NetworkId id = DeviceIndexToNetworkIdForSlot(network.device_index, channel);
            EXPECT_EQ(SplitNetworkId(id), (ChannelNetwork{channel, network.id}));
            EXPECT_EQ(GetNetworkType(id), network.type);
        }
    }
}

TEST(Networks, UnknownKeysFindNothing) {
    for (const NetworkId id : {5U, 571U, kNoNetwork, UINT32_MAX}) {
        EXPECT_EQ(NetworkIdToDeviceIndex(id), kNoDeviceIndex);
        EXPECT_EQ(GetGenericNetworkName(id), "Undefined Network");
        EXPECT_EQ(GetNetworkType(id), NetworkType::Unknown);
    }
    for (const uint32_t index : {4U, 108U, UINT32_MAX})
        EXPECT_EQ(DeviceIndexToNetworkIdMain(index), kNoNetwork);
    EXPECT_FALSE(DefaultNetworkDefinitions::Instance().FindNetworkIdByName("HS CAN8"));
}

TEST(Networks, ExpansionModulesHaveCompactAndWideIds) {
    const std::pair<NetworkId, ChannelNetwork> cases[] = {
        {100, {1, 0}},  {118, {1, 42}},   {146, {1, 52}},    {150, {1, 99}},    {218, {2, 42}},
        {227, {2, 72}}, {4908, {1, 300}}, {8703, {1, 4095}}, {9238, {2, 534}},  {12799, {2, 4095}},
        {99, {0, 99}},  {151, {0, 151}},  {251, {0, 251}},   {4607, {0, 4607}}, {12800, {0, 12800}},
    };
    for (const auto& [id, parts] : cases) {
        EXPECT_EQ(SplitNetworkId(id), parts) << id;
        EXPECT_EQ(NetworkIdOnChannel(parts.plain_id, parts.channel), id);
    }
    EXPECT_EQ(SplitNetworkId(4609), (ChannelNetwork{1, 1}));
    EXPECT_EQ(NetworkIdOnChannel(42, 3), 42U);
    EXPECT_EQ(ZolvIndexToNetid(51), 0U);
}

}  // namespace
}  // namespace vyrdax
