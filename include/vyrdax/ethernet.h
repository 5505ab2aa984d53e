/* The device's Ethernet ports: addresses, PHY registers, gPTP, DHCP, MACsec and DoIP. */
#ifndef VYRDAX_ETHERNET_H
#define VYRDAX_ETHERNET_H

#include <vyrdax/handle.h>

VYRDAX_BEGIN_DECLS

/* ---- Addresses ---- */

enum { DAX_MAX_MAC_ADDRESSES = 32 };

typedef struct DaxMacAddress {
    uint16_t networkId;
    uint8_t address[6]; /* in transmission order */
} DaxMacAddress;

VYRDAX_ASSERT_SIZE(DaxMacAddress, 8);

/* `addresses` must hold DAX_MAX_MAC_ADDRESSES entries. Returns the number written. */
VYRDAX_API int vyrdaxGetMacAddrList(DaxHandle handle, DaxMacAddress* addresses);

typedef struct DaxAdapterInfo {
    uint32_t interfaceIndex;
    uint8_t macAddress[6];
    uint8_t reserved[2];
    char name[16]; /* terminated */
} DaxAdapterInfo;

VYRDAX_ASSERT_SIZE(DaxAdapterInfo, 28);
VYRDAX_ASSERT_OFFSET(DaxAdapterInfo, name, 12);

/* The network interface of this machine that has the device's MAC address, for a device that also acts as
 * a network adapter. `size` is sizeof(DaxAdapterInfo); with less the call fails. */
VYRDAX_API int vyrdaxGetMiniportAdapterInfo(DaxHandle handle, DaxAdapterInfo* adapter, uint32_t size);

/* ---- PHY registers ---- */

enum { DAX_MAX_PHY_ACCESSES = 128 };

typedef struct DaxPhyAccess {
    uint8_t write; /* non-zero: write `value`; otherwise it receives what was read */
    uint8_t phyAddress;
    uint16_t page;
    uint16_t registerAddress;
    uint16_t value;
} DaxPhyAccess;

VYRDAX_ASSERT_SIZE(DaxPhyAccess, 8);
VYRDAX_ASSERT_OFFSET(DaxPhyAccess, value, 6);

/* Makes 1 to DAX_MAX_PHY_ACCESSES accesses, in order. Waits up to 2 s. */
VYRDAX_API int vyrdaxReadWritePHYSettings(DaxHandle handle, DaxPhyAccess* accesses, uint32_t reserved,
                                          uint16_t count);

/* ---- gPTP ---- */

typedef struct DaxGptpStatus {
    uint64_t grandmasterId;
    int64_t offsetNanoseconds; /* of the device's clock from the grandmaster's */
    uint32_t linkDelayNanoseconds;
    uint8_t synchronised;
    uint8_t reserved[3];
} DaxGptpStatus;

VYRDAX_ASSERT_SIZE(DaxGptpStatus, 24);
VYRDAX_ASSERT_OFFSET(DaxGptpStatus, synchronised, 20);

VYRDAX_API int vyrdaxGetGPTPStatus(DaxHandle handle, DaxGptpStatus* status);

/* ---- DHCP ---- */

/* Has the device hand out the addresses from `first_address` to `last_address` on a network. All five texts
 * are dotted IPv4 addresses. A server that already runs there is replaced only when `replace` is not 0. */
VYRDAX_API int vyrdaxStartDHCPServer(DaxHandle handle, uint32_t network_id, const char* server_address,
                                     const char* netmask, const char* gateway, const char* first_address,
                                     const char* last_address, uint8_t replace, uint32_t lease_seconds);
VYRDAX_API int vyrdaxStopDHCPServer(DaxHandle handle, uint32_t network_id);

/* ---- MACsec ---- */

typedef struct DaxMacsecConfig {
    uint8_t enable;
    uint8_t encrypt;   /* 0: frames are only authenticated */
    uint8_t keyLength; /* 16 or 32 */
    uint8_t associationNumber;
    uint8_t channelId[8];
    uint8_t key[32];
} DaxMacsecConfig;

VYRDAX_ASSERT_SIZE(DaxMacsecConfig, 44);
VYRDAX_ASSERT_OFFSET(DaxMacsecConfig, key, 12);

/* `size` must be sizeof(DaxMacsecConfig). Fails for a network without MACsec. */
VYRDAX_API int vyrdaxWriteMACsecConfig(DaxHandle handle, const DaxMacsecConfig* config, uint64_t size,
                                       uint32_t network_id);

/* ---- DoIP ---- */

/* Switches the activation line that wakes a vehicle's diagnostic gateway. */
VYRDAX_API int vyrdaxEnableDOIPLine(DaxHandle handle, uint32_t enable);

VYRDAX_END_DECLS

#endif
