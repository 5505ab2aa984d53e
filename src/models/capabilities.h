// The yes-or-no answers of a model, as a set of bits. DevicePort says what each one makes the driver do.
#pragma once

#include <cstdint>

namespace vyrdax {

using Capabilities = uint32_t;

namespace capability {

inline constexpr Capabilities kSlaveVersionRequest = 1U << 0;
inline constexpr Capabilities kRtc = 1U << 1;
inline constexpr Capabilities kStatusRequest = 1U << 2;
inline constexpr Capabilities kImei = 1U << 3;
inline constexpr Capabilities kExtendedSettingsRead = 1U << 4;
inline constexpr Capabilities kHostVersion = 1U << 5;
inline constexpr Capabilities kMacAddressList = 1U << 6;
inline constexpr Capabilities kScalesTimestamps = 1U << 7;
inline constexpr Capabilities kBusVoltageMonitor = 1U << 8;
inline constexpr Capabilities kWbmsVersion = 1U << 9;
inline constexpr Capabilities kTcpConnection = 1U << 10;
inline constexpr Capabilities kFlexRay = 1U << 11;
inline constexpr Capabilities kFlag10 = 1U << 12;
inline constexpr Capabilities kFlag30 = 1U << 13;
inline constexpr Capabilities kFlag31 = 1U << 14;
inline constexpr Capabilities kFlag32 = 1U << 15;
inline constexpr Capabilities kFlag33 = 1U << 16;
inline constexpr Capabilities kFlag36 = 1U << 17;
inline constexpr Capabilities kFlag48 = 1U << 18;
inline constexpr Capabilities kFlag51 = 1U << 19;
inline constexpr Capabilities kFlag63 = 1U << 20;
inline constexpr Capabilities kFlag76 = 1U << 21;

// What a model has unless its row says that it lacks it.
inline constexpr Capabilities kDefaults = kFlag31 | kFlag36 | kFlag48;

}  // namespace capability
}  // namespace vyrdax
