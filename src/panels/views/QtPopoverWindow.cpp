#include "QtPopoverWindow.h"

#include "notch/NotchLayout.h"
#include "platform/qt/QtScreenSource.h"
#include "platform/qt/RectOf.h"
#include "platform/qt/X11Activation.h"
#include "platform/qt/X11WindowTypes.h"
#include "platform/qt/XWaylandSession.h"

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

// A utility window, as a tool window is, but an ordinary one for Qt: Qt makes a tool window
// without a parent transient for its unmapped group leader, which GNOME Shell logs as invalid at
// each show.
constexpr Qt::WindowFlags popoverFlags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

}  // namespace

QtPopoverWindow::QtPopoverWindow(Executor& executor)
    : QWidget(nullptr, popoverFlags),
      typing_(inputFocus_, [this] { writeWindowType(); }, [this] { showAnew(); }),
      wheelScrolls_(executor),
      focusTellsOutsideClicks_(isXWaylandSession())
{
    setFixedSize(int(NotchLayout::panelWidth), int(NotchLayout::popoverHeight));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    makeNativeWindow();
    qGuiApp->installEventFilter(this);  // the other windows' showing
    if (focusTellsOutsideClicks_)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                keyboardHeld_ = true;
            else if (std::exchange(keyboardHeld_, false) && isVisible() && onFocusLost)
                onFocusLost();
        });
}

void QtPopoverWindow::makeNativeWindow()
{
    winId();
    writeWindowType();
    windowHandle()->installEventFilter(this);
}

// Qt's X11 plugin writes the type again from the types set whenever the flags switch; the
// attribute writes it now. A utility is also what a compositor of wlroots (sway) gives no keyboard
// to where the window bypasses it: it leaves the keyboard where the user typed. Sway gives the
// keyboard on a click to a normal one, which the window is while its field asks for the keyboard
// and the pointer is on it (see UnmanagedTyping).
void QtPopoverWindow::writeWindowType()
{
    const bool wantsKeyboard = typing_.wantsKeyboard() && windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
    setX11WindowTypes(*windowHandle(), wantsKeyboard ? X11WindowType::none : X11WindowType::utility);
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility, !wantsKeyboard);
}

void QtPopoverWindow::setAsksForTyping(bool asks)
{
    typing_.setAsksForTyping(asks);
}

// Once the field asks no longer where a press gave the window bypassing the compositor the keyboard,
// sway hands the keyboard back to the window it counts as focused.
void QtPopoverWindow::showAnew()
{
    if (!isVisible())
        return;
    remaking_ = true;
    hide();
    QWidget::show();
    raise();
    remaking_ = false;
}

QtPopoverWindow::~QtPopoverWindow()
{
    qGuiApp->removeEventFilter(this);
    onDidShow = nullptr;
    onDidClose = nullptr;
    onFocusLost = nullptr;
    onEscape = nullptr;
}

void QtPopoverWindow::setContent(QWidget* content)
{
    delete content_;
    content_ = content;
    content_->setParent(this);
    content_->setGeometry(rect());
    content_->show();
}

void QtPopoverWindow::show(const Rect& anchor)
{
    const QPoint centre(int(anchor.midX()), int(anchor.midY()));
    const QScreen* screen = QGuiApplication::screenAt(centre);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const Rect frame =
            PopoverPlacement::frame(anchor, rectOf(QtScreenSource::workArea(*screen)), width(), height());
        asked_ = QPoint(int(frame.x), int(frame.y));
        move(*asked_);
    }
    keyboardHeld_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QWidget::show();
    raise();
    // It takes the keyboard as it shows, for Escape. The click that opened it reached the tray
    // host, so the application's time of last input is stale, and window managers that prevent
    // focus stealing (marco, muffin, openbox) would not focus it as they map it: it asks to be
    // activated for the user. Where presses on other applications are not seen, losing the
    // keyboard is the only news of a click elsewhere: without a window manager that takes the
    // request it takes the keyboard itself. A window that bypasses the compositor cannot hold it
    // (sway's window manager takes the X input focus back), and would only take it from where the
    // user types.
    if (windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
        return;
    if (focusTellsOutsideClicks_)
        activate();
    else
        askWindowManagerToActivate(*windowHandle());
}

void QtPopoverWindow::close()
{
    typing_.windowHiding();
    hide();
}

bool QtPopoverWindow::isShown() const
{
    return isVisible();
}

// It shows in answer to a click on the tray item, which the tray host received.
void QtPopoverWindow::activate()
{
    activateForUser(*windowHandle());
}

bool QtPopoverWindow::contains(Point point) const
{
    return isVisible() && frameGeometry().contains(QPoint(int(point.x), int(point.y)));
}

Subscription QtPopoverWindow::observeScrolls(std::function<void(const ScrollEvent&)> scrolled)
{
    return wheelScrolls_.observe(std::move(scrolled));
}

void QtPopoverWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (onDidShow && !remaking_)
        onDidShow();
}

void QtPopoverWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (onDidClose && !remaking_)
        onDidClose();
}

// A window manager may place the window by rules of its own as it maps it (awesome, finding it a
// border's width over its bar, puts it at the work area's corner), but honours a move asked of the
// mapped window: the place is asked for once more. Under XWayland a compositor that places it
// elsewhere refuses every place (sway centres each window it manages, again at each move asked,
// and tells nothing of that): the window bypasses it from then on. A pixel or two off is a
// conversion's rounding, not a place of the window manager's choosing.
void QtPopoverWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (!isVisible() || !asked_ || (pos() - *asked_).manhattanLength() <= 2)
        return;
    const QPoint asked = *std::exchange(asked_, std::nullopt);
    if (focusTellsOutsideClicks_)
        QTimer::singleShot(0, this, [this, asked] { bypassWindowManager(asked); });  // out of the window's event
    else
        move(asked);
}

// A window manager takes the flag that bypasses it only from a window made with it: the shown
// window is made anew, unseen by the popover's owner.
void QtPopoverWindow::bypassWindowManager(QPoint place)
{
    if (!isVisible() || windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
        return;
    remaking_ = true;
    keyboardHeld_ = false;  // the keyboard the managed window had goes with it
    hide();
    destroy();
    setAttribute(Qt::WA_X11NetWmWindowTypeUtility, false);  // it writes the type as it changes
    setWindowFlags(windowFlags() | Qt::X11BypassWindowManagerHint);
    makeNativeWindow();
    move(place);
    QWidget::show();
    raise();
    remaking_ = false;
}

void QtPopoverWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (content_)
        content_->setGeometry(rect());
}

void QtPopoverWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel) && onEscape)
        onEscape();
    else
        QWidget::keyPressEvent(event);
}

// Under XWayland the compositor's window manager takes the X input focus back from a window of ours
// that bypasses it: a press on its field has the keys follow the pointer, which rests there.
bool QtPopoverWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != windowHandle()) {
        if (event->type() == QEvent::Show && watched->isWindowType())
            placeClear(*static_cast<QWindow*>(watched));
        return false;
    }
    if (event->type() == QEvent::Wheel)
        wheelScrolls_.handle(*static_cast<QWheelEvent*>(event));
    else if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        typing_.pointerCrossed(event->type() == QEvent::Enter);
    else if (event->type() == QEvent::MouseButtonPress && typing_.asksForTyping() && focusTellsOutsideClicks_
             && windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
        typing_.pressed(std::uint32_t(static_cast<QMouseEvent*>(event)->timestamp()));
    return false;  // the content still scrolls, takes the press
}

// Before the window manager maps it. Menus and windows inside others stay where Qt puts them.
void QtPopoverWindow::placeClear(QWindow& window) const
{
    if (!isVisible() || &window == windowHandle() || window.parent()
        || (window.type() != Qt::Window && window.type() != Qt::Dialog)
        || window.flags().testFlag(Qt::X11BypassWindowManagerHint) || !screen())
        return;
    const Rect place = PopoverPlacement::clearOf(rectOf(window.geometry()), rectOf(frameGeometry()),
                                                 rectOf(QtScreenSource::workArea(*screen())));
    window.setPosition(int(std::lround(place.x)), int(std::lround(place.y)));
}

}  // namespace zelmor
