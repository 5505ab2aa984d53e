#include "settings/bit_rates.h"

#include <algorithm>

#include "catalogue/inline_list.h"
#include "settings/can_timing.h"
#include "settings/uart_timing.h"

namespace vyrdax {
namespace {

constexpr uint32_t kVpwRate = 10'400;
constexpr uint16_t kJ2534HighSpeedSwitch = 2;

// The CGI network's record holds one of two rates, in whole kbit/s.
constexpr uint32_t kCgiSlow = 115'200;
constexpr uint32_t kCgiFast = 625'000;

constexpr uint16_t CgiSelector(uint32_t bit_rate) {
    return (bit_rate == kCgiFast ? kCgiFast : kCgiSlow) / 1000;
}

std::optional<Error> ChangeCanRate(DeviceSettings& settings, NetworkId id, uint32_t bit_rate,
                                   BitPhase phase) {
    const auto code = CanBitRateCode(bit_rate);
    if (!code || (phase == BitPhase::Data && !settings.SupportsCanFd())) return Error::InvalidBitRate;
    auto can = settings.GetNetworkSetting<CAN_SETTINGS>(id);
    if (!can) return settings.WhyMissing(id);

    can->SetBaudrate = DAX_CAN_BY_RATE_CODE;
    if (phase == BitPhase::Nominal) {
        can->Baudrate = *code;
    } else if (const auto error = settings.ChangeNetworkSetting<CANFD_SETTINGS>(
                   id, [&](auto& fd) { fd.FDBaudrate = *code; })) {
        return error;
    }
    settings.SetNetworkSetting(id, *can);
    return std::nullopt;
}

std::optional<Error> ChangeSingleWireRate(DeviceSettings& settings, NetworkId id, uint32_t bit_rate,
                                          bool j2534) {
    const auto code = CanBitRateCode(bit_rate);
    if (!code) return Error::InvalidBitRate;
    return settings.ChangeNetworkSetting<SWCAN_SETTINGS>(id, [&](auto& can) {
        can.SetBaudrate = DAX_CAN_BY_RATE_CODE;
        can.Baudrate = *code;
        if (j2534) can.high_speed_auto_switch = kJ2534HighSpeedSwitch;
    });
}

template <typename Record>
std::optional<Error> ChangeUartRate(DeviceSettings& settings, NetworkId id, uint32_t bit_rate) {
    const UartClock clock = settings.GetDeviceType() == DeviceType::Talmo2 ? UartClock{42'000'000, true}
                                                                           : UartClock{40'000'000, false};
    const UartDivisor best = UartBaudDivisor(bit_rate, clock);
    if (best.divisor > UINT16_MAX) return Error::InvalidBitRate;
    return settings.ChangeNetworkSetting<Record>(id, [&](Record& uart) {
        uart.Baudrate = bit_rate;
        uart.spbrg = static_cast<uint16_t>(best.divisor);
        uart.brgh = best.brgh;
    });
}

template <typename Record>
std::optional<NetworkBitRate> ReadCanRate(const DeviceSettings& settings, NetworkId id) {
    const auto found = settings.GetNetworkSettingWithClock<Record>(id);
    if (!found) return std::nullopt;
    const auto& [record, clock] = *found;
    if constexpr (std::is_same_v<Record, CANFD_SETTINGS>) {
        return NetworkBitRate{CanFdDataBitRateFromRecord(record, clock)};
    } else {
        return NetworkBitRate{CanBitRateFromRecord(record, clock), record.auto_baud != 0};
    }
}

template <typename Record>
std::optional<NetworkBitRate> ReadUartRate(const DeviceSettings& settings, NetworkId id) {
    const auto record = settings.GetNetworkSetting<Record>(id);
    return record ? std::optional(NetworkBitRate{record->Baudrate}) : std::nullopt;
}

std::optional<NetworkBitRate> ReadCgiRate(const DeviceSettings& settings, NetworkId id) {
    const auto selector = settings.GetNetworkSetting<uint16_t>(id);
    if (!selector) return std::nullopt;
    for (const uint32_t rate : {kCgiSlow, kCgiFast}) {
        if (*selector == CgiSelector(rate)) return NetworkBitRate{rate};
    }
    return NetworkBitRate{0};
}

std::optional<uint8_t> RateCodeInUse(const DeviceSettings& settings, NetworkId id, BitPhase phase) {
    const auto single_wire = settings.GetNetworkSetting<SWCAN_SETTINGS>(id);
    if (single_wire && single_wire->SetBaudrate == DAX_CAN_BY_RATE_CODE) return single_wire->Baudrate;

    const auto can = settings.GetNetworkSetting<CAN_SETTINGS>(id);
    if (!can || can->SetBaudrate != DAX_CAN_BY_RATE_CODE) return std::nullopt;
    if (phase == BitPhase::Nominal) return can->Baudrate;
    const auto fd = settings.GetNetworkSetting<CANFD_SETTINGS>(id);
    return fd ? std::optional(fd->FDBaudrate) : std::nullopt;
}

}  // namespace

std::optional<Error> ChangeBitRate(DeviceSettings& settings, NetworkId id, uint32_t bit_rate, BitPhase phase,
                                   bool j2534) {
    switch (GetNetworkType(id)) {
        case NetworkType::Can:
        case NetworkType::LowSpeedCan:
            return ChangeCanRate(settings, id, bit_rate, phase);
        case NetworkType::SingleWireCan:
            return ChangeSingleWireRate(settings, id, bit_rate, j2534);
        case NetworkType::Lin:
            return ChangeUartRate<LIN_SETTINGS>(settings, id, bit_rate);
        case NetworkType::Iso9141:
            return ChangeUartRate<ISO9141_KEYWORD2000_SETTINGS>(settings, id, bit_rate);
        case NetworkType::Cgi:
            return settings.ChangeNetworkSetting<uint16_t>(
                id, [&](uint16_t& selector) { selector = CgiSelector(bit_rate); });
        case NetworkType::J1850Vpw:
            return bit_rate == kVpwRate ? std::nullopt : std::optional(Error::InvalidNetworkId);
        default:
            return Error::InvalidNetworkId;
    }
}

std::optional<NetworkBitRate> GetNetworkBitRate(const DeviceSettings& settings, NetworkId id,
                                                BitPhase phase) {
    switch (GetNetworkType(id)) {
        case NetworkType::Can:
        case NetworkType::LowSpeedCan:
            return phase == BitPhase::Data ? ReadCanRate<CANFD_SETTINGS>(settings, id)
                                           : ReadCanRate<CAN_SETTINGS>(settings, id);
        case NetworkType::SingleWireCan:
            return ReadCanRate<SWCAN_SETTINGS>(settings, id);
        case NetworkType::Lin:
            return ReadUartRate<LIN_SETTINGS>(settings, id);
        case NetworkType::Iso9141:
            return ReadUartRate<ISO9141_KEYWORD2000_SETTINGS>(settings, id);
        case NetworkType::Cgi:
            return ReadCgiRate(settings, id);
        default:
            return std::nullopt;
    }
}

std::optional<uint32_t> GetBitRateInUse(const DeviceSettings& settings, NetworkId id, BitPhase phase) {
    if (id == DAX_NETWORK_J1850_VPW) return kVpwRate;
    if (const auto code = RateCodeInUse(settings, id, phase)) return CanBitRateOfCode(*code).value_or(0);
    const auto read = GetNetworkBitRate(settings, id, phase);
    return read ? std::optional(read->rate) : std::nullopt;
}

std::optional<NetworkId> NetworkIdFromName(std::string_view name) {
    return DefaultNetworkDefinitions::Instance().FindNetworkIdByName(name);
}

bool IsNetworkAllowedOnChannel(uint32_t channel, NetworkId id) {
    // clang-format off
    static constexpr InlineList<NetworkId, 6> kGivenUp[] = {
        {DAX_NETWORK_SW_CAN, DAX_NETWORK_SW_CAN2, DAX_NETWORK_LSFT_CAN, DAX_NETWORK_LSFT_CAN2, DAX_NETWORK_LIN6},
        {DAX_NETWORK_SW_CAN, DAX_NETWORK_SW_CAN2, DAX_NETWORK_HS_CAN6, DAX_NETWORK_HS_CAN7, DAX_NETWORK_LIN6},
        {DAX_NETWORK_LSFT_CAN, DAX_NETWORK_LSFT_CAN2, DAX_NETWORK_HS_CAN6, DAX_NETWORK_HS_CAN7, DAX_NETWORK_LIN6},
        {DAX_NETWORK_SW_CAN, DAX_NETWORK_SW_CAN2, DAX_NETWORK_LSFT_CAN, DAX_NETWORK_LSFT_CAN2,
         DAX_NETWORK_HS_CAN6, DAX_NETWORK_HS_CAN7},
    };
    // clang-format on
    return channel >= std::size(kGivenUp) || std::ranges::count(kGivenUp[channel], id) == 0;
}

}  // namespace vyrdax
