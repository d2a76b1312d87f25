#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;
class QWindow;

namespace zelmor {

class WindowManagerBypass;

// Keeps the application's windows that a window manager manages (every top-level window of ours:
// the accessory and update windows, the prompts) from hiding the notch window or hiding behind it
// once it bypasses the window manager. While the notch window is managed, they are transient for
// it while it shows (see TransientParents), so every window manager keeps them above it; none keeps
// them above a window that bypasses it. There each opens clear of the shown notch window, and where
// the window manager puts one over it all the same (sway centres every window it manages), the
// notch window hides, giving way to it until it closes. Watches the application's windows while it
// lives. Main thread only.
class ManagedWindowClearance final : public QObject {
public:
    // `panel` is the notch window's widget, `bypass` tells whether it bypasses the window manager
    // and where windows open clear of it, `windowRect` where the X window is; `showAgain` shows the
    // notch window once the window it gave way to closes. `panel` and `bypass` outlive this object.
    ManagedWindowClearance(QWidget& panel, const WindowManagerBypass& bypass,
                           std::function<std::optional<QRect>()> windowRect, std::function<void()> showAgain);
    ~ManagedWindowClearance() override;
    ManagedWindowClearance(const ManagedWindowClearance&) = delete;
    ManagedWindowClearance& operator=(const ManagedWindowClearance&) = delete;

    // Whether the notch window is hidden for a window of ours that the window manager put over it.
    bool givesWay() const { return !givenWayTo_.isNull(); }
    // The notch window closes: it gives way to none.
    void forget();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool isManagedWindow(const QWindow& window);
    void placeClear(QWindow& window) const;
    void giveWayIfCovering(QWindow& window);
    void takePlaceAgain();

    QWidget& panel_;
    const WindowManagerBypass& bypass_;
    std::function<std::optional<QRect>()> windowRect_;
    std::function<void()> showAgain_;
    QPointer<QWindow> givenWayTo_;  // the window of ours the hidden notch window gives way to
};

}  // namespace zelmor
