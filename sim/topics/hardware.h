// The rest of a simulated device's hardware and firmware services. Each holds what the host set, so that it
// reads back; tests may set the rest.
#pragma once

#include <vyrdax/ethernet.h>
#include <vyrdax/storage.h>

#include <array>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "sim/device.h"

namespace vyrdax::sim {

struct DhcpServer {
    Bytes addresses;  // the five of them, as sent
    uint32_t lease_seconds = 0;
};

struct Uart {
    uint32_t baud_rate = 115'200;
    Bytes received;  // what the UART has heard; it hears what it sends
};

struct GenericComponent {
    uint8_t command = 0;
    uint8_t status = 0;
    Bytes data;
};

class Hardware final : public Topic {
public:
    explicit Hardware(Device& device);

    // Second, minute, hour, weekday, day, month, and the year in full.
    std::array<uint8_t, 6> rtc{0, 0, 12, 1, 1, 1};
    uint16_t rtc_year = 2024;
    bool has_rtc;                                           // as the model has one
    std::map<std::pair<uint8_t, uint32_t>, Bytes> sectors;  // by kind and sector
    DaxDiskDetails disks{};
    std::optional<uint64_t> formatting;  // sectors remaining

    std::map<std::tuple<uint8_t, uint16_t, uint16_t>, uint16_t> phy_registers;  // by PHY, page, register
    DaxGptpStatus gptp{
        .grandmasterId = 0x0011'22FF'FE33'4455, .linkDelayNanoseconds = 250, .synchronised = 1};
    std::map<uint16_t, DhcpServer> dhcp_servers;
    std::map<uint8_t, DaxMacsecConfig> macsec;  // by the model's MACsec port
    bool doip_line = false;
    // By PHY. Each image flashed whole raises the version by one.
    std::map<uint8_t, uint32_t> phy_versions;
    std::map<uint8_t, Bytes> phy_images;
    // The radio module's firmware, on a ZebOttery alone.
    Bytes ottery_image;

    std::optional<std::pair<uint16_t, uint16_t>> sleep;  // delay and mode
    bool backup_power = false;
    bool voltage_monitor = false;
    uint32_t bus_millivolts = 12'600;
    std::array<uint32_t, 6> misc_io{};
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> leds;  // by LED and property
    std::map<uint8_t, Uart> uarts;
    std::map<uint8_t, Bytes> spi_keys;
    Bytes bit_smash;  // empty while disarmed
    Bytes a2b_chart;
    std::set<uint8_t> wbms_locked;
    std::map<uint8_t, size_t> wbms_resets;

    std::map<std::pair<uint8_t, uint8_t>, GenericComponent> components;
    std::deque<uint8_t> text_answers;
    std::deque<uint8_t> log_data;
    std::map<std::pair<uint16_t, uint16_t>, uint64_t> extended_values;
    std::vector<uint32_t> features{0x0000'0005};
    std::optional<uint32_t> active_serial_number;
    std::optional<uint8_t> safe_boot_mode;

private:
    void InstallStorage(Device& device);
    void InstallEthernet(Device& device);
    void InstallPeripherals(Device& device);
    void InstallUarts(Device& device);
    void InstallFirmwareServices(Device& device);
    void InstallImages(Device& device);

    Bytes staged_;  // the image being written
};

}  // namespace vyrdax::sim
