#include "TransientParents.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace zelmor {

namespace {

// Qt's X11 plugin writes a window's types from this property whenever its flags switch.
constexpr const char* windowTypesProperty = "_q_xcb_wm_window_type";
// The dock and dialog types among them.
constexpr int dockType = 0x4;
constexpr int dialogType = 0x80;

bool bypassesWindowManager(const QWindow& window)
{
    return window.flags().testFlag(Qt::X11BypassWindowManagerHint) || window.type() == Qt::Popup
        || window.type() == Qt::ToolTip;
}

bool isUsableParent(const QWindow* window)
{
    return window && window->isVisible() && !bypassesWindowManager(*window);
}

bool hasType(const QWindow& window, int type)
{
    return (window.property(windowTypesProperty).toInt() & type) != 0;
}

// Qt's dialogs, and those shown here as ordinary windows of the dialog's type.
bool isDialog(const QWindow& window)
{
    return window.type() == Qt::Dialog || (window.type() == Qt::Window && hasType(window, dialogType));
}

QWindow* shownDock()
{
    const auto windows = QGuiApplication::topLevelWindows();
    const auto dock = std::find_if(windows.begin(), windows.end(),
                                   [](const QWindow* window) { return isUsableParent(window) && hasType(*window, dockType); });
    return dock == windows.end() ? nullptr : *dock;
}

// Before Qt's X11 plugin writes the parent, as the window maps.
void nameDialogParent(QWindow& dialog)
{
    QWindow* parent = isUsableParent(dialog.transientParent()) ? dialog.transientParent() : shownDock();
    if (!parent)
        dialog.setProperty(windowTypesProperty, dialogType);
    const Qt::WindowFlags flags = (dialog.flags() & ~Qt::WindowType_Mask) | (parent ? Qt::Dialog : Qt::Window);
    if (flags != dialog.flags())
        dialog.setFlags(flags);
    dialog.setTransientParent(parent);
}

void namePopupParent(QWindow& popup)
{
    QWindow* parent = popup.transientParent();
    while (parent && bypassesWindowManager(*parent))
        parent = parent->transientParent();
    if (parent)
        popup.setTransientParent(parent);
}

}  // namespace

TransientParents::TransientParents()
{
    qGuiApp->installEventFilter(this);
}

TransientParents::~TransientParents()
{
    qGuiApp->removeEventFilter(this);
}

bool TransientParents::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWindowType())
        return false;
    auto& window = static_cast<QWindow&>(*watched);
    if (window.parent())
        return false;  // a window inside another
    if (window.type() == Qt::Popup)
        namePopupParent(window);
    else if (isDialog(window))
        nameDialogParent(window);
    return false;
}

}  // namespace zelmor
