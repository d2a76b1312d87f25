#include "QtPopoverWindow.h"

#include "notch/NotchLayout.h"
#include "platform/qt/X11Compositing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

namespace zelmor {

QtPopoverWindow::QtPopoverWindow(Executor& executor)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      wheelScrolls_(executor)
{
    setFixedSize(int(NotchLayout::panelWidth), int(NotchLayout::popoverHeight));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    winId();
    windowHandle()->installEventFilter(this);
    if (isXWaylandSession())
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive && isVisible() && onFocusLost)
                onFocusLost();
        });
}

QtPopoverWindow::~QtPopoverWindow()
{
    onDidShow = nullptr;
    onDidClose = nullptr;
    onFocusLost = nullptr;
}

void QtPopoverWindow::setContent(QWidget* content)
{
    delete content_;
    content_ = content;
    content_->setParent(this);
    content_->setGeometry(rect());
    content_->show();
}

void QtPopoverWindow::show(const Rect& anchor)
{
    const QPoint centre(int(anchor.midX()), int(anchor.midY()));
    const QScreen* screen = QGuiApplication::screenAt(centre);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const Rect frame = PopoverPlacement::frame(anchor, {double(area.x()), double(area.y()), double(area.width()),
                                                            double(area.height())},
                                                   width(), height());
        move(int(frame.x), int(frame.y));
    }
    QWidget::show();
    raise();
}

void QtPopoverWindow::close()
{
    hide();
}

bool QtPopoverWindow::isShown() const
{
    return isVisible();
}

void QtPopoverWindow::activate()
{
    activateWindow();
    windowHandle()->requestActivate();
}

bool QtPopoverWindow::contains(Point point) const
{
    return isVisible() && frameGeometry().contains(QPoint(int(point.x), int(point.y)));
}

Subscription QtPopoverWindow::observeScrolls(std::function<void(const ScrollEvent&)> scrolled)
{
    return wheelScrolls_.observe(std::move(scrolled));
}

void QtPopoverWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (onDidShow)
        onDidShow();
}

void QtPopoverWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (onDidClose)
        onDidClose();
}

void QtPopoverWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (content_)
        content_->setGeometry(rect());
}

bool QtPopoverWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Wheel)
        wheelScrolls_.handle(*static_cast<QWheelEvent*>(event));
    return false;  // the content still scrolls
}

}  // namespace zelmor
