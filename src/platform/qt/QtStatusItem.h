#pragma once

#include "async/Listeners.h"
#include "platform/desktop/StatusItem.h"

#include <QIcon>
#include <QSystemTrayIcon>


namespace zelmor {

// The likely place of the tray on the primary screen (`trayCorner`), for an item whose host tells
// nothing of its place; none without a screen.
std::optional<Rect> primaryScreenTrayCorner();

// The tray item as an XEmbed icon over QSystemTrayIcon, for trays without a StatusNotifierWatcher
// (StatusNotifierItem hosts get a `StatusNotifierItem`). Most trays show no text, so the icon
// carries the label. Main thread only; needs a QApplication.
class QtStatusItem final : public QObject, public StatusItem {
public:
    QtStatusItem();
    ~QtStatusItem() override;

    void setIcon(const StatusItemIcon& icon) override;
    void setToolTip(const std::string& title, const std::string& text) override;
    void setVisible(bool visible) override;
    // The icon's frame as the tray tells it, else `primaryScreenTrayCorner`.
    std::optional<Rect> anchor() const override;
    [[nodiscard]] Subscription observeActivation(std::function<void()> activated) override;

    // The icon's image at one size, as set on the tray.
    static QImage renderIcon(const StatusItemIcon& icon, int size);

private:
    void activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon tray_;
    Listeners<> listeners_;
};

}  // namespace zelmor
