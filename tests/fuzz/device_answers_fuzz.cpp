// A device that answers nonsense once it is open. The real driver connects to a simulated device as usual;
// then each frame that the host sends is answered by the next piece of the input, framed as an answer to
// that command, as a verdict, as a report nobody asked for, as received traffic or as raw bytes, while the
// host's calls go to the handle one after another. Every call must return within the wait that its header
// gives, a call that succeeds must hold only what an answer held, and a settings write that succeeds must
// have had each piece accepted and have sent what was asked.
#include <fcntl.h>
#include <unistd.h>
#include <vyrdax/vyrdax.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "api/adapter/adapter.h"
#include "api/handle_registry.h"
#include "driver/core/settings_block.h"
#include "messages/message_fields.h"
#include "messages/wire/frame.h"
#include "messages/wire/frame_splitter.h"
#include "messages/wire/message_frame.h"
#include "messages/wire/reports.h"
#include "settings/bit_rates.h"
#include "sim/simulator.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/memory_transport.h"
#include "tests/support/quiet_line.h"

namespace vyrdax {
namespace {

// The harness's thread waits only as long as the line takes to fall quiet: nothing queued for the device,
// nothing unread from it, and the receive thread waiting for more. Then nothing that a wait waits for can
// still come. A wait that heard nothing from the device since the line was last quiet runs out at once; one
// that did lasts a moment more, which ends it at once if it was answered. A sleep lasts until the line is
// quiet. Other threads wait a thousandth of their time, but 2 ms at least, and so does the harness's thread
// where the line does not fall quiet, as when the thread holds what the receive thread needs.
//
// On the harness's thread it also sums what each host call waited, as a real clock would have seen it: a
// wait that ran out counts in full, one that ended early as long as its thread slept in it. A wait ends
// where the thread next sleeps, starts a wait or returns from the call. Only a wait that slept for its whole
// time ran out: one whose thread woke late, as on a busy machine, may have seen its answer all the same.
class SettlingClock final : public Clock {
public:
    static constexpr int kSpeed = 1000;
    // How long the harness's thread lets the line fall quiet within a call, where the thread may hold what
    // the receive thread needs.
    static constexpr Duration kHeld = 20ms;

    SettlingClock() : previous_(ReplaceClock(this)) {}
    ~SettlingClock() override { ReplaceClock(previous_); }

    void Sleep(Duration duration) override {
        if (counting_) {
            EndWait();
            waited_ += duration;
        }
        if (!watching_ || !line_->Settle(kHeld)) Clock::Sleep(duration / kSpeed);
    }

    Duration Limit(Duration timeout) override {
        Duration real = std::min(timeout, std::max<Duration>(timeout / kSpeed, patient_ ? 100ms : 2ms));
        if (counting_) EndWait();
        if (watching_ && line_->Settle(kHeld)) real = std::min<Duration>(timeout, line_->Heard() ? 1ms : 0ms);
        if (counting_) wait_ = Wait{Clock::Now(), Awake(), real, timeout};
        return real;
    }

    // The line that the harness's thread watches: the driver's queue for the device and the transport, from
    // the connect to the close; null for none.
    void Watch(cvyrDravik* driver, test::MemoryTransport* line, uint32_t channels) {
        watching_ = line != nullptr;
        line_.reset();
        if (line) line_.emplace(*driver, *line, channels);
    }

    // Where the line does not fall quiet, no wait is shorter than 100 ms, so that a loaded machine cannot
    // fail the connect.
    void SetPatient(bool patient) { patient_ = patient; }

    void BeginCall() {
        counting_ = true;
        waited_ = 0ns;
        wait_.reset();
    }

    // Also lets the line fall quiet, so that all that the call sent was answered within it. The thread holds
    // nothing now, so the line falls quiet however long the machine takes to get there.
    Duration EndCall() {
        EndWait();
        counting_ = false;
        line_->Settle(10s);
        line_->Heard();
        return waited_;
    }

private:
    struct Wait {
        TimePoint start;
        Duration awake;  // the thread's, at the start
        Duration real;
        Duration asked;
    };

    void EndWait() {
        if (!wait_) return;
        const Duration slept = (Clock::Now() - wait_->start) - (Awake() - wait_->awake);
        // The wait's own time ends a little after its deadline, never before; the thread's reading of its
        // deadline a little after the start.
        waited_ += slept + 100us >= wait_->real ? wait_->asked : slept;
        wait_.reset();
    }

    // How long the calling thread has run or stood ready to run: what a wait of its own did not take.
    static Duration Awake() {
        timespec ran{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ran);
        // The second figure is the time spent ready to run; without it a thread that wakes late seems to
        // sleep all the longer. The file stays open: opening it at each wait slowed the harness threefold.
        unsigned long long ready = 0;
        static thread_local const int stats = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        std::array<char, 96> text{};
        if (stats >= 0 && pread(stats, text.data(), text.size() - 1, 0) > 0 &&
            std::sscanf(text.data(), "%*u %llu", &ready) != 1)
            ready = 0;
        return std::chrono::seconds(ran.tv_sec) + std::chrono::nanoseconds(ran.tv_nsec) +
               std::chrono::nanoseconds(ready);
    }

    std::atomic<bool> patient_ = false;
    static inline thread_local bool watching_ = false;
    static inline thread_local bool counting_ = false;
    static inline thread_local Duration waited_{};
    static inline thread_local std::optional<Wait> wait_;
    std::optional<test::QuietLine> line_;
    Clock* previous_;
};

// How a piece of the input answers a frame of the host.
enum class How : uint8_t {
    Reply,       // the answer to the frame's command, with the piece as its data
    Verdict,     // a refusal or an extended result, with the piece's code as its status
    OtherReply,  // the answer to the command of the piece's code
    Report,      // a short frame of the piece's code, as a device sends unasked
    Traffic,     // a received record made of the piece
    Raw,         // the piece as it stands
    Silence,
    kCount
};

struct Piece {
    How how = How::Silence;
    uint16_t code = 0;
    bool more = false;  // the next piece answers the same frame
    Bytes bytes;
};

// A frame of either side: a host's command, or an answer that the device gave, as the host reads it. Raw
// bytes of the device may have held any answer.
struct Sent {
    Frame::Kind kind;
    uint16_t code;
    Bytes data;
    bool raw = false;
    std::optional<CommandStatus> verdict;  // of an answer that was only a verdict on the command
    sim::Channel channel = kMainChannel;
    size_t frames = 0;  // of an answer: how many of the host's frames the device had had by then

    // Whether the host takes this as the answer to a request of the command on the channel. A device that
    // is busy has not answered yet.
    bool Decides(Frame::Kind request_kind, uint16_t request_code, sim::Channel request_channel) const {
        return !raw && kind == request_kind && code == request_code && channel == request_channel &&
               verdict != CommandStatus::Busy;
    }
    // Whether it carries the command out: data, or a verdict of done.
    bool Accepts() const { return !verdict || *verdict == CommandStatus::Done; }
};

// How far the device's record had got: its answers and the host's frames.
struct Mark {
    size_t answers = 0;
    size_t frames = 0;
};

// The device's side once it is open: answers from the input, and a record of the answers it gave.
class NonsenseDevice final : public sim::Personality {
public:
    // Answers for the frames to come.
    void Queue(std::vector<Piece> pieces) {
        const std::lock_guard lock(mutex_);
        pieces_.assign(pieces.begin(), pieces.end());
    }

    void Receive(const sim::Peer& from, ByteView bytes) override {
        const std::lock_guard lock(mutex_);
        auto& splitter = splitters_[{from.link_id, from.channel}];
        if (!splitter) splitter = std::make_unique<FrameSplitter>(Direction::ToDevice);
        splitter->Feed(bytes);
        while (const auto frame = splitter->Next()) {
            if (frame->kind == Frame::Kind::Message) continue;  // traffic gets no answer of its own
            asked_.push_back({.kind = frame->kind,
                              .code = frame->code,
                              .data = Bytes(frame->data.begin(), frame->data.end()),
                              .channel = from.channel});
            bool more = true;
            while (more && !pieces_.empty()) {
                const Piece piece = std::move(pieces_.front());
                pieces_.pop_front();
                more = piece.more;
                Answer(from, *frame, piece);
            }
        }
    }

    // Whether an answer of this command that the device gave passes `test`: the request may have taken a
    // late one, meant for an earlier request. True once raw bytes went out, which may have held any answer.
    template <typename Test>
    bool Answered(Frame::Kind kind, uint16_t code, Test&& test) {
        return AnsweredSince({}, kind, code, std::forward<Test>(test));
    }
    // The same for the answers given since `mark`.
    template <typename Test>
    bool AnsweredSince(const Mark& mark, Frame::Kind kind, uint16_t code, Test&& test) {
        const std::lock_guard lock(mutex_);
        return std::ranges::any_of(From(sent_, mark.answers), [&](const Sent& sent) {
            return sent.raw ||
                   (sent.kind == kind && sent.code == code && sent.Accepts() && test(ByteView(sent.data)));
        });
    }

    Mark Marked() {
        const std::lock_guard lock(mutex_);
        return {sent_.size(), asked_.size()};
    }

    // Whether each of the host's requests of `command` since `mark` whose data pass `test` can, in turn, have
    // taken an answer that accepted it. A request takes the first answer that decides it among those after
    // the one that the request before it took: at the latest the first that the device gave once it had the
    // request, and earlier a late one, meant for an earlier request. Taking the earliest accepting one each
    // time leaves the most to the requests after it.
    template <typename Test>
    bool EachAcceptedSince(const Mark& mark, Command command, Test&& test) {
        const std::lock_guard lock(mutex_);
        const auto code = static_cast<uint8_t>(command);
        size_t next = mark.answers;
        for (size_t index = mark.frames; index < asked_.size(); ++index) {
            const Sent& request = asked_[index];
            if (request.kind != Frame::Kind::Command || request.code != code || !test(ByteView(request.data)))
                continue;
            const auto decides = [&](const Sent& answer) {
                return answer.Decides(request.kind, request.code, request.channel);
            };
            const auto answers = From(sent_, next);
            const auto latest = std::ranges::find_if(
                answers, [&](const Sent& answer) { return answer.frames > index && decides(answer); });
            const auto end = latest == answers.end() ? latest : std::next(latest);
            const auto taken = std::find_if(answers.begin(), end, [&](const Sent& answer) {
                return decides(answer) && answer.Accepts();
            });
            if (taken == end) return false;
            next += static_cast<size_t>(taken - answers.begin()) + 1;
        }
        return true;
    }

    // The block that the host's last settings write on the channel since `mark` sent, from its pieces.
    std::optional<Bytes> WrittenSince(const Mark& mark, sim::Channel channel) {
        const std::lock_guard lock(mutex_);
        std::optional<Bytes> block;
        for (const Sent& frame : From(asked_, mark.frames)) {
            if (frame.kind != Frame::Kind::Command ||
                frame.code != static_cast<uint8_t>(Command::WriteSettings) || frame.channel != channel)
                continue;
            const auto piece = SettingsPiece::Decode(frame.data);
            if (!piece) continue;
            if (piece->offset == 0 || !block || block->size() != piece->total) block = Bytes(piece->total);
            CopyBytes(piece->bytes, MutableByteView(*block).subspan(piece->offset));
        }
        return block;
    }

    // The device's answers to `command` since `mark` that carried data.
    std::vector<Bytes> RepliesSince(const Mark& mark, Command command) {
        const std::lock_guard lock(mutex_);
        std::vector<Bytes> replies;
        for (const Sent& sent : From(sent_, mark.answers)) {
            if (sent.kind == Frame::Kind::Command && sent.code == static_cast<uint8_t>(command) &&
                !sent.verdict)
                replies.push_back(sent.data);
        }
        return replies;
    }
    bool RawSince(const Mark& mark) {
        const std::lock_guard lock(mutex_);
        return std::ranges::any_of(From(sent_, mark.answers), &Sent::raw);
    }

    // The host's last time request, from before it was sent; nothing once a time answer was taken for it.
    void NoteTimeAsked(const Mark& mark) { time_asked_ = mark; }
    std::optional<Mark> TakeTimeAsked() { return std::exchange(time_asked_, std::nullopt); }
    template <typename Test>
    bool Answered(ExtendedCommand command, Test&& test) {
        return Answered(Frame::Kind::Extended, static_cast<uint16_t>(command), std::forward<Test>(test));
    }
    template <typename Test>
    bool Answered(Command command, Test&& test) {
        return Answered(Frame::Kind::Command, static_cast<uint16_t>(command), std::forward<Test>(test));
    }

private:
    static std::span<const Sent> From(const std::vector<Sent>& record, size_t start) {
        return std::span(record).subspan(std::min(start, record.size()));
    }

    void Answer(const sim::Peer& from, const Frame& frame, const Piece& piece) {
        const bool extended = frame.kind == Frame::Kind::Extended;
        switch (piece.how) {
            case How::Reply:
                Reply(from, frame.kind, frame.code, piece.bytes);
                break;
            case How::Verdict:
                Give(from, extended
                               ? EncodeResult(ExtendedCommand{frame.code}, CommandStatus{piece.code})
                               : EncodeRefusal(static_cast<Command>(frame.code), CommandStatus{piece.code}));
                break;
            case How::OtherReply:
                Reply(from, piece.code & 0x8000 ? Frame::Kind::Extended : Frame::Kind::Command,
                      piece.code & 0x7FFF, piece.bytes);
                break;
            case How::Report:
                Give(from, EncodeCommand(static_cast<Command>(piece.code), piece.bytes));
                break;
            case How::Traffic:
                SendTraffic(from, piece);
                break;
            case How::Raw:
                GiveRaw(from);
                from.Send(piece.bytes);
                break;
            default:
                break;
        }
    }

    void Reply(const sim::Peer& from, Frame::Kind kind, uint16_t code, const Bytes& data) {
        if (data.size() > kMaxFrameData - 8) return;
        if (kind == Frame::Kind::Extended) {
            Give(from, EncodeReply(ExtendedCommand{code}, data));
        } else {
            Give(from, EncodeReply(static_cast<Command>(code), data));
        }
    }

    // Sends an answer and records it as the host will read it. Bytes that do not read as whole frames may
    // mean anything with what comes after them.
    void Give(const sim::Peer& from, const Bytes& bytes) {
        FrameSplitter reader(Direction::ToHost);
        reader.Feed(bytes);
        std::vector<Sent> frames;
        while (const auto frame = reader.Next()) {
            if (frame->kind == Frame::Kind::Message) continue;
            if (const auto verdict = Verdict::Decode(*frame)) {
                frames.push_back(
                    {.kind = verdict->kind, .code = verdict->code, .data = {}, .verdict = verdict->status});
            } else {
                frames.push_back({.kind = frame->kind,
                                  .code = frame->code,
                                  .data = Bytes(frame->data.begin(), frame->data.end())});
            }
        }
        const StreamDamage damage = reader.TakeDamage();
        if (reader.Pending() != 0 || damage.framing || damage.checksum) {
            GiveRaw(from);
            frames.clear();
        }
        for (Sent& sent : frames) {
            sent.channel = from.channel;
            sent.frames = asked_.size();
            sent_.push_back(std::move(sent));
        }
        from.Send(bytes);
    }

    void GiveRaw(const sim::Peer& from) {
        sent_.push_back({.kind = Frame::Kind::Command,
                         .code = 0,
                         .data = {},
                         .raw = true,
                         .channel = from.channel,
                         .frames = asked_.size()});
    }

    static void SendTraffic(const sim::Peer& from, const Piece& piece) {
        DaxMessage message{};
        ByteReader reader(piece.bytes);
        message.status = reader.U32Le().value_or(0);
        message.protocol = reader.U8().value_or(0);
        message.arbitrationId = reader.U32Le().value_or(0);
        SetMessageNetworkId(message, NetworkId{piece.code});
        const ByteView data = reader.Rest();
        if (data.size() <= sizeof message.data) {
            message.dataLength = static_cast<uint8_t>(CopyBytes(data, message.data));
        } else {
            message.hasExtraData = 1;
            message.extraData = const_cast<uint8_t*>(data.data());
            message.dataLength = static_cast<uint8_t>(data.size());
            message.headerLength = static_cast<uint8_t>(data.size() >> 8);
        }
        if (!IsEncodable(message)) return;
        Bytes frame;
        AppendReceived(message, frame);
        from.Send(frame);
    }

    std::mutex mutex_;
    std::deque<Piece> pieces_;
    std::vector<Sent> sent_;
    std::vector<Sent> asked_;
    std::optional<Mark> time_asked_;  // only the harness's thread
    std::map<std::pair<uint64_t, sim::Channel>, std::unique_ptr<FrameSplitter>> splitters_;
};

// One host call: its step of the input, the handle, and the device that answers it.
struct Call {
    DaxHandle handle;
    const cvyrDravik& driver;  // the handle's, for the model that it found
    NonsenseDevice& device;
    uint8_t arg;
    ByteView extra;  // the input's bytes after the step, for calls that send data
    Mark start;      // where the device's record was when the call began
};

// A call's bound is `bound`, and `per_arg` for each unit of the step's argument where that is a time-out.
struct Operation {
    Milliseconds bound;
    void (*run)(Call&);
    Milliseconds per_arg{};
};

using fuzz::Require;

constexpr Milliseconds kQuestion = 816ms;
constexpr Milliseconds kSettingsStep = 7s;

bool StartsWith(ByteView answer, ByteView held) {
    return answer.size() >= held.size() && std::equal(held.begin(), held.end(), answer.begin());
}

template <typename T>
bool HeldAt(ByteView answer, size_t offset, const T& value) {
    return answer.size() >= offset + sizeof(T) && std::memcmp(answer.data() + offset, &value, sizeof(T)) == 0;
}

// A command that succeeded was carried out: the device answered it, or said that it was done.
void Carried(Call& call, int result, ExtendedCommand command) {
    if (result == 1) Require(call.device.Answered(command, [](ByteView) { return true; }));
}

// A settings write that succeeded had each piece that it asked to be acknowledged, and each save, accepted
// by an answer of its own: a piece that was refused or met silence fails the write.
bool Written(Call& call, int result) {
    if (result != 1 || call.device.RawSince(call.start)) return false;
    const auto acknowledged = [](ByteView data) {
        const auto piece = SettingsPiece::Decode(data);
        return !piece || piece->acknowledge;
    };
    Require(call.device.EachAcceptedSince(call.start, Command::WriteSettings, acknowledged));
    Require(call.device.EachAcceptedSince(call.start, Command::StoreSettings, [](ByteView) { return true; }));
    return true;
}

// The layout of the main unit's block, by the structure that the host is told it has.
std::optional<SettingsLayout> MainLayout(const Call& call) {
    uint32_t settings_type = 0;
    const auto type = call.driver.GetTransportDeviceType();
    if (!type || vyrdaxGetDeviceSettingsType(call.handle, DAX_CHANNEL_MAIN, &settings_type) != 1)
        return std::nullopt;
    for (const BoardKind board : {BoardKind::Talmo, BoardKind::Lorrit, BoardKind::Sprett}) {
        if (GetSettingsType(*type, board) == settings_type) return GetSettingsLayout(*type, board);
    }
    return std::nullopt;
}

// Whether the model has the network: the models with expansion modules list none, and their structure
// tells.
bool HasNetwork(const Call& call, const SettingsLayout& layout, NetworkId network) {
    const auto port = call.driver.GetDevicePort();
    if (!port || port->GetSupportedNetworks().empty()) return layout.HasNetwork(network);
    return port->GetSupportedNetworks().contains(static_cast<uint32_t>(NetworkIdToDeviceIndex(network)));
}

// Whether `after` differs from `before` only within the rows that `changes` picks.
template <typename Changes>
bool ChangedOnlyIn(ByteView before, ByteView after, const SettingsLayout& layout, Changes&& changes) {
    if (before.size() != after.size()) return false;
    for (size_t offset = 0; offset < before.size(); ++offset) {
        if (before[offset] == after[offset]) continue;
        const bool within = std::ranges::any_of(layout.rows, [&](const SettingRow& row) {
            return changes(row) && offset >= row.offset && offset < row.offset + row.size;
        });
        if (!within) return false;
    }
    return true;
}

// A bit-rate change that succeeded left one of the blocks that the device gave holding the rate on a
// network that the model has, with nothing changed beyond that network's records, and changed nothing on
// one that it lacks. A block that held the rate already is not sent again.
void RateWritten(Call& call, int result, uint32_t rate, NetworkId network) {
    if (!Written(call, result)) return;
    const auto layout = MainLayout(call);
    if (!layout) return;
    const auto type = call.driver.GetTransportDeviceType();
    const bool has = HasNetwork(call, *layout, network);
    const auto written = call.device.WrittenSince(call.start, kMainChannel);
    const auto made = [&](const Bytes& read) {
        const Bytes& block = written.value_or(read);
        if (!has) return block == read;
        const auto settings = DeviceSettings(*type, *layout, block);
        return GetBitRateInUse(settings, network) == rate &&
               ChangedOnlyIn(read, block, *layout,
                             [&](const SettingRow& row) { return row.network == network; });
    };
    for (const Command read : {Command::ReadSettings, Command::ReadSettingsExtended}) {
        if (std::ranges::any_of(call.device.RepliesSince(call.start, read), made)) return;
    }
    Require(false);
}

// The device's time as the host gives it, which some models scale from 10 ns to 25 ns.
bool IsDeviceTime(uint64_t ticks, ByteView answer) {
    const auto time = ByteReader(answer).U64Le();
    constexpr uint64_t kTopBit = uint64_t{1} << 63;
    return time && (ticks == *time || ticks == ((*time & kTopBit) | (*time & ~kTopBit) * 2 / 5));
}

// The bus traffic and the records that the device sent meanwhile.
void Traffic(Call& call) {
    DaxMessage message{.protocol = DAX_PROTOCOL_CAN, .dataLength = static_cast<uint8_t>(call.arg % 9)};
    message.arbitrationId = 0x100 + call.arg;
    vyrdaxTxMessages(call.handle, &message, DAX_NETWORK_HS_CAN, 1);
    static std::vector<DaxMessage> records(DAX_MAX_MESSAGES);
    int32_t count = 0;
    int32_t errors = 0;
    if (vyrdaxGetMessages(call.handle, records.data(), &count, &errors) != 1) return;
    Require(count >= 0 && count <= DAX_MAX_MESSAGES);
    volatile uint8_t sum = 0;
    for (const DaxMessage& record : std::span(records).first(static_cast<size_t>(count))) {
        for (const uint8_t byte : LongPayload(record)) sum = sum + byte;
    }
}

const Operation kOperations[] = {
    // A transmit gives up after a second in which the device takes nothing.
    {1000ms, Traffic},
    {kQuestion,
     [](Call& call) {
         DaxFirmwareInfo info{};
         vyrdaxGetHWFirmwareInfo(call.handle, &info);
     }},
    {kQuestion,
     [](Call& call) {
         DaxClockTime time{};
         if (vyrdaxGetRTC(call.handle, &time) != 1) return;
         Require(call.device.Answered(ExtendedCommand::RtcRead, [&](ByteView answer) {
             return answer.size() >= 8 && answer[0] == time.second && answer[1] == time.minute &&
                    answer[2] == time.hour && answer[4] == time.day && answer[5] == time.month;
         }));
     }},
    {3000ms,
     [](Call& call) {
         uint8_t data[DAX_SECTOR_SIZE];
         uint32_t length = 0;
         if (vyrdaxReadSDCard(call.handle, call.arg, data, &length) != 1) return;
         Require(length <= DAX_SECTOR_SIZE);
         Require(call.device.Answered(ExtendedCommand::SectorRead, [&](ByteView answer) {
             return answer.size() >= length && StartsWith(answer, ByteView(data, length));
         }));
     }},
    {kQuestion,
     [](Call& call) {
         DaxDiskDetails details{};
         if (vyrdaxRequestDiskDetails(call.handle, &details) != 1) return;
         Require(call.device.Answered(ExtendedCommand::DiskDetails,
                                      [&](ByteView answer) { return HeldAt(answer, 4, details); }));
     }},
    {1000ms,
     [](Call& call) {
         DaxDiskFormatProgress progress{};
         if (vyrdaxRequestDiskFormatProgress(call.handle, &progress) != 1) return;
         Require(call.device.Answered(ExtendedCommand::DiskFormatProgress, [&](ByteView answer) {
             return HeldAt(answer, 4, progress.sectorsRemaining) && HeldAt(answer, 12, progress.state);
         }));
     }},
    {kQuestion,
     [](Call& call) {
         int32_t running = -1;
         if (vyrdaxScriptGetScriptStatus(call.handle, &running) != 1) return;
         Require(call.device.Answered(ExtendedCommand::ScriptStatus, [&](ByteView answer) {
             uint32_t word = 0;
             return answer.size() >= 4 &&
                    (std::memcpy(&word, answer.data(), 4), (word != 0) == (running == 1));
         }));
     }},
    {3000ms,
     [](Call& call) {
         uint32_t words[DAX_SCRIPT_STATUS_WORDS + 2];
         const uint32_t capacity = call.arg % (DAX_SCRIPT_STATUS_WORDS + 3);
         uint32_t count = 0xFFFF;
         if (vyrdaxScriptGetScriptStatusEx(call.handle, words, capacity, &count) != 1) return;
         Require(count <= std::min<uint32_t>(capacity, DAX_SCRIPT_STATUS_WORDS));
         Require(call.device.Answered(ExtendedCommand::ScriptStatus, [&](ByteView answer) {
             return StartsWith(answer, ByteView(reinterpret_cast<const uint8_t*>(words), count * 4));
         }));
     }},
    {kQuestion,
     [](Call& call) {
         int32_t status = -1;
         if (vyrdaxScriptGetFBlockStatus(call.handle, call.arg, &status) != 1) return;
         Require(call.device.Answered(ExtendedCommand::FunctionBlockStatus, [&](ByteView answer) {
             return answer.size() >= 2 && status == (answer[0] | answer[1] << 8);
         }));
     }},
    {kQuestion,
     [](Call& call) {
         double value = 0;
         if (vyrdaxScriptReadAppSignal(call.handle, call.arg, &value) != 1) return;
         Require(call.device.Answered(ExtendedCommand::AppSignalRead, [&](ByteView answer) {
             return HeldAt(answer, 0, value) || (value != value && answer.size() >= 8);
         }));
     }},
    {kQuestion,
     [](Call& call) {
         DaxIso15765RxMessage definition{};
         if (vyrdaxScriptReadISO15765_2_RxMessage(call.handle, call.arg, &definition) != 1) return;
         Require(call.device.Answered(ExtendedCommand::Iso15765RxRead,
                                      [&](ByteView answer) { return HeldAt(answer, 0, definition); }));
     }},
    {kQuestion,
     [](Call& call) {
         uint32_t words[2] = {0xA5A5A5A5, 0x5A5A5A5A};
         vyrdaxGetISO15765Status(call.handle, DAX_NETWORK_HS_CAN, call.arg & 1, call.arg & 2, &words[0],
                                 &words[1]);
         if (words[0] == 0xA5A5A5A5 && words[1] == 0x5A5A5A5A) return;
         Require(call.device.Answered(ExtendedCommand::Iso15765Status,
                                      [&](ByteView answer) { return HeldAt(answer, 0, words); }));
     }},
    {kQuestion,
     [](Call& call) {
         uint8_t status = 0;
         const ByteView data = call.extra.first(std::min<size_t>(call.extra.size(), call.arg));
         if (vyrdaxGenericAPISendCommand(call.handle, 1, 2, 3, data.data(),
                                         static_cast<uint32_t>(data.size()), &status) != 1)
             return;
         Require(call.device.Answered(ExtendedCommand::GenericSend, [&](ByteView answer) {
             return !answer.empty() && answer[0] == status;
         }));
     }},
    {kQuestion,
     [](Call& call) {
         uint8_t command = 0;
         uint8_t data[256];
         uint32_t length = call.arg;
         if (vyrdaxGenericAPIReadData(call.handle, 1, 2, &command, data, &length) != 1) return;
         Require(length <= call.arg);
         Require(call.device.Answered(ExtendedCommand::GenericRead, [&](ByteView answer) {
             return answer.size() == length + 1 && answer[0] == command &&
                    StartsWith(answer.subspan(1), ByteView(data, length));
         }));
     }},
    {kQuestion,
     [](Call& call) {
         uint8_t command = 0;
         uint8_t status = 0;
         uint8_t finished = 0;
         if (vyrdaxGenericAPIGetStatus(call.handle, 1, 2, &command, &status, &finished) != 1) return;
         Require(call.device.Answered(ExtendedCommand::GenericStatus, [&](ByteView answer) {
             return answer.size() >= 3 && answer[0] == command && answer[1] == status &&
                    (answer[2] != 0) == (finished != 0);
         }));
     }},
    {2000ms,
     [](Call& call) {
         DaxPhyAccess accesses[4] = {};
         const uint32_t count = call.arg % 4 + 1;
         for (uint32_t i = 0; i < count; ++i) accesses[i] = {.registerAddress = static_cast<uint16_t>(i)};
         if (vyrdaxReadWritePHYSettings(call.handle, accesses, 0, count) != 1) return;
         Require(call.device.Answered(ExtendedCommand::PhyAccess, [&](ByteView answer) {
             if (answer.size() < count * sizeof(DaxPhyAccess)) return false;
             for (uint32_t i = 0; i < count; ++i) {
                 if (!HeldAt(answer, i * sizeof(DaxPhyAccess) + 6, accesses[i].value)) return false;
             }
             return true;
         }));
     }},
    {kQuestion,
     [](Call& call) {
         uint32_t version = 0;
         uint32_t status = 0;
         if (vyrdaxGetPhyFwVersion(call.handle, call.arg % 3, &version, &status) != 1) return;
         Require(status == DAX_PHY_OK);
         Require(call.device.Answered(ExtendedCommand::PhyVersion,
                                      [&](ByteView answer) { return HeldAt(answer, 0, version); }));
     }},
    {0ms,
     [](Call& call) {
         call.device.NoteTimeAsked(call.start);
         vyrdaxSendHWTimeRequest(call.handle, 0);
     }},
    // A time answer that came after the last request, and that no earlier call took.
    {0ms,
     [](Call& call) {
         uint64_t ticks = 0;
         if (vyrdaxReceiveHWTimeResponse(call.handle, &ticks, call.arg * 20u) != 1) return;
         const auto asked = call.device.TakeTimeAsked();
         Require(asked &&
                 call.device.AnsweredSince(*asked, Frame::Kind::Command, static_cast<uint8_t>(Command::Time),
                                           [&](ByteView answer) { return IsDeviceTime(ticks, answer); }));
     },
     20ms},
    {kSettingsStep,
     [](Call& call) {
         DaxDeviceSettings settings{};
         settings.type = call.arg % 24;
         vyrdaxGetDeviceSettings(call.handle, &settings, -1, DAX_CHANNEL_MAIN);
     }},
    {kSettingsStep,
     [](Call& call) {
         char values[64];
         vyrdaxGetDeviceParameters(call.handle, "can1/Baudrate,network_enables", values, sizeof values);
     }},
    {kQuestion,
     [](Call& call) {
         uint64_t imei = 0;
         if (vyrdaxGetIMEI(call.handle, &imei) != 1) return;
         Require(
             call.device.Answered(Command::Imei, [&](ByteView answer) { return HeldAt(answer, 0, imei); }));
     }},
    {kQuestion,
     [](Call& call) {
         uint32_t supported = 0;
         const int result = vyrdaxIsDeviceFeatureSupported(call.handle, call.arg, &supported);
         Require(result == static_cast<int>(supported));
         if (result != 1) return;
         // The feature's bit of the list, which is in 32-bit words.
         Require(call.device.Answered(ExtendedCommand::FeatureList, [&](ByteView answer) {
             const size_t byte = call.arg / 32 * 4 + call.arg % 32 / 8;
             return byte < answer.size() / 4 * 4 && (answer[byte] >> call.arg % 8 & 1) != 0;
         }));
     }},
    {0ms,
     [](Call& call) {
         DaxComponentVersion versions[16];
         uint64_t count = std::size(versions);
         vyrdaxGetComponentVersions(call.handle, versions, &count, 0);
         uint8_t chips[64];
         vyrdaxGetAllChipVersions(call.handle, chips, sizeof chips);
         uint8_t status[DAX_DEVICE_STATUS_SIZE];
         uint64_t size = sizeof status;
         vyrdaxGetDeviceStatus(call.handle, status, &size);
         uint32_t serial = 0;
         vyrdaxGetSerialNumber(call.handle, &serial);
     }},
    {kQuestion,
     [](Call& call) {
         char text[256];
         uint32_t count = 0;
         if (vyrdaxGetTextApi(call.handle, text, call.arg, &count, 0) != 1) return;
         Require(count <= call.arg);
         Require(call.device.Answered(ExtendedCommand::TextRead, [&](ByteView answer) {
             return StartsWith(answer, ByteView(reinterpret_cast<const uint8_t*>(text), count));
         }));
     }},
    {kQuestion,
     [](Call& call) {
         uint8_t data[256];
         uint32_t count = 0;
         if (vyrdaxGetLogDataStream(call.handle, data, call.arg, &count) != 1) return;
         Require(count <= call.arg);
         Require(call.device.Answered(ExtendedCommand::LogRead, [&](ByteView answer) {
             return StartsWith(answer, ByteView(data, count));
         }));
     }},
    // The commands that only succeed or fail, and succeed only on an answer.
    {kQuestion,
     [](Call& call) {
         const ByteView script = call.extra.first(std::min<size_t>(call.extra.size(), call.arg + 1u));
         Carried(call, vyrdaxScriptLoad(call.handle, script.data(), static_cast<uint32_t>(script.size()), 0),
                 ExtendedCommand::ScriptLoad);
     }},
    {kQuestion,
     [](Call& call) {
         Carried(call, vyrdaxScriptStart(call.handle, call.arg % 8), ExtendedCommand::ScriptStart);
     }},
    {kQuestion,
     [](Call& call) { Carried(call, vyrdaxScriptStop(call.handle), ExtendedCommand::ScriptStop); }},
    {kQuestion,
     [](Call& call) {
         Carried(call, vyrdaxScriptClear(call.handle, call.arg % 8), ExtendedCommand::ScriptClear);
     }},
    {kQuestion,
     [](Call& call) {
         Carried(call, vyrdaxISO15765_EnableNetworks(call.handle, call.arg),
                 ExtendedCommand::Iso15765Networks);
     }},
    {kQuestion, [](Call& call) { vyrdaxDownloadISO15765_2_TXScript(call.handle); }},
    {2500ms,
     [](Call& call) {
         uint8_t data[DAX_SECTOR_SIZE] = {call.arg};
         Carried(call, vyrdaxWriteSDCard(call.handle, call.arg, data), ExtendedCommand::SectorWrite);
     }},
    {kQuestion,
     [](Call& call) {
         const DaxClockTime time{.second = call.arg, .minute = 1, .hour = 2, .day = 3, .month = 4, .year = 5};
         Carried(call, vyrdaxSetRTC(call.handle, &time), ExtendedCommand::RtcWrite);
     }},
    {kQuestion, [](Call& call) { vyrdaxEnableNetworkCom(call.handle, call.arg & 1); }},
    // The wait is on the wall clock, which no test clock shortens: a few milliseconds at most.
    {0ms, [](Call& call) { vyrdaxWaitForRxMessagesWithTimeOut(call.handle, call.arg % 8u); }, 1ms},
    {kSettingsStep,
     [](Call& call) {
         uint8_t block[DAX_MAX_CONFIGURATION_SIZE];
         int32_t length = call.arg & 1 ? DAX_MIN_CONFIGURATION_SIZE : DAX_MAX_CONFIGURATION_SIZE;
         if (vyrdaxGetConfiguration(call.handle, block, &length) != 1) return;
         Require(length > 0 && length <= DAX_MAX_CONFIGURATION_SIZE);
         const ByteView read(block, static_cast<size_t>(length));
         Require(call.device.Answered(Command::ReadSettings, [&](ByteView answer) {
             return std::ranges::equal(answer, read);
         }) || call.device.Answered(Command::ReadSettingsExtended, [&](ByteView answer) {
             return std::ranges::equal(answer, read);
         }));
     }},
    // A change reads the block, sends it back in pieces and saves it: each step may take 7 s.
    {kSettingsStep * (2 + SettingsBlock::kMaxSize / SettingsPiece::kMaxBytes + 1),
     [](Call& call) {
         const uint32_t rate = 125'000u << (call.arg % 4);
         RateWritten(call, vyrdaxSetBitRate(call.handle, rate, DAX_NETWORK_HS_CAN), rate, DAX_NETWORK_HS_CAN);
     }},
    {kSettingsStep * (2 + SettingsBlock::kMaxSize / SettingsPiece::kMaxBytes + 1),
     [](Call& call) {
         int32_t error_index = 0;
         Written(call, vyrdaxSetDeviceParameters(call.handle, "can1/Baudrate=8,network_enables=3",
                                                 &error_index, call.arg & 1));
     }},
    // The components asked anew, within one question's wait.
    {kQuestion,
     [](Call& call) {
         DaxComponentVersion versions[16];
         uint64_t count = call.arg % (std::size(versions) + 1);
         if (vyrdaxGetComponentVersions(call.handle, versions, &count, 1) == 1) Require(count > 0);
         DaxMacAddress addresses[DAX_MAX_MAC_ADDRESSES];
         Require(vyrdaxGetMacAddrList(call.handle, addresses) <= DAX_MAX_MAC_ADDRESSES);
     }},
    // The bound is a wait of 100 ms for each of the answers, and the image takes three at most.
    {300ms,
     [](Call& call) {
         static uint8_t image[3 * 4096];
         const uint32_t capacity = call.arg * 48u;
         uint64_t size = capacity;
         if (vyrdaxReadOtteryFirmware(call.handle, image, &size, 100) != 1) return;
         Require(size <= capacity);
     }},
    {kQuestion,
     [](Call& call) {
         DaxGptpStatus status{};
         if (vyrdaxGetGPTPStatus(call.handle, &status) != 1) return;
         Require(call.device.Answered(ExtendedCommand::GptpStatus,
                                      [&](ByteView answer) { return HeldAt(answer, 0, status); }));
     }},
    {kQuestion,
     [](Call& call) {
         Carried(call, vyrdaxScriptStartFBlock(call.handle, call.arg), ExtendedCommand::FunctionBlockStart);
     }},
    {kQuestion,
     [](Call& call) {
         Carried(call, vyrdaxScriptWriteAppSignal(call.handle, call.arg, call.arg / 3.0),
                 ExtendedCommand::AppSignalWrite);
     }},
    {kQuestion,
     [](Call& call) {
         DaxIso15765TxMessage message{.id = 0x7E0, .length = call.arg % 16u};
         Carried(call, vyrdaxISO15765_TransmitMessage(call.handle, DAX_NETWORK_HS_CAN, &message, 0),
                 ExtendedCommand::Iso15765Transmit);
     }},
    {kQuestion,
     [](Call& call) {
         Carried(call, vyrdaxRequestDiskFormatCancel(call.handle), ExtendedCommand::DiskFormatCancel);
     }},
    // Each of the image's three pieces at most may take 2 s.
    {3 * 2000ms,
     [](Call& call) {
         static const std::vector<uint8_t> image(3 * 4096, 0x5A);
         uint32_t status = 0;
         vyrdaxFlashPhyFirmware(call.handle, call.arg % 3, image.data(), call.arg * 48u, &status);
     }},
    {0ms,
     [](Call& call) {
         int32_t codes[DAX_MAX_ERRORS];
         int32_t count = 0;
         if (vyrdaxGetErrorMessages(call.handle, codes, &count) != 1) return;
         Require(count >= 0 && count <= DAX_MAX_ERRORS);
         for (const int32_t code : std::span(codes, static_cast<size_t>(count))) {
             char short_text[32];
             char long_text[256];
             int32_t short_length = sizeof short_text;
             int32_t long_length = sizeof long_text;
             int32_t severity = 0;
             int32_t restart = 0;
             vyrdaxGetErrorInfo(code, short_text, long_text, &short_length, &long_length, &severity,
                                &restart);
         }
     }},
    // Writes without a read first: the pieces and the save.
    {kSettingsStep * (SettingsBlock::kMaxSize / SettingsPiece::kMaxBytes + 2),
     [](Call& call) {
         DaxDeviceSettings settings{};
         settings.type = call.arg & 0x3F;
         Written(call,
                 vyrdaxSetDeviceSettings(call.handle, &settings, -1, call.arg & 0x40, DAX_CHANNEL_MAIN));
     }},
    {kSettingsStep * (SettingsBlock::kMaxSize / SettingsPiece::kMaxBytes + 2),
     [](Call& call) {
         const ByteView block = call.extra.first(std::min<size_t>(call.extra.size(), call.arg * 16u));
         if (Written(call,
                     vyrdaxSendConfiguration(call.handle, block.data(), static_cast<int32_t>(block.size()))))
             Require(call.device.WrittenSince(call.start, kMainChannel) == Bytes(block.begin(), block.end()));
     }},
};

// The first byte of the input picks one of these.
constexpr const char* kModels[] = {"Talmo3", "Quarrin", "Talmo2", "DravikConnect", "ZebDunmere", "ZebTarrow"};

SettlingClock& TheClock() {
    static SettlingClock clock;
    return clock;
}

// One simulation for the whole run, with a device of each model once it is first wanted. Only the driver's
// connect reaches the simulated device, so every input finds it as the one before left it.
sim::Device& DeviceOfModel(size_t model) {
    static sim::Simulator simulator;
    static std::array<sim::Device*, std::size(kModels)> devices{};
    if (!devices[model]) devices[model] = &simulator.Add({.model = kModels[model], .link = ""});
    devices[model]->Restart();
    return *devices[model];
}

// Each step: the operation, its argument, and the pieces that answer it, each as how, code, length, bytes.
struct Step {
    size_t operation;
    uint8_t arg;
    std::vector<Piece> pieces;
    ByteView extra;
};

std::optional<Step> NextStep(ByteReader& reader) {
    const auto start = fuzz::NextStepStart(reader);
    if (!start) return std::nullopt;
    Step step{.operation = start->operation % std::size(kOperations), .arg = start->arg};
    for (uint8_t i = 0; i < start->pieces % 8; ++i) {
        const auto how = reader.U8();
        const auto code = reader.U16Le();
        const auto length = reader.U8();
        if (!length) break;  // the input has ended
        // A length with its top bit set is the high byte of a longer one, for the long answers.
        const size_t size = *length & 0x80 ? size_t{*length & 0x7Fu} << 8 | reader.U8().value_or(0) : *length;
        const ByteView bytes = reader.Take(std::min(size, reader.Remaining())).value_or(ByteView{});
        step.pieces.push_back({.how = static_cast<How>((*how & 0x7F) % static_cast<uint8_t>(How::kCount)),
                               .code = *code,
                               .more = (*how & 0x80) != 0,
                               .bytes = Bytes(bytes.begin(), bytes.end())});
    }
    step.extra = reader.Rest();
    return step;
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    if (size == 0) return 0;
    SettlingClock& clock = TheClock();
    // Its top bit keeps the device's clock in step with the host's.
    sim::Device& device = DeviceOfModel((data[0] & 0x7F) % std::size(kModels));
    auto transport = std::make_unique<test::MemoryTransport>(device);
    test::MemoryTransport& line = *transport;
    // The connect's look for a quiet line waits on the wall clock.
    line.hasty_reader = std::this_thread::get_id();
    auto driver = std::make_unique<cvyrDravik>(std::move(transport));
    clock.Watch(driver.get(), &line, device.ChannelCount());
    driver->SetStartupFlag((data[0] & 0x80) != 0);
    clock.SetPatient(true);
    // Once the simulated device has answered the identity request, it has handled all that the connect sent.
    const bool opened = driver->OpenDevice() && driver->Commands().Request(Command::Identity).Ok();
    clock.SetPatient(false);
    if (!opened) {
        clock.Watch(nullptr, nullptr, 0);
        return 0;
    }
    const auto nonsense = std::make_shared<NonsenseDevice>();
    for (sim::Channel channel = 0; channel < device.ChannelCount(); ++channel) {
        device.SetPersonality(nonsense, channel);
    }
    const cvyrDravik* host = driver.get();
    const DaxHandle handle = RegisterDaxObject(std::make_unique<CDaxBaseOvercvyrDravik>(std::move(driver)));

    ByteReader reader(ByteView(data + 1, size - 1));
    while (const auto step = NextStep(reader)) {
        const Operation& operation = kOperations[step->operation];
        nonsense->Queue(step->pieces);
        Call call{handle, *host, *nonsense, step->arg, step->extra, nonsense->Marked()};
        clock.BeginCall();
        operation.run(call);
        const Duration waited = clock.EndCall();
        // A little more than the bound, for the real time that answered waits took.
        fuzz::Require(waited <= operation.bound + operation.per_arg * step->arg + 50ms);
    }
    nonsense->Queue({});
    // Closed while the clock still watches the line, which the free takes down with the driver.
    int32_t errors = 0;
    vyrdaxClosePort(handle, &errors);
    clock.Watch(nullptr, nullptr, 0);
    vyrdaxFreeObject(handle);
    return 0;
}
