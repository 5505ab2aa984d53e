/*
 * Checks the path helpers and the file operations against real files below the test root. The path
 * tests compare strings, where slash and backslash both separate folders. The file tests set up a
 * small tree, run an operation and then look at what is left on disk, since a refused call must
 * leave its files as they were. Waiting between retries is measured on a fast clock.
 */
#include "platform/files/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tests/support/fast_clock.h"
#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

std::string At(std::string_view name) {
    return test::Root() / name;
}

TEST(Paths, SplitAndJoinWithEitherSlash) {
    EXPECT_EQ(JoinPath("/a\\b", "c\\d"), "/a/b/c/d");
    EXPECT_EQ(JoinPath("a\\", "b"), "a/b");
    EXPECT_EQ(JoinPath("", "x"), "x");
    EXPECT_EQ(GetFolderPart("a/b\\c"), "a/b\\");
    EXPECT_EQ(GetFolderPartNoSeparator("c"), "");
    EXPECT_EQ(GetFileNameNoExtension("a\\b.tar.gz"), "b.tar");
    EXPECT_EQ(GetExtension("a.b/c"), "");

    std::string path = "a.b/c";
    // The only dot belongs to the folder, so there is no extension to replace. The path must stay
    // unchanged, because the next lines build on it.
    EXPECT_FALSE(ReplaceExtension(path, ".bak"));
    path += ".txt";
    EXPECT_TRUE(ReplaceExtension(path, ".bak"));
    EXPECT_EQ(path, "a.b/c.bak");
}

TEST(Paths, KeepFoldersThatAreNotAscii) {
    const std::string folder = At("pr\u00FCfstand");
    setenv("OSTV3_EXE_DIR", folder.c_str(), 1);
    EXPECT_EQ(GetExeDirectory(), folder + '/');
    // An empty variable counts as not set: the folder is then the one in which the test program
    // itself lies.
    setenv("OSTV3_EXE_DIR", "", 1);
    EXPECT_TRUE(FileExists(GetExeDirectory() + "platform_tests"));

    const fs::path previous = fs::current_path();
    ASSERT_TRUE(CreateFolder(folder));
    fs::current_path(folder);
    std::string path = "logs";
    // The second call gets a path that is already absolute and must leave it alone, or logs would
    // appear twice.
    EXPECT_TRUE(MakeFolderAbsolute(path) && MakeFolderAbsolute(path));
    EXPECT_EQ(path, fs::canonical(folder).string() + "/logs/");
    fs::current_path(previous);
}

TEST(FileSystem, ReadsAndWritesWholeFiles) {
    const std::string content(40'000, 'c');
    EXPECT_FALSE(WriteWholeFile(At("a/b/file"), AsBytes(content)));
    EXPECT_TRUE(CreateFolderTree(At("a\\b")) && CreateFolderTree(At("a/b/")));
    EXPECT_TRUE(WriteWholeFile(At("a\\b\\file"), AsBytes(content)));
    // The limit is inclusive: 40,000 bytes pass with a limit of 40,000 and fail with 39,999.
    EXPECT_EQ(ReadWholeTextFile(At("a/b/file"), content.size()), content);
    EXPECT_FALSE(ReadWholeFile(At("a/b/file"), content.size() - 1));
    EXPECT_FALSE(CreateFolderTree(At("a/b/file")));
    EXPECT_FALSE(WriteWholeFile("/dev/full", AsBytes("x")));

    // Opening a pipe that has no writer normally blocks, so a reader that does not guard against
    // this would hang here.
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
    for (const char* name : {"a", "pipe", "missing"}) EXPECT_FALSE(ReadWholeFile(At(name))) << name;
    EXPECT_GT(GetDiskSpaceKb(At("not/yet")).value().total, 0U);
}

TEST(FileSystem, CopiesMovesAndReplaces) {
    test::WriteFile(At("new"), "new");
    test::WriteFile(At("old"), "old content");
    EXPECT_FALSE(CopyFileReplacing(At("missing"), At("old")) || CopyFileReplacing(At("old"), At("old")));
    // The move refuses an existing target, and zero tries replace nothing. Both files must
    // survive, because the steps below still use them.
    EXPECT_FALSE(MoveFileTo(At("new"), At("old")) || ReplaceFileWithRetry(At("new"), At("old"), 0, 1ms));
    EXPECT_TRUE(CopyFileReplacing(At("old"), At("copy")) && MoveFileTo(At("copy"), At("moved")));
    EXPECT_EQ(test::ReadFile(At("moved")), "old content");

    // The target is read-only. Replacing it must work all the same, and the new file takes over
    // the target's permissions.
    fs::permissions(At("old"), fs::perms::owner_read);
    EXPECT_TRUE(ReplaceFileWithRetry(At("new"), At("old"), 1, 1ms));
    EXPECT_EQ(test::ReadFile(At("old")), "new");
    EXPECT_EQ(fs::status(At("old")).permissions(), fs::perms::owner_read);
    EXPECT_FALSE(FileExists(At("new")));
}

TEST(FileSystem, RetriesOnlyWhileDenied) {
    const test::FastClock clock;
    // A file that is already gone counts as deleted, while a missing source is a failure. Neither
    // is a denial, so no time may be spent waiting.
    EXPECT_TRUE(DeleteFileWithRetry(At("no/file"), 3, 100ms));
    EXPECT_FALSE(ReplaceFileWithRetry(At("no/file"), At("target"), 3, 100ms));
    EXPECT_EQ(clock.Slept(), 0ms);
    // Nobody may delete this one, not even root.
    EXPECT_FALSE(DeleteFileWithRetry("/proc/self/status", 3, 100ms));
    // Three waits of 100 ms each.
    EXPECT_EQ(clock.Slept(), 300ms);
}

TEST(FileSystem, DeletesATreeWithoutFollowingLinks) {
    test::WriteFile(At("kept/file"), "x");
    // On Linux the backslashes are part of one file name. If the deletion turned them into
    // slashes, the path would lead to kept/file.
    test::WriteFile(At("tree/sub/..\\..\\kept\\file"), "x");
    fs::create_directory_symlink(At("kept"), At("tree/link"));
    // The slash at the end makes the system resolve the link to its target folder, and the call
    // must still refuse it.
    EXPECT_FALSE(DeleteFolderTree(At("tree/link/")) || DeleteFolderTree(At("kept/file")));
    EXPECT_TRUE(DeleteFolderTree(At("tree")));
    EXPECT_FALSE(IsFolder(At("tree")) || DeleteFolderTree(At("tree")));
    EXPECT_TRUE(FileExists(At("kept/file")));
}

TEST(FileSystem, Lists) {
    for (const auto& [name, accessed] : {std::pair{"a.LOG", 200}, {"b.log", 300}, {"c.log", 100}, {"d", 0}}) {
        test::WriteFile(At("top/") + name, "x");
        // Only the access time is set; UTIME_OMIT leaves the modification time as it is.
        const timespec times[] = {{accessed, 0}, {0, UTIME_OMIT}};
        utimensat(AT_FDCWD, (At("top/") + name).c_str(), times, 0);
    }
    CreateFolder(At("top/sub.log"));

    Names names;
    // Both calls append to the same list, so the subfolder comes first. The pattern *.* also
    // matches d, which has no dot.
    EXPECT_TRUE(ListSubfolders(At("top"), "*", names) && ListFileNames(At("top"), "*.*", names));
    EXPECT_FALSE(ListFileNames(At("top"), "*.txt", names) || ListFileNames(At("missing"), "*", names));
    EXPECT_EQ(names, (Names{"sub.log", "a.LOG", "b.log", "c.log", "d"}));
    EXPECT_EQ(FindFirstName(At("top/*")), "a.LOG");

    Names paths;
    // The pattern ignores case, so a.LOG is listed. The folder sub.log matches too but is no file.
    // Access times 300, 200 and 100 give the order b, a, c.
    EXPECT_TRUE(ListFilesByTime(At("top"), "*.log", FileOrder::NewestAccessedFirst, paths));
    EXPECT_EQ(paths, (Names{At("top/b.log"), At("top/a.LOG"), At("top/c.log")}));
}

}  // namespace
}  // namespace vyrdax
