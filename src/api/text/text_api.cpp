#include "api/text/text_api.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "api/library/update_settings.h"
#include "api/text/user_update_dialog.h"
#include "bootloaders/application_bootloader.h"
#include "driver/update/bootloader_services.h"
#include "firmware/display/update_callbacks.h"
#include "firmware/images/built_in_images.h"
#include "platform/text/base64.h"
#include "platform/text/format.h"
#include "platform/text/number_parsing.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

constexpr std::string_view kWholeDevice = "ne(0)";
constexpr std::string_view kLineEnds = "\r\n";

constexpr int kReadyTries = 10;
constexpr size_t kLongestReply = 100;
constexpr Milliseconds kReplyTimeout = 1s;
constexpr Milliseconds kPollInterval = 10ms;
// A device that never stops talking still gets its command.
constexpr int kMostStaleReads = 1000;

constexpr size_t kLongestScript = 16'383;
// From 10 on, a location is sent as the character of this code plus its number: 10 is "B".
constexpr uint32_t kLetterLocationBase = 56;

constexpr ChipId kTextDeviceChip = 7;

// How a device that takes no text commands is asked for its versions.
constexpr std::array<uint8_t, 6> kVersionRequest = {0xAA, 0x07, 0x00, 0x01, 0x00, 0x12};
constexpr Milliseconds kVersionTimeout = 100ms;

struct VersionReply {
    std::array<uint8_t, 4> start;
    MajorMinor bootloader;
    MajorMinor application;
    MajorMinor extra;
    std::array<uint8_t, 15> unused;
    uint8_t end;

    bool IsValid() const { return start == std::array<uint8_t, 4>{0xAA, 0x77, 0x18, 0x00} && end == 5; }
};
static_assert(sizeof(VersionReply) == 26);

std::string FunctionBlock(uint16_t index) {
    return Format("fb(%d)", index);
}

std::string AppSignal(uint32_t index) {
    return Format("as(%d)", static_cast<int32_t>(index));
}

bool Connect(cvyrdaxDevice& transport) {
    return transport.Open() && transport.StartReaders();
}

// Nothing when the link has failed.
std::optional<std::string> ReadWaiting(cvyrdaxDevice& transport, size_t most) {
    if (transport.IsReceiveComplete() != true) return std::string();
    Bytes buffer(most);
    const auto count = transport.Read(buffer);
    if (!count) return std::nullopt;
    return std::string(AsText(buffer).substr(0, *count));
}

// Collects until `is_complete` holds, the reply is full or the time is up.
std::optional<std::string> ReadReply(cvyrdaxDevice& transport, Milliseconds timeout,
                                     bool (*is_complete)(std::string_view)) {
    std::optional<std::string> piece;
    std::string reply;
    PollUntil(timeout, kPollInterval, [&] {
        piece = ReadWaiting(transport, kLongestReply - reply.size());
        if (!piece) return true;
        reply += *piece;
        // The line feed of the reply before may come this late.
        reply.erase(0, reply.find_first_not_of(kLineEnds));
        return reply.size() == kLongestReply || is_complete(reply);
    });
    if (!piece || reply.empty()) return std::nullopt;
    return reply;
}

// A part of a version: a decimal number that fits its byte, and nothing else.
std::optional<uint8_t> ParseVersionPart(std::string_view text) {
    uint8_t number = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return number;
}

// "major.minor"; false, leaving both as they were, for anything else.
bool ParseVersion(std::string_view text, uint8_t& major, uint8_t& minor) {
    const auto fields = SplitString(text, '.');
    if (fields.size() != 2) return false;
    const auto first = ParseVersionPart(fields[0]);
    const auto second = ParseVersionPart(fields[1]);
    if (!first || !second) return false;
    major = *first;
    minor = *second;
    return true;
}

// A model with several chips flashes only those that are named, and would call it a success to flash none.
ChipUpdateMap ChipsToFlash(const DevicePort& port) {
    ChipUpdateMap chips = {{kTextDeviceChip, true}};
    if (const auto own = port.GetFirmwareChipIds(); !own.empty()) chips[own.front()] = true;
    return chips;
}

bool FlashBuiltInImage(DevicePort& port, cvyrdaxDevice& transport) {
    const DaxReflashCallback progress = OnReflashUpdate;
    CUserUpdateDialogBox dialog(progress);
    BootloaderHost host;
    try {
        const auto bootloader = port.CreateApplicationBootloader(
            BuiltInImageMarker,
            {.transport = transport, .host = host, .dialog = progress ? &dialog : nullptr});
        return bootloader && bootloader->Flash(ChipsToFlash(port), nullptr, nullptr);
    } catch (const CBootloaderException&) {
        return false;
    }
}

}  // namespace

bool CDaxBaseTextAPI::OpenDaxDeviceEx(DaxDevice& record, const OpenRequest& /*request*/) {
    const std::lock_guard lock(mutex_);
    type_ = DeviceType{record.deviceType};
    transport_.reset();
    port_.reset();

    std::shared_ptr<DevicePort> port = CreateDevicePort(record);
    auto transport = port ? port->CreateTransport() : nullptr;
    return OpenOver(std::move(port), std::move(transport));
}

bool CDaxBaseTextAPI::OpenOver(std::shared_ptr<DevicePort> port, std::unique_ptr<cvyrdaxDevice> transport) {
    const std::lock_guard lock(mutex_);
    transport_.reset();
    port_.reset();
    if (!port || !transport || !Connect(*transport)) return false;
    port_ = std::move(port);
    transport_ = std::move(transport);
    return true;
}

bool CDaxBaseTextAPI::ClosePort(int32_t& error_count) {
    const std::lock_guard lock(mutex_);
    error_count = 0;
    transport_.reset();
    return false;
}

DeviceType CDaxBaseTextAPI::GetDeviceTypeCode() const {
    const std::lock_guard lock(mutex_);
    return type_;
}

bool CDaxBaseTextAPI::ScriptLoad(ByteView script, uint32_t location) {
    if (script.size() > kLongestScript || location > '~' - kLetterLocationBase) return false;
    const auto letter = static_cast<char>(location + (location < 10 ? '0' : kLetterLocationBase));
    return TextCommand(*this, kWholeDevice, "downloadbk", letter + Base64Encode(script));
}

bool CDaxBaseTextAPI::ScriptClear(uint32_t location) {
    return TextCommandWithNumber(*this, kWholeDevice, "clearbk", static_cast<int32_t>(location));
}

bool CDaxBaseTextAPI::ScriptStart(uint32_t location) {
    return TextCommandWithNumber(*this, kWholeDevice, "startbk", static_cast<int32_t>(location));
}

bool CDaxBaseTextAPI::ScriptStop() {
    return TextCommand(*this, kWholeDevice, "stopbk");
}

bool CDaxBaseTextAPI::ScriptStartFBlock(uint16_t index) {
    return TextCommand(*this, FunctionBlock(index), "start");
}

bool CDaxBaseTextAPI::ScriptStopFBlock(uint16_t index) {
    return TextCommand(*this, FunctionBlock(index), "stop");
}

std::optional<double> CDaxBaseTextAPI::ScriptReadAppSignal(uint32_t index) {
    const auto value = TextCommandWithReply(*this, AppSignal(index), "value?");
    if (!value) return std::nullopt;
    return StringToDouble(*value);
}

bool CDaxBaseTextAPI::ScriptWriteAppSignal(uint32_t index, double value) {
    using Limits = std::numeric_limits<int32_t>;
    const double whole = std::trunc(value);
    const bool fits = whole >= Limits::min() && whole <= Limits::max();
    return fits && TextCommandWithNumber(*this, AppSignal(index), "value", static_cast<int32_t>(whole));
}

bool CDaxBaseTextAPI::GetHWFirmwareInfo(DaxFirmwareInfo& info) {
    const std::lock_guard lock(mutex_);
    info = {};
    const auto application = TextCommandWithReply(*this, kWholeDevice, "appversion?");
    if (!application) return AskVersionsInBinary(info);
    if (!ParseVersion(*application, info.applicationMajor, info.applicationMinor)) return false;

    const auto bootloader = TextCommandWithReply(*this, kWholeDevice, "blversion?");
    if (!bootloader || !ParseVersion(*bootloader, info.bootloaderMajor, info.bootloaderMinor)) return false;
    info.kind = DAX_FIRMWARE_INFO_KIND;
    return true;
}

bool CDaxBaseTextAPI::AskVersionsInBinary(DaxFirmwareInfo& info) {
    if (!Send(kVersionRequest)) return false;
    const auto bytes = ReadReply(*transport_, kVersionTimeout,
                                 [](std::string_view reply) { return reply.size() >= sizeof(VersionReply); });
    const auto reply = bytes ? ByteReader(AsBytes(*bytes)).Record<VersionReply>() : std::nullopt;
    if (!reply || !reply->IsValid()) return false;
    info = {.kind = DAX_FIRMWARE_INFO_KIND,
            .applicationMajor = reply->application.major,
            .applicationMinor = reply->application.minor,
            .extraMajor = reply->extra.major,
            .extraMinor = reply->extra.minor,
            .bootloaderMajor = reply->bootloader.major,
            .bootloaderMinor = reply->bootloader.minor};
    return true;
}

bool CDaxBaseTextAPI::ForceFirmwareUpdate() {
    // From a callback of an update, which may be this object's own: the lock would let it in, and it would
    // flash beside that update.
    if (InUpdateCallback()) return false;
    const std::lock_guard lock(mutex_);
    if (!transport_) return false;
    // The device may leave for its bootloader without an answer.
    TextCommand(*this, kWholeDevice, "enterbl");
    transport_->Close();

    // The progress callback may close the object or open it anew.
    const std::shared_ptr<DevicePort> port = port_;
    const bool flashed = FlashBuiltInImage(*port, *transport_->Clone());
    if (transport_) Connect(*transport_);
    return flashed;
}

std::optional<std::string> CDaxBaseTextAPI::Exchange(std::string_view line) {
    const std::lock_guard lock(mutex_);
    if (!Send(AsBytes(line))) return std::nullopt;
    const auto reply = ReadReply(*transport_, kReplyTimeout, [](std::string_view text) {
        return text.find_first_of(kLineEnds) != text.npos;
    });
    if (!reply) return std::nullopt;
    // One line: what follows its end belongs to the next, and is cleared out before the next request.
    const size_t end = reply->find_first_of(kLineEnds);
    return reply->substr(0, std::min(reply->find('\0'), end == reply->npos ? end : end + 1));
}

bool CDaxBaseTextAPI::Send(ByteView request) {
    if (!transport_) return false;
    // What came too late for an earlier request must not answer this one.
    for (int i = 0; i < kMostStaleReads; ++i) {
        if (ReadWaiting(*transport_, kLongestReply).value_or("").empty()) break;
    }
    for (int i = 0; i < kReadyTries; ++i) {
        if (transport_->IsTransmitReady() == true) return transport_->Write(request);
    }
    return false;
}

}  // namespace vyrdax
