// A simulated device's script engine and its ISO 15765-2 service: what the host stores there reads back.
#pragma once

#include <vyrdax/iso15765.h>

#include <map>
#include <optional>
#include <vector>

#include "sim/device.h"

namespace vyrdax::sim {

class ScriptEngine final : public Topic {
public:
    explicit ScriptEngine(Device& device);

    // By location. A script runs only where one was loaded.
    std::map<uint32_t, Bytes> scripts;
    std::optional<uint32_t> running;
    std::map<uint16_t, uint16_t> function_blocks;  // 1 while running
    std::map<uint32_t, double> app_signals;
    std::map<uint16_t, Bytes> rx_filters;  // the filter and the mask as the host sent them
    bool usb_filter = false;

    uint32_t iso_networks = 0;
    bool iso_tx_script = false;
    std::map<uint16_t, DaxIso15765RxMessage> iso_rx_table;
    std::vector<Bytes> iso_transmitted;  // what the host gave, network id first
    std::map<uint16_t, Bytes> iso_rx_parameters;
    std::map<uint16_t, std::pair<uint32_t, uint32_t>> iso_status;  // transmit and receive words

private:
    void InstallScripts(Device& device);
    void InstallIso15765(Device& device);

    Bytes staged_;
};

}  // namespace vyrdax::sim
