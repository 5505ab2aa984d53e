/*
 * Checks shared memory blocks, named objects, named holds and named events as several processes
 * and threads use them. Another process is either a test::OtherProcess, which keeps what its
 * function returned until it is killed, or a plain fork steered through pipes. The common theme is
 * ownership: a name lives as long as somebody holds it, the end of a process ends its holds, and a
 * late opener meets the existing state. The tests depend on the test root, where the objects keep
 * their files.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "platform/ipc/shared_memory_block.h"
#include "platform/threads/event.h"
#include "tests/support/named_object_files.h"
#include "tests/support/other_process.h"
#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

using os::NamedObject;

// A failed read gives an empty result, which differs from a block full of zeros.
Bytes Content(SharedMemoryBlock& block) {
    Bytes bytes(64);
    bytes.resize(block.Read(bytes, 30s).value_or(0));
    return bytes;
}

// The caller's own thread would not do, since a thread that already holds the lock gets it again.
bool AnotherThreadCanLock(const char* name) {
    return std::async(std::launch::async,
                      [name] {
                          SharedMemoryBlock block;
                          return block.Open(name, 1) && block.Lock(0ms);
                      })
        .get();
}

TEST(SharedMemory, AKilledHolderBlocksNobodyAndTheLastOneTakesTheBlockAlong) {
    // The block is returned still locked, so that the other process keeps both the block and the
    // lock until it is killed.
    const auto write_and_lock = [] {
        SharedMemoryBlock block;
        if (block.Create("block", 4) && block.Lock(30s)) block.WriteLocked(Bytes{1, 2, 3, 4});
        return block;
    };
    SharedMemoryBlock block;
    test::OtherProcess first(write_and_lock);
    ASSERT_TRUE(block.Create("block", 4));
    EXPECT_FALSE(block.Lock(20ms));
    EXPECT_FALSE(block.Write(Bytes{9}, 0ms));
    first.Kill();
    // The kill has freed the lock, and the content survived because this process still has the
    // block open.
    EXPECT_EQ(Content(block), (Bytes{1, 2, 3, 4}));
    block.Close();
    EXPECT_TRUE(std::filesystem::is_empty(test::Root()));

    // This time the other process is the only holder. Nobody closes the block in an orderly way,
    // and the name must still be gone after the kill.
    test::OtherProcess last(write_and_lock);
    EXPECT_TRUE(SharedMemoryBlock::Exists("block"));
    last.Kill();
    EXPECT_FALSE(SharedMemoryBlock::Exists("block"));
    EXPECT_FALSE(block.Open("block", 4));
    ASSERT_TRUE(block.Create("block", 4));
    // The new block starts with zeros; the 1, 2, 3, 4 of the dead process must not show through.
    EXPECT_EQ(Content(block), Bytes(4));
}

TEST(SharedMemory, TheMutexBelongsToAThreadAndEachObjectReleasesOnlyItsOwnHold) {
    SharedMemoryBlock holder;
    SharedMemoryBlock other;
    ASSERT_TRUE(holder.Create("block", 1) && other.Open("block", 1));
    ASSERT_TRUE(holder.Lock(0ms) && holder.Lock(0ms));
    // The same thread holds the lock through the other object, so this write passes without
    // waiting.
    EXPECT_TRUE(other.Write(Bytes{7}, 0ms));
    other.Close();
    EXPECT_FALSE(AnotherThreadCanLock("block"));
    // One Unlock is enough although holder locked twice: an object's hold is not counted.
    holder.Unlock();
    EXPECT_TRUE(AnotherThreadCanLock("block"));
    EXPECT_EQ(Content(holder), Bytes{7});
}

TEST(SharedMemory, RefusesWhatDoesNotFit) {
    SharedMemoryBlock block;
    Bytes buffer(4);
    EXPECT_FALSE(block.Create(std::string(250, 'n'), 4));
    // The Create above failed, so the block is not open, and each of these calls has to refuse.
    EXPECT_FALSE(block.ReadLocked(buffer));
    EXPECT_FALSE(block.WriteLocked(buffer));
    EXPECT_FALSE(block.Lock(0ms));

    // With 249 characters the name just fits, and its slash is accepted. The lookup below differs
    // only in the last character, so the name must not be shortened on the way.
    const std::string name = "../" + std::string(246, 'n');
    ASSERT_TRUE(block.Create(name, 4));
    EXPECT_FALSE(SharedMemoryBlock::Exists(name.substr(0, 248) + 'm'));
    // An existing block of 4 bytes cannot be taken with another size.
    EXPECT_FALSE(SharedMemoryBlock().Create(name, 5));
    EXPECT_FALSE(block.Write(Bytes(5, 1), 0ms));
    EXPECT_EQ(block.Read({}, 0ms), 0U);
    // None of the refused calls may have changed the block.
    EXPECT_EQ(Content(block), Bytes(4));
}

TEST(NamedObject, CountsTheLivingHoldersOfAllProcesses) {
    test::OtherProcess other([] { return NamedObject::Create("name"); });
    auto second = NamedObject::Create("name");
    const auto third = NamedObject::Open("name");
    // Two objects of one process count as two holders, beside the one in the other process.
    EXPECT_EQ(NamedObject::HolderCount("name"), 3U);
    second.reset();
    EXPECT_EQ(NamedObject::HolderCount("name"), 2U);
    other.Kill();
    EXPECT_EQ(NamedObject::HolderCount("name"), 1U);
}

TEST(NamedObject, HoldersThatComeAndGoAlwaysMeetOnOneLock) {
    std::atomic<int> inside = 0;
    // The object vanishes with its last holder and is made anew by the next Create. If a newcomer
    // got a fresh lock while another thread still used the old one, both would be inside and the
    // counter would reach 2.
    const auto churn = [&] {
        for (int i = 0; i < 200; ++i) {
            const auto object = NamedObject::Create("name");
            ASSERT_TRUE(object);
            // Finding the lock taken is a normal outcome; the round just ends and the object is
            // released.
            if (!object->TryLock()) continue;
            EXPECT_EQ(++inside, 1);
            EXPECT_TRUE(NamedObject::Exists("name"));
            --inside;
        }
    };
    const std::jthread threads[] = {std::jthread(churn), std::jthread(churn), std::jthread(churn)};
}

TEST(NamedObject, APlantedLinkCannotTurnItOnAnotherFile) {
    const auto victim = test::Root() / "victim";
    test::WriteFile(victim, "precious");
    // These are the paths at which the objects would keep their files. Writing the initial byte
    // through either link would change the victim.
    std::filesystem::create_symlink(victim, test::Root() / "vyrdax.soft");
    std::filesystem::create_hard_link(victim, test::Root() / "vyrdax.hard");
    EXPECT_FALSE(NamedObject::Create("soft", Bytes{1}));
    EXPECT_FALSE(NamedObject::Create("hard", Bytes{1}));
    EXPECT_EQ(test::ReadFile(victim), "precious");
}

// Removing or replacing the folder's files hides no hold: the holders, the lock and the bytes of those who
// have the object stay as they were, and a newcomer meets them.
TEST(NamedObject, NothingDoneInItsFolderHidesAHold) {
    auto holder = NamedObject::Create("name", Bytes{1, 2});
    ASSERT_TRUE(holder && holder->TryLock());
    std::filesystem::remove(test::Root() / "vyrdax.name");
    test::WriteFile(test::Root() / "vyrdax.name", "planted");
    EXPECT_EQ(NamedObject::HolderCount("name"), 1U);
    // The newcomer offers its own initial bytes, but they count only for a new object, so the 1, 2
    // of the holder must remain.
    const auto newcomer = NamedObject::Create("name", Bytes{0, 0});
    ASSERT_TRUE(newcomer);
    EXPECT_EQ(NamedObject::HolderCount("name"), 2U);
    EXPECT_FALSE(newcomer->TryLock());
    Bytes bytes(2);
    EXPECT_TRUE(holder->Read(bytes));
    EXPECT_EQ(bytes, (Bytes{1, 2}));
    holder.reset();
    // The lock became free with the first holder, which shows that both objects used the same one.
    EXPECT_TRUE(newcomer->TryLock());
}

// A forked child gets none of its parent's holds, also when its descriptor table is full: when the parent
// lets go, nobody holds, while the child lives on with its copies of the objects.
TEST(NamedObject, AForkedChildKeepsNoneOfItsParentsHolds) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "with no descriptor free" : "with descriptors free");
        auto object = NamedObject::Create("name", Bytes{1});
        auto hold = os::NamedHold::Take("hold");
        ASSERT_TRUE(object && object->TryLock() && hold);
        int go[2];
        int ready[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(ready), 0);
        // The limit comes after the pipes, which need descriptors themselves. It is lifted right
        // after the fork, in parent and child alike, because both run the next lines.
        const auto limit = full ? test::LimitFreeDescriptors(0) : std::nullopt;
        ASSERT_EQ(limit.has_value(), full);
        const pid_t child = fork();
        if (limit) setrlimit(RLIMIT_NOFILE, &*limit);
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Past the fork's hooks.
            char byte = 0;
            // The child must close its copy of the writing end. With it open, the read below would
            // not see the end of the pipe, and the child would wait forever.
            close(go[1]);
            close(ready[0]);
            if (write(ready[1], &byte, 1) != 1) _exit(2);
            // The read returns 0 once the parent closes its end. _exit skips destructors and exit
            // handlers, so the child does not let go of the objects itself.
            _exit(read(go[0], &byte, 1) == 0 ? 0 : 1);
        }
        close(go[0]);
        close(ready[1]);
        char byte;
        // The byte arrives once the child has passed the fork, so the checks below run while it is
        // alive and has its copies.
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        object.reset();
        hold.reset();
        EXPECT_FALSE(NamedObject::Exists("name"));
        EXPECT_EQ(os::NamedHold::Look("hold"), os::Presence::Absent);
        EXPECT_TRUE(NamedObject::Create("name")->TryLock());
        // This lets the child end. It comes after the checks, because a dead child would hold
        // nothing in any case.
        close(go[1]);
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
    }
}

// A hold that another thread of the host takes while it forks stays the parent's too. A socket that the
// child copied before it was bound would be bound by the parent after the fork, and the child, which never
// closes its copy, would keep the name for as long as it lives: every search would then meet a flasher that
// has long ended. The sanitizers' runtimes do not follow a process with threads into a fork.
TEST(NamedHold, OneTakenByAnotherThreadAcrossAForkStaysTheParents) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's runtime does not survive a fork beside a thread";
#endif
    constexpr int kForks = 40;
    int kept = 0;
    for (int round = 0; round < kForks; ++round) {
        // Declared before the thread that counts in it, so that it outlives that thread also when
        // an assertion leaves the round early.
        std::atomic<int> taken = 0;
        // The hold is a temporary that is gone at the end of the statement, so the thread takes
        // and releases the name without pause. The fork waits for ten takes and thus falls
        // somewhere into this loop. Where exactly is left to chance, which is why there are many
        // rounds.
        std::jthread taker([&taken](const std::stop_token& stop) {
            while (!stop.stop_requested()) taken += os::NamedHold::Take("taken across a fork") ? 1 : 0;
        });
        int go[2];
        int ready[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(ready), 0);
        while (taken < 10) std::this_thread::yield();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Past the fork's hooks.
            char byte = 0;
            close(go[1]);
            close(ready[0]);
            if (write(ready[1], &byte, 1) != 1) _exit(2);
            _exit(read(go[0], &byte, 1) == 0 ? 0 : 1);
        }
        close(go[0]);
        close(ready[1]);
        char byte = 0;
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        taker = {};  // stopped and joined: the parent holds nothing now
        // The child is still waiting on its pipe, so a name found now can only be kept by the
        // child.
        kept += os::NamedHold::Look("taken across a fork") == os::Presence::Absent ? 0 : 1;
        close(go[1]);
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(kept, 0) << "forks after which a child kept a hold that its parent had let go";
}

// Every spelling of one root is one machine, and another folder is another.
TEST(NamedHold, EverySpellingOfTheRootIsOneMachine) {
    const std::filesystem::path root = test::Root();
    std::filesystem::create_directory(root / "x");
    std::filesystem::create_directory_symlink(root, root / "link");
    const auto working = std::filesystem::current_path();
    // The last spelling is the bare folder name, which leads to the root only from its parent
    // folder.
    std::filesystem::current_path(root.parent_path());
    const auto hold = os::NamedHold::Take("hold");
    ASSERT_NE(hold, nullptr);
    for (const std::string& spelling : {root.string() + "/.", root.string() + "//", (root / "x/..").string(),
                                        (root / "link").string(), root.filename().string()}) {
        SCOPED_TRACE(spelling);
        setenv("VYRDAX_ROOT", spelling.c_str(), 1);
        // The hold was taken under the original spelling, so both calls must find it through the
        // new one.
        EXPECT_EQ(os::NamedHold::Look("hold"), os::Presence::Held);
        EXPECT_EQ(os::NamedHold::Take("hold"), nullptr);
    }
    // The folder x lies inside the root but is a root of its own, so the same name is free there.
    setenv("VYRDAX_ROOT", (root / "x").c_str(), 1);
    EXPECT_NE(os::NamedHold::Take("hold"), nullptr);
    // The variable and the working folder belong to the whole process, and later tests in it rely
    // on them.
    setenv("VYRDAX_ROOT", root.c_str(), 1);
    std::filesystem::current_path(working);
}

TEST(NamedEvent, KeepsTheKindAndStateThatItsCreatorGaveIt) {
    test::OtherProcess creator([] { return std::make_unique<OEvent>("event", EventReset::Automatic, true); });
    {
        // The event exists already, so the kind and state given here are ignored. The first wait
        // passes because the creator set the event, and the second fails because it is automatic
        // and the first wait used the signal up.
        OEvent event("event", EventReset::Manual, false);
        EXPECT_TRUE(event.Wait(0ms));
        EXPECT_FALSE(event.Wait(2ms));
        // A temporary object sets the event and is gone at once. The signal must stay, or the
        // endless wait below would hang.
        OEvent("event", EventReset::Manual, false).Set();
        EXPECT_TRUE(event.Wait(kForever));
    }
    // The objects of this process are closed, so only the creator keeps the name alive.
    EXPECT_TRUE(OEvent::Exists("event"));
    creator.Kill();
    EXPECT_FALSE(OEvent::Exists("event"));
}

}  // namespace
}  // namespace vyrdax
