#include "transports/shell/remote_shell.h"

#include <algorithm>
#include <utility>

#include "platform/os/files.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kDivider = "hostAuthDivider";
constexpr std::string_view kLineEnds = "\0\n\r"sv;

// To the clients, these characters end a protocol name, a host name or a folder, and so choose another peer.
constexpr std::string_view kNotInUser = ",:/\\[]";
constexpr std::string_view kNotInHost = ",@/\\";

bool IsPlainName(std::string_view name, std::string_view forbidden) {
    return !name.starts_with('-') && name.find_first_of(forbidden) == name.npos;
}

// To pscp, "-x" is an option and "a:b" a file on the host a.
std::string LocalArgument(std::string_view path) {
    const std::string native = os::NativePath(path);
    return native.starts_with('-') || native.find(':') < native.find('/') ? "./" + native : native;
}

void AppendLines(std::string_view output, RemoteShellSession::Lines& lines) {
    for (size_t end = 0; (end = output.find_first_of(kLineEnds)) != output.npos;
         output.remove_prefix(end + 1)) {
        if (end != 0) lines.emplace_back(output.substr(0, end));
    }
}

bool RunWithRetries(const std::optional<CommandLine>& command, Milliseconds timeout, uint32_t attempts) {
    for (uint32_t attempt = 0; command && attempt < attempts; ++attempt) {
        if (RemoteShellSession::RunLocalCommand(*command, {}, nullptr, timeout)) return true;
    }
    return false;
}

}  // namespace

RemoteShellSession::RemoteShellSession(std::string user, std::string password, std::string host)
    : user_(std::move(user)), password_(std::move(password)), host_(std::move(host)) {}

bool RemoteShellSession::RunRemoteCommand(std::string_view command, Lines* lines,
                                          Milliseconds timeout) const {
    if (lines) lines->clear();
    // On lines of their own, so that the command may end in "&", ";" or a comment.
    const std::string script = "echo " + std::string(kDivider) + '\n' + std::string(command) + "\nexit";
    const auto client = ClientCommand({"plink"}, Login(), script);
    const bool succeeded = client && RunLocalCommand(*client, {}, lines, timeout);
    if (lines) StripBeforeDivider(*lines);
    return succeeded;
}

bool RemoteShellSession::DownloadWithRetries(std::string_view remote_path, std::string_view local_path,
                                             Milliseconds timeout, uint32_t attempts) const {
    return RunWithRetries(DownloadCommand(remote_path, local_path), timeout, attempts);
}

std::unique_ptr<cvyrProcess> RemoteShellSession::StartDownload(std::string_view remote_path,
                                                               std::string_view local_path) const {
    const auto client = DownloadCommand(remote_path, local_path);
    auto process = std::make_unique<cvyrProcess>();
    return client && process->Start(*client) ? std::move(process) : nullptr;
}

bool RemoteShellSession::UploadWithRetries(std::string_view local_path, std::string_view remote_path,
                                           Milliseconds timeout, uint32_t attempts, bool force_scp) const {
    Lines start = {"pscp"};
    if (force_scp) start.emplace_back("-scp");
    return RunWithRetries(
        ClientCommand(std::move(start), LocalArgument(local_path), RemoteArgument(remote_path)), timeout,
        attempts);
}

std::string RemoteShellSession::EscapeBrackets(std::string_view path) {
    return ReplaceAll(ReplaceAll(path, "[", "\\["), "]", "\\]");
}

void RemoteShellSession::StripBeforeDivider(Lines& lines) {
    const auto divider =
        std::ranges::find_if(lines, [](const std::string& line) { return line.find(kDivider) != line.npos; });
    lines.erase(lines.begin(), divider == lines.end() ? divider : divider + 1);
}

bool RemoteShellSession::RunLocalCommand(const CommandLine& command, std::string_view input, Lines* lines,
                                         Milliseconds timeout) {
    cvyrProcess process;
    std::string output;
    bool succeeded = false;
    try {
        succeeded = process.Run(command, timeout, output, input) == 0u;
    } catch (const cvyrException&) {
        process.Kill();
    }
    if (lines) AppendLines(output, *lines);
    return succeeded;
}

std::optional<CommandLine> RemoteShellSession::ClientCommand(Lines start, std::string first,
                                                             std::string second) const {
    if (host_.empty() || !IsPlainName(host_, kNotInHost) || !IsPlainName(user_, kNotInUser))
        return std::nullopt;
    // The clients read one line of the password file.
    if (password_.find_first_of(kLineEnds) != password_.npos) return std::nullopt;

    CommandLine command{.arguments = std::move(start), .working_folder = {}, .secret = password_};
    Lines& arguments = command.arguments;
    arguments.emplace_back("-batch");  // fail rather than ask about a host key
    if (!password_.empty()) {
        arguments.emplace_back("-pwfile");
        arguments.emplace_back(CommandLine::kSecretFile);
    }
    arguments.push_back(std::move(first));
    arguments.push_back(std::move(second));
    return command;
}

std::optional<CommandLine> RemoteShellSession::DownloadCommand(std::string_view remote_path,
                                                               std::string_view local_path) const {
    return ClientCommand({"pscp", "-p", "-q", "-r"}, RemoteArgument(EscapeBrackets(remote_path)),
                         LocalArgument(local_path));
}

// Without its brackets, an IPv6 address would end at its first colon.
std::string RemoteShellSession::Login() const {
    const bool needs_brackets = host_.find(':') != host_.npos && !host_.starts_with('[');
    return user_ + '@' + (needs_brackets ? '[' + host_ + ']' : host_);
}

// Under the SCP protocol the path is an argument of the device's scp.
std::string RemoteShellSession::RemoteArgument(std::string_view path) const {
    return Login().append(path.starts_with('-') ? ":./" : ":").append(path);
}

}  // namespace vyrdax
