// A device's normal personality: cuts each host's stream into frames and hands them to the handlers that
// the topics have registered. What has no handler is refused.
#pragma once

#include <vyrdax/message.h>

#include <functional>
#include <map>
#include <span>

#include "messages/wire/frame_splitter.h"
#include "sim/device.h"

namespace vyrdax::sim {

// A command on its way through a handler. To answer later, keep a copy; its data is gone by then.
struct Request {
    Peer from;
    Frame::Kind kind;
    uint16_t code;
    ByteView data;

    void Reply(ByteView answer = {}) const;
    // The answer that is only a verdict: a refusal, or the result of an extended command.
    void Judge(CommandStatus status) const;
};

// A Command or an ExtendedCommand.
struct CommandCode {
    CommandCode(Command command) : CommandCode(Frame::Kind::Command, static_cast<uint16_t>(command)) {}
    CommandCode(ExtendedCommand command)
        : CommandCode(Frame::Kind::Extended, static_cast<uint16_t>(command)) {}
    CommandCode(Frame::Kind frame_kind, uint16_t number) : kind(frame_kind), code(number) {}

    auto operator<=>(const CommandCode&) const = default;

    Frame::Kind kind;
    uint16_t code;
};

class Application final : public Topic, public Personality {
public:
    using Handler = std::function<void(const Request&)>;
    // Takes the records that arrived together. Their long payloads last only for the call.
    using TransmitHandler = std::function<void(Channel, std::span<DaxMessage>)>;

    explicit Application(Device& device) : device_(device) {}

    // Returns the handler that it replaces, so that a test can wrap that or put it back.
    Handler On(CommandCode command, Handler handler);
    void OnTransmit(TransmitHandler handler) { on_transmit_ = std::move(handler); }
    // The command is counted but not answered.
    void Ignore(CommandCode command) {
        On(command, [](const Request&) {});
    }

    // How often the command has come, handled or not, and with which data last.
    size_t Count(CommandCode command) { return seen_[command].count; }
    Bytes LastData(CommandCode command) { return seen_[command].data; }
    // Whether a host has ever sent bytes that form no frame.
    bool SawDamage() const { return saw_damage_; }

    void Receive(const Peer& from, ByteView bytes) override;
    void OnRestart() override { streams_.clear(); }
    void OnDetach(uint64_t link_id) override;

private:
    struct Seen {
        size_t count = 0;
        Bytes data;
    };

    void Handle(const Request& request);
    void PassOnTransmitted(Channel channel);

    Device& device_;
    std::map<CommandCode, Handler> handlers_;
    TransmitHandler on_transmit_;
    // By link and channel. Shared, because a handler may restart the device under its own frame.
    std::map<std::pair<uint64_t, Channel>, std::shared_ptr<FrameSplitter>> streams_;
    std::vector<DaxMessage> transmitted_;
    std::map<CommandCode, Seen> seen_;
    bool saw_damage_ = false;
};

}  // namespace vyrdax::sim
