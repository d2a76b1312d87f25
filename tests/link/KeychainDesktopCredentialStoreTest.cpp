/*
 * Tests KeychainDesktopCredentialStore, which hands out one install token. It reads the item under
 * its service and account and returns stored bytes that pass its checks; otherwise it makes a
 * token from random bytes and adds it. A table drives it through each answer a scripted password
 * store can give. Further tests check that a success is cached and a failure is not, that
 * concurrent first calls share one attempt, and that a duplicate on add makes the other writer's
 * token the one kept. Others cover the shape of a made token and, with forked processes over a
 * real file store, that two racing first runs agree.
 */
#include "LinkTestSupport.h"

#include "link/DesktopCredentialError.h"
#include "link/KeychainDesktopCredentialStore.h"
#include "platform/files/FileLock.h"
#include "platform/secrets/FallbackPasswordStore.h"
#include "platform/secrets/FilePasswordStore.h"
#include "support/CapturingLogSink.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/wait.h>
#include <unistd.h>

using namespace zelmor;
using namespace zelmor::test;

namespace {

using Kind = DesktopCredentialError::Kind;

class CredentialStoreTest : public ::testing::Test {
protected:
    // Runs the call to completion on the manual executor and returns its token; errors escape to
    // the caller, which failure() relies on.
    std::string installToken() { return runTask(executor, store.installToken()); }

    // Turns a DesktopCredentialError into a value for comparison. nullopt means the call
    // succeeded; any other exception still propagates and fails the test.
    std::optional<DesktopCredentialError> failure()
    {
        try {
            installToken();
        } catch (const DesktopCredentialError& error) {
            return error;
        }
        return std::nullopt;
    }

    ManualExecutor executor;
    std::shared_ptr<ScriptedPasswordStore> passwords = std::make_shared<ScriptedPasswordStore>();
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    // The service and account names given here are checked against the added item in the rows that
    // make a new token.
    KeychainDesktopCredentialStore store{executor, passwords, random, "com.zelmor.prayer.desktop-link",
                                         "install-token"};
};

// One scripted answer from the store and what the call must end with: either `token` (or the
// `<new>` marker) or `error`, plus the number of adds the store saw.
struct TokenCase {
    const char* name;
    PasswordStoreReadResult read;
    PasswordStoreStatus add;
    bool randomFails;
    std::optional<std::string> token;  // "<new>" for a freshly made one
    std::optional<DesktopCredentialError> error;
    std::size_t adds;
};

const std::string newToken = "<new>";

class TokenCases : public CredentialStoreTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokenCases, ReadsMakesAndStoresAsTheStoreAnswers)
{
    const TokenCase& c = GetParam();
    passwords->readResult = c.read;
    passwords->addStatus = c.add;
    random->fails = c.randomFails;
    // A snapshot of the scripted item, used below to show that a call which added nothing also
    // left the item untouched.
    const auto itemBefore = passwords->readResult;

    if (c.error) {
        EXPECT_EQ(failure(), c.error);
    } else {
        const std::string token = installToken();
        if (*c.token == newToken) {
            // A made token is 43 characters of the URL-safe base64 alphabet. 32 random bytes are
            // 256 bits, and 256 / 6 rounds up to 43 characters with no padding.
            EXPECT_TRUE(std::regex_match(token, std::regex("[A-Za-z0-9_-]{43}"))) << token;
            ASSERT_EQ(passwords->added.size(), 1u);
            // The stored bytes are exactly the returned token, so a later read gives back the same
            // string.
            EXPECT_EQ(passwords->added[0].data, bytesOf(token));
            EXPECT_EQ(passwords->added[0].service, "com.zelmor.prayer.desktop-link");
            EXPECT_EQ(passwords->added[0].account, "install-token");
        } else {
            EXPECT_EQ(token, *c.token);
        }
    }
    EXPECT_EQ(passwords->added.size(), c.adds);
    if (c.adds == 0)
        EXPECT_EQ(passwords->readResult, itemBefore) << "the item stays as it was";
}

// An empty store: the read reports item-not-found with no data, which is the case where a token is
// made.
const PasswordStoreReadResult nothingStored{PasswordStoreStatus::itemNotFound(), std::nullopt};

PasswordStoreReadResult stored(std::vector<std::uint8_t> bytes)
{
    return {PasswordStoreStatus::ok(), std::move(bytes)};
}

// StoredToken shows that a stored item need not look like a made token: a non-empty UTF-8 item,
// non-ASCII included, is returned as stored. Empty data, missing data and non-UTF-8 data are each
// rejected without an add. The store's own status numbers pass unchanged into the read and write
// errors. DuplicateOnAdd still ends with the freshly made token. A failing random source fails
// before anything is added.
INSTANTIATE_TEST_SUITE_P(
    KeychainDesktopCredentialStore, TokenCases,
    ::testing::Values(
        TokenCase{"FirstRun", nothingStored, PasswordStoreStatus::ok(), false, newToken, {}, 1},
        TokenCase{"StoredToken", stored(bytesOf("stored token é")), PasswordStoreStatus::ok(), false,
                  "stored token é", {}, 0},
        TokenCase{"EmptyItem", stored({}), PasswordStoreStatus::ok(), false, {},
                  DesktopCredentialError::invalidStoredToken(), 0},
        TokenCase{"ItemWithoutData", {PasswordStoreStatus::ok(), std::nullopt}, PasswordStoreStatus::ok(), false, {},
                  DesktopCredentialError::invalidStoredToken(), 0},
        TokenCase{"NotUTF8", stored({0x61, 0xC3, 0x28}), PasswordStoreStatus::ok(), false, {},
                  DesktopCredentialError::invalidStoredToken(), 0},
        TokenCase{"ReadRefused", {PasswordStoreStatus::other(-25293), std::nullopt}, PasswordStoreStatus::ok(), false,
                  {}, DesktopCredentialError::keychainReadFailed(-25293), 0},
        TokenCase{"DuplicateOnAdd", nothingStored, PasswordStoreStatus::duplicateItem(), false, newToken, {}, 1},
        TokenCase{"AddRefused", nothingStored, PasswordStoreStatus::other(-34018), false, {},
                  DesktopCredentialError::keychainWriteFailed(-34018), 1},
        TokenCase{"RandomFails", nothingStored, PasswordStoreStatus::ok(), true, {},
                  DesktopCredentialError::randomBytesFailed(), 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(CredentialStoreTest, TheSecondCallTouchesNothing)
{
    const std::string first = installToken();
    const std::string second = installToken();
    // The first call reads once and adds once; the second is answered from the cache.
    EXPECT_EQ(second, first);
    EXPECT_EQ(passwords->reads, 1);
    EXPECT_EQ(passwords->added.size(), 1u);
}

// After a write failure, the next call repeats the whole sequence: a second read, then a second
// add whose bytes are the token it returns.
TEST_F(CredentialStoreTest, AFailedAddIsNotCached)
{
    passwords->addStatus = PasswordStoreStatus::other(5);
    EXPECT_EQ(failure(), DesktopCredentialError::keychainWriteFailed(5));

    passwords->addStatus = PasswordStoreStatus::ok();
    const std::string token = installToken();
    EXPECT_EQ(passwords->reads, 2) << "the next call starts again at the read";
    EXPECT_EQ(passwords->added.size(), 2u);
    EXPECT_EQ(passwords->added.back().data, bytesOf(token));
}

TEST_F(CredentialStoreTest, KnownBytesGiveAKnownToken)
{
    // Pins the token made from the scripted source's default bytes, so any change to the encoding
    // shows here.
    ScriptedRandom counting;
    EXPECT_EQ(makeInstallToken(counting), "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8");

    // A run of high-valued bytes pins the end of the alphabet, where the URL-safe form uses '-'
    // and '_' instead of '+' and '/'.
    ScriptedRandom high;
    high.bytes = {0xFB, 0xFF, 0xBF, 0xFB, 0xFF, 0xBF, 0xFB, 0xFF, 0xBF, 0xFB, 0xFF, 0xBF, 0xFB, 0xFF, 0xBF, 0xFB,
                  0xFF, 0xBF, 0xFB, 0xFF, 0xBF, 0xFB, 0xFF, 0xBF, 0xFB, 0xFF, 0xBF, 0xFB, 0xFF, 0xBF, 0xFF, 0xFE};
    EXPECT_EQ(makeInstallToken(high), "-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-_-___4");
}

TEST_F(CredentialStoreTest, TenConcurrentFirstCallsShareOneAttempt)
{
    // holdReads keeps every read pending until releaseReads, so all ten calls are in flight before
    // any answer; a single read means they all joined the first call's attempt.
    passwords->holdReads = true;
    std::vector<TaskHandle<std::string>> calls;
    for (int i = 0; i < 10; ++i)
        calls.push_back(spawn(executor, store.installToken()));
    executor.runUntilIdle();
    EXPECT_EQ(passwords->reads, 1);

    passwords->releaseReads();
    executor.runUntilIdle();

    ASSERT_EQ(passwords->added.size(), 1u);
    // The one added item is the token every caller must receive.
    const std::string token(passwords->added[0].data.begin(), passwords->added[0].data.end());
    for (const auto& call : calls) {
        ASSERT_TRUE(call.isDone());
        EXPECT_EQ(call.result(), token);
    }
}

TEST_F(CredentialStoreTest, ConcurrentCallersShareAFailureAndTheNextCallTriesAgain)
{
    passwords->holdReads = true;
    // A failing read, held back so both calls are waiting on it when it fails.
    passwords->readResult = {PasswordStoreStatus::other(-1), std::nullopt};
    auto first = spawn(executor, store.installToken());
    auto second = spawn(executor, store.installToken());
    executor.runUntilIdle();
    passwords->releaseReads();
    executor.runUntilIdle();
    // Both callers get the error from the one shared read.
    EXPECT_THROW(first.result(), DesktopCredentialError);
    EXPECT_THROW(second.result(), DesktopCredentialError);
    EXPECT_EQ(passwords->reads, 1);

    // With reads no longer held and an item present, a new call reads again rather than reusing
    // the earlier failure.
    passwords->holdReads = false;
    passwords->readResult = stored(bytesOf("kept"));
    EXPECT_EQ(installToken(), "kept");
    EXPECT_EQ(passwords->reads, 2);
}

// Another process adds its token between this one's read and add.
class RacedPasswordStore final : public GenericPasswordStore {
public:
    // Returns whatever is stored now, so a read after the add sees the other process's token.
    Task<PasswordStoreReadResult> read(std::string, std::string) override
    {
        ++reads;
        co_return stored;
    }
    Task<PasswordStoreStatus> add(std::string, std::string, std::vector<std::uint8_t>) override
    {
        // Stores another token and answers duplicate, as if a second process had added its item
        // first.
        stored = {PasswordStoreStatus::ok(), bytesOf("theirs")};
        co_return PasswordStoreStatus::duplicateItem();
    }

    PasswordStoreReadResult stored{PasswordStoreStatus::itemNotFound(), std::nullopt};
    int reads = 0;
};

TEST(KeychainDesktopCredentialStore, WhenAnotherProcessStoredFirstItsTokenIsTheOne)
{
    ManualExecutor executor;
    auto passwords = std::make_shared<RacedPasswordStore>();
    KeychainDesktopCredentialStore store{executor, passwords, std::make_shared<ScriptedRandom>(), "s", "a"};
    // The token this store made is dropped in favour of the one already stored, and the second
    // call gets the same token from the cache.
    EXPECT_EQ(runTask(executor, store.installToken()), "theirs");
    EXPECT_EQ(runTask(executor, store.installToken()), "theirs");
    EXPECT_EQ(passwords->reads, 2) << "read again once after the add, then cached";
}

TEST(KeychainDesktopCredentialStore, OnlyATokenAsMadeIsWellFormed)
{
    ScriptedRandom random;
    const std::string made = makeInstallToken(random);
    // The made token passes the same check that the file store is given below.
    EXPECT_TRUE(isWellFormedInstallToken(bytesOf(made)));
    // The rejected inputs are: empty; one character short at 42; one long at 44; 42 characters
    // plus a newline, '=' padding or '+', each giving 43 bytes; and 41 characters plus a two-byte
    // non-ASCII character, which is 43 bytes but 42 characters.
    for (const std::string& bad : {std::string(), made.substr(1), made + "A", made.substr(1) + "\n",
                                  made.substr(1) + "=", made.substr(1) + "+", made.substr(2) + "\xC3\xA9"})
        EXPECT_FALSE(isWellFormedInstallToken(bytesOf(bad))) << bad;
}

// Two processes that both find no token and make one at once, over the real private files.
TEST(KeychainDesktopCredentialStore, TwoProcessesMakingTheTokenAtOnceEndWithTheSameOne)
{
    // The Secret Service is away in both.
    struct AwayService final : GenericPasswordStore {
        // Each method throws before its co_return, and the co_return makes it a coroutine, so the
        // error travels inside the returned task. Every token in this test therefore comes from
        // the file store.
        Task<PasswordStoreReadResult> read(std::string, std::string) override
        {
            throw PasswordStoreUnavailableError("away");
            co_return PasswordStoreReadResult{};
        }
        Task<PasswordStoreStatus> add(std::string, std::string, std::vector<std::uint8_t>) override
        {
            throw PasswordStoreUnavailableError("away");
            co_return PasswordStoreStatus{};
        }
    };
    // Ten rounds, each with a fresh folder, give the race several chances.
    for (int round = 0; round < 10; ++round) {
        TemporaryFolder home;
        int start[2], tokens[2];
        // `start` releases both children at once; `tokens` carries one line back from each child
        // to the parent.
        ASSERT_EQ(::pipe(start), 0);
        ASSERT_EQ(::pipe(tokens), 0);
        std::vector<pid_t> makers;
        for (int i = 0; i < 2; ++i) {
            const pid_t pid = ::fork();
            // In the child: it waits for its start byte, runs the store on its own executor, and
            // writes its token or its error as one line.
            if (pid == 0) {
                char go;
                ::close(start[1]);
                // Both start on the same byte's arrival, close enough to race.
                if (::read(start[0], &go, 1) != 1)
                    ::_exit(2);
                std::string token;
                try {
                    ManualExecutor executor;
                    CapturingLogSink log;
                    auto files =
                        std::make_shared<FilePasswordStore>(home.path() / "keyring", log, isWellFormedInstallToken);
                    auto chain = std::make_shared<FallbackPasswordStore>(std::make_shared<AwayService>(), files);
                    KeychainDesktopCredentialStore store{executor, chain, std::make_shared<SystemSecureRandom>(), "s",
                                                         "a"};
                    auto call = spawn(executor, store.installToken());
                    // The store retries the folder lock on its executor's clock: between its
                    // retries this process waits until the other one lets the lock go.
                    for (int step = 0; step < 100 && !call.isDone(); ++step) {
                        executor.runUntilIdle();
                        if (!call.isDone())
                            FileLock(home.path() / "keyring" / ".lock");
                        executor.advance(0.05);
                    }
                    // Each line ends in a newline, so two successful lines have a known combined
                    // length.
                    token = call.result() + '\n';
                } catch (const DesktopCredentialError& error) {
                    token = "failed: " + std::to_string(error.status) + '\n';
                } catch (const std::exception& error) {
                    token = std::string("failed: ") + error.what() + '\n';
                }
                ::_exit(::write(tokens[1], token.data(), token.size()) == ssize_t(token.size()) ? 0 : 3);
            }
            makers.push_back(pid);
        }
        ::close(start[0]);
        ::close(tokens[1]);
        // One byte per child, so both reads complete together.
        ASSERT_EQ(::write(start[1], "gg", 2), 2);
        ::close(start[1]);
        std::string both;
        char buffer[256];
        // The parent closed its own write end of `tokens` above, so this loop ends only once both
        // children have exited and closed theirs.
        for (ssize_t n; (n = ::read(tokens[0], buffer, sizeof buffer)) > 0;)
            both.append(buffer, std::size_t(n));
        ::close(tokens[0]);
        for (const pid_t pid : makers) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // Two successful lines are each installTokenLength plus a newline. A failure line has
        // another length and is printed.
        ASSERT_EQ(both.size(), 2 * (installTokenLength + 1)) << both;
        // The first child's line must equal the second's: both runs ended with the same token.
        EXPECT_EQ(both.substr(0, installTokenLength + 1), both.substr(installTokenLength + 1)) << "round " << round;
    }
}

}  // namespace
