// Cuts one direction of the byte stream into frames, and finds the next frame again after damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "messages/wire/frame.h"
#include "platform/bytes.h"

namespace vyrdax {

// A frame without its framing. Short and long forms look alike here.
struct Frame {
    enum class Kind : uint8_t {
        Command,   // a command, or from a device an answer or a report
        Extended,  // the same of an extended command
        Message,   // bus traffic: hand `data` to DecodeMessage
    };

    Kind kind = Kind::Command;
    uint16_t code = 0;  // a Command or an ExtendedCommand, by kind
    ByteView data;

    bool Is(Command command) const { return kind == Kind::Command && code == static_cast<uint16_t>(command); }
    bool Is(ExtendedCommand command) const {
        return kind == Kind::Extended && code == static_cast<uint16_t>(command);
    }
};

// What had to be skipped.
struct StreamDamage {
    bool framing = false;   // bytes that belong to no frame
    bool checksum = false;  // a frame with a wrong checksum, as a cut one has
};

// Bytes go in through Feed, or without a copy through Room and Commit; frames come out of Next.
// A frame's data stays valid until more bytes go in.
class FrameSplitter {
public:
    static constexpr size_t kCapacity = 131071;

    explicit FrameSplitter(Direction direction);

    // Where to read to. Never empty once Next has given all its frames.
    MutableByteView Room();
    void Commit(size_t count);
    // Takes any amount.
    void Feed(ByteView bytes);

    std::optional<Frame> Next();

    // The bytes of a frame that is not complete yet.
    size_t Pending() const { return end_ - begin_; }
    // Gives that frame up as cut, so that Next looks for frames inside what it has swallowed.
    void AbandonPending();
    void Clear();

    // The damage met since the last call.
    StreamDamage TakeDamage();

private:
    Direction direction_;
    Bytes buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    StreamDamage damage_;
};

}  // namespace vyrdax
