/* Network ids: the numbers by which messages and settings name the buses of a device.
 *
 * These are the ids on the main unit. The same bus on an expansion module has another id, which
 * vyrdaxGetNetidforSlaveZolvs gives and vyrdaxGetZolvSimpleNetid turns back. No model has every network;
 * vyrdaxGetSupportedNetworks lists those of an open device. */
#ifndef VYRDAX_NETWORKS_H
#define VYRDAX_NETWORKS_H

enum {
    /* The device itself: commands and reports. */
    DAX_NETWORK_DEVICE = 0,

    /* CAN and CAN FD. */
    DAX_NETWORK_HS_CAN = 1,
    DAX_NETWORK_HS_CAN2 = 42,
    DAX_NETWORK_HS_CAN3 = 44,
    DAX_NETWORK_HS_CAN4 = 61,
    DAX_NETWORK_HS_CAN5 = 62,
    DAX_NETWORK_HS_CAN6 = 96,
    DAX_NETWORK_HS_CAN7 = 97,
    DAX_NETWORK_MS_CAN = 2,
    DAX_NETWORK_DW_CAN_09 = 534,
    DAX_NETWORK_DW_CAN_10 = 535,
    DAX_NETWORK_DW_CAN_11 = 536,
    DAX_NETWORK_DW_CAN_12 = 537,
    DAX_NETWORK_DW_CAN_13 = 538,
    DAX_NETWORK_DW_CAN_14 = 539,
    DAX_NETWORK_DW_CAN_15 = 540,
    DAX_NETWORK_DW_CAN_16 = 541,

    /* Low-speed fault-tolerant CAN. */
    DAX_NETWORK_LSFT_CAN = 4,
    DAX_NETWORK_LSFT_CAN2 = 99,

    /* Single-wire CAN. */
    DAX_NETWORK_SW_CAN = 3,
    DAX_NETWORK_SW_CAN2 = 68,

    /* LIN. */
    DAX_NETWORK_LIN = 16,
    DAX_NETWORK_LIN2 = 48,
    DAX_NETWORK_LIN3 = 49,
    DAX_NETWORK_LIN4 = 50,
    DAX_NETWORK_LIN5 = 84,
    DAX_NETWORK_LIN6 = 98,
    DAX_NETWORK_LIN7 = 542,
    DAX_NETWORK_LIN8 = 543,
    DAX_NETWORK_LIN9 = 563,
    DAX_NETWORK_LIN10 = 564,
    DAX_NETWORK_LIN11 = 565,
    DAX_NETWORK_LIN12 = 566,
    DAX_NETWORK_LIN13 = 567,
    DAX_NETWORK_LIN14 = 568,
    DAX_NETWORK_LIN15 = 569,
    DAX_NETWORK_LIN16 = 570,

    /* Older serial buses. */
    DAX_NETWORK_J1850_VPW = 8,
    DAX_NETWORK_J1708 = 6,
    DAX_NETWORK_CGI = 53,

    /* K-Line: ISO 9141 and Keyword Protocol 2000. */
    DAX_NETWORK_ISO9141 = 9,
    DAX_NETWORK_ISO9141_2 = 14,
    DAX_NETWORK_ISO9141_3 = 41,
    DAX_NETWORK_ISO9141_4 = 47,

    /* FlexRay: two controllers, and the channels A and B of each. */
    DAX_NETWORK_FLEXRAY = 85,
    DAX_NETWORK_FLEXRAY2 = 86,
    DAX_NETWORK_FLEXRAY1A = 80,
    DAX_NETWORK_FLEXRAY1B = 81,
    DAX_NETWORK_FLEXRAY2A = 82,
    DAX_NETWORK_FLEXRAY2B = 83,

    /* Automotive Ethernet. */
    DAX_NETWORK_AE_01 = 17,
    DAX_NETWORK_AE_02 = 18,
    DAX_NETWORK_AE_03 = 19,
    DAX_NETWORK_AE_04 = 45,
    DAX_NETWORK_AE_05 = 46,
    DAX_NETWORK_AE_06 = 73,
    DAX_NETWORK_AE_07 = 75,
    DAX_NETWORK_AE_08 = 76,
    DAX_NETWORK_AE_09 = 77,
    DAX_NETWORK_AE_10 = 78,
    DAX_NETWORK_AE_11 = 79,
    DAX_NETWORK_AE_12 = 87,
    DAX_NETWORK_AE_13 = 553,
    DAX_NETWORK_AE_14 = 554,
    DAX_NETWORK_AE_15 = 555,
    DAX_NETWORK_AE_16 = 556,

    /* Ethernet. */
    DAX_NETWORK_ETHERNET = 93,
    DAX_NETWORK_ETHERNET2 = 520,
    DAX_NETWORK_ETHERNET3 = 524,
    DAX_NETWORK_ETHERNET_DAQ = 69,

    /* I2C. */
    DAX_NETWORK_I2C1 = 88,
    DAX_NETWORK_I2C2 = 517,
    DAX_NETWORK_I2C3 = 518,
    DAX_NETWORK_I2C4 = 519,

    /* A2B. */
    DAX_NETWORK_A2B_01 = 522,
    DAX_NETWORK_A2B_02 = 523,

    /* Wireless battery management. */
    DAX_NETWORK_WBMS_01 = 532,
    DAX_NETWORK_WBMS_02 = 533,

    /* SPI. */
    DAX_NETWORK_SPI1 = 72,
    DAX_NETWORK_SPI2 = 544,
    DAX_NETWORK_SPI3 = 557,
    DAX_NETWORK_SPI4 = 558,
    DAX_NETWORK_SPI5 = 559,
    DAX_NETWORK_SPI6 = 560,
    DAX_NETWORK_SPI7 = 561,
    DAX_NETWORK_SPI8 = 562,

    /* MDIO. */
    DAX_NETWORK_MDIO_01 = 545,
    DAX_NETWORK_MDIO_02 = 546,
    DAX_NETWORK_MDIO_03 = 547,
    DAX_NETWORK_MDIO_04 = 548,
    DAX_NETWORK_MDIO_05 = 549,
    DAX_NETWORK_MDIO_06 = 550,
    DAX_NETWORK_MDIO_07 = 551,
    DAX_NETWORK_MDIO_08 = 552,

    /* Other buses. */
    DAX_NETWORK_MOST = 525,
    DAX_NETWORK_UART = 526
};

#endif /* VYRDAX_NETWORKS_H */
