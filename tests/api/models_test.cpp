// Every model that the device service can offer, from the search to the close.
#include "models/model.h"
#include "platform/text/serial_number.h"
#include "sim/topics/traffic.h"
#include "tests/api/api_fixture.h"

namespace vyrdax::test {
namespace {

// Evaluated for the suite's parameters before a fixture exists, so it can draw on the model tables
// but not on the simulation.
std::vector<std::string> OpenableModels() {
    std::vector<std::string> names;
    for (const SerialBlock& block : SerialBlocks()) {
        // The lookup takes a serial number besides the type; the block's first one stands for the
        // whole block. A type without a model gives null and is skipped.
        const Model* model = FindModel(block.type, SerialNumberFromString(block.first_serial));
        if (model && model->generation == kDirectGeneration && !model->links.bypasses_service) {
            names.emplace_back(block.name);
        }
    }
    return names;
}

// Every model has one of the two. An empty set restricts nothing.
NetworkId NetworkOf(const DevicePort& port) {
    const auto& networks = port.GetSupportedNetworks();
    // The set holds device indices, not network ids, hence the conversion before the lookup.
    const bool has_can = networks.empty() || networks.contains(NetworkIdToDeviceIndex(DAX_NETWORK_HS_CAN));
    return has_can ? DAX_NETWORK_HS_CAN : DAX_NETWORK_ETHERNET;
}

class EveryModel : public ApiTest, public testing::WithParamInterface<std::string> {};

TEST_P(EveryModel, IsFoundOpensExchangesAFrameAndCloses) {
    sim::Device& device = simulation.Add({.model = GetParam()});
    sim::Device& peer = simulation.Add({.model = GetParam()});

    std::array<DaxDevice, 4> found{};
    // Capacity on the way in, number found on the way out.
    int32_t count = found.size();
    const uint32_t type = ToCode(FindSerialBlock(GetParam())->type);
    ASSERT_EQ(vyrdaxFindDevices(found.data(), &count, &type, 1, nullptr), 1);
    ASSERT_EQ(count, type == VYRDAX_DEVICE_TALMO3 ? 3 : 2);
    // The two simulated devices come last, so this is the first of them: index 0 of 2, or index 1
    // of 3 for a Talmo3.
    DaxDevice& record = found[count - 2];
    ASSERT_EQ(record.serialNumber, device.SerialNumber());
    EXPECT_EQ(SerialNumberBlockToString(record.serialNumber), FindSerialBlock(GetParam())->first_serial);

    DaxHandle handle = 0;
    ASSERT_EQ(vyrdaxOpenDevice(&record, &handle, nullptr, 0, 0, nullptr), 1);
    EXPECT_EQ(std::pair(record.firmwareMajor, record.firmwareMinor), std::pair(4U, 20U));
    const DaxHandle peer_handle = Open(2);
    // A frame sent before the peer takes traffic might not reach it.
    ASSERT_TRUE(Eventually([&] { return peer.Get<sim::Traffic>()->IsOn(); }));

    const NetworkId network = NetworkOf(device.Port());
    Bytes payload(network == DAX_NETWORK_HS_CAN ? 8 : 60, 0x5A);
    const DaxMessage frame{
        .hasExtraData = 1, .dataLength = static_cast<uint8_t>(payload.size()), .extraData = payload.data()};
    ASSERT_EQ(vyrdaxTxMessages(handle, &frame, network, 1), 1);
    for (const DaxHandle reader : {handle, peer_handle}) {
        const DaxMessage got = Receive(reader, 1).at(0);
        // A payload may come back inside the message or through its pointer, so the reader has to
        // look at the flag.
        const uint8_t* data = got.hasExtraData ? got.extraData : got.data;
        EXPECT_EQ(got.networkIdLow, network);
        // The sender gets its own frame back marked as transmitted; the peer's copy lacks the
        // mark.
        EXPECT_EQ((got.status & DAX_STATUS_TRANSMITTED) != 0, reader == handle);
        EXPECT_EQ(Bytes(data, data + got.dataLength), payload);
    }
    EXPECT_THAT(QueuedErrors(handle), testing::IsEmpty());

    // Starts at -1 so that the 0 expected below must have been written by the call.
    int32_t errors = -1;
    EXPECT_EQ(vyrdaxClosePort(handle, &errors), 1);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(Eventually([&] { return device.LinkCount() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Service, EveryModel, testing::ValuesIn(OpenableModels()),
                         [](const auto& each) { return each.param; });

using CanNodeModels = ApiTest;

TEST_F(CanNodeModels, CannotBeOpenedAsDevices) {
    for (const char* model : {"ZebIO2Tessel", "DaxECU12"}) {
        simulation.Add({.model = model});
        // Earlier models stay in the simulation, so the one just added has the last index.
        DaxDevice record = simulation.Record(simulation.DeviceCount() - 1);
        DaxHandle handle = 0;
        EXPECT_EQ(vyrdaxOpenDevice(&record, &handle, nullptr, 0, 0, nullptr), 0) << model;
    }
}

}  // namespace
}  // namespace vyrdax::test
