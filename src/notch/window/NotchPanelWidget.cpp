#include "NotchPanelWidget.h"

#include "platform/qt/X11WindowTypes.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <utility>

namespace zelmor {

namespace {

// A window the window manager manages, as a dock: placed where it asks, on no taskbar, focused on
// no click, above ordinary windows and below the desktop's own pop-ups and banners (a window that
// bypasses the window manager is drawn above those by GNOME Shell, and above our dialogs by mutter).
// Not marked to stay on top: KWin moves such a dock into the layer of our dialogs, above which a
// click on it raised it.
constexpr Qt::WindowFlags panelFlags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;

}  // namespace

NotchPanelWidget::NotchPanelWidget(Events events) : QWidget(nullptr, panelFlags), events_(std::move(events))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    makeNativeWindow();
}

void NotchPanelWidget::remakeNativeWindow(Qt::WindowFlags flags)
{
    destroy();
    setWindowFlags(flags);
    makeNativeWindow();
}

void NotchPanelWidget::setWantsKeyboard(bool wants)
{
    if (wants == wantsKeyboard_)
        return;
    wantsKeyboard_ = wants;
    writeWindowTypes();
}

void NotchPanelWidget::makeNativeWindow()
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
void NotchPanelWidget::writeWindowTypes()
{
    const bool saysNone = windowFlags().testFlag(Qt::X11BypassWindowManagerHint) && !wantsKeyboard_;
    // Qt's X11 plugin writes the window's types again on each switch of its flags, from the
    // types set (without them, as a normal window); the attributes write them now.
    setX11WindowTypes(*windowHandle(),
                      saysNone ? X11WindowType::dock | X11WindowType::notification : X11WindowType::dock);
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification, saysNone);
    setAttribute(Qt::WA_X11NetWmWindowTypeDock);
}

bool NotchPanelWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != windowHandle())
        return false;
    if (event->type() == QEvent::Wheel)
        events_.wheel(*static_cast<QWheelEvent*>(event));
    else if (event->type() == QEvent::MouseButtonPress)
        events_.pressed(std::uint32_t(static_cast<QMouseEvent*>(event)->timestamp()));
    else if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        events_.crossed(event->type() == QEvent::Enter);
    else if (event->type() == QEvent::Expose || event->type() == QEvent::Resize || event->type() == QEvent::Move)
        events_.placed();  // the window manager mapped, framed, moved or resized it
    return false;  // the content still scrolls, hovers
}

void NotchPanelWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel))
        events_.escape();
    else
        QWidget::keyPressEvent(event);
}

}  // namespace zelmor
