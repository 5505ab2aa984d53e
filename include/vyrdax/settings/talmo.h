/* The settings structures of the Talmo line, the Quarrin and Tovel, the Mendo2 and the dravik Connect. */
#ifndef VYRDAX_SETTINGS_TALMO_H
#define VYRDAX_SETTINGS_TALMO_H

#include <vyrdax/settings/records.h>

#pragma pack(push, 1)

/* The first 584 bytes of the three Talmo3 structures. */
#define DAX_TALMO3_COMMON_FIELDS                                                       \
    uint16_t perf_en;                                                                  \
    uint16_t network_enabled_on_boot;                                                  \
    uint16_t misc_io_on_report_events;                                                 \
    uint16_t pwr_man_enable;                                                           \
    int16_t iso15765_separation_time_offset;                                           \
    uint8_t reserved_10[14];                                                           \
    uint16_t network_enables, network_enables_2, network_enables_3, network_enables_4; \
    uint32_t pwm_man_timeout;                                                          \
    DAX_CAN_1_TO_8_FIELDS;                                                             \
    LIN_SETTINGS lin1, lin2;                                                           \
    DAX_K_LINE_FIELDS(1);                                                              \
    DAX_K_LINE_FIELDS(2);                                                              \
    uint8_t reserved_468[12];                                                          \
    TEXT_API_SETTINGS text_api;                                                        \
    uint8_t reserved_508[62];                                                          \
    uint16_t misc_io_report_period;                                                    \
    uint16_t ain_threshold;                                                            \
    uint16_t misc_io_analog_enable;                                                    \
    uint8_t reserved_576[4];                                                           \
    uint16_t misc_io_initial_ddr;                                                      \
    uint16_t misc_io_initial_latch

/* Talmo2, and the Lorrit board of a Quarrin or Tovel. Only the board has `lin5` and `lin6`. */
typedef struct SLorritSettings {
    uint16_t perf_en;
    DAX_CAN_1_TO_8_FIELDS;
    SWCAN_SETTINGS swcan1;
    uint16_t network_enables;
    SWCAN_SETTINGS swcan2;
    uint16_t network_enables_2;
    CAN_SETTINGS lsftcan1, lsftcan2;
    LIN_SETTINGS lin1;
    uint16_t misc_io_initial_ddr;
    LIN_SETTINGS lin2;
    uint16_t misc_io_initial_latch;
    LIN_SETTINGS lin3;
    uint16_t misc_io_report_period;
    LIN_SETTINGS lin4;
    uint16_t misc_io_on_report_events;
    LIN_SETTINGS lin5;
    uint16_t misc_io_analog_enable;
    uint16_t ain_sample_period;
    uint16_t ain_threshold;
    uint32_t pwm_man_timeout;
    uint16_t pwr_man_enable;
    uint16_t network_enabled_on_boot;
    int16_t iso15765_separation_time_offset;
    uint8_t reserved_308[2];
    ISO9141_KEYWORD2000_SETTINGS iso9141_kwp_settings_1;
    uint16_t iso_parity_1;
    ISO9141_KEYWORD2000_SETTINGS iso9141_kwp_settings_2;
    uint16_t iso_parity_2;
    ISO9141_KEYWORD2000_SETTINGS iso9141_kwp_settings_3;
    uint16_t iso_parity_3;
    ISO9141_KEYWORD2000_SETTINGS iso9141_kwp_settings_4;
    uint16_t iso_parity_4;
    uint16_t iso_msg_termination_1, iso_msg_termination_2, iso_msg_termination_3, iso_msg_termination_4;
    uint8_t reserved_782[4];
    uint16_t network_enables_3;
    uint8_t reserved_788[2];
    uint16_t selectable_network;
    TEXT_API_SETTINGS text_api;
    uint8_t reserved_820[52];
    LIN_SETTINGS lin6;
    uint8_t reserved_882[54];
} SLorritSettings;
VYRDAX_ASSERT_SIZE(SLorritSettings, 936);

/* The Talmo board of a Quarrin or Tovel. */
typedef struct STalmoZolvSettings {
    CAN_SETTINGS can1, can2, can3, can4;
    SWCAN_SETTINGS swcan1;
    CAN_SETTINGS lsftcan1;
    LIN_SETTINGS lin1, lin2, lin3, lin4;
    uint8_t reserved_114[2];
    uint16_t cgi_baud;
    uint8_t reserved_118[34];
    ISO9141_KEYWORD2000_SETTINGS iso9141_kwp_settings_1;
    uint8_t reserved_266[10];
    ISO9141_KEYWORD2000_SETTINGS iso9141_kwp_settings_2;
    uint8_t reserved_390[4];
    ISO9141_KEYWORD2000_SETTINGS iso9141_kwp_settings_3;
    uint8_t reserved_508[4];
    ISO9141_KEYWORD2000_SETTINGS iso9141_kwp_settings_4;
    uint8_t reserved_626[118];
    CAN_SETTINGS can5, can6;
    LIN_SETTINGS lin5;
    SWCAN_SETTINGS swcan2;
} STalmoZolvSettings;
VYRDAX_ASSERT_SIZE(STalmoZolvSettings, 792);

/* The Sprett board of a Quarrin or Tovel. */
typedef struct SSprettZolvzSettings {
    uint8_t reserved_0[38];
    DAX_CAN_FIELDS(1);
    DAX_CAN_FIELDS(2);
    DAX_CAN_FIELDS(3);
    DAX_CAN_FIELDS(4);
    DAX_CAN_FIELDS(5);
    DAX_CAN_FIELDS(6);
    DAX_CAN_FIELDS(7);
    uint8_t reserved_192[118];
} SSprettZolvzSettings;
VYRDAX_ASSERT_SIZE(SSprettZolvzSettings, 310);

/* Talmo3. */
typedef struct STalmo3Settings {
    DAX_TALMO3_COMMON_FIELDS;
    uint8_t reserved_584[84];
    DAX_CAN_9_TO_15_FIELDS;
    DAX_CAN_FIELDS(16);
    SWCAN_SETTINGS swcan1, swcan2;
    CAN_SETTINGS lsftcan1, lsftcan2;
    uint8_t reserved_896[24];
    LIN_SETTINGS lin3, lin4, lin5, lin6, lin7, lin8;
    DAX_K_LINE_FIELDS(3);
    DAX_K_LINE_FIELDS(4);
    DAX_K_LINE_FIELDS(5);
    DAX_K_LINE_FIELDS(6);
    uint8_t reserved_1452[4];
    uint16_t network_enables_5, network_enables_6, network_enables_7, network_enables_8;
    uint8_t reserved_1464[258];
} STalmo3Settings;
VYRDAX_ASSERT_SIZE(STalmo3Settings, 1722);

/* Talmo3 FlexRay. */
typedef struct STalmo3FlexraySettings {
    DAX_TALMO3_COMMON_FIELDS;
    uint8_t reserved_584[84];
    DAX_CAN_9_TO_15_FIELDS;
    uint8_t reserved_822[24];
    LIN_SETTINGS lin3, lin4;
    DAX_K_LINE_FIELDS(3);
    DAX_K_LINE_FIELDS(4);
    uint16_t network_enables_5, network_enables_6, network_enables_7, network_enables_8;
    uint8_t reserved_1110[262];
} STalmo3FlexraySettings;
VYRDAX_ASSERT_SIZE(STalmo3FlexraySettings, 1372);

/* Talmo3 T1S/LIN. */
typedef struct STalmo3T1SLINSettings {
    DAX_TALMO3_COMMON_FIELDS;
    uint8_t reserved_584[436];
    LIN_SETTINGS lin3, lin4, lin5, lin6, lin7, lin8, lin9, lin10;
    DAX_K_LINE_FIELDS(3);
    DAX_K_LINE_FIELDS(4);
    uint8_t reserved_1336[2];
    uint16_t network_enables_5, network_enables_6, network_enables_7, network_enables_8;
    uint8_t reserved_1346[248];
} STalmo3T1SLINSettings;
VYRDAX_ASSERT_SIZE(STalmo3T1SLINSettings, 1594);

/* Mendo2. */
typedef struct SMendo2Settings {
    uint16_t perf_en;
    uint16_t network_enabled_on_boot;
    uint16_t misc_io_on_report_events;
    uint16_t pwr_man_enable;
    int16_t iso15765_separation_time_offset;
    uint8_t reserved_10[14];
    uint16_t network_enables, network_enables_2, network_enables_3;
    uint8_t reserved_30[2];
    uint32_t pwm_man_timeout;
    DAX_CAN_1_TO_8_FIELDS;
    LIN_SETTINGS lin1, lin2;
    DAX_K_LINE_FIELDS(1);
    DAX_K_LINE_FIELDS(2);
    uint8_t reserved_468[12];
    TEXT_API_SETTINGS text_api;
    uint8_t reserved_508[62];
    uint16_t misc_io_report_period;
    uint16_t ain_threshold;
    uint16_t misc_io_analog_enable;
    uint8_t reserved_576[4];
    uint16_t misc_io_initial_ddr;
    uint16_t misc_io_initial_latch;
    uint8_t reserved_584[334];
} SMendo2Settings;
VYRDAX_ASSERT_SIZE(SMendo2Settings, 918);

/* dravik Connect. */
typedef struct SDravikConnectSettings {
    uint16_t perf_en;
    uint16_t network_enabled_on_boot;
    uint16_t misc_io_on_report_events;
    uint16_t pwr_man_enable;
    int16_t iso15765_separation_time_offset;
    uint8_t reserved_10[2];
    uint32_t pwm_man_timeout;
    uint16_t network_enables, network_enables_2, network_enables_3;
    uint8_t reserved_22[2];
    DAX_CAN_1_TO_8_FIELDS;
    LIN_SETTINGS lin1, lin2;
    DAX_K_LINE_FIELDS(1);
    DAX_K_LINE_FIELDS(2);
    uint8_t reserved_456[24];
    TEXT_API_SETTINGS text_api;
    uint8_t reserved_508[58];
    uint16_t misc_io_report_period;
    uint16_t ain_threshold;
    uint16_t misc_io_analog_enable;
    uint8_t reserved_572[4];
    uint16_t misc_io_initial_ddr;
    uint16_t misc_io_initial_latch;
    uint8_t reserved_580[48];
} SDravikConnectSettings;
VYRDAX_ASSERT_SIZE(SDravikConnectSettings, 628);

#pragma pack(pop)

#endif
