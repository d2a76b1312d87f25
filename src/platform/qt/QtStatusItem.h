#pragma once

#include "async/Listeners.h"
#include "platform/desktop/StatusItem.h"

#include <QIcon>
#include <QSystemTrayIcon>


namespace zelmor {

// The tray item over QSystemTrayIcon: a StatusNotifierItem when a watcher is on the session bus,
// else XEmbed. Most hosts show no text, so the icon carries the label. Main thread only; needs
// a QApplication.
class QtStatusItem final : public QObject, public StatusItem {
public:
    QtStatusItem();
    ~QtStatusItem() override;

    bool isAvailable() const override;
    void setIcon(const StatusItemIcon& icon) override;
    void setToolTip(const std::string& title, const std::string& text) override;
    void setVisible(bool visible) override;
    std::optional<Rect> anchor() const override;
    [[nodiscard]] Subscription observeActivation(std::function<void()> activated) override;

    // The icon's image at one size, as set on the tray.
    static QImage renderIcon(const StatusItemIcon& icon, int size);

private:
    void activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon tray_;
    std::optional<Rect> cursorAnchor_;
    Listeners<> listeners_;
};

}  // namespace zelmor
