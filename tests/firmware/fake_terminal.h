// A pseudo-terminal that stands in for standard input and standard error while it lives.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

#include "platform/os/file_descriptor.h"

namespace vyrdax::test {

class FakeTerminal {
public:
    FakeTerminal() {
        EXPECT_EQ(unlockpt(master_.Get()), 0);
        const os::FileDescriptor slave(open(ptsname(master_.Get()), O_RDWR | O_NOCTTY));
        dup2(slave.Get(), STDIN_FILENO);
        dup2(slave.Get(), STDERR_FILENO);
    }
    ~FakeTerminal() {
        dup2(input_.Get(), STDIN_FILENO);
        dup2(error_.Get(), STDERR_FILENO);
    }

    void Type(std::string_view text) { EXPECT_TRUE(master_.WriteAll(AsBytes(text))); }

    // All that was written since the last call.
    std::string TakeOutput() {
        EXPECT_EQ(write(STDERR_FILENO, "$", 1), 1);
        std::string output;
        std::array<uint8_t, 1> byte{};
        while (master_.ReadSome(byte) && byte[0] != '$') output += AsText(byte);
        return output;
    }

private:
    os::FileDescriptor master_{posix_openpt(O_RDWR | O_NOCTTY)};
    os::FileDescriptor input_{dup(STDIN_FILENO)};
    os::FileDescriptor error_{dup(STDERR_FILENO)};
};

}  // namespace vyrdax::test
