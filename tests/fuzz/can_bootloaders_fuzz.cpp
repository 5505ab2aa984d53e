// The bootloaders of the nodes on a CAN network, against nodes whose every answer is fuzz
// (bootloader_tape.h): the Mendo requests over a node's ISO 15765-2 channel, and the node downloader's scan,
// settings, parameters, command, the clearing of its script and the ways into an update. The input's first
// byte picks which, the next the number of operations, those bytes the operations, and the rest is the nodes'
// answers.
//
// The channel's loops run on threads of their own, which a clock moved by sleeps cannot serve: for them real
// time passes, and a wait lasts until the line is quiet (ChannelClock). An engine that kept going would
// outlast libFuzzer's time-out, or its bound of requests.
#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "bootloaders/can/can_downloader.h"
#include "bootloaders/can/can_transport_layer.h"
#include "protocols/iso15765/frames.h"
#include "tests/fuzz/bootloader_tape.h"
#include "tests/support/iso15765_peer.h"

namespace vyrdax::fuzz {
namespace {

// CAN nodes. The pipe plays every node: it gathers each request from the channel's frames, clears a long one
// to send, and answers it with the next piece, cut into frames. A piece's first byte says how: bit 0 drops
// its last frame, bit 1 sends it from another identifier. The rest is the message, recorded as the reply only
// when it went out whole and from the node. The query that every node hears is answered with the piece as
// records of twelve bytes, a u32 identifier and the eight data bytes.

constexpr uint32_t kNode = 0x0CDA0100;
constexpr uint32_t kQueryId = 0x1FFFFFFF;

// Real time passes for the channel's loops, which run on threads of their own, and their rests are yields.
// No wait lasts longer than a second, and that passes at once when the line is quiet: a channel tells that
// it holds nothing while the nodes have nothing left to send, or the harness's thread finds nothing to read.
// The nodes answer only what is sent to them, so then only time can answer what waits; a wait that ends
// otherwise has been answered, however loaded the machine.
class ChannelClock final : public Clock {
public:
    static constexpr Duration kLongestWait = 1s;

    TimePoint Now() override { return Clock::Now() + Duration(skipped_.load()); }
    void Sleep(Duration) override { std::this_thread::yield(); }
    Duration Limit(Duration timeout) override {
        const Duration limit = std::min(timeout, kLongestWait);
        // The deadline takes the time once more after this; a millisecond covers the step between.
        const Duration::rep end = (Now() + limit + 1ms).time_since_epoch().count();
        Duration::rep latest = latest_end_.load();
        while (latest < end && !latest_end_.compare_exchange_weak(latest, end)) {
        }
        return limit;
    }
    bool Idle() override;

    // Every wait begun so far runs out. Time moves only as far as that takes, so that it stays far from the
    // end of its range however long the search goes on.
    void Skip() {
        const Duration::rep ahead = latest_end_.load() - Now().time_since_epoch().count();
        if (ahead > 0) skipped_ += ahead;
    }

private:
    std::atomic<Duration::rep> skipped_ = 0;
    std::atomic<Duration::rep> latest_end_ = 0;
};

ChannelClock& TheClock() {
    static ChannelClock clock;
    return clock;
}

class TapePipe final : public test::AnsweringPipe {
public:
    explicit TapePipe(Tape& tape) : tape_(tape) { in_use = this; }
    ~TapePipe() override { in_use = nullptr; }
    TapePipe(const TapePipe&) = delete;
    TapePipe& operator=(const TapePipe&) = delete;

    // True while the nodes of the pipe in use have nothing that waits to be read.
    static bool AllSent() {
        TapePipe* pipe = in_use;
        return pipe && pipe->Quiet();
    }

private:
    void Answer(const DaxMessage& record) override {
        if (record.arbitrationId == kQueryId) return Announce(record);
        const uint32_t node = record.arbitrationId & ~CCANBootloadableDevice::kRequestBit;
        bool clear = false;
        const std::optional<Bytes> request = peer_.Take(iso15765::BytesOfFrame(record), clear);
        if (clear) Send(iso15765::MakeFrame(node, iso15765::kClearToSend));
        if (request) Reply(node, *request);
    }

    void Reading(bool nothing) override {
        if (nothing && std::this_thread::get_id() == harness_thread_) TheClock().Skip();
    }

    void Announce(const DaxMessage& query) {
        const Bytes piece = tape_.TakePiece().value_or(Bytes());
        ByteReader reader(piece);
        while (reader.Remaining() >= 12) {
            const uint32_t id = *reader.U32Le() & 0x1FFFFFFF;
            iso15765::FrameBytes bytes{};
            CopyBytes(*reader.Take(bytes.size()), bytes);
            Send(iso15765::MakeFrame(id, bytes));
        }
        tape_.Record(iso15765::BytesOfFrame(query), piece);
    }

    void Reply(uint32_t node, const Bytes& request) {
        const Bytes piece = tape_.TakePiece().value_or(Bytes());
        ByteReader reader(piece);
        const uint8_t how = reader.U8().value_or(0);
        const ByteView message =
            reader.Rest().first(std::min(reader.Remaining(), iso15765::kMaxMessageLength));
        std::vector<iso15765::FrameBytes> frames = test::Iso15765Peer::FramesOf(message);
        const bool cut = (how & 1) != 0;
        const bool foreign = (how & 2) != 0;
        if (cut) frames.pop_back();
        for (const auto& frame : frames) Send(iso15765::MakeFrame(foreign ? node + 1 : node, frame));
        tape_.Record(request, cut || foreign || piece.empty() ? ByteView{} : message);
    }

    // One input's pipe at a time.
    static inline std::atomic<TapePipe*> in_use = nullptr;
    const std::thread::id harness_thread_ = std::this_thread::get_id();

    Tape& tape_;
    test::Iso15765Peer peer_;
};

bool ChannelClock::Idle() {
    if (!TapePipe::AllSent()) return false;
    Skip();
    return true;
}

// The downloader owns its pipe; this one lends the harness's.
class LentPipe final : public IDravikPipe {
public:
    explicit LentPipe(IDravikPipe& pipe) : pipe_(pipe) {}

    bool Open() override { return pipe_.Open(); }
    bool Close() override { return pipe_.Close(); }
    bool IsOpen() override { return pipe_.IsOpen(); }
    bool Authenticate() override { return pipe_.Authenticate(); }
    bool ReadMessages() override { return pipe_.ReadMessages(); }
    const std::vector<DaxMessage>& GetMessages() override { return pipe_.GetMessages(); }
    void ClearMessages() override { pipe_.ClearMessages(); }
    bool Transmit(const DaxMessage& message) override { return pipe_.Transmit(message); }

private:
    IDravikPipe& pipe_;
};

void RunCanChip(Tape& tape, ByteView operations) {
    TapePipe pipe(tape);
    const CCANBootloadableDevice node(kNode);
    auto transport = std::make_unique<CDravikMendoBootLoaderCANTransportLayer>(pipe, &node);
    // The request's message is the chip id and the command.
    MendoRun run(
        tape,
        {std::make_unique<CDravikMendoBootLoader>(std::move(transport), nullptr, chip::kTesselMchip), 1},
        AcceptedMessages);
    run.Step(0);
    for (const uint8_t operation : operations) run.Step(operation);
}

// A node's answer to a block of its script that it took.
constexpr uint8_t kBlockAccepted = 0x76;

// A node service's positive reply starts with the request's code + 10.
class DownloaderRun {
public:
    explicit DownloaderRun(Tape& tape) : tape_(tape), pipe_(tape) {
        downloader_.SetDevice([this](NetworkId) { return std::make_unique<LentPipe>(pipe_); });
        downloader_.SelectNode(tessel_);
    }

    void Step(uint8_t operation) {
        using namespace node_service;
        const size_t mark = tape_.Mark();
        switch (operation % 9) {
            case 0:
                return FindNodes(mark);
            case 1: {
                std::array<uint8_t, CDravik3GCANDownloader::kTesselSettingsSize> settings{};
                if (Heard(mark, downloader_.ReadNodeSettings(DeviceType::ZebIO2Tessel, settings)) !=
                    CanNodeStatus::Success)
                    return;
                const Bytes reply = Positive(mark, kReadSettings);
                Bytes expected(settings.size());
                CopyBytes(ByteView(reply).subspan(std::min<size_t>(reply.size(), 7)), expected);
                Require(std::ranges::equal(settings, expected));
                return;
            }
            case 2: {
                const Bytes settings(CDravik3GCANDownloader::kTesselSettingsSize, operation);
                if (Heard(mark, downloader_.WriteNodeSettings(DeviceType::ZebIO2Tessel, 1, settings, true)) ==
                    CanNodeStatus::Success)
                    Positive(mark, kWriteSettings);
                return;
            }
            case 3: {
                uint32_t value = 0;
                const uint8_t parameter = operation >> 4;
                if (downloader_.ReadNodeParameter(kNode, parameter, value) != 0) return;
                const Bytes reply = Positive(mark, kAskValue);
                Require(reply.size() >= 6 && reply[1] == parameter &&
                        ByteReader(reply).Skip(2).U32Le() == value);
                return;
            }
            case 4:
                if (Heard(mark, downloader_.SendNodeCommand()) == CanNodeStatus::Success)
                    Positive(mark, kCommand);
                return;
            case 5:
                // No image reaches the node: the harness has no bundle. All that may pass is the way there.
                Require(downloader_.ForceNodeFirmwareUpdate(&dialog_) != 0);
                return;
            case 6:
                // Validated and started, each with a reply that accepted it.
                if (downloader_.RunNodeApplication() == 0) {
                    const auto exchanges = tape_.Since(mark);
                    for (const MendoCommand command :
                         {MendoCommand::ValidateApplication, MendoCommand::RunApplication}) {
                        Require(std::ranges::any_of(exchanges, [&](const Exchange& exchange) {
                            return ByteReader(exchange.request).Skip(1).U8() ==
                                       static_cast<uint8_t>(command) &&
                                   !AcceptedMessages(exchange.reply).empty();
                        }));
                    }
                }
                return;
            case 7:
                return FindBootloaders(mark);
            default:
                if (operation & 0x20) return ClearScript(mark);
                downloader_.SelectNode(
                    operation & 0x10 ? tessel_ : CanNodeRecord{.can_id = kNode, .bootloader_mode = true});
                return;
        }
    }

private:
    // A wait ends only once the line is quiet, so a reply that the node sent whole was heard.
    CanNodeStatus Heard(size_t mark, CanNodeStatus status) {
        if (status == CanNodeStatus::NoReply) {
            for (const Exchange& exchange : tape_.Since(mark)) Require(exchange.reply.empty());
        }
        return status;
    }

    // The reply to the operation's one request, which must be positive.
    Bytes Positive(size_t mark, uint8_t code) {
        const auto exchanges = tape_.Since(mark);
        Require(exchanges.size() == 1 && ByteReader(exchanges[0].request).U8() == code);
        const Bytes& reply = exchanges[0].reply;
        Require(!reply.empty() && reply[0] == code + node_service::kPositiveReply);
        return reply;
    }

    // The script region is cleared in one block, which the node took: it answered 76.
    void ClearScript(size_t mark) {
        if (downloader_.ClearScript(nullptr) != CanNodeStatus::Success) return;
        const auto exchanges = tape_.Since(mark);
        Require(exchanges.size() == 1 && exchanges[0].reply == Bytes{kBlockAccepted});
    }

    // Every node listed announced itself, and its serial is its own or the one that it gave when asked.
    void FindNodes(size_t mark) {
        if (downloader_.FindNodes() != CanNodeStatus::Success) return;
        const auto exchanges = tape_.Since(mark);
        const auto announced = [&](const CanNodeRecord& node) {
            if (exchanges.empty()) return false;
            ByteReader records(exchanges[0].reply);
            while (records.Remaining() >= 12) {
                const uint32_t id = *records.U32Le() & 0x1FFFFFFF;
                const ByteView data = *records.Take(8);
                if (id == node.can_id && data[0] == kAnnounceMarker && data[6] == 0xFF) return true;
            }
            return false;
        };
        const auto told = [&](const CanNodeRecord& node) {
            return std::ranges::any_of(exchanges, [&](const Exchange& exchange) {
                ByteReader reply(exchange.reply);
                return exchange.request == Bytes{node_service::kAskValue, 1} &&
                       reply.U8() == node_service::kAskValue + node_service::kPositiveReply &&
                       reply.U8() == 1 && reply.U32Le() == node.serial;
            });
        };
        for (const CanNodeRecord& node : downloader_.GetNodes())
            Require(announced(node) && (node.serial == node.can_id + node.serial_base || told(node)));
    }

    // Every bootloader found announced itself as one: flags F8 and up, from another identifier than the
    // query's.
    void FindBootloaders(size_t mark) {
        const auto found = CCANBootloadableDeviceFinder(pipe_).Find();
        if (found.empty()) return;
        const auto exchanges = tape_.Since(mark);
        Require(exchanges.size() == 1);
        for (const auto& device : found) {
            const uint32_t id = static_cast<const CCANBootloadableDevice&>(*device).GetReceiveId();
            ByteReader records(exchanges[0].reply);
            bool announced = false;
            while (records.Remaining() >= 12) {
                const uint32_t from = *records.U32Le() & 0x1FFFFFFF;
                const ByteView data = *records.Take(8);
                announced = announced ||
                            (from == id && from != kQueryId && data[0] == kAnnounceMarker && data[1] >= 0xF8);
            }
            Require(announced);
        }
    }

    Tape& tape_;
    TapePipe pipe_;
    QuietDialog dialog_;
    const CanNodeRecord tessel_ = {.can_id = kNode,
                                   .known_type = true,
                                   .node_type = static_cast<uint32_t>(DeviceType::ZebIO2Tessel),
                                   .chip_id = static_cast<uint8_t>(chip::kTesselMchip)};
    CDravik3GCANDownloader downloader_;
};

void RunDownloader(Tape& tape, ByteView operations) {
    DownloaderRun run(tape);
    for (const uint8_t operation : operations) run.Step(operation);
}
}  // namespace
}  // namespace vyrdax::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    using namespace vyrdax::fuzz;
    PrepareSecrets();
    ReplaceClock(&TheClock());
    const TapeInput input = ReadTapeInput({data, size});
    Tape tape(input.answers);
    if (input.family % 2 == 0) {
        RunCanChip(tape, input.operations);
    } else {
        RunDownloader(tape, input.operations);
    }
    ReplaceClock(nullptr);
    return 0;
}
