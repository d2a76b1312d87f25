// The real binary beside a real Secret Service: Debian's gnome-keyring-daemon on the application's
// private bus, its login keyring locked as after an automatic log-in, and a prompter that refuses.
#include "AppProcess.h"
#include "StoredSettings.h"

#include "support/KeyringDaemon.h"
#include "support/LoopbackHttpServer.h"
#include "support/RefusingPrompter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zelmor::e2e {
namespace {

// The install token the link server was sent, once a request came.
std::optional<std::string> sentToken(const testing::LoopbackHttpServer& server)
{
    // Returns the first non-empty x-desktop-token header among the requests received so far;
    // requests without it are skipped.
    for (const auto& request : server.requests())
        if (const std::string token = request.header("x-desktop-token"); !token.empty())
            return token;
    return std::nullopt;
}

// Locks the default collection, as a session that logged in without its password has it.
bool lockDefaultCollection(QDBusConnection bus)
{
    // ReadAlias turns the alias "default" into the collection's object path, which Lock needs; an
    // error or no reply within 10 s ends with false.
    auto alias = QDBusMessage::createMethodCall(KeyringDaemon::busName, "/org/freedesktop/secrets",
                                                "org.freedesktop.Secret.Service", "ReadAlias");
    alias.setArguments({QStringLiteral("default")});
    const auto path = bus.call(alias, QDBus::Block, 10'000);
    if (path.type() != QDBusMessage::ReplyMessage)
        return false;
    auto lock = QDBusMessage::createMethodCall(KeyringDaemon::busName, "/org/freedesktop/secrets",
                                               "org.freedesktop.Secret.Service", "Lock");
    // Lock takes an array of object paths, so the one path from ReadAlias's first reply argument
    // is wrapped in a list.
    lock.setArguments({QVariant::fromValue(QList<QDBusObjectPath>{path.arguments().at(0).value<QDBusObjectPath>()})});
    return bus.call(lock, QDBus::Block, 10'000).type() == QDBusMessage::ReplyMessage;
}

TEST(KeyringTest, ALockedKeyringAsksNothingAndTheLinkGetsTheSameTokenFromStartToStart)
{
    AppHome home;
    storeReturningUser(home, 51.5074, -0.1278, "London");
    const QString address = home.environment().value("DBUS_SESSION_BUS_ADDRESS");
    auto bus = QDBusConnection::connectToBus(address, "keyring-test");
    KeyringDaemon keyring(address.toStdString(), home.path("keyring-home").toStdString(), "login password");
    // Waits until the daemon owns its bus name, since the lock call and the prompter both talk to
    // it.
    ASSERT_TRUE(pollUntil([&] { return bus.interface()->isServiceRegistered(KeyringDaemon::busName).value(); }));
    ASSERT_TRUE(lockDefaultCollection(bus));
    // Every prompt the application begins is counted in begun, which must still be zero at the
    // end.
    testing::RefusingPrompter prompter(bus);

    // Two starts with the same home and keyring: the second must read back the token the first
    // stored.
    std::optional<std::string> tokens[2];
    for (auto& token : tokens) {
        // A fresh link server per start, so each start's token comes only from its own requests.
        testing::LoopbackHttpServer linkServer;
        auto environment = home.environment();
        environment.insert("ZELMOR_DESKTOP_API_BASE_URL", QString::fromStdString(linkServer.baseUrl()));
        AppProcess app(environment);
        // The assignment inside the poll keeps the latest read, so a timeout leaves this start's
        // token empty.
        EXPECT_TRUE(pollUntil([&] { return (token = sentToken(linkServer)).has_value(); })) << "no link request";
        app.terminate();
        ASSERT_TRUE(app.waitForExit());
        EXPECT_EQ(app.exitCode(), 0) << app.standardError().toStdString();
    }
    // Asserted before the length check, which dereferences the optional.
    ASSERT_TRUE(tokens[0].has_value());
    EXPECT_EQ(tokens[0]->size(), 43u);
    EXPECT_EQ(tokens[1], tokens[0]) << "the next start finds the same token";
    EXPECT_EQ(prompter.begun, 0) << "nothing asked the user to unlock";
    // Qt keeps a named connection until it is removed, and connectToBus with the same name would
    // return this one.
    QDBusConnection::disconnectFromBus("keyring-test");
}

}  // namespace
}  // namespace zelmor::e2e
