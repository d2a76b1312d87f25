#include "KeyboardReturnWatch.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace zelmor {

KeyboardReturnWatch::KeyboardReturnWatch(std::function<void()> returned) : returned_(std::move(returned))
{
    qGuiApp->installEventFilter(this);
}

KeyboardReturnWatch::~KeyboardReturnWatch()
{
    qGuiApp->removeEventFilter(this);
}

// A key event reaches the window first, then the widgets it is forwarded to: the window's copy
// alone counts.
bool KeyboardReturnWatch::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !watched->isWindowType())
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const quint32 code = key->nativeScanCode();
    if (event->type() == QEvent::KeyPress) {
        const bool known = !down_.insert(code).second;
        if (key->isAutoRepeat() && !known)
            returned_();
    } else if (!key->isAutoRepeat() && down_.erase(code) == 0) {
        returned_();
    }
    return false;  // observed, never taken
}

}  // namespace zelmor
