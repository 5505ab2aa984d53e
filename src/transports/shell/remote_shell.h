// Runs commands on, and copies files to and from, a device with a secure-shell login.
//
// The work is done by the clients plink and pscp (0.77 or later), which are looked up in PATH. They refuse a
// device whose host key is not in their own cache; this class never vouches for one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/process.h"

namespace vyrdax {

// Everything fails for a user or host name that a client could take for something else.
class RemoteShellSession {
public:
    using Lines = std::vector<std::string>;

    // Without a password, the clients log in by their own means.
    RemoteShellSession(std::string user, std::string password, std::string host);

    // Hands `command` to the device's shell as it stands. True when it ended in time and with status 0.
    // `lines`, which may be null, is replaced with its output.
    bool RunRemoteCommand(std::string_view command, Lines* lines, Milliseconds timeout) const;

    // Downloads take folders too. The time-out is that of each attempt.
    bool DownloadWithRetries(std::string_view remote_path, std::string_view local_path, Milliseconds timeout,
                             uint32_t attempts) const;
    // Null when the client cannot be started.
    std::unique_ptr<cvyrProcess> StartDownload(std::string_view remote_path,
                                               std::string_view local_path) const;
    bool UploadWithRetries(std::string_view local_path, std::string_view remote_path, Milliseconds timeout,
                           uint32_t attempts, bool force_scp) const;

    static std::string EscapeBrackets(std::string_view path);
    // Removes the client's own messages and the device's banner; all lines, if the command never began.
    static void StripBeforeDivider(Lines& lines);
    // True only when the program ended by itself and with code 0. Appends its non-empty lines to `lines`,
    // which may be null; an unfinished last line is dropped.
    static bool RunLocalCommand(const CommandLine& command, std::string_view input, Lines* lines,
                                Milliseconds timeout);

private:
    // `start` is the client and its options.
    std::optional<CommandLine> ClientCommand(Lines start, std::string first, std::string second) const;
    std::optional<CommandLine> DownloadCommand(std::string_view remote_path,
                                               std::string_view local_path) const;
    std::string Login() const;
    std::string RemoteArgument(std::string_view path) const;

    std::string user_;
    std::string password_;
    std::string host_;
};

}  // namespace vyrdax
