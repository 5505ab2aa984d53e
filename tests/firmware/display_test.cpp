/*
 * Checks what the user and the host get to see during an update: the progress line on a terminal,
 * the calls to a host callback, the notices, and the log that takes their place when there is no
 * terminal. FakeTerminal stands in for standard error and collects what is drawn, and FastClock
 * records the waits of a dialog as slept time. The last text of a dialog outlives it, so tests can
 * affect the title that a later dialog starts with.
 */
#include <gmock/gmock.h>

#include "firmware/display/callback_dialog.h"
#include "firmware/display/firmware_update_dialog.h"
#include "firmware/display/notices.h"
#include "platform/log/text_log.h"
#include "platform/options/options.h"
#include "tests/firmware/fake_terminal.h"
#include "tests/support/fast_clock.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(Display, DrawsTheTitleAndTheBarOnATerminal) {
    const FastClock clock;
    FakeTerminal terminal;
    const UpdateDialog dialog(nullptr);
    // Progress is refused until the dialog is shown.
    EXPECT_FALSE(dialog->SetProgress(1));
    dialog->Show();
    EXPECT_THAT(terminal.TakeOutput(),
                HasSubstr("WARNING: DO NOT DISCONNECT OR POWER OFF DEVICE WHILE FLASHING!"));
    // The bar has 20 cells, so 25% fills 5 of them. The title stands after the percentage until a
    // text replaces it.
    dialog->SetProgress(25);
    EXPECT_THAT(terminal.TakeOutput(), HasSubstr("[#####               ] 25% VYR Firmware Update"));
    dialog->SetText("Erasing\nMCHIP");
    EXPECT_THAT(terminal.TakeOutput(), HasSubstr("[#####               ] Erasing MCHIP"));
    dialog->SetProgress(kProgressBusy);
    EXPECT_THAT(terminal.TakeOutput(), testing::AllOf(HasSubstr("~~~"), Not(HasSubstr("%"))));
    // A value far above 100 is drawn as a full bar and must not run past its 20 cells.
    dialog->SetProgress(INT32_MAX);
    EXPECT_THAT(terminal.TakeOutput(), HasSubstr('[' + std::string(20, '#') + ']'));
    // Of these 512 characters, the 510 letters a and the ä are kept and the b is cut off. The ä
    // takes two bytes and must stay whole; the escape byte that follows shows where the text ends.
    dialog->SetText(std::string(510, 'a') + "äb");
    EXPECT_THAT(terminal.TakeOutput(), HasSubstr("aä\x1b"));
}

TEST(Display, TheNextDialogStartsWithTheLastText) {
    const FastClock clock;
    FakeTerminal terminal;
    {
        cvyrobelFirmwareUpdateDialog first;
        first.Show();
        first.SetText("Sending Firmware to MCHIP");
    }
    cvyrobelFirmwareUpdateDialog next;
    next.Show();
    // Throws away what has been drawn so far, so that the match below can come only from the new
    // dialog.
    terminal.TakeOutput();
    next.SetProgress(25);
    EXPECT_THAT(terminal.TakeOutput(), HasSubstr("25% Sending Firmware to MCHIP"));
}

TEST(Display, TheHostCanBeToldOfChangesOnly) {
    // Static, because a lambda that becomes a plain function pointer cannot capture a local
    // variable.
    static std::vector<std::string> told;
    const DaxReflashCallback note = [](const DaxChar16* text, int32_t percent) {
        told.push_back(WStringToUtf8(text) + ' ' + std::to_string(percent));
    };
    for (const bool changes_only : {false, true}) {
        told.clear();
        CallbackUpdateDialog dialog(note, changes_only);
        dialog.SetText("Erasing");
        dialog.SetProgress(0);
        dialog.SetText("Sending");
        dialog.SetProgress(10);
        dialog.SetText("Sending");
        // Without the filter, the five calls are told one by one. With it, the host hears Erasing
        // 0, Sending 0 and Sending 10; setting progress 0 at the start and repeating Sending
        // change nothing.
        EXPECT_EQ(told.size(), changes_only ? 3u : 5u);
        EXPECT_EQ(told.back(), "Sending 10");
    }
}

TEST(Display, StaysUpLongEnoughToBeRead) {
    const FastClock clock;
    cvyrobelFirmwareUpdateDialog dialog;
    dialog.Close();
    EXPECT_EQ(clock.Slept(), 0ms);
    const TimePoint start = Now();
    dialog.Show();
    dialog.Close();
    // Real time and slept time are added, since a dialog may sleep for just the part of the 2.5
    // seconds that has not yet passed.
    EXPECT_GE(Now() - start + clock.Slept(), 2500ms);
}

// An update that only waits for its turn says so, on the terminal and in the log, without the warning of a
// flash, and its text is no title of the next dialog.
TEST(Display, AWaitShowsOneLineWithoutTheWarningOfAFlash) {
    constexpr std::string_view kWait = "Waiting for another update to end...";
    // At this level the log drops anything below a warning, so the wait has to be written at least
    // as one. The logger takes up the options in LoadConfiguration, which must follow them.
    WriteOptionValue("LogMinimumLevel", "warning");
    WriteOptionValue("LogOutputToFile", "true");
    WriteOptionValue("LogOutputFilePath", (Root() / "log").string());
    Logger::Instance().LoadConfiguration();
    const FastClock clock;
    {
        // The block ends the fake terminal and so restores standard error before the second half
        // captures it.
        FakeTerminal terminal;
        UpdateDialog(nullptr).ShowWait(kWait);
        EXPECT_THAT(terminal.TakeOutput(),
                    testing::AllOf(HasSubstr("~~~"), HasSubstr(kWait), Not(HasSubstr("DO NOT DISCONNECT"))));
        cvyrobelFirmwareUpdateDialog next;
        next.Show();
        terminal.TakeOutput();
        next.SetProgress(25);
        EXPECT_THAT(terminal.TakeOutput(), Not(HasSubstr(kWait)));
    }
    // The capture sends standard error to a file, which is no terminal, so the same call must now
    // write to the log alone.
    testing::internal::CaptureStderr();
    UpdateDialog(nullptr).ShowWait(kWait);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_THAT(ReadFile(Root() / "log"),
                testing::AllOf(HasSubstr(kWait), Not(HasSubstr("DO NOT DISCONNECT"))));
}

TEST(Display, WithoutATerminalWritesToTheLogAndAsksNobody) {
    WriteOptionValue("LogMinimumLevel", "info");
    WriteOptionValue("LogOutputToFile", "true");
    WriteOptionValue("LogOutputFilePath", (Root() / "log").string());
    Logger::Instance().LoadConfiguration();
    const FastClock clock;
    testing::internal::CaptureStderr();
    cvyrobelFirmwareUpdateDialog dialog;
    dialog.Show();
    dialog.SetText("Updating");
    dialog.SetProgress(40);
    ShowNoticeAndWait("Title", "Please replug");
    // With nobody to ask, the answer is no, so a question can never start something by itself.
    EXPECT_FALSE(AskYesNo("Title", "Really?"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_THAT(ReadFile(Root() / "log"),
                testing::AllOf(HasSubstr("40% Updating"), HasSubstr("Please replug")));
}

}  // namespace
}  // namespace vyrdax::test
