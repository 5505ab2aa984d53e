// Each bootloader family's command engine, against a device whose every answer is fuzz (bootloader_tape.h):
// the Mendo requests over each framing of a device's link and to the Talmo2's main chip, the core flasher,
// the Zeb bootloader mode and its peripheral, the serial controller in both modes, and the image-transfer
// client. The input's first byte picks the family, the next the number of operations, those bytes the
// operations, and the rest is the device's answers. No engine may outrun its time-outs: the clock moves only
// when it is slept on, and a run that sleeps longer than any update could traps.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "bootloaders/bootloader_context.h"
#include "bootloaders/chip/core_flasher.h"
#include "bootloaders/link/device_transport_layer.h"
#include "bootloaders/serial/serial_port_bootloader.h"
#include "bootloaders/transfer/image_flasher.h"
#include "bootloaders/zeb/command_engine.h"
#include "bootloaders/zeb/peripheral.h"
#include "messages/wire/frame.h"
#include "tests/fuzz/bootloader_tape.h"

namespace vyrdax::fuzz {
namespace {

// Longer than the operations of one input may sleep: fifteen of the longest, the Zeb programming's 180 s and
// its last question's minute, several times over.
constexpr Duration kLongestRun = std::chrono::hours(4);

// A clock that moves only when somebody sleeps, by 20 ms at least, so that a poll every millisecond costs 50
// turns, not a thousand, for each second of a time-out. Answers are in place before the first look, so
// nothing arrives late for it.
class SleepClock final : public Clock {
public:
    TimePoint Now() override { return TimePoint(Duration(now_)); }
    void Sleep(Duration duration) override {
        // Time is added before it is checked, so a sleep of 1 ms moves the clock by 20 ms, and one
        // of 3 s by the whole 3 s.
        now_ += std::max<Duration>(duration, 20ms).count();
        Require(Duration(now_ - start_) <= kLongestRun);
    }
    // The clock itself is not set back between inputs; only the start of the budget moves up to
    // the present. Time thus runs forward for the whole process, while each input gets the full
    // four hours.
    void Restart() { start_ = now_.load(); }

private:
    std::atomic<Duration::rep> now_ = 0;
    std::atomic<Duration::rep> start_ = 0;
};

// All traffic goes through the one tape, held by reference, so the tape has to outlive the device
// and its clones. The tape is also the log that the checks read afterwards.
class TapeDevice final : public cvyrdaxDevice {
public:
    explicit TapeDevice(Tape& tape) : cvyrdaxDevice(DeviceType::Talmo2, 12345), tape_(tape) {}

    // A clone shares the tape instead of copying it. Requests sent through the clone take the next
    // pieces in the same order and land in the same log, so a check sees them whichever handle was
    // used.
    std::unique_ptr<cvyrdaxDevice> Clone() const override { return std::make_unique<TapeDevice>(tape_); }
    bool Open() override { return SetOpen(true), true; }
    void Close() override { SetOpen(false); }
    // Only bytes that are already readable are dropped. They were not read, so they show up in no
    // exchange's reply, and the pieces still to come are kept.
    bool Purge() override { return tape_.Drop(), true; }
    // New bytes appear only when something is written, so waiting on an empty tape cannot be
    // rewarded. The whole time-out is slept at once and charged to the run's budget.
    bool WaitForData(Milliseconds timeout) override {
        if (tape_.Readable() > 0) return true;
        SleepFor(timeout);
        return false;
    }
    // An empty tape gives a count of 0, not an empty optional, so the engines see a silent link
    // here and not a failed read.
    std::optional<size_t> Read(MutableByteView buffer) override { return tape_.Read(buffer); }
    // Logging the request also makes the next piece readable, so the answer is there as soon as
    // the write returns. The write reports success whatever is sent, and a run that goes over the
    // tape's limit of requests traps here.
    bool Write(ByteView data) override { return tape_.Heard(data), true; }

private:
    Tape& tape_;
};

// Every question is answered with no, so a flasher given this host has to do with the device it
// already holds.
class NoHost final : public IBootloaderHost {
public:
    bool KickIntoBootloader(const cvyrdaxDevice&) override { return false; }
    bool IsAttached(uint32_t) override { return false; }
    std::unique_ptr<cvyrdaxDevice> FindAgain(const DaxDevice&) override { return nullptr; }
};

// Each framing of a device's link, and the Talmo2's main chip, which is selected with a byte whose echo is
// not read as a reply.
MendoChip MakeMendoChip(uint8_t choice, cvyrdaxDevice& device) {
    // Generic in the transport, as each framing is a class of its own; the chip takes ownership of
    // it, while the device stays with the caller and must outlive the chip.
    const auto make = [](auto transport, ChipId chip_id) {
        return std::make_unique<CDravikMendoBootLoader>(std::move(transport), nullptr, chip_id);
    };
    // The choice is the family byte without its low three bits. A first byte of 24 picks the Mendo
    // family (24 % 8 = 0) and then framing 3 (24 >> 3 = 3).
    switch (choice % 5) {
        case 0:
            return {
                make(std::make_unique<CDravikMendoBootLoaderUSBTransportLayer>(&device), chip::kOtteryMchip),
                5};
        case 1:
            return {make(std::make_unique<Talmo2ZynqBootloaderTransportLayer>(&device, false),
                         chip::kTalmo2Zchip),
                    5};
        // The same transport with its flag set puts the request's command at byte 10 instead of 5.
        // The number must match the framing, because the check of an authentication looks for the
        // challenge four bytes after it.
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

// The device is declared before the run, since the transports keep a pointer to it and the run
// must be destroyed first.
void RunMendo(Tape& tape, uint8_t framing, ByteView operations) {
    TapeDevice device(tape);
    MendoRun run(tape, MakeMendoChip(framing, device));
    // Operation 0 connects, which gives the chip the sector size and identity that later checks
    // compare with. The operations follow even when the connection fails, so the engine is also
    // driven unconnected.
    run.Step(0);
    for (const uint8_t operation : operations) run.Step(operation);
}

// The core: each block of the image is answered by an accepted reply, and the programming is over once a
// poll's reply counts the whole image.

uint8_t CoreCommandOf(const Exchange& exchange) {
    // The command is byte 9 of a core request. A request too short to have one gives 0xFF.
    return ByteReader(exchange.request).Skip(9).U8().value_or(0xFF);
}

// Here the operation bytes are not operations: the first two are the image's size. Only a flash
// reported as a success is checked; a failure is a fair outcome for fuzzed answers.
void RunCore(Tape& tape, ByteReader& plan) {
    // Sizes run from 0 to 4999, and fewer than two bytes give 0. The bytes 88 13 read as 5000 and
    // so also give an empty image.
    const size_t size = plan.U16Le().value_or(0) % 5000;
    const std::string path = WriteInputFile(std::string(size, 'c'));
    TapeDevice device(tape);
    NoHost host;
    QuietDialog dialog;
    Talmo2CoreFlasher flasher({device, host, nullptr, &dialog}, path, chip::kTalmo2Core);
    if (!flasher.Flash(false)) return;

    // The tape is new for this input, so mark 0 covers the flasher's whole conversation.
    const auto exchanges = tape.Since(0);
    size_t blocks = 0;
    for (const Exchange& exchange : exchanges) {
        if (CoreCommandOf(exchange) != static_cast<uint8_t>(CoreCommand::Data)) continue;
        ++blocks;
        Require(HoldsAccepted(exchange.reply, std::nullopt));
    }
    // The blocks are 1536 bytes with a shorter last one, hence the rounding up: 1536 bytes need
    // one block, 1537 need two, and an empty image none. A block sent twice would fail this too.
    Require(blocks == (size + 1535) / 1536);
    // An empty image may have left no exchange at all, and the checks below take the last one. For
    // any other size the count of blocks has already shown that there is one.
    if (size == 0) return;
    Require(CoreCommandOf(exchanges.back()) == static_cast<uint8_t>(CoreCommand::Poll));
    // The count may be over the size but not under it, and must be exactly four bytes long.
    Require(AnyAccepted(exchanges.back().reply,
                        [&](ByteView data) { return data.size() == 4 && ByteReader(data).U32Le() >= size; }));
}

// The Zeb bootloader mode. A reply is as long as the command's, and its byte 1 is 1.

struct ZebReply {
    // The length of the reply outside bootloader mode; the other field is the length within it,
    // where some short replies are two bytes longer.
    size_t bare;
    size_t prefixed;
};

// Gives the reply lengths to expect for a command, or nothing when its reply is not to be checked.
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
        // Whether a data chunk is acknowledged depends on the chip being written, so the caller
        // has to say. Without acknowledgement there is no reply to hold the engine to.
        case Code::DownloadData:
            return acknowledged_data ? std::optional(ZebReply{2, 4}) : std::nullopt;
        case Code::ReadDownloadedLength:
        case Code::ReadProgrammedLength:
            return ZebReply{6, 6};
        default:
            return std::nullopt;
    }
}

// Drives one Zeb engine and its peripheral over the same device. Enter must come before the first
// Step, because it settles whether requests carry a prefix and which reply lengths apply.
class ZebRun {
public:
    explicit ZebRun(Tape& tape)
        : tape_(tape), device_(tape), engine_(device_, dialog_), peripheral_(engine_, 92) {}

    void Enter() {
        const size_t mark = tape_.Mark();
        // The call has to succeed whatever the device says; whether the mode was reached is a
        // separate question, settled from the bytes below.
        Require(engine_.EnterBootloaderMode());
        // The application's last bytes may come before the reply, which ends what the engine reads.
        const Bytes read = tape_.ReadSince(mark);
        // The size is compared first, as taking the last bytes of a shorter read would be out of
        // range. Only the tail counts: the mode's reply followed by one more byte does not.
        const bool ends_with_reply =
            read.size() >= zeb::kModeReply.size() &&
            std::ranges::equal(ByteView(read).last(zeb::kModeReply.size()), zeb::kModeReply);
        Require(engine_.InBootloaderMode() == ends_with_reply);
        mode_ = engine_.InBootloaderMode();
    }

    // The low four bits choose the operation, and several cases take the high four as an argument.
    // Each check looks only at the exchanges after the mark, so answers to earlier steps cannot
    // vouch for this one.
    void Step(uint8_t operation) {
        const size_t mark = tape_.Mark();
        switch (operation % 16) {
            case 0:
                if (engine_.SanityCheck()) RequireReplies(mark, 2);
                return;
            case 1:
                if (const auto info = engine_.GetInfo()) {
                    RequireReplies(mark, 1);
                    // Copied into a local because the reader only views the bytes, and the list
                    // that they came from is gone after this statement.
                    const Bytes bytes = tape_.Since(mark).back().reply;
                    ByteReader reply(bytes);
                    // The identity is bytes 15 to 22 and the chip id byte 25, the last of the 26
                    // that the check above has made certain.
                    Require(reply.Skip(15).U64Le() == info->identity && reply.Skip(2).U8() == info->chip_id);
                }
                return;
            case 2:
                if (engine_.CheckVersion({1, 2})) RequireReplies(mark, 1);
                return;
            case 3:
                if (engine_.Authenticate(identity_, kModel)) {
                    const auto exchanges = tape_.Since(mark);
                    Require(exchanges.size() == 1 && exchanges[0].reply.size() == 10);
                    // The challenge is the last eight bytes of the request. Counting from the end
                    // finds it with or without the mode's prefix. The answer is the eight bytes
                    // after the reply's first two.
                    const ByteView request = exchanges[0].request;
                    Require(IsAnswer(ByteView(exchanges[0].reply).subspan(2),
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
                // A transfer counts as a success only if the engine asked how much had arrived and
                // was told exactly the firmware's size. The first such question is the one
                // examined.
                const auto length = std::ranges::find_if(exchanges, [&](const Exchange& exchange) {
                    return CodeOf(exchange) == zeb::Code::ReadDownloadedLength;
                });
                Require(length != exchanges.end() &&
                        ByteReader(length->reply).Skip(2).U32Le() == firmware.size());
                // In bootloader mode the checksum must be the last thing asked, so that nothing is
                // sent after the verdict. Outside that mode no checksum is required.
                Require(!mode_ || CodeOf(exchanges.back()) == zeb::Code::VerifyChecksum);
                return;
            }
            case 6:
                if (engine_.ProgramFlash(operation >> 4)) RequireReplies(mark, 1);
                return;
            case 7: {
                const size_t length = operation >> 4;
                if (!engine_.WaitForProgramming(length)) return;
                RequireAll(mark, false);
                // Several polls may have been needed, and each had a well-formed reply, but only
                // the last has to give the length, and it must be equal: a count above it is no
                // success here.
                Require(ByteReader(tape_.Since(mark).back().reply).Skip(2).U32Le() == length);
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
                // Everything read since the mark is taken together, so stray bytes before or after
                // the reply fail the length. Byte 4 is the state; the last byte is left unchecked.
                const Bytes reply = tape_.ReadSince(mark);
                Require(reply.size() == 6 && std::ranges::equal(ByteView(reply).first(4), zeb::kStateReply) &&
                        reply[4] == static_cast<uint8_t>(state));
                return;
            }
            case 10:
                if (const auto info = peripheral_.GetInfo()) {
                    // In the 24 bytes the target id is at 9 and the identity fills 16 to 23, the
                    // end of the reply.
                    const Bytes reply = RequirePeripheral(mark, 24);
                    ByteReader reader(reply);
                    Require(reader.Skip(9).U8() == info->target_id &&
                            reader.Skip(6).U64Le() == info->identity);
                    // Kept for a later authentication, which then has to prove the identity that
                    // the peripheral itself gave. Until one is read, the field's initial values
                    // are used.
                    info_ = *info;
                }
                return;
            case 11:
                if (peripheral_.Authenticate(info_)) {
                    const Bytes reply = RequirePeripheral(mark, 13);
                    // The challenge stands at byte 10 of the last request, and its answer is bytes
                    // 4 to 11 of the 13-byte reply.
                    const Challenge challenge = ChallengeAt(tape_.Since(mark).back().request, 10);
                    Require(IsAnswer(ByteView(reply).subspan(4, 8), challenge, info_.identity));
                }
                return;
            case 12:
                if (peripheral_.Erase()) RequirePeripheral(mark, 3);
                return;
            case 13: {
                // The operation is also the record's length. As its low four bits are 13, the
                // lengths are 13, 29 and so on up to 253, and a record is not empty.
                const Bytes record(operation, 0x5A);
                if (peripheral_.Write(0x1000, record)) RequirePeripheral(mark, 3);
                return;
            }
            case 14:
                if (peripheral_.Validate()) RequirePeripheral(mark, 3);
                return;
            default:
                // Bit 4 chooses: 0x1F enters the peripheral's bootloader and 0x0F runs its
                // application.
                operation & 0x10 ? peripheral_.EnterBootloader() : peripheral_.RunApplication();
                return;
        }
    }

    zeb::Code CodeOf(const Exchange& exchange) const {
        // In bootloader mode the command's code stands behind the prefix, otherwise it is the
        // first byte. Reading it with the wrong mode would look up the wrong reply length.
        return zeb::Code{ByteReader(exchange.request).Skip(mode_ ? zeb::kPrefixSize : 0).U8().value_or(0)};
    }

    // Every request of the operation, `count` of them, had its reply.
    void RequireReplies(size_t mark, size_t count) {
        // The exact count catches both an engine that repeats a request and one that reports
        // success without asking.
        Require(tape_.Since(mark).size() == count);
        RequireAll(mark, false);
    }
    void RequireAll(size_t mark, bool acknowledged_data) {
        for (const Exchange& exchange : tape_.Since(mark)) {
            const zeb::Code code = CodeOf(exchange);
            const auto expected = ZebReplyOf(code, acknowledged_data);
            // Commands without a known reply, unacknowledged data among them, are passed over and
            // not failed.
            if (!expected) continue;
            const ByteView reply = exchange.reply;
            // The length is compared first, so byte 1 exists when it is read: the shortest reply
            // expected has two bytes.
            Require(reply.size() == (mode_ ? expected->prefixed : expected->bare) &&
                    reply[1] == zeb::kAccepted);
            // For the checksum, byte 1 says only that the command was accepted; byte 2 is the
            // verdict, and both must be good.
            if (code == zeb::Code::VerifyChecksum) Require(reply[2] == zeb::kAccepted);
        }
    }
    // The reply to the last request, which the operation's success rests on.
    Bytes RequirePeripheral(size_t mark, size_t size) {
        const auto exchanges = tape_.Since(mark);
        Require(!exchanges.empty());
        const Bytes& reply = exchanges.back().reply;
        // The length comes first here too, as the shortest reply asked for, three bytes, just
        // reaches byte 2.
        Require(reply.size() == size && reply[1] == zeb::kAccepted && reply[2] == zeb::kPeripheralAccepted);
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
    // All that is queued, up to the buffer's size.
    std::optional<size_t> Read(MutableByteView buffer) override {
        // The tape hands over at most 256 bytes at a time, so it is read again until it gives
        // nothing, either because it is empty or because the buffer is full.
        size_t count = 0;
        while (const size_t more = tape_.Read(buffer.subspan(count))) count += more;
        return count;
    }
    // The controller greets when it comes out of its reset.
    bool SetDtrControl(DtrControl mode) override {
        // This makes an exchange with an empty request, which is how the greeting is told apart in
        // the check of a connection. Other modes of the line leave the tape alone.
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
    // The low five bits are the data's length, and one more byte is the sum. Of 21 05 26, the
    // header 21 means command 1 with one byte of data, and 21 + 05 = 26 is right. Missing or
    // surplus bytes make it no packet.
    if (!header || reader.Remaining() != (*header & 0x1F) + 1u) return std::nullopt;
    const ByteView body = reader.Rest().first(reader.Remaining() - 1);
    uint8_t sum = *header;
    // The sum starts from the header and wraps at 256.
    for (const uint8_t byte : body) sum = static_cast<uint8_t>(sum + byte);
    if (sum != packet.back()) return std::nullopt;
    if (data) data->assign(body.begin(), body.end());
    return *header >> 5;
}

class SerialRun {
public:
    explicit SerialRun(Tape& tape) : tape_(tape), port_(tape), loader_(port_) {
        // Almost all of the image is FF. Only the first nine bytes of every 3000 differ, holding
        // the low byte of their own address, so 3000 holds B8.
        for (size_t i = 0; i < image_.size(); ++i) image_[i] = i % 3000 < 9 ? static_cast<uint8_t>(i) : 0xFF;
    }

    void Connect(bool pages) {
        // Set before connecting, so that the steps that follow use the mode asked for even if the
        // connection fails.
        pages_ = pages;
        const size_t mark = tape_.Mark();
        const Loader::Result result =
            loader_.Connect(pages ? Loader::Mode::Page : Loader::Mode::Packet, 1, 115200);
        if (result != Loader::kOk) return;
        const auto exchanges = tape_.Since(mark);
        // The first exchange is the greeting, with no request and a single 55; the mode's byte and
        // one more request follow. The exact count fails a connection that took any other path.
        Require(exchanges.size() == 3 && exchanges[0].request.empty() && exchanges[0].reply == Bytes{0x55});
        // The mode's byte, then a byte read, or the identification.
        if (pages) Require(exchanges[1].reply.empty() && IsQuery(exchanges[2].reply, 1));
        Bytes data;
        if (!pages)
            Require(PacketCommand(exchanges[2].reply, &data) > 0 && data.size() >= 2 && data[0] == 10 &&
                    data[1] == 1);
    }

    void Step(uint8_t operation) { pages_ ? StepPages(operation) : StepPackets(operation); }

private:
    static bool IsQuery(ByteView reply, size_t size) {
        // The answer itself may be anything, 55 included; only the total length and the two ends
        // are judged. The length guarantees that both ends exist.
        return reply.size() == size + 2 && reply.front() == 0x55 && reply.back() == 0x55;
    }

    void StepPages(uint8_t operation) {
        const size_t mark = tape_.Mark();
        const auto acknowledged = [&](Loader::Result result) {
            if (result != Loader::kOk) return;
            // An operation may take several writes, and each must have drawn a single 55, with
            // nothing before or after it.
            for (const Exchange& exchange : tape_.Since(mark)) Require(exchange.reply == Bytes{0x55});
        };
        const auto queried = [&](Loader::Result result, size_t size) {
            if (result != Loader::kOk) return;
            const auto exchanges = tape_.Since(mark);
            Require(exchanges.size() == 1 && IsQuery(exchanges[0].reply, size));
        };
        std::array<uint8_t, Loader::kPageSize> page{};
        switch (operation % 8) {
            case 0:
                // The operation is a multiple of 8 here, so the address is a multiple of 64, from
                // 0 to 1984.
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
            // A reply that is no whole packet yields an empty optional, which compares as less
            // than 0, so this one comparison rejects both broken packets and refusals.
            for (const Exchange& exchange : exchanges) Require(PacketCommand(exchange.reply) > 0);
            // A success without any request is let through, and the last command is then not
            // looked at.
            if (!exchanges.empty()) Require(PacketCommand(exchanges.back().reply, data) == 1);
        };
        switch (operation % 8) {
            case 0: {
                const Loader::Result result = loader_.Transact(operation >> 5);
                if (result < 0) return;
                const auto exchanges = tape_.Since(mark);
                // The top three bits of the operation are the command sent. Any result that is not
                // negative, a refusal's 0 included, must be the command field of the one packet
                // received.
                Require(exchanges.size() == 1 && PacketCommand(exchanges[0].reply) == result);
                return;
            }
            case 1: {
                uint8_t value = 0;
                Bytes data;
                const Loader::Result result = loader_.ReadByteAt(operation, value);
                done(result, &data);
                if (result == Loader::kOk) Require(!data.empty() && data[0] == value);
                return;
            }
            case 2: {
                // The block starts with bytes of its own, so a success that left them there, or
                // added to them, would differ from the packet's data.
                Bytes block = {1, 2, 3};
                Bytes data;
                const Loader::Result result = loader_.ReadBlockAt(operation, block);
                done(result, &data);
                if (result == Loader::kOk) Require(block == data);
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
                if (loader_.ReceivePacket(data) == Loader::kOk) Require(data.size() <= 30);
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

// Looks at every offset and moves on by one byte even after a find, so responses inside another's
// payload are found too. The list may hold more than an engine picked, and the checks ask only
// whether one of them fits.
std::vector<Response> ResponsesIn(ByteView bytes) {
    std::vector<Response> found;
    for (size_t i = 0; i + kResponseHeaderSize <= bytes.size(); ++i) {
        ByteReader reader(bytes.subspan(i));
        if (reader.U8() != kFrameStart || reader.U8() != kResponseHeader) continue;
        const size_t size = reader.U16Le().value_or(0);
        const auto kind = reader.U16Le();
        // The announced size counts the header, so a smaller one would make the subtraction below
        // wrap round to a huge length.
        if (size < kResponseHeaderSize) continue;
        if (const auto payload = reader.Take(size - kResponseHeaderSize))
            found.push_back({*kind, Bytes(payload->begin(), payload->end())});
    }
    return found;
}

constexpr uint16_t kExtendedKind = static_cast<uint16_t>(ResponseKind::Extended);
constexpr uint16_t kReplyKind = static_cast<uint16_t>(ResponseKind::Reply);

// The data is filled in only by a transfer response, from byte 18 of its payload on. A plain
// result with status 0 also says done but leaves it empty, which lets the caller tell the two
// apart.
bool SaysDone(const Response& response, std::optional<Bytes>* data = nullptr) {
    if (response.kind != kExtendedKind) return false;
    ByteReader reader(response.payload);
    const auto command = reader.U16Le();
    reader.Skip(2);
    if (command == static_cast<uint16_t>(ExtendedCommand::Result))
        return reader.U16Le() == static_cast<uint16_t>(ExtendedCommand::ImageTransfer) &&
               reader.U32Le() == 0u;
    // A transfer response without anything after its fixed part is not done, however well formed
    // it is.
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
        // The command's number follows a fixed prefix, and what remains after it is the data,
        // which may be empty.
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
        // The top bit of the operation picks image 0 or 1 of the chip.
        const ImageSlot slot = {.chip_id = chip::kTalmo3Zchip, .index = static_cast<uint8_t>(operation >> 7)};
        const auto done = [&](bool result) {
            if (!result) return;
            // For the operations that are one question and one answer: exactly one request, and a
            // response that says done somewhere in what was read for it.
            const auto exchanges = tape_.Since(mark);
            Require(exchanges.size() == 1 && HoldsDone(exchanges[0].reply));
        };
        switch (operation % 13) {
            case 0: {
                const auto identity = flasher_.AuthenticateApplication(kModel);
                if (!identity) return;
                const auto exchanges = tape_.Since(mark);
                // The first exchange asks for the identity and the second sends the challenge. The
                // answer must fit the identity returned by the call, and that identity must itself
                // have been read from the first reply.
                Require(exchanges.size() == 2);
                const auto identities = RepliesTo(exchanges[0].reply, Command::Identity);
                Require(std::ranges::any_of(
                    identities, [&](const Bytes& data) { return ByteReader(data).U64Le() == identity; }));
                const Challenge challenge = ChallengeAt(exchanges[1].request, 3);
                const auto answers = RepliesTo(exchanges[1].reply, Command::Challenge);
                Require(std::ranges::any_of(answers, [&](const Bytes& data) {
                    return data.size() >= 8 && IsAnswer(ByteView(data).first(8), challenge, *identity);
                }));
                return;
            }
            case 1:
                return done(flasher_.SendHostVersion());
            case 2: {
                // A recognisable start value, so that the check can tell a version left alone from
                // one that was read.
                uint32_t version = 0xFEEDFACE;
                if (!flasher_.QueryAgentVersion(version)) return;
                const auto exchanges = tape_.Since(mark);
                Require(exchanges.size() == 1);
                // The version is that of a response that says done, or, without a number, stays.
                Require(std::ranges::any_of(ResponsesIn(exchanges[0].reply), [&](const Response& response) {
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
                // An erase may take more than one request, so the response is looked for in all
                // that was read and not in a single exchange.
                Require(HoldsDone(tape_.ReadSince(mark)));
                return;
            }
            case 5: {
                // Both the length and the offset come from the operation: 18 writes 18 bytes at
                // offset 288.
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
                // From 1 byte to 15 * 700 + 1 = 10501, so the image is not empty and the larger
                // ones can take more than one write.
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
        // Once an erase is answered as done it stays so, as that may come only after it has been
        // continued. A write before that point, or one without a response that says done, traps.
        bool erased = false;
        bool validated = false;
        for (const Exchange& exchange : tape_.Since(mark)) {
            const auto operation = TransferOperation{
                ByteReader(exchange.request).Skip(kTransferOperationOffset).U8().value_or(0xFF)};
            const bool holds = HoldsDone(exchange.reply);
            if (operation == TransferOperation::Erase || operation == TransferOperation::ContinueErase)
                erased = erased || holds;
            if (operation == TransferOperation::Write) Require(erased && holds);
            // The last validation decides: an earlier success is overruled by a later failure, and
            // the other way round.
            if (operation == TransferOperation::Validate) validated = holds;
        }
        Require(erased && validated);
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

// One clock for the whole process, made on first use, so the pointer handed to the clock's users
// stays valid from one input to the next.
SleepClock& TheSleepClock() {
    static SleepClock clock;
    return clock;
}

}  // namespace
}  // namespace vyrdax::fuzz

// Runs one input: the secrets and the clock are put in place, the input is split, and its family
// byte decides which engine meets the tape. The order matters, since the clock's budget must be
// restarted before an engine can sleep. The tape is made anew each time, so no exchange carries
// over to another input; the clock and the secrets do.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyrdax;
    using namespace vyrdax::fuzz;
    PrepareSecrets();
    const TapeInput input = ReadTapeInput({data, size});
    ReplaceClock(&TheSleepClock());
    TheSleepClock().Restart();
    Tape tape(input.answers);
    // The low three bits choose the family, and only the Mendo chips use the rest of the byte. The
    // transfer client gets three of the eight values, the serial controller two, one for each
    // mode.
    switch (input.family % 8) {
        case 0:
            RunMendo(tape, input.family >> 3, input.operations);
            break;
        case 1: {
            ByteReader sizes(input.operations);
            RunCore(tape, sizes);
            break;
        }
        case 2:
            RunZeb(tape, input.operations);
            break;
        case 3:
        case 4:
            // Value 3 is page mode and 4 is packet mode.
            RunSerial(tape, input.family % 8 == 3, input.operations);
            break;
        default:
            RunTransfer(tape, input.operations);
            break;
    }
    ReplaceClock(nullptr);
    return 0;
}
