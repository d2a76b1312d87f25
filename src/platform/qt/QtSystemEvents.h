#pragma once

#include <QDBusConnection>
#include <QObject>

namespace zelmor {

class LogSink;
class SystemEvents;

// Feeds SystemEvents from the desktop: a wake when logind (on the given system bus) reports the
// end of a sleep with PrepareForSleep(false), an activation when the application becomes active.
// Without logind there are no wakes, and one log line says so.
class QtSystemEvents final : public QObject {
    Q_OBJECT

public:
    QtSystemEvents(SystemEvents& events, QDBusConnection systemBus, LogSink& log);

private slots:
    void prepareForSleep(bool sleeping);

private:
    void checkForLogind();

    SystemEvents& events_;
    QDBusConnection systemBus_;
    LogSink& log_;
};

}  // namespace zelmor
