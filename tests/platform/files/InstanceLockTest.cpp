/*
 * Tests how takeInstanceLock picks a folder for the single-instance lock from an ordered list. It
 * takes the lock in the first folder that can hold the lock file and moves past a folder that
 * cannot. It stops at a folder where the lock is already held and reports another instance. The
 * result carries the lock, the heldByAnother flag, and a failure text naming each folder when none
 * worked. A symbolic link at the lock's name makes a folder unusable and is never followed.
 */
#include "platform/files/InstanceLock.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace zelmor;

namespace {

// The same name is used in both folders, so a test can tell which folder took the lock by where
// the file appears.
constexpr const char* lockName = "instance.lock";

// A runtime folder and a settings folder; `spoil` makes the runtime one unusable.
struct Folders {
    TemporaryFolder root;
    std::filesystem::path runtime = root.path() / "runtime";
    std::filesystem::path settings = root.path() / "config" / "zelmor-prayer";
    // The runtime folder comes first, so the settings folder is used only when the runtime one
    // cannot hold the lock.
    std::vector<std::filesystem::path> both() const { return {runtime, settings}; }
};

struct UnusableRuntimeCase {
    const char* name;
    std::function<void(const Folders&)> spoil;
};

class UnusableRuntimeFolder : public ::testing::TestWithParam<UnusableRuntimeCase> {};

TEST_P(UnusableRuntimeFolder, LeavesTheLockToTheSettingsFolder)
{
    Folders folders;
    // Only the runtime folder is made here. The settings folder, two levels deep, is created by
    // takeInstanceLock itself, as the regular-file check below shows.
    std::filesystem::create_directories(folders.runtime);
    GetParam().spoil(folders);

    const InstanceLock first = takeInstanceLock(folders.both(), lockName);
    ASSERT_TRUE(first.lock) << first.failure;
    EXPECT_TRUE(std::filesystem::is_regular_file(folders.settings / lockName));

    // The second call also passes over the spoiled runtime folder and meets the first lock in the
    // settings folder. It therefore reports another holder rather than a failure.
    const InstanceLock second = takeInstanceLock(folders.both(), lockName);
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.heldByAnother) << second.failure;
}

// Each case leaves the runtime folder unable to hold a lock file, and each test takes its name
// from the case's name.
INSTANTIATE_TEST_SUITE_P(
    InstanceLock, UnusableRuntimeFolder,
    ::testing::Values(
        UnusableRuntimeCase{"LockIsAFolder",
                            [](const Folders& f) { std::filesystem::create_directory(f.runtime / lockName); }},
        // Another user's file, or one not made yet: nothing is created or locked through the link.
        UnusableRuntimeCase{"LockIsADanglingLink",
                            [](const Folders& f) {
                                std::filesystem::create_symlink(f.root.path() / "elsewhere", f.runtime / lockName);
                            }},
        UnusableRuntimeCase{"LockIsALinkToAFile",
                            [](const Folders& f) {
                                std::ofstream(f.root.path() / "someone-elses").close();
                                std::filesystem::create_symlink(f.root.path() / "someone-elses", f.runtime / lockName);
                            }},
        // As after `su` with the old user's runtime folder, or a path through a file.
        UnusableRuntimeCase{"FolderCannotBeMade",
                            [](const Folders& f) {
                                // A plain file at the folder's path makes the folder impossible to
                                // create and any path through it unusable.
                                std::filesystem::remove(f.runtime);
                                std::ofstream(f.runtime).close();
                            }}),
    [](const auto& info) { return info.param.name; });

TEST(InstanceLock, ALinkAtTheLocksNameIsNeverFollowed)
{
    Folders folders;
    std::filesystem::create_directories(folders.runtime);
    const auto target = folders.root.path() / "elsewhere";
    std::filesystem::create_symlink(target, folders.runtime / lockName);
    // The result does not matter here: nothing may appear at the dangling link's target.
    takeInstanceLock(folders.both(), lockName);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(InstanceLock, ALockHeldInTheRuntimeFolderMeansAnotherInstance)
{
    Folders folders;
    // Neither folder exists yet, so the runtime folder is made and takes the lock, and the
    // settings folder is never touched.
    const InstanceLock first = takeInstanceLock(folders.both(), lockName);
    ASSERT_TRUE(first.lock);
    EXPECT_TRUE(std::filesystem::exists(folders.runtime / lockName));
    EXPECT_FALSE(std::filesystem::exists(folders.settings / lockName)) << "the first usable folder holds it";

    const InstanceLock second = takeInstanceLock(folders.both(), lockName);
    // A lock held in the first usable folder ends the search, so the second call does not move on
    // to the settings folder.
    EXPECT_TRUE(second.heldByAnother);
    EXPECT_FALSE(second.lock);
}

TEST(InstanceLock, NoUsableFolderIsAFailureNamingEach)
{
    Folders folders;
    // A folder at the lock's name spoils the runtime folder, and a file at the settings folder's
    // path spoils that one, leaving no usable folder.
    std::filesystem::create_directories(folders.runtime / lockName);
    std::filesystem::create_directories(folders.settings.parent_path());
    std::ofstream(folders.settings).close();

    const InstanceLock result = takeInstanceLock(folders.both(), lockName);
    EXPECT_FALSE(result.lock);
    // No held lock was ever met, so this counts as a plain failure and not as another instance.
    EXPECT_FALSE(result.heldByAnother);
    EXPECT_NE(result.failure.find(folders.runtime.string()), std::string::npos) << result.failure;
    EXPECT_NE(result.failure.find(folders.settings.string()), std::string::npos) << result.failure;

    // An empty folder list also fails with an explanation rather than an empty text.
    EXPECT_FALSE(takeInstanceLock({}, lockName).failure.empty());
}

}  // namespace
