// Each bootloader family's command engine, against a device whose every answer is fuzz: the Mendo requests
// over each framing of a device's link and over a CAN node's ISO 15765-2 channel, the core flasher, the Zeb
// bootloader mode and its peripheral, the serial controller in both modes, the image-transfer client and the
// CAN node downloader. The input's first byte picks the family, a few more its operations, and the rest is
// cut into pieces: the n-th is what the device sends once it has been sent the n-th request. A piece is a
// byte that gives its length and that many bytes; the length 255 continues the piece in the next, for the
// answers that are longer.
//
// Whatever an engine reports as a success must have come from the answers its protocol defines as such, and
// each check below says so from the protocol, not from the code: a result of accepted, or a value, is traced
// back to the bytes that the engine read after its request. No engine may outrun its time-outs either: the
// clock moves only when it is slept on, and a run that sleeps longer than any update could traps.
#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "bootloaders/bootloader_context.h"
#include "bootloaders/bootloader_exception.h"
#include "bootloaders/can/can_downloader.h"
#include "bootloaders/can/can_transport_layer.h"
#include "bootloaders/chip/core_flasher.h"
#include "bootloaders/chip/mendo_bootloader.h"
#include "bootloaders/chip/talmo_bootloaders.h"
#include "bootloaders/link/device_transport_layer.h"
#include "bootloaders/serial/serial_port_bootloader.h"
#include "bootloaders/transfer/image_flasher.h"
#include "bootloaders/zeb/command_engine.h"
#include "bootloaders/zeb/peripheral.h"
#include "firmware/display/update_dialog_box.h"
#include "messages/handshake/challenge_response.h"
#include "messages/wire/frame.h"
#include "protocols/iso15765/frames.h"
#include "tests/fuzz/fuzz_input.h"

namespace vyrdax {
namespace {

// The model whose handshake secrets the harness holds, and so can check an answer against.
constexpr uint8_t kModel = 18;
constexpr HandshakeSecrets kSecrets = {{0x01234567, 0x89ABCDEF, 0x02468ACE, 0x13579BDF},
                                       {0xCAFEF00D, 0x5EED}};

// Longer than any engine may sleep in one run: the longest wait of all, the Zeb programming's 180 s and its
// last question's minute, several times over.
constexpr Duration kLongestRun = std::chrono::hours(1);
// More requests than any run of an engine can need for the few operations of one input.
constexpr size_t kMostRequests = 5000;

// A clock that moves only when somebody sleeps, by 20 ms at least, so that a poll every millisecond costs 50
// turns, not a thousand, for each second of a time-out. Answers are in place before the first look, so
// nothing arrives late for it.
class SleepClock final : public Clock {
public:
    TimePoint Now() override { return TimePoint(Duration(now_)); }
    void Sleep(Duration duration) override {
        now_ += std::max<Duration>(duration, 20ms).count();
        fuzz::Require(Duration(now_ - start_) <= kLongestRun);
    }
    void Restart() { start_ = now_.load(); }

private:
    std::atomic<Duration::rep> now_ = 0;
    std::atomic<Duration::rep> start_ = 0;
};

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
        fuzz::Require(exchanges_.size() < kMostRequests);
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
        fuzz::Require(exchanges_.size() < kMostRequests);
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

class TapeDevice final : public cvyrdaxDevice {
public:
    explicit TapeDevice(Tape& tape) : cvyrdaxDevice(DeviceType::Talmo2, 12345), tape_(tape) {}

    std::unique_ptr<cvyrdaxDevice> Clone() const override { return std::make_unique<TapeDevice>(tape_); }
    bool Open() override { return SetOpen(true), true; }
    void Close() override { SetOpen(false); }
    bool Purge() override { return tape_.Drop(), true; }
    bool WaitForData(Milliseconds timeout) override {
        if (tape_.Readable() > 0) return true;
        SleepFor(timeout);
        return false;
    }
    std::optional<size_t> Read(MutableByteView buffer) override { return tape_.Read(buffer); }
    bool Write(ByteView data) override { return tape_.Heard(data), true; }

private:
    Tape& tape_;
};

class QuietDialog final : public IUpdateDialogBox {
public:
    bool Show() override { return true; }
    bool Close() override { return true; }
    bool SetText(std::string_view) override { return true; }
    bool SetProgress(int32_t) override { return true; }
};

class NoHost final : public IBootloaderHost {
public:
    bool KickIntoBootloader(const cvyrdaxDevice&) override { return false; }
    bool IsAttached(uint32_t) override { return false; }
    std::unique_ptr<cvyrdaxDevice> FindAgain(const DaxDevice&) override { return nullptr; }
};

Challenge ChallengeAt(ByteView request, size_t offset) {
    Challenge challenge{};
    CopyBytes(ByteReader(request).Skip(offset).Take(challenge.size()).value_or(ByteView{}), challenge);
    return challenge;
}

bool IsAnswer(ByteView answer, const Challenge& challenge, uint64_t identity) {
    const Challenge right = AnswerChallenge(challenge, identity, kSecrets);
    return std::ranges::equal(answer, right);
}

// The Mendo requests. A reply is AA, 77 for accepted, a u16 length and that much data. A transport may find
// one among other bytes, so a success needs one somewhere in what was read after the request.

std::vector<ByteView> AcceptedReplies(ByteView bytes) {
    std::vector<ByteView> found;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        ByteReader reader(bytes.subspan(i));
        if (reader.U8() != kBootFrameStart || reader.U8() != kReplyAccepted) continue;
        if (const auto data = reader.Take(reader.U16Le().value_or(UINT16_MAX))) found.push_back(*data);
    }
    return found;
}

std::vector<ByteView> AcceptedMessages(ByteView message) {
    if (message.size() < 3 || message[0] != kReplyAccepted) return {};
    return {message.subspan(3)};
}

template <typename Check>
bool AnyAccepted(ByteView bytes, Check&& check) {
    return std::ranges::any_of(AcceptedReplies(bytes), check);
}

bool HoldsAccepted(ByteView bytes, std::optional<size_t> length) {
    return AnyAccepted(bytes, [&](ByteView data) { return !length || data.size() == *length; });
}

struct MendoChip {
    std::unique_ptr<CDravikMendoBootLoader> chip;
    size_t payload_offset;  // of the request's command, in its frame
};

// Each framing of a device's link, and the Talmo2's main chip, which is selected with a byte whose echo is
// not read as a reply.
MendoChip MakeMendoChip(uint8_t choice, cvyrdaxDevice& device) {
    const auto make = [](auto transport, ChipId chip_id) {
        return std::make_unique<CDravikMendoBootLoader>(std::move(transport), nullptr, chip_id);
    };
    switch (choice % 5) {
        case 0:
            return {
                make(std::make_unique<CDravikMendoBootLoaderUSBTransportLayer>(&device), chip::kOtteryMchip),
                5};
        case 1:
            return {make(std::make_unique<Talmo2ZynqBootloaderTransportLayer>(&device, false),
                         chip::kTalmo2Zchip),
                    5};
        case 2:
            return {
                make(std::make_unique<Talmo2ZynqBootloaderTransportLayer>(&device, true), chip::kTalmo2Zchip),
                10};
        case 3:
            return {make(std::make_unique<QuarrinBootLoaderUSBTransportLayer>(&device, Parity::Odd),
                         chip::kPelk44Mchip),
                    5};
        default:
            return {std::make_unique<CRawDravikTalmoMainBootloader>(
                        std::make_unique<CDravikMendoBootLoaderUSBTransportLayer>(&device), nullptr,
                        chip::kTalmo2Mchip),
                    5};
    }
}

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
                fuzz::Require(exchanges.size() == 1);
                const Challenge challenge = ChallengeAt(exchanges[0].request, payload_offset_ + 4);
                fuzz::Require(Any(exchanges[0].reply, [&](ByteView data) {
                    return data.size() == 10 && IsAnswer(data.subspan(1, 8), challenge, chip_.GetIdentity());
                }));
                return;
            }
            case 2: {
                Bytes block = {1, 2, 3};
                if (chip_.ReadBlock(block)) fuzz::Require(HoldsSector(Read(mark), block));
                return;
            }
            case 3: {
                Bytes block = {1, 2, 3};
                if (!chip_.ReadParameterBlock(block)) return;
                fuzz::Require(block.size() >= 3 && block[0] == 1 && block[2] == 3);
                fuzz::Require(HoldsSector(Read(mark), ByteView(block).subspan(3)));
                return;
            }
            case 4:
                if (auto* talmo = dynamic_cast<CRawDravikTalmoMainBootloader*>(&chip_)) {
                    const auto bytes = talmo->GetRecordBytes13And14();
                    // Bytes 13 and 14 of the block, behind the reply's first byte.
                    if (bytes) {
                        fuzz::Require(HoldsSectorOfRecord(Read(mark)) && Any(Read(mark), [&](ByteView data) {
                                          return data.size() == chip_.GetSectorSize() + 2 &&
                                                 data[14] == (*bytes)[0] && data[15] == (*bytes)[1];
                                      }));
                    }
                    return;
                }
                if (const auto record = chip_.GetParameterRecord())
                    fuzz::Require(HoldsRecord(Read(mark), *record));
                return;
            case 5: {
                if (!chip_.SetParameterRecord({.word0 = 7, .rest = Bytes(4)})) return;
                const auto exchanges = tape_.Since(mark);
                fuzz::Require(exchanges.size() == 2 && HoldsSectorOfRecord(exchanges[0].reply) &&
                              Holds(exchanges[1].reply, std::nullopt));
                return;
            }
            case 6:
                if (const auto version = chip_.GetVersion()) {
                    fuzz::Require(Any(Read(mark), [&](ByteView data) {
                        return data.size() == BootloaderVersionRecord::kSize &&
                               BootloaderVersionRecord(data) == *version;
                    }));
                }
                return;
            case 7:
                if (chip_.Erase()) fuzz::Require(Holds(Read(mark), 0));
                return;
            case 8:
                if (chip_.ValidateApplication()) fuzz::Require(Holds(Read(mark), 0));
                return;
            case 9:
                if (chip_.Finish()) fuzz::Require(Holds(Read(mark), 0) && !chip_.IsConnected());
                return;
            case 10:
                if (chip_.RunApplication()) fuzz::Require(Holds(Read(mark), 0) && !chip_.IsConnected());
                return;
            case 11:
                if (chip_.SendControlWord(0x1234)) fuzz::Require(Holds(Read(mark), std::nullopt));
                return;
            case 12:
                if (chip_.CheckCompatibility()) fuzz::Require(Holds(Read(mark), 0));
                return;
            default: {
                const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8};
                if (chip_.WriteSector(0x80001000, data)) fuzz::Require(Holds(Read(mark), std::nullopt));
                return;
            }
        }
    }

    // 24 bytes: the versions, the sector size at 7, the identity at 13, the target id, and the chip id at 23.
    void CheckInfo(size_t mark) {
        fuzz::Require(chip_.IsConnected());
        fuzz::Require(Any(Read(mark), [&](ByteView data) {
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

void RunMendo(Tape& tape, uint8_t framing, ByteView operations) {
    TapeDevice device(tape);
    MendoRun run(tape, MakeMendoChip(framing, device));
    run.Step(0);
    for (const uint8_t operation : operations) run.Step(operation);
}

// The core: each block of the image is answered by an accepted reply, and the programming is over once a
// poll's reply counts the whole image.

uint8_t CoreCommandOf(const Exchange& exchange) {
    return ByteReader(exchange.request).Skip(9).U8().value_or(0xFF);
}

void RunCore(Tape& tape, ByteReader& plan) {
    const size_t size = plan.U16Le().value_or(0) % 5000;
    const std::string path = fuzz::WriteInputFile(std::string(size, 'c'));
    TapeDevice device(tape);
    NoHost host;
    QuietDialog dialog;
    Talmo2CoreFlasher flasher({device, host, nullptr, &dialog}, path, chip::kTalmo2Core);
    if (!flasher.Flash(false)) return;

    const auto exchanges = tape.Since(0);
    size_t blocks = 0;
    for (const Exchange& exchange : exchanges) {
        if (CoreCommandOf(exchange) != static_cast<uint8_t>(CoreCommand::Data)) continue;
        ++blocks;
        fuzz::Require(HoldsAccepted(exchange.reply, std::nullopt));
    }
    fuzz::Require(blocks == (size + 1535) / 1536);
    if (size == 0) return;
    fuzz::Require(CoreCommandOf(exchanges.back()) == static_cast<uint8_t>(CoreCommand::Poll));
    fuzz::Require(AnyAccepted(exchanges.back().reply, [&](ByteView data) {
        return data.size() == 4 && ByteReader(data).U32Le() >= size;
    }));
}

// The Zeb bootloader mode. A reply is as long as the command's, and its byte 1 is 1.

struct ZebReply {
    size_t bare;
    size_t prefixed;
};

std::optional<ZebReply> ZebReplyOf(zeb::Code code, bool acknowledged_data) {
    using zeb::Code;
    switch (code) {
        case Code::SanityCheck:
            return ZebReply{10, 10};
        case Code::GetInfo:
            return ZebReply{26, 26};
        case Code::CheckVersion:
        case Code::VerifyChecksum:
            return ZebReply{4, 4};
        case Code::BeginDownload:
        case Code::EndDownload:
        case Code::ProgramFlash:
            return ZebReply{2, 4};
        case Code::DownloadData:
            return acknowledged_data ? std::optional(ZebReply{2, 4}) : std::nullopt;
        case Code::ReadDownloadedLength:
        case Code::ReadProgrammedLength:
            return ZebReply{6, 6};
        default:
            return std::nullopt;
    }
}

class ZebRun {
public:
    explicit ZebRun(Tape& tape)
        : tape_(tape), device_(tape), engine_(device_, dialog_), peripheral_(engine_, 92) {}

    void Enter() {
        const size_t mark = tape_.Mark();
        fuzz::Require(engine_.EnterBootloaderMode());
        if (engine_.InBootloaderMode())
            fuzz::Require(std::ranges::equal(tape_.ReadSince(mark), zeb::kModeReply));
        mode_ = engine_.InBootloaderMode();
    }

    void Step(uint8_t operation) {
        const size_t mark = tape_.Mark();
        switch (operation % 16) {
            case 0:
                if (engine_.SanityCheck()) Require(mark, 2);
                return;
            case 1:
                if (const auto info = engine_.GetInfo()) {
                    Require(mark, 1);
                    const Bytes bytes = tape_.Since(mark).back().reply;
                    ByteReader reply(bytes);
                    fuzz::Require(reply.Skip(15).U64Le() == info->identity &&
                                  reply.Skip(2).U8() == info->chip_id);
                }
                return;
            case 2:
                if (engine_.CheckVersion({1, 2})) Require(mark, 1);
                return;
            case 3:
                if (engine_.Authenticate(identity_, kModel)) {
                    const auto exchanges = tape_.Since(mark);
                    fuzz::Require(exchanges.size() == 1 && exchanges[0].reply.size() == 10);
                    const ByteView request = exchanges[0].request;
                    fuzz::Require(IsAnswer(ByteView(exchanges[0].reply).subspan(2),
                                           ChallengeAt(request, request.size() - 8), identity_));
                }
                return;
            case 4:
            case 5: {
                // Short enough for a few chunks; the Brunnel's USB-side chip has each acknowledged.
                const Bytes firmware((operation >> 4) * 211 + 4, operation);
                const ChipId chip_id = operation % 16 == 4 ? chip::kBrunnelUsb : chip::kOrla2Zchip;
                if (!engine_.SendFirmware(firmware, chip_id, false)) return;
                RequireAll(mark, zeb::IsWrittenDirectly(chip_id));
                const auto exchanges = tape_.Since(mark);
                const auto length = std::ranges::find_if(exchanges, [&](const Exchange& exchange) {
                    return CodeOf(exchange) == zeb::Code::ReadDownloadedLength;
                });
                fuzz::Require(length != exchanges.end() &&
                              ByteReader(length->reply).Skip(2).U32Le() == firmware.size());
                fuzz::Require(!mode_ || CodeOf(exchanges.back()) == zeb::Code::VerifyChecksum);
                return;
            }
            case 6:
                if (engine_.ProgramFlash(operation >> 4)) Require(mark, 1);
                return;
            case 7: {
                const size_t length = operation >> 4;
                if (!engine_.WaitForProgramming(length)) return;
                RequireAll(mark, false);
                fuzz::Require(ByteReader(tape_.Since(mark).back().reply).Skip(2).U32Le() == length);
                return;
            }
            case 8:
                engine_.RunApplication();
                return;
            default:
                return StepPeripheral(operation, mark);
        }
    }

private:
    // The peripheral's replies: byte 1 is 1 and byte 2 is 77, at the length of the sub-command's.
    void StepPeripheral(uint8_t operation, size_t mark) {
        using zeb::PeripheralCode;
        switch (operation % 16) {
            case 9: {
                const auto state = peripheral_.QueryPeripheralState();
                if (state == zeb::PeripheralState::Unknown) return;
                const Bytes reply = tape_.ReadSince(mark);
                fuzz::Require(reply.size() == 6 &&
                              std::ranges::equal(ByteView(reply).first(4), zeb::kStateReply) &&
                              reply[4] == static_cast<uint8_t>(state));
                return;
            }
            case 10:
                if (const auto info = peripheral_.GetInfo()) {
                    const Bytes reply = RequirePeripheral(mark, 24);
                    ByteReader reader(reply);
                    fuzz::Require(reader.Skip(9).U8() == info->target_id &&
                                  reader.Skip(6).U64Le() == info->identity);
                    info_ = *info;
                }
                return;
            case 11:
                if (peripheral_.Authenticate(info_)) {
                    const Bytes reply = RequirePeripheral(mark, 13);
                    const Challenge challenge = ChallengeAt(tape_.Since(mark).back().request, 10);
                    fuzz::Require(IsAnswer(ByteView(reply).subspan(4, 8), challenge, info_.identity));
                }
                return;
            case 12:
                if (peripheral_.Erase()) RequirePeripheral(mark, 3);
                return;
            case 13: {
                const Bytes record(operation, 0x5A);
                if (peripheral_.Write(0x1000, record)) RequirePeripheral(mark, 3);
                return;
            }
            case 14:
                if (peripheral_.Validate()) RequirePeripheral(mark, 3);
                return;
            default:
                operation & 0x10 ? peripheral_.EnterBootloader() : peripheral_.RunApplication();
                return;
        }
    }

    zeb::Code CodeOf(const Exchange& exchange) const {
        return zeb::Code{ByteReader(exchange.request).Skip(mode_ ? zeb::kPrefixSize : 0).U8().value_or(0)};
    }

    // Every request of the operation, `count` of them, had its reply.
    void Require(size_t mark, size_t count) {
        fuzz::Require(tape_.Since(mark).size() == count);
        RequireAll(mark, false);
    }
    void RequireAll(size_t mark, bool acknowledged_data) {
        for (const Exchange& exchange : tape_.Since(mark)) {
            const zeb::Code code = CodeOf(exchange);
            const auto expected = ZebReplyOf(code, acknowledged_data);
            if (!expected) continue;
            const ByteView reply = exchange.reply;
            fuzz::Require(reply.size() == (mode_ ? expected->prefixed : expected->bare) &&
                          reply[1] == zeb::kAccepted);
            if (code == zeb::Code::VerifyChecksum) fuzz::Require(reply[2] == zeb::kAccepted);
        }
    }
    // The reply to the last request, which the operation's success rests on.
    Bytes RequirePeripheral(size_t mark, size_t size) {
        const auto exchanges = tape_.Since(mark);
        fuzz::Require(!exchanges.empty());
        const Bytes& reply = exchanges.back().reply;
        fuzz::Require(reply.size() == size && reply[1] == zeb::kAccepted &&
                      reply[2] == zeb::kPeripheralAccepted);
        return reply;
    }

    Tape& tape_;
    TapeDevice device_;
    QuietDialog dialog_;
    ZebCommandEngine engine_;
    ZebPeripheral peripheral_;
    bool mode_ = false;
    uint64_t identity_ = 0x0102030405060708;
    ZebPeripheral::Info info_{.target_id = kModel, .identity = 0x1122334455667788};
};

void RunZeb(Tape& tape, ByteView operations) {
    ZebRun run(tape);
    run.Enter();
    for (const uint8_t operation : operations) run.Step(operation);
}

// The serial controller. In page mode each command is acknowledged with 55, and a query's answer stands
// between two acknowledgements. In packet mode a reply is `command << 5 | length`, the data and their sum;
// command 1 is done and 0 refused.

class TapePort final : public CPort {
public:
    explicit TapePort(Tape& tape) : tape_(tape) {}

    bool Open(uint32_t) override { return true; }
    bool Close() override { return true; }
    bool SetLineSettings(uint32_t, uint8_t, os::Parity, os::StopBits) override { return true; }
    bool Write(ByteView bytes) override { return tape_.Heard(bytes), true; }
    std::optional<size_t> Read(MutableByteView buffer) override { return tape_.Read(buffer); }
    // The controller greets when it comes out of its reset.
    bool SetDtrControl(DtrControl mode) override {
        if (mode == DtrControl::On) tape_.Speak();
        return true;
    }
    bool SetRtsControl(RtsControl) override { return true; }
    bool SetCtsFlowControl(bool) override { return true; }
    bool HasBytes(size_t count) override { return tape_.Readable() >= count; }
    bool Drain() override { return tape_.Drop(), true; }

private:
    Tape& tape_;
};

using Loader = CSerialPortBootloader;

// The command field of a whole packet with a right sum; nothing for anything else.
std::optional<uint8_t> PacketCommand(ByteView packet, Bytes* data = nullptr) {
    ByteReader reader(packet);
    const auto header = reader.U8();
    if (!header || reader.Remaining() != (*header & 0x1F) + 1u) return std::nullopt;
    const ByteView body = reader.Rest().first(reader.Remaining() - 1);
    uint8_t sum = *header;
    for (const uint8_t byte : body) sum = static_cast<uint8_t>(sum + byte);
    if (sum != packet.back()) return std::nullopt;
    if (data) data->assign(body.begin(), body.end());
    return *header >> 5;
}

class SerialRun {
public:
    explicit SerialRun(Tape& tape) : tape_(tape), port_(tape), loader_(port_) {
        for (size_t i = 0; i < image_.size(); ++i) image_[i] = i % 3000 < 9 ? static_cast<uint8_t>(i) : 0xFF;
    }

    void Connect(bool pages) {
        pages_ = pages;
        const size_t mark = tape_.Mark();
        const Loader::Result result =
            loader_.Connect(pages ? Loader::Mode::Page : Loader::Mode::Packet, 1, 115200);
        if (result != Loader::kOk) return;
        const auto exchanges = tape_.Since(mark);
        fuzz::Require(exchanges.size() == 3 && exchanges[0].request.empty() &&
                      exchanges[0].reply == Bytes{0x55});
        // The mode's byte, then a byte read, or the identification.
        if (pages) fuzz::Require(exchanges[1].reply.empty() && IsQuery(exchanges[2].reply, 1));
        Bytes data;
        if (!pages)
            fuzz::Require(PacketCommand(exchanges[2].reply, &data) > 0 && data.size() >= 2 && data[0] == 10 &&
                          data[1] == 1);
    }

    void Step(uint8_t operation) { pages_ ? StepPages(operation) : StepPackets(operation); }

private:
    static bool IsQuery(ByteView reply, size_t size) {
        return reply.size() == size + 2 && reply.front() == 0x55 && reply.back() == 0x55;
    }

    void StepPages(uint8_t operation) {
        const size_t mark = tape_.Mark();
        const auto acknowledged = [&](Loader::Result result) {
            if (result != Loader::kOk) return;
            for (const Exchange& exchange : tape_.Since(mark)) fuzz::Require(exchange.reply == Bytes{0x55});
        };
        const auto queried = [&](Loader::Result result, size_t size) {
            if (result != Loader::kOk) return;
            const auto exchanges = tape_.Since(mark);
            fuzz::Require(exchanges.size() == 1 && IsQuery(exchanges[0].reply, size));
        };
        std::array<uint8_t, Loader::kPageSize> page{};
        switch (operation % 8) {
            case 0:
                return acknowledged(loader_.WritePageAt(static_cast<uint16_t>(operation << 3),
                                                        Loader::Page(image_.data(), page.size())));
            case 1:
                return acknowledged(loader_.WritePage(Loader::Page(image_.data(), page.size())));
            case 2:
                return queried(loader_.ReadPageAt(static_cast<uint16_t>(operation << 8), page), page.size());
            case 3:
                return queried(loader_.ReadPage(page), page.size());
            case 4: {
                uint8_t value = 0;
                return queried(loader_.ReadByte(value), 1);
            }
            case 5:
                return acknowledged(operation & 0x10 ? loader_.SendCommand3() : loader_.SendCommand6());
            case 6:
                return acknowledged(loader_.SendCommand4());
            default:
                return acknowledged(loader_.WriteImage(image_));
        }
    }

    void StepPackets(uint8_t operation) {
        const size_t mark = tape_.Mark();
        // Each request had a whole packet, the unit's selection was not refused, and the last says done.
        const auto done = [&](Loader::Result result, Bytes* data = nullptr) {
            if (result != Loader::kOk) return;
            const auto exchanges = tape_.Since(mark);
            for (const Exchange& exchange : exchanges) fuzz::Require(PacketCommand(exchange.reply) > 0);
            if (!exchanges.empty()) fuzz::Require(PacketCommand(exchanges.back().reply, data) == 1);
        };
        switch (operation % 8) {
            case 0: {
                const Loader::Result result = loader_.Transact(operation >> 5);
                if (result < 0) return;
                const auto exchanges = tape_.Since(mark);
                fuzz::Require(exchanges.size() == 1 && PacketCommand(exchanges[0].reply) == result);
                return;
            }
            case 1: {
                uint8_t value = 0;
                Bytes data;
                const Loader::Result result = loader_.ReadByteAt(operation, value);
                done(result, &data);
                if (result == Loader::kOk) fuzz::Require(!data.empty() && data[0] == value);
                return;
            }
            case 2: {
                Bytes block = {1, 2, 3};
                Bytes data;
                const Loader::Result result = loader_.ReadBlockAt(operation, block);
                done(result, &data);
                if (result == Loader::kOk) fuzz::Require(block == data);
                return;
            }
            case 3:
                return done(loader_.WriteByteAt(operation, 0x12));
            case 4: {
                const uint8_t block[Loader::kBlockSize] = {1, 2, 3};
                return done(loader_.WriteBlockAt(operation, block));
            }
            case 5:
                return done(loader_.WriteBytes256(std::span<const uint8_t, 256>(image_.data(), 256)));
            case 6:
                return done(loader_.WriteMemory(image_));
            default: {
                // A packet that nobody asked for, whatever it says, but whole.
                Bytes data;
                if (loader_.ReceivePacket(data) == Loader::kOk) fuzz::Require(data.size() <= 30);
                return;
            }
        }
    }

    Tape& tape_;
    TapePort port_;
    Loader loader_;
    bool pages_ = true;
    std::array<uint8_t, Loader::kMemorySize> image_{};
};

void RunSerial(Tape& tape, bool pages, ByteView operations) {
    SerialRun run(tape);
    run.Connect(pages);
    for (const uint8_t operation : operations) run.Step(operation);
}

// The image-transfer service. A request is answered by a result of the transfer command, whose status 0 is
// done, or by a transfer response in the request's layout, which is done when a payload follows it. The
// application's own commands are answered by a reply that names the command.

struct Response {
    uint16_t kind = 0;
    Bytes payload;
};

std::vector<Response> ResponsesIn(ByteView bytes) {
    std::vector<Response> found;
    for (size_t i = 0; i + kResponseHeaderSize <= bytes.size(); ++i) {
        ByteReader reader(bytes.subspan(i));
        if (reader.U8() != kFrameStart || reader.U8() != kResponseHeader) continue;
        const size_t size = reader.U16Le().value_or(0);
        const auto kind = reader.U16Le();
        if (size < kResponseHeaderSize) continue;
        if (const auto payload = reader.Take(size - kResponseHeaderSize))
            found.push_back({*kind, Bytes(payload->begin(), payload->end())});
    }
    return found;
}

constexpr uint16_t kExtendedKind = static_cast<uint16_t>(ResponseKind::Extended);
constexpr uint16_t kReplyKind = static_cast<uint16_t>(ResponseKind::Reply);

bool SaysDone(const Response& response, std::optional<Bytes>* data = nullptr) {
    if (response.kind != kExtendedKind) return false;
    ByteReader reader(response.payload);
    const auto command = reader.U16Le();
    reader.Skip(2);
    if (command == static_cast<uint16_t>(ExtendedCommand::Result))
        return reader.U16Le() == static_cast<uint16_t>(ExtendedCommand::ImageTransfer) &&
               reader.U32Le() == 0u;
    if (command != static_cast<uint16_t>(ExtendedCommand::ImageTransfer) || !reader.Skip(14).Ok() ||
        reader.Remaining() == 0)
        return false;
    if (data) data->emplace(reader.Rest().begin(), reader.Rest().end());
    return true;
}

bool HoldsDone(ByteView bytes) {
    return std::ranges::any_of(ResponsesIn(bytes),
                               [](const Response& response) { return SaysDone(response); });
}

// The data of an application's reply to `command`.
std::vector<Bytes> RepliesTo(ByteView bytes, Command command) {
    std::vector<Bytes> found;
    for (const Response& response : ResponsesIn(bytes)) {
        ByteReader reader(response.payload);
        if (response.kind == kReplyKind &&
            reader.Skip(kReplyPrefixSize).U8() == static_cast<uint8_t>(command))
            found.emplace_back(reader.Rest().begin(), reader.Rest().end());
    }
    return found;
}

constexpr size_t kTransferOperationOffset = 13;

class TransferRun {
public:
    explicit TransferRun(Tape& tape) : tape_(tape), device_(tape), flasher_(device_, &dialog_) {}

    void Step(uint8_t operation) {
        const size_t mark = tape_.Mark();
        const ImageSlot slot = {.chip_id = chip::kTalmo3Zchip, .index = static_cast<uint8_t>(operation >> 7)};
        const auto done = [&](bool result) {
            if (!result) return;
            const auto exchanges = tape_.Since(mark);
            fuzz::Require(exchanges.size() == 1 && HoldsDone(exchanges[0].reply));
        };
        switch (operation % 13) {
            case 0: {
                const auto identity = flasher_.AuthenticateApplication(kModel);
                if (!identity) return;
                const auto exchanges = tape_.Since(mark);
                fuzz::Require(exchanges.size() == 2);
                const auto identities = RepliesTo(exchanges[0].reply, Command::Identity);
                fuzz::Require(std::ranges::any_of(
                    identities, [&](const Bytes& data) { return ByteReader(data).U64Le() == identity; }));
                const Challenge challenge = ChallengeAt(exchanges[1].request, 3);
                const auto answers = RepliesTo(exchanges[1].reply, Command::Challenge);
                fuzz::Require(std::ranges::any_of(answers, [&](const Bytes& data) {
                    return data.size() >= 8 && IsAnswer(ByteView(data).first(8), challenge, *identity);
                }));
                return;
            }
            case 1:
                return done(flasher_.SendHostVersion());
            case 2: {
                uint32_t version = 0xFEEDFACE;
                if (!flasher_.QueryAgentVersion(version)) return;
                const auto exchanges = tape_.Since(mark);
                fuzz::Require(exchanges.size() == 1);
                // The version is that of a response that says done, or, without a number, stays.
                fuzz::Require(
                    std::ranges::any_of(ResponsesIn(exchanges[0].reply), [&](const Response& response) {
                        std::optional<Bytes> data;
                        if (!SaysDone(response, &data)) return false;
                        return ByteReader(data.value_or(Bytes())).U32Le().value_or(0xFEEDFACE) == version;
                    }));
                return;
            }
            case 3:
                return done(flasher_.SetImageVersion(slot, {.version = 0x0102}));
            case 4: {
                if (!flasher_.EraseImage(slot, (operation >> 4) * 1000, dialog_)) return;
                fuzz::Require(HoldsDone(tape_.ReadSince(mark)));
                return;
            }
            case 5: {
                const Bytes block(operation, 0xB0);
                return done(flasher_.WriteImageBlock(slot, operation * 16u, block));
            }
            case 6:
                return done(flasher_.ValidateImage(slot));
            case 7:
                return done(flasher_.CommitImage(slot));
            case 8:
                return done(flasher_.CommitAll());
            case 9:
                return done(flasher_.RunReservedOperation());
            case 10: {
                const Bytes image((operation >> 4) * 700 + 1, 0xC0);
                if (!flasher_.UpdateImageFromBuffer(slot, "fuzz", image)) return;
                RequireWholeUpdate(mark);
                return;
            }
            case 11:
                flasher_.SetValidateImages(operation & 0x10);
                return;
            default:
                flasher_.EndTransfer();
                return;
        }
    }

private:
    // The erase, each write and the validation were done.
    void RequireWholeUpdate(size_t mark) {
        bool erased = false;
        bool validated = false;
        for (const Exchange& exchange : tape_.Since(mark)) {
            const auto operation = TransferOperation{
                ByteReader(exchange.request).Skip(kTransferOperationOffset).U8().value_or(0xFF)};
            const bool holds = HoldsDone(exchange.reply);
            if (operation == TransferOperation::Erase || operation == TransferOperation::ContinueErase)
                erased = erased || holds;
            if (operation == TransferOperation::Write) fuzz::Require(erased && holds);
            if (operation == TransferOperation::Validate) validated = holds;
        }
        fuzz::Require(erased && validated);
    }

    Tape& tape_;
    TapeDevice device_;
    QuietDialog dialog_;
    DeviceImageFlasher flasher_;
};

void RunTransfer(Tape& tape, ByteView operations) {
    TransferRun run(tape);
    for (const uint8_t operation : operations) run.Step(operation);
}

// CAN nodes. The pipe plays every node: it gathers each request from the channel's frames, clears a long one
// to send, and answers it with the next piece, cut into frames. A piece's first byte says how: bit 0 drops
// its last frame, bit 1 sends it from another identifier. The rest is the message, recorded as the reply only
// when it went out whole and from the node. The query that every node hears is answered with the piece as
// records of twelve bytes, a u32 identifier and the eight data bytes.

constexpr uint32_t kNode = 0x0CDA0100;
constexpr uint32_t kQueryId = 0x1FFFFFFF;

class TapePipe final : public IDravikPipe {
public:
    explicit TapePipe(Tape& tape) : tape_(tape) {}

    bool Open() override { return open_ = true; }
    bool Close() override { return !(open_ = false); }
    bool IsOpen() override { return open_; }
    bool Authenticate() override { return true; }

    bool ReadMessages() override {
        const std::lock_guard lock(mutex_);
        held_ = std::move(inbox_);
        inbox_.clear();
        return true;
    }
    const std::vector<DaxMessage>& GetMessages() override { return held_; }
    void ClearMessages() override { held_.clear(); }

    bool Transmit(const DaxMessage& record) override {
        const std::lock_guard lock(mutex_);
        if (record.arbitrationId == kQueryId) return Announce(record), true;
        const uint32_t node = record.arbitrationId & ~CCANBootloadableDevice::kRequestBit;
        const iso15765::FrameBytes frame = iso15765::BytesOfFrame(record);
        switch (iso15765::TypeOf(frame)) {
            case iso15765::FrameType::Single:
                request_.assign(frame.begin() + 1, frame.begin() + 1 + std::min<size_t>(frame[0], 7));
                return Answer(node), true;
            case iso15765::FrameType::First:
                expected_ = size_t{iso15765::LowNibble(frame[0])} << 8 | frame[1];
                request_.assign(frame.begin() + 2, frame.end());
                inbox_.push_back(iso15765::MakeFrame(node, iso15765::kClearToSend));
                return true;
            case iso15765::FrameType::Consecutive:
                request_.insert(request_.end(), frame.begin() + 1, frame.end());
                if (request_.size() >= expected_) {
                    request_.resize(expected_);
                    Answer(node);
                }
                return true;
            default:
                return true;
        }
    }

private:
    void Announce(const DaxMessage& query) {
        const Bytes piece = tape_.TakePiece().value_or(Bytes());
        ByteReader reader(piece);
        while (reader.Remaining() >= 12) {
            const uint32_t id = *reader.U32Le() & 0x1FFFFFFF;
            iso15765::FrameBytes bytes{};
            CopyBytes(*reader.Take(bytes.size()), bytes);
            inbox_.push_back(iso15765::MakeFrame(id, bytes));
        }
        tape_.Record(iso15765::BytesOfFrame(query), piece);
    }

    void Answer(uint32_t node) {
        const Bytes piece = tape_.TakePiece().value_or(Bytes());
        ByteReader reader(piece);
        const uint8_t how = reader.U8().value_or(0);
        const ByteView message =
            reader.Rest().first(std::min(reader.Remaining(), iso15765::kMaxMessageLength));
        std::vector<iso15765::FrameBytes> frames;
        if (message.size() <= iso15765::kSingleFrameMax) {
            frames.push_back(iso15765::SingleFrame(message));
        } else {
            frames.push_back(iso15765::FirstFrame(message.size(), message));
            uint8_t sequence = iso15765::kFirstSequenceNumber;
            for (size_t at = iso15765::kFirstFrameData; at < message.size();
                 at += iso15765::kConsecutiveFrameData)
                frames.push_back(iso15765::ConsecutiveFrame(sequence++, message.subspan(at)));
        }
        const bool cut = (how & 1) != 0;
        const bool foreign = (how & 2) != 0;
        if (cut) frames.pop_back();
        for (const auto& frame : frames)
            inbox_.push_back(iso15765::MakeFrame(foreign ? node + 1 : node, frame));
        tape_.Record(request_, cut || foreign || piece.empty() ? ByteView{} : message);
    }

    Tape& tape_;
    std::atomic<bool> open_ = false;
    std::mutex mutex_;
    std::vector<DaxMessage> inbox_;
    std::vector<DaxMessage> held_;
    Bytes request_;
    size_t expected_ = 0;
};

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
                if (downloader_.ReadNodeSettings(DeviceType::ZebIO2Tessel, settings) !=
                    CanNodeStatus::Success)
                    return;
                const Bytes reply = Positive(mark, kReadSettings);
                Bytes expected(settings.size());
                CopyBytes(ByteView(reply).subspan(std::min<size_t>(reply.size(), 7)), expected);
                fuzz::Require(std::ranges::equal(settings, expected));
                return;
            }
            case 2: {
                const Bytes settings(CDravik3GCANDownloader::kTesselSettingsSize, operation);
                if (downloader_.WriteNodeSettings(DeviceType::ZebIO2Tessel, 1, settings, true) ==
                    CanNodeStatus::Success)
                    Positive(mark, kWriteSettings);
                return;
            }
            case 3: {
                uint32_t value = 0;
                const uint8_t parameter = operation >> 4;
                if (downloader_.ReadNodeParameter(kNode, parameter, value) != 0) return;
                const Bytes reply = Positive(mark, kAskValue);
                fuzz::Require(reply.size() >= 6 && reply[1] == parameter &&
                              ByteReader(reply).Skip(2).U32Le() == value);
                return;
            }
            case 4:
                if (downloader_.SendNodeCommand() == CanNodeStatus::Success) Positive(mark, kCommand);
                return;
            case 5:
                // No image reaches the node: the harness has no bundle. All that may pass is the way there.
                fuzz::Require(downloader_.ForceNodeFirmwareUpdate(&dialog_) != 0);
                return;
            case 6:
                // Validated and started, each with a reply that accepted it.
                if (downloader_.RunNodeApplication() == 0) {
                    const auto exchanges = tape_.Since(mark);
                    for (const MendoCommand command :
                         {MendoCommand::ValidateApplication, MendoCommand::RunApplication}) {
                        fuzz::Require(std::ranges::any_of(exchanges, [&](const Exchange& exchange) {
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
                downloader_.SelectNode(
                    operation & 0x10 ? tessel_ : CanNodeRecord{.can_id = kNode, .bootloader_mode = true});
                return;
        }
    }

private:
    // The reply to the operation's one request, which must be positive.
    Bytes Positive(size_t mark, uint8_t code) {
        const auto exchanges = tape_.Since(mark);
        fuzz::Require(exchanges.size() == 1 && ByteReader(exchanges[0].request).U8() == code);
        const Bytes& reply = exchanges[0].reply;
        fuzz::Require(!reply.empty() && reply[0] == code + node_service::kPositiveReply);
        return reply;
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
            fuzz::Require(announced(node) && (node.serial == node.can_id + node.serial_base || told(node)));
    }

    // Every bootloader found announced itself as one: flags F8 and up, from another identifier than the
    // query's.
    void FindBootloaders(size_t mark) {
        const auto found = CCANBootloadableDeviceFinder(pipe_).Find();
        if (found.empty()) return;
        const auto exchanges = tape_.Since(mark);
        fuzz::Require(exchanges.size() == 1);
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
            fuzz::Require(announced);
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

// The channel's loops run on threads of their own, which a clock moved by sleeps cannot serve: for them real
// time passes, and no wait is longer than a few milliseconds.
class ChannelClock final : public Clock {
public:
    void Sleep(Duration) override { std::this_thread::yield(); }
    Duration Limit(Duration timeout) override { return std::min<Duration>(timeout, 5ms); }
};

std::vector<Bytes> AnswersOf(ByteView input) {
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

SleepClock& TheSleepClock() {
    static SleepClock clock;
    return clock;
}

void Prepare() {
    static const bool prepared = [] {
        fuzz::Require(WriteHandshakeSecrets(kModel, kSecrets));
        return true;
    }();
    (void)prepared;
}

}  // namespace
}  // namespace vyrdax

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    Prepare();
    ByteReader input({data, size});
    const uint8_t family = input.U8().value_or(0);
    const size_t count = input.U8().value_or(0) % 16;
    const ByteView operations = input.Take(std::min(count, input.Remaining())).value_or(ByteView{});
    const auto pieces = AnswersOf(input.Rest());

    static ChannelClock channel_clock;
    const bool over_can = family % 8 >= 6;
    ReplaceClock(over_can ? static_cast<Clock*>(&channel_clock) : &TheSleepClock());
    TheSleepClock().Restart();
    Tape tape(pieces);
    switch (family % 8) {
        case 0:
            RunMendo(tape, family >> 3, operations);
            break;
        case 1: {
            ByteReader sizes(operations);
            RunCore(tape, sizes);
            break;
        }
        case 2:
            RunZeb(tape, operations);
            break;
        case 3:
        case 4:
            RunSerial(tape, family % 8 == 3, operations);
            break;
        case 5:
            RunTransfer(tape, operations);
            break;
        case 6:
            RunCanChip(tape, operations);
            break;
        default:
            RunDownloader(tape, operations);
            break;
    }
    ReplaceClock(nullptr);
    return 0;
}
