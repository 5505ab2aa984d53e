// A node on a CAN network of other devices, as the node types 11 and 12 are: it answers the query for
// nodes, its services, the unlock into its bootloader, the block transfer of its script and, in its
// bootloader, the Mendo chip protocol. It speaks ISO 15765-2 with a stack of its own.
//
// The node is a Device of its own model, offered on no link, so its chip keeps its firmware in the topics
// Flash and Versions. Frames reach it through the bus and are handled on its own thread.
#pragma once

#include <memory>
#include <optional>

#include "messages/handshake/xtea.h"
#include "sim/bootloader/mendo_chip.h"
#include "sim/bus.h"

namespace vyrdax::sim {

// What the node does wrong, for a test.
enum class NodeFault {
    None,
    Silent,         // hears nothing and says nothing
    NoFlowControl,  // ignores first frames
    NoBlockReply,   // takes blocks without a word
    RejectBlocks,   // answers 7F to every block
    NoUnlock,       // does not answer the unlock's first request
    RefuseUnlock,   // answers the unlock's first request with a refusal
};

class CanNode final : public Topic {
public:
    // Requests to a node carry this bit; its answers do not.
    static constexpr uint32_t kRequestBit = 0x10000000;
    static constexpr uint32_t kScriptAddress = 0x1000000;

    explicit CanNode(Device& device);

    // On `network` of the bus, with `can_id`. Until then it is on no network.
    void Join(NetworkId network, uint32_t can_id);
    ChipId Chip() const { return chip_->Id(); }

    // State, as the host changes it.
    bool in_bootloader = false;
    bool script_running = false;
    // An announce that leaves the type out.
    bool hides_type = false;
    std::optional<uint32_t> reported_serial;  // the device's serial number when nothing
    uint32_t parameter0 = 0;
    Bytes settings;
    // From the script address on, as far as blocks were written.
    Bytes script_memory;
    size_t blocks_written = 0;
    size_t unlocks = 0;
    NodeFault fault = NodeFault::None;
    // Leaves the query for nodes to the test, which has the node answer it with Announce, as late as it
    // likes.
    bool announces_when_told = false;

    // Answers the query for nodes.
    void Announce();

private:
    struct Reception {
        Bytes data;
        size_t length = 0;
        uint8_t next = 0;
        bool active = false;
    };

    void Hear(const BusFrames& frames);
    void TakeFrame(ByteView bytes);
    void TakeFlowControl(ByteView bytes);
    void Serve(ByteView message);
    void ServeValue(uint8_t what);
    void ServeUnlock(ByteView answer);
    void ServeBlock(ByteView message);
    void ServeMendo(ByteView payload);

    void SendMessage(ByteView message);
    void SendFrames(const std::vector<Bytes>& frames);

    Device& device_;
    std::unique_ptr<MendoChip> chip_;
    NetworkId network_ = 0;
    uint32_t can_id_ = 0;
    Reception reception_;
    Bytes pending_;  // the rest of a long answer, until the host's flow control
    std::array<uint8_t, 2> challenge_{};
    std::optional<Bus::Tap> tap_;
};

// The unlock key of the options; the first node makes one when there is none.
XteaKey NodeUnlockKey();

}  // namespace vyrdax::sim
