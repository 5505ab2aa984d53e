#include "sim/topics/hardware.h"

#include <algorithm>
#include <bit>
#include <string>

#include "sim/application.h"

namespace vyrdax::sim {
namespace {

constexpr uint16_t kFormatRunning = 1;
constexpr uint64_t kSectorsFormattedEachAsk = 1000;
constexpr size_t kDhcpAddressBytes = 20;
constexpr uint32_t kFirstPhyVersion = 0x0100;

void Done(const Request& request, bool done = true) {
    request.Judge(done ? CommandStatus::Done : CommandStatus::Failed);
}

// Takes up to the asked number of bytes from the front.
Bytes TakeFront(std::deque<uint8_t>& bytes, ByteView request) {
    const size_t count = std::min<size_t>(ByteReader(request).U32Le().value_or(0), bytes.size());
    Bytes taken(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(count));
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(count));
    return taken;
}

}  // namespace

Hardware::Hardware(Device& device) : has_rtc(device.Port().SupportsRtc()) {
    disks.diskCount = 2;
    disks.disks[0] = {.sectorCount = 1 << 20, .sectorSize = DAX_SECTOR_SIZE, .flags = DAX_DISK_PRESENT};
    disks.disks[1] = disks.disks[0];
    InstallStorage(device);
    InstallEthernet(device);
    InstallPeripherals(device);
    InstallUarts(device);
    InstallFirmwareServices(device);
    InstallImages(device);
}

void Hardware::InstallStorage(Device& device) {
    const auto application = device.Get<Application>();
    application->On(ExtendedCommand::RtcRead, [this](const Request& request) {
        if (!has_rtc) return request.Judge(CommandStatus::Unsupported);
        request.Reply(ByteWriter().Append(rtc).U16Le(rtc_year).View());
    });
    application->On(ExtendedCommand::RtcWrite, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto fields = reader.Take(rtc.size());
        const auto year = reader.U16Le();
        if (!has_rtc || !year) return Done(request, false);
        std::ranges::copy(*fields, rtc.begin());
        rtc_year = *year;
        Done(request);
    });
    application->On(ExtendedCommand::SectorRead, [this](const Request& request) {
        ByteReader reader(request.data);
        const uint8_t kind = reader.U8().value_or(0);
        const uint32_t sector = reader.U32Le().value_or(0);
        const uint32_t length = reader.U32Le().value_or(0);
        Bytes bytes = sectors[{kind, sector}];
        bytes.resize(length);
        request.Reply(bytes);
    });
    application->On(ExtendedCommand::SectorWrite, [this](const Request& request) {
        ByteReader reader(request.data);
        const uint8_t kind = reader.U8().value_or(0);
        const uint32_t sector = reader.U32Le().value_or(0);
        const auto words = reader.U32Le();
        const auto bytes = reader.Take(size_t{words.value_or(0)} * 2);
        if (!bytes) return Done(request, false);
        sectors[{kind, sector}] = Bytes(bytes->begin(), bytes->end());
        Done(request);
    });
    application->On(ExtendedCommand::DiskDetails, [this](const Request& request) {
        request.Reply(ByteWriter().U32Le(0).Append(BytesOf(disks)).View());
    });
    application->On(ExtendedCommand::DiskFormat, [this](const Request& request) {
        const auto format = ByteReader(request.data).Record<DaxDiskFormat>();
        if (!format || formatting) return Done(request, false);
        disks.layout = format->layout;
        formatting = 0;
        for (uint32_t disk = 0; disk < disks.diskCount; ++disk) {
            if (format->disks & (1u << disk)) *formatting += disks.disks[disk].sectorCount;
        }
        Done(request);
    });
    application->On(ExtendedCommand::DiskFormatProgress, [this](const Request& request) {
        const uint64_t remaining = formatting.value_or(0);
        request.Reply(ByteWriter().U32Le(0).U64Le(remaining).U16Le(formatting ? kFormatRunning : 0).View());
        if (!formatting) return;
        if (remaining <= kSectorsFormattedEachAsk) {
            formatting.reset();
            for (DaxDiskInfo& disk : disks.disks)
                disk.flags |= disk.flags & DAX_DISK_PRESENT ? DAX_DISK_FORMATTED : 0;
        } else {
            *formatting -= kSectorsFormattedEachAsk;
        }
    });
    application->On(ExtendedCommand::DiskFormatCancel, [this](const Request& request) {
        Done(request, std::exchange(formatting, std::nullopt).has_value());
    });
    application->On(ExtendedCommand::DiskRange,
                    [](const Request& request) { Done(request, request.data.size() == 20); });
}

void Hardware::InstallEthernet(Device& device) {
    const auto application = device.Get<Application>();
    application->On(ExtendedCommand::PhyAccess, [this](const Request& request) {
        ByteReader reader(request.data);
        const uint16_t count = reader.U16Le().value_or(0);
        ByteWriter answer;
        for (uint16_t i = 0; i < count; ++i) {
            auto access = reader.Record<DaxPhyAccess>();
            if (!access) return Done(request, false);
            uint16_t& value = phy_registers[{access->phyAddress, access->page, access->registerAddress}];
            if (access->write) value = access->value;
            access->value = value;
            answer.Append(BytesOf(*access));
        }
        request.Reply(answer.View());
    });
    application->On(ExtendedCommand::GptpStatus,
                    [this](const Request& request) { request.Reply(BytesOf(gptp)); });
    application->On(ExtendedCommand::StartDhcpServer, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto network = reader.U16Le();
        const auto addresses = reader.Take(kDhcpAddressBytes);
        const auto replace = reader.U8();
        const auto lease = reader.U32Le();
        if (!lease || (dhcp_servers.contains(*network) && *replace == 0)) return Done(request, false);
        dhcp_servers[*network] = {Bytes(addresses->begin(), addresses->end()), *lease};
        Done(request);
    });
    application->On(ExtendedCommand::StopDhcpServer, [this](const Request& request) {
        Done(request, dhcp_servers.erase(ByteReader(request.data).U16Le().value_or(0)) != 0);
    });
    application->On(ExtendedCommand::MacsecConfig, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto port = reader.U8();
        const auto config = reader.Record<DaxMacsecConfig>();
        if (!config) return Done(request, false);
        macsec[*port] = *config;
        Done(request);
    });
    application->On(ExtendedCommand::DoipLine, [this](const Request& request) {
        doip_line = ByteReader(request.data).U8().value_or(0) != 0;
        Done(request);
    });
}

void Hardware::InstallPeripherals(Device& device) {
    const auto application = device.Get<Application>();
    application->On(ExtendedCommand::Sleep, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto delay = reader.U16Le();
        const auto mode = reader.U16Le();
        if (!mode) return Done(request, false);
        sleep = {*delay, *mode};
        Done(request);
    });
    application->On(ExtendedCommand::BackupPower, [this](const Request& request) {
        backup_power = ByteReader(request.data).U8().value_or(0) != 0;
        Done(request);
    });
    application->On(ExtendedCommand::BusVoltageMonitor, [this](const Request& request) {
        voltage_monitor = ByteReader(request.data).U8().value_or(0) != 0;
        Done(request);
    });
    application->On(ExtendedCommand::BusVoltage, [this](const Request& request) {
        if (!voltage_monitor) return Done(request, false);
        request.Reply(ByteWriter().U32Le(bus_millivolts).View());
    });
    application->On(ExtendedCommand::MiscIo, [this](const Request& request) {
        ByteReader reader(request.data);
        std::array<uint32_t, 6> words{};
        for (uint32_t& word : words) word = reader.U32Le().value_or(0);
        if (!reader.Ok()) return Done(request, false);
        for (size_t i = 1; i < words.size(); ++i)
            misc_io[i] = (misc_io[i] & ~words[0]) | (words[i] & words[0]);
        misc_io[0] |= words[0];
        Done(request);
    });
    application->On(ExtendedCommand::Led, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto led = reader.U32Le();
        const auto property = reader.U32Le();
        const auto value = reader.U32Le();
        if (!value) return Done(request, false);
        leds[{*led, *property}] = *value;
        Done(request);
    });
    application->On(ExtendedCommand::SpiKeySet, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto port = reader.U8();
        const auto key = reader.Take(16);
        if (!key) return Done(request, false);
        spi_keys[*port] = Bytes(key->begin(), key->end());
        Done(request);
    });
    application->On(ExtendedCommand::SpiKeyCheck, [this](const Request& request) {
        request.Reply(ByteWriter().U8(spi_keys.contains(ByteReader(request.data).U8().value_or(0))).View());
    });
    application->On(ExtendedCommand::SpiKeyClear, [this](const Request& request) {
        spi_keys.erase(ByteReader(request.data).U8().value_or(0));
        Done(request);
    });
    application->On(ExtendedCommand::BitSmash, [this](const Request& request) {
        if (request.data.empty()) return Done(request, !std::exchange(bit_smash, {}).empty());
        if (request.data.size() != 18) return Done(request, false);
        bit_smash.assign(request.data.begin(), request.data.end());
        request.Reply(ByteWriter().U32Le(0).View());
    });
    application->On(ExtendedCommand::A2bChartSize, [this](const Request& request) {
        request.Reply(ByteWriter().U64Le(a2b_chart.size()).View());
    });
    application->On(ExtendedCommand::A2bChartRead, [this](const Request& request) {
        ByteReader reader(request.data);
        const size_t offset = reader.U32Le().value_or(0);
        const size_t length = reader.U32Le().value_or(0);
        if (offset + length > a2b_chart.size()) return Done(request, false);
        request.Reply(ByteView(a2b_chart).subspan(offset, length));
    });
    application->On(ExtendedCommand::WbmsLock, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto manager = reader.U8();
        const auto lock = reader.U8();
        if (!lock) return Done(request, false);
        if (*lock != 0)
            wbms_locked.insert(*manager);
        else
            wbms_locked.erase(*manager);
        Done(request);
    });
    application->On(ExtendedCommand::WbmsReset, [this](const Request& request) {
        ++wbms_resets[ByteReader(request.data).U8().value_or(0)];
        Done(request);
    });
}

void Hardware::InstallUarts(Device& device) {
    const auto application = device.Get<Application>();
    application->On(ExtendedCommand::UartWrite, [this](const Request& request) {
        ByteReader reader(request.data);
        Uart& uart = uarts[reader.U8().value_or(0)];
        uart.received.insert(uart.received.end(), reader.Rest().begin(), reader.Rest().end());
        request.Reply(ByteWriter().U32Le(static_cast<uint32_t>(reader.Remaining())).U8(0).View());
    });
    application->On(ExtendedCommand::UartRead, [this](const Request& request) {
        ByteReader reader(request.data);
        Uart& uart = uarts[reader.U8().value_or(0)];
        const size_t count = std::min<size_t>(reader.U32Le().value_or(0), uart.received.size());
        request.Reply(ByteView(uart.received).first(count));
        uart.received.erase(uart.received.begin(), uart.received.begin() + static_cast<ptrdiff_t>(count));
    });
    application->On(ExtendedCommand::UartBaudRate, [this](const Request& request) {
        request.Reply(ByteWriter().U32Le(uarts[ByteReader(request.data).U8().value_or(0)].baud_rate).View());
    });
    application->On(ExtendedCommand::UartSetBaudRate, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto port = reader.U8();
        const auto baud_rate = reader.U32Le();
        if (!baud_rate || *baud_rate == 0) return Done(request, false);
        uarts[*port].baud_rate = *baud_rate;
        Done(request);
    });
}

void Hardware::InstallFirmwareServices(Device& device) {
    const auto application = device.Get<Application>();
    application->On(ExtendedCommand::GenericSend, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto api = reader.U8();
        const auto instance = reader.U8();
        const auto command = reader.U8();
        if (!command) return Done(request, false);
        components[{*api, *instance}] = {*command, 0, Bytes(reader.Rest().begin(), reader.Rest().end())};
        request.Reply(ByteWriter().U8(0).View());
    });
    const auto component = [this](const Request& request) -> GenericComponent* {
        ByteReader reader(request.data);
        const uint8_t api = reader.U8().value_or(0);
        const auto found = components.find({api, reader.U8().value_or(0)});
        return found != components.end() ? &found->second : nullptr;
    };
    application->On(ExtendedCommand::GenericRead, [component](const Request& request) {
        const GenericComponent* target = component(request);
        if (!target) return Done(request, false);
        request.Reply(ByteWriter().U8(target->command).Append(target->data).View());
    });
    application->On(ExtendedCommand::GenericStatus, [component](const Request& request) {
        const GenericComponent* target = component(request);
        if (!target) return Done(request, false);
        request.Reply(ByteWriter().U8(target->command).U8(target->status).U8(1).View());
    });
    application->On(ExtendedCommand::TextSend, [this](const Request& request) {
        const std::string answer = "OK " + std::string(AsText(request.data)) + "\n";
        text_answers.insert(text_answers.end(), answer.begin(), answer.end());
        Done(request);
    });
    application->On(ExtendedCommand::TextRead,
                    [this](const Request& request) { request.Reply(TakeFront(text_answers, request.data)); });
    application->On(ExtendedCommand::LogRead,
                    [this](const Request& request) { request.Reply(TakeFront(log_data, request.data)); });
    application->On(ExtendedCommand::ExtendedValueWrite, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto kind = reader.U16Le();
        const auto index = reader.U16Le();
        const auto bits = reader.U64Le();
        if (!bits) return Done(request, false);
        extended_values[{*kind, *index}] = static_cast<uint64_t>(std::bit_cast<double>(*bits));
        Done(request);
    });
    application->On(ExtendedCommand::ExtendedValueRead, [this](const Request& request) {
        ByteReader reader(request.data);
        const uint16_t kind = reader.U16Le().value_or(0);
        const auto found = extended_values.find({kind, reader.U16Le().value_or(0)});
        if (found == extended_values.end()) return Done(request, false);
        request.Reply(ByteWriter().U64Le(found->second).View());
    });
    application->On(ExtendedCommand::FeatureList, [this](const Request& request) {
        ByteWriter words;
        for (const uint32_t word : features) words.U32Le(word);
        request.Reply(words.View());
    });
    application->On(ExtendedCommand::SetActiveSerialNumber, [this](const Request& request) {
        active_serial_number = ByteReader(request.data).U32Le();
        Done(request, active_serial_number.has_value());
    });
    application->On(ExtendedCommand::Restart, [this](const Request& request) {
        if (request.data.size() != 1) return Done(request, false);
        safe_boot_mode = request.data[0];
        Done(request);
    });
}

void Hardware::InstallImages(Device& device) {
    const auto application = device.Get<Application>();
    const size_t phy_count = device.Port().GetPhyCount();
    // A piece of an image: total size, offset and bytes. The image is whole when the last piece has come.
    const auto take_piece = [this](ByteReader& reader) -> std::optional<bool> {
        const auto total = reader.U32Le();
        const auto offset = reader.U32Le();
        if (!offset) return std::nullopt;
        if (*offset == 0) staged_.clear();
        if (*offset != staged_.size()) return std::nullopt;
        staged_.insert(staged_.end(), reader.Rest().begin(), reader.Rest().end());
        if (staged_.size() > *total) return std::nullopt;
        return staged_.size() == *total;
    };
    application->On(ExtendedCommand::PhyVersion, [this, phy_count](const Request& request) {
        const uint8_t phy = ByteReader(request.data).U8().value_or(0xFF);
        if (phy >= phy_count) return Done(request, false);
        request.Reply(
            ByteWriter().U32Le(phy_versions.try_emplace(phy, kFirstPhyVersion).first->second).View());
    });
    application->On(ExtendedCommand::PhyFlash, [this, phy_count, take_piece](const Request& request) {
        ByteReader reader(request.data);
        const uint8_t phy = reader.U8().value_or(0xFF);
        const auto whole = take_piece(reader);
        if (phy >= phy_count || !whole) return Done(request, false);
        if (*whole) {
            phy_images[phy] = std::exchange(staged_, {});
            phy_versions.try_emplace(phy, kFirstPhyVersion).first->second += 1;
        }
        Done(request);
    });
    const bool has_radio = device.Type() == DeviceType::ZebOttery;
    application->On(ExtendedCommand::OtteryRead, [this, has_radio](const Request& request) {
        ByteReader reader(request.data);
        const size_t offset = reader.U32Le().value_or(0);
        const size_t length = reader.U32Le().value_or(0);
        if (!has_radio || offset > ottery_image.size()) return Done(request, false);
        request.Reply(ByteView(ottery_image).subspan(offset, std::min(length, ottery_image.size() - offset)));
    });
    application->On(ExtendedCommand::OtteryWrite, [this, has_radio, take_piece](const Request& request) {
        ByteReader reader(request.data);
        const auto whole = has_radio ? take_piece(reader) : std::nullopt;
        if (!whole) return Done(request, false);
        if (*whole) ottery_image = std::exchange(staged_, {});
        Done(request);
    });
}

}  // namespace vyrdax::sim
