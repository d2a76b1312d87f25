// The install token's stores against a real Secret Service: Debian's gnome-keyring-daemon on a
// private bus with a home of the test's, unlocked, locked, or absent.
#include <gio/gio.h>  // before Qt, which defines "signals"

#include "async/TaskHandle.h"
#include "link/DesktopCredentialError.h"
#include "link/KeychainDesktopCredentialStore.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/SecretServicePasswordStore.h"
#include "platform/secrets/FallbackPasswordStore.h"
#include "platform/secrets/FilePasswordStore.h"
#include "platform/secrets/SecureRandom.h"
#include "support/CapturingLogSink.h"
#include "support/KeyringDaemon.h"
#include "support/PrivateDBusDaemon.h"
#include "support/ProcessEventsUntil.h"
#include "support/RefusingPrompter.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace zelmor;

namespace {

// Serves both as the event-loop wait limit and as the timeout of the blocking D-Bus calls, so a
// stalled daemon fails a case after twenty seconds instead of hanging it.
constexpr int bound = 20'000;  // milliseconds any awaited answer may take

// One private bus for the program (ctest runs each case in a process of its own), named in
// DBUS_SESSION_BUS_ADDRESS before anything connects. GLib's shared session connection would end
// the process when the bus goes away at exit; it is told not to, and kept.
const std::string& programBus()
{
    // Function-local statics start the daemon on the first call and keep it until the process
    // exits, so every fixture of the process gets the same bus.
    static PrivateDBusDaemon bus;
    // The lambda runs only once: if the daemon is not running it yields false, and every later
    // call throws instead of trying again.
    static const bool named = [] {
        if (!bus.isRunning())
            return false;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        // A null result, when the connection fails, skips the call, yet the bus still counts as
        // named.
        if (GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))
            g_dbus_connection_set_exit_on_close(shared, FALSE);
        return true;
    }();
    if (!named)
        throw std::runtime_error("dbus-daemon did not start");
    return bus.address();
}

using zelmor::testing::RefusingPrompter;

// The stores of one run of the application, over the test's keyring folder.
struct AppRun {
    // Each AppRun builds fresh stores, so whatever one run holds in memory does not reach the
    // next. Only the keyring daemon and the folder last from run to run, as the once-per-run
    // prompt case relies on.
    AppRun(Executor& executor, const std::filesystem::path& folder, LogSink& log)
        : secrets(std::make_shared<SecretServicePasswordStore>()),
          files(std::make_shared<FilePasswordStore>(folder, log, isWellFormedInstallToken)),
          credentials(executor, std::make_shared<FallbackPasswordStore>(secrets, files),
                      std::make_shared<SystemSecureRandom>(), "com.zelmor.prayer.desktop-link", "install-token")
    {
    }

    // Kept apart from the fallback so that a case can call the Secret Service store directly.
    std::shared_ptr<SecretServicePasswordStore> secrets;
    std::shared_ptr<FilePasswordStore> files;
    KeychainDesktopCredentialStore credentials;
};

class SecretServicePasswordStoreTest : public ::testing::Test {
protected:
    template <class T>
    TaskHandle<T> run(Task<T> task)
    {
        auto handle = spawn(executor, std::move(task));
        // On timeout the case fails, but the unfinished handle is still returned to the caller.
        EXPECT_TRUE(zelmor::testing::processEventsUntil([&] { return handle.isDone(); }, bound)) << "the call never finished";
        return handle;
    }

    // The token, or the error that kept it.
    std::variant<std::string, DesktopCredentialError> tokenOf(AppRun& run)
    {
        // "this->" is needed because the parameter named run hides the member template.
        auto call = this->run(run.credentials.installToken());
        try {
            // result() rethrows what the task threw. Only DesktopCredentialError becomes a value
            // here; any other exception escapes and fails the case.
            return call.result();
        } catch (const DesktopCredentialError& error) {
            return error;
        }
    }

    std::unique_ptr<AppRun> newRun() { return std::make_unique<AppRun>(executor, folder, log); }

    void startKeyring(const std::string& password)
    {
        // The daemon's home lies in the case's temporary folder, so each case gets a keyring of
        // its own. emplace replaces any daemon this fixture already started.
        keyring.emplace(busAddress, temporary.path() / "keyring-home", password);
        auto bus = QDBusConnection::sessionBus();
        // The daemon takes its bus name some time after it starts, and a store call made before
        // that would find no service. ASSERT_TRUE here returns only from this helper, so the case
        // goes on with the failure recorded.
        ASSERT_TRUE(zelmor::testing::processEventsUntil(
            [&] { return bus.interface()->isServiceRegistered(KeyringDaemon::busName).value(); }, bound))
            << "gnome-keyring-daemon did not come";
    }

    // Locks the login keyring, as a session that logged in without its password has it.
    void lockDefaultCollection()
    {
        auto bus = QDBusConnection::sessionBus();
        // ReadAlias turns the alias "default" into the object path of that collection, which Lock
        // then takes.
        auto alias = QDBusMessage::createMethodCall(KeyringDaemon::busName, "/org/freedesktop/secrets",
                                                    "org.freedesktop.Secret.Service", "ReadAlias");
        alias.setArguments({QStringLiteral("default")});
        const auto path = bus.call(alias, QDBus::Block, bound);
        ASSERT_EQ(path.type(), QDBusMessage::ReplyMessage) << path.errorMessage().toStdString();
        auto lock = QDBusMessage::createMethodCall(KeyringDaemon::busName, "/org/freedesktop/secrets",
                                                   "org.freedesktop.Secret.Service", "Lock");
        // Lock takes an array of object paths, so the one path is wrapped in a
        // QList<QDBusObjectPath> to give that signature.
        lock.setArguments({QVariant::fromValue(QList<QDBusObjectPath>{path.arguments().at(0).value<QDBusObjectPath>()})});
        const auto reply = bus.call(lock, QDBus::Block, bound);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    bool tokenIsFiled() const
    {
        // The file store names the file service@account, as this check assumes. Its presence means
        // the token went to the file and not to the keyring.
        return std::filesystem::exists(folder / "com.zelmor.prayer.desktop-link@install-token");
    }

    TemporaryFolder temporary;
    // Declared before app, so the bus address is in the environment before Qt's session connection
    // is made.
    std::string busAddress = programBus();
    int argc = 0;
    // QCoreApplication keeps a reference to argc, so argc must be a member declared ahead of it.
    QCoreApplication app{argc, nullptr};
    QtExecutor executor;
    CapturingLogSink log;
    std::filesystem::path folder = temporary.path() / "state" / "keyring";
    // Left empty in cases that need no keyring, so the daemon runs only where startKeyring is
    // called.
    std::optional<KeyringDaemon> keyring;
};

// No keyring is started, so nothing owns the Secret Service name on the private bus.
TEST_F(SecretServicePasswordStoreTest, WithoutAServiceOnTheBusTheStoreIsUnavailable)
{
    auto secrets = std::make_shared<SecretServicePasswordStore>();
    auto read = run(secrets->read("service", "account"));
    EXPECT_THROW(read.result(), PasswordStoreUnavailableError);
    auto add = run(secrets->add("service", "account", {1, 2, 3}));
    EXPECT_THROW(add.result(), PasswordStoreUnavailableError) << "a failed connection is tried again, and fails again";
}

// Both runs share the folder, so the second reads back the token the first filed.
TEST_F(SecretServicePasswordStoreTest, WithoutAServiceTheFileKeepsTheTokenFromRunToRun)
{
    auto first = newRun();
    const auto token = tokenOf(*first);
    ASSERT_TRUE(std::holds_alternative<std::string>(token));
    EXPECT_TRUE(tokenIsFiled());
    EXPECT_EQ(tokenOf(*newRun()), token);
}

TEST_F(SecretServicePasswordStoreTest, AnUnlockedKeyringKeepsTheTokenWithoutAsking)
{
    // begun counts the prompts the keyring daemon started through this prompter.
    RefusingPrompter prompter{QDBusConnection::sessionBus()};
    startKeyring("login password");
    const auto token = tokenOf(*newRun());
    ASSERT_TRUE(std::holds_alternative<std::string>(token));
    // With the keyring unlocked, the token goes there and the file is never written.
    EXPECT_FALSE(tokenIsFiled());

    auto next = newRun();
    EXPECT_EQ(tokenOf(*next), token);
    auto item = run(next->secrets->read("com.zelmor.prayer.desktop-link", "install-token"));
    const auto& stored = std::get<std::string>(token);
    // The item's bytes are the token's characters, one byte each.
    EXPECT_EQ(item.result().data, std::vector<std::uint8_t>(stored.begin(), stored.end()));
    EXPECT_EQ(prompter.begun, 0);
}

TEST_F(SecretServicePasswordStoreTest, ALockedKeyringIsNeitherAskedNorUsedForANewToken)
{
    RefusingPrompter prompter{QDBusConnection::sessionBus()};
    startKeyring("login password");
    // The collection is locked before any token exists.
    lockDefaultCollection();

    auto first = newRun();
    auto add = run(first->secrets->add("s", "a", {1}));
    // Against a locked collection, add reports lockedStatus as a status instead of throwing.
    EXPECT_EQ(add.result(), PasswordStoreStatus::other(SecretServicePasswordStore::lockedStatus));
    // The credential store then makes a token and files it instead.
    const auto token = tokenOf(*first);
    ASSERT_TRUE(std::holds_alternative<std::string>(token));
    EXPECT_TRUE(tokenIsFiled());
    EXPECT_EQ(tokenOf(*newRun()), token) << "the next start finds the same token";
    EXPECT_EQ(prompter.begun, 0);
}

TEST_F(SecretServicePasswordStoreTest, ATokenInALockedKeyringIsAskedForOncePerRun)
{
    RefusingPrompter prompter{QDBusConnection::sessionBus()};
    startKeyring("login password");
    // The first run, with the keyring unlocked, puts the token into the keyring.
    ASSERT_TRUE(std::holds_alternative<std::string>(tokenOf(*newRun())));
    lockDefaultCollection();

    auto refused = newRun();
    // Three calls on one run, of which only the first may start a prompt.
    for (int call = 0; call < 3; ++call) {
        const auto outcome = tokenOf(*refused);
        ASSERT_TRUE(std::holds_alternative<DesktopCredentialError>(outcome));
        // The token exists but could not be read, so the call fails instead of making a new token.
        EXPECT_EQ(std::get<DesktopCredentialError>(outcome).kind, DesktopCredentialError::Kind::keychainReadFailed);
    }
    EXPECT_EQ(prompter.begun, 1) << "one prompt, then the refusal is remembered";
    EXPECT_FALSE(tokenIsFiled()) << "no second token is made";

    auto next = newRun();
    // The outcome is ignored; only the prompt count matters here.
    tokenOf(*next);
    EXPECT_EQ(prompter.begun, 2) << "the next run may ask once more";
}

TEST_F(SecretServicePasswordStoreTest, WithoutAPrompterALockedTokenFailsAtOnceEveryTime)
{
    // No prompter is registered in this case, so no prompt can be answered.
    startKeyring("login password");
    ASSERT_TRUE(std::holds_alternative<std::string>(tokenOf(*newRun())));
    lockDefaultCollection();

    auto locked = newRun();
    for (int call = 0; call < 3; ++call)
        EXPECT_TRUE(std::holds_alternative<DesktopCredentialError>(tokenOf(*locked)));
    // Failed reads still never lead to a second token in the file.
    EXPECT_FALSE(tokenIsFiled());
}

}  // namespace
