// The CAN node downloader and the Mendo transport over CAN, on a simulated network with no device between.
#include <gmock/gmock.h>

#include "bootloaders/can/can_downloader.h"
#include "bootloaders/can/node_unlock.h"
#include "platform/options/options.h"
#include "sim/can_node/can_node.h"
#include "sim/topics/versions.h"
#include "tests/bootloaders/bus_pipe.h"
#include "tests/protocols/memory_pipe.h"
#include "tests/support/development_bundle.h"
#include "tests/support/fast_clock.h"
#include "tests/support/node_scan_clock.h"
#include "tests/support/simulation.h"

namespace vyrdax::test {
namespace {

using sim::CanNode;
using testing::ElementsAre;
using testing::EndsWith;

constexpr NetworkId kNetwork = DAX_NETWORK_HS_CAN;

class CanDownloader : public testing::Test {
protected:
    CanDownloader() {
        LoadDevelopmentBundle();  // the nodes' images
        downloader.SetNetwork(kNetwork).SetDevice([this](NetworkId network) {
            return std::make_unique<BusPipe>(simulation.GetBus(), network, sent_frames);
        });
    }

    sim::Device& AddNode(uint32_t can_id, const std::string& model = "ZebIO2Tessel") {
        return simulation.AddNode({.model = model, .network = kNetwork, .can_id = can_id});
    }

    // Scans, and selects the node of this identifier.
    void Select(uint32_t can_id) {
        ASSERT_EQ(downloader.FindNodes(), CanNodeStatus::Success);
        downloader.SelectNode(DaxDevice{.portHandle = can_id});
        ASSERT_TRUE(downloader.GetSelectedNode());
    }

    // Every frame that the downloader has sent.
    std::vector<DaxMessage> Sent() { return sent_frames.All(); }

    FastClock clock{2s};
    sim::Simulator simulation;
    NodeScanClock node_clock{simulation};
    SentFrames sent_frames;
    CDravik3GCANDownloader downloader;
};

TEST_F(CanDownloader, NeedsADeviceAndAPipe) {
    CDravik3GCANDownloader alone;
    EXPECT_EQ(alone.FindNodes(), CanNodeStatus::NotInitialised);
    alone.SetDevice([](NetworkId) { return nullptr; });
    EXPECT_EQ(alone.FindNodes(), CanNodeStatus::NoPipe);
}

TEST_F(CanDownloader, ListsWhatTheNodesAnnounceInOrderOfIdentifier) {
    sim::Device& tessel = AddNode(0x0CDA0300);
    {
        const auto node = tessel.Get<CanNode>();
        node->in_bootloader = true;
        node->script_running = true;
        node->reported_serial = 0x01234567;
        node->parameter0 = 77;
    }
    tessel.Get<sim::Versions>()->Set(tessel.Get<CanNode>()->Chip(), 0x0102);
    AddNode(0x0CDA0100, "DaxECU12").Get<CanNode>()->hides_type = true;
    AddNode(0x0CDA0100, "DaxECU12");  // the same identifier twice

    ASSERT_EQ(downloader.FindNodes(), CanNodeStatus::Success);
    const auto nodes = downloader.GetNodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].can_id, 0x0CDA0100u);
    EXPECT_EQ(nodes[1].can_id, 0x0CDA0100u);
    const auto hidden = nodes[0].node_type == 0 ? nodes[0] : nodes[1];
    EXPECT_FALSE(hidden.known_type);
    EXPECT_EQ(hidden.serial_base, 0u);

    const CanNodeRecord& node = nodes[2];
    EXPECT_EQ(node.node_type, static_cast<uint32_t>(DeviceType::ZebIO2Tessel));
    EXPECT_EQ(node.chip_id, 0x4D);
    EXPECT_TRUE(node.bootloader_mode);
    EXPECT_TRUE(node.script_running);
    EXPECT_EQ(node.serial, 0x01234567u);
    EXPECT_EQ(node.parameter0, 77u);
    EXPECT_THAT(node.text, EndsWith(" App Version 1.2 - Bootloader Mode - Running Brisklet"));

    // A node without a type has no image in the bundle.
    downloader.SelectNode(hidden);
    EXPECT_EQ(downloader.ForceNodeFirmwareUpdate(nullptr), -1);
}

TEST_F(CanDownloader, ANodeThatIsNotFoundIsNotSelectedAndGetsNothing) {
    AddNode(0x0CDA0100);
    ASSERT_EQ(downloader.FindNodes(), CanNodeStatus::Success);
    downloader.SelectNode(DaxDevice{.portHandle = 0x0CDA0999});
    EXPECT_FALSE(downloader.GetSelectedNode());
    const uint8_t script[] = {1, 2, 3};
    EXPECT_EQ(downloader.SetScriptData(script).LoadScript(nullptr), CanNodeStatus::WrongNodeType);

    const size_t sent = Sent().size();
    EXPECT_EQ(downloader.UpdateNodeFirmwareFromFile(nullptr, "image.qfx", {}), -1);
    EXPECT_EQ(downloader.ForceNodeFirmwareUpdate(nullptr), -1);
    EXPECT_EQ(Sent().size(), sent);
}

// Nodes that answer a scan's query late, each once the scan has listened for so long since its query. The
// scan's thread reads the clock as the downloader waits; a node answers at the first reading that comes when
// it has waited long enough, and the reading gives the moment at which it answered, however late the thread
// came to read. So the scan reads the answer if its window was still open then, and only then, on a machine
// however busy. Put on top of the real clock, on the scanning thread.
class LateAnswers : public Clock {
public:
    struct Late {
        Duration after;  // since the query
        sim::Device* node;
    };

    // `late` in the order of their answers.
    LateAnswers(sim::Simulator& simulation, std::vector<Late> late)
        : late_(std::move(late)), tap_(simulation.GetBus(), [this](const sim::BusFrames& frames) {
              for (const sim::BusFrame& frame : frames) {
                  if (frame.Record().arbitrationId == NodeQueryFrame().arbitrationId) queried_ = true;
              }
          }) {
        for (const Late& node : late_) node.node->Get<CanNode>()->announces_when_told = true;
        previous_ = ReplaceClock(this);
    }
    ~LateAnswers() override { ReplaceClock(previous_); }
    LateAnswers(const LateAnswers&) = delete;
    LateAnswers& operator=(const LateAnswers&) = delete;

    // The first wait after the query is the scan's window.
    Duration Limit(Duration timeout) override {
        if (Scanning() && !window_) window_ = timeout;
        return timeout;
    }

    TimePoint Now() override {
        const TimePoint now = std::chrono::steady_clock::now();
        if (!Scanning()) return now;
        if (!opened_) return *(opened_ = now);
        // The window's wait began at the first reading, and lasts as long as it was given.
        const TimePoint closes = *opened_ + window_.value_or(Duration::max() / 2);
        if (next_ < late_.size() && now - *opened_ >= late_[next_].after) {
            const TimePoint answered = *opened_ + late_[next_].after;
            if (answered < closes) {
                late_[next_++].node->Get<CanNode>()->Announce();
                return answered;
            }
        }
        if (now >= closes) closed_ = true;
        return now;
    }

private:
    bool Scanning() const { return std::this_thread::get_id() == scanner_ && queried_ && !closed_; }

    const std::thread::id scanner_ = std::this_thread::get_id();
    std::vector<Late> late_;
    size_t next_ = 0;
    std::atomic<bool> queried_ = false;
    std::optional<TimePoint> opened_;
    std::optional<Duration> window_;
    bool closed_ = false;
    sim::Bus::Tap tap_;
    Clock* previous_;
};

// docs/can-nodes.md: a scan lasts half a second. A node that answers within it is listed, one that answers
// after it is not.
TEST(CanDownloaderScan, ListensForHalfASecondAfterItsQuery) {
    constexpr Duration kScan = 500ms;
    sim::Simulator simulation;
    sim::Device& within = simulation.AddNode({.model = "ZebIO2Tessel", .network = kNetwork, .can_id = 0x100});
    sim::Device& after = simulation.AddNode({.model = "ZebIO2Tessel", .network = kNetwork, .can_id = 0x200});
    const LateAnswers late(
        simulation, {{.after = kScan * 9 / 10, .node = &within}, {.after = kScan * 11 / 10, .node = &after}});
    // After the clock, whose threads use it.
    SentFrames sent;
    CDravik3GCANDownloader downloader;
    downloader.SetNetwork(kNetwork).SetDevice(
        [&](NetworkId network) { return std::make_unique<BusPipe>(simulation.GetBus(), network, sent); });

    ASSERT_EQ(downloader.FindNodes(), CanNodeStatus::Success);
    std::vector<uint32_t> found;
    for (const CanNodeRecord& node : downloader.GetNodes()) found.push_back(node.can_id);
    EXPECT_THAT(found, ElementsAre(0x100u));
}

TEST_F(CanDownloader, WritesScriptsInBlocksOf1056Bytes) {
    sim::Device& node = AddNode(0x0CDA0100);
    Select(0x0CDA0100);
    EXPECT_EQ(downloader.LoadScript(nullptr), CanNodeStatus::NoScriptData);
    const uint8_t none[1] = {};
    EXPECT_EQ(downloader.SetScriptData(ByteView(none, 0)).LoadScript(nullptr), CanNodeStatus::EmptyScript);

    struct Progress final : IUpdateProgressCallback {
        void OnProgress(size_t sent, size_t total) override { last = {sent, total}; }
        std::pair<size_t, size_t> last;
    } progress;
    const Bytes script(1057, 0xA5);
    const size_t before = Sent().size();
    ASSERT_EQ(downloader.SetScriptData(script).LoadScript(&progress), CanNodeStatus::Success);
    EXPECT_EQ(progress.last, (std::pair<size_t, size_t>(1057, 1057)));

    std::vector<std::vector<uint8_t>> first_frames;
    size_t consecutive = 0;
    const auto sent = Sent();
    for (const DaxMessage& frame : std::span(sent).subspan(before)) {
        EXPECT_EQ(frame.arbitrationId, 0x1CDA0100u);
        if (frame.data[0] == 0x14) first_frames.emplace_back(frame.data, frame.data + 8);
        if ((frame.data[0] & 0xF0) == 0x20) ++consecutive;
    }
    EXPECT_THAT(first_frames, ElementsAre(ElementsAre(0x14, 0x26, 0x36, 0x01, 0x01, 0x00, 0x00, 0x00),
                                          ElementsAre(0x14, 0x26, 0x36, 0x81, 0x01, 0x00, 0x04, 0x20)));
    EXPECT_EQ(consecutive, 2 * 151u);
    const Bytes memory = node.Get<CanNode>()->script_memory;
    ASSERT_EQ(memory.size(), 2 * 1056u);
    EXPECT_TRUE(std::equal(script.begin(), script.end(), memory.begin()));
    EXPECT_TRUE(std::all_of(memory.begin() + 1057, memory.end(), [](uint8_t byte) { return byte == 0; }));
}

TEST_F(CanDownloader, ReachesTheNodesSettingsAndParameters) {
    sim::Device& node = AddNode(0x0CDA0100);
    node.Get<CanNode>()->parameter0 = 0xCAFE;
    Select(0x0CDA0100);

    Bytes settings(CDravik3GCANDownloader::kTesselSettingsSize);
    for (size_t i = 0; i < settings.size(); ++i) settings[i] = static_cast<uint8_t>(i + 3);
    ASSERT_EQ(downloader.WriteNodeSettings(DeviceType::ZebIO2Tessel, 1, settings, true),
              CanNodeStatus::Success);
    EXPECT_EQ(node.Get<CanNode>()->settings, settings);
    Bytes read(settings.size());
    ASSERT_EQ(downloader.ReadNodeSettings(DeviceType::ZebIO2Tessel, read), CanNodeStatus::Success);
    EXPECT_EQ(read, settings);

    Bytes other(CDravik3GCANDownloader::kEcu12SettingsSize);
    EXPECT_EQ(downloader.ReadNodeSettings(DeviceType::DaxECU12, other), CanNodeStatus::NodeTypeMismatch);
    EXPECT_EQ(downloader.WriteNodeSettings(DeviceType::DaxECU12, 1, other, true),
              CanNodeStatus::NodeTypeMismatch);
    EXPECT_EQ(downloader.SendNodeCommand(), CanNodeStatus::Success);

    uint32_t value = 0;
    EXPECT_EQ(downloader.ReadNodeParameter(0x0CDA0100, 0, value), 0u);
    EXPECT_EQ(value, 0xCAFEu);
    EXPECT_EQ(downloader.ReadNodeParameter(0x0CDA0100, 1, value), 0u);
    EXPECT_EQ(value, node.SerialNumber());
    EXPECT_EQ(downloader.ReadNodeParameter(0x0CDA0999, 0, value), 1u);

    uint32_t result = 9;
    EXPECT_EQ(CDravik3GCANDownloader::CheckNodeType(0, result), CanNodeStatus::WrongNodeType);
    EXPECT_EQ(CDravik3GCANDownloader::CheckNodeType(12, result), CanNodeStatus::Success);
    EXPECT_EQ(result, 0u);
}

TEST_F(CanDownloader, UnlocksANodeIntoItsBootloaderOnlyWithTheKey) {
    sim::Device& node = AddNode(0x0CDA0100);
    const std::string key = ReadOptionValue(kNodeUnlockKeyOption).value();
    Select(0x0CDA0100);

    ASSERT_TRUE(WriteOptionValue(kNodeUnlockKeyOption, ""));
    EXPECT_EQ(downloader.ForceNodeFirmwareUpdate(nullptr), -1);
    EXPECT_FALSE(node.Get<CanNode>()->in_bootloader);

    ASSERT_TRUE(WriteOptionValue(kNodeUnlockKeyOption, key));
    EXPECT_EQ(downloader.ForceNodeFirmwareUpdate(nullptr), 0);
    EXPECT_EQ(node.Get<CanNode>()->unlocks, 1u);
    EXPECT_FALSE(node.Get<CanNode>()->in_bootloader);  // it runs its new application
    EXPECT_EQ(downloader.RunNodeApplication(), -2);    // the selection still says it runs its application
}

TEST(CanTransportLayer, FramesMendoRequestsAndReadsTheReplies) {
    const FastClock clock{1s};
    MemoryPipe pipe;
    const CCANBootloadableDevice node(0x1AB);
    EXPECT_EQ(node.GetDescription(), "CAN 3G Device: 1ab");
    EXPECT_EQ(node.GetTransmitId(), 0x100001ABu);

    CDravikMendoBootLoaderCANTransportLayer missing(pipe, nullptr);
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(pipe.open);

    CDravikMendoBootLoaderCANTransportLayer transport(pipe, &node);
    ASSERT_TRUE(transport.Open());
    ASSERT_TRUE(transport.Send(DravikBootloaderCommands::CTxCommandFrame(0x15, 0x4D), 100ms));
    EXPECT_THAT(pipe.NextSent().value(), ElementsAre(0x03, 0x4D, 0x15, 0x55, 0, 0, 0, 0));

    BootloaderResponse response;
    pipe.Deliver(0x1AB, {0x03, 0x77, 0x00, 0x00});
    EXPECT_EQ(transport.Receive(response, 1000ms), TransactResult::Accepted);
    EXPECT_TRUE(response.data.empty());
    pipe.Deliver(0x1AB, {0x05, 0x7F, 0x00, 0x00, 0xAB, 0xCD});
    EXPECT_EQ(transport.Receive(response, 1000ms), TransactResult::Rejected);
    EXPECT_THAT(response.data, ElementsAre(0xAB, 0xCD));
    pipe.Deliver(0x1AB, {0x02, 0x77, 0x00});
    EXPECT_EQ(transport.Receive(response, 100ms), TransactResult::NoReply);

    // A reply that comes after its request has given up cannot answer the next one.
    pipe.Deliver(0x1AB, {0x03, 0x77, 0x00, 0x00});
    ASSERT_TRUE(transport.Send(DravikBootloaderCommands::CTxCommandFrame(0x16, 0x4D), 100ms));
    EXPECT_EQ(transport.Receive(response, 100ms), TransactResult::NoReply);
}

TEST(CanBootloadableDeviceFinder, ListsTheNodesThatAnnounceTheirBootloader) {
    const FastClock clock;
    MemoryPipe pipe;
    pipe.Deliver(0x123, {0x07, 0xF9, 1, 2, 0, 0, 0xFF, 0x4D});
    pipe.Deliver(0x124, {0x07, 0x01, 1, 2, 0, 0, 0xFF, 0x4D});  // runs its application
    pipe.Deliver(0x1FFFFFFF, {0x07, 0xF8});
    CCANBootloadableDeviceFinder finder(pipe);
    const auto found = finder.Find();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->GetDescription(), "CAN 3G Device: 123");
    EXPECT_THAT(pipe.NextSent().value(), ElementsAre(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF));
    EXPECT_FALSE(pipe.open);
}

}  // namespace
}  // namespace vyrdax::test
