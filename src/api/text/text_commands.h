// The text-command protocol. A request is "prefix.command argument" and a carriage return; a device that
// accepts it answers with the line "ok command value", leaving out the question mark of a query.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyrdax {

class TextAPIClient {
public:
    virtual ~TextAPIClient() = default;

    // Sends one line and receives one.
    virtual std::optional<std::string> Exchange(std::string_view line) = 0;
};

// The value, which may be empty; nothing unless the device accepted the command. The prefix and the argument
// may be empty too.
std::optional<std::string> TextCommandWithReply(TextAPIClient& client, std::string_view prefix,
                                                std::string_view command, std::string_view argument = {});

bool TextCommand(TextAPIClient& client, std::string_view prefix, std::string_view command,
                 std::string_view argument = {});
bool TextCommandWithNumber(TextAPIClient& client, std::string_view prefix, std::string_view command,
                           int32_t number);

}  // namespace vyrdax
