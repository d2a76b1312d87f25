#include "ActivationHolder.h"

#include "X11Activation.h"

#include <QWindow>

namespace zelmor {

ActivationHolder::ActivationHolder() = default;

ActivationHolder::~ActivationHolder() = default;

void ActivationHolder::hold(QWindow& owner, QPoint point)
{
    if (window_)
        return;
    window_ = std::make_unique<QWindow>();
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
