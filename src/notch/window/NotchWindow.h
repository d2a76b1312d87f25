#pragma once

#include "async/Executor.h"
#include "async/Listeners.h"
#include "notch/NotchPanelWindow.h"
#include "notch/WindowManagerBypass.h"
#include "notch/window/ManagedWindowClearance.h"
#include "notch/window/NotchKeyboard.h"
#include "notch/window/NotchPanelWidget.h"
#include "notch/window/NotchWindowShape.h"
#include "notch/window/WheelScrolls.h"
#include "platform/qt/X11WindowManagerWatch.h"

#include <QObject>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zelmor {

// The notch panel as a top-level Qt window (NotchPanelWidget): frameless, translucent, a dock above
// ordinary windows and below the application's dialogs, taking the keyboard itself while allowed
// (NotchKeyboard). Under a window manager that does not leave the dock where it asks, as large as
// it asks and unframed, it bypasses the window manager from then on, and the application's other
// windows keep clear of it (ManagedWindowClearance). Its content is the root view built for the
// notch, placed where the panel is; the X window itself covers only the active area and the
// content's outline (NotchWindowShape). Main thread only.
class NotchWindow final : public NotchPanelWindow {
public:
    // Builds the content (the root view) for a notch; it fills the window.
    using ContentFactory = std::function<std::unique_ptr<QWidget>(const NotchGeometry&)>;

    // Hidden until showInFront(); `executor` (for the wheel's pauses) outlives it.
    NotchWindow(Executor& executor, const Rect& frame, const NotchGeometry& geometry, ContentFactory makeContent);
    ~NotchWindow() override;
    NotchWindow(const NotchWindow&) = delete;
    NotchWindow& operator=(const NotchWindow&) = delete;

    void setFrame(const Rect& frame) override;
    void setActiveArea(const Rect& area) override;
    void setGeometry(const NotchGeometry& geometry) override;
    bool ignoresMouseEvents() const override { return shape_.ignoresMouseEvents(); }
    void setIgnoresMouseEvents(bool ignores) override;
    void setAcceptsKeyboardInput(bool accepts) override;
    void setAsksForTyping(bool asks) override;
    bool acceptsKeyboardInput() const { return keyboard_.accepts(); }
    bool holdsKeyboard() const override;
    void clearKeyboardFocus() override;
    void pressedElsewhere(std::uint32_t time) override;
    void showInFront() override;
    void close() override;
    void setLevel(WindowLevel level) override;
    [[nodiscard]] Subscription observeScrolls(std::function<void(const ScrollEvent&)> scrolled) override;
    bool seesOutsidePresses() const override { return seesOutsidePresses_; }
    [[nodiscard]] Subscription observeFocusLoss(std::function<void()> lost) override;
    [[nodiscard]] Subscription observeEscape(std::function<void()> pressed) override;
    [[nodiscard]] Subscription observePointerCrossings(std::function<void(bool inside)> crossed) override;
    Point displacement() const override { return bypass_.displacement(); }
    // Whether the window bypasses the window manager, one that did not leave it where it asked.
    bool bypassesWindowManager() const { return bypass_.bypassesWindowManager(); }

    QWidget& widget();
    QWidget* content() const { return shape_.content(); }

private:
    void pointerCrossed(bool inside);
    // Shows and raises the window, taking the keyboard where it accepts it.
    void showPanel();
    // Hides the shown window and shows it again.
    void showAnew();
    void windowPlaced();
    void bypassWindowManager();
    void windowManagerArrived();

    ContentFactory makeContent_;
    const bool seesOutsidePresses_;
    std::unique_ptr<NotchPanelWidget> panel_;
    WindowManagerBypass bypass_;
    ManagedWindowClearance clearance_;
    NotchKeyboard keyboard_;
    NotchWindowShape shape_;
    WheelScrolls wheelScrolls_;
    Listeners<bool> crossings_;
    bool pointerInside_ = false;
    bool askedForEveryWorkspace_ = false;  // since the window was last mapped
    WindowLevel level_ = WindowLevel::status;
    std::unique_ptr<X11WindowManagerWatch> windowManagers_;
    QObject context_;  // owns the signal connections
};

}  // namespace zelmor
