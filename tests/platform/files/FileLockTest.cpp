/*
 * Tests FileLock's two ways of taking an exclusive lock on a file. tryLock answers at once, and
 * lockWithin waits up to a given time. Both come back empty while another open file holds the
 * lock.
 */
#include "platform/files/FileLock.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace zelmor;

TEST(FileLock, TryLockTakesAFreeLockAndLeavesAHeldOne)
{
    TemporaryFolder folder;
    const auto path = folder.path() / "instance.lock";
    auto first = FileLock::tryLock(path);
    ASSERT_TRUE(first);
    EXPECT_FALSE(FileLock::tryLock(path)) << "held by another open file";
    first.reset();
    EXPECT_TRUE(FileLock::tryLock(path)) << "free again once released";
    // A missing parent folder is an error rather than an empty result, so tryLock makes no folders
    // on the way.
    EXPECT_THROW(FileLock::tryLock(folder.path() / "missing" / "instance.lock"), std::runtime_error);
}

TEST(FileLock, LockWithinGivesUpOnAHeldLockAfterItsWait)
{
    TemporaryFolder folder;
    const auto path = folder.path() / "user-defaults.json.lock";
    auto held = FileLock::lockWithin(path, std::chrono::milliseconds(0));
    ASSERT_TRUE(held) << "a free lock is taken at once";
    EXPECT_FALSE(FileLock::lockWithin(path, std::chrono::milliseconds(10)));
    held.reset();
    EXPECT_TRUE(FileLock::lockWithin(path, std::chrono::milliseconds(10)));
}
