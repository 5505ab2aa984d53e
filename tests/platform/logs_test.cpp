/*
 * Checks the text log, the problem list, the API log and the update console by reading back what
 * they wrote. The logs take their settings from the options, so a test writes the options first
 * and then creates the log or reloads its configuration. Time stamps vary from run to run and are
 * therefore matched by pattern, while the rest of a line is compared exactly.
 */
#include <gmock/gmock.h>

#include <thread>

#include "platform/log/api_log.h"
#include "platform/log/text_log.h"
#include "platform/log/update_console.h"
#include "platform/options/options.h"
#include "platform/text/strings.h"
#include "tests/support/other_process.h"
#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;

std::string LogToFile(const char* level) {
    std::string path = test::Root() / "text.log";
    WriteOptionValue("LogOutputToFile", "TRUE");
    WriteOptionValue("LogOutputFilePath", path);
    WriteOptionValue("LogMinimumLevel", level);
    return path;
}

TEST(TextLog, TheOptionsChooseTheLevelsThatPass) {
    const struct {
        const char* enabled;
        const char* minimum;
        const char* letters;
    } cases[] = {{"", "", "?"}, {"", "DeBuG", "DIWEF?"}, {"1", "eror", "IWEF?"}, {"false", "verbose", ""}};
    for (const auto& [enabled, minimum, letters] : cases) {
        const std::string path = LogToFile(minimum);
        WriteOptionValue("LogEnabled", enabled);
        // Without this, lines from the round before would still be in the file, and the last case
        // expects none at all.
        std::filesystem::remove(path);
        Logger logger;
        for (uint8_t level = 0; level <= 60; level += 10) logger.Write(LogLevel{level}, "Tag", "text");

        std::string expected;
        for (const char letter : std::string_view(letters)) {
            expected +=
                R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}\] [)" + std::string(1, letter) + "]/Tag: text\n";
        }
        EXPECT_THAT(test::ReadFile(path), MatchesRegex(expected)) << minimum;
    }
}

TEST(TextLog, RotatesAtEveryHundredthLineOnceTheFileIsLarge) {
    const std::string path = LogToFile("info");
    WriteOptionValue("LogMaxFileSizeMB", "1");
    test::WriteFile(path + ".prev", "older");
    Logger logger;
    // This is about 2 MB, so the limit of 1 MB is passed halfway. The untouched .prev file shows
    // that the size is not looked at for each line.
    for (int line = 1; line <= 100; ++line) logger.Write(LogLevel::Info, "Tag", std::string(20'000, 'x'));
    EXPECT_EQ(test::ReadFile(path + ".prev"), "older");
    logger.Write(LogLevel::Info, "Tag", "101");
    logger.Write(LogLevel::Info, "Tag", "102");
    EXPECT_TRUE(test::ReadFile(path + ".prev").ends_with("101\n"));
    EXPECT_THAT(test::ReadFile(path), MatchesRegex("[^\n]*102\n"));
}

TEST(TextLog, SurvivesAFullDiskAndStillWritesWhileTheProcessEnds) {
    LogToFile("info");
    WriteOptionValue("LogOutputFilePath", "/dev/full");
    // Each write to /dev/full fails with a full disk. There is nothing to compare afterwards;
    // getting past this line is the check.
    Logger().Write(LogLevel::Info, "Tag", "lost");

    const std::string path = LogToFile("info");
    const auto log_at_exit = [] {
        // Exit handlers run in reverse order, mixed with the destructors of static objects. If the
        // logger is first created after this registration, an ordinary static would be destroyed
        // before the handler logs.
        std::atexit([] { LogMessageW(LogLevel::Info, u"Tag", u"late é"); });
        Logger::Instance().LoadConfiguration();
        std::exit(0);
    };
    EXPECT_EXIT(log_at_exit(), testing::ExitedWithCode(0), "");
    EXPECT_THAT(test::ReadFile(path), HasSubstr("I/Tag: late é\n"));
}

TEST(TextLog, NamesAMalformedSecretWithoutShowingIt) {
    const std::string path = LogToFile("verbose");
    Logger::Instance().LoadConfiguration();
    WriteOptionValue("DoorKey", "C0FFEE");
    ReadSecretOption("DoorKey", 16);
    EXPECT_THAT(test::ReadFile(path),
                testing::AllOf(HasSubstr("DoorKey"), testing::Not(HasSubstr("C0FFEE"))));
}

TEST(ProblemLog, KeepsOnlyTheFirstProblems) {
    Logger::Instance().LoadConfiguration();
    ProblemLog problems;
    // The loop offers one problem more than fits. The last entry is number 64999, so the newest
    // problem is dropped and the oldest ones stay.
    for (uint32_t i = 0; i <= ProblemLog::kCapacity; ++i) problems.Add("Source", "message", i, "N/A");
    EXPECT_THAT(problems.Entries().back(),
                MatchesRegex(R"(Source\|64999\|message\|[0-9/]+ [0-9:]+ [ap]m\|N/A)"));
}

TEST(ApiLog, NamesAndStamps) {
    // The number goes before the first dot of the file name, and dots in the folder do not count.
    // It is printed as signed, so 0xFFFFFFFF becomes -1.
    EXPECT_EQ(CLogging::BuildFileName("./my.logs/api.1.csv", 500), "./my.logs/api_500.1.csv");
    EXPECT_EQ(CLogging::BuildFileName("a.b\\api", 0xFFFFFFFF), "a.b\\api_-1");
    // This is 25 hours, 1 minute, 1 second and 4 ms; the hours start again after 24.
    EXPECT_EQ(CLogging::FormatUptime(90'061'004), "01:01:01-004 ");
}

TEST(ApiLog, StaysOffWithoutTheSwitchOrAFile) {
    // Only the text 1 switches the log on, so true leaves it off. The last case fails because the
    // folder does not exist.
    const std::pair<std::string, std::string> cases[] = {
        {"1", ""}, {"true", test::Root() / "api.csv"}, {"1", test::Root() / "missing/api.csv"}};
    for (const auto& [enable, path] : cases) {
        WriteOptionValue("EnableAPIDebugLog", enable);
        WriteOptionValue("APIDebugLogPath", path);
        CLogging log;
        EXPECT_FALSE(log.Start()) << enable << path;
        EXPECT_FALSE(log.IsEnabled());
    }
}

TEST(ApiLog, NumbersTheLinesOfAllThreadsInOrderAndWritesThemBeforeItStops) {
    const auto folder = test::Root() / "logs";
    std::filesystem::create_directory(folder);
    WriteOptionValue("EnableAPIDebugLog", "1");
    WriteOptionValue("APIDebugLogPath", (folder / "api.csv").string());
    CLogging log;
    ASSERT_TRUE(log.Start());
    // A fork copies only the calling thread, so the child has the log object but no writer thread
    // that could finish and be joined.
    test::OtherProcess forked_host([&] { return log.Stop(), 0; });  // must not wait for the parent's writer
    log.WriteString(u"f()", LogKind::Return, u"first");
    {
        const auto write = [&] {
            // The percent sign shows that the text is written as it stands and not used as a
            // format.
            for (int i = 0; i < 1000; ++i) log.Write("g()", LogKind::Call, "100%s");
        };
        // The threads are joined at the end of this block, so all their lines are handed over
        // before Stop.
        const std::jthread threads[] = {std::jthread(write), std::jthread(write)};
    }
    log.Stop();
    log.Write("h()", LogKind::Call, "too late");

    const auto lines =
        SplitStringSkipEmpty(test::ReadFile(*std::filesystem::directory_iterator(folder)), '\n');
    // One header, one line from WriteString and 2 x 1,000 from the threads; the line after Stop
    // must be missing.
    ASSERT_EQ(lines.size(), 2002U);
    EXPECT_EQ(lines[0], "Line,Time (ms), Function, Data Type, Data\r");
    EXPECT_THAT(lines[1], MatchesRegex("0 \\[[0-9:]{8}-[0-9]{3} \\] f\\(\\): Return,first\r"));
    for (size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(std::stoul(lines[i]), i - 1);
}

TEST(UpdateConsole, CutsALongTextToItsBuffer) {
    const std::string copy = test::Root() / "update.txt";
    OpenUpdateConsole(copy);
    // The result counts what was kept, the 7 and 366 x, and not the 1,001 characters that the full
    // text would need.
    EXPECT_EQ(UpdateConsolePrintf("%d%s", 7, std::string(1000, 'x').c_str()), 367);
    EXPECT_EQ(test::ReadFile(copy), '7' + std::string(366, 'x'));
}

}  // namespace
}  // namespace vyrdax
