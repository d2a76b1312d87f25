/*
 * Runs as an application-wide event filter that re-parents each top-level pop-up or dialog as it
 * shows, so that its transient parent is a shown window the window manager manages, or none. It
 * never consumes the event.
 */
#include "TransientParents.h"

#include "X11WindowTypes.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace zelmor {

namespace {

bool bypassesWindowManager(const QWindow& window)
{
    // Pop-ups and tooltips count as bypassing the window manager alongside the explicit hint,
    // since neither is managed on X11.
    return window.flags().testFlag(Qt::X11BypassWindowManagerHint) || window.type() == Qt::Popup
        || window.type() == Qt::ToolTip;
}

bool isUsableParent(const QWindow* window)
{
    return window && window->isVisible() && !bypassesWindowManager(*window);
}

bool hasType(const QWindow& window, int type)
{
    return (x11WindowTypes(window) & type) != 0;
}

// Qt's dialogs, and those shown here as ordinary windows of the dialog's type.
bool isDialog(const QWindow& window)
{
    // A Qt::Window carrying the X11 dialog type is one this code already turned into an ordinary
    // window, so it is re-checked on later shows.
    return window.type() == Qt::Dialog || (window.type() == Qt::Window && hasType(window, X11WindowType::dialog));
}

QWindow* shownDock()
{
    const auto windows = QGuiApplication::topLevelWindows();
    const auto dock = std::find_if(windows.begin(), windows.end(), [](const QWindow* window) {
        return isUsableParent(window) && hasType(*window, X11WindowType::dock);
    });
    return dock == windows.end() ? nullptr : *dock;
}

// Before Qt's X11 plugin writes the parent, as the window maps.
void nameDialogParent(QWindow& dialog)
{
    QWindow* parent = isUsableParent(dialog.transientParent()) ? dialog.transientParent() : shownDock();
    // With no parent the window is typed as a dialog before its flags turn it into Qt::Window, so
    // the window manager still treats it as one.
    if (!parent)
        setX11WindowTypes(dialog, X11WindowType::dialog);
    // Only the window-type bits are swapped; every other flag is kept.
    const Qt::WindowFlags flags = (dialog.flags() & ~Qt::WindowType_Mask) | (parent ? Qt::Dialog : Qt::Window);
    if (flags != dialog.flags())
        dialog.setFlags(flags);
    dialog.setTransientParent(parent);
}

void namePopupParent(QWindow& popup)
{
    QWindow* parent = popup.transientParent();
    // Climbs to the first managed ancestor. If the chain runs out, the pop-up keeps the parent Qt
    // gave it.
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
    // Child windows are skipped.
    if (window.parent())
        return false;  // a window inside another
    if (window.type() == Qt::Popup)
        namePopupParent(window);
    else if (isDialog(window))
        nameDialogParent(window);
    return false;
}

}  // namespace zelmor
