#pragma once

#include "async/Listeners.h"
#include "platform/desktop/TrayHostMonitor.h"

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

namespace zelmor {

// The desktop's tray hosts: a StatusNotifierWatcher on the session bus with a host registered,
// or, on an X11 display, an owner of the XEmbed system-tray selection (_NET_SYSTEM_TRAY_S<n>).
// Both are watched, nothing is polled: the watcher's bus name and its
// host signals, and the selection's owner changes through XFixes. Main thread only; needs a
// QGuiApplication, and for XEmbed its X11 platform.
class QtTrayHostMonitor final : public QObject, public TrayHostMonitor, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Reads the present state at once (a bus call of a second at most), then follows it.
    explicit QtTrayHostMonitor(QDBusConnection bus);
    ~QtTrayHostMonitor() override;

    bool isAvailable() const override;
    [[nodiscard]] Subscription observeChanges(std::function<void()> changed) override;

    enum class TrayKind { statusNotifierItem, xembed };

    // The kind of tray item for the rest of the run: a StatusNotifierItem of our own when a host
    // is registered now, else an XEmbed icon through QSystemTrayIcon (which picks its own kind
    // once per run, the first time it is made). Called before the first tray item is made: from
    // then on only hosts of that kind count, so that a host of the other kind taking over later
    // never gets an item that would stay invisible. Later calls change nothing.
    TrayKind settleTrayKind();

private slots:
    void readStatusNotifierHost();

private:
    struct XEmbedSelection;

    void watchXEmbedTray();
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Each sets one source and tells the observers when the answer changed.
    void setStatusNotifierHost(bool registered);
    void setXEmbedTray(bool owned);
    void announceIfChanged(bool wasAvailable);

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    std::unique_ptr<XEmbedSelection> xembed_;
    bool statusNotifierHost_ = false;
    bool xembedTray_ = false;
    std::optional<bool> statusNotifierKind_;  // settled: true for StatusNotifierItem, false for XEmbed
    std::uint64_t readGeneration_ = 0;  // an answer to an older read is dropped
    Listeners<> listeners_;
};

}  // namespace zelmor
