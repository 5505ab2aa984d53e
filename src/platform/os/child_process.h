// A child process with pipes to its standard streams. No shell is ever involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file_descriptor.h"

namespace vyrdax {

struct CommandLine {
    // The program, then its arguments. A name without a slash is looked up in PATH.
    std::vector<std::string> arguments;
    // Empty for the host's current folder.
    std::string working_folder;
    // Up to 4096 bytes that the child can read from kSecretFile, out of sight of other users.
    std::string secret;

    static constexpr std::string_view kSecretFile = "/dev/fd/3";
};

namespace os {

// The child has a session of its own and no terminal, and inherits no other descriptor of the host.
class ChildProcess {
public:
    // Null when the program cannot be started.
    static std::unique_ptr<ChildProcess> Spawn(const CommandLine& command);

    // A child that still runs goes on by itself; a later Spawn collects its remains.
    ~ChildProcess();

    uint32_t Id() const { return id_; }

    // Neither blocks. The output carries standard output and standard error.
    FileDescriptor& Input() { return input_; }
    const FileDescriptor& Output() const { return output_; }
    std::optional<size_t> OutputWaiting() const;

    bool HasEnded();
    // Once it has ended: its exit code, or 128 plus the signal that ended it. Nothing if the host has
    // collected the child itself.
    std::optional<uint32_t> ExitCode() const { return exit_code_; }
    // Kills the child and its process group, and waits for it to end.
    bool Kill();

private:
    ChildProcess(int id, FileDescriptor input, FileDescriptor output);

    int id_;
    FileDescriptor input_;
    FileDescriptor output_;
    bool ended_ = false;
    std::optional<uint32_t> exit_code_;
};

}  // namespace os
}  // namespace vyrdax
