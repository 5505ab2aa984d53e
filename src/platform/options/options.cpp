#include "platform/options/options.h"

#include "platform/log/api_log.h"
#include "platform/log/text_log.h"
#include "platform/options/settings_ini.h"
#include "platform/text/number_text.h"
#include "platform/text/strings.h"

namespace vyrdax {

std::optional<std::string> ReadOptionValue(std::string_view key) {
    return IniReadValue(kOptionSection, key);
}

bool WriteOptionValue(std::string_view key, std::string_view value) {
    return IniWriteString(kOptionSection, key, value);
}

int32_t ReadIntOption(std::string_view key, int32_t if_absent) {
    const auto text = ReadOptionValue(key);
    return text ? StringToInt(*text) : if_absent;
}

bool ReadBoolOption(std::string_view key, bool if_absent) {
    const auto text = ReadOptionValue(key);
    return text ? ParseBool(*text) : if_absent;
}

std::optional<Bytes> ReadSecretOption(std::string_view key, size_t size) {
    const auto text = ReadOptionValue(key);
    if (text) {
        HexStatus status{};
        Bytes secret = HexToBytes(*text, status);
        if (status == HexStatus::Ok && secret.size() == size) return secret;
    }
    const std::string problem =
        "The option " + std::string(key) +
        (text ? " is not " + std::to_string(2 * size) + " hexadecimal digits" : " is not set");
    LogMessage(LogLevel::Error, "Options", problem);
    ApiLog("ReadSecretOption()", LogKind::Message, problem);
    return std::nullopt;
}

bool WriteSecretOption(std::string_view key, ByteView secret) {
    return WriteOptionValue(key, BytesToHex(secret));
}

}  // namespace vyrdax
