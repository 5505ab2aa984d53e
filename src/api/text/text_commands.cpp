#include "api/text/text_commands.h"

#include <algorithm>

namespace vyrdax {

std::optional<std::string> TextCommandWithReply(TextAPIClient& client, std::string_view prefix,
                                                std::string_view command, std::string_view argument) {
    std::string line(prefix);
    if (!prefix.empty()) line += '.';
    line += command;
    if (!argument.empty()) line.append(" ").append(argument);

    auto reply = client.Exchange(line + '\r');
    if (!reply || !reply->starts_with("ok")) return std::nullopt;
    if (reply->ends_with('\n')) reply->pop_back();
    if (reply->ends_with('\r')) reply->pop_back();

    if (command.ends_with('?')) command.remove_suffix(1);
    const size_t echo_size = std::string_view("ok ").size() + command.size() + 1;
    return reply->substr(std::min(echo_size, reply->size()));
}

bool TextCommand(TextAPIClient& client, std::string_view prefix, std::string_view command,
                 std::string_view argument) {
    return TextCommandWithReply(client, prefix, command, argument).has_value();
}

bool TextCommandWithNumber(TextAPIClient& client, std::string_view prefix, std::string_view command,
                           int32_t number) {
    return TextCommand(client, prefix, command, std::to_string(number));
}

}  // namespace vyrdax
