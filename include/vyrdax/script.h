/* Brisklet, the script engine that runs on the device. */
#ifndef VYRDAX_SCRIPT_H
#define VYRDAX_SCRIPT_H

#include <vyrdax/handle.h>
#include <vyrdax/message.h>

VYRDAX_BEGIN_DECLS

/* A `location` is one of the device's script stores: 0, 1, 2 or 6, as far as the model has them. */

VYRDAX_API int vyrdaxScriptLoad(DaxHandle handle, const uint8_t* script, uint32_t size, uint32_t location);
/* Loads the script that is built into the library. Fails when the library was built without one. */
VYRDAX_API int vyrdaxRovlScriptLoad(DaxHandle handle, uint32_t location);
VYRDAX_API int vyrdaxScriptClear(DaxHandle handle, uint32_t location);

/* A location that the model lacks fails with error 213. */
VYRDAX_API int vyrdaxScriptStart(DaxHandle handle, uint32_t location);
VYRDAX_API int vyrdaxScriptStop(DaxHandle handle);

/* `running` receives 1 or 0; 0 also when the device cannot be asked. */
VYRDAX_API int vyrdaxScriptGetScriptStatus(DaxHandle handle, int32_t* running);

enum { DAX_SCRIPT_STATUS_WORDS = 66 };

/* The engine's status block: DAX_SCRIPT_STATUS_WORDS words at most, and no more than `capacity`. `count`
 * receives how many. Waits up to 3 s. */
VYRDAX_API int vyrdaxScriptGetScriptStatusEx(DaxHandle handle, uint32_t* words, uint32_t capacity,
                                             uint32_t* count);

/* The function blocks of the running script. `status` receives 0 when the device cannot be asked. */
VYRDAX_API int vyrdaxScriptStartFBlock(DaxHandle handle, uint16_t index);
VYRDAX_API int vyrdaxScriptStopFBlock(DaxHandle handle, uint16_t index);
VYRDAX_API int vyrdaxScriptGetFBlockStatus(DaxHandle handle, uint16_t index, int32_t* status);

/* Application signals: the variables that a script shares with the host. */
VYRDAX_API int vyrdaxScriptReadAppSignal(DaxHandle handle, uint32_t index, double* value);
VYRDAX_API int vyrdaxScriptWriteAppSignal(DaxHandle handle, uint32_t index, double value);

/* Sets or clears one of the script's receive filters: frames match that equal `filter` in the bits set in
 * `mask`. The network id, of `filter` or given, also chooses the unit whose script is meant. */
VYRDAX_API int vyrdaxScriptWriteRxMessage(DaxHandle handle, uint16_t index, const DaxMessage* filter,
                                          const DaxMessage* mask);
VYRDAX_API int vyrdaxScriptClearRxMessage(DaxHandle handle, uint16_t index, uint32_t network_id);

/* While it is on, the script chooses which traffic reaches the host. */
VYRDAX_API int vyrdaxEnableBriskletUsbFilter(DaxHandle handle, uint16_t enable);

VYRDAX_END_DECLS

#endif
