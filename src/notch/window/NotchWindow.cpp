#include "NotchWindow.h"

#include "platform/qt/X11Compositing.h"
#include "platform/qt/X11FrameInput.h"
#include "platform/qt/X11InputShape.h"
#include "platform/qt/X11WindowPlacement.h"
#include "platform/qt/X11Workspaces.h"
#include "platform/qt/XWaylandSession.h"

#include <QGuiApplication>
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

Rect rectOf(const QRect& rect)
{
    return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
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
      clearance_(*panel_, bypass_, [this] { return windowRect_; }, [this] { showPanel(); }),
      keyboard_(*panel_, bypass_, seesOutsidePresses_, [this] { showAnew(); }),
      panelRect_(pixelRect(frame)),
      followsShape_(!isCompositingManagerRunning()),
      wheelScrolls_(executor)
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
    panelRect_ = pixelRect(frame);
    relayout();
}

void NotchWindow::setActiveArea(const Rect& area)
{
    const QRect active = pixelRect(area);
    if (active == activeArea_)
        return;
    activeArea_ = active;
    relayout();
    if (ignoresMouseEvents_)
        applyInputFlags();
}

void NotchWindow::setGeometry(const NotchGeometry& geometry)
{
    outlineWatch_.reset();
    delete content_;
    content_ = makeContent_(geometry).release();
    content_->setParent(panel_.get());
    content_->resize(panelRect_.size());
    content_->show();
    shaped_ = dynamic_cast<ShapedView*>(content_);
    if (shaped_)
        outlineWatch_ = shaped_->observeOutline([this] { relayout(); });
    relayout();
}

// The window covers the active area and what the content draws (its outline's bounds, never
// beyond the panel). While the outline moves the window only grows: shrinking it with every
// frame would cost a resize each, so it takes its size once the outline is at rest.
void NotchWindow::relayout()
{
    QRect drawn = panelRect_;
    if (shaped_)
        drawn = shaped_->outline().boundingRect().toAlignedRect().translated(panelRect_.topLeft()) & panelRect_;
    QRect wanted = activeArea_.isEmpty() ? drawn : activeArea_ | drawn;
    if (wanted.isEmpty())
        wanted = QRect(panelRect_.topLeft(), QSize(1, 1));  // X has no empty window
    if (windowRect_ && shaped_ && shaped_->isOutlineMoving())
        wanted |= *windowRect_;
    if (wanted != windowRect_) {
        windowRect_ = wanted;
        bypass_.asked(rectOf(wanted));
        shape_.reset();
        applyShape();  // before the move, so the old shape never shows at the new place
        panel_->setGeometry(wanted);
        applyInputFlags();
    }
    content_->move(panelRect_.topLeft() - wanted.topLeft());
    applyShape();
}

// The content's outline as the window's shape, only where no compositing manager blends the
// transparent pixels away.
void NotchWindow::applyShape()
{
    if (!followsShape_ || !windowRect_)
        return;
    const QPoint offset = panelRect_.topLeft() - windowRect_->topLeft();
    const QRect contentArea(offset, panelRect_.size());
    QRegion shape = shaped_ ? QRegion(shaped_->outline().translated(offset).toFillPolygon().toPolygon()) & contentArea
                            : QRegion(contentArea);
    // An empty mask would mean no mask at all: the whole window, black.
    if (shape.isEmpty())
        shape = QRegion(-1, -1, 1, 1);
    if (shape == shape_)
        return;
    shape_ = shape;
    panel_->setMask(shape);
    matchFrameInput(*panel_->windowHandle());
}

void NotchWindow::setIgnoresMouseEvents(bool ignores)
{
    ignoresMouseEvents_ = ignores;
    applyInputFlags();
}

void NotchWindow::setAcceptsKeyboardInput(bool accepts)
{
    if (accepts == keyboard_.accepts())
        return;
    keyboard_.setAccepts(accepts);
    applyInputFlags();
    if (!accepts)
        keyboard_.release();
    else if (panel_->isVisible())
        keyboard_.take();
}

void NotchWindow::setAsksForTyping(bool asks)
{
    keyboard_.setAsksForTyping(asks);
}

// Switched on the native window: QWidget::setWindowFlags would hide the shown panel.
void NotchWindow::applyInputFlags()
{
    QWindow* window = panel_->windowHandle();
    // Click-through still takes the clicks over the hover zone on X11: a click that comes right
    // after the pointer was warped there, before any move of it was seen, reaches the pill.
    const QRect kept = ignoresMouseEvents_ && windowRect_
                           ? activeArea_.translated(-windowRect_->topLeft()) & QRect(QPoint(), windowRect_->size())
                           : QRect();
    const bool keepsZone = !kept.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb");
    Qt::WindowFlags flags = window->flags();
    flags.setFlag(Qt::WindowTransparentForInput, ignoresMouseEvents_ && !keepsZone);
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, !keyboard_.accepts());
    if (flags != window->flags())
        window->setFlags(flags);
    // After the flags, whose switch resets the input shape.
    if (keepsZone && !takeInputOnlyIn(*window, kept))
        window->setFlag(Qt::WindowTransparentForInput, true);
    else if (!ignoresMouseEvents_)
        takeInputWhereShown(*window);
    matchFrameInput(*window);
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

void NotchWindow::showInFront()
{
    if (clearance_.givesWay())
        return;  // shows once that window closes
    if (!panel_->isVisible())
        showOnEveryWorkspace(*panel_->windowHandle());
    showPanel();
}

void NotchWindow::showPanel()
{
    panel_->show();
    panel_->raise();
    applyInputFlags();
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
    keyboard_.release();
    panel_->close();
}

void NotchWindow::setLevel(WindowLevel level)
{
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
    keyboard_.holdActivation(panelRect_.center());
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
    panel_->hide();
    keyboard_.giveBack();
    panel_->remakeNativeWindow(flags);
    panel_->setGeometry(*windowRect_);
    shape_.reset();
    applyShape();
    applyInputFlags();
    if (shown)
        showPanel();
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
