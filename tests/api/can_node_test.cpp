// CAN nodes behind an open device, through the C interface: found, opened, read, scripted and flashed while
// the device is the context.
#include "sim/can_node/can_node.h"

#include <future>

#include "catalogue/device_records.h"
#include "messages/message_fields.h"
#include "platform/text/encoding.h"
#include "sim/bootloader/flash.h"
#include "sim/topics/traffic.h"
#include "sim/topics/versions.h"
#include "tests/api/api_fixture.h"
#include "tests/support/node_scan_clock.h"
#include "tests/support/test_paths.h"
#include "tools/firmware/development_images.h"
#include "transports/update_line.h"

namespace vyrdax::test {
namespace {

using sim::CanNode;
using sim::NodeFault;

constexpr DaxNodeOptions kOnHsCan{DAX_NETWORK_HS_CAN};

class CanNodes : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        parent = Open();
        ASSERT_EQ(vyrdaxSetContext(parent), 1);
        // The open switches traffic on with a command that has no answer, and until that has reached the
        // device it passes on nothing that it hears: frames put on the bus before then are lost.
        ASSERT_TRUE(Eventually([&] { return simulation->Get<sim::Traffic>()->IsOn(); }));
    }
    void TearDown() override {
        vyrdaxSetContext(0);
        ApiTest::TearDown();
    }

    // Beyond its first 32 bytes a node's record keeps what the host had in it.
    std::vector<DaxDevice> FindNodes(const DaxNodeOptions* options = &kOnHsCan) {
        std::vector<DaxDevice> records(8, DaxDevice{.flags = 0xEEEE});
        int32_t count = static_cast<int32_t>(records.size());
        EXPECT_EQ(vyrdaxFindDaxDevicesEx(0, records.data(), &count, options), 1);
        records.resize(static_cast<size_t>(count));
        return records;
    }

    // The node's object, opened from the search's record of it.
    DaxHandle OpenNode(const sim::Device& which) {
        for (DaxDevice record : FindNodes()) {
            if (record.serialNumber != which.SerialNumber()) continue;
            DaxHandle handle = 0;
            EXPECT_EQ(vyrdaxOpenDaxDeviceEx(&record, &handle, nullptr, 0, 0, &kOnHsCan), 1);
            return handle;
        }
        ADD_FAILURE() << "the node was not found";
        return 0;
    }

    // Whether the parent still hears the bus.
    bool ParentCarriesTraffic() {
        const uint8_t data[] = {1, 2, 3};
        simulation.GetBus().Send({sim::CanFrame(DAX_NETWORK_HS_CAN, 0x321, data)});
        const auto records = Receive(parent, 1);
        return std::ranges::any_of(records,
                                   [](const DaxMessage& record) { return record.arbitrationId == 0x321; });
    }

    sim::Device& node = simulation.AddNode({.can_id = 0x0CDA0200});
    NodeScanClock node_clock{simulation};
    DaxHandle parent = 0;
};

TEST_F(CanNodes, AreListedInOrderOfTheirIdentifiersWithWhatTheyAnnounce) {
    sim::Device& second = simulation.AddNode({.model = "DaxECU12", .can_id = 0x0CDA0100});
    second.Get<CanNode>()->in_bootloader = true;
    second.Get<CanNode>()->script_running = true;
    second.Get<sim::Versions>()->Set(second.Get<CanNode>()->Chip(), 0xFFFF);

    const auto records = FindNodes();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].deviceType, VYRDAX_DEVICE_DAX_ECU12);
    EXPECT_EQ(records[0].portHandle, 0x0CDA0100u);
    EXPECT_EQ(records[0].serialNumber, second.SerialNumber());
    EXPECT_EQ(records[0].clientLimit, 0x7FFFFFFFu);
    EXPECT_EQ(records[0].firmwareMajor, 255u);
    EXPECT_EQ(records[0].statusFlag, 3u);
    EXPECT_EQ(records[1].deviceType, VYRDAX_DEVICE_ZEB_IO2_TESSEL);
    EXPECT_EQ(records[1].firmwareMajor, tools::kDevelopmentVersion[0]);
    EXPECT_EQ(records[1].firmwareMinor, tools::kDevelopmentVersion[1]);
    EXPECT_EQ(records[1].statusFlag, 0u);
    EXPECT_EQ(records[1].flags, 0xEEEEu);

    // A node without an application reads as version 255.255.
    const DaxHandle handle = OpenNode(second);
    DaxFirmwareInfo info{};
    ASSERT_EQ(vyrdaxGetHWFirmwareInfo(handle, &info), 1);
    EXPECT_EQ(info.applicationMajor, 255);
    EXPECT_EQ(info.applicationMinor, 255);

    // A search fills no more records than it is given.
    DaxDevice one{};
    int32_t count = 1;
    ASSERT_EQ(vyrdaxFindDaxDevicesEx(0, &one, &count, &kOnHsCan), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(one.portHandle, 0x0CDA0100u);

    // Only a search that names the network finds nodes.
    count = 1;
    EXPECT_EQ(vyrdaxFindDaxDevicesEx(0, &one, &count, nullptr), 0);
    EXPECT_EQ(count, 0);
    DaxDeviceShort shorter[2];
    count = 2;
    EXPECT_EQ(vyrdaxFindDaxDevices(0, shorter, &count), 1);
    EXPECT_EQ(count, 0);
}

TEST_F(CanNodes, AreReadScriptedAndFlashedWhileTheParentCarriesTraffic) {
    const DaxHandle handle = OpenNode(node);
    ASSERT_NE(handle, 0u);

    DaxFirmwareInfo info{};
    ASSERT_EQ(vyrdaxGetHWFirmwareInfo(handle, &info), 1);
    EXPECT_EQ(info.kind, DAX_FIRMWARE_INFO_KIND);
    EXPECT_EQ(info.applicationMajor, tools::kDevelopmentVersion[0]);
    EXPECT_EQ(info.applicationMinor, tools::kDevelopmentVersion[1]);

    Bytes script(1057);
    for (size_t i = 0; i < script.size(); ++i) script[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_EQ(vyrdaxScriptLoad(handle, script.data(), static_cast<uint32_t>(script.size()), 0), 1);
    {
        const auto state = node.Get<CanNode>();
        EXPECT_EQ(state->blocks_written, 2u);
        ASSERT_EQ(state->script_memory.size(), 2 * 1056u);
        EXPECT_TRUE(std::equal(script.begin(), script.end(), state->script_memory.begin()));
        EXPECT_TRUE(state->script_running);
    }
    ASSERT_EQ(vyrdaxScriptClear(handle, 0), 1);
    {
        const auto state = node.Get<CanNode>();
        EXPECT_THAT(ByteView(state->script_memory).first(8),
                    testing::ElementsAre(0xCD, 0xCD, 0xCD, 0xCD, 22, 0, 0, 0));
        EXPECT_FALSE(state->script_running);
    }

    // The node runs its application, so it must be unlocked into its bootloader first.
    const ChipId chip = node.Get<CanNode>()->Chip();
    ASSERT_EQ(vyrdaxForceFirmwareUpdate(handle), 1);
    EXPECT_EQ(node.Get<CanNode>()->unlocks, 1u);
    EXPECT_TRUE(node.Get<sim::Flash>()->Content(chip) == sim::DevelopmentContent(chip));
    EXPECT_FALSE(node.Get<CanNode>()->in_bootloader);

    EXPECT_TRUE(ParentCarriesTraffic());
    EXPECT_EQ(vyrdaxScriptStart(handle, 0), 0);
    int32_t errors = -1;
    EXPECT_EQ(vyrdaxClosePort(handle, &errors), 1);
    EXPECT_EQ(errors, 0);
}

TEST_F(CanNodes, AreFlashedFromTheFileOfTheHighestChip) {
    const ChipId chip = node.Get<CanNode>()->Chip();
    node.Get<sim::Flash>()->Erase(chip);
    node.Get<CanNode>()->in_bootloader = true;
    const std::string path = Root() / "node.qfx";
    WriteFile(path, AsText(tools::DevelopmentImage(*FindImageOfChip(chip))));

    const DaxDevice record = FindNodes().at(0);
    const DaxDeviceShort shortened = ShortenRecord(record);
    FlashEntry entry{.chipId = chip, .path = {}};
    path.copy(entry.path, sizeof entry.path);
    static std::vector<std::string> steps;
    ASSERT_EQ(FlashDevice2(DAX_FLASH_GUARD, &shortened, &entry, 1, DAX_NETWORK_HS_CAN, 0, 0,
                           [](const char* text, bool) { steps.emplace_back(text); }),
              1);
    EXPECT_TRUE(node.Get<sim::Flash>()->Content(chip) == sim::DevelopmentContent(chip));
    EXPECT_THAT(steps, testing::Contains("Flashing..."));
    EXPECT_TRUE(ParentCarriesTraffic());

    // A file that is not there flashes nothing, and nor does a node that the scan does not find.
    const size_t erased = node.Get<sim::Flash>()->EraseCount(chip);
    entry.path[0] = 'x';
    EXPECT_EQ(FlashDevice2(DAX_FLASH_GUARD, &shortened, &entry, 1, DAX_NETWORK_HS_CAN, 0, 0, nullptr), 0);
    path.copy(entry.path, sizeof entry.path);
    DaxDeviceShort elsewhere = shortened;
    ++elsewhere.portHandle;
    EXPECT_EQ(FlashDevice2(DAX_FLASH_GUARD, &elsewhere, &entry, 1, DAX_NETWORK_HS_CAN, 0, 0, nullptr), 0);
    EXPECT_EQ(LastError(parent), Error::Unspecific);
    EXPECT_EQ(node.Get<sim::Flash>()->EraseCount(chip), erased);
}

TEST_F(CanNodes, ReportTheirFailuresAsLastErrors) {
    const DaxHandle handle = OpenNode(node);
    ASSERT_NE(handle, 0u);

    const struct {
        NodeFault fault;
        Error error;
    } cases[] = {
        {NodeFault::RejectBlocks, Error::CanNodeNegativeResponse},
        {NodeFault::NoFlowControl, Error::CanNodeNoFlowControl},
        {NodeFault::NoBlockReply, Error::Unspecific},
    };
    clock.SetPatience(1s);  // the node's time to take a block
    for (const auto& each : cases) {
        node.Get<CanNode>()->fault = each.fault;
        EXPECT_EQ(vyrdaxScriptClear(handle, 0), 0);
        EXPECT_EQ(LastError(handle), each.error);
    }

    // A script that is missing or empty is refused before anything is sent.
    node.Get<CanNode>()->fault = NodeFault::None;
    const uint8_t script[] = {1};
    EXPECT_EQ(vyrdaxScriptLoad(handle, nullptr, 0, 0), 0);
    EXPECT_EQ(LastError(handle), Error::ScriptDataNull);
    EXPECT_EQ(vyrdaxScriptLoad(handle, script, 0, 0), 0);
    EXPECT_EQ(LastError(handle), Error::ScriptLengthZero);
    EXPECT_EQ(node.Get<CanNode>()->blocks_written, 0u);

    // A node that has fallen silent is not found by the scan that every operation makes.
    node.Get<CanNode>()->fault = NodeFault::Silent;
    DaxFirmwareInfo info{};
    EXPECT_EQ(vyrdaxGetHWFirmwareInfo(handle, &info), 0);
    EXPECT_EQ(LastError(handle), Error::Unspecific);
    EXPECT_TRUE(FindNodes().empty());

    // Nor is anything found behind a parent that has gone.
    simulation->Vanish();
    DaxDevice record{};
    int32_t count = 1;
    EXPECT_EQ(vyrdaxFindDaxDevicesEx(0, &record, &count, &kOnHsCan), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(LastError(parent), Error::CanToolOpenFailed);
}

// A refusal is a reply, so the channel that asked would go on reading the parent's records if it were
// left open; silence leaves it paused.
TEST_F(CanNodes, ANodeThatWillNotBeUnlockedFailsItsUpdateAndLeavesTheParentsTrafficAlone) {
    const DaxHandle handle = OpenNode(node);
    ASSERT_NE(handle, 0u);
    const ChipId chip = node.Get<CanNode>()->Chip();

    for (const NodeFault fault : {NodeFault::NoUnlock, NodeFault::RefuseUnlock}) {
        SCOPED_TRACE(static_cast<int>(fault));
        node.Get<CanNode>()->fault = fault;
        EXPECT_EQ(vyrdaxForceFirmwareUpdate(handle), 0);
        EXPECT_EQ(LastError(handle), Error::Unspecific);
        EXPECT_EQ(node.Get<sim::Flash>()->EraseCount(chip), 0u);
        EXPECT_TRUE(ParentCarriesTraffic());
    }
}

// A scan reads the parent's driver as the host does, and must leave alone the extra data that the host holds.
// A read-out of more Ethernet frames than the library keeps room for would also give memory back.
TEST_F(CanNodes, LeaveTheExtraDataThatTheParentsHostHoldsAsItWas) {
    constexpr size_t kFrames = 1100;
    constexpr uint16_t kLength = 1500;
    const auto received = [&] {
        DaxPerformanceStats stats{};
        EXPECT_EQ(vyrdaxGetPerformanceStats(parent, &stats), 1);
        return stats.received;
    };
    const auto deliver = [&](uint8_t fill) {
        Bytes payload(kLength, fill);
        DaxMessage record{.networkIdLow = DAX_NETWORK_ETHERNET};
        SetMessageExtraData(record, payload.data(), kLength);
        const uint32_t before = received();
        simulation.GetBus().Send(sim::BusFrames(kFrames, sim::BusFrame(record)));
        ASSERT_TRUE(Eventually([&] { return received() >= before + kFrames; }));
    };
    std::vector<DaxMessage> held(DAX_MAX_MESSAGES);
    const auto read_out = [&] {
        int32_t count = 0;
        int32_t errors = 0;
        EXPECT_EQ(vyrdaxGetMessages(parent, held.data(), &count, &errors), 1);
        return std::span(held.data(), static_cast<size_t>(count));
    };
    // The byte that fills each record's payload, or -1 where it is not one byte throughout.
    const auto fills = [&](std::span<const DaxMessage> records) {
        std::vector<int> found;
        for (const DaxMessage& record : records) {
            if (!record.hasExtraData) continue;
            const ExtraData extra = GetMessageExtraData(record);
            const bool even =
                extra.length == kLength && std::all_of(extra.bytes, extra.bytes + kLength,
                                                       [&](uint8_t each) { return each == extra.bytes[0]; });
            found.push_back(even ? extra.bytes[0] : -1);
        }
        return found;
    };

    deliver(0xA1);
    const auto first = read_out();
    deliver(0xB2);  // waits for the scan, which takes it
    EXPECT_EQ(FindNodes().size(), 1u);
    deliver(0xC3);  // goes wherever the scan's read-out left room
    EXPECT_EQ(fills(first), std::vector(kFrames, 0xA1));
    EXPECT_EQ(fills(read_out()), std::vector(kFrames, 0xC3));
}

TEST_F(CanNodes, FailOnceTheirParentIsFreed) {
    const DaxHandle handle = OpenNode(node);
    ASSERT_NE(handle, 0u);
    vyrdaxFreeObject(parent);

    DaxFirmwareInfo info{};
    EXPECT_EQ(vyrdaxGetHWFirmwareInfo(handle, &info), 0);
    EXPECT_EQ(vyrdaxScriptClear(handle, 0), 0);
    EXPECT_EQ(vyrdaxForceFirmwareUpdate(handle), 0);
    uint32_t code = 0;
    EXPECT_EQ(vyrdaxGetLastAPIError(handle, &code), 0);
    EXPECT_EQ(node.Get<CanNode>()->blocks_written, 0u);
}

TEST_F(CanNodes, OpenOnlyWithANetwork) {
    DaxDevice record = FindNodes().at(0);
    DaxHandle handle = 0;
    EXPECT_EQ(vyrdaxOpenDaxDeviceEx(&record, &handle, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(handle, 0u);
}

// A forced update of a node from a callback of an update, of the parent that flashes, of the parent while it
// waits for its turn on the machine, or of the node's own update from files: it fails at once with 107 as the
// calling thread's last error, and touches the node no more than the update that called it does.
TEST_F(CanNodes, AForcedUpdateFromACallbackOfAnUpdateFailsAtOnceAndTouchesNothing) {
    enum class From { ParentFlashing, ParentWaiting, NodeFromFiles };
    const struct {
        const char* name;
        From from;
    } rows[] = {
        {"the parent's update, flashing", From::ParentFlashing},
        {"the parent's update, waiting for its turn", From::ParentWaiting},
        {"the node's own update from files", From::NodeFromFiles},
    };
    const ChipId chip = node.Get<CanNode>()->Chip();
    const std::string path = Root() / "node.qfx";
    WriteFile(path, AsText(tools::DevelopmentImage(*FindImageOfChip(chip))));
    FlashEntry entry{.chipId = chip, .path = {}};
    path.copy(entry.path, sizeof entry.path);
    static std::function<void(const std::string&)> on_text;
    vyrdaxSetReflashCallback([](const DaxChar16* text, int32_t) { on_text(WStringToUtf8(text)); });
    const DaxFlashStatusCallback on_step = [](const char* text, bool) { on_text(text); };
    for (const auto& [name, from] : rows) {
        SCOPED_TRACE(name);
        const DaxHandle handle = OpenNode(node);
        ASSERT_NE(handle, 0u);
        const DaxDeviceShort record = ShortenRecord(FindNodes().at(0));
        const size_t erased_before = node.Get<sim::Flash>()->EraseCount(chip);
        const size_t unlocks_before = node.Get<CanNode>()->unlocks;
        std::optional<UpdateLinePlace> head;
        if (from == From::ParentWaiting) {
            ASSERT_EQ(head.emplace().AwaitTurn({}), UpdateLinePlace::Result::Turn);
        }

        std::atomic<bool> called = false;
        std::promise<std::pair<int, std::optional<Error>>> nested;
        on_text = [&](const std::string& text) {
            const bool waits = text == "Waiting for another update to end...";
            if (waits != (from == From::ParentWaiting) || called.exchange(true)) return;
            const int result = vyrdaxForceFirmwareUpdate(handle);
            nested.set_value({result, LastError(handle)});
        };
        auto update = std::async(std::launch::async, [&] {
            return from == From::NodeFromFiles
                       ? FlashDevice2(DAX_FLASH_GUARD, &record, &entry, 1, DAX_NETWORK_HS_CAN, 0, 0, on_step)
                       : vyrdaxForceFirmwareUpdate(parent);
        });
        auto answer = nested.get_future();
        const bool answered = answer.wait_for(20s) == std::future_status::ready;
        EXPECT_TRUE(answered) << "the call waited";
        head.reset();
        // Else the call and the update that called it may wait for each other for good.
        if (!answered) std::abort();
        EXPECT_EQ(update.get(), 1);
        EXPECT_EQ(answer.get(), std::pair(0, std::optional(Error::BootloaderFailure)));
        const size_t own_flash = from == From::NodeFromFiles ? 1 : 0;
        EXPECT_EQ(node.Get<sim::Flash>()->EraseCount(chip), erased_before + own_flash);
        EXPECT_EQ(node.Get<CanNode>()->unlocks, unlocks_before + own_flash);
        vyrdaxClosePort(handle, nullptr);
        vyrdaxFreeObject(handle);
    }
    vyrdaxSetReflashCallback(nullptr);
}

}  // namespace
}  // namespace vyrdax::test
