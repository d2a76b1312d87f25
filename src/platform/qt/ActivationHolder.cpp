#include "ActivationHolder.h"

#include "X11Activation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

namespace zelmor {

namespace {

// The pixel. The keyboard comes with the activation: the keys typed while it holds it go where
// its owner's keys go (to the owner's focused control, which passes on what it leaves).
class ActivationPixel final : public QWindow {
public:
    explicit ActivationPixel(QWindow& owner) : owner_(&owner) {}

protected:
    void keyPressEvent(QKeyEvent* event) override { forward(*event); }
    void keyReleaseEvent(QKeyEvent* event) override { forward(*event); }

private:
    void forward(QKeyEvent& event)
    {
        if (QObject* target = owner_ ? owner_->focusObject() : nullptr)
            QCoreApplication::sendEvent(target, &event);
    }

    QPointer<QWindow> owner_;
};

}  // namespace

ActivationHolder::ActivationHolder() = default;

ActivationHolder::~ActivationHolder() = default;

void ActivationHolder::hold(QWindow& owner, QPoint point)
{
    if (window_)
        return;
    window_ = std::make_unique<ActivationPixel>(owner);
    window_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window_->setTransientParent(&owner);
    window_->setGeometry(QRect(point, QSize(1, 1)));
    window_->show();
    activateForUser(*window_);
}

void ActivationHolder::release()
{
    window_.reset();
}

}  // namespace zelmor
