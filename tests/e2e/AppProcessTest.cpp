// The application as a whole: the real binary on the test's X display (xvfb-run).
#include "AppProcess.h"

#include "platform/AutostartEntry.h"
#include "platform/FileUserDefaults.h"
#include "settings/SettingsStore.h"
#include "support/CapturingLogSink.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace zelmor::e2e {
namespace {

TEST(AppProcessTest, WithoutADisplayItExplainsAndExits2)
{
    AppHome home;
    auto environment = home.environment();
    environment.remove("DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    AppProcess app(environment);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 2);
    EXPECT_EQ(app.standardError().toStdString(),
              "zelmor-prayer: no display. Start it in a desktop session, or on a virtual display: "
              "xvfb-run -a scripts/run\n");
}

TEST(AppProcessTest, ASecondInstanceExits0AndTheFirstRunsOnUntilSigterm)
{
    AppHome home;
    AppProcess first(home.environment());
    ASSERT_TRUE(pollUntil([&] { return QFile::exists(home.runtimeFolder() + "/com.zelmor.prayer.lock"); }));
    ASSERT_TRUE(first.isRunning());

    AppProcess second(home.environment());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.standardOutput().toStdString(), "zelmor-prayer: already running.\n");
    EXPECT_TRUE(first.isRunning());

    first.terminate();
    ASSERT_TRUE(first.waitForExit());
    EXPECT_TRUE(first.exitedNormally());
    EXPECT_EQ(first.exitCode(), 0);
}

// A user who finished onboarding and chose a city.
void storeReturningUser(const AppHome& home)
{
    CapturingLogSink log;
    FileUserDefaults defaults(home.configFolder().toStdString(), log);
    SettingsStore settings(defaults);
    settings.markOnboardingComplete();
    settings.setManualLocation(51.5074, -0.1278, "London");
}

TEST(AppProcessTest, AReturningUserGetsALoginItemNamingTheProgram)
{
    AppHome home;
    storeReturningUser(home);
    AppProcess app(home.environment());
    const QString entryPath = home.path("config/autostart/com.zelmor.prayer.desktop");
    ASSERT_TRUE(pollUntil([&] { return QFile::exists(entryPath); }));
    QFile entryFile(entryPath);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    auto entry = decodeAutostartEntry(entryFile.readAll().toStdString());
    EXPECT_EQ(entry.program, ZELMOR_APP_BINARY);

    app.terminate();
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0);
}

}  // namespace
}  // namespace zelmor::e2e

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
