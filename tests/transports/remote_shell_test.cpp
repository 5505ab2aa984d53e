#include "transports/shell/remote_shell.h"

#include <gmock/gmock.h>

#include <cstdlib>

#include "platform/text/strings.h"
#include "tests/support/eventually.h"
#include "tests/support/network_namespace.h"
#include "tests/support/test_paths.h"

namespace vyrdax::test {
namespace {

using Lines = RemoteShellSession::Lines;
using testing::ElementsAre;

class RemoteShellTest : public testing::Test {
protected:
    RemoteShellTest() { setenv("PATH", ((Root() / "bin").string() + ':' + path_).c_str(), 1); }
    ~RemoteShellTest() override { setenv("PATH", path_.c_str(), 1); }

    // A client that records its arguments and its password file, and then runs `body`.
    static void Install(const std::string& name, const std::string& body = "") {
        const auto file = Root() / "bin" / name;
        WriteFile(file,
                  "#!/bin/sh\ncd \"$VYRDAX_ROOT\"\n(IFS='|'; printf '%s~' \"$*\") >>calls\n"
                  "cat /dev/fd/3 >password\n" +
                      body);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    static Lines Calls() { return SplitStringSkipEmpty(ReadFile(Root() / "calls"), '~'); }

    const RemoteShellSession session{"root", "s3 \"cret", "unit"};

private:
    const std::string path_ = std::getenv("PATH");
};

TEST_F(RemoteShellTest, ACommandGivesItsOwnLinesAndItsStatus) {
    Install("plink", "echo banner; for last; do :; done; exec sh -c \"$last\"");
    Lines lines = {"old"};
    EXPECT_TRUE(session.RunRemoteCommand(R"(printf 'a b\r\n\nc\0d\ncut' # "$x)", &lines, 30s));
    EXPECT_THAT(lines, ElementsAre("a b", "c", "d"));
    EXPECT_THAT(Calls(),
                ElementsAre(testing::StartsWith("-batch|-pwfile|/dev/fd/3|root@unit|echo hostAuthDivider")));
    EXPECT_EQ(ReadFile(Root() / "password"), "s3 \"cret");

    EXPECT_FALSE(session.RunRemoteCommand("echo why; false;", &lines, 30s));
    EXPECT_THAT(lines, ElementsAre("why"));
    EXPECT_FALSE(session.RunRemoteCommand("sleep 60", nullptr, 50ms));

    Install("plink", "echo 'Access denied'; exit 1");
    EXPECT_FALSE(session.RunRemoteCommand("true", &lines, 30s));
    EXPECT_THAT(lines, ElementsAre());
}

TEST_F(RemoteShellTest, EachPathStaysOnePath) {
    Install("pscp");
    const RemoteShellSession keyed("me", "", "fe80::1");
    EXPECT_TRUE(session.DownloadWithRetries("/log/[1] $(x)", "-unsafe", 30s, 3));
    EXPECT_TRUE(keyed.UploadWithRetries("other:file", "-[1]", 30s, 3, true));
    EXPECT_TRUE(keyed.UploadWithRetries("/a b/c:d", "x", 30s, 3, false));
    const auto process = keyed.StartDownload("a", "b");
    ASSERT_TRUE(process && Eventually([&] { return !process->IsRunning(); }));

    EXPECT_THAT(Calls(),
                ElementsAre(R"(-p|-q|-r|-batch|-pwfile|/dev/fd/3|root@unit:/log/\[1\] $(x)|./-unsafe)",
                            "-scp|-batch|./other:file|me@[fe80::1]:./-[1]", "-batch|/a b/c:d|me@[fe80::1]:x",
                            "-p|-q|-r|-batch|me@[fe80::1]:a|b"));
}

TEST_F(RemoteShellTest, AFailedCopyIsTriedAgain) {
    Install("pscp", "echo >>tries; [ $(wc -l <tries) -ge 4 ]");
    EXPECT_FALSE(session.DownloadWithRetries("a", "b", 30s, 0));
    EXPECT_FALSE(session.DownloadWithRetries("a", "b", 30s, 2));
    EXPECT_TRUE(session.UploadWithRetries("a", "b", 30s, 5, false));
    EXPECT_EQ(Calls().size(), 4u);
}

TEST_F(RemoteShellTest, NoClientStartsForALoginThatCouldMeanSomethingElse) {
    Install("plink");
    Install("pscp");
    const RemoteShellSession sessions[] = {
        {"-proxycmd", "", "unit"}, {"me", "", "-v"}, {"other:", "", "unit"}, {"raw,me", "", "unit"},
        {"me", "", "a@other"},     {"me", "", ""},   {"me", "a\nb", "unit"}};
    for (const auto& bad : sessions) {
        EXPECT_FALSE(bad.RunRemoteCommand("true", nullptr, 30s) || bad.StartDownload("a", "b") ||
                     bad.UploadWithRetries("a", "b", 30s, 1, false));
    }
    EXPECT_THAT(Calls(), ElementsAre());

    setenv("PATH", Root().c_str(), 1);
    EXPECT_FALSE(session.RunRemoteCommand("true", nullptr, 30s) || session.StartDownload("a", "b"));
}

TEST_F(RemoteShellTest, TheRealClientsTakeTheirArguments) {
    if (!IsolateNetwork()) return;
    // A proxy command stands in for the network: it notes whom a client calls, and hangs up.
    setenv("PUTTYDIR", (Root() / "putty").c_str(), 1);
    WriteFile(Root() / "putty/sessions/Default%20Settings",
              "ProxyMethod=5\nProxyTelnetCommand=printf '%%s~' '%host' >>\"$VYRDAX_ROOT/calls\"\n");
    EXPECT_FALSE(session.RunRemoteCommand("true", nullptr, 30s));
    EXPECT_FALSE(session.DownloadWithRetries("[a]", "-x", 30s, 1));
    EXPECT_FALSE(RemoteShellSession("me", "", "fe80::1").UploadWithRetries("/bin/sh", "b", 30s, 1, true));
    EXPECT_THAT(Calls(), ElementsAre("unit", "unit", testing::HasSubstr("fe80::1")));
    unsetenv("PUTTYDIR");
}

}  // namespace
}  // namespace vyrdax::test
