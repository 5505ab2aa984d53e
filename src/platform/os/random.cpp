#include "platform/os/random.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace vyrdax::os {

bool FillRandom(MutableByteView bytes) {
    while (!bytes.empty()) {
        const ssize_t count = TEMP_FAILURE_RETRY(getrandom(bytes.data(), bytes.size(), 0));
        if (count <= 0) return false;
        bytes = bytes.subspan(count);
    }
    return true;
}

}  // namespace vyrdax::os
