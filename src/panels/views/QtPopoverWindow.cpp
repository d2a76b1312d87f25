#include "QtPopoverWindow.h"

#include "notch/NotchLayout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

namespace zelmor {

QtPopoverWindow::QtPopoverWindow(Executor& executor)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      executor_(executor),
      scrollObservers_(std::make_shared<std::map<std::uint64_t, std::function<void(const ScrollEvent&)>>>())
{
    setFixedSize(int(NotchLayout::panelWidth), int(NotchLayout::popoverHeight));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    winId();
    windowHandle()->installEventFilter(this);
}

QtPopoverWindow::~QtPopoverWindow()
{
    onDidShow = nullptr;
    onDidClose = nullptr;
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
    const auto id = nextObserver_++;
    scrollObservers_->emplace(id, std::move(scrolled));
    return Subscription([weak = std::weak_ptr(scrollObservers_), id] {
        if (auto observers = weak.lock())
            observers->erase(id);
    });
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
        handleWheel(*static_cast<QWheelEvent*>(event));
    return false;  // the content still scrolls
}

void QtPopoverWindow::handleWheel(const QWheelEvent& event)
{
    // X11 wheels and touchpads carry no gesture phase: a pause begins a gesture.
    const bool begins = event.phase() == Qt::NoScrollPhase ? gestureStart_.begins(executor_.monotonicNow())
                                                           : event.phase() == Qt::ScrollBegin;
    const double points = event.pixelDelta().x() != 0 ? event.pixelDelta().x() : event.angleDelta().x() / 8.0;
    const ScrollEvent scroll{points, begins};
    const auto observers = *scrollObservers_;
    for (const auto& [id, observer] : observers)
        if (scrollObservers_->contains(id))
            observer(scroll);
}

}  // namespace zelmor
