// The far end of a terminal, played by the test itself.
#pragma once

#include <gtest/gtest.h>

#include "sim/usb/pty.h"
#include "tests/support/eventually.h"

namespace vyrdax::test {

// Bytes of every value, in an order that shows a piece lost or repeated.
inline Bytes Pattern(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = i + i / 251;
    return bytes;
}

// Calls `read`, which gives an optional count, until it has delivered `size` bytes.
template <typename Read>
Bytes Collect(size_t size, Read read) {
    Bytes bytes(size);
    size_t have = 0;
    EXPECT_TRUE(Eventually([&] {
        for (size_t count = 1; count != 0 && have < size; have += count) {
            count = read(MutableByteView(bytes).subspan(have)).value_or(0);
        }
        return have == size;
    }));
    return bytes;
}

class PtyPeer : public sim::Pty {
public:
    using Pty::Pty;

    void Send(ByteView bytes) { EXPECT_TRUE(DeviceEnd().WriteAll(bytes)); }
    Bytes Receive(size_t size) {
        return Collect(size, [&](MutableByteView room) { return DeviceEnd().ReadSome(room); });
    }
    void Unplug() { DeviceEnd().Reset(); }
};

}  // namespace vyrdax::test
