/* The settings structures of the Zeb series. */
#ifndef VYRDAX_SETTINGS_ZEB_H
#define VYRDAX_SETTINGS_ZEB_H

#include <vyrdax/settings/records.h>

#pragma pack(push, 1)

/* ZebOrla. */
typedef struct SZebOrlaSettings {
    uint16_t perf_en;
    uint8_t reserved_2[212];
    DAX_CAN_1_TO_8_FIELDS;
    SWCAN_SETTINGS swcan1;
    uint16_t network_enables;
    SWCAN_SETTINGS swcan2;
    uint16_t network_enables_2;
    LIN_SETTINGS lin1;
    uint16_t misc_io_initial_ddr;
    uint16_t misc_io_initial_latch;
    uint16_t misc_io_report_period;
    uint16_t misc_io_on_report_events;
    uint16_t misc_io_analog_enable;
    uint16_t ain_sample_period;
    uint16_t ain_threshold;
    uint32_t pwm_man_timeout;
    uint16_t pwr_man_enable;
    uint16_t network_enabled_on_boot;
    int16_t iso15765_separation_time_offset;
    uint8_t reserved_456[2];
    DAX_K_LINE_FIELDS(1);
    uint8_t reserved_576[4];
    uint16_t network_enables_3;
    uint8_t reserved_582[2];
    uint16_t selectable_network;
    TEXT_API_SETTINGS text_api;
    uint8_t reserved_614[116];
    uint16_t network_enables_4;
    uint8_t reserved_732[44];
} SZebOrlaSettings;
VYRDAX_ASSERT_SIZE(SZebOrlaSettings, 776);

/* ZebOrla2. */
typedef struct SZebOrla2Settings {
    uint8_t reserved_0[4];
    uint16_t perf_en;
    DAX_CAN_1_TO_8_FIELDS;
    uint16_t network_enables, network_enables_2;
    uint32_t pwm_man_timeout;
    uint16_t pwr_man_enable;
    uint16_t network_enabled_on_boot;
    int16_t iso15765_separation_time_offset;
    uint8_t reserved_196[2];
    DAX_K_LINE_FIELDS(1);
    uint8_t reserved_316[4];
    uint16_t network_enables_3;
    uint8_t reserved_322[2];
    TEXT_API_SETTINGS text_api;
    uint8_t reserved_352[58];
    LIN_SETTINGS lin1;
    uint8_t reserved_420[348];
    uint16_t network_enables_4;
    uint8_t reserved_770[52];
    uint16_t network_enables_5, network_enables_6, network_enables_7, network_enables_8;
    LIN_SETTINGS lin2;
    uint8_t reserved_840[2];
    DAX_K_LINE_FIELDS(2);
    uint8_t reserved_960[244];
} SZebOrla2Settings;
VYRDAX_ASSERT_SIZE(SZebOrla2Settings, 1204);

/* ZebVenn2. */
typedef struct SZebVenn2Settings {
    uint16_t perf_en;
    uint8_t reserved_2[52];
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(2);
    uint16_t network_enables, network_enables_2;
    LIN_SETTINGS lin1;
    uint16_t misc_io_initial_ddr;
    uint16_t misc_io_initial_latch;
    uint16_t misc_io_report_period;
    uint16_t misc_io_on_report_events;
    uint16_t misc_io_analog_enable;
    uint16_t ain_sample_period;
    uint16_t ain_threshold;
    uint32_t pwm_man_timeout;
    uint16_t pwr_man_enable;
    uint16_t network_enabled_on_boot;
    int16_t iso15765_separation_time_offset;
    uint8_t reserved_136[2];
    DAX_K_LINE_FIELDS(1);
    uint8_t reserved_256[4];
    uint16_t network_enables_3;
    uint8_t reserved_262[2];
    uint16_t selectable_network;
    TEXT_API_SETTINGS text_api;
    uint8_t reserved_294[128];
} SZebVenn2Settings;
VYRDAX_ASSERT_SIZE(SZebVenn2Settings, 422);

/* ZebBrunnel. */
typedef struct SZebBrunnelSettings {
    uint8_t reserved_0[4];
    uint16_t perf_en;
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(2);
    DAX_CAN_FIELDS(3);
    DAX_CAN_FIELDS(4);
    DAX_CAN_FIELDS(5);
    DAX_CAN_FIELDS(6);
    uint16_t network_enables, network_enables_2;
    uint32_t pwm_man_timeout;
    uint16_t pwr_man_enable;
    uint16_t network_enabled_on_boot;
    int16_t iso15765_separation_time_offset;
    uint8_t reserved_152[2];
    DAX_K_LINE_FIELDS(1);
    uint8_t reserved_272[4];
    uint16_t network_enables_3;
    uint8_t reserved_278[2];
    TEXT_API_SETTINGS text_api;
    uint8_t reserved_308[104];
    LIN_SETTINGS lin1;
    uint8_t reserved_422[210];
    uint16_t network_enables_4;
    uint8_t reserved_634[68];
    uint16_t network_enables_5, network_enables_6, network_enables_7, network_enables_8;
    uint8_t reserved_710[316];
} SZebBrunnelSettings;
VYRDAX_ASSERT_SIZE(SZebBrunnelSettings, 1026);

/* ZebBrunnel2. */
typedef struct SZebBrunnel2Settings {
    uint8_t reserved_0[4];
    uint16_t perf_en;
    uint8_t reserved_6[2];
    uint16_t network_enabled_on_boot;
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(3);
    DAX_CAN_FIELDS(4);
    DAX_CAN_FIELDS(5);
    DAX_K_LINE_FIELDS(1);
    DAX_K_LINE_FIELDS(2);
    DAX_K_LINE_FIELDS(3);
    DAX_K_LINE_FIELDS(4);
    DAX_K_LINE_FIELDS(5);
    DAX_K_LINE_FIELDS(6);
    DAX_K_LINE_FIELDS(7);
    DAX_K_LINE_FIELDS(8);
    DAX_K_LINE_FIELDS(9);
    DAX_K_LINE_FIELDS(10);
    uint16_t network_enables, network_enables_2, network_enables_3, network_enables_4;
    uint16_t network_enables_5, network_enables_6, network_enables_7, network_enables_8;
    uint8_t reserved_1294[28];
    int16_t iso15765_separation_time_offset;
    uint32_t pwm_man_timeout;
    uint16_t pwr_man_enable;
    uint8_t reserved_1330[36];
    TEXT_API_SETTINGS text_api;
    uint8_t reserved_1394[62];
    LIN_SETTINGS lin1, lin2, lin3, lin4, lin5, lin6, lin7, lin8, lin9, lin10;
    uint8_t reserved_1556[524];
    LIN_SETTINGS lin11, lin12, lin13, lin14, lin15, lin16;
    uint8_t reserved_2140[260];
} SZebBrunnel2Settings;
VYRDAX_ASSERT_SIZE(SZebBrunnel2Settings, 2400);

/* ZebFaywick2. */
typedef struct SZebFaywickSettings {
    uint8_t reserved_0[4];
    uint16_t perf_en;
    uint8_t reserved_6[2];
    uint16_t network_enabled_on_boot;
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(3);
    DAX_K_LINE_FIELDS(1);
    uint16_t network_enables, network_enables_2, network_enables_3, network_enables_4;
    uint8_t reserved_180[28];
    int16_t iso15765_separation_time_offset;
    uint32_t pwm_man_timeout;
    uint16_t pwr_man_enable;
    uint8_t reserved_216[36];
    TEXT_API_SETTINGS text_api;
    uint8_t reserved_280[168];
    uint16_t network_enables_5, network_enables_6, network_enables_7, network_enables_8;
    LIN_SETTINGS lin1;
    uint8_t reserved_466[276];
} SZebFaywickSettings;
VYRDAX_ASSERT_SIZE(SZebFaywickSettings, 742);

/* ZebFaywick3. */
typedef struct SZebFaywick3Settings {
    uint8_t reserved_0[4];
    uint16_t perf_en;
    uint8_t reserved_6[2];
    uint16_t network_enabled_on_boot;
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(3);
    DAX_K_LINE_FIELDS(1);
    uint16_t network_enables, network_enables_2, network_enables_3, network_enables_4;
    uint16_t network_enables_5, network_enables_6, network_enables_7, network_enables_8;
    uint8_t reserved_188[28];
    int16_t iso15765_separation_time_offset;
    uint32_t pwm_man_timeout;
    uint16_t pwr_man_enable;
    uint8_t reserved_224[36];
    TEXT_API_SETTINGS text_api;
    uint8_t reserved_288[280];
    LIN_SETTINGS lin1;
    uint8_t reserved_578[340];
} SZebFaywick3Settings;
VYRDAX_ASSERT_SIZE(SZebFaywick3Settings, 918);

/* ZebA2B. */
typedef struct SZebA2BSettings {
    uint16_t perf_en;
    uint8_t reserved_2[2];
    uint16_t network_enabled_on_boot;
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(3);
    LIN_SETTINGS lin1;
    DAX_K_LINE_FIELDS(1);
    uint16_t network_enables, network_enables_2, network_enables_3, network_enables_4;
    uint8_t reserved_186[46];
    int16_t iso15765_separation_time_offset;
    uint8_t reserved_234[40];
    uint32_t pwm_man_timeout;
    uint16_t pwr_man_enable;
    uint8_t reserved_280[52];
    uint16_t network_enables_5, network_enables_6, network_enables_7, network_enables_8;
    uint8_t reserved_340[76];
} SZebA2BSettings;
VYRDAX_ASSERT_SIZE(SZebA2BSettings, 416);

/* ZebDunmere, ZebDunmere T, ZebDunmere Express and ZebHalcot. */
typedef struct SZebDunmereSettings {
    uint8_t reserved_0[2];
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(3);
    LIN_SETTINGS lin1;
    uint8_t reserved_56[34];
    ISO9141_KEYWORD2000_SETTINGS iso9141_kwp_settings_1;
    ETHERNET_SETTINGS_t ethernet;
    uint8_t reserved_212[188];
} SZebDunmereSettings;
VYRDAX_ASSERT_SIZE(SZebDunmereSettings, 400);

/* ZebOttery. */
typedef struct SZebOtterySettings {
    uint8_t reserved_0[2];
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(3);
    LIN_SETTINGS lin1;
    uint8_t reserved_56[34];
    ISO9141_KEYWORD2000_SETTINGS iso9141_kwp_settings_1;
    ETHERNET_SETTINGS_t ethernet;
    uint8_t reserved_212[136];
} SZebOtterySettings;
VYRDAX_ASSERT_SIZE(SZebOtterySettings, 348);

/* Zeb wBMS. */
typedef struct SZebBMSSettings {
    uint16_t perf_en;
    uint8_t reserved_2[8];
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(3);
    uint16_t network_enables, network_enables_2, network_enables_3;
    uint8_t reserved_60[36];
    uint16_t network_enabled_on_boot;
    uint8_t reserved_98[58];
} SZebBMSSettings;
VYRDAX_ASSERT_SIZE(SZebBMSSettings, 156);

/* ZebTarn2. */
typedef struct SZebTarn2Settings {
    uint16_t perf_en;
    uint8_t reserved_2[36];
    uint16_t network_enables, network_enables_2;
    uint16_t network_enabled_on_boot;
    uint16_t network_enables_3;
    TEXT_API_SETTINGS text_api;
    uint8_t reserved_74[96];
} SZebTarn2Settings;
VYRDAX_ASSERT_SIZE(SZebTarn2Settings, 170);

/* ZebTarn3. */
typedef struct SZebTarn3Settings {
    uint16_t perf_en;
    uint8_t reserved_2[48];
    uint16_t network_enables, network_enables_2;
    uint16_t network_enabled_on_boot;
    uint16_t network_enables_3;
    uint8_t reserved_58[2];
    uint16_t network_enables_5, network_enables_6, network_enables_7, network_enables_8;
} SZebTarn3Settings;
VYRDAX_ASSERT_SIZE(SZebTarn3Settings, 68);

/* ZebTarn T1S. */
typedef struct SZebTarnT1SSettings {
    uint16_t perf_en;
    uint8_t reserved_2[2];
    uint16_t network_enabled_on_boot;
    uint8_t reserved_6[2];
    uint16_t network_enables_2, network_enables_3;
    uint8_t reserved_12[2];
    uint16_t network_enables_5, network_enables_6, network_enables_7, network_enables_8;
    uint8_t reserved_22[16];
    uint32_t pwm_man_timeout;
    uint16_t pwr_man_enable;
    uint8_t reserved_44[116];
} SZebTarnT1SSettings;
VYRDAX_ASSERT_SIZE(SZebTarnT1SSettings, 160);

/* ZebTarrow. */
typedef struct SZebTarrowSettings {
    uint16_t perf_en;
    uint8_t reserved_2[64];
    uint16_t network_enabled_on_boot;
    uint16_t network_enables, network_enables_2, network_enables_3, network_enables_4;
    uint16_t network_enables_5, network_enables_6, network_enables_7, network_enables_8;
    uint8_t reserved_84[2];
} SZebTarrowSettings;
VYRDAX_ASSERT_SIZE(SZebTarrowSettings, 86);

#pragma pack(pop)

#endif
