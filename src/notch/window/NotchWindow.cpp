#include "NotchWindow.h"

#include "platform/qt/X11Compositing.h"

#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QRegion>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>
#include <vector>

namespace zelmor {

namespace {

constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
    | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;

// The window's origin is the panel rectangle's, rounded down to whole pixels.
QRect windowRect(const Rect& frame)
{
    return {int(std::floor(frame.x)), int(std::floor(frame.y)), int(std::lround(frame.width)),
            int(std::lround(frame.height))};
}

// The pixels the content draws at least half opaque.
QRegion drawnShape(QWidget& content)
{
    QImage image(content.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    content.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

}  // namespace

// The top-level widget. It sees the window's wheel events before the content does, and, when no
// compositing manager runs, reshapes itself after every frame it draws.
class NotchWindow::Panel final : public QWidget {
public:
    explicit Panel(NotchWindow& owner) : QWidget(nullptr, panelFlags), owner_(owner)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        winId();  // the native window exists from here on, so its flags can be switched
        windowHandle()->installEventFilter(this);
        followsShape_ = !isCompositingManagerRunning();
    }

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::UpdateRequest && followsShape_ && owner_.content_)
            followShape();
        return handled;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == windowHandle() && event->type() == QEvent::Wheel)
            owner_.wheelScrolls_.handle(*static_cast<QWheelEvent*>(event));
        return false;  // the content still scrolls
    }

private:
    void followShape()
    {
        QRegion shape = drawnShape(*owner_.content_);
        // An empty mask would mean no mask at all: the whole window, black.
        if (shape.isEmpty())
            shape = QRegion(-1, -1, 1, 1);
        setMask(shape);  // a no-op when the shape is unchanged
    }

    NotchWindow& owner_;
    bool followsShape_ = false;
};

NotchWindow::NotchWindow(Executor& executor, const Rect& frame, const NotchGeometry& geometry,
                         ContentFactory makeContent)
    : makeContent_(std::move(makeContent)),
      panel_(std::make_unique<Panel>(*this)),
      wheelScrolls_(executor)
{
    panel_->setGeometry(windowRect(frame));
    setGeometry(geometry);
}

NotchWindow::~NotchWindow() = default;

QWidget& NotchWindow::widget()
{
    return *panel_;
}

void NotchWindow::setFrame(const Rect& frame)
{
    panel_->setGeometry(windowRect(frame));
}

void NotchWindow::setGeometry(const NotchGeometry& geometry)
{
    delete content_;
    content_ = makeContent_(geometry).release();
    content_->setParent(panel_.get());
    content_->setGeometry(panel_->rect());
    content_->show();
}

void NotchWindow::setIgnoresMouseEvents(bool ignores)
{
    ignoresMouseEvents_ = ignores;
    applyInputFlags();
}

void NotchWindow::setAcceptsKeyboardInput(bool accepts)
{
    if (accepts == acceptsKeyboardInput_)
        return;
    acceptsKeyboardInput_ = accepts;
    applyInputFlags();
    // Without a window manager nobody hands the keyboard over on a click: take it now.
    if (accepts && panel_->isVisible())
        panel_->activateWindow();
}

// Switched on the native window: QWidget::setWindowFlags would hide the shown panel.
void NotchWindow::applyInputFlags()
{
    QWindow* window = panel_->windowHandle();
    Qt::WindowFlags flags = window->flags();
    flags.setFlag(Qt::WindowTransparentForInput, ignoresMouseEvents_);
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, !acceptsKeyboardInput_);
    if (flags != window->flags())
        window->setFlags(flags);
}

bool NotchWindow::isKeyWindow() const
{
    return panel_->isActiveWindow();
}

void NotchWindow::resignFirstResponder()
{
    if (QWidget* focused = panel_->focusWidget())
        focused->clearFocus();
}

void NotchWindow::orderFrontRegardless()
{
    panel_->show();
    panel_->raise();
    applyInputFlags();
    if (acceptsKeyboardInput_)
        panel_->activateWindow();
}

void NotchWindow::close()
{
    panel_->close();
}

void NotchWindow::setLevel(WindowLevel level)
{
    QWindow* window = panel_->windowHandle();
    window->setFlag(Qt::WindowStaysOnTopHint, level == WindowLevel::status);
    window->setFlag(Qt::WindowStaysOnBottomHint, level == WindowLevel::belowNormal);
    // Nothing manages the window's stacking but its own raise and lower.
    if (level == WindowLevel::status)
        panel_->raise();
    else
        panel_->lower();
}

Subscription NotchWindow::observeScrolls(std::function<void(const ScrollEvent&)> scrolled)
{
    return wheelScrolls_.observe(std::move(scrolled));
}

}  // namespace zelmor
