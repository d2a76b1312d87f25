#include "QtMenuTracker.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

#include <algorithm>

namespace zelmor {

namespace {

// Qt marks a menu as a pop-up menu before its X window exists and never writes that type on the
// window, so the window goes out as a normal one; a compositor of wlroots (sway) gives the
// keyboard to such a window that bypasses it, as it maps: the keys typed while a menu was open went
// nowhere, Escape did not close it, and a click on the window the user typed in no longer brought
// the keyboard back. Switching the attribute writes the type, before the window is mapped.
void writePopUpMenuType(QMenu& menu)
{
    menu.setAttribute(Qt::WA_X11NetWmWindowTypePopupMenu, false);
    menu.setAttribute(Qt::WA_X11NetWmWindowTypePopupMenu, true);
}

}  // namespace

QtMenuTracker::QtMenuTracker(Executor& executor)
    : announcement_(executor, [this] { listeners_.call(); })
{
    qApp->installEventFilter(this);
}

QtMenuTracker::~QtMenuTracker()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

int QtMenuTracker::depth() const
{
    return int(std::count_if(shown_.begin(), shown_.end(), [](const QPointer<QMenu>& menu) { return !menu.isNull(); }));
}

Subscription QtMenuTracker::observeDepth(std::function<void()> changed)
{
    return listeners_.add(std::move(changed));
}

bool QtMenuTracker::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu)
        return false;
    std::erase_if(shown_, [menu](const QPointer<QMenu>& entry) { return entry.isNull() || entry == menu; });
    if (type == QEvent::Show) {
        writePopUpMenuType(*menu);
        shown_.emplace_back(menu);
        connect(menu, &QObject::destroyed, this, &QtMenuTracker::announceChange, Qt::UniqueConnection);
    }
    announceChange();
    return false;
}

}  // namespace zelmor
