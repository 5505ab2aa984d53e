/* Functions that remain only so that old programs still load. They touch no device and ignore whatever
 * further arguments such a program passes. */
#ifndef VYRDAX_RETIRED_H
#define VYRDAX_RETIRED_H

#include <vyrdax/handle.h>

VYRDAX_BEGIN_DECLS

#define VYRDAX_RETIRED VYRDAX_API VYRDAX_DEPRECATED("does nothing")

/* No device supports these: they return 0 for every handle. */
VYRDAX_RETIRED int vyrdaxInitTxRxApp(DaxHandle handle);
VYRDAX_RETIRED int vyrdaxPerformTxRxPairs(DaxHandle handle);
VYRDAX_RETIRED int vyrdaxPerformTxRxPairsEx(DaxHandle handle);
VYRDAX_RETIRED int vyrdaxSetupISO15765HwSupport(DaxHandle handle);
VYRDAX_RETIRED int vyrdaxSetupISO15765HwSupportEx(DaxHandle handle);
VYRDAX_RETIRED int vyrdaxEnable_ISO15765_2_By_Network(DaxHandle handle);
VYRDAX_RETIRED int vyrdaxSetISO15765_2_FlowCtlID(DaxHandle handle);
VYRDAX_RETIRED int vyrdaxScriptReadTxMessage(DaxHandle handle);
VYRDAX_RETIRED int vyrdaxScriptWriteTxMessage(DaxHandle handle);
VYRDAX_RETIRED int vyrdaxScriptReadRxMessage(DaxHandle handle);
VYRDAX_RETIRED int vyrdaxScriptReadISO15765_2_TxMessage(DaxHandle handle);
VYRDAX_RETIRED int vyrdaxScriptWriteISO15765_2_TxMessage(DaxHandle handle);

/* These return 1. */
VYRDAX_RETIRED int vyrdaxClearApp(void);
VYRDAX_RETIRED int vyrdaxInitTxRxAppEx(void);
VYRDAX_RETIRED int vyrdaxSetPerformanceParameters(void);

/* These return 0. */
VYRDAX_RETIRED int FlashDevice(void);
VYRDAX_RETIRED int daxBK_ClearKfpApp(void);
VYRDAX_RETIRED int daxBK_DownloadKfpApp(void);
VYRDAX_RETIRED int vyrdaxFindAllUSBDevices(void);
VYRDAX_RETIRED int vyrdaxFindFirstFreeDevice(void);
VYRDAX_RETIRED int vyrdaxFindRemoteDaxDevices(void);
VYRDAX_RETIRED int vyrdaxGetChannelLockStatus(void);
VYRDAX_RETIRED int vyrdaxLoadFirmwareToRam(void);
VYRDAX_RETIRED int vyrdaxLockChannels(void);
VYRDAX_RETIRED int vyrdaxOpenRemoteDaxDevice(void);
VYRDAX_RETIRED int vyrdaxScriptLoadReadBin(void);
VYRDAX_RETIRED int vyrdaxStartSockServer(void);
VYRDAX_RETIRED int vyrdaxStopSockServer(void);
VYRDAX_RETIRED int vyrdaxUnlockChannels(void);

/* The settings of models that are no longer supported. These return 0. */
VYRDAX_RETIRED int vyrdaxGetTalmoSettings(void);
VYRDAX_RETIRED int vyrdaxSetTalmoSettings(void);
VYRDAX_RETIRED int vyrdaxGetPelk3Settings(void);
VYRDAX_RETIRED int vyrdaxSetPelk3Settings(void);
VYRDAX_RETIRED int vyrdaxGetPelkRFSettings(void);
VYRDAX_RETIRED int vyrdaxSetPelkRFSettings(void);
VYRDAX_RETIRED int vyrdaxGetFennorSettings(void);
VYRDAX_RETIRED int vyrdaxSetFennorSettings(void);

/* These are known only by their ordinals, and return 0. */
VYRDAX_RETIRED int vyrdaxOrdinal185(void);
VYRDAX_RETIRED int vyrdaxOrdinal186(void);
VYRDAX_RETIRED int vyrdaxOrdinal187(void);
VYRDAX_RETIRED int vyrdaxOrdinal188(void);
VYRDAX_RETIRED int vyrdaxOrdinal199(void);
VYRDAX_RETIRED int vyrdaxOrdinal200(void);
VYRDAX_RETIRED int vyrdaxOrdinal201(void);
VYRDAX_RETIRED int vyrdaxOrdinal249(void);

VYRDAX_END_DECLS

#endif
