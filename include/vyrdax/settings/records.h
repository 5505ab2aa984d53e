/* The records, one for each network, of which the models' settings structures are made. They are the
 * devices' own format: packed and little-endian. Write reserved fields back as they were read. */
#ifndef VYRDAX_SETTINGS_RECORDS_H
#define VYRDAX_SETTINGS_RECORDS_H

#include <vyrdax/base.h>

/* The codes of `Baudrate` in the CAN records and of `FDBaudrate`, by their rate in bit/s. */
enum {
    DAX_CAN_RATE_20000 = 0,
    DAX_CAN_RATE_33333 = 1,
    DAX_CAN_RATE_50000 = 2,
    DAX_CAN_RATE_62500 = 3,
    DAX_CAN_RATE_83333 = 4,
    DAX_CAN_RATE_100000 = 5,
    DAX_CAN_RATE_125000 = 6,
    DAX_CAN_RATE_250000 = 7,
    DAX_CAN_RATE_500000 = 8,
    DAX_CAN_RATE_800000 = 9,
    DAX_CAN_RATE_1000000 = 10,
    DAX_CAN_RATE_666667 = 11,
    DAX_CAN_RATE_2000000 = 12,
    DAX_CAN_RATE_4000000 = 13,
    DAX_CAN_RATE_5000000 = 14,
    DAX_CAN_RATE_8000000 = 16,
    DAX_CAN_RATE_10000000 = 17
};

/* The values of `SetBaudrate`: what gives a CAN network its rate. By time quanta, a bit lasts
 * (1 + TqSeg1 + TqSeg2 + TqProp) * (BRP + 1) cycles of the controller's clock. */
enum { DAX_CAN_BY_RATE_CODE = 0, DAX_CAN_BY_TIME_QUANTA = 1 };

enum { DAX_ISO9141_INIT_STEPS = 16 };

#pragma pack(push, 1)

/* A high-speed or a low-speed fault-tolerant CAN network. */
typedef struct CAN_SETTINGS {
    uint8_t Mode;             /* 0, 1, 3 or 7 */
    uint8_t SetBaudrate;      /* DAX_CAN_BY_*; holds for the data phase too */
    uint8_t Baudrate;         /* DAX_CAN_RATE_* */
    uint8_t transceiver_mode; /* 0 to 4 */
    uint8_t TqSeg1;
    uint8_t TqSeg2;
    uint8_t TqProp;
    uint8_t TqSync;
    uint16_t BRP;                     /* the prescaler minus one */
    uint8_t auto_baud;                /* 1 detects the rate */
    unsigned innerFrameDelay25us : 4; /* the pause between frames */
    unsigned reserved : 2;
    unsigned clock_select : 2; /* in `can1` of some models, the clock that the controllers run on */
} CAN_SETTINGS;

/* The data phase of a CAN FD network. */
typedef struct CANFD_SETTINGS {
    uint8_t FDMode;     /* the frame format, 0 to 4 */
    uint8_t FDBaudrate; /* DAX_CAN_RATE_* */
    uint8_t FDTqSeg1;
    uint8_t FDTqSeg2;
    uint8_t FDTqProp;
    uint8_t FDTqSync;
    uint16_t FDBRP;
    uint8_t FDTDC; /* transmitter delay compensation */
    uint8_t flags; /* DAX_CANFD_TERMINATED; the other bits are reserved */
} CANFD_SETTINGS;

enum { DAX_CANFD_TERMINATED = 0x1 };

/* A single-wire CAN network. The fields that it shares with CAN_SETTINGS mean the same. */
typedef struct SWCAN_SETTINGS {
    uint8_t Mode; /* 0 to 3, or 7 */
    uint8_t SetBaudrate;
    uint8_t Baudrate;
    uint8_t transceiver_mode;
    uint8_t TqSeg1;
    uint8_t TqSeg2;
    uint8_t TqProp;
    uint8_t TqSync;
    uint16_t BRP;
    uint16_t high_speed_auto_switch; /* 0 to 3 */
    uint8_t auto_baud;
    uint8_t reserved;
} SWCAN_SETTINGS;

/* The UART runs on `spbrg` and `brgh`, which vyrdaxSetBitRate works out from the rate. */
typedef struct LIN_SETTINGS {
    uint32_t Baudrate;               /* bit/s */
    uint16_t spbrg;                  /* the divisor */
    uint8_t brgh;                    /* 1 selects the high-speed range */
    uint8_t MasterSlaveIntervalBits; /* bit times, 0 to 15; by name, the low four bits of any number */
    uint8_t MasterResistor;          /* 1 switches it on */
    uint8_t Mode;                    /* 0 to 3 */
} LIN_SETTINGS;

/* What the K and L lines do during one step of the initialisation sequence. */
typedef struct ISO9141_INIT_STEP {
    uint16_t time_500us;
    uint16_t k;
    uint16_t l;
} ISO9141_INIT_STEP;

/* A K-line network. The first three fields are as in LIN_SETTINGS. */
typedef struct ISO9141_KEYWORD2000_SETTINGS {
    uint32_t Baudrate;
    uint16_t spbrg;
    uint16_t brgh;
    ISO9141_INIT_STEP init_steps[DAX_ISO9141_INIT_STEPS];
    uint8_t init_step_count;
    uint8_t reserved;
    uint16_t p2_500us; /* the timings P2 to P4 of ISO 14230 */
    uint16_t p3_500us;
    uint16_t p4_500us;
    uint16_t chksum_enabled; /* 0 or 1 */
} ISO9141_KEYWORD2000_SETTINGS;

typedef struct TEXT_API_SETTINGS {
    uint8_t reserved[24];
    uint32_t network_enables;
} TEXT_API_SETTINGS;

typedef struct ETHERNET_SETTINGS_t {
    uint8_t reserved[8];
} ETHERNET_SETTINGS_t;

#pragma pack(pop)

VYRDAX_ASSERT_SIZE(CAN_SETTINGS, 12);
VYRDAX_ASSERT_SIZE(CANFD_SETTINGS, 10);
VYRDAX_ASSERT_SIZE(SWCAN_SETTINGS, 14);
VYRDAX_ASSERT_SIZE(LIN_SETTINGS, 10);
VYRDAX_ASSERT_SIZE(ISO9141_INIT_STEP, 6);
VYRDAX_ASSERT_SIZE(ISO9141_KEYWORD2000_SETTINGS, 114);
VYRDAX_ASSERT_SIZE(TEXT_API_SETTINGS, 28);
VYRDAX_ASSERT_SIZE(ETHERNET_SETTINGS_t, 8);

/* Where the devices keep each field. `innerFrameDelay25us` is the low four bits of byte 11 of CAN_SETTINGS.
 */
VYRDAX_ASSERT_OFFSET(CAN_SETTINGS, SetBaudrate, 1);
VYRDAX_ASSERT_OFFSET(CAN_SETTINGS, Baudrate, 2);
VYRDAX_ASSERT_OFFSET(CAN_SETTINGS, transceiver_mode, 3);
VYRDAX_ASSERT_OFFSET(CAN_SETTINGS, TqSeg1, 4);
VYRDAX_ASSERT_OFFSET(CAN_SETTINGS, TqSeg2, 5);
VYRDAX_ASSERT_OFFSET(CAN_SETTINGS, TqProp, 6);
VYRDAX_ASSERT_OFFSET(CAN_SETTINGS, TqSync, 7);
VYRDAX_ASSERT_OFFSET(CAN_SETTINGS, BRP, 8);
VYRDAX_ASSERT_OFFSET(CAN_SETTINGS, auto_baud, 10);
VYRDAX_ASSERT_OFFSET(CANFD_SETTINGS, FDBaudrate, 1);
VYRDAX_ASSERT_OFFSET(CANFD_SETTINGS, FDTqSeg1, 2);
VYRDAX_ASSERT_OFFSET(CANFD_SETTINGS, FDTqSeg2, 3);
VYRDAX_ASSERT_OFFSET(CANFD_SETTINGS, FDTqProp, 4);
VYRDAX_ASSERT_OFFSET(CANFD_SETTINGS, FDTqSync, 5);
VYRDAX_ASSERT_OFFSET(CANFD_SETTINGS, FDBRP, 6);
VYRDAX_ASSERT_OFFSET(CANFD_SETTINGS, FDTDC, 8);
VYRDAX_ASSERT_OFFSET(SWCAN_SETTINGS, SetBaudrate, 1);
VYRDAX_ASSERT_OFFSET(SWCAN_SETTINGS, Baudrate, 2);
VYRDAX_ASSERT_OFFSET(SWCAN_SETTINGS, transceiver_mode, 3);
VYRDAX_ASSERT_OFFSET(SWCAN_SETTINGS, TqSeg1, 4);
VYRDAX_ASSERT_OFFSET(SWCAN_SETTINGS, TqSeg2, 5);
VYRDAX_ASSERT_OFFSET(SWCAN_SETTINGS, TqProp, 6);
VYRDAX_ASSERT_OFFSET(SWCAN_SETTINGS, TqSync, 7);
VYRDAX_ASSERT_OFFSET(SWCAN_SETTINGS, BRP, 8);
VYRDAX_ASSERT_OFFSET(SWCAN_SETTINGS, high_speed_auto_switch, 10);
VYRDAX_ASSERT_OFFSET(SWCAN_SETTINGS, auto_baud, 12);
VYRDAX_ASSERT_OFFSET(LIN_SETTINGS, spbrg, 4);
VYRDAX_ASSERT_OFFSET(LIN_SETTINGS, brgh, 6);
VYRDAX_ASSERT_OFFSET(LIN_SETTINGS, MasterSlaveIntervalBits, 7);
VYRDAX_ASSERT_OFFSET(LIN_SETTINGS, MasterResistor, 8);
VYRDAX_ASSERT_OFFSET(LIN_SETTINGS, Mode, 9);
VYRDAX_ASSERT_OFFSET(ISO9141_KEYWORD2000_SETTINGS, spbrg, 4);
VYRDAX_ASSERT_OFFSET(ISO9141_KEYWORD2000_SETTINGS, brgh, 6);
VYRDAX_ASSERT_OFFSET(ISO9141_KEYWORD2000_SETTINGS, init_steps, 8);
VYRDAX_ASSERT_OFFSET(ISO9141_KEYWORD2000_SETTINGS, init_step_count, 104);
VYRDAX_ASSERT_OFFSET(ISO9141_KEYWORD2000_SETTINGS, p2_500us, 106);
VYRDAX_ASSERT_OFFSET(ISO9141_KEYWORD2000_SETTINGS, p3_500us, 108);
VYRDAX_ASSERT_OFFSET(ISO9141_KEYWORD2000_SETTINGS, p4_500us, 110);
VYRDAX_ASSERT_OFFSET(ISO9141_KEYWORD2000_SETTINGS, chksum_enabled, 112);
VYRDAX_ASSERT_OFFSET(ISO9141_INIT_STEP, k, 2);
VYRDAX_ASSERT_OFFSET(ISO9141_INIT_STEP, l, 4);
VYRDAX_ASSERT_OFFSET(TEXT_API_SETTINGS, network_enables, 24);

/* Runs of fields that recur in the structures. */
/* clang-format off */
#define DAX_CAN_FIELDS(n) CAN_SETTINGS can##n; CANFD_SETTINGS canfd##n
#define DAX_CAN_1_TO_8_FIELDS \
    DAX_CAN_FIELDS(1); DAX_CAN_FIELDS(2); DAX_CAN_FIELDS(3); DAX_CAN_FIELDS(4); \
    DAX_CAN_FIELDS(5); DAX_CAN_FIELDS(6); DAX_CAN_FIELDS(7); DAX_CAN_FIELDS(8)
#define DAX_CAN_9_TO_15_FIELDS \
    DAX_CAN_FIELDS(9); DAX_CAN_FIELDS(10); DAX_CAN_FIELDS(11); DAX_CAN_FIELDS(12); \
    DAX_CAN_FIELDS(13); DAX_CAN_FIELDS(14); DAX_CAN_FIELDS(15)
#define DAX_K_LINE_FIELDS(n) \
    ISO9141_KEYWORD2000_SETTINGS iso9141_kwp_settings_##n; uint16_t iso_parity_##n, iso_msg_termination_##n
/* clang-format on */

#endif
