#pragma once

#include <QObject>

namespace zelmor {

// Keeps every window of the application out of the desktop's taskbar and pager: the application
// lives in its pill or its tray item. Each top-level window is marked _NET_WM_STATE_SKIP_TASKBAR
// and _NET_WM_STATE_SKIP_PAGER each time it is shown, before it is mapped: a window manager reads
// the state when it takes a window on and may drop it when the window is withdrawn. Some window
// managers mark tool windows so by themselves (xfwm4), KWin does not; Qt keeps the marks it finds
// on a window it maps. While it exists it watches the application's windows; off X11 it does
// nothing. Main thread only; needs a QGuiApplication.
class X11TaskbarSkip final : public QObject {
public:
    X11TaskbarSkip();
    ~X11TaskbarSkip() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool onX11_ = false;
};

}  // namespace zelmor
