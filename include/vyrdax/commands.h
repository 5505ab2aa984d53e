/* Talking to the firmware directly: raw commands, the text and generic interfaces, and the log stream. */
#ifndef VYRDAX_COMMANDS_H
#define VYRDAX_COMMANDS_H

#include <vyrdax/handle.h>

VYRDAX_BEGIN_DECLS

/* ---- Raw commands ---- */

enum { DAX_MAX_COMMAND_DATA = 14, DAX_MAX_COMMAND_MESSAGES = 500 };

typedef struct DaxRawCommand {
    uint8_t command;
    uint8_t length; /* the bytes of `data` that are used */
    uint8_t data[DAX_MAX_COMMAND_DATA];
} DaxRawCommand;

VYRDAX_ASSERT_SIZE(DaxRawCommand, 16);
VYRDAX_ASSERT_OFFSET(DaxRawCommand, data, 2);

/* A short response of the device: the command that it answers, and its data. */
typedef DaxRawCommand DaxCommandMessage;

/* Queues one command for the main unit and does not wait. Fails when it could not be queued. */
VYRDAX_API int vyrdaxSendRawCmds(DaxHandle handle, const DaxRawCommand* command);

/* Takes out the responses that have come, oldest first. `messages` must hold DAX_MAX_COMMAND_MESSAGES
 * entries; `count` is only written. */
VYRDAX_API int vyrdaxGetCmdMessages(DaxHandle handle, DaxCommandMessage* messages, int32_t* count);

/* ---- The text interface ---- */

/* Sends `length` bytes of command text, which need no terminator. */
VYRDAX_API int vyrdaxSendTextApi(DaxHandle handle, const char* command, uint16_t length);

/* Asks the device for the answers that it holds and takes out up to `size` bytes of them (4,096 at most a
 * call), oldest first and unterminated; `count` receives how many. The device replies at once with what it
 * has and does not wait for an answer to come: `count` 0 means that none has come yet, and a host that
 * expects one asks again later. `timeout_ms` is how long to wait for that reply, 816 ms at the least; the
 * call fails when none comes. */
VYRDAX_API int vyrdaxGetTextApi(DaxHandle handle, char* text, uint32_t size, uint32_t* count,
                                uint32_t timeout_ms);

/* ---- The generic interface ----
 *
 * `api` names a component of the firmware and `instance` one of its kind. The component defines its commands,
 * their data and their status values. */

VYRDAX_API int vyrdaxGenericAPISendCommand(DaxHandle handle, uint8_t api, uint8_t instance, uint8_t command,
                                           const uint8_t* data, uint32_t length, uint8_t* status);

/* The last command and the data that it gave. `length` holds the capacity of `data` on entry and the bytes
 * written on return. */
VYRDAX_API int vyrdaxGenericAPIReadData(DaxHandle handle, uint8_t api, uint8_t instance, uint8_t* command,
                                        uint8_t* data, uint32_t* length);

/* The last command, its status, and whether it has finished. */
VYRDAX_API int vyrdaxGenericAPIGetStatus(DaxHandle handle, uint8_t api, uint8_t instance, uint8_t* command,
                                         uint8_t* status, uint8_t* finished);

/* ---- The log stream ---- */

/* Takes out up to `size` bytes of the device's log data. `count` receives how many; none is not a failure. */
VYRDAX_API int vyrdaxGetLogDataStream(DaxHandle handle, uint8_t* data, int32_t size, uint32_t* count);

VYRDAX_END_DECLS

#endif
