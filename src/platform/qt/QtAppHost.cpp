#include "QtAppHost.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>

namespace zelmor {

void QtAppHost::activate()
{
    // The newest visible window that takes the keyboard (an accessory or update window).
    const auto windows = QGuiApplication::topLevelWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        QWindow* window = *it;
        if (window->isVisible() && !(window->flags() & Qt::WindowDoesNotAcceptFocus)) {
            window->raise();
            window->requestActivate();
            return;
        }
    }
}

void QtAppHost::terminate()
{
    QMetaObject::invokeMethod(qGuiApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace zelmor
