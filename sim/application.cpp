#include "sim/application.h"

#include "messages/wire/message_frame.h"

namespace vyrdax::sim {

void Request::Reply(ByteView answer) const {
    from.Send(kind == Frame::Kind::Extended ? EncodeReply(ExtendedCommand{code}, answer)
                                            : EncodeReply(static_cast<Command>(code), answer));
}

void Request::Judge(CommandStatus status) const {
    from.Send(kind == Frame::Kind::Extended ? EncodeResult(ExtendedCommand{code}, status)
                                            : EncodeRefusal(static_cast<Command>(code), status));
}

Application::Handler Application::On(CommandCode command, Handler handler) {
    return std::exchange(handlers_[command], std::move(handler));
}

void Application::OnDetach(uint64_t link_id) {
    std::erase_if(streams_, [&](const auto& stream) { return stream.first.first == link_id; });
}

void Application::Receive(const Peer& from, ByteView bytes) {
    auto& slot = streams_[{from.link_id, from.channel}];
    if (!slot) slot = std::make_shared<FrameSplitter>(Direction::ToDevice);
    const auto stream = slot;

    stream->Feed(bytes);
    while (const auto frame = stream->Next()) {
        if (frame->kind == Frame::Kind::Message) {
            if (DecodeMessage(Direction::ToDevice, frame->data, transmitted_.emplace_back())) continue;
            transmitted_.pop_back();
            saw_damage_ = true;
            continue;
        }
        PassOnTransmitted(from.channel);
        Handle({from, frame->kind, frame->code, frame->data});
        if (!device_.RunsApplication(from.channel)) {
            const ByteView rest = bytes.last(std::min(stream->Pending(), bytes.size()));
            stream->Clear();
            return device_.Dispatch(from, rest);
        }
    }
    PassOnTransmitted(from.channel);
    const StreamDamage damage = stream->TakeDamage();
    saw_damage_ |= damage.framing || damage.checksum;
}

void Application::Handle(const Request& request) {
    const CommandCode command(request.kind, request.code);
    Seen& seen = seen_[command];
    ++seen.count;
    seen.data.assign(request.data.begin(), request.data.end());
    // A copy, because a handler may replace itself.
    if (const Handler handler = handlers_[command]) return handler(request);
    request.Judge(CommandStatus::Unsupported);
}

void Application::PassOnTransmitted(Channel channel) {
    if (on_transmit_ && !transmitted_.empty()) on_transmit_(channel, transmitted_);
    transmitted_.clear();
}

}  // namespace vyrdax::sim
