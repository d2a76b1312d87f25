/*
 * Tests the file password store, a fallback chain of stores, and the system random source. The
 * file store's coroutine read and add run through a manual executor against a keyring folder two
 * levels inside a fresh temporary folder. These tests check permissions, adds that never
 * overwrite, empty items, name escaping and error codes. The chain puts a PreferredStore that can
 * be made unreachable in front of a scripted fallback, and the tests check which store holds or
 * answers for an item.
 */
#include "platform/FallbackPasswordStore.h"
#include "platform/FilePasswordStore.h"
#include "platform/SecureRandom.h"
#include "support/ScriptedPasswordStore.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace zelmor;
using namespace zelmor::test;

namespace {

// Masks off the file-type bits and keeps permission, setuid, setgid and sticky bits, so 0600 can
// be compared directly. Because info is zero-initialised, a failed stat is reported and 0 is
// returned.
mode_t modeOf(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class FilePasswordStoreTest : public ::testing::Test {
protected:
    PasswordStoreReadResult read(FilePasswordStore& store)
    {
        return runTask(executor, store.read("com.zelmor.prayer.desktop-link", "install-token"));
    }
    PasswordStoreStatus add(FilePasswordStore& store, std::string_view bytes)
    {
        return runTask(executor, store.add("com.zelmor.prayer.desktop-link", "install-token", bytesOf(bytes)));
    }

    ManualExecutor executor;
    TemporaryFolder temporary;
    // The folder and its parent do not exist yet, so the store must create both. The first test
    // checks that both end up with mode 0700.
    std::filesystem::path folder = temporary.path() / "state" / "zelmor-prayer" / "keyring";
    FilePasswordStore store{folder};
};

TEST_F(FilePasswordStoreTest, AnAddedItemIsPrivateAndReadBackByANewStore)
{
    // Reading before any add reports itemNotFound, not an error.
    EXPECT_EQ(read(store).status, PasswordStoreStatus::itemNotFound());
    EXPECT_EQ(add(store, "token-1"), PasswordStoreStatus::ok());

    const auto item = store.itemPath("com.zelmor.prayer.desktop-link", "install-token");
    EXPECT_EQ(item.parent_path(), folder);
    EXPECT_EQ(modeOf(item), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder.parent_path()), 0700u);
    // Exactly one entry in the folder means the write left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file is left";

    // A second store on the same folder reads the item back, so the data is on disk rather than
    // held in the first store.
    FilePasswordStore again(folder);
    EXPECT_EQ(read(again), (PasswordStoreReadResult{PasswordStoreStatus::ok(), bytesOf("token-1")}));
}

TEST_F(FilePasswordStoreTest, AnExistingItemIsNeverReplaced)
{
    ASSERT_EQ(add(store, "first"), PasswordStoreStatus::ok());
    // A second add to the same item reports duplicateItem and leaves the first bytes in place.
    EXPECT_EQ(add(store, "second"), PasswordStoreStatus::duplicateItem());
    EXPECT_EQ(read(store).data, bytesOf("first"));
}

TEST_F(FilePasswordStoreTest, AnEmptyItemReadsAsEmptyAndStaysSo)
{
    // An empty file made by hand counts as an existing item. It reads as ok with no bytes, and a
    // later add neither fills it nor replaces it.
    std::filesystem::create_directories(folder);
    const auto item = store.itemPath("com.zelmor.prayer.desktop-link", "install-token");
    std::ofstream(item).close();

    EXPECT_EQ(read(store), (PasswordStoreReadResult{PasswordStoreStatus::ok(), std::vector<std::uint8_t>{}}));
    EXPECT_EQ(add(store, "token"), PasswordStoreStatus::duplicateItem());
    EXPECT_EQ(std::filesystem::file_size(item), 0u);
}

TEST_F(FilePasswordStoreTest, NamesCannotLeaveTheFolder)
{
    // A slash becomes %2F, a space becomes %20, and service and account are joined with @. A name
    // such as "../up" therefore stays one file name inside the folder.
    EXPECT_EQ(store.itemPath("../up", "a/b c").filename(), "..%2Fup@a%2Fb%20c");
    EXPECT_EQ(store.itemPath("../up", "a/b c").parent_path(), folder);
}

TEST_F(FilePasswordStoreTest, AFolderThatCannotBeMadeIsReportedWithItsErrno)
{
    std::filesystem::create_directories(temporary.path() / "state");
    // A regular file where the folder must be created makes folder creation fail. The add reports
    // the kind other together with a nonzero errno.
    std::ofstream(temporary.path() / "state" / "zelmor-prayer").close();  // a file where the folder goes
    const auto status = add(store, "token");
    EXPECT_EQ(status.kind, PasswordStoreStatus::Kind::other);
    EXPECT_NE(status.code, 0);
}

TEST(FilePasswordStoreFolder, FollowsXdgStateHome)
{
    // setenv changes the whole test process, so the earlier value is saved and restored, or the
    // variable is unset if it was absent.
    const char* previous = std::getenv("XDG_STATE_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
    EXPECT_EQ(FilePasswordStore::defaultFolder(), "/var/tmp/state/zelmor-prayer/keyring");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    // A relative value is not used. The base folder ends in a folder named state rather than
    // "relative".
    EXPECT_EQ(FilePasswordStore::defaultFolder().parent_path().parent_path().filename(), "state");
    if (previous)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

// The preferred store as the fallback chain sees it: reachable with scripted answers, or not at all.
class PreferredStore final : public GenericPasswordStore {
public:
    Task<PasswordStoreReadResult> read(std::string service, std::string account) override
    {
        // Calls are counted before the reachability check, so attempts on an unreachable store are
        // counted too.
        ++calls;
        // Unreachability is signalled by throwing the unavailable error. Per the tests below, the
        // chain then reads from and adds to the fallback instead.
        if (!reachable)
            throw PasswordStoreUnavailableError("no service");
        co_return co_await scripted.read(std::move(service), std::move(account));
    }
    Task<PasswordStoreStatus> add(std::string service, std::string account, std::vector<std::uint8_t> data) override
    {
        ++calls;
        if (!reachable)
            throw PasswordStoreUnavailableError("no service");
        co_return co_await scripted.add(std::move(service), std::move(account), std::move(data));
    }

    bool reachable = true;
    int calls = 0;
    ScriptedPasswordStore scripted;
};

class FallbackPasswordStoreTest : public ::testing::Test {
protected:
    PasswordStoreReadResult read() { return runTask(executor, chain.read("service", "account")); }
    PasswordStoreStatus add(std::string_view bytes) { return runTask(executor, chain.add("service", "account", bytesOf(bytes))); }

    ManualExecutor executor;
    std::shared_ptr<PreferredStore> preferred = std::make_shared<PreferredStore>();
    std::shared_ptr<ScriptedPasswordStore> fallback = std::make_shared<ScriptedPasswordStore>();
    FallbackPasswordStore chain{preferred, fallback};
};

TEST_F(FallbackPasswordStoreTest, AReachableServiceKeepsTheItem)
{
    EXPECT_EQ(add("token"), PasswordStoreStatus::ok());
    EXPECT_EQ(read().data, bytesOf("token"));
    EXPECT_TRUE(preferred->scripted.added.size() == 1 && fallback->added.empty());
}

TEST_F(FallbackPasswordStoreTest, WithoutAServiceTheFileKeepsTheItem)
{
    preferred->reachable = false;
    EXPECT_EQ(add("token"), PasswordStoreStatus::ok());
    EXPECT_EQ(read().data, bytesOf("token"));
    EXPECT_TRUE(preferred->scripted.added.empty() && fallback->added.size() == 1);
}

TEST_F(FallbackPasswordStoreTest, AnItemFiledWhileTheServiceWasAwayIsStillFound)
{
    fallback->readResult = {PasswordStoreStatus::ok(), bytesOf("filed earlier")};
    EXPECT_EQ(read().data, bytesOf("filed earlier"));
    // The preferred store is reachable and asked exactly once, yet the item held by the fallback
    // is returned.
    EXPECT_EQ(preferred->calls, 1);
}

TEST_F(FallbackPasswordStoreTest, AServiceThatRefusesTheReadIsNotBypassed)
{
    preferred->scripted.readResult = {PasswordStoreStatus::other(3), std::nullopt};
    fallback->readResult = {PasswordStoreStatus::ok(), bytesOf("file")};
    // A reachable service's error status is passed back unchanged, and the fallback is never read.
    EXPECT_EQ(read().status, PasswordStoreStatus::other(3));
    EXPECT_EQ(fallback->reads, 0);
}

TEST(SystemSecureRandom, FillsLargeBuffers)
{
    SystemSecureRandom random;
    // Each buffer is 1 MiB. Two fills that differ and an empty span that succeeds are the only
    // checks.
    std::vector<std::uint8_t> first(1 << 20), second(1 << 20);
    ASSERT_TRUE(random.fill(first));
    ASSERT_TRUE(random.fill(second));
    EXPECT_NE(first, second);
    EXPECT_TRUE(random.fill(std::span<std::uint8_t>()));
}

}  // namespace
