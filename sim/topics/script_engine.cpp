#include "sim/topics/script_engine.h"

#include <bit>

#include "sim/application.h"

namespace vyrdax::sim {
namespace {

constexpr size_t kStatusWords = 66;
constexpr uint32_t kAllFlowControl = 0xFFFFFFFF;
constexpr size_t kFilterPairSize = 40;

void Done(const Request& request, bool done = true) {
    request.Judge(done ? CommandStatus::Done : CommandStatus::Failed);
}

}  // namespace

ScriptEngine::ScriptEngine(Device& device) {
    InstallScripts(device);
    InstallIso15765(device);
}

void ScriptEngine::InstallScripts(Device& device) {
    const auto application = device.Get<Application>();
    application->On(ExtendedCommand::ScriptLoad, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto location = reader.U32Le();
        const auto total = reader.U32Le();
        const auto offset = reader.U32Le();
        if (!offset) return Done(request, false);
        if (*offset == 0) staged_.clear();
        if (*offset != staged_.size()) return Done(request, false);
        staged_.insert(staged_.end(), reader.Rest().begin(), reader.Rest().end());
        if (staged_.size() == *total) scripts[*location] = std::exchange(staged_, {});
        Done(request, staged_.size() <= *total);
    });
    application->On(ExtendedCommand::ScriptClear, [this](const Request& request) {
        const uint32_t location = ByteReader(request.data).U32Le().value_or(0);
        if (running == location) running.reset();
        Done(request, scripts.erase(location) != 0);
    });
    application->On(ExtendedCommand::ScriptStart, [this](const Request& request) {
        const uint32_t location = ByteReader(request.data).U32Le().value_or(0);
        if (scripts.contains(location)) running = location;
        Done(request, running == location);
    });
    application->On(ExtendedCommand::ScriptStop, [this](const Request& request) {
        running.reset();
        Done(request);
    });
    application->On(ExtendedCommand::ScriptStatus, [this](const Request& request) {
        ByteWriter words;
        words.U32Le(running.has_value()).U32Le(running.value_or(0));
        words.U32Le(static_cast<uint32_t>(scripts.size()));
        while (words.Size() < kStatusWords * 4) words.U32Le(0);
        request.Reply(words.View());
    });
    const auto set_block = [this](uint16_t state) {
        return [this, state](const Request& request) {
            const auto index = ByteReader(request.data).U16Le();
            if (!index || !running) return Done(request, false);
            function_blocks[*index] = state;
            Done(request);
        };
    };
    application->On(ExtendedCommand::FunctionBlockStart, set_block(1));
    application->On(ExtendedCommand::FunctionBlockStop, set_block(0));
    application->On(ExtendedCommand::FunctionBlockStatus, [this](const Request& request) {
        const uint16_t index = ByteReader(request.data).U16Le().value_or(0);
        request.Reply(ByteWriter().U16Le(function_blocks[index]).View());
    });
    application->On(ExtendedCommand::AppSignalRead, [this](const Request& request) {
        const auto index = ByteReader(request.data).U32Le();
        if (!index || !app_signals.contains(*index)) return Done(request, false);
        request.Reply(ByteWriter().U64Le(std::bit_cast<uint64_t>(app_signals[*index])).View());
    });
    application->On(ExtendedCommand::AppSignalWrite, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto index = reader.U32Le();
        const auto bits = reader.U64Le();
        if (!bits) return Done(request, false);
        app_signals[*index] = std::bit_cast<double>(*bits);
        Done(request);
    });
    application->On(ExtendedCommand::ScriptRxFilter, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto index = reader.U16Le();
        const auto set = reader.U8();
        if (!set) return Done(request, false);
        if (*set == 0) return Done(request, rx_filters.erase(*index) != 0);
        const auto pair = reader.Take(kFilterPairSize);
        if (!pair) return Done(request, false);
        rx_filters[*index] = Bytes(pair->begin(), pair->end());
        Done(request);
    });
    application->On(ExtendedCommand::ScriptUsbFilter, [this](const Request& request) {
        usb_filter = ByteReader(request.data).U8().value_or(0) != 0;
        Done(request);
    });
}

void ScriptEngine::InstallIso15765(Device& device) {
    const auto application = device.Get<Application>();
    application->On(ExtendedCommand::Iso15765Networks, [this](const Request& request) {
        const auto networks = ByteReader(request.data).U32Le();
        if (networks) iso_networks = *networks;
        Done(request, networks.has_value());
    });
    application->On(ExtendedCommand::Iso15765TxScript, [this](const Request& request) {
        const bool was_on = std::exchange(iso_tx_script, ByteReader(request.data).U8().value_or(0) != 0);
        request.Reply(ByteWriter().U8(was_on).View());
    });
    application->On(ExtendedCommand::Iso15765Transmit, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto network = reader.U16Le();
        reader.Skip(10);
        const auto length = reader.U32Le();
        if (!length || reader.Remaining() != *length || (iso_networks == 0)) return Done(request, false);
        iso_transmitted.emplace_back(request.data.begin(), request.data.end());
        iso_status[*network].first += 1;
        Done(request);
    });
    application->On(ExtendedCommand::Iso15765RxWrite, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto index = reader.U16Le();
        const auto definition = reader.Record<DaxIso15765RxMessage>();
        if (!definition) return Done(request, false);
        iso_rx_table[*index] = *definition;
        Done(request);
    });
    application->On(ExtendedCommand::Iso15765RxRead, [this](const Request& request) {
        const auto index = ByteReader(request.data).U32Le();
        if (!index || !iso_rx_table.contains(static_cast<uint16_t>(*index))) return Done(request, false);
        request.Reply(BytesOf(iso_rx_table[static_cast<uint16_t>(*index)]));
    });
    application->On(ExtendedCommand::Iso15765FlowControlClear, [this](const Request& request) {
        const uint32_t index = ByteReader(request.data).U32Le().value_or(0);
        if (index == kAllFlowControl) {
            iso_rx_table.clear();
            return Done(request);
        }
        Done(request, iso_rx_table.erase(static_cast<uint16_t>(index)) != 0);
    });
    application->On(ExtendedCommand::Iso15765RxParameters, [this](const Request& request) {
        ByteReader reader(request.data);
        const auto network = reader.U16Le();
        const auto enable = reader.U8();
        if (!enable) return Done(request, false);
        if (*enable == 0) {
            iso_rx_parameters.erase(*network);
            return Done(request);
        }
        iso_rx_parameters[*network] = Bytes(reader.Rest().begin(), reader.Rest().end());
        Done(request);
    });
    application->On(ExtendedCommand::Iso15765Status, [this](const Request& request) {
        ByteReader reader(request.data);
        const uint16_t network = reader.U16Le().value_or(0);
        const bool clear_transmit = reader.U8().value_or(0) != 0;
        const bool clear_receive = reader.U8().value_or(0) != 0;
        auto& [transmit, receive] = iso_status[network];
        request.Reply(ByteWriter().U32Le(transmit).U32Le(receive).View());
        if (clear_transmit) transmit = 0;
        if (clear_receive) receive = 0;
    });
}

}  // namespace vyrdax::sim
