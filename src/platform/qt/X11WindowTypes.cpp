#include "X11WindowTypes.h"

#include <QVariant>
#include <QWindow>

namespace zelmor {

namespace {

// Qt's X11 plugin reads it as it writes the window's types.
constexpr const char* windowTypesProperty = "_q_xcb_wm_window_type";

}  // namespace

void setX11WindowTypes(QWindow& window, int types)
{
    window.setProperty(windowTypesProperty, types);
}

int x11WindowTypes(const QWindow& window)
{
    return window.property(windowTypesProperty).toInt();
}

}  // namespace zelmor
