/*
 * Gives each test an isolated home and runs the real application binary in it. AppHome creates the
 * XDG folders under a temporary root and builds an environment that points the application's
 * folders, time zone, platform, session bus and web endpoints at them. AppProcess starts a binary
 * with such an environment and kills it on destruction if it still runs. The environment names
 * folders under AppHome's QTemporaryDir, which is removed when AppHome is destroyed, so the
 * AppHome should outlive any process started with it.
 */
#include "AppProcess.h"

#include "support/ProcessEventsUntil.h"

namespace zelmor::e2e {

bool pollUntil(const std::function<bool()>& done, int timeoutMs)
{
    // The test's own windows (the backdrop) repaint what the application's windows uncover; what
    // the application draws raises no event here, so each wait for events is short.
    return testing::processEventsUntil(done, timeoutMs);
}

AppHome::AppHome()
{
    QDir root(root_.path());
    for (const char* folder : {"home", "config", "state", "data", "cache", "runtime"})
        root.mkpath(folder);
    // The XDG Base Directory rules expect the runtime folder to be accessible by its owner alone
    // (mode 0700).
    QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment AppHome::environment() const
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", path("home"));
    environment.insert("XDG_CONFIG_HOME", path("config"));
    environment.insert("XDG_STATE_HOME", path("state"));
    environment.insert("XDG_DATA_HOME", path("data"));
    environment.insert("XDG_CACHE_HOME", path("cache"));
    environment.insert("XDG_RUNTIME_DIR", runtimeFolder());
    environment.insert("TZ", "UTC");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // The application's session bus is the home's private daemon, not the machine's.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(bus_.address()));
    // Nothing leaves the machine: the maker's hosts point at a closed port.
    environment.insert("ZELMOR_DESKTOP_API_BASE_URL", "http://127.0.0.1:9");
    // Tests that need an answer replace these URLs with a loopback server's own.
    environment.insert("ZELMOR_GEOCODER_BASE_URL", "http://127.0.0.1:9");
    environment.insert("ZELMOR_UPDATE_FEED_URL", "http://127.0.0.1:9/feed.json");
    environment.insert("LSAN_OPTIONS", "suppressions=" ZELMOR_E2E_LSAN_SUPPRESSIONS);
    return environment;
}

AppProcess::AppProcess(const QProcessEnvironment& environment, const QString& program)
{
    process_.setProcessEnvironment(environment);
    // An empty program means the build tree's binary.
    process_.start(program.isEmpty() ? QStringLiteral(ZELMOR_APP_BINARY) : program, {});
    process_.waitForStarted(10'000);
}

AppProcess::~AppProcess()
{
    // Only a process still running is killed; tests that check a clean exit call terminate and
    // waitForExit themselves first.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(10'000);
    }
}

bool AppProcess::waitForExit(int timeoutMs)
{
    return process_.waitForFinished(timeoutMs);
}

QByteArray AppProcess::standardOutput()
{
    // QProcess returns what has been buffered since the last read, so a second call yields only
    // newer output.
    return process_.readAllStandardOutput();
}

QByteArray AppProcess::standardError()
{
    return process_.readAllStandardError();
}

}  // namespace zelmor::e2e
