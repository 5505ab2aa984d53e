/* The record in which traffic of every bus kind crosses the interface. */
#ifndef VYRDAX_MESSAGE_H
#define VYRDAX_MESSAGE_H

#include <vyrdax/base.h>

/* Bits of DaxMessage.status. */
enum {
    DAX_STATUS_ERROR = 0x1,
    DAX_STATUS_TRANSMITTED = 0x2,    /* this device sent the frame */
    DAX_STATUS_EXTENDED_ID = 0x4,    /* CAN: a 29-bit identifier */
    DAX_STATUS_REMOTE = 0x80,        /* CAN: a remote frame */
    DAX_STATUS_FD_BRS = 0x100,       /* CAN FD: the data phase runs at the data bit rate */
    DAX_STATUS_CONVERTED = 0x4000000 /* set in every record that the library makes from a frame */
};

/* Bits of DaxMessage.status2. */
enum {
    DAX_STATUS2_LAST_PART = 0x100000, /* ends a long K-line message */
    DAX_STATUS2_CHECKSUM_ERROR = 0x200000,
    DAX_STATUS2_SHORT_FRAME = 0x400000,
    DAX_STATUS2_HAS_FCS = 0x800000, /* Ethernet: the frame ends with its four check bytes */
    DAX_STATUS2_JOINED = 0x800000   /* raw-Ethernet monitor: joined from several pieces */
};

/* Values of DaxMessage.protocol. */
enum {
    DAX_PROTOCOL_OF_NETWORK = 0, /* when transmitting: whatever the network carries */
    DAX_PROTOCOL_CAN = 1,
    DAX_PROTOCOL_LIN = 2,
    DAX_PROTOCOL_ISO9141 = 3,
    DAX_PROTOCOL_J1850_VPW = 4,
    DAX_PROTOCOL_J1708 = 5,
    DAX_PROTOCOL_CGI = 6,
    DAX_PROTOCOL_FLEXRAY = 7,
    DAX_PROTOCOL_MOST = 8,
    DAX_PROTOCOL_UART = 9,
    DAX_PROTOCOL_I2C = 10,
    DAX_PROTOCOL_SPI = 11,
    DAX_PROTOCOL_A2B = 12,
    DAX_PROTOCOL_MDIO = 13,
    DAX_PROTOCOL_WIRELESS_BMS = 14,
    DAX_PROTOCOL_ETHERNET = 29,
    DAX_PROTOCOL_CAN_FD = 30,
    DAX_PROTOCOL_TCP_SUMMARY = 32,
    DAX_PROTOCOL_UDP_FRAME = 33,
    DAX_PROTOCOL_UDP = 34
};

/* Values of DaxMessage.hardwareTimeKind and systemTimeKind; 0 means that there is no such time. */
enum {
    DAX_TIME_MILLISECONDS = 1, /* since the host's system started, in the low word */
    DAX_TIME_25_NS = 9
};

typedef struct DaxMessage {
    uint32_t status;          /* DAX_STATUS_* bits */
    uint32_t status2;         /* DAX_STATUS2_* bits */
    uint32_t hardwareTimeLow; /* 25 ns ticks since 2007-01-01 00:00:00 UTC */
    uint32_t hardwareTimeHigh;
    uint32_t systemTimeLow; /* the host's clock when the record was received */
    uint32_t systemTimeHigh;
    uint8_t hardwareTimeKind;
    uint8_t systemTimeKind;
    uint8_t networkIdLow;
    uint8_t auxHigh;      /* with auxLow, a 16-bit value of TCP summary records */
    uint8_t protocol;     /* DAX_PROTOCOL_* */
    uint8_t partNumber;   /* long K-line messages: 0 whole, 1 first part, 2 and up later parts */
    uint8_t hasExtraData; /* non-zero: the payload is at extraData; zero: extraData is never read */
    uint8_t headerLength; /* header bytes in arbitrationId; with extraData, the high byte of the length */
    uint8_t dataLength;   /* payload bytes; with extraData, the low byte of the length */
    uint8_t networkIdHigh;
    uint16_t descriptionId; /* the host's own tag; it comes back in the transmitted record */
    uint32_t arbitrationId; /* CAN identifier, or the header bytes of buses that have them */
    uint8_t data[8];
    uint32_t status3;
    uint32_t status4;
    uint8_t* extraData; /* in a received record, valid until the next vyrdaxGetMessages on that handle */
    uint8_t auxLow;     /* 0x99 marks a special K-line record */
    uint8_t reserved65[7];
} DaxMessage;

VYRDAX_ASSERT_SIZE(DaxMessage, 72);
VYRDAX_ASSERT_OFFSET(DaxMessage, status, 0);
VYRDAX_ASSERT_OFFSET(DaxMessage, status2, 4);
VYRDAX_ASSERT_OFFSET(DaxMessage, hardwareTimeLow, 8);
VYRDAX_ASSERT_OFFSET(DaxMessage, hardwareTimeHigh, 12);
VYRDAX_ASSERT_OFFSET(DaxMessage, systemTimeLow, 16);
VYRDAX_ASSERT_OFFSET(DaxMessage, systemTimeHigh, 20);
VYRDAX_ASSERT_OFFSET(DaxMessage, hardwareTimeKind, 24);
VYRDAX_ASSERT_OFFSET(DaxMessage, systemTimeKind, 25);
VYRDAX_ASSERT_OFFSET(DaxMessage, networkIdLow, 26);
VYRDAX_ASSERT_OFFSET(DaxMessage, auxHigh, 27);
VYRDAX_ASSERT_OFFSET(DaxMessage, protocol, 28);
VYRDAX_ASSERT_OFFSET(DaxMessage, partNumber, 29);
VYRDAX_ASSERT_OFFSET(DaxMessage, hasExtraData, 30);
VYRDAX_ASSERT_OFFSET(DaxMessage, headerLength, 31);
VYRDAX_ASSERT_OFFSET(DaxMessage, dataLength, 32);
VYRDAX_ASSERT_OFFSET(DaxMessage, networkIdHigh, 33);
VYRDAX_ASSERT_OFFSET(DaxMessage, descriptionId, 34);
VYRDAX_ASSERT_OFFSET(DaxMessage, arbitrationId, 36);
VYRDAX_ASSERT_OFFSET(DaxMessage, data, 40);
VYRDAX_ASSERT_OFFSET(DaxMessage, status3, 48);
VYRDAX_ASSERT_OFFSET(DaxMessage, status4, 52);
VYRDAX_ASSERT_OFFSET(DaxMessage, extraData, 56);
VYRDAX_ASSERT_OFFSET(DaxMessage, auxLow, 64);

#endif
