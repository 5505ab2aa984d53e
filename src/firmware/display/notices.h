// Messages and questions for the user: on the terminal when standard error is one, else in the text log.
// Without a terminal nothing waits.
#pragma once

#include <string_view>

namespace vyrdax {

void ShowNotice(std::string_view title, std::string_view text);
// For something that the user must do before the work can go on: waits for Enter.
void ShowNoticeAndWait(std::string_view title, std::string_view text);
// True for Yes. With nobody to ask, the answer is No.
bool AskYesNo(std::string_view title, std::string_view text);

}  // namespace vyrdax
