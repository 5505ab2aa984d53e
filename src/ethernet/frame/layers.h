// Finds the way through one Ethernet frame: tags, network header, transport header, payload.
// A frame starts at its destination MAC. Nothing here allocates, and every result lies within the frame.
#pragma once

#include <optional>

#include "ethernet/frame/headers.h"

namespace vyrdax {

// Whether a frame's last four bytes are its check sequence.
enum class Fcs : bool { Absent, Present };

enum class Layer { Payload = 0, Transport = 1, Network = 2, Frame = 3 };

struct EtherTypeAt {
    static constexpr size_t kNowhere = 0xFFFF;  // the tags run to the end of the frame

    uint16_t type = 0;
    size_t offset = kEtherTypeOffset;
};

// The first identifier that is not a tag. Unlike the locators below, this takes a service tag as the
// start of a double tag without looking at the second half.
EtherTypeAt GetEtherType(ByteView frame);
// The identifier right behind the addresses, tag or not.
uint16_t GetEtherTypeField(ByteView frame);
// 4 for a VLAN tag, 8 for a double tag, else 0.
size_t GetVlanTagBytes(ByteView frame);
// The size of the redundancy tags that follow the VLAN tags.
size_t GetRTagBytes(ByteView frame);
// The six bytes of the frame's n-th redundancy tag.
std::optional<ByteView> FindRTag(ByteView frame, size_t index);

// From the header to the end of the frame.
std::optional<ByteView> FindIPv4Header(ByteView frame);
std::optional<ByteView> FindIPv6Header(ByteView frame);

// Nothing when the frame is too short for a header on the way. A network layer other than IP stands for
// all the layers above it.
std::optional<ByteView> GetLayerData(ByteView frame, Layer layer, Fcs fcs = Fcs::Absent);
// The application's bytes of an IPv4 frame, the network layer of any other, or else the whole frame.
ByteView GetFramePayload(ByteView frame, Fcs fcs = Fcs::Absent);
// The frame's length less its payload's; 0 for a frame without an EtherType.
size_t GetFrameHeaderBytes(ByteView frame);

bool MatchesPortList(int32_t port, int32_t other_port);

constexpr bool IsUpperHalf16(int32_t value) {
    return value >= 0x8000 && value <= 0xFFFF;
}

}  // namespace vyrdax
