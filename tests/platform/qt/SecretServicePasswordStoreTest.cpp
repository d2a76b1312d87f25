#include "platform/FallbackPasswordStore.h"
#include "platform/FilePasswordStore.h"
#include "async/TaskHandle.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/SecretServicePasswordStore.h"
#include "support/PrivateDBusDaemon.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace zelmor;

namespace {

// A private session bus on which nothing provides a Secret Service: started by the test, named
// in DBUS_SESSION_BUS_ADDRESS before anything connects, stopped at the end.
class EmptySessionBus {
public:
    EmptySessionBus()
    {
        if (!daemon_.isRunning())
            throw std::runtime_error("dbus-daemon did not start");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", daemon_.address().c_str(), 1);
    }

private:
    PrivateDBusDaemon daemon_;
};

class SecretServicePasswordStoreTest : public ::testing::Test {
protected:
    template <class T>
    TaskHandle<T> run(Task<T> task)
    {
        auto handle = spawn(executor, std::move(task));
        auto watch = [](TaskHandle<T> watched) -> Task<> {
            try {
                co_await watched;
            } catch (...) {
            }
            QCoreApplication::quit();
        };
        spawn(executor, watch(handle));
        QTimer::singleShot(20'000, &app, [] { QCoreApplication::exit(1); });  // safety net only
        EXPECT_EQ(app.exec(), 0) << "the call never finished";
        return handle;
    }

    TemporaryFolder temporary;
    EmptySessionBus bus;
    int argc = 0;
    QCoreApplication app{argc, nullptr};
    QtExecutor executor;
    std::shared_ptr<SecretServicePasswordStore> secrets = std::make_shared<SecretServicePasswordStore>();
};

TEST_F(SecretServicePasswordStoreTest, WithoutAServiceOnTheBusTheStoreIsUnavailable)
{
    auto read = run(secrets->read("service", "account"));
    EXPECT_THROW(read.result(), PasswordStoreUnavailableError);
    auto add = run(secrets->add("service", "account", {1, 2, 3}));
    EXPECT_THROW(add.result(), PasswordStoreUnavailableError) << "a failed connection is tried again, and fails again";
}

TEST_F(SecretServicePasswordStoreTest, TheChainThenKeepsTheItemInAFile)
{
    auto files = std::make_shared<FilePasswordStore>(temporary.path() / "keyring");
    FallbackPasswordStore chain(secrets, files);

    EXPECT_EQ(run(chain.add("service", "account", {'t', 'o', 'k'})).result(), PasswordStoreStatus::ok());
    auto read = run(chain.read("service", "account"));
    EXPECT_EQ(read.result(), (PasswordStoreReadResult{PasswordStoreStatus::ok(), std::vector<std::uint8_t>{'t', 'o', 'k'}}));
    EXPECT_TRUE(std::filesystem::exists(files->itemPath("service", "account")));
}

}  // namespace
