#include "firmware/display/notices.h"

#include <string>

#include "platform/log/text_log.h"
#include "platform/os/system.h"
#include "platform/os/terminal.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

// True when a user can have seen it.
bool Present(std::string_view title, std::string_view text, std::string_view ending) {
    if (!os::StandardErrorIsTerminal()) {
        LogMessage(LogLevel::Warning, title, text);
        return false;
    }
    // A progress bar may stand on the current line; its next redraw brings it back.
    os::WriteStandardError(std::string("\r\x1b[K").append(title).append(": ").append(text).append(ending));
    return true;
}

}  // namespace

void ShowNotice(std::string_view title, std::string_view text) {
    Present(title, text, "\n");
}

void ShowNoticeAndWait(std::string_view title, std::string_view text) {
    if (Present(title, text, " [Enter] ")) os::ReadTerminalLine();
}

bool AskYesNo(std::string_view title, std::string_view text) {
    if (!Present(title, text, " [y/N] ")) return false;
    const std::string answer = os::ReadTerminalLine().value_or("");
    return EqualsNoCase(answer, "y") || EqualsNoCase(answer, "yes");
}

}  // namespace vyrdax
