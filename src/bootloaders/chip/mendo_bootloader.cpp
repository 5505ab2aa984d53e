#include "bootloaders/chip/mendo_bootloader.h"

#include "firmware/display/notices.h"
#include "firmware/images/image_facts.h"
#include "messages/handshake/challenge_response.h"
#include "platform/text/format.h"

namespace vyrdax {
namespace {

using Code = BootloaderErrorCode;
using DravikBootloaderCommands::CTxCommandFrame;
using DravikBootloaderCommands::CTxDataFrame;

constexpr size_t kInfoLength = 24;
constexpr size_t kAnswerLength = 10;

// From which bootloader version on a chip knows the compatibility check.
struct CompatibilityRow {
    ChipId chip;
    MajorMinor since = {};
};

constexpr CompatibilityRow kCompatibilityChecks[] = {
    {chip::kTalmo2Mchip, {4, 3}}, {chip::kZolvMchip, {2, 3}},
    {chip::kZolvZchip, {2, 3}},   {chip::kPelk41Mchip, {1, 1}},
    {chip::kPelk42Mchip, {1, 1}}, {chip::kPelk44Mchip},
    {chip::kPelk44Schip},         {chip::kEcu12Mchip},
    {chip::kTesselMchip},         {chip::kSprettZchip},
    {chip::kMosselMchip},         {chip::kMosselSchip},
    {chip::kTalmo3Zchip},         {chip::kOtteryMchip},
    {chip::kTalmo3Schip},         {chip::kDunmereMchip},
    {chip::kDunmereTMchip},       {chip::kDunmereExpressMchip},
    {chip::kHalcotMchip},         {chip::kBmsMchip},
    {chip::kTarn2ZlMchip},        {chip::kTarn3Mchip},
    {chip::kTarrowMchip},
};

// Bootloaders that are told a fixed version in place of the bundle's.
struct FixedVersionRow {
    ChipId chip;
    MajorMinor first;
    MajorMinor last;
    std::array<uint8_t, 4> told;
};

constexpr FixedVersionRow kFixedVersions[] = {
    {chip::kZolvMchip, {2, 3}, {2, 3}, {3, 8, 2, 39}},
    {chip::kZolvZchip, {2, 3}, {2, 3}, {3, 8, 2, 39}},
    {chip::kPelk42Mchip, {0, 0}, {2, 0xFF}, {1, 9, 8, 27}},
    {chip::kPelk41Mchip, {0, 0}, {1, 0xFF}, {2, 1, 4, 88}},
};

std::string VersionText(MajorMinor version) {
    return Format("%u.%u", version.major, version.minor);
}

}  // namespace

CDravikMendoBootLoader::CDravikMendoBootLoader(std::unique_ptr<Transport> transport,
                                               dravik_3g_bootloader_exception_handler_t* sink, ChipId chip_id)
    : transport_(std::move(transport)), sink_(sink), chip_id_(chip_id) {
    if (!transport_) {
        throw CBootloaderException(
            Code::WrongOrder,
            "CDravikMendoBootLoader::CDravikMendoBootLoader: Transport Layer cannot be empty");
    }
}

CDravikMendoBootLoader::~CDravikMendoBootLoader() {
    if (connected_) transport_->Close();
}

bool CDravikMendoBootLoader::Connect() {
    if (connected_) Disconnect();
    if (!OpenLink()) return false;
    SleepFor(100ms);
    return Identify();
}

bool CDravikMendoBootLoader::OpenLink() {
    if (!transport_->Open()) return false;
    connected_ = true;
    transport_->Purge();
    return true;
}

bool CDravikMendoBootLoader::Identify() {
    try {
        if (GetInfo(info_)) return true;
    } catch (const CBootloaderException&) {
        Disconnect();
        throw;
    }
    Disconnect();
    return false;
}

bool CDravikMendoBootLoader::Disconnect() {
    transport_->Close();
    connected_ = false;
    info_read_ = false;
    return true;
}

bool CDravikMendoBootLoader::GetInfo(BootloaderInfo& info) {
    info.valid = false;
    if (!SendCommand(MendoCommand::GetInfo, kInfoLength, 200ms)) return false;

    ByteReader reply(response_.data);
    const auto byte = [&] { return reply.U8().value_or(0); };
    info.bootloader_version = {byte(), byte()};
    info.application_version = {byte(), byte()};
    info.bytes4_and_5 = {byte(), byte()};
    info.byte7 = byte();
    sector_size_ = reply.U16Le().value_or(0);
    info.bytes8_and_9 = {byte(), byte()};
    info.word = reply.U16Le().value_or(0);
    identity_ = reply.U64Le().value_or(0);
    info.target_id = byte();
    info.byte12 = byte();
    if (const uint8_t reported = byte(); reported != kNoChipIdGiven) chip_id_ = reported;
    info.chip_id = static_cast<uint16_t>(chip_id_);
    info.valid = true;

    info_ = info;
    info_read_ = true;
    return true;
}

bool CDravikMendoBootLoader::Authenticate() {
    DeviceChallengeResponse handshake(GetIdentity(), GetTargetId());
    const auto challenge = handshake.MakeRandomChallenge();
    if (!challenge) return false;

    const Bytes request = ByteWriter().U8(0x09).Fill(2).Append(*challenge).Take();
    if (!Exchange(BuildDataFrame(MendoCommand::Authenticate, request))) return false;
    const auto answer = ByteReader(response_.data).Skip(1).Take(challenge->size());
    return response_.length == kAnswerLength && answer && handshake.CheckResponse(*answer);
}

bool CDravikMendoBootLoader::Erase() {
    return SendCommand(MendoCommand::Erase, 0, info_.chip_id == chip::kAmbrelExtFlash ? 45s : 10s);
}

bool CDravikMendoBootLoader::ValidateApplication() {
    return SendCommand(MendoCommand::ValidateApplication, 0, 5s);
}

bool CDravikMendoBootLoader::Leave(MendoCommand command) {
    return SendCommand(command, 0) && Disconnect();
}

void CDravikMendoBootLoader::Reserved() {
    throw "Not Implemented";
}

bool CDravikMendoBootLoader::SendControlWord(uint16_t value) {
    return Exchange(BuildDataFrame(MendoCommand::ControlWord, ByteWriter().U8(0).U16Le(value).View()));
}

std::optional<BootloaderVersionRecord> CDravikMendoBootLoader::GetVersion() {
    if (!SendCommand(MendoCommand::GetVersion, BootloaderVersionRecord::kSize)) return std::nullopt;
    return BootloaderVersionRecord(response_.data);
}

// The sector stands between two bytes that mean nothing to the host.
std::optional<ByteView> CDravikMendoBootLoader::ReadSector(MendoCommand command) {
    if (!SendCommand(command, GetSectorSize() + 2)) return std::nullopt;
    return ByteReader(response_.data).Skip(1).Take(sector_size_);
}

bool CDravikMendoBootLoader::ReadBlock(Bytes& block) {
    const auto sector = ReadSector(MendoCommand::ReadBlock);
    if (sector) block.assign(sector->begin(), sector->end());
    return sector.has_value();
}

bool CDravikMendoBootLoader::ReadParameterBlock(Bytes& block) {
    const auto sector = ReadSector(MendoCommand::ReadParameterBlock);
    if (sector) block.insert(block.end(), sector->begin(), sector->end());
    return sector.has_value();
}

bool CDravikMendoBootLoader::WriteParameterBlock(ByteView block) {
    return Exchange(
        BuildDataFrame(MendoCommand::WriteParameterBlock, ByteWriter().U8(0).Append(block).View()));
}

std::optional<BootloaderParameterRecord> CDravikMendoBootLoader::GetParameterRecord() {
    ByteReader block(ReadSector(MendoCommand::ReadParameterBlock).value_or(ByteView{}));
    BootloaderParameterRecord record;
    record.word0 = block.U32Le().value_or(0);
    record.word1 = block.U32Le().value_or(0);
    const auto bytes = block.Take(record.bytes.size());
    if (!bytes) return std::nullopt;
    CopyBytes(*bytes, record.bytes);
    record.rest.assign(block.Rest().begin(), block.Rest().end());
    return record;
}

bool CDravikMendoBootLoader::SetParameterRecord(BootloaderParameterRecord record) {
    auto current = GetParameterRecord();
    if (!current) return false;
    for (size_t offset = 15; offset <= 22; ++offset) record.At(offset) = current->At(offset);
    return WriteParameterBlock(
        ByteWriter().U32Le(record.word0).U32Le(record.word1).Append(record.bytes).Append(record.rest).View());
}

bool CDravikMendoBootLoader::SupportsCompatibilityCheck() const {
    return std::ranges::any_of(kCompatibilityChecks, [&](const CompatibilityRow& row) {
        return row.chip == chip_id_ && info_.bootloader_version >= row.since;
    });
}

std::array<uint8_t, 4> CDravikMendoBootLoader::GetCompatibilityVersion() const {
    const MajorMinor version = info_.bootloader_version;
    for (const FixedVersionRow& row : kFixedVersions) {
        if (row.chip == chip_id_ && row.first <= version && version <= row.last) return row.told;
    }
    return GetFirmwareBundleVersionBytes();
}

bool CDravikMendoBootLoader::CheckCompatibility() {
    return SendFrame(BuildDataFrame(MendoCommand::CheckCompatibility, GetCompatibilityVersion()), 0);
}

std::optional<MajorMinor> CDravikMendoBootLoader::GetBootloaderVersion() const {
    return info_.valid ? std::optional(info_.bootloader_version) : std::nullopt;
}

uint32_t CDravikMendoBootLoader::GetSectorSize() const {
    CheckInfoRead();
    return sector_size_;
}

uint64_t CDravikMendoBootLoader::GetIdentity() const {
    CheckInfoRead();
    return identity_;
}

std::array<uint16_t, 3> CDravikMendoBootLoader::GetInfoWords() const {
    const BootloaderInfo& info = CheckInfoRead();
    return {info.bytes8_and_9[0], info.bytes8_and_9[1], info.word};
}

std::string CDravikMendoBootLoader::GetBootloaderVersionText() const {
    return VersionText(CheckInfoRead().bootloader_version);
}

std::string CDravikMendoBootLoader::GetInfoVersionText() const {
    return VersionText(CheckInfoRead().application_version);
}

void CDravikMendoBootLoader::HandleException(const std::exception& error) const {
    const auto* own = dynamic_cast<const CBootloaderException*>(&error);
    if (own != nullptr && sink_ != nullptr) {
        sink_->HandleException(*own);
    } else {
        ShowNotice("Bootloader Error", error.what());
    }
}

void CDravikMendoBootLoader::CheckConnected() const {
    if (!connected_) throw CBootloaderException(Code::LinkLost, "Dravik Mendo is not connected");
    if (transport_->IsCommLost()) {
        throw CBootloaderException(
            Code::LinkLost, "Dravik Mendo comm is lost, you may need to disconnect/reconnect hardware");
    }
}

const BootloaderInfo& CDravikMendoBootLoader::CheckInfoRead() const {
    CheckConnected();
    if (!info_read_) throw CBootloaderException(Code::WrongOrder, "Version was never retreived.");
    return info_;
}

bool CDravikMendoBootLoader::CheckTransactResult(TransactResult result) {
    if (result == TransactResult::NoReply) throw CBootloaderException(Code::TimedOut, "Comm timed out.");
    if (result == TransactResult::SendFailed) {
        throw CBootloaderException(Code::LinkLost, "Dravik Mendo disconnected from USB");
    }
    return result == TransactResult::Accepted;
}

CTxDataFrame CDravikMendoBootLoader::BuildDataFrame(MendoCommand command, ByteView bytes) const {
    return CTxDataFrame(static_cast<uint16_t>(chip_id_),
                        ByteWriter().U8(static_cast<uint8_t>(command)).Append(bytes).Take());
}

bool CDravikMendoBootLoader::Exchange(const Transport::TxFrame& frame, Milliseconds timeout) {
    CheckConnected();
    return CheckTransactResult(transport_->Transact(frame, response_, timeout));
}

bool CDravikMendoBootLoader::SendFrame(const Transport::TxFrame& frame, size_t reply_length,
                                       Milliseconds timeout) {
    const bool accepted = Exchange(frame, timeout);
    if (response_.data.size() != reply_length)
        throw CBootloaderException(Code::MalformedReply, "Data mismatch.");
    return accepted;
}

bool CDravikMendoBootLoader::SendCommand(MendoCommand command, size_t reply_length, Milliseconds timeout) {
    return SendFrame(CTxCommandFrame(static_cast<uint8_t>(command), static_cast<uint8_t>(chip_id_)),
                     reply_length, timeout);
}

}  // namespace vyrdax
