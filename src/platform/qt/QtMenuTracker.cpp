#include "QtMenuTracker.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

#include <algorithm>

namespace zelmor {

QtMenuTracker::QtMenuTracker(Executor& executor)
    : listeners_(std::make_shared<std::map<std::uint64_t, std::function<void()>>>()),
      announcement_(executor, [this] { callListeners(); })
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
    const auto id = nextListener_++;
    listeners_->emplace(id, std::move(changed));
    return Subscription([weak = std::weak_ptr(listeners_), id] {
        if (auto listeners = weak.lock())
            listeners->erase(id);
    });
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
        shown_.emplace_back(menu);
        connect(menu, &QObject::destroyed, this, &QtMenuTracker::announceChange, Qt::UniqueConnection);
    }
    announceChange();
    return false;
}

void QtMenuTracker::callListeners()
{
    const auto listeners = listeners_;  // held here: a listener may end the tracker itself
    std::vector<std::uint64_t> ids;     // a listener may end its own or another's subscription
    for (const auto& [id, listener] : *listeners)
        ids.push_back(id);
    for (auto id : ids)
        if (auto found = listeners->find(id); found != listeners->end())
            std::function<void()>(found->second)();
}

}  // namespace zelmor
