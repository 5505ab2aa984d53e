// A device driven by text commands that answers nonsense. The text-command object speaks over a link whose
// answers are the input: each request that it writes is answered by the next group of pieces, each piece
// arriving some time after the request, or failing the link. The host's calls go to the object one after
// another on a clock that only the object's sleeps move. Every call must return within the reply time-outs
// that it may wait out, and a call that succeeds must hold only what the bytes read after its request held.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/text/text_api.h"
#include "platform/text/number_parsing.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

using fuzz::Require;

// Time that passes only when the object sleeps, so that its waits cost nothing and a wait is measured
// exactly.
class VirtualClock final : public Clock {
public:
    VirtualClock() : previous_(ReplaceClock(this)) {}
    ~VirtualClock() override { ReplaceClock(previous_); }

    TimePoint Now() override { return now_; }
    void Sleep(Duration duration) override {
        now_ += duration;
        ++sleeps_;
    }
    uint64_t Sleeps() const { return sleeps_; }

private:
    TimePoint now_{};
    uint64_t sleeps_ = 0;
    Clock* previous_;
};

VirtualClock& TheClock() {
    static VirtualClock clock;
    return clock;
}

// How a piece of an answer reaches the object.
enum class How : uint8_t {
    Data,         // its bytes can be read once it has arrived
    NotComplete,  // the link says once that a read is still pending, then as Data
    AskFails,     // asking whether a read is pending fails once, then as Data
    ReadFails,    // the read fails once, and the bytes are lost
};

struct Piece {
    How how = How::Data;
    Duration delay{};  // after the one before, or after the request
    Bytes bytes;
};

// What the object wrote and what it read until its next write.
struct Exchanged {
    std::string request;
    std::string read;
};

// The link to the device. A request takes the next answer: its pieces queue behind what is still unread.
//
// What the object reads before a request, to clear out late answers, is not part of the reply to the request
// before: those polls follow each other without a sleep, while a reply is polled once after the request and
// once after each sleep.
class ScriptedLink final : public cvyrdaxDevice {
public:
    ScriptedLink() : cvyrdaxDevice(DeviceType::Pellmark4_4, 1) {}

    std::unique_ptr<cvyrdaxDevice> Clone() const override { return std::make_unique<ScriptedLink>(); }
    bool Open() override {
        SetOpen(true);
        return true;
    }
    void Close() override { SetOpen(false); }
    bool Purge() override {
        waiting_.clear();
        return true;
    }

    std::optional<bool> IsTransmitReady() override {
        if (refusals_ == 0) return true;
        --refusals_;
        return refusals_ % 2 == 0 ? std::optional<bool>() : false;
    }

    bool Write(ByteView data) override {
        exchanged_.push_back({std::string(AsText(data)), {}});
        polled_since_ = std::nullopt;
        if (answers_.empty()) return true;
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        TimePoint arrival = Now();
        for (Piece& piece : answer.pieces) {
            arrival += piece.delay;
            waiting_.push_back({std::move(piece), arrival});
        }
        refusals_ = answer.refusals;
        return !answer.write_fails;
    }

    std::optional<bool> IsReceiveComplete() override {
        const uint64_t sleeps = TheClock().Sleeps();
        in_reply_ = !exchanged_.empty() && polled_since_ != sleeps;
        polled_since_ = sleeps;
        if (!Arrived()) return true;
        Waiting& next = waiting_.front();
        if (next.piece.how == How::NotComplete || next.piece.how == How::AskFails) {
            const How how = std::exchange(next.piece.how, How::Data);
            if (how == How::AskFails) return std::nullopt;
            return false;
        }
        return true;
    }

    std::optional<size_t> Read(MutableByteView buffer) override {
        if (!Arrived()) return 0;
        Waiting& next = waiting_.front();
        if (next.piece.how == How::ReadFails) {
            waiting_.pop_front();
            return std::nullopt;
        }
        const size_t count = CopyBytes(next.piece.bytes, buffer);
        Bytes& bytes = next.piece.bytes;
        if (in_reply_) exchanged_.back().read += AsText(ByteView(bytes).first(count));
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(count));
        if (bytes.empty()) waiting_.pop_front();
        return count;
    }

    // The answers to the requests to come: each the pieces, the asks for readiness that fail before the
    // request is written, and whether the write fails.
    struct Answer {
        std::vector<Piece> pieces;
        uint8_t refusals = 0;
        bool write_fails = false;
    };
    void Queue(std::vector<Answer> answers) {
        answers_.assign(std::make_move_iterator(answers.begin()), std::make_move_iterator(answers.end()));
        exchanged_.clear();
        polled_since_ = std::nullopt;
    }

    // The exchange of the last request that was exactly this; null when there was none.
    const Exchanged* Find(std::string_view request) const {
        const auto found =
            std::ranges::find(exchanged_.rbegin(), exchanged_.rend(), request, &Exchanged::request);
        return found == exchanged_.rend() ? nullptr : &*found;
    }
    const std::vector<Exchanged>& All() const { return exchanged_; }

private:
    struct Waiting {
        Piece piece;
        TimePoint arrival;
    };

    bool Arrived() {
        // What is empty has nothing to deliver.
        while (!waiting_.empty() && waiting_.front().piece.bytes.empty() &&
               waiting_.front().piece.how != How::ReadFails) {
            waiting_.pop_front();
        }
        return !waiting_.empty() && waiting_.front().arrival <= Now();
    }

    std::deque<ScriptedLink::Answer> answers_;
    std::deque<Waiting> waiting_;
    std::vector<Exchanged> exchanged_;
    uint8_t refusals_ = 0;
    std::optional<uint64_t>
        polled_since_;  // the sleeps at the last poll, nothing when a request came after it
    bool in_reply_ = false;
};

// The reply time-out as the object gives it, and the one poll that may end after it.
constexpr Duration kExchange = 1s + 10ms;
constexpr Duration kBinaryExchange = 100ms + 10ms;

// The line that a device answered with: what was read after the request, without the line ends of an earlier
// reply before it, and at most 100 bytes.
std::string_view ReplyText(const Exchanged& exchanged) {
    std::string_view text = exchanged.read;
    text.remove_prefix(std::min(text.find_first_not_of("\r\n"), text.size()));
    return text.substr(0, 100);
}

std::string_view ReplyLine(const Exchanged& exchanged) {
    const std::string_view text = ReplyText(exchanged);
    return text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3)));
}

// The value of an answer "ok <command> <value>" to a request; nothing unless the device accepted it.
std::optional<std::string_view> Value(const ScriptedLink& link, std::string_view request,
                                      std::string_view command) {
    const Exchanged* exchanged = link.Find(request);
    if (!exchanged) return std::nullopt;
    const std::string_view line = ReplyLine(*exchanged);
    if (!line.starts_with("ok")) return std::nullopt;
    return line.substr(std::min(line.size(), 3 + command.size() + 1));
}

// Whether the text is the version major.minor, in decimal numbers.
bool HeldVersion(std::optional<std::string_view> text, uint8_t major, uint8_t minor) {
    if (!text) return false;
    const auto number = [](std::string_view part, uint8_t expected) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        return !part.empty() && error == std::errc{} && end == part.data() + part.size() && value == expected;
    };
    const size_t dot = text->find('.');
    return dot != text->npos && number(text->substr(0, dot), major) && number(text->substr(dot + 1), minor);
}

void Versions(CDaxBaseTextAPI& object, const ScriptedLink& link) {
    DaxFirmwareInfo info;
    std::memset(&info, 0xA5, sizeof info);
    if (!object.GetHWFirmwareInfo(info)) {
        Require(info.kind == 0 && info.bootloaderMajor == 0 && info.bootloaderMinor == 0 &&
                info.extraMajor == 0 && info.extraMinor == 0);
        return;
    }
    Require(info.kind == DAX_FIRMWARE_INFO_KIND);
    const auto application = Value(link, "ne(0).appversion?\r", "appversion");
    if (application) {
        Require(HeldVersion(application, info.applicationMajor, info.applicationMinor));
        Require(HeldVersion(Value(link, "ne(0).blversion?\r", "blversion"), info.bootloaderMajor,
                            info.bootloaderMinor));
        Require(info.extraMajor == 0 && info.extraMinor == 0);
        return;
    }
    // Asked in binary: the reply is 26 bytes that begin AA 77 18 00 and end with 5.
    const Exchanged* binary = link.Find(std::string_view("\xAA\x07\x00\x01\x00\x12", 6));
    Require(binary != nullptr);
    const std::string_view reply = ReplyText(*binary);
    Require(reply.size() >= 26 && reply.starts_with(std::string_view("\xAA\x77\x18\x00", 4)) &&
            reply[25] == 5);
    const auto at = [&](size_t index) { return static_cast<uint8_t>(reply[index]); };
    Require(info.bootloaderMajor == at(4) && info.bootloaderMinor == at(5) &&
            info.applicationMajor == at(6) && info.applicationMinor == at(7) && info.extraMajor == at(8) &&
            info.extraMinor == at(9));
}

// A call on the object: its step's argument and the input's bytes after the step.
struct Call {
    CDaxBaseTextAPI& object;
    const ScriptedLink& link;
    uint8_t arg;
    ByteView extra;
};

// A command that succeeded was accepted: the device answered its request with "ok".
void Accepted(const Call& call, bool result, const std::string& request) {
    if (result) Require(Value(call.link, request, "").has_value());
}

std::string Number(int64_t number) {
    return std::to_string(number);
}

struct Operation {
    Duration bound;
    void (*run)(const Call&);
};

const Operation kOperations[] = {
    {2 * kExchange + kBinaryExchange, [](const Call& call) { Versions(call.object, call.link); }},
    {kExchange,
     [](const Call& call) {
         const auto value = call.object.ScriptReadAppSignal(call.arg);
         if (!value) return;
         const auto text = Value(call.link, "as(" + Number(call.arg) + ").value?\r", "value");
         Require(text.has_value());
         const double expected = StringToDouble(*text);
         Require(std::bit_cast<uint64_t>(*value) == std::bit_cast<uint64_t>(expected) ||
                 (*value != *value && expected != expected));
     }},
    {kExchange,
     [](const Call& call) {
         Accepted(call, call.object.ScriptStart(call.arg), "ne(0).startbk " + Number(call.arg) + "\r");
     }},
    {kExchange, [](const Call& call) { Accepted(call, call.object.ScriptStop(), "ne(0).stopbk\r"); }},
    {kExchange,
     [](const Call& call) {
         Accepted(call, call.object.ScriptClear(call.arg), "ne(0).clearbk " + Number(call.arg) + "\r");
     }},
    {kExchange,
     [](const Call& call) {
         Accepted(call, call.object.ScriptStartFBlock(call.arg), "fb(" + Number(call.arg) + ").start\r");
     }},
    {kExchange,
     [](const Call& call) {
         Accepted(call, call.object.ScriptStopFBlock(call.arg), "fb(" + Number(call.arg) + ").stop\r");
     }},
    {kExchange,
     [](const Call& call) {
         // The fraction is dropped toward zero.
         const int32_t value = call.arg - 128;
         Accepted(call, call.object.ScriptWriteAppSignal(call.arg, value + (value < 0 ? -0.75 : 0.75)),
                  "as(" + Number(call.arg) + ").value " + Number(value) + "\r");
     }},
    {kExchange,
     [](const Call& call) {
         const ByteView script = call.extra.first(std::min<size_t>(call.extra.size(), call.arg));
         const bool loaded = call.object.ScriptLoad(script, call.arg % 16);
         if (loaded) Require(call.link.All().size() == 1 && Value(call.link, call.link.All()[0].request, ""));
     }},
    // A raw exchange: the reply is one line of what was read, its line end included.
    {kExchange,
     [](const Call& call) {
         const std::string line(AsText(call.extra.first(std::min<size_t>(call.extra.size(), call.arg))));
         const auto reply = call.object.Exchange(line);
         if (!reply) return;
         const Exchanged* exchanged = call.link.Find(line);
         Require(exchanged != nullptr && ReplyText(*exchanged).starts_with(*reply));
         const size_t end = reply->find_first_of(std::string_view("\r\n\0", 3));
         Require(end == reply->npos || (end + 1 == reply->size() && (*reply)[end] != '\0'));
     }},
};

// Each step: the operation, its argument, and the pieces of its answers, each as how, delay, length, bytes.
struct Step {
    size_t operation;
    uint8_t arg;
    std::vector<ScriptedLink::Answer> answers;
    ByteView extra;
};

// The how byte: the way in its low two bits, whether the answer goes on in its top bit; in the first piece
// of an answer, bits 2 to 5 count the failed asks for readiness and bit 6 fails the write. The delay is in
// steps of 5 ms.
std::optional<Step> NextStep(ByteReader& reader) {
    const auto start = fuzz::NextStepStart(reader);
    if (!start) return std::nullopt;
    Step step{.operation = start->operation % std::size(kOperations), .arg = start->arg};
    bool more = false;
    for (uint8_t i = 0; i < start->pieces % 9; ++i) {
        const auto how = reader.U8();
        const auto delay = reader.U8();
        const auto length = reader.U8();
        if (!length) break;  // the input has ended
        const ByteView bytes =
            reader.Take(std::min<size_t>(*length, reader.Remaining())).value_or(ByteView{});
        if (!more) {
            step.answers.push_back(
                {.refusals = static_cast<uint8_t>(*how >> 2 & 0x0F), .write_fails = (*how & 0x40) != 0});
        }
        more = (*how & 0x80) != 0;
        step.answers.back().pieces.push_back({.how = static_cast<How>(*how & 0x03),
                                              .delay = *delay * 5ms,
                                              .bytes = Bytes(bytes.begin(), bytes.end())});
    }
    step.extra = reader.Rest();
    return step;
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    VirtualClock& clock = TheClock();
    auto owned_link = std::make_unique<ScriptedLink>();
    ScriptedLink& link = *owned_link;
    CDaxBaseTextAPI object;
    const DaxDevice record{.deviceType = static_cast<uint32_t>(DeviceType::Pellmark4_4)};
    fuzz::Require(object.OpenOver(CreateDevicePort(record), std::move(owned_link)));

    ByteReader reader(ByteView(data, size));
    while (auto step = NextStep(reader)) {
        const Operation& operation = kOperations[step->operation];
        link.Queue(std::move(step->answers));
        const TimePoint start = clock.Now();
        operation.run({object, link, step->arg, step->extra});
        fuzz::Require(clock.Now() - start <= operation.bound);
    }
    return 0;
}
