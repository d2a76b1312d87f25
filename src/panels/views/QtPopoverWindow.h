#pragma once

#include "async/Executor.h"
#include "notch/window/UnmanagedTyping.h"
#include "notch/window/WheelScrolls.h"
#include "panels/PopoverWindow.h"
#include "platform/qt/X11InputFocus.h"

#include <QWidget>

#include <optional>


namespace zelmor {

// The tray's popover on X11: a frameless utility window above the others, 375 x 321, black,
// placed by the tray item's anchor on that anchor's screen; where the window manager places it
// elsewhere, it asks again, or under XWayland bypasses it. Its show and hide are the popover's
// didShow and didClose. It sees the window's wheel events before its content. It takes the
// keyboard as it shows, through the window manager (none: it leaves the keyboard alone, but under
// XWayland, where it takes it itself, and never where it bypasses the compositor, where it could
// not hold it). Under XWayland it reports the loss of a keyboard it held as onFocusLost.
// Escape is reported as onEscape. Another window of ours that shows over it while it shows opens
// clear of it instead. Main thread only.
class QtPopoverWindow final : public QWidget, public PopoverWindow {
public:
    explicit QtPopoverWindow(Executor& executor);
    ~QtPopoverWindow() override;

    // The content fills the window; the window owns it.
    void setContent(QWidget* content);

    void show(const Rect& anchor) override;
    void close() override;
    bool isShown() const override;
    void activate() override;
    void setAsksForTyping(bool asks) override;
    bool contains(Point point) const override;
    [[nodiscard]] Subscription observeScrolls(std::function<void(const ScrollEvent&)> scrolled) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeNativeWindow();
    void writeWindowType();
    void bypassWindowManager(QPoint place);
    // Shows the window anew, unseen by its owner.
    void showAnew();
    void placeClear(QWindow& window) const;

    QWidget* content_ = nullptr;
    std::optional<QPoint> asked_;  // the place asked for at the last showing, until the window is placed
    bool remaking_ = false;        // its show and hide are the native window's, not the popover's
    bool keyboardHeld_ = false;    // since it showed, by the native window shown
    X11InputFocus inputFocus_;
    UnmanagedTyping typing_;
    WheelScrolls wheelScrolls_;
    const bool focusTellsOutsideClicks_;  // presses on other applications are not seen (XWayland)
};

}  // namespace zelmor
