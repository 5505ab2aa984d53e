// Joins the pieces in which a device passes on an Ethernet frame that it has observed.
#pragma once

#include "transports/ethernet/frames/pending_groups.h"

namespace vyrdax {

struct JoinedFrame {
    Bytes bytes;  // with the check bytes
    bool too_short = false;
    bool checksum_wrong = false;
};

class LongFrameJoiner {
public:
    static bool IsPiece(ByteView frame);

    // The frame that this piece completes.
    std::optional<JoinedFrame> Add(ByteView piece);

private:
    PieceGroups groups_;
    bool plain_headers_ = false;  // for good, once a piece has come without a known tag
};

}  // namespace vyrdax
