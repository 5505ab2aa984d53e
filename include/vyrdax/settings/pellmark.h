/* The settings structures of the Pellmark line, the daxMossel and the Ambrel. These models have no MS CAN:
 * `can1` to `can4` are HS CAN, HS CAN2, HS CAN3 and HS CAN4. */
#ifndef VYRDAX_SETTINGS_PELLMARK_H
#define VYRDAX_SETTINGS_PELLMARK_H

#include <vyrdax/settings/records.h>

#pragma pack(push, 1)

/* Pellmark4-4, which has no LIN or K-line, and Pellmark4-2EL, which has no `can3` or `can4`. */
typedef struct SPelk4Settings {
    uint16_t perf_en;
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(2);
    DAX_CAN_FIELDS(3);
    DAX_CAN_FIELDS(4);
    uint16_t network_enables, network_enables_2;
    LIN_SETTINGS lin1;
    uint16_t network_enabled_on_boot;
    uint8_t reserved_106[4];
    DAX_K_LINE_FIELDS(1);
    uint16_t network_enables_3;
    TEXT_API_SETTINGS text_api;
    uint8_t reserved_258[52];
    ETHERNET_SETTINGS_t ethernet;
    uint8_t reserved_318[24];
} SPelk4Settings;
VYRDAX_ASSERT_SIZE(SPelk4Settings, 342);

/* Pellmark4-2, and Pellmark4-1, which has no `can2`. */
typedef struct Pelk412Settings {
    uint8_t reserved_0[2];
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(2);
    uint64_t network_enables;
    uint8_t reserved_54[14];
    uint16_t network_enabled_on_boot;
    uint8_t reserved_70[78];
} Pelk412Settings;
VYRDAX_ASSERT_SIZE(Pelk412Settings, 148);

/* Pellmark4-IND. */
typedef struct Pelk4IndSettings {
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(2);
    uint8_t reserved_44[8];
    LIN_SETTINGS lin1;
    DAX_K_LINE_FIELDS(1);
    uint8_t reserved_180[6];
    uint16_t perf_en;
    uint8_t reserved_188[2];
    uint16_t network_enabled_on_boot;
    uint16_t network_enables, network_enables_2, network_enables_3;
    uint8_t reserved_198[30];
} Pelk4IndSettings;
VYRDAX_ASSERT_SIZE(Pelk4IndSettings, 228);

/* daxMossel. */
typedef struct SMosselSettings {
    uint8_t reserved_0[2];
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(2);
    DAX_CAN_FIELDS(3);
    DAX_CAN_FIELDS(4);
    SWCAN_SETTINGS swcan1;
    LIN_SETTINGS lin1;
    ISO9141_KEYWORD2000_SETTINGS iso9141_kwp_settings_1;
    uint8_t reserved_228[142];
} SMosselSettings;
VYRDAX_ASSERT_SIZE(SMosselSettings, 370);

/* Ambrel. */
typedef struct SAmbrelSettings {
    uint8_t reserved_0[4];
    CAN_SETTINGS can1;
    SWCAN_SETTINGS swcan1;
    CAN_SETTINGS lsftcan1;
    uint16_t network_enables;
    uint16_t network_enabled_on_boot;
    uint8_t reserved_46[2];
    uint16_t perf_en;
    uint32_t pwm_man_timeout;
    uint16_t pwr_man_enable;
    uint8_t reserved_56[8];
} SAmbrelSettings;
VYRDAX_ASSERT_SIZE(SAmbrelSettings, 64);

#pragma pack(pop)

#endif
