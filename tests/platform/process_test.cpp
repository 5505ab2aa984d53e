#include "platform/process/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "tests/support/eventually.h"
#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

using test::Eventually;

CommandLine Script(const std::string& script) {
    return {.arguments = {"sh", "-c", script}, .working_folder = test::Root()};
}

TEST(Process, GivesTheExitCodeAndEveryByteOfBothOutputs) {
    std::string output = "kept:";
    EXPECT_EQ(cvyrProcess().Run(Script("printf 'a\\0b'; printf c >&2; exit 3"), kForever, output), 3U);
    EXPECT_EQ(output, std::string("kept:a\0bc", 9));
    EXPECT_EQ(cvyrProcess().Run(Script("kill -9 $$"), kForever, output), 137U);
}

TEST(Process, ArgumentsArriveAsTheyAre) {
    std::string output;
    EXPECT_EQ(cvyrProcess().Run({{"printf", "[%s]", "a b", "$(id); *", ""}}, kForever, output), 0U);
    EXPECT_EQ(output, "[a b][$(id); *][]");
}

TEST(Process, WhatCannotStartFails) {
    const CommandLine commands[] = {
        {}, {{"/missing"}}, {{"true"}, "/missing"}, {{"true", std::string(1, 0)}}};
    for (const CommandLine& command : commands) EXPECT_FALSE(cvyrProcess().Start(command));
}

TEST(Process, FullPipesNeitherHangNorRaiseASignal) {
    const std::string input(1 << 20, 'x');
    std::string output;
    EXPECT_EQ(cvyrProcess().Run({{"cat"}}, kForever, output, input), 0U);
    EXPECT_TRUE(output == input);
    EXPECT_EQ(cvyrProcess().Run(Script("exec <&-; sleep 0.05"), kForever, output, input), 0U);
    EXPECT_EQ(cvyrProcess().Run({{"sleep", "100"}}, 50ms, output, input), std::nullopt);
}

TEST(Process, AtTheTimeOutTheChildIsKilledAndItsOutputKept) {
    // Time stands still until the child has spoken.
    struct Stepped : Clock {
        TimePoint Now() override {
            return TimePoint(std::filesystem::exists(test::Root() / "said") ? 1h : 0h);
        }
    } clock;
    ReplaceClock(&clock);
    cvyrProcess process;
    std::string output;
    EXPECT_EQ(process.Run(Script("echo begun; touch said; sleep 100"), 1s, output), std::nullopt);
    ReplaceClock(nullptr);
    EXPECT_EQ(output, "begun\n");
    EXPECT_FALSE(process.IsRunning());
}

TEST(Process, TheChildGetsItsSecretButNoDescriptorOfTheHost) {
    const os::FileDescriptor inheritable(fcntl(STDERR_FILENO, F_DUPFD, 50));
    CommandLine command = Script("cat /dev/fd/3; test ! -e /dev/fd/" + std::to_string(inheritable.Get()));
    command.secret = "password";
    std::string output;
    EXPECT_EQ(cvyrProcess().Run(command, kForever, output), 0U);
    EXPECT_EQ(output, "password");
}

TEST(Process, ADialogueIsRecorded) {
    std::ostringstream transcript;
    cvyrProcess process(&transcript);
    ASSERT_TRUE(process.Start({{"cat"}}));
    process.WriteLine("hello");
    ASSERT_TRUE(Eventually([&] { return process.Available() == 6; }));
    EXPECT_EQ(process.ReadAvailable(), "hello\n");
    EXPECT_EQ(process.GetExitCode(), cvyrProcess::kStillRunning);
    EXPECT_TRUE(process.Terminate(9));
    EXPECT_EQ(process.GetExitCode(), 9U);
    EXPECT_THROW(process.Write("more"), cvyrProcess::ProcessNotRunningException);
    EXPECT_EQ(transcript.str(), "cat\n> hello\n< hello\n");
}

TEST(Process, AnExitCodeThatTheHostDiscardsIsNotTakenForSuccess) {
    const auto previous = std::signal(SIGCHLD, SIG_IGN);
    std::string output;
    EXPECT_THROW(cvyrProcess().Run({{"false"}}, kForever, output), cvyrException);
    std::signal(SIGCHLD, previous);
}

TEST(Process, AChildLeftRunningFinishesAndIsReapedLater) {
    // It writes once its input has ended, which is after its output was closed.
    auto child = os::ChildProcess::Spawn(Script("read line; echo unheard; : >finished"));
    ASSERT_TRUE(child);
    const std::string entry = "/proc/" + std::to_string(child->Id());
    child.reset();
    EXPECT_TRUE(Eventually([&] {
        std::string output;
        cvyrProcess().Run({{"true"}}, kForever, output);
        return !std::filesystem::exists(entry);
    }));
    EXPECT_TRUE(std::filesystem::exists(test::Root() / "finished"));
}

}  // namespace
}  // namespace vyrdax
