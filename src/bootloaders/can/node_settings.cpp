// The node requests that no operation of the library makes: settings, parameters and one command.
#include "bootloaders/can/can_downloader.h"

namespace vyrdax {
namespace {

using namespace node_service;

constexpr uint16_t kSettingsVersion = 5;
constexpr uint16_t kSettingsEnd = 0xFFFF;
constexpr size_t kSettingsReplyHeader = 7;  // code, version, length, end mark

std::optional<size_t> SettingsSize(DeviceType type) {
    if (type == DeviceType::ZebIO2Tessel) return CDravik3GCANDownloader::kTesselSettingsSize;
    if (type == DeviceType::DaxECU12) return CDravik3GCANDownloader::kEcu12SettingsSize;
    return std::nullopt;
}

}  // namespace

CanNodeStatus CDravik3GCANDownloader::ReadNodeSettings(DeviceType type, MutableByteView settings) {
    const Lock lock(mutex_);
    const auto size = SettingsSize(type);
    if (!size || selected_.node_type != static_cast<uint32_t>(type) || settings.size() != *size)
        return CanNodeStatus::NodeTypeMismatch;
    if (!Channel(selected_.can_id)) return CanNodeStatus::NoPipe;

    const uint8_t request[] = {kReadSettings};
    if (const auto status = Request(request, false, kRequestTimeout); status != CanNodeStatus::Success)
        return status;
    if (const auto status = JudgeReply(kReadSettings + kPositiveReply); status != CanNodeStatus::Success)
        return status;
    std::ranges::fill(settings, 0);
    CopyBytes(ByteView(reply_).subspan(std::min(reply_.size(), kSettingsReplyHeader)), settings);
    return CanNodeStatus::Success;
}

CanNodeStatus CDravik3GCANDownloader::WriteNodeSettings(DeviceType type, uint8_t sub, ByteView settings,
                                                        bool check_type) {
    const Lock lock(mutex_);
    const auto size = SettingsSize(type);
    if (!size || settings.size() != *size ||
        (check_type && selected_.node_type != static_cast<uint32_t>(type)))
        return CanNodeStatus::NodeTypeMismatch;
    if (!Channel(selected_.can_id)) return CanNodeStatus::NoPipe;

    const Bytes request = ByteWriter()
                              .U8(kWriteSettings)
                              .U8(sub)
                              .U16Le(kSettingsVersion)
                              .U16Le(static_cast<uint16_t>(settings.size()))
                              .U16Le(kSettingsEnd)
                              .Append(settings)
                              .Take();
    if (const auto status = Request(request, false, kRequestTimeout); status != CanNodeStatus::Success)
        return status;
    return JudgeReply(kWriteSettings + kPositiveReply);
}

uint32_t CDravik3GCANDownloader::ReadNodeParameter(uint32_t can_id, uint8_t parameter, uint32_t& value) {
    constexpr uint32_t kShort = 1, kNoParameter = 2, kOtherParameter = 3;
    const Lock lock(mutex_);
    reply_.clear();
    if (Channel(can_id)) {
        const uint8_t request[] = {kAskValue, parameter};
        Request(request, false, kQuickRequest);
    }
    ByteReader reply(reply_);
    const auto code = reply.U8();
    const auto number = reply.U8();
    const auto read = reply.U32Le();
    if (!read) return kShort;
    if (code != kAskValue + kPositiveReply) return kNoParameter;
    if (number != parameter) return kOtherParameter;
    value = *read;
    return 0;
}

CanNodeStatus CDravik3GCANDownloader::SendNodeCommand() {
    const Lock lock(mutex_);
    if (!Channel(selected_.can_id)) return CanNodeStatus::NoPipe;
    const uint8_t request[] = {kCommand, 0x01};
    if (const auto status = Request(request, false, kRequestTimeout); status != CanNodeStatus::Success)
        return status;
    return JudgeReply(kCommand + kPositiveReply);
}

}  // namespace vyrdax
