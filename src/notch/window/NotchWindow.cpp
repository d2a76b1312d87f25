#include "NotchWindow.h"

#include "platform/qt/X11Compositing.h"
#include "platform/qt/X11FrameInput.h"
#include "platform/qt/X11InputShape.h"
#include "platform/qt/X11WindowPlacement.h"
#include "platform/qt/X11WindowTypes.h"
#include "platform/qt/X11Workspaces.h"
#include "platform/qt/XWaylandSession.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>
#include <utility>

namespace zelmor {

namespace {

// A window the window manager manages, as a dock: placed where it asks, on no taskbar, focused on
// no click, above ordinary windows and below the desktop's own pop-ups and banners (a window that
// bypasses the window manager is drawn above those by GNOME Shell, and above our dialogs by mutter).
// Not marked to stay on top: KWin moves such a dock into the layer of our dialogs, above which a
// click on it raised it.
constexpr Qt::WindowFlags panelFlags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;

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

// The top-level widget. It sees the window's wheel events before the content does, the pointer
// entering and leaving the window, and the keys its content leaves.
class NotchWindow::Panel final : public QWidget {
public:
    explicit Panel(NotchWindow& owner) : QWidget(nullptr, panelFlags), owner_(owner)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        makeNativeWindow();
    }

    // Replaces the hidden window's native window with one made with `flags` (a window manager
    // takes the flag that bypasses it only from a window made with it).
    void remakeNativeWindow(Qt::WindowFlags flags)
    {
        destroy();
        setWindowFlags(flags);
        makeNativeWindow();
    }

    // Whether the window says it wants the keyboard while it bypasses the window manager.
    void setWantsKeyboard(bool wants)
    {
        if (wants == wantsKeyboard_)
            return;
        wantsKeyboard_ = wants;
        writeWindowTypes();
    }

private:
    void makeNativeWindow()
    {
        winId();  // the native window exists from here on, so its flags can be switched
        writeWindowTypes();
        windowHandle()->installEventFilter(this);
    }

    // A compositor of wlroots (sway) gives the keyboard to a window that bypasses it, as it maps and
    // on a click, unless a type says it wants none (a notification does), and then keeps counting
    // the window the user typed in as focused: a click there brought the keyboard back no more, only
    // the window's unmapping does. So it wants the keyboard only while a field of it is typed in
    // and the pointer is on it (not as it maps where the user types elsewhere). The dock's type
    // comes first for everyone else.
    void writeWindowTypes()
    {
        const bool saysNone = windowFlags().testFlag(Qt::X11BypassWindowManagerHint) && !wantsKeyboard_;
        // Qt's X11 plugin writes the window's types again on each switch of its flags, from the
        // types set (without them, as a normal window); the attributes write them now.
        setX11WindowTypes(*windowHandle(),
                          saysNone ? X11WindowType::dock | X11WindowType::notification : X11WindowType::dock);
        setAttribute(Qt::WA_X11NetWmWindowTypeNotification, saysNone);
        setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != windowHandle())
            return false;
        if (event->type() == QEvent::Wheel)
            owner_.wheelScrolls_.handle(*static_cast<QWheelEvent*>(event));
        else if (event->type() == QEvent::MouseButtonPress && owner_.acceptsKeyboardInput_)
            owner_.pressedForKeyboard(std::uint32_t(static_cast<QMouseEvent*>(event)->timestamp()));
        else if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            owner_.pointerCrossed(event->type() == QEvent::Enter);
        else if (event->type() == QEvent::Expose || event->type() == QEvent::Resize || event->type() == QEvent::Move)
            owner_.windowPlaced();  // the window manager mapped, framed, moved or resized it
        return false;  // the content still scrolls, hovers
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel))
            owner_.escapes_.call();
        else
            QWidget::keyPressEvent(event);
    }

    NotchWindow& owner_;
    bool wantsKeyboard_ = false;
};

// The application's other windows (the accessory and update windows, the prompts) are transient for
// the panel while it shows (see TransientParents), so every window manager keeps them above it. None
// keeps them above a panel that bypasses it: there each opens clear of the panel, and where the
// window manager puts one over the panel all the same (sway centres every window it manages), the
// panel gives way to it until it closes.
class NotchWindow::Dialogs final : public QObject {
public:
    explicit Dialogs(NotchWindow& owner) : owner_(owner) { qGuiApp->installEventFilter(this); }
    ~Dialogs() override { qGuiApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWindowType() || !owner_.bypassesWindowManager())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Hide && window == owner_.givenWayTo_)
            owner_.takePlaceAgain();
        // The panel itself is still managed until it is made anew to bypass the window manager.
        if (!isManagedWindow(*window) || window == owner_.panel_->windowHandle() || !owner_.panel_->isVisible())
            return false;
        if (event->type() == QEvent::Show)
            owner_.placeClear(*window);
        else if (event->type() == QEvent::Expose || event->type() == QEvent::Move)
            owner_.giveWayIfCovering(*window);  // mapped, or moved, by the window manager
        return false;
    }

private:
    static bool isManagedWindow(const QWindow& window)
    {
        return (window.type() == Qt::Window || window.type() == Qt::Dialog) && !window.parent()
            && !window.flags().testFlag(Qt::X11BypassWindowManagerHint);
    }

    NotchWindow& owner_;
};

NotchWindow::NotchWindow(Executor& executor, const Rect& frame, const NotchGeometry& geometry,
                         ContentFactory makeContent)
    : makeContent_(std::move(makeContent)),
      panel_(std::make_unique<Panel>(*this)),
      dialogs_(std::make_unique<Dialogs>(*this)),
      panelRect_(pixelRect(frame)),
      followsShape_(!isCompositingManagerRunning()),
      seesOutsidePresses_(!isXWaylandSession()),
      typing_(inputFocus_, [this] { panel_->setWantsKeyboard(typing_.wantsKeyboard()); }, [this] { showAnew(); }),
      wheelScrolls_(executor),
      bypass_(executor, [this] { bypassWindowManager(); })
{
    // Another application took the keyboard: our own menus and windows keep the application active.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &context_, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            focusLost_.call();
    });
    // Under XWayland a desktop's pop-up may take the keyboard while the X focus stays ours: a key
    // let go that went down there is the only news of it, once the keyboard is back.
    if (!seesOutsidePresses_)
        keyboardReturns_ = std::make_unique<KeyboardReturnWatch>([this] {
            if (acceptsKeyboardInput_)
                QTimer::singleShot(0, &context_, [this] { focusLost_.call(); });
        });
    setGeometry(geometry);
}

NotchWindow::~NotchWindow()
{
    giveKeyboardBack();
}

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
    if (accepts == acceptsKeyboardInput_)
        return;
    acceptsKeyboardInput_ = accepts;
    applyInputFlags();
    if (!accepts) {
        giveKeyboardBack();
        activationHolder_.release();
    } else if (panel_->isVisible()) {
        takeKeyboard();
    }
}

void NotchWindow::setAsksForTyping(bool asks)
{
    typing_.setAsksForTyping(asks);
}

// Where the window bypasses the compositor (see takeKeyboard), a press on a field to be typed in has
// the keys follow the pointer (see UnmanagedTyping).
void NotchWindow::pressedForKeyboard(X11InputFocus::Timestamp time)
{
    if (typing_.asksForTyping() && bypassesWindowManager() && !seesOutsidePresses_)
        typing_.pressed(time);
    else
        takeKeyboard(time);
}

void NotchWindow::showAnew()
{
    if (panel_->isVisible()) {
        panel_->hide();
        showPanel();
    }
}

// Window managers focus no dock on a click, and a window that asks for the keyboard may be refused
// it: it sets the X input focus itself. Not under XWayland once it bypasses the window manager: the
// compositor's own (sway's, weston's) takes the X input focus back at once, so the keyboard never
// came, and the application lost its activation again, which closes a menu that had just opened.
void NotchWindow::takeKeyboard(X11InputFocus::Timestamp time)
{
    if (bypassesWindowManager() && !seesOutsidePresses_)
        return;
    if (!inputFocus_.take(*panel_->windowHandle(), time))
        panel_->activateWindow();
}

// Also from the pixel holding the activation, which a window manager gave it: hidden, it would
// leave the keyboard wherever the window manager hands it next.
void NotchWindow::giveKeyboardBack()
{
    inputFocus_.giveBack(activationHolder_.window());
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
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, !acceptsKeyboardInput_);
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
    if (givenWayTo_)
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
    if (acceptsKeyboardInput_)
        takeKeyboard();
}

void NotchWindow::close()
{
    givenWayTo_ = nullptr;
    giveKeyboardBack();
    activationHolder_.release();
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
    Subscription subscription = focusLost_.add(std::move(lost));
    holdActivation();
    return subscription;
}

// Under XWayland a compositor may tell a window it does not activate nothing when a Wayland window of
// another application is clicked (KWin leaves it the X focus). While the panel holds the keyboard
// and its loss is watched, a window the compositor activates, a pixel hidden under the panel, holds
// the activation instead: the compositor takes that back on such a click.
void NotchWindow::holdActivation()
{
    if (seesOutsidePresses_ || !acceptsKeyboardInput_ || !panel_->isVisible())
        return;
    activationHolder_.hold(*panel_->windowHandle(), panelRect_.center());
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
    giveKeyboardBack();
    panel_->remakeNativeWindow(flags);
    panel_->setGeometry(*windowRect_);
    shape_.reset();
    applyShape();
    applyInputFlags();
    if (shown)
        showPanel();
}

void NotchWindow::placeClear(QWindow& dialog) const
{
    if (!windowRect_ || !panel_->screen())
        return;
    const Rect area = rectOf(panel_->screen()->availableGeometry());
    const Rect place = bypass_.placeClear(rectOf(dialog.geometry()), rectOf(*windowRect_), area);
    dialog.setPosition(int(std::lround(place.x)), int(std::lround(place.y)));
}

void NotchWindow::giveWayIfCovering(QWindow& dialog)
{
    const auto placed = windowRect_ ? x11WindowPlacement(dialog) : std::nullopt;
    if (!placed || !placed->frame.intersects(*windowRect_))
        return;
    givenWayTo_ = &dialog;
    panel_->hide();
}

void NotchWindow::takePlaceAgain()
{
    givenWayTo_ = nullptr;
    showPanel();
}

// Resizing the window under the pointer makes X report a leave and an enter at once: a leave
// counts only when no enter follows it within the events at hand.
void NotchWindow::pointerCrossed(bool inside)
{
    pointerInside_ = inside;
    typing_.pointerCrossed(inside);
    if (inside) {
        crossings_.call(true);
        return;
    }
    QTimer::singleShot(0, &context_, [this] {
        if (pointerInside_)
            return;
        crossings_.call(false);
        typing_.handBack();  // the keys follow the pointer, which went elsewhere
    });
}

Subscription NotchWindow::observeEscape(std::function<void()> pressed)
{
    return escapes_.add(std::move(pressed));
}

Subscription NotchWindow::observePointerCrossings(std::function<void(bool inside)> crossed)
{
    return crossings_.add(std::move(crossed));
}

}  // namespace zelmor
