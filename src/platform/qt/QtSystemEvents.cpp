/*
 * Turns desktop signals into SystemEvents calls: the application becoming active calls activate,
 * and logind's PrepareForSleep(false) on the system bus calls wake. The constructor subscribes to
 * both, then asks the bus daemon, without blocking, whether logind's name has an owner. It writes
 * its single info line when the bus is disconnected, the call fails or the answer is false.
 */
#include "QtSystemEvents.h"

#include "platform/desktop/SystemEvents.h"
#include "platform/logging/LogSink.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>

namespace zelmor {

namespace {

const QString logind = QStringLiteral("org.freedesktop.login1");

}  // namespace

QtSystemEvents::QtSystemEvents(SystemEvents& events, QDBusConnection systemBus, LogSink& log)
    : events_(events), systemBus_(std::move(systemBus)), log_(log)
{
    // Only a QGuiApplication emits applicationStateChanged; under a plain QCoreApplication no
    // activation is ever sent.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                events_.activate();
        });
    }
    systemBus_.connect(logind, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                       QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    checkForLogind();
}

void QtSystemEvents::prepareForSleep(bool sleeping)
{
    // PrepareForSleep(true) arrives before the sleep and is ignored; only the false sent after
    // resume counts as a wake.
    if (!sleeping)
        events_.wake();
}

void QtSystemEvents::checkForLogind()
{
    auto noWakes = [this] {
        log_.write({"com.zelmor.prayer", "app", LogLevel::info,
                    "logind is not reachable on the system bus: waking from sleep will not be noticed"});
    };
    if (!systemBus_.isConnected()) {
        noWakes();
        return;
    }
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << logind;
    // The watcher is a child of this object, so its reply handler, which reaches log_ through
    // noWakes, cannot run after this object is gone.
    auto* watcher = new QDBusPendingCallWatcher(systemBus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [noWakes](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || !reply.arguments().value(0).toBool())
            noWakes();
    });
}

}  // namespace zelmor
