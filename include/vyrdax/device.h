/* The record that names one attached device: the find functions fill it, the open functions take it. */
#ifndef VYRDAX_DEVICE_H
#define VYRDAX_DEVICE_H

#include <vyrdax/base.h>

/* Bits of DaxDevice.flags. DAX_DEVICE_SKIP_NETWORK_CHECK is the host's to set and changes nothing: the
 * library makes no check of the networks in a settings block, so every block is sent as it stands. */
enum {
    DAX_DEVICE_SKIP_NETWORK_CHECK = 0x06, /* either bit; kept for hosts that set it */
    DAX_DEVICE_HELD_BY_SERIAL = 0x10,     /* marked as in use by its serial number, not by a COM port */
    DAX_DEVICE_TCP = 0x20,                /* reached at ipv4Address and tcpPort */
    DAX_DEVICE_USB3 = 0x40,               /* attached over USB 3, for the models that have a choice */
    DAX_DEVICE_SERIAL_DRIVER = 0x80       /* found under a serial-port driver */
};

typedef struct DaxDevice {
    uint32_t deviceType;  /* the model */
    uint32_t portHandle;  /* COM port number, network interface index or, for a CAN node, its CAN id */
    uint32_t clientCount; /* clients that hold the device; it is in use when this reaches clientLimit */
    uint32_t serialNumber;
    uint32_t clientLimit;
    uint32_t firmwareMajor; /* main firmware version; 0.0 until the device is opened */
    uint32_t firmwareMinor;
    uint32_t statusFlag; /* bit 0: a script is running; bit 1, CAN nodes only: in its bootloader */
    uint32_t flags;      /* DAX_DEVICE_* bits */
    uint8_t reserved36[20];
    uint32_t networkAttached; /* 1 when found on Ethernet */
    uint8_t macAddress[6];    /* in transmission order */
    uint16_t interfaceCode;   /* Quarrin and Tovel only: hardware revision code */
    uint8_t reserved68[4];
    uint8_t ipv4Address[4]; /* first octet first */
    uint8_t reserved76[12];
    uint16_t tcpPort; /* host order; a UDP port in records of the device service */
    uint8_t reserved90[6];
} DaxDevice;

VYRDAX_ASSERT_SIZE(DaxDevice, 96);
VYRDAX_ASSERT_OFFSET(DaxDevice, deviceType, 0);
VYRDAX_ASSERT_OFFSET(DaxDevice, portHandle, 4);
VYRDAX_ASSERT_OFFSET(DaxDevice, clientCount, 8);
VYRDAX_ASSERT_OFFSET(DaxDevice, serialNumber, 12);
VYRDAX_ASSERT_OFFSET(DaxDevice, clientLimit, 16);
VYRDAX_ASSERT_OFFSET(DaxDevice, firmwareMajor, 20);
VYRDAX_ASSERT_OFFSET(DaxDevice, firmwareMinor, 24);
VYRDAX_ASSERT_OFFSET(DaxDevice, statusFlag, 28);
VYRDAX_ASSERT_OFFSET(DaxDevice, flags, 32);
VYRDAX_ASSERT_OFFSET(DaxDevice, networkAttached, 56);
VYRDAX_ASSERT_OFFSET(DaxDevice, macAddress, 60);
VYRDAX_ASSERT_OFFSET(DaxDevice, interfaceCode, 66);
VYRDAX_ASSERT_OFFSET(DaxDevice, ipv4Address, 72);
VYRDAX_ASSERT_OFFSET(DaxDevice, tcpPort, 88);

/* The first five fields of DaxDevice, as the older find and open functions use them. */
typedef struct DaxDeviceShort {
    uint32_t deviceType;
    uint32_t portHandle;
    uint32_t clientCount;
    uint32_t serialNumber;
    uint32_t clientLimit;
} DaxDeviceShort;

VYRDAX_ASSERT_SIZE(DaxDeviceShort, 20);
VYRDAX_ASSERT_OFFSET(DaxDeviceShort, deviceType, 0);
VYRDAX_ASSERT_OFFSET(DaxDeviceShort, portHandle, 4);
VYRDAX_ASSERT_OFFSET(DaxDeviceShort, clientCount, 8);
VYRDAX_ASSERT_OFFSET(DaxDeviceShort, serialNumber, 12);
VYRDAX_ASSERT_OFFSET(DaxDeviceShort, clientLimit, 16);

#endif
