/*
 * Tests a file-backed password store, a chain that prefers another store and falls back to the
 * file one, and the system random source. FilePasswordStoreTest builds a store over a nested
 * folder inside a temporary folder. It drives the store's coroutine read and add to completion on
 * a manual executor through runTask. UnusableItems reuses that fixture, placing one kind of
 * unusable item at a time. FallbackPasswordStoreTest pairs a PreferredStore, whose reachability
 * and scripted answers each test sets, with a FilePasswordStore, and checks which store the chain
 * asks and whose status it returns. Log output goes to a capturing sink so tests can count and
 * search messages.
 */
#include "platform/secrets/FallbackPasswordStore.h"
#include "platform/secrets/FilePasswordStore.h"
#include "platform/secrets/SecureRandom.h"
#include "support/CapturingLogSink.h"
#include "support/ScriptedPasswordStore.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace zelmor;
using namespace zelmor::test;

namespace {

// Masks st_mode to the permission bits so comparisons such as 0600 ignore the file-type bits. A
// failed stat is recorded as a test failure, but the function still returns, giving 0 from the
// zeroed struct.
mode_t modeOf(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class FilePasswordStoreTest : public ::testing::Test {
protected:
    // Both helpers use the same service and account, so they and item() all refer to one item
    // path.
    PasswordStoreReadResult read(FilePasswordStore& store)
    {
        return runTask(executor, store.read("com.zelmor.prayer.desktop-link", "install-token"));
    }
    PasswordStoreStatus add(FilePasswordStore& store, std::string_view bytes)
    {
        return runTask(executor, store.add("com.zelmor.prayer.desktop-link", "install-token", bytesOf(bytes)));
    }

    std::filesystem::path item() const { return store.itemPath("com.zelmor.prayer.desktop-link", "install-token"); }

    ManualExecutor executor;
    CapturingLogSink log;
    TemporaryFolder temporary;
    // The store's folder lies two levels below folders that do not exist yet, so tests can see the
    // store create them and check the modes it gives each level.
    std::filesystem::path folder = temporary.path() / "state" / "zelmor-prayer" / "keyring";
    // Members are initialised in declaration order, so folder and log are ready before the store
    // is constructed from them.
    FilePasswordStore store{folder, log};
};

// Before any add, the folder does not exist, yet the read reports itemNotFound rather than an
// error. After the add, a second store over the same folder returns the bytes, which shows they
// reached the file.
TEST_F(FilePasswordStoreTest, AnAddedItemIsPrivateAndReadBackByANewStore)
{
    EXPECT_EQ(read(store).status, PasswordStoreStatus::itemNotFound());
    EXPECT_EQ(add(store, "token-1"), PasswordStoreStatus::ok());

    const auto item = store.itemPath("com.zelmor.prayer.desktop-link", "install-token");
    EXPECT_EQ(item.parent_path(), folder);
    EXPECT_EQ(modeOf(item), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder.parent_path()), 0700u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file is left";
    EXPECT_TRUE(log.entries().empty());

    FilePasswordStore again(folder, log);
    EXPECT_EQ(read(again), (PasswordStoreReadResult{PasswordStoreStatus::ok(), bytesOf("token-1")}));
}

TEST_F(FilePasswordStoreTest, AnExistingItemIsNeverReplaced)
{
    ASSERT_EQ(add(store, "first"), PasswordStoreStatus::ok());
    EXPECT_EQ(add(store, "second"), PasswordStoreStatus::duplicateItem());
    EXPECT_EQ(read(store).data, bytesOf("first"));
}

// Without a validator, an empty file counts as an existing item: read gives ok with zero bytes,
// and add refuses to replace it. The same empty file is set aside in UnusableItems only because
// that store checks the bytes with fiveLetters.
TEST_F(FilePasswordStoreTest, AnEmptyItemReadsAsEmptyAndStaysSo)
{
    std::filesystem::create_directories(folder);
    const auto item = store.itemPath("com.zelmor.prayer.desktop-link", "install-token");
    std::ofstream(item).close();

    EXPECT_EQ(read(store), (PasswordStoreReadResult{PasswordStoreStatus::ok(), std::vector<std::uint8_t>{}}));
    EXPECT_EQ(add(store, "token"), PasswordStoreStatus::duplicateItem());
    EXPECT_EQ(std::filesystem::file_size(item), 0u);
}

TEST_F(FilePasswordStoreTest, NamesCannotLeaveTheFolder)
{
    // '/' becomes %2F and a space %20, and service and account are joined by '@'. So '../up' with
    // 'a/b c' maps to '..%2Fup@a%2Fb%20c', a single name inside the folder.
    EXPECT_EQ(store.itemPath("../up", "a/b c").filename(), "..%2Fup@a%2Fb%20c");
    EXPECT_EQ(store.itemPath("../up", "a/b c").parent_path(), folder);
}

// What may stand at an item's name besides an item this store wrote.
struct UnusableItem {
    // Used as the test-name suffix by the instantiation's name generator, so it must be a valid
    // identifier.
    const char* name;
    // Creates the unusable entry at the item path after the test has created the folder.
    std::function<void(const std::filesystem::path& item)> make;
};

// The temporary stream is destroyed at the end of the full expression, so the file is flushed and
// closed when writeFile returns.
void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class UnusableItems : public FilePasswordStoreTest, public ::testing::WithParamInterface<UnusableItem> {};

// Five lowercase letters, as a caller's own format might demand.
bool fiveLetters(std::span<const std::uint8_t> bytes)
{
    // True only for exactly five bytes, each from 'a' to 'z'. For example, 'abcde' and 'fresh'
    // pass, while 'abcd\n' and the empty file fail.
    return bytes.size() == 5 && std::all_of(bytes.begin(), bytes.end(), [](auto c) { return c >= 'a' && c <= 'z'; });
}

TEST_P(UnusableItems, AreSetAsideSoThatANewItemCanBeAdded)
{
    // This store gets fiveLetters as its validator; the fixture's store, which has none, is not
    // used here.
    FilePasswordStore checked(folder, log, fiveLetters);
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    GetParam().make(item());

    // Each unusable case reads as itemNotFound rather than an error, so a caller can go on to add.
    EXPECT_EQ(runTask(executor, checked.read("com.zelmor.prayer.desktop-link", "install-token")).status,
              PasswordStoreStatus::itemNotFound());
    // The entry is renamed to the item path plus '.bad-1'. symlink_status checks the entry itself,
    // so a moved link counts without following it.
    const auto aside = std::filesystem::path(item().string() + ".bad-1");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(aside))) << "kept for a look";
    ASSERT_EQ(log.messages().size(), 1u);
    // The message must name the set-aside path so someone can find the kept entry.
    EXPECT_NE(log.messages()[0].find(aside.string()), std::string::npos) << log.messages()[0];

    // Once the name is free, an add succeeds, and the read returns 'fresh', which passes
    // fiveLetters.
    EXPECT_EQ(runTask(executor, checked.add("com.zelmor.prayer.desktop-link", "install-token", bytesOf("fresh"))),
              PasswordStoreStatus::ok());
    EXPECT_EQ(runTask(executor, checked.read("com.zelmor.prayer.desktop-link", "install-token")).data,
              bytesOf("fresh"));
}

INSTANTIATE_TEST_SUITE_P(
    FilePasswordStore, UnusableItems,
    ::testing::Values(
        // Opened without O_NONBLOCK, a FIFO with no writer blocks the reader for good.
        UnusableItem{"Fifo", [](const auto& item) { ASSERT_EQ(::mkfifo(item.c_str(), 0600), 0); }},
        UnusableItem{"Folder", [](const auto& item) { std::filesystem::create_directory(item); }},
        UnusableItem{"LinkToAGoodFile",
                     [](const auto& item) {
                         // The target holds 'abcde', which would pass fiveLetters, so only the
                         // link makes this item unusable.
                         writeFile(item.string() + "-target", "abcde");
                         std::filesystem::create_symlink(item.string() + "-target", item);
                     }},
        UnusableItem{"Empty", [](const auto& item) { writeFile(item, ""); }},
        UnusableItem{"WithANewline", [](const auto& item) { writeFile(item, "abcd\n"); }},
        UnusableItem{"NotUTF8", [](const auto& item) { writeFile(item, "ab\xC3" "(d"); }},
        // Sparse: 100 MB that are never read whole.
        UnusableItem{"Huge",
                     [](const auto& item) {
                         // The first five bytes would pass fiveLetters; resize_file extends the
                         // file with zeros to 100,000,000 bytes, so only its size makes it
                         // unusable.
                         writeFile(item, "abcde");
                         std::filesystem::resize_file(item, 100'000'000);
                     }}),
    [](const auto& info) { return info.param.name; });

// Group and other bits are removed on a read as well as on an add, with one log line per fix-up.
// Reopening the folder to 0755 between the calls shows the check runs on each call, not only the
// first.
TEST_F(FilePasswordStoreTest, AFolderOpenToOthersIsMadePrivate)
{
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(read(store).status, PasswordStoreStatus::itemNotFound());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(log.messages().size(), 1u);

    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(add(store, "token"), PasswordStoreStatus::ok());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(log.messages().size(), 2u);
}

TEST_F(FilePasswordStoreTest, AFolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder away";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    // Both calls fail with EPERM, and the add leaves no item in a folder owned by another user.
    EXPECT_EQ(read(store).status, PasswordStoreStatus::other(EPERM));
    EXPECT_EQ(add(store, "token"), PasswordStoreStatus::other(EPERM));
    EXPECT_FALSE(std::filesystem::exists(item()));
}

TEST_F(FilePasswordStoreTest, AFolderThatCannotBeMadeIsReportedWithItsErrno)
{
    std::filesystem::create_directories(temporary.path() / "state");
    std::ofstream(temporary.path() / "state" / "zelmor-prayer").close();  // a file where the folder goes
    // The store must create its folders under a plain file. The test requires only kind other and
    // a nonzero errno, not a particular code.
    const auto status = add(store, "token");
    EXPECT_EQ(status.kind, PasswordStoreStatus::Kind::other);
    EXPECT_NE(status.code, 0);
}

TEST(FilePasswordStoreFolder, FollowsXdgStateHome)
{
    // The value is copied, because setenv below may invalidate the pointer getenv returned.
    const char* previous = std::getenv("XDG_STATE_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
    EXPECT_EQ(FilePasswordStore::defaultFolder(), "/var/tmp/state/zelmor-prayer/keyring");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    // For a relative value, the test leaves the base open and only requires that the folder two
    // levels up is named 'state'.
    EXPECT_EQ(FilePasswordStore::defaultFolder().parent_path().parent_path().filename(), "state");
    if (previous)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

// The preferred store as the fallback chain sees it: reachable with scripted answers, or not at all.
class PreferredStore final : public GenericPasswordStore {
public:
    // Each call is counted, reachable or not, so tests can prove the chain never called.
    // Unreachable means throwing PasswordStoreUnavailableError instead of returning a status.
    Task<PasswordStoreReadResult> read(std::string service, std::string account) override
    {
        ++calls;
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
    // Reads the file store directly, bypassing the chain, to see where an item landed; nullopt
    // means the file store returned no data.
    std::optional<std::vector<std::uint8_t>> filed()
    {
        return runTask(executor, files->read("service", "account")).data;
    }

    ManualExecutor executor;
    CapturingLogSink log;
    TemporaryFolder temporary;
    std::shared_ptr<PreferredStore> preferred = std::make_shared<PreferredStore>();
    // Tests that swap in a fresh file store also build a new chain from the new pointer rather
    // than reusing chain.
    std::shared_ptr<FilePasswordStore> files = std::make_shared<FilePasswordStore>(temporary.path() / "keyring", log);
    FallbackPasswordStore chain{preferred, files};
};

TEST_F(FallbackPasswordStoreTest, AServiceThatCanKeepTheItemKeepsIt)
{
    // The service keeps the item: it records one add, and the file store holds nothing.
    EXPECT_EQ(add("token"), PasswordStoreStatus::ok());
    EXPECT_EQ(read().data, bytesOf("token"));
    EXPECT_EQ(preferred->scripted.added.size(), 1u);
    EXPECT_EQ(filed(), std::nullopt);
}

TEST_F(FallbackPasswordStoreTest, OtherwiseTheFileKeepsIt)
{
    // Covers a service that cannot be reached and one that answers the add with a failure. Each
    // round gets a new file store in its own folder, so the first round's item cannot make the
    // second a duplicate. filed() reads the store this round installed.
    for (const bool reachable : {false, true}) {
        SCOPED_TRACE(reachable);
        TemporaryFolder other;
        files = std::make_shared<FilePasswordStore>(other.path() / "keyring", log);
        FallbackPasswordStore local{preferred, files};
        preferred->reachable = reachable;
        preferred->scripted.addStatus = PasswordStoreStatus::other(2);  // a locked collection
        preferred->scripted.added.clear();

        EXPECT_EQ(runTask(executor, local.add("service", "account", bytesOf("token"))), PasswordStoreStatus::ok());
        EXPECT_EQ(filed(), bytesOf("token"));
        EXPECT_EQ(runTask(executor, local.read("service", "account")).data, bytesOf("token"));
    }
}

// The service is scripted to return 'other', but the filed item comes back, and the service is
// never called.
TEST_F(FallbackPasswordStoreTest, AFiledItemIsReadWithoutAskingTheService)
{
    runTask(executor, files->add("service", "account", bytesOf("filed earlier")));
    preferred->scripted.readResult = {PasswordStoreStatus::ok(), bytesOf("other")};
    EXPECT_EQ(read().data, bytesOf("filed earlier"));
    EXPECT_EQ(preferred->calls, 0);
}

// An item in the file store makes the add a duplicate before the service is asked. With an empty
// file store, the service's duplicate status is passed on, and nothing is filed.
TEST_F(FallbackPasswordStoreTest, AnItemInEitherStoreIsNeverAddedAgain)
{
    runTask(executor, files->add("service", "account", bytesOf("filed")));
    EXPECT_EQ(add("second"), PasswordStoreStatus::duplicateItem());
    EXPECT_EQ(preferred->calls, 0);

    TemporaryFolder other;
    files = std::make_shared<FilePasswordStore>(other.path() / "keyring", log);
    FallbackPasswordStore fresh{preferred, files};
    preferred->scripted.addStatus = PasswordStoreStatus::duplicateItem();
    EXPECT_EQ(runTask(executor, fresh.add("service", "account", bytesOf("second"))),
              PasswordStoreStatus::duplicateItem());
    EXPECT_EQ(filed(), std::nullopt);
}

// A service failure other than itemNotFound is returned as is, not answered from the empty file
// store.
TEST_F(FallbackPasswordStoreTest, AServiceThatRefusesTheReadIsNotBypassed)
{
    preferred->scripted.readResult = {PasswordStoreStatus::other(3), std::nullopt};
    EXPECT_EQ(read().status, PasswordStoreStatus::other(3));
}

// The keyring path is a plain file, so the file store fails with ENOTDIR. The chain still asks the
// service, and an item found there wins. Otherwise, the file store's error is returned in place of
// itemNotFound, whether the service has no item, fails or cannot be reached.
TEST_F(FallbackPasswordStoreTest, FilesThatCannotBeReadHideNoItemOfTheService)
{
    std::ofstream(temporary.path() / "keyring").close();  // a file where the folder goes
    const PasswordStoreStatus unreadable = runTask(executor, files->read("service", "account")).status;
    ASSERT_EQ(unreadable, PasswordStoreStatus::other(ENOTDIR));

    preferred->scripted.readResult = {PasswordStoreStatus::ok(), bytesOf("kept")};
    EXPECT_EQ(read(), (PasswordStoreReadResult{PasswordStoreStatus::ok(), bytesOf("kept")}));
    EXPECT_EQ(preferred->scripted.reads, 1) << "asked once";

    // Without an item there, the files' failure stands: a caller makes no second token.
    preferred->scripted.readResult = {PasswordStoreStatus::itemNotFound(), std::nullopt};
    EXPECT_EQ(read().status, unreadable);
    preferred->scripted.readResult = {PasswordStoreStatus::other(3), std::nullopt};
    EXPECT_EQ(read().status, unreadable);
    preferred->reachable = false;
    EXPECT_EQ(read().status, unreadable);
}

// With the folder lock held for one executor time unit, the add is still waiting. It completes ok
// within 0.1 after release. Held for 10 units, a second add, using another service so no duplicate
// can interfere, gives up with EAGAIN. So the wait lies between 1 and 10 units.
TEST_F(FallbackPasswordStoreTest, AnAddWaitsForTheFolderLockABoundedTime)
{
    auto holder = files->tryLockFolder();
    ASSERT_TRUE(holder.lock);
    auto waiting = spawn(executor, chain.add("service", "account", bytesOf("token")));
    executor.advance(1);
    EXPECT_FALSE(waiting.isDone());
    holder.lock.reset();
    executor.advance(0.1);
    ASSERT_TRUE(waiting.isDone());
    EXPECT_EQ(waiting.result(), PasswordStoreStatus::ok());

    holder = files->tryLockFolder();
    auto given = spawn(executor, chain.add("other", "account", bytesOf("token")));
    executor.advance(10);
    ASSERT_TRUE(given.isDone());
    EXPECT_EQ(given.result(), PasswordStoreStatus::other(EAGAIN));
}

TEST(SystemSecureRandom, FillsLargeBuffers)
{
    SystemSecureRandom random;
    std::vector<std::uint8_t> first(1 << 20), second(1 << 20);
    // Two 1 MiB fills must both succeed and differ, and filling an empty span must also report
    // success.
    ASSERT_TRUE(random.fill(first));
    ASSERT_TRUE(random.fill(second));
    EXPECT_NE(first, second);
    EXPECT_TRUE(random.fill(std::span<std::uint8_t>()));
}

}  // namespace
