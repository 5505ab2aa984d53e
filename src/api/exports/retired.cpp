// The exports of <vyrdax/retired.h>.
#include "api/exports/call_path.h"

using namespace vyrdax;

#define UNSUPPORTED(operation)                        \
    int vyrdax##operation(DaxHandle handle) {         \
        return Forward(handle, &IDaxBase::operation); \
    }
#define CONSTANT(result, name, ...) \
    int name(__VA_ARGS__) {         \
        return result;              \
    }

UNSUPPORTED(SetupISO15765HwSupport)
UNSUPPORTED(SetupISO15765HwSupportEx)
UNSUPPORTED(Enable_ISO15765_2_By_Network)
UNSUPPORTED(SetISO15765_2_FlowCtlID)
UNSUPPORTED(ScriptReadTxMessage)
UNSUPPORTED(ScriptWriteTxMessage)
UNSUPPORTED(ScriptReadRxMessage)
UNSUPPORTED(ScriptReadISO15765_2_TxMessage)
UNSUPPORTED(ScriptWriteISO15765_2_TxMessage)

CONSTANT(0, vyrdaxInitTxRxApp, DaxHandle)
CONSTANT(0, vyrdaxPerformTxRxPairs, DaxHandle)
CONSTANT(0, vyrdaxPerformTxRxPairsEx, DaxHandle)

CONSTANT(1, vyrdaxClearApp, void)
CONSTANT(1, vyrdaxInitTxRxAppEx, void)
CONSTANT(1, vyrdaxSetPerformanceParameters, void)

CONSTANT(0, FlashDevice, void)
CONSTANT(0, daxBK_ClearKfpApp, void)
CONSTANT(0, daxBK_DownloadKfpApp, void)
CONSTANT(0, vyrdaxFindAllUSBDevices, void)
CONSTANT(0, vyrdaxFindFirstFreeDevice, void)
CONSTANT(0, vyrdaxFindRemoteDaxDevices, void)
CONSTANT(0, vyrdaxGetChannelLockStatus, void)
CONSTANT(0, vyrdaxLoadFirmwareToRam, void)
CONSTANT(0, vyrdaxLockChannels, void)
CONSTANT(0, vyrdaxOpenRemoteDaxDevice, void)
CONSTANT(0, vyrdaxScriptLoadReadBin, void)
CONSTANT(0, vyrdaxStartSockServer, void)
CONSTANT(0, vyrdaxStopSockServer, void)
CONSTANT(0, vyrdaxUnlockChannels, void)
CONSTANT(0, vyrdaxGetTalmoSettings, void)
CONSTANT(0, vyrdaxSetTalmoSettings, void)
CONSTANT(0, vyrdaxGetPelk3Settings, void)
CONSTANT(0, vyrdaxSetPelk3Settings, void)
CONSTANT(0, vyrdaxGetPelkRFSettings, void)
CONSTANT(0, vyrdaxSetPelkRFSettings, void)
CONSTANT(0, vyrdaxGetFennorSettings, void)
CONSTANT(0, vyrdaxSetFennorSettings, void)
CONSTANT(0, vyrdaxOrdinal185, void)
CONSTANT(0, vyrdaxOrdinal186, void)
CONSTANT(0, vyrdaxOrdinal187, void)
CONSTANT(0, vyrdaxOrdinal188, void)
CONSTANT(0, vyrdaxOrdinal199, void)
CONSTANT(0, vyrdaxOrdinal200, void)
CONSTANT(0, vyrdaxOrdinal201, void)
CONSTANT(0, vyrdaxOrdinal249, void)
