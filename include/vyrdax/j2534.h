/* The small commands through which a J2534 pass-through layer above this library drives a device. */
#ifndef VYRDAX_J2534_H
#define VYRDAX_J2534_H

#include <vyrdax/handle.h>

VYRDAX_BEGIN_DECLS

/* The command record, packed and little-endian:
 *
 *   byte 0     the command, DAX_J2534_*
 *   bytes 1-4  word A; byte 1 alone is the flag of the flag commands
 *   bytes 5-8  word B
 *   byte 9     the flag of DAX_J2534_GET_BIT_RATE, DAX_J2534_GET_FD_BIT_RATE and DAX_J2534_SET_FD_BIT_RATE
 *   bytes 9-12 word C, of DAX_J2534_TX_QUEUE_STATUS only
 *
 * A record shorter than its command's fields fails. Words A hold network ids and words B bit rates. */
enum {
    DAX_J2534_FLAG_ON = 0,             /* switches the J2534 behaviour on; gives 0 */
    DAX_J2534_EXCHANGE_FLAG = 3,       /* sets the flag from byte 1; byte 1 receives the old one */
    DAX_J2534_CONFIGURE_A = 4,         /* the value's pointer is required */
    DAX_J2534_CONFIGURE_B = 5,         /* gives 1 */
    DAX_J2534_SET_FLAG = 6,            /* from byte 1 */
    DAX_J2534_SET_BIT_RATE = 7,        /* of network A to B, not stored; 0 when the device is not connected */
    DAX_J2534_GET_BIT_RATE = 8,        /* into B; gives 0 */
    DAX_J2534_NO_TX_WAKEUP = 9,        /* byte 1: queued commands do not wake the transmit thread */
    DAX_J2534_WAKE_TX = 10,            /* gives 1 */
    DAX_J2534_IS_CONNECTED = 11,       /* 12 does the same */
    DAX_J2534_TX_QUEUE_STATUS = 13,    /* A: bytes waiting, B: capacity, C: bytes waiting in the transport */
    DAX_J2534_CHALLENGE = 14,          /* see below; needs no handle */
    DAX_J2534_TX_CHECKSUM = 17,        /* byte 1: whether frames carry a checksum; gives 0 */
    DAX_J2534_HW_TIME = 18,            /* the device's time, in 25 ns ticks, through the value's pointer */
    DAX_J2534_GET_FD_BIT_RATE = 19,    /* the data-phase rate, as DAX_J2534_GET_BIT_RATE */
    DAX_J2534_SET_FD_BIT_RATE = 20,    /* as DAX_J2534_SET_BIT_RATE */
    DAX_J2534_GET_FD_TERMINATION = 21, /* B: 3 when on, else 0; unread, 3 when B was not 0 */
    DAX_J2534_SET_FD_TERMINATION = 22, /* on when B is 3 */
    DAX_J2534_GET_FD_FORMAT = 23,      /* B: 1 for the ISO format, else 0 */
    DAX_J2534_SET_FD_FORMAT = 24       /* the ISO format when B is 0 */
};

/* Carries out one command on the device; `value` is the optional 64-bit value of commands 4, 5 and 18.
 * Commands 1, 2, 15, 16 and those above 24 do nothing; 15 gives 1, the others 0.
 *
 * DAX_J2534_CHALLENGE proves to the caller that it talks to this library. Bytes 1 to `length` - 1 of the
 * record are a decimal number encrypted with AES-128 in CBC mode, a zero IV and PKCS #7 padding; `value`
 * points to the caller's key handle plus a fixed offset, and the key of a handle N is the option J2534KeyN
 * (32 hexadecimal digits). The record receives, under the same key and in the same bytes, the number plus a
 * fixed addend as zero-terminated decimal text. An unknown key, text that does not decrypt, and an answer
 * that does not fit all give 0. */
VYRDAX_API int vyrdaxJ2534Cmd(DaxHandle handle, uint8_t* record, int16_t length, uint64_t* value);

/* The fixed values of DAX_J2534_CHALLENGE. */
enum { DAX_J2534_KEY_HANDLE_OFFSET = 0x4A25, DAX_J2534_ADDEND = 0x2B67 };

VYRDAX_END_DECLS

#endif
