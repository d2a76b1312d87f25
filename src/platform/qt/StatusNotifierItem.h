#pragma once

#include "async/Listeners.h"
#include "platform/desktop/StatusItem.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <optional>

namespace zelmor {

class StatusNotifierItemAdaptor;

// The tray item as a StatusNotifierItem of the application's own on the session bus (Qt's tray
// icon drops the position a host hands over with a click): the icon as pixmaps, a title and a
// tooltip, no menu. A primary click activates it; a host's other calls do nothing. While visible
// it owns a bus name of its own and is registered with the watcher, again whenever a watcher
// comes up. Main thread only; needs a QGuiApplication.
class StatusNotifierItem final : public QObject, public StatusItem {
public:
    explicit StatusNotifierItem(QDBusConnection bus);
    ~StatusNotifierItem() override;

    void setIcon(const StatusItemIcon& icon) override;
    void setToolTip(const std::string& title, const std::string& text) override;
    void setVisible(bool visible) override;
    // The point of the last click that could be the icon's (`trayClickPoint`): the host's, else
    // the pointer's on plain X11; before any such click, the likely corner of the tray
    // (`trayCorner`) on the primary screen.
    std::optional<Rect> anchor() const override;
    [[nodiscard]] Subscription observeActivation(std::function<void()> activated) override;

    // The bus name the item answers under while visible.
    const QString& service() const { return service_; }

private:
    friend class StatusNotifierItemAdaptor;

    void activate(int x, int y);
    void registerWithWatcher();

    QDBusConnection bus_;
    const QString service_;
    QDBusServiceWatcher watcher_;
    StatusNotifierItemAdaptor* adaptor_;  // owned as a child
    bool visible_ = false;
    QString toolTipTitle_;
    QString toolTipText_;
    StatusItemIcon icon_;
    std::optional<Rect> clickAnchor_;
    Listeners<> listeners_;
};

}  // namespace zelmor
