#include "bootloaders/zeb/command_engine.h"

#include "firmware/display/progress_meter.h"
#include "messages/handshake/challenge_response.h"
#include "messages/wire/frame.h"

namespace vyrdax {
namespace {

using zeb::Code;

constexpr size_t kMaxReplySize = 1600;
constexpr size_t kTransactReplySize = 512;
constexpr size_t kReplyHeaderSize = 2;  // a byte that is not read, and the status
constexpr int32_t kPercentForChunks = 90;

bool IsAccepted(ByteView reply, size_t size) {
    return reply.size() == size && ByteReader(reply).Skip(1).U8() == zeb::kAccepted;
}

}  // namespace

void ZebCommandEngine::ReplaceTransport(std::unique_ptr<cvyrdaxDevice> transport) {
    transport_ = transport.get();
    owned_transport_ = std::move(transport);
}

bool ZebCommandEngine::StartTransportReader() {
    if (!transport_->HasReaders()) return true;
    SleepFor(10ms);
    if (!transport_->StartReaders()) return false;
    SleepFor(10ms);
    if (!transport_->Purge()) return false;
    SleepFor(10ms);
    return true;
}

void ZebCommandEngine::StopTransportReader() {
    if (!transport_->HasReaders()) return;
    transport_->StopReaders();
    SleepFor(1s);
}

void ZebCommandEngine::Close() {
    StopTransportReader();
    transport_->Close();
    bootloader_mode_ = false;
}

bool ZebCommandEngine::SendCommand(ByteView bytes) {
    // A link that has failed is left to the write to report.
    return PollUntil(5s, 1ms, [&] { return transport_->IsTransmitReady() != false; }) &&
           transport_->Write(bytes);
}

std::optional<size_t> ZebCommandEngine::ReadSome(MutableByteView buffer, const Deadline& deadline) {
    transport_->WaitForData(std::min(deadline.Remaining(), 100ms));
    if (!transport_->IsReceiveComplete().has_value()) return std::nullopt;
    const auto count = transport_->Read(buffer);
    if (count == 0u) SleepFor(1ms);  // not every link can wait
    return count;
}

Bytes ZebCommandEngine::ReadReply(size_t size, Milliseconds timeout) {
    Bytes reply(kMaxReplySize);
    size_t received = 0;
    const Deadline deadline(timeout);
    // The last read starts after the deadline, so a host that was held up does not miss a punctual reply.
    for (bool last = false; !last && received < std::min(size, reply.size());) {
        last = deadline.Expired();
        const auto count = ReadSome(MutableByteView(reply).subspan(received), deadline);
        if (!count) break;
        received += *count;
    }
    reply.resize(received);
    return reply;
}

bool ZebCommandEngine::AwaitModeReply(Milliseconds timeout) {
    std::array<uint8_t, 256> buffer{};
    Bytes tail;  // the last bytes that have come, as many as the reply has
    const Deadline deadline(timeout);
    for (bool last = false; !last;) {
        last = deadline.Expired();
        const auto count = ReadSome(buffer, deadline);
        if (!count) return false;
        if (*count == 0) continue;
        tail.insert(tail.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(*count));
        if (tail.size() > zeb::kModeReply.size())
            tail.erase(tail.begin(), tail.end() - static_cast<ptrdiff_t>(zeb::kModeReply.size()));
        if (std::ranges::equal(tail, zeb::kModeReply)) return true;
    }
    return false;
}

bool ZebCommandEngine::Send(Code code, ByteView parameters) {
    ByteWriter frame;
    if (bootloader_mode_) frame.U32Le(zeb::kPrefixMarker).U16Le(1 + parameters.size());
    return SendCommand(frame.U8(static_cast<uint8_t>(code)).Append(parameters).View());
}

std::optional<Bytes> ZebCommandEngine::SendAndRead(Code code, ByteView parameters, size_t reply_size,
                                                   Milliseconds timeout) {
    if (!Send(code, parameters)) return std::nullopt;
    return ReadReply(reply_size, timeout);
}

std::optional<Bytes> ZebCommandEngine::Transact(Code code, ByteView parameters, Milliseconds timeout) {
    return SendAndRead(code, parameters, kTransactReplySize, timeout);
}

std::optional<Bytes> ZebCommandEngine::Request(Code code, ByteView parameters, size_t reply_size,
                                               Milliseconds timeout) {
    const auto reply = SendAndRead(code, parameters, reply_size, timeout);
    if (!reply || !IsAccepted(*reply, reply_size)) return std::nullopt;
    return Bytes(reply->begin() + kReplyHeaderSize, reply->end());
}

bool ZebCommandEngine::Acknowledged(Code code, ByteView parameters, Milliseconds timeout) {
    return Request(code, parameters, bootloader_mode_ ? 4 : 2, timeout).has_value();
}

std::optional<uint32_t> ZebCommandEngine::ReadLength(Code code, Milliseconds timeout) {
    const auto data = Request(code, {}, 6, timeout);
    return data ? ByteReader(*data).U32Le() : std::nullopt;
}

bool ZebCommandEngine::EnterBootloaderMode() {
    if (!SendCommand(DeviceCommandFrame(Command::EnterBootloader).View())) return false;
    SleepFor(1ms);
    if (!SendCommand(zeb::kEnterFollowUp)) return false;
    SleepFor(1s);
    bootloader_mode_ = AwaitModeReply(1s);
    SleepFor(1ms);
    return true;
}

bool ZebCommandEngine::SanityCheck() {
    const auto check = [&](uint8_t sub_code) {
        ByteWriter parameters;
        parameters.U8(sub_code).U64Le(zeb::kSanityPatterns[sub_code - 1]);
        return Request(Code::SanityCheck, parameters.View(), 10, 6s).has_value();
    };
    if (!check(1)) return false;
    SleepFor(10ms);
    return check(2);
}

std::optional<ZebCommandEngine::Info> ZebCommandEngine::GetInfo() {
    const Bytes data = Request(Code::GetInfo, {}, 26, 6s).value_or(Bytes());
    ByteReader reader(data);
    const auto identity = reader.Skip(13).U64Le();
    const auto chip_id = reader.Skip(2).U8();
    if (!identity || !chip_id) return std::nullopt;
    return Info{*identity, *chip_id};
}

bool ZebCommandEngine::CheckVersion(MajorMinor version) {
    constexpr size_t kReplySize = 4;
    const uint8_t parameters[] = {version.major, version.minor};
    auto reply = SendAndRead(Code::CheckVersion, parameters, kReplySize, 1s);
    if (!reply) reply = SendAndRead(Code::CheckVersion, parameters, kReplySize, 1s);
    return reply && IsAccepted(*reply, kReplySize);
}

bool ZebCommandEngine::Authenticate(uint64_t identity, uint8_t model_id) {
    constexpr size_t kReplySize = kReplyHeaderSize + sizeof(Challenge);
    DeviceChallengeResponse handshake(identity, model_id);
    const auto challenge = handshake.MakeRandomChallenge();
    const auto reply = challenge ? SendAndRead(Code::Authenticate, *challenge, kReplySize, 3s) : std::nullopt;
    // The right answer is proof enough, whatever the status says.
    return reply && reply->size() == kReplySize &&
           handshake.CheckResponse(ByteView(*reply).last(sizeof(Challenge)));
}

bool ZebCommandEngine::BeginDownload() {
    return Acknowledged(Code::BeginDownload, {}, 10s);
}

bool ZebCommandEngine::SendChunks(ByteView firmware, bool acknowledged, bool pause) {
    const size_t capacity = zeb::kChunkSize - (bootloader_mode_ ? zeb::kPrefixSize : 0);
    ProgressMeter meter(dialog_, firmware.size(), kPercentForChunks);
    for (size_t sent = 0; sent < firmware.size();) {
        const ByteView chunk = firmware.subspan(sent, std::min(capacity, firmware.size() - sent));
        if (!(acknowledged ? Acknowledged(Code::DownloadData, chunk, 3s) : Send(Code::DownloadData, chunk)))
            return false;
        sent += chunk.size();
        meter.Show(sent);
        if (pause) SleepFor(1ms);
    }
    return true;
}

bool ZebCommandEngine::EndDownload() {
    return Acknowledged(Code::EndDownload, {}, 10s);
}

bool ZebCommandEngine::CheckDownloadedLength(size_t length) {
    return ReadLength(Code::ReadDownloadedLength, 6s) == length;
}

bool ZebCommandEngine::VerifyChecksum(ByteView checksum) {
    const auto data = Request(Code::VerifyChecksum, checksum, 4, 3s);
    return data && ByteReader(*data).U8() == zeb::kAccepted;
}

bool ZebCommandEngine::SendFirmware(ByteView firmware, ChipId chip_id, bool pause_after_chunks) {
    const auto reach = [&](int32_t percent) {
        dialog_.SetProgress(percent);
        SleepFor(500ms);
    };
    if (firmware.size() < zeb::kChecksumSize || !BeginDownload()) return false;
    dialog_.SetProgress(0);
    const bool pause = pause_after_chunks || transport_->IsEthernetTransport();
    if (!SendChunks(firmware, zeb::IsWrittenDirectly(chip_id), pause)) return false;
    reach(kPercentForChunks);
    if (!EndDownload()) return false;
    reach(93);
    if (!CheckDownloadedLength(firmware.size())) return false;
    reach(96);
    if (bootloader_mode_ && !VerifyChecksum(firmware.last(zeb::kChecksumSize))) return false;
    dialog_.SetProgress(100);
    return true;
}

bool ZebCommandEngine::ProgramFlash(std::optional<ChipId> chip_id) {
    ByteWriter parameters;
    if (chip_id) parameters.U8(static_cast<uint8_t>(*chip_id));
    return Acknowledged(Code::ProgramFlash, parameters.View(), 3s);
}

bool ZebCommandEngine::WaitForProgramming(size_t length) {
    ProgressMeter meter(dialog_, length);
    const Deadline deadline(180s);
    do {
        SleepFor(100ms);
        const auto programmed = ReadLength(Code::ReadProgrammedLength, 60s);
        if (!programmed) return false;
        if (programmed == length) return true;
        meter.Show(*programmed);
    } while (!deadline.Expired());
    return false;
}

bool ZebCommandEngine::RunApplication() {
    return Send(Code::RunApplication);
}

}  // namespace vyrdax
