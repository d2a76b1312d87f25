#include "NotchWindowShape.h"

#include "notch/WindowManagerBypass.h"
#include "notch/window/NotchKeyboard.h"
#include "platform/qt/RectOf.h"
#include "platform/qt/X11FrameInput.h"
#include "platform/qt/X11InputShape.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace zelmor {

NotchWindowShape::NotchWindowShape(QWidget& panel, WindowManagerBypass& bypass, const NotchKeyboard& keyboard,
                                   const QRect& panelRect, bool followsShape)
    : panel_(panel), bypass_(bypass), keyboard_(keyboard), panelRect_(panelRect), followsShape_(followsShape)
{
}

void NotchWindowShape::setPanelRect(const QRect& rect)
{
    panelRect_ = rect;
    relayout();
}

void NotchWindowShape::setActiveArea(const QRect& area)
{
    if (area == activeArea_)
        return;
    activeArea_ = area;
    relayout();
    if (ignoresMouseEvents_)
        applyInputFlags();
}

void NotchWindowShape::replaceContent(const std::function<std::unique_ptr<QWidget>()>& make)
{
    outlineWatch_.reset();
    delete content_;
    content_ = make().release();
    content_->setParent(&panel_);
    content_->resize(panelRect_.size());
    content_->show();
    shaped_ = dynamic_cast<ShapedView*>(content_);
    if (shaped_)
        outlineWatch_ = shaped_->observeOutline([this] { relayout(); });
    relayout();
}

// The window covers the active area and what the content draws (its outline's bounds, never
// beyond the panel). While the outline moves the window only grows: shrinking it with every
// frame would cost a resize each, so it takes its size once the outline is at rest.
void NotchWindowShape::relayout()
{
    QRect drawn = panelRect_;
    if (shaped_)
        drawn = shaped_->outline().boundingRect().toAlignedRect().translated(panelRect_.topLeft()) & panelRect_;
    QRect wanted = activeArea_.isEmpty() ? drawn : activeArea_ | drawn;
    if (wanted.isEmpty())
        wanted = QRect(panelRect_.topLeft(), QSize(1, 1));  // X has no empty window
    if (windowRect_ && shaped_ && shaped_->isOutlineMoving())
        wanted |= *windowRect_;
    if (wanted != windowRect_) {
        windowRect_ = wanted;
        bypass_.asked(rectOf(wanted));
        shape_.reset();
        applyShape();  // before the move, so the old shape never shows at the new place
        panel_.setGeometry(wanted);
        applyInputFlags();
    }
    content_->move(panelRect_.topLeft() - wanted.topLeft());
    applyShape();
}

// The content's outline as the window's shape, only where no compositing manager blends the
// transparent pixels away.
void NotchWindowShape::applyShape()
{
    if (!followsShape_ || !windowRect_)
        return;
    const QPoint offset = panelRect_.topLeft() - windowRect_->topLeft();
    const QRect contentArea(offset, panelRect_.size());
    QRegion shape = shaped_ ? QRegion(shaped_->outline().translated(offset).toFillPolygon().toPolygon()) & contentArea
                            : QRegion(contentArea);
    // An empty mask would mean no mask at all: the whole window, black.
    if (shape.isEmpty())
        shape = QRegion(-1, -1, 1, 1);
    if (shape == shape_)
        return;
    shape_ = shape;
    panel_.setMask(shape);
    matchFrameInput(*panel_.windowHandle());
}

void NotchWindowShape::setIgnoresMouseEvents(bool ignores)
{
    ignoresMouseEvents_ = ignores;
    applyInputFlags();
}

// Switched on the native window: QWidget::setWindowFlags would hide the shown panel.
void NotchWindowShape::applyInputFlags()
{
    QWindow* window = panel_.windowHandle();
    // Click-through still takes the clicks over the hover zone on X11: a click that comes right
    // after the pointer was warped there, before any move of it was seen, reaches the pill.
    const QRect kept = ignoresMouseEvents_ && windowRect_
                           ? activeArea_.translated(-windowRect_->topLeft()) & QRect(QPoint(), windowRect_->size())
                           : QRect();
    const bool keepsZone = !kept.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb");
    Qt::WindowFlags flags = window->flags();
    flags.setFlag(Qt::WindowTransparentForInput, ignoresMouseEvents_ && !keepsZone);
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, !keyboard_.accepts());
    if (flags != window->flags())
        window->setFlags(flags);
    // After the flags, whose switch resets the input shape.
    if (keepsZone && !takeInputOnlyIn(*window, kept))
        window->setFlag(Qt::WindowTransparentForInput, true);
    else if (!ignoresMouseEvents_)
        takeInputWhereShown(*window);
    matchFrameInput(*window);
}

void NotchWindowShape::reapply()
{
    panel_.setGeometry(*windowRect_);
    shape_.reset();
    applyShape();
    applyInputFlags();
}

}  // namespace zelmor
