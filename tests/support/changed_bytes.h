// What an edit did to a block of bytes.
#pragma once

#include <map>

#include "platform/bytes.h"

namespace vyrdax::test {

// From an offset to the new value there.
using Changes = std::map<size_t, int>;

// A byte that only one of the two has counts as -1.
inline Changes ChangedBytes(ByteView before, ByteView after) {
    Changes changes;
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (i >= before.size() || i >= after.size()) {
            changes[i] = -1;
        } else if (before[i] != after[i]) {
            changes[i] = after[i];
        }
    }
    return changes;
}

}  // namespace vyrdax::test
