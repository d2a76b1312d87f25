/*
 * Wraps one content widget in a fixed-size, always-on-top dialog window that the user drags by its
 * background. The window closes itself once focus has left the application. The constructor places
 * the content in a layout with no margins. event() checks where focus went one executor turn after
 * each deactivation.
 */
#include "AccessoryWindow.h"

#include "AccessoryPalette.h"
#include "AccessoryPanelStyle.h"

#include <QEvent>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

namespace zelmor {

AccessoryWindow::AccessoryWindow(const QString& title, QWidget* content, Executor& executor)
    : QWidget(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::WindowStaysOnTopHint),
      content_(content),
      executor_(executor)
{
    setWindowTitle(title);
    setAccessibleName(title);
    setPalette(accessoryPalette(palette()));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize makes the window take its content's size hint and stops the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content_);
}

void AccessoryWindow::present()
{
    show();
    raise();
    activateWindow();
}

bool AccessoryWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate) {
        // Where the focus went is known only once the activation has settled: look on a later turn.
        executor_.post([window = QPointer<AccessoryWindow>(this)] {
            // A null focus window means focus left the application. When focus moves to another of
            // the application's windows, this window stays open.
            if (window && window->isVisible() && !QGuiApplication::focusWindow())
                window->close();
        });
    }
    return QWidget::event(event);
}

void AccessoryWindow::mousePressEvent(QMouseEvent* event)
{
    // Only presses that no child control has taken reach here; startSystemMove hands the drag over
    // to the window manager.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

}  // namespace zelmor
