#pragma once

#include "support/PrivateDBusDaemon.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace zelmor::e2e {

// Runs the test's event loop until `done` holds, for at most `timeoutMs`; `done` is checked after
// each event and at least every 20 milliseconds.
bool pollUntil(const std::function<bool()>& done, int timeoutMs = 30'000);

// A home of its own for the application: temp HOME and XDG folders, TZ=UTC, the xcb platform
// on the test's display, a private session bus that activates nothing (no keyring prompt of the
// machine's can take the test's pointer).
class AppHome {
public:
    AppHome();

    QString path(const QString& relative) const { return QDir(root_.path()).filePath(relative); }
    QString configFolder() const { return path("config/zelmor-prayer"); }
    QString runtimeFolder() const { return path("runtime"); }
    QProcessEnvironment environment() const;

private:
    QTemporaryDir root_;
    PrivateDBusDaemon bus_;
};

// The real binary (the build tree's, unless another `program` is named), started with an environment.
class AppProcess {
public:
    explicit AppProcess(const QProcessEnvironment& environment, const QString& program = QString());
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    bool isRunning() const { return process_.state() == QProcess::Running; }
    // Waits for the exit; false when it did not come in time.
    bool waitForExit(int timeoutMs = 60'000);
    int exitCode() const { return process_.exitCode(); }
    bool exitedNormally() const { return process_.exitStatus() == QProcess::NormalExit; }
    QByteArray standardOutput();
    QByteArray standardError();
    void terminate() { process_.terminate(); }
    qint64 processId() const { return process_.processId(); }

private:
    QProcess process_;
};

}  // namespace zelmor::e2e
