// The records that a host hands over for transmitting, and those that a device turns into frames, with any
// flags, counts and protocol: a record that the transmit check passes is encoded into one frame, which cuts
// and decodes into the same record, and the encoder reads no byte beyond those that the counts promise. The
// decoder takes a record only whole: cut short, with a byte more, or with counts that promise other bytes
// than those that follow, it is refused, also in a frame that is sound as a frame. A record is cut where each
// field ends, a byte before that and at a few places that the input picks, rather than everywhere: a search
// that decodes every cut of every input runs too slowly to reach the records that matter.
//
// What a frame carries: every field but the host's time, the kinds of time and the reserved bytes. A device
// sends its hardware time as well. Transmitted, the network id is the channel's, a protocol of 0 becomes the
// network's and a CAN FD payload may be padded. The payload goes with the frame when the extra-data flag and
// the pointer are both set, and is then header count × 256 + data count bytes, or data count bytes for CAN
// FD, and at most 16,320 bytes: a record with a byte more, counted, is taken up to that length and refused
// beyond it. A frame is written into exactly the room that it needs.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

#include "messages/message_fields.h"
#include "messages/wire/frame_splitter.h"
#include "messages/wire/message_frame.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

constexpr size_t kShortData = sizeof(DaxMessage::data);
// The longest payload that a record carries, stated here rather than taken from the codec, so that a slip in
// the codec's limit is seen as well as one in a test of it.
constexpr size_t kLongestPayload = 16320;
constexpr size_t kLongestCanFdPayload = UINT8_MAX;
constexpr uint8_t kCanFdLengths[] = {12, 16, 20, 24, 32, 48, 64};

struct Case {
    bool transmit = false;
    TransmitFormat format;
    DaxMessage record{};
    ByteView fill;      // what the payload is made of
    uint8_t extra = 0;  // a byte too many behind a record
};

// The bytes that the record's counts promise, behind the pointer when it has one.
size_t PromisedLength(const DaxMessage& record, uint8_t protocol) {
    return protocol == DAX_PROTOCOL_CAN_FD ? record.dataLength
                                           : size_t{record.headerLength} << 8 | record.dataLength;
}

// The record as it must come out of the frame, and the payload that it must point to.
struct Expected {
    DaxMessage record{};
    Bytes payload;
};

Expected Expect(const DaxMessage& sent, ByteView payload, const Case& run) {
    Expected expected{.record = sent, .payload = Bytes(payload.begin(), payload.end())};
    DaxMessage& record = expected.record;
    // A field that is not named here travels.
    record.systemTimeLow = record.systemTimeHigh = 0;
    record.hardwareTimeKind = record.systemTimeKind = 0;
    std::ranges::fill(record.reserved65, 0);
    record.hasExtraData = payload.empty() ? 0 : 1;
    record.extraData = nullptr;
    if (!run.transmit) return expected;

    SetMessageHardwareTime(record, 0);
    SetMessageNetworkId(record, run.format.network_id);
    if (record.protocol == DAX_PROTOCOL_OF_NETWORK) record.protocol = run.format.default_protocol;
    if (run.format.pad_can_fd && record.protocol == DAX_PROTOCOL_CAN_FD && payload.size() > kShortData) {
        const auto* padded = std::ranges::lower_bound(kCanFdLengths, payload.size());
        if (padded != std::end(kCanFdLengths)) {
            record.dataLength = *padded;
            expected.payload.resize(*padded, 0);
        }
    }
    return expected;
}

// A splitter of each direction for the record's frame and one for the frames that must be refused, kept from
// input to input: setting up a splitter's buffer costs more than the rest of a run.
FrameSplitter& Splitter(Direction direction, bool for_refusals) {
    static FrameSplitter splitters[] = {FrameSplitter(Direction::ToDevice),
                                        FrameSplitter(Direction::ToDevice), FrameSplitter(Direction::ToHost),
                                        FrameSplitter(Direction::ToHost)};
    FrameSplitter& splitter = splitters[(direction == Direction::ToHost ? 2 : 0) + (for_refusals ? 1 : 0)];
    splitter.Clear();
    return splitter;
}

// The one frame in `bytes`, cut as the other side cuts it: the record's bytes.
ByteView Cut(ByteView bytes, FrameSplitter& splitter) {
    splitter.Feed(bytes);
    const auto frame = splitter.Next();
    fuzz::Require(frame && frame->kind == Frame::Kind::Message);
    fuzz::Require(!splitter.Next() && splitter.Pending() == 0);
    const StreamDamage damage = splitter.TakeDamage();
    fuzz::Require(!damage.framing && !damage.checksum);
    return frame->data;
}

DaxMessage Decode(Direction direction, ByteView data) {
    DaxMessage decoded;
    fuzz::Require(DecodeMessage(direction, data, decoded));
    return decoded;
}

// Where a record's bytes begin in its frame, and whether a checksum and an end byte follow them.
struct Framing {
    Direction direction;
    size_t header_size;
    bool trailer;
};

// A sound frame of the same kind around other record bytes.
Bytes Reframe(ByteView frame, const Framing& framing, ByteView data) {
    Bytes out(frame.begin(), frame.begin() + static_cast<ptrdiff_t>(framing.header_size));
    out.insert(out.end(), data.begin(), data.end());
    if (framing.trailer) out.resize(out.size() + kMessageTrailerSize);
    // A command's length field counts one more than its frame.
    const size_t field = out.size() + (framing.direction == Direction::ToDevice ? 1 : 0);
    out[2] = static_cast<uint8_t>(field);
    out[3] = static_cast<uint8_t>(field >> 8);
    if (framing.trailer) {
        out[out.size() - 2] = FrameChecksum(ByteView(out).subspan(1, out.size() - 1 - kMessageTrailerSize));
        out.back() = kMessageEnd;
    }
    return out;
}

// The record bytes in a sound frame, which the splitter must hand over as they are and the decoder refuse.
void RequireRefused(ByteView frame, const Framing& framing, ByteView data) {
    const ByteView cut = Cut(Reframe(frame, framing, data), Splitter(framing.direction, true));
    fuzz::Require(std::ranges::equal(cut, data));
    DaxMessage decoded;
    fuzz::Require(!DecodeMessage(framing.direction, cut, decoded));
}

// The body, which follows the device's time, the details that follow the body when its flags say so, and
// where in the body its flags and its header and data counts are.
constexpr size_t kBodySize = 24;
constexpr size_t kDetailsSize = 16;
constexpr size_t kFlagsAt = 3;
constexpr size_t kCountsAt = 14;
constexpr uint8_t kHasDetails = 1;

size_t BodyStart(Direction direction) {
    return direction == Direction::ToHost ? sizeof(uint64_t) : 0;
}

// The record's bytes cut short where each field ends and a byte before that, and at a few places that the
// input picks, all refused.
void RequireCutsRefused(Direction direction, ByteView data, uint8_t pick) {
    const size_t time = BodyStart(direction);
    const size_t body_end = time + kBodySize;
    const bool details = (data[time + kFlagsAt] & kHasDetails) != 0;
    DaxMessage refused;
    const auto refuse = [&](size_t size) {
        if (size < data.size()) fuzz::Require(!DecodeMessage(direction, data.first(size), refused));
    };
    for (const size_t end : {time, body_end, body_end + (details ? kDetailsSize : 0)}) {
        refuse(end);
        if (end != 0) refuse(end - 1);
    }
    refuse(pick % data.size());
    refuse(pick * data.size() / 256);
    refuse(data.size() - 1 - pick % data.size());
}

// The record with a byte more, and counts that promise it: taken while the payload stays within the longest
// that a record carries, with that byte at its end, and refused beyond.
void RequireLimitKept(ByteView frame, const Framing& framing, ByteView data, const DaxMessage& decoded,
                      uint8_t extra) {
    const bool can_fd = decoded.protocol == DAX_PROTOCOL_CAN_FD;
    const size_t longer = LongPayload(decoded).size() + 1;
    Bytes counted(data.begin(), data.end());
    counted.push_back(extra);
    const size_t counts = BodyStart(framing.direction) + kCountsAt;
    // A CAN FD record keeps its header count for the identifier's bytes.
    if (!can_fd) counted[counts] = static_cast<uint8_t>(longer >> 8);
    counted[counts + 1] = static_cast<uint8_t>(longer);

    const ByteView cut = Cut(Reframe(frame, framing, counted), Splitter(framing.direction, true));
    DaxMessage taken;
    const bool within = longer <= (can_fd ? kLongestCanFdPayload : kLongestPayload);
    fuzz::Require(DecodeMessage(framing.direction, cut, taken) == within);
    if (!within) return;
    const ByteView payload = LongPayload(taken);
    fuzz::Require(payload.size() == longer && payload.back() == extra);
}

// Every record that is cut short or has a byte more than its header says, or whose counts promise a long
// payload of another length than the one that follows, or more than the eight data bytes.
void RequireOnlyWhole(ByteView frame, const Framing& framing, ByteView data, const DaxMessage& decoded,
                      uint8_t extra) {
    RequireCutsRefused(framing.direction, data, extra);
    RequireRefused(frame, framing, data.first(data.size() - 1));
    Bytes longer(data.begin(), data.end());
    longer.push_back(extra);
    RequireRefused(frame, framing, longer);

    const size_t counts = BodyStart(framing.direction) + kCountsAt;
    const auto promise = [&](uint8_t header_count, uint8_t data_count) {
        Bytes changed(data.begin(), data.end());
        changed[counts] = header_count;
        changed[counts + 1] = data_count;
        RequireRefused(frame, framing, changed);
    };
    const uint8_t header_count = data[counts];
    if (decoded.hasExtraData == 0) return promise(header_count, kShortData + 1);
    RequireLimitKept(frame, framing, data, decoded, extra);
    const size_t carried = LongPayload(decoded).size();
    for (const size_t length : {carried - 1, carried + 1}) {
        // A CAN FD record keeps its header count for the identifier's bytes.
        if (decoded.protocol == DAX_PROTOCOL_CAN_FD) {
            promise(header_count, static_cast<uint8_t>(length));
        } else {
            promise(static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length));
        }
    }
}

void RequireSame(DaxMessage decoded, const Expected& expected) {
    fuzz::Require(decoded.hasExtraData == expected.record.hasExtraData);
    if (decoded.hasExtraData != 0) {
        const ByteView payload = LongPayload(decoded);
        fuzz::Require(decoded.extraData != nullptr && std::ranges::equal(payload, expected.payload));
    }
    decoded.extraData = nullptr;
    fuzz::Require(std::ranges::equal(BytesOf(decoded), BytesOf(expected.record)));
}

void Run(const Case& run) {
    DaxMessage record = run.record;
    const uint8_t default_protocol = run.transmit ? run.format.default_protocol : 0;
    const uint8_t protocol = record.protocol != 0 ? record.protocol : default_protocol;

    // A pointer to exactly the promised bytes, or to none without the flag, so that the sanitizer sees any
    // read past them.
    const bool points = record.extraData != nullptr;
    const bool carries_payload = record.hasExtraData != 0 && points;
    const size_t promised = PromisedLength(record, protocol);
    const size_t held = carries_payload ? promised : 0;
    const auto storage = std::make_unique<uint8_t[]>(held);
    for (size_t i = 0; i < held && !run.fill.empty(); ++i) storage[i] = run.fill[i % run.fill.size()];
    record.extraData = points ? storage.get() : nullptr;

    const bool encodable = IsEncodable(record, default_protocol);
    if (carries_payload) {
        fuzz::Require(encodable == (promised <= kLongestPayload));
    } else if (record.dataLength > kShortData) {
        fuzz::Require(!encodable);  // the eight data bytes cannot hold it
    } else if (promised <= kShortData) {
        fuzz::Require(encodable);  // the eight data bytes hold it, whether or not the extra-data flag is set
    }
    if (!encodable) return;

    const ByteView payload = carries_payload ? ByteView(storage.get(), promised) : ByteView();
    const Expected expected = Expect(record, payload, run);
    if (run.transmit) {
        Bytes frame(kMaxFrameSize);
        const size_t size = EncodeTransmit(record, run.format, frame);
        fuzz::Require(size != 0 && size <= frame.size());
        const ByteView sent = ByteView(frame).first(size);
        // Exactly the room that the frame needs holds it; a byte less, and nothing is written.
        Bytes room(size, 0xA5);
        fuzz::Require(EncodeTransmit(record, run.format, room) == size && std::ranges::equal(room, sent));
        room.pop_back();
        std::ranges::fill(room, 0xA5);
        fuzz::Require(EncodeTransmit(record, run.format, room) == 0);
        fuzz::Require(std::ranges::count(room, 0xA5) == std::ssize(room));

        const ByteView data = Cut(sent, Splitter(Direction::ToDevice, false));
        const DaxMessage decoded = Decode(Direction::ToDevice, data);
        RequireSame(decoded, expected);
        RequireOnlyWhole(sent, {Direction::ToDevice, kLongCommandHeaderSize, run.format.checksum}, data,
                         decoded, run.extra);
        return;
    }
    // Appended behind what is there already.
    Bytes stream = {kMessageEnd};
    AppendReceived(record, stream);
    fuzz::Require(stream.size() > 1 && stream.front() == kMessageEnd);
    const ByteView received = ByteView(stream).subspan(1);
    const ByteView data = Cut(received, Splitter(Direction::ToHost, false));
    const DaxMessage decoded = Decode(Direction::ToHost, data);
    RequireSame(decoded, expected);
    RequireOnlyWhole(received, {Direction::ToHost, kResponseHeaderSize, true}, data, decoded, run.extra);
}

// The first byte holds the switches, the next three the network's protocol and id, then come the record's
// 72 bytes (a pointer that is not zero points to the payload) and the bytes of which the payload is made.
std::optional<Case> Parse(ByteView input) {
    ByteReader reader(input);
    const uint8_t switches = reader.U8().value_or(0);
    Case run{.transmit = (switches & 1) != 0,
             .format = {.default_protocol = reader.U8().value_or(0),
                        .checksum = (switches & 2) != 0,
                        .pad_can_fd = (switches & 4) != 0}};
    run.format.network_id = reader.U16Le().value_or(0);
    const auto record = reader.Take(sizeof(DaxMessage));
    if (!record) return std::nullopt;
    std::memcpy(&run.record, record->data(), sizeof(DaxMessage));
    uint64_t pointer = 0;
    std::memcpy(&pointer, record->data() + offsetof(DaxMessage, extraData), sizeof pointer);
    run.record.extraData = pointer != 0 ? &run.record.data[0] : nullptr;  // replaced before it is read
    run.fill = reader.Rest();
    run.extra = run.fill.empty() ? 0 : run.fill.back();
    return run;
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto run = vyrdax::Parse({data, size})) vyrdax::Run(*run);
    return 0;
}
