/*
 * Checks that tryLock grants a lock only while no other open holder has the file, that resetting
 * the holder frees it, and that a missing parent folder throws runtime_error.
 */
#include "platform/FileLock.h"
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
    EXPECT_THROW(FileLock::tryLock(folder.path() / "missing" / "instance.lock"), std::runtime_error);
}
