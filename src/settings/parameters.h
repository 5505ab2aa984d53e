// The names of all settings. A structure carries a parameter by having a field of that name, so a
// structure's rows follow from its declaration and no offset is written twice.
#pragma once

#include <vyrdax/networks.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "catalogue/networks.h"
#include "settings/records.h"

// NETWORK(name, network) is a network's record; VALUE(name, accepted values) is a whole value.
// clang-format off
#define VYRDAX_CAN_PARAMETERS(NETWORK, can) \
    NETWORK(can##1, HS_CAN)     NETWORK(can##2, MS_CAN)     NETWORK(can##3, HS_CAN2)    NETWORK(can##4, HS_CAN3) \
    NETWORK(can##5, HS_CAN4)    NETWORK(can##6, HS_CAN5)    NETWORK(can##7, HS_CAN6)    NETWORK(can##8, HS_CAN7) \
    NETWORK(can##9, DW_CAN_09)  NETWORK(can##10, DW_CAN_10) NETWORK(can##11, DW_CAN_11) NETWORK(can##12, DW_CAN_12) \
    NETWORK(can##13, DW_CAN_13) NETWORK(can##14, DW_CAN_14) NETWORK(can##15, DW_CAN_15) NETWORK(can##16, DW_CAN_16)

#define VYRDAX_FIVE_TO_EIGHT(VALUE, stem, ...) \
    VALUE(stem##5, __VA_ARGS__) VALUE(stem##6, __VA_ARGS__) VALUE(stem##7, __VA_ARGS__) VALUE(stem##8, __VA_ARGS__)
#define VYRDAX_TWO_TO_EIGHT(VALUE, stem, ...) \
    VALUE(stem##2, __VA_ARGS__) VALUE(stem##3, __VA_ARGS__) VALUE(stem##4, __VA_ARGS__) \
    VYRDAX_FIVE_TO_EIGHT(VALUE, stem, __VA_ARGS__)
#define VYRDAX_ONE_TO_TEN(VALUE, stem, ...) \
    VALUE(stem##1, __VA_ARGS__) VYRDAX_TWO_TO_EIGHT(VALUE, stem, __VA_ARGS__) \
    VALUE(stem##9, __VA_ARGS__) VALUE(stem##10, __VA_ARGS__)

#define VYRDAX_PARAMETERS(NETWORK, VALUE) \
    VYRDAX_CAN_PARAMETERS(NETWORK, can) \
    VYRDAX_CAN_PARAMETERS(NETWORK, canfd) \
    NETWORK(swcan1, SW_CAN) NETWORK(swcan2, SW_CAN2) NETWORK(lsftcan1, LSFT_CAN) NETWORK(lsftcan2, LSFT_CAN2) \
    NETWORK(lin1, LIN)      NETWORK(lin2, LIN2)      NETWORK(lin3, LIN3)         NETWORK(lin4, LIN4) \
    NETWORK(lin5, LIN5)     NETWORK(lin6, LIN6)      NETWORK(lin7, LIN7)         NETWORK(lin8, LIN8) \
    NETWORK(lin9, LIN9)     NETWORK(lin10, LIN10)    NETWORK(lin11, LIN11)       NETWORK(lin12, LIN12) \
    NETWORK(lin13, LIN13)   NETWORK(lin14, LIN14)    NETWORK(lin15, LIN15)       NETWORK(lin16, LIN16) \
    NETWORK(iso9141_kwp_settings_1, ISO9141)   NETWORK(iso9141_kwp_settings_2, ISO9141_2) \
    NETWORK(iso9141_kwp_settings_3, ISO9141_3) NETWORK(iso9141_kwp_settings_4, ISO9141_4) \
    VYRDAX_FIVE_TO_EIGHT(VALUE, iso9141_kwp_settings_, {}) /* these K-lines have no network id */ \
    VALUE(iso9141_kwp_settings_9, {}) VALUE(iso9141_kwp_settings_10, {}) \
    VYRDAX_ONE_TO_TEN(VALUE, iso_parity_, {0, 2}) \
    VYRDAX_ONE_TO_TEN(VALUE, iso_msg_termination_, kFlagValue) \
    VALUE(iso_tester_pullup_enable, {}) \
    NETWORK(cgi_baud, CGI) VALUE(cgi_tx_ifs_bit_times, {}) VALUE(cgi_rx_ifs_bit_times, {}) VALUE(cgi_chksum_enable, {}) \
    VALUE(network_enables, {0, UINT16_MAX}) \
    VYRDAX_TWO_TO_EIGHT(VALUE, network_enables_, {0, UINT16_MAX}) \
    VALUE(network_enabled_on_boot, kFlagValue) \
    VALUE(pwm_man_timeout, {0, INT32_MAX}) \
    VALUE(pwr_man_enable, kFlagValue) \
    VALUE(misc_io_initial_ddr, {0, UINT16_MAX}) \
    VALUE(misc_io_initial_latch, {0, UINT16_MAX}) \
    VALUE(misc_io_analog_enable, kFlagValue) \
    VALUE(misc_io_report_period, {0, UINT16_MAX}) \
    VALUE(misc_io_on_report_events, {0, INT32_MAX}) \
    VALUE(ain_sample_period, {0, INT32_MAX}) \
    VALUE(ain_threshold, {0, 100}) \
    VALUE(iso15765_separation_time_offset, {-1563, 1563}) \
    VALUE(perf_en, kFlagValue) \
    VALUE(text_api, {}) \
    VALUE(selectable_network, {.min = 0, .max = 3, .text_is_zero = true})
// clang-format on

namespace vyrdax {

struct Parameter {
    std::string_view name;
    NetworkId network;  // on most models
    ValueRule rule;     // of a whole value; a record's fields have their own
};

#define VYRDAX_NETWORK_ROW(name, network) {#name, DAX_NETWORK_##network, {}},
#define VYRDAX_VALUE_ROW(name, ...) {#name, kNoNetwork, __VA_ARGS__},
inline constexpr Parameter kParameters[] = {VYRDAX_PARAMETERS(VYRDAX_NETWORK_ROW, VYRDAX_VALUE_ROW)};
#undef VYRDAX_NETWORK_ROW
#undef VYRDAX_VALUE_ROW

constexpr bool IsParameterName(std::string_view name) {
    return std::ranges::find(kParameters, name, &Parameter::name) != std::end(kParameters);
}

// Where a structure keeps a parameter. The size is 0 when it does not carry it.
struct Place {
    uint16_t offset = 0;
    uint8_t size = 0;
    SettingKind kind{};
};

struct StructureShape {
    size_t size;
    std::array<Place, std::size(kParameters)> places;  // in the order of kParameters
};

template <typename S>
consteval StructureShape ShapeOf() {
    StructureShape shape{sizeof(S), {}};
    Place* place = shape.places.data();
#define VYRDAX_PLACE(name, ...)                                                     \
    if constexpr (requires { &S::name; })                                           \
        *place = {offsetof(S, name), sizeof(S::name), KindOf<decltype(S::name)>()}; \
    ++place;
    VYRDAX_PARAMETERS(VYRDAX_PLACE, VYRDAX_PLACE)
#undef VYRDAX_PLACE
    return shape;
}

}  // namespace vyrdax
