/*
 * Watches every window event of the application while the notch window bypasses the window
 * manager. When a managed top-level window of ours is about to show, placeClear moves it to where
 * the bypass places it clear of the notch window. When such a window is exposed or moved over the
 * notch window anyway, the panel hides and remembers it in givenWayTo_. When that window hides,
 * takePlaceAgain clears the record and calls showAgain. forget drops the record without showing
 * anything.
 */
#include "ManagedWindowClearance.h"

#include "notch/WindowManagerBypass.h"
#include "platform/qt/QtScreenSource.h"
#include "platform/qt/RectOf.h"
#include "platform/qt/X11WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <utility>

namespace zelmor {

ManagedWindowClearance::ManagedWindowClearance(QWidget& panel, const WindowManagerBypass& bypass,
                                               std::function<std::optional<QRect>()> windowRect,
                                               std::function<void()> showAgain)
    : panel_(panel), bypass_(bypass), windowRect_(std::move(windowRect)), showAgain_(std::move(showAgain))
{
    // Filtering on the application sees the events of every window it creates, including the
    // windows made later.
    qGuiApp->installEventFilter(this);
}

ManagedWindowClearance::~ManagedWindowClearance()
{
    qGuiApp->removeEventFilter(this);
}

void ManagedWindowClearance::forget()
{
    givenWayTo_ = nullptr;
}

bool ManagedWindowClearance::eventFilter(QObject* watched, QEvent* event)
{
    // While the notch window is still managed, the filter does nothing.
    if (!watched->isWindowType() || !bypass_.bypassesWindowManager())
        return false;
    auto* window = static_cast<QWindow*>(watched);
    // Checked before the visibility test below, because the panel is hidden while it gives way and
    // would otherwise never see this Hide.
    if (event->type() == QEvent::Hide && window == givenWayTo_)
        takePlaceAgain();
    // The notch window itself is still managed until it is made anew to bypass the window manager.
    if (!isManagedWindow(*window) || window == panel_.windowHandle() || !panel_.isVisible())
        return false;
    // Show comes before the window manager maps the window, so the position is set early enough to
    // be used.
    if (event->type() == QEvent::Show)
        placeClear(*window);
    else if (event->type() == QEvent::Expose || event->type() == QEvent::Move)
        giveWayIfCovering(*window);  // mapped, or moved, by the window manager
    return false;
}

bool ManagedWindowClearance::isManagedWindow(const QWindow& window)
{
    // Child windows, popups, tooltips and windows that bypass the window manager themselves are
    // left alone.
    return (window.type() == Qt::Window || window.type() == Qt::Dialog) && !window.parent()
        && !window.flags().testFlag(Qt::X11BypassWindowManagerHint);
}

// Before the window manager maps it.
void ManagedWindowClearance::placeClear(QWindow& window) const
{
    const std::optional<QRect> notchWindow = windowRect_();
    // Without the X window's rect or a screen, the window keeps the position it asked for.
    if (!notchWindow || !panel_.screen())
        return;
    const Rect area = rectOf(QtScreenSource::workArea(*panel_.screen()));
    const Rect place = bypass_.placeClear(rectOf(window.geometry()), rectOf(*notchWindow), area);
    // The computed place is rounded to whole pixels.
    window.setPosition(int(std::lround(place.x)), int(std::lround(place.y)));
}

void ManagedWindowClearance::giveWayIfCovering(QWindow& window)
{
    const std::optional<QRect> notchWindow = windowRect_();
    // The placement is asked only when the notch window's rect is known, and covering means the
    // frames intersect.
    const auto placed = notchWindow ? x11WindowPlacement(window) : std::nullopt;
    if (!placed || !placed->frame.intersects(*notchWindow))
        return;
    // Recorded before hiding, so a Hide of the panel's own window cannot be mistaken for the other
    // window's.
    givenWayTo_ = &window;
    panel_.hide();
}

void ManagedWindowClearance::takePlaceAgain()
{
    // Cleared before the callback, so givesWay is already false while showAgain runs.
    givenWayTo_ = nullptr;
    showAgain_();
}

}  // namespace zelmor
