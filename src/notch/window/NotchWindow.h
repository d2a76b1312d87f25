#pragma once

#include "async/Executor.h"
#include "async/Listeners.h"
#include "notch/NotchPanelWindow.h"
#include "notch/WindowManagerBypass.h"
#include "notch/views/ShapedView.h"
#include "notch/window/KeyboardReturnWatch.h"
#include "notch/window/UnmanagedTyping.h"
#include "notch/window/WheelScrolls.h"
#include "platform/qt/ActivationHolder.h"
#include "platform/qt/X11InputFocus.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

class QWheelEvent;
class QWindow;

#include <functional>
#include <memory>
#include <optional>

namespace zelmor {

// The notch panel as a top-level Qt window: frameless, translucent, a dock above ordinary windows
// and below the application's dialogs, taking the keyboard itself while allowed (and giving it
// back after): window managers focus no dock on a click. Under a window manager that does not
// leave the dock where it asks, as large as it asks and unframed, it bypasses the window manager
// from then on. Its content is the
// root view built for the notch, placed where the panel is; the X window itself covers only the
// active area and the content's outline (see NotchPanelWindow). Click-through and keyboard
// permission are window flags switched on the shown window. Without a compositing manager X11
// would show the transparent pixels black, so the window takes the content's outline as its
// shape, computed from the outline whenever it moves, never from drawn pixels. Main thread only.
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
    bool acceptsKeyboardInput() const { return acceptsKeyboardInput_; }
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
    class Panel;
    class Dialogs;

    void applyInputFlags();
    void relayout();
    void applyShape();
    void pointerCrossed(bool inside);
    void takeKeyboard(X11InputFocus::Timestamp time = std::nullopt);
    // A press on the window while it may take the keyboard.
    void pressedForKeyboard(X11InputFocus::Timestamp time);
    // Hides the shown window and shows it again.
    void showAnew();
    void giveKeyboardBack();
    void holdActivation();
    // Shows and raises the window, taking the keyboard where it accepts it.
    void showPanel();
    void windowPlaced();
    void bypassWindowManager();
    // While the window bypasses the window manager: moves a window of ours about to show clear of
    // the shown window; hides the window while one that the window manager put over it all the same
    // shows, and shows it again once that one closes.
    void placeClear(QWindow& dialog) const;
    void giveWayIfCovering(QWindow& dialog);
    void takePlaceAgain();

    ContentFactory makeContent_;
    std::unique_ptr<Panel> panel_;
    std::unique_ptr<Dialogs> dialogs_;
    QWidget* content_ = nullptr;   // owned by the panel
    ShapedView* shaped_ = nullptr;  // the content, when it tells its outline
    std::optional<Subscription> outlineWatch_;
    QRect panelRect_;                   // the content's place on the screen, whole pixels
    QRect activeArea_;
    std::optional<QRect> windowRect_;  // where the X window is
    std::optional<QRegion> shape_;     // the window's shape, in its own coordinates
    bool followsShape_ = false;
    bool seesOutsidePresses_ = true;
    bool ignoresMouseEvents_ = false;
    bool acceptsKeyboardInput_ = false;
    X11InputFocus inputFocus_;
    UnmanagedTyping typing_;
    ActivationHolder activationHolder_;  // while the open panel's focus loss is watched under XWayland
    WheelScrolls wheelScrolls_;
    Listeners<> focusLost_;
    Listeners<> escapes_;
    std::unique_ptr<KeyboardReturnWatch> keyboardReturns_;  // where presses elsewhere go unseen
    Listeners<bool> crossings_;
    bool pointerInside_ = false;
    WindowManagerBypass bypass_;
    QPointer<QWindow> givenWayTo_;  // the window of ours the hidden window gives way to
    QObject context_;  // owns the signal connections
};

}  // namespace zelmor
