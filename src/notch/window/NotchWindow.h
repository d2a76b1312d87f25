#pragma once

#include "async/Executor.h"
#include "async/Listeners.h"
#include "notch/NotchPanelWindow.h"
#include "notch/WindowManagerBypass.h"
#include "notch/views/ShapedView.h"
#include "notch/window/ManagedWindowClearance.h"
#include "notch/window/NotchKeyboard.h"
#include "notch/window/NotchPanelWidget.h"
#include "notch/window/WheelScrolls.h"

#include <QObject>
#include <QRect>
#include <QRegion>
#include <QWidget>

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
// content's outline (see NotchPanelWindow). Click-through and keyboard permission are window flags
// switched on the shown window. Without a compositing manager X11 would show the transparent pixels
// black, so the window takes the content's outline as its shape, computed from the outline
// whenever it moves, never from drawn pixels. Main thread only.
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
    bool ignoresMouseEvents() const override { return ignoresMouseEvents_; }
    void setIgnoresMouseEvents(bool ignores) override;
    void setAcceptsKeyboardInput(bool accepts) override;
    void setAsksForTyping(bool asks) override;
    bool acceptsKeyboardInput() const { return keyboard_.accepts(); }
    bool holdsKeyboard() const override;
    void clearKeyboardFocus() override;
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
    QWidget* content() const { return content_; }

private:
    void applyInputFlags();
    void relayout();
    void applyShape();
    void pointerCrossed(bool inside);
    // Shows and raises the window, taking the keyboard where it accepts it.
    void showPanel();
    // Hides the shown window and shows it again.
    void showAnew();
    void windowPlaced();
    void bypassWindowManager();

    ContentFactory makeContent_;
    const bool seesOutsidePresses_;
    std::unique_ptr<NotchPanelWidget> panel_;
    WindowManagerBypass bypass_;
    ManagedWindowClearance clearance_;
    NotchKeyboard keyboard_;
    QWidget* content_ = nullptr;   // owned by the panel
    ShapedView* shaped_ = nullptr;  // the content, when it tells its outline
    std::optional<Subscription> outlineWatch_;
    QRect panelRect_;                   // the content's place on the screen, whole pixels
    QRect activeArea_;
    std::optional<QRect> windowRect_;  // where the X window is
    std::optional<QRegion> shape_;     // the window's shape, in its own coordinates
    bool followsShape_ = false;
    bool ignoresMouseEvents_ = false;
    WheelScrolls wheelScrolls_;
    Listeners<bool> crossings_;
    bool pointerInside_ = false;
    QObject context_;  // owns the signal connections
};

}  // namespace zelmor
