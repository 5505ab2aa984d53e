#include "sim/topics/topics.h"

#include "sim/bootloader/image_transfer.h"
#include "sim/bootloader/mendo_mode.h"
#include "sim/bootloader/zeb_mode.h"
#include "sim/bootloader/zeb_peripheral.h"
#include "sim/quarrin/fpga.h"
#include "sim/quarrin/zolv_boards.h"
#include "sim/topics/device_clock.h"
#include "sim/topics/hardware.h"
#include "sim/topics/identity.h"
#include "sim/topics/script_engine.h"
#include "sim/topics/settings_store.h"
#include "sim/topics/status.h"
#include "sim/topics/traffic.h"
#include "sim/topics/versions.h"

namespace vyrdax::sim {

void InstallTopics(Device& device) {
    device.Get<DeviceClock>();
    device.Get<Hardware>();
    device.Get<Identity>();
    device.Get<MendoMode>();
    device.Get<ScriptEngine>();
    device.Get<SettingsStore>();
    device.Get<Status>();
    device.Get<Traffic>();
    device.Get<Versions>();
    device.Get<ZebMode>();
    device.Get<ZebPeripheral>();
    device.Get<ImageTransfer>();  // after the topic whose restart command it shares
    if (device.Port().GetModel().bootloader.kind == BootloaderKind::Quarrin) {
        device.Get<Fpga>();
        device.Get<ZolvBoards>();
    }
}

}  // namespace vyrdax::sim
