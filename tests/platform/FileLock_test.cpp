/*
 * Tests for TFileLock, a per-path lock. The first test checks the three states Held reports and
 * that releasing the handle or calling RemoveAndRelease frees the path for the next holder. The
 * second forks a child that takes the lock and exits without clean-up, then checks that the lock
 * ends with that process.
 */
#include "platform/FileLock.h"

#include "tests/support/Scratch.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

TEST(FileLock, ExcludesOtherHoldersUntilReleased)
{
    const std::string path = ScratchDir() + "/run.lock";
    // Held gives -1 when the file is missing, 1 while someone holds the lock and 0 when the file
    // exists but nobody holds it.
    EXPECT_EQ(TFileLock::Held(path), -1);   // no file yet
    auto a = TFileLock::TryLock(path);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Path(), path);
    EXPECT_EQ(TFileLock::Held(path), 1);
    // The lock is refused even inside the process that holds it, so exclusion works between
    // separate opens and not only between processes.
    EXPECT_FALSE(TFileLock::TryLock(path));   // a second open of the file, as another copy would
    EXPECT_EQ(TFileLock::Held(path), 1);      // probing took nothing away
    // Dropping the handle releases the lock but leaves the file in place, so Held reports 0 and
    // not -1.
    a.reset();
    EXPECT_EQ(TFileLock::Held(path), 0);
    auto b = TFileLock::Lock(path);
    ASSERT_TRUE(b);
    // RemoveAndRelease also deletes the file, which is why Held then reports -1.
    b->RemoveAndRelease();
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(TFileLock::Held(path), -1);
}

TEST(FileLock, ALockEndsWithTheProcessThatHeldIt)
{
    const std::string path = ScratchDir() + "/run.lock";
    // One pipe carries the child's result to the parent. The other carries the parent's go byte,
    // so the child keeps the lock while the parent probes.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = TFileLock::TryLock(path);
        const char ok = lock ? 1 : 0;
        char go;
        if (write(toParent[1], &ok, 1) != 1 || read(toChild[0], &go, 1) != 1) _exit(2);
        _exit(0);   // no clean-up, as in a crash
    }
    char ok = 0;
    ASSERT_EQ(read(toParent[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(TFileLock::Held(path), 1);
    EXPECT_FALSE(TFileLock::TryLock(path));
    const char go = 1;
    ASSERT_EQ(write(toChild[1], &go, 1), 1);
    int status = 0;
    // No release call runs in the child, yet the lock must be free once waitpid has reaped it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
    EXPECT_EQ(TFileLock::Held(path), 0);
    EXPECT_TRUE(TFileLock::TryLock(path));
}
