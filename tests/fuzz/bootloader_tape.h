// What the bootloader harnesses share: a device whose answers are the input, piece by piece, and the Mendo
// requests of a chip, with what a success of each requires of the answers. A piece is a byte that gives its
// length and that many bytes; the length 255 continues the piece in the next, for the answers that are
// longer. The n-th piece is what the device sends once it has been sent the n-th request.
//
// Whatever an engine reports as a success must have come from the answers its protocol defines as such, and
// each check says so from the protocol, not from the code: a result of accepted, or a value, is traced back
// to the bytes that the engine read after its request.
#pragma once

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "bootloaders/bootloader_exception.h"
#include "bootloaders/chip/mendo_bootloader.h"
#include "bootloaders/chip/talmo_bootloaders.h"
#include "bootloaders/link/framing.h"
#include "firmware/display/update_dialog_box.h"
#include "messages/handshake/challenge_response.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax::fuzz {

// The model whose handshake secrets the harness holds, and so can check an answer against.
inline constexpr uint8_t kModel = 18;
inline constexpr HandshakeSecrets kSecrets = {{0x01234567, 0x89ABCDEF, 0x02468ACE, 0x13579BDF},
                                              {0xCAFEF00D, 0x5EED}};
// More requests than any run of an engine can need for the few operations of one input.
inline constexpr size_t kMostRequests = 5000;

// A request, and all that the engine read after it, before the next.
struct Exchange {
    Bytes request;
    Bytes reply;
};

// The device's side: every request moves the next piece of the input to where it can be read.
class Tape {
public:
    explicit Tape(std::vector<Bytes> pieces)
        : pieces_(std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end())) {}

    void Heard(ByteView request) {
        const std::lock_guard lock(mutex_);
        Require(exchanges_.size() < kMostRequests);
        exchanges_.push_back({Bytes(request.begin(), request.end()), {}});
        Answer();
    }
    // What the device sends without a request, such as the greeting after a reset.
    void Speak() {
        const std::lock_guard lock(mutex_);
        exchanges_.push_back({});
        Answer();
    }
    size_t Read(MutableByteView buffer) {
        const std::lock_guard lock(mutex_);
        const size_t count =
            CopyBytes(ByteView(readable_).first(std::min(readable_.size(), kMostAtOnce)), buffer);
        if (!exchanges_.empty())
            exchanges_.back().reply.insert(exchanges_.back().reply.end(), readable_.begin(),
                                           readable_.begin() + count);
        readable_.erase(readable_.begin(), readable_.begin() + static_cast<ptrdiff_t>(count));
        return count;
    }
    size_t Readable() {
        const std::lock_guard lock(mutex_);
        return readable_.size();
    }
    void Drop() {
        const std::lock_guard lock(mutex_);
        readable_.clear();
    }
    // The next piece as it stands, for a device that frames what it sends itself.
    std::optional<Bytes> TakePiece() {
        const std::lock_guard lock(mutex_);
        if (pieces_.empty()) return std::nullopt;
        Bytes piece = std::move(pieces_.front());
        pieces_.pop_front();
        return piece;
    }
    void Record(ByteView request, ByteView reply) {
        const std::lock_guard lock(mutex_);
        Require(exchanges_.size() < kMostRequests);
        exchanges_.push_back({Bytes(request.begin(), request.end()), Bytes(reply.begin(), reply.end())});
    }

    size_t Mark() {
        const std::lock_guard lock(mutex_);
        return exchanges_.size();
    }
    // The exchanges from a mark on.
    std::vector<Exchange> Since(size_t mark) {
        const std::lock_guard lock(mutex_);
        return {exchanges_.begin() + static_cast<ptrdiff_t>(std::min(mark, exchanges_.size())),
                exchanges_.end()};
    }
    // All that was read from a mark on.
    Bytes ReadSince(size_t mark) {
        Bytes bytes;
        for (const Exchange& exchange : Since(mark))
            bytes.insert(bytes.end(), exchange.reply.begin(), exchange.reply.end());
        return bytes;
    }

private:
    // A read of a device's link brings a few hundred bytes at most.
    static constexpr size_t kMostAtOnce = 256;

    void Answer() {
        if (pieces_.empty()) return;
        readable_.insert(readable_.end(), pieces_.front().begin(), pieces_.front().end());
        pieces_.pop_front();
    }

    std::mutex mutex_;
    std::deque<Bytes> pieces_;
    Bytes readable_;
    std::vector<Exchange> exchanges_;
};

class QuietDialog final : public IUpdateDialogBox {
public:
    bool Show() override { return true; }
    bool Close() override { return true; }
    bool SetText(std::string_view) override { return true; }
    bool SetProgress(int32_t) override { return true; }
};

inline Challenge ChallengeAt(ByteView request, size_t offset) {
    Challenge challenge{};
    CopyBytes(ByteReader(request).Skip(offset).Take(challenge.size()).value_or(ByteView{}), challenge);
    return challenge;
}

inline bool IsAnswer(ByteView answer, const Challenge& challenge, uint64_t identity) {
    const Challenge right = AnswerChallenge(challenge, identity, kSecrets);
    return std::ranges::equal(answer, right);
}

// The Mendo requests. A reply is AA, 77 for accepted, a u16 length and that much data. A transport may find
// one among other bytes, so a success needs one somewhere in what was read after the request.

inline std::vector<ByteView> AcceptedReplies(ByteView bytes) {
    std::vector<ByteView> found;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        ByteReader reader(bytes.subspan(i));
        if (reader.U8() != kBootFrameStart || reader.U8() != kReplyAccepted) continue;
        if (const auto data = reader.Take(reader.U16Le().value_or(UINT16_MAX))) found.push_back(*data);
    }
    return found;
}

inline std::vector<ByteView> AcceptedMessages(ByteView message) {
    if (message.size() < 3 || message[0] != kReplyAccepted) return {};
    return {message.subspan(3)};
}

template <typename Check>
inline bool AnyAccepted(ByteView bytes, Check&& check) {
    return std::ranges::any_of(AcceptedReplies(bytes), check);
}

inline bool HoldsAccepted(ByteView bytes, std::optional<size_t> length) {
    return AnyAccepted(bytes, [&](ByteView data) { return !length || data.size() == *length; });
}

struct MendoChip {
    std::unique_ptr<CDravikMendoBootLoader> chip;
    size_t payload_offset;  // of the request's command, in its frame
};

// One operation of a connected Mendo chip, and what its success requires of the bytes read for it. The
// reply lengths are the protocol's, by way of what the chip announced.
class MendoRun {
public:
    using Finder = std::vector<ByteView> (*)(ByteView);

    MendoRun(Tape& tape, MendoChip chip, Finder finder = AcceptedReplies)
        : tape_(tape),
          owned_(std::move(chip.chip)),
          chip_(*owned_),
          payload_offset_(chip.payload_offset),
          finder_(finder) {}

    void Step(uint8_t operation) {
        const size_t mark = tape_.Mark();
        try {
            Check(operation, mark);
        } catch (const CBootloaderException&) {
        }
    }

private:
    Bytes Read(size_t mark) { return tape_.ReadSince(mark); }

    void Check(uint8_t operation, size_t mark) {
        switch (operation % 14) {
            case 0:
                if (chip_.Connect()) CheckInfo(mark);
                return;
            case 1: {
                const bool proven = chip_.Authenticate();
                if (!proven) return;
                const auto exchanges = tape_.Since(mark);
                Require(exchanges.size() == 1);
                const Challenge challenge = ChallengeAt(exchanges[0].request, payload_offset_ + 4);
                Require(Any(exchanges[0].reply, [&](ByteView data) {
                    return data.size() == 10 && IsAnswer(data.subspan(1, 8), challenge, chip_.GetIdentity());
                }));
                return;
            }
            case 2: {
                Bytes block = {1, 2, 3};
                if (chip_.ReadBlock(block)) Require(HoldsSector(Read(mark), block));
                return;
            }
            case 3: {
                Bytes block = {1, 2, 3};
                if (!chip_.ReadParameterBlock(block)) return;
                Require(block.size() >= 3 && block[0] == 1 && block[2] == 3);
                Require(HoldsSector(Read(mark), ByteView(block).subspan(3)));
                return;
            }
            case 4:
                if (auto* talmo = dynamic_cast<CRawDravikTalmoMainBootloader*>(&chip_)) {
                    const auto bytes = talmo->GetRecordBytes13And14();
                    // Bytes 13 and 14 of the block, behind the reply's first byte.
                    if (bytes) {
                        Require(HoldsSectorOfRecord(Read(mark)) && Any(Read(mark), [&](ByteView data) {
                                    return data.size() == chip_.GetSectorSize() + 2 &&
                                           data[14] == (*bytes)[0] && data[15] == (*bytes)[1];
                                }));
                    }
                    return;
                }
                if (const auto record = chip_.GetParameterRecord()) Require(HoldsRecord(Read(mark), *record));
                return;
            case 5: {
                if (!chip_.SetParameterRecord({.word0 = 7, .rest = Bytes(4)})) return;
                const auto exchanges = tape_.Since(mark);
                Require(exchanges.size() == 2 && HoldsSectorOfRecord(exchanges[0].reply) &&
                        Holds(exchanges[1].reply, std::nullopt));
                return;
            }
            case 6:
                if (const auto version = chip_.GetVersion()) {
                    Require(Any(Read(mark), [&](ByteView data) {
                        return data.size() == BootloaderVersionRecord::kSize &&
                               BootloaderVersionRecord(data) == *version;
                    }));
                }
                return;
            case 7:
                if (chip_.Erase()) Require(Holds(Read(mark), 0));
                return;
            case 8:
                if (chip_.ValidateApplication()) Require(Holds(Read(mark), 0));
                return;
            case 9:
                if (chip_.Finish()) Require(Holds(Read(mark), 0) && !chip_.IsConnected());
                return;
            case 10:
                if (chip_.RunApplication()) Require(Holds(Read(mark), 0) && !chip_.IsConnected());
                return;
            case 11:
                if (chip_.SendControlWord(0x1234)) Require(Holds(Read(mark), std::nullopt));
                return;
            case 12:
                if (chip_.CheckCompatibility()) Require(Holds(Read(mark), 0));
                return;
            default: {
                const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8};
                if (chip_.WriteSector(0x80001000, data)) Require(Holds(Read(mark), std::nullopt));
                return;
            }
        }
    }

    // 24 bytes: the versions, the sector size at 7, the identity at 13, the target id, and the chip id at 23.
    void CheckInfo(size_t mark) {
        Require(chip_.IsConnected());
        Require(Any(Read(mark), [&](ByteView data) {
            ByteReader info(data);
            const auto version = info.Record<std::array<uint8_t, 2>>();
            const auto sector = info.Skip(5).U16Le();
            const auto identity = info.Skip(4).U64Le();
            const auto target = info.U8();
            return data.size() == 24 && version &&
                   MajorMinor{(*version)[0], (*version)[1]} == chip_.GetBootloaderVersion() &&
                   sector == chip_.GetSectorSize() && identity == chip_.GetIdentity() &&
                   target == chip_.GetTargetId();
        }));
    }

    // A byte, the sector of the announced size, a byte.
    bool HoldsSector(ByteView read, ByteView sector) {
        return Any(read, [&](ByteView data) {
            return data.size() == chip_.GetSectorSize() + 2 &&
                   std::ranges::equal(data.subspan(1, sector.size()), sector) &&
                   sector.size() == chip_.GetSectorSize();
        });
    }
    bool HoldsSectorOfRecord(ByteView read) {
        constexpr size_t kShortestRecord = 39;
        return chip_.GetSectorSize() >= kShortestRecord && Holds(read, chip_.GetSectorSize() + 2);
    }
    bool HoldsRecord(ByteView read, const BootloaderParameterRecord& record) {
        if (!HoldsSectorOfRecord(read)) return false;
        const Bytes block = ByteWriter()
                                .U32Le(record.word0)
                                .U32Le(record.word1)
                                .Append(record.bytes)
                                .Append(record.rest)
                                .Take();
        return HoldsSector(read, block);
    }

    template <typename Check>
    bool Any(ByteView bytes, Check&& check) {
        return std::ranges::any_of(finder_(bytes), check);
    }
    bool Holds(ByteView bytes, std::optional<size_t> length) {
        return Any(bytes, [&](ByteView data) { return !length || data.size() == *length; });
    }

    Tape& tape_;
    const std::unique_ptr<CDravikMendoBootLoader> owned_;
    CDravikMendoBootLoader& chip_;
    const size_t payload_offset_;
    const Finder finder_;
};

inline std::vector<Bytes> AnswersOf(ByteView input) {
    std::vector<Bytes> pieces;
    bool continued = false;
    ByteReader reader(input);
    while (const auto length = reader.U8()) {
        const ByteView piece = *reader.Take(std::min<size_t>(*length, reader.Remaining()));
        if (!continued) pieces.emplace_back();
        pieces.back().insert(pieces.back().end(), piece.begin(), piece.end());
        continued = *length == UINT8_MAX;
    }
    return pieces;
}

// The handshake secrets of kModel, in the options of the harness's own root.
inline void PrepareSecrets() {
    static const bool prepared = [] {
        Require(WriteHandshakeSecrets(kModel, kSecrets));
        return true;
    }();
    (void)prepared;
}

// An input: the family, the operations, and the device's answers.
struct TapeInput {
    uint8_t family = 0;
    ByteView operations;
    std::vector<Bytes> answers;
};

inline TapeInput ReadTapeInput(ByteView data) {
    ByteReader input(data);
    TapeInput read;
    read.family = input.U8().value_or(0);
    const size_t count = input.U8().value_or(0) % 16;
    read.operations = input.Take(std::min(count, input.Remaining())).value_or(ByteView{});
    read.answers = AnswersOf(input.Rest());
    return read;
}

}  // namespace vyrdax::fuzz
