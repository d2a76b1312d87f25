#include "NotchWindow.h"

#include "platform/qt/RectOf.h"
#include "platform/qt/X11Compositing.h"
#include "platform/qt/X11FrameInput.h"
#include "platform/qt/X11WindowPlacement.h"
#include "platform/qt/X11Workspaces.h"
#include "platform/qt/XWaylandSession.h"

#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdint>
#include <utility>

namespace zelmor {

namespace {

// A rectangle in whole pixels: the origin rounded down, the size rounded.
QRect pixelRect(const Rect& frame)
{
    return {int(std::floor(frame.x)), int(std::floor(frame.y)), int(std::lround(frame.width)),
            int(std::lround(frame.height))};
}

}  // namespace

NotchWindow::NotchWindow(Executor& executor, const Rect& frame, const NotchGeometry& geometry,
                         ContentFactory makeContent)
    : makeContent_(std::move(makeContent)),
      seesOutsidePresses_(!isXWaylandSession()),
      panel_(std::make_unique<NotchPanelWidget>(NotchPanelWidget::Events{
          .wheel = [this](const QWheelEvent& event) { wheelScrolls_.handle(event); },
          .pressed = [this](std::uint32_t time) { keyboard_.pressed(time); },
          .crossed = [this](bool inside) { pointerCrossed(inside); },
          .placed = [this] { windowPlaced(); },
          .escape = [this] { keyboard_.escapePressed(); },
      })),
      bypass_(executor, [this] { bypassWindowManager(); }),
      clearance_(*panel_, bypass_, [this] { return shape_.windowRect(); }, [this] { showPanel(); }),
      keyboard_(*panel_, bypass_, seesOutsidePresses_, [this] { showAnew(); }),
      shape_(*panel_, bypass_, keyboard_, pixelRect(frame), !isCompositingManagerRunning()),
      wheelScrolls_(executor),
      windowManagers_(X11WindowManagerWatch::create([this] { windowManagerArrived(); }))
{
    setGeometry(geometry);
}

NotchWindow::~NotchWindow() = default;

QWidget& NotchWindow::widget()
{
    return *panel_;
}

void NotchWindow::setFrame(const Rect& frame)
{
    shape_.setPanelRect(pixelRect(frame));
}

void NotchWindow::setActiveArea(const Rect& area)
{
    shape_.setActiveArea(pixelRect(area));
}

void NotchWindow::setGeometry(const NotchGeometry& geometry)
{
    shape_.replaceContent([&] { return makeContent_(geometry); });
}

void NotchWindow::setIgnoresMouseEvents(bool ignores)
{
    shape_.setIgnoresMouseEvents(ignores);
}

void NotchWindow::setAcceptsKeyboardInput(bool accepts)
{
    if (accepts == keyboard_.accepts())
        return;
    keyboard_.setAccepts(accepts);
    shape_.applyInputFlags();
    if (!accepts)
        keyboard_.release();
    else if (panel_->isVisible())
        keyboard_.take();
}

void NotchWindow::setAsksForTyping(bool asks)
{
    keyboard_.setAsksForTyping(asks);
}

bool NotchWindow::holdsKeyboard() const
{
    return panel_->isActiveWindow();
}

void NotchWindow::clearKeyboardFocus()
{
    if (QWidget* focused = panel_->focusWidget())
        focused->clearFocus();
}

void NotchWindow::pressedElsewhere(std::uint32_t time)
{
    keyboard_.pressedElsewhere(time);
}

void NotchWindow::showInFront()
{
    if (clearance_.givesWay())
        return;  // shows once that window closes
    showPanel();
}

void NotchWindow::showPanel()
{
    if (!panel_->isVisible()) {
        showOnEveryWorkspace(*panel_->windowHandle());
        askedForEveryWorkspace_ = false;
    }
    panel_->show();
    panel_->raise();
    shape_.applyInputFlags();
    if (keyboard_.accepts())
        keyboard_.take();
}

// Sway hands the keyboard that a press on the window bypassing it gave back to the window it counts
// as focused only as the window unmaps.
void NotchWindow::showAnew()
{
    if (panel_->isVisible()) {
        panel_->hide();
        showPanel();
    }
}

void NotchWindow::close()
{
    clearance_.forget();
    keyboard_.windowClosing();
    panel_->close();
}

void NotchWindow::setLevel(WindowLevel level)
{
    level_ = level;
    // A dock is above ordinary windows by itself.
    panel_->windowHandle()->setFlag(Qt::WindowStaysOnBottomHint, level == WindowLevel::belowNormal);
    // Without a window manager nothing stacks the window but its own raise and lower.
    if (level == WindowLevel::status)
        panel_->raise();
    else
        panel_->lower();
}

Subscription NotchWindow::observeScrolls(std::function<void(const ScrollEvent&)> scrolled)
{
    return wheelScrolls_.observe(std::move(scrolled));
}

Subscription NotchWindow::observeFocusLoss(std::function<void()> lost)
{
    Subscription subscription = keyboard_.observeFocusLoss(std::move(lost));
    keyboard_.holdActivation(shape_.panelRect().center());
    return subscription;
}

// Where the window manager really put the window: its frame takes input where the window does,
// hover and clicks are tested where the window is, and a window manager that puts the dock
// elsewhere, sizes it its own way or frames it with a border or a title bar is bypassed.
void NotchWindow::windowPlaced()
{
    QWindow* window = panel_->windowHandle();
    const auto placed = x11WindowPlacement(*window);
    if (!placed) {
        matchFrameInput(*window);
        return;
    }
    matchFrameInput(*window, placed->frames);
    bypass_.placed(rectOf(placed->window), rectOf(placed->frame));
    // Once mapped, the window manager has taken the window on, and takes requests about it.
    if (!askedForEveryWorkspace_ && !bypass_.bypassesWindowManager()) {
        askedForEveryWorkspace_ = true;
        askForEveryWorkspace(*window);
    }
}

// Every window manager leaves a window that bypasses it where it asks to be (i3 takes a dock into
// its dock area across the screen, awesome places it by its own rules with a border, fvwm gives
// it a title bar, weston's puts it at its default spot). The managed window goes (the window
// manager withdraws and forgets it) and one made to bypass it takes its place: a window switched
// to bypass it is still placed by what it knew of it (weston's). No window manager stacks or
// focuses it from then on: it stays above ordinary windows as mapped last, and takes the keyboard
// itself as the dock did.
void NotchWindow::bypassWindowManager()
{
    const bool shown = panel_->isVisible();
    const Qt::WindowFlags flags = panel_->windowHandle()->flags() | Qt::X11BypassWindowManagerHint;
    keyboard_.windowHiding();  // while the window shows: the focus would leave with it
    panel_->hide();
    panel_->remakeNativeWindow(flags);
    shape_.reapply();
    if (shown)
        showPanel();
}

// A window manager that starts, restarts or replaces another takes the managed window on as it
// finds it, workspaces aside, and makes its frames above the window that bypasses it, restacking
// them among themselves only (i3): that window goes back on top once, as it was shown last.
void NotchWindow::windowManagerArrived()
{
    if (!panel_->isVisible())
        return;
    if (bypass_.bypassesWindowManager()) {
        if (level_ == WindowLevel::status)
            panel_->raise();
    } else if (askedForEveryWorkspace_) {  // else it asks once mapped
        askForEveryWorkspace(*panel_->windowHandle());
    }
}

// Resizing the window under the pointer makes X report a leave and an enter at once: a leave
// counts only when no enter follows it within the events at hand.
void NotchWindow::pointerCrossed(bool inside)
{
    pointerInside_ = inside;
    keyboard_.pointerCrossed(inside);
    if (inside) {
        crossings_.call(true);
        return;
    }
    QTimer::singleShot(0, &context_, [this] {
        if (pointerInside_)
            return;
        crossings_.call(false);
        keyboard_.handTypingBack();  // the keys follow the pointer, which went elsewhere
    });
}

Subscription NotchWindow::observeEscape(std::function<void()> pressed)
{
    return keyboard_.observeEscape(std::move(pressed));
}

Subscription NotchWindow::observePointerCrossings(std::function<void(bool inside)> crossed)
{
    return crossings_.add(std::move(crossed));
}

}  // namespace zelmor
