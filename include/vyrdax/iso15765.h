/* ISO 15765-2 on the device: it segments long CAN messages and answers with flow control by itself. */
#ifndef VYRDAX_ISO15765_H
#define VYRDAX_ISO15765_H

#include <vyrdax/handle.h>
#include <vyrdax/message.h>

VYRDAX_BEGIN_DECLS

/* Bits of the `flags` of the records below. */
enum {
    DAX_ISO15765_EXTENDED_ID = 0x1, /* 29-bit identifiers */
    DAX_ISO15765_PAD = 0x2,         /* fill short frames with `padding` */
    DAX_ISO15765_CAN_FD = 0x4
};

enum { DAX_ISO15765_MAX_LENGTH = 4095 };

/* ---- Switching it on and off ---- */

/* `networks` has a bit for each of the device's CAN networks, the first one lowest. */
VYRDAX_API int vyrdaxISO15765_EnableNetworks(DaxHandle handle, uint32_t networks);
VYRDAX_API int vyrdaxISO15765_DisableNetworks(DaxHandle handle);

/* Switches the device's transmit script on. 1 only when this call did so: 0 also when it was on already. */
VYRDAX_API int vyrdaxDownloadISO15765_2_TXScript(DaxHandle handle);

/* Switches the transmit script off and forgets all ISO 15765 state. The two functions do the same. */
VYRDAX_API int vyrdaxClearISO15765_2_TxScript(DaxHandle handle);
VYRDAX_API int vyrdaxDisable_ISO15765_2(DaxHandle handle);

/* ---- Transmitting ---- */

typedef struct DaxIso15765TxMessage {
    uint16_t networkId;
    uint8_t flags; /* DAX_ISO15765_* bits */
    uint8_t padding;
    uint32_t id;            /* CAN identifier of the data frames */
    uint32_t flowControlId; /* CAN identifier of the receiver's flow control */
    uint32_t length;        /* DAX_ISO15765_MAX_LENGTH at most */
    uint8_t data[4096];
} DaxIso15765TxMessage;

VYRDAX_ASSERT_SIZE(DaxIso15765TxMessage, 4112);
VYRDAX_ASSERT_OFFSET(DaxIso15765TxMessage, networkId, 0);
VYRDAX_ASSERT_OFFSET(DaxIso15765TxMessage, data, 16);

/* The same with the payload in a buffer of the caller's. */
typedef struct DaxIso15765TxMessageEx {
    uint16_t networkId;
    uint8_t flags;
    uint8_t padding;
    uint32_t id;
    uint32_t flowControlId;
    uint32_t length;
    const uint8_t* data;
} DaxIso15765TxMessageEx;

VYRDAX_ASSERT_SIZE(DaxIso15765TxMessageEx, 24);
VYRDAX_ASSERT_OFFSET(DaxIso15765TxMessageEx, data, 16);

/* Hands one message to the device for the given network; the record's own networkId is not read. */
VYRDAX_API int vyrdaxISO15765_TransmitMessage(DaxHandle handle, uint32_t network_id,
                                              const DaxIso15765TxMessage* message, uint32_t reserved);
VYRDAX_API int vyrdaxISO15765_TransmitMessageEx(DaxHandle handle, uint32_t network_id,
                                                const DaxIso15765TxMessageEx* message);

/* The same for the network that the record names. */
VYRDAX_API int vyrdaxTransmitISO15765_2_Message(DaxHandle handle, const DaxIso15765TxMessage* message);

/* ---- Receiving ---- */

/* Which messages the device answers with flow control, and how. */
typedef struct DaxIso15765RxMessage {
    uint16_t networkId;
    uint8_t flags; /* DAX_ISO15765_* bits */
    uint8_t padding;
    uint32_t id; /* CAN identifier of the data frames, as far as idMask has bits set */
    uint32_t idMask;
    uint32_t flowControlId; /* CAN identifier that the device answers with */
    uint8_t blockSize;      /* this and the next are sent in the flow control as they stand */
    uint8_t separationTime;
    uint16_t reserved;
} DaxIso15765RxMessage;

VYRDAX_ASSERT_SIZE(DaxIso15765RxMessage, 20);
VYRDAX_ASSERT_OFFSET(DaxIso15765RxMessage, id, 4);
VYRDAX_ASSERT_OFFSET(DaxIso15765RxMessage, blockSize, 16);

/* Stores a receive definition in the device's table. The two functions do the same. */
VYRDAX_API int vyrdaxISO15765_ReceiveMessage(DaxHandle handle, uint16_t index,
                                             const DaxIso15765RxMessage* definition);
VYRDAX_API int vyrdaxScriptWriteISO15765_2_RxMessage(DaxHandle handle, uint16_t index,
                                                     const DaxIso15765RxMessage* definition);

/* Reads one back. */
VYRDAX_API int vyrdaxScriptReadISO15765_2_RxMessage(DaxHandle handle, uint32_t index,
                                                    DaxIso15765RxMessage* definition);

/* Stops the flow control of one entry of that table, or of all. The second always gives 1 on a device. */
VYRDAX_API int vyrdaxClearISO15765_2_FlowCtlID(DaxHandle handle, uint32_t index);
VYRDAX_API int vyrdaxClearAllISO15765_2_FlowCtlIDs(DaxHandle handle);

/* One definition for a whole network: first frames like `filter` are answered with `flow_control`, and
 * `timeout_ms` is the longest wait for each consecutive frame. When `enable` is 0 both pointers are
 * optional. A failure shows only in the error queue: error 271 when `enable` is not 0 and a pointer is
 * null, and nothing then reaches the device; error 2 when the device did not take it. */
VYRDAX_API void vyrdaxSetISO15765RxParameters(DaxHandle handle, uint32_t network_id, int32_t enable,
                                              const DaxMessage* filter, const DaxMessage* flow_control,
                                              uint32_t timeout_ms, uint32_t block_size,
                                              uint32_t separation_time);

/* Reads the network's two status words, and clears on the device those whose flag is not 0. A failure
 * leaves both outputs as they were. */
VYRDAX_API void vyrdaxGetISO15765Status(DaxHandle handle, uint32_t network_id, int32_t clear_transmit,
                                        int32_t clear_receive, uint32_t* transmit_status,
                                        uint32_t* receive_status);

VYRDAX_END_DECLS

#endif
