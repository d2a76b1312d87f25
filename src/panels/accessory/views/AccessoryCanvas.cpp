/*
 * A Qt widget that paints the drawing a layout function returns and turns left clicks on its
 * controls into actions. Each refresh() runs the layout again with the current press, sizes the
 * widget to the drawing, starts or stops the spinner and schedules a repaint. A press records the
 * control's action and animates its progress toward 1. A release animates it back to 0 and fires
 * the action only over the same control. The animator calls refresh() on each step, so layouts see
 * the progress as it changes.
 */
#include "AccessoryCanvas.h"

#include "AccessoryPillButton.h"
#include "notch/views/QtPainting.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zelmor {

namespace {

QPainterPath shapePath(const AccessoryShape& shape)
{
    QPainterPath path;
    const QRectF frame = toQt(shape.frame);
    switch (shape.kind) {
    case AccessoryShape::Kind::roundedRect:
        path.addRoundedRect(frame, shape.cornerRadius, shape.cornerRadius);
        break;
    case AccessoryShape::Kind::capsule: {
        // Half the shorter side, e.g. 80 × 24 gives 12, so both ends are half circles.
        const double radius = std::min(frame.width(), frame.height()) / 2;
        path.addRoundedRect(frame, radius, radius);
        break;
    }
    case AccessoryShape::Kind::circle:
        path.addEllipse(frame);
        break;
    }
    return path;
}

// Our own line drawings of the symbols, in a unit square scaled to the frame.
QPainterPath symbolPath(AccessorySymbol::Kind kind)
{
    QPainterPath path;
    switch (kind) {
    case AccessorySymbol::Kind::magnifyingGlass:
        path.addEllipse(QRectF(0.08, 0.08, 0.62, 0.62));
        path.moveTo(0.62, 0.62);
        path.lineTo(0.92, 0.92);
        break;
    case AccessorySymbol::Kind::mapPin:
        path.addEllipse(QRectF(0.38, 0.18, 0.24, 0.24));
        path.moveTo(0.5, 0.78);
        path.cubicTo(0.3, 0.55, 0.22, 0.45, 0.22, 0.3);
        // Runs clockwise over the top from the head's left edge to its right edge, joining the two
        // curves into the pin's outline.
        path.arcTo(QRectF(0.22, 0.02, 0.56, 0.56), 180, -180);
        path.cubicTo(0.78, 0.45, 0.7, 0.55, 0.5, 0.78);
        path.addEllipse(QRectF(0.1, 0.72, 0.8, 0.24));
        break;
    case AccessorySymbol::Kind::chevronRight:
        path.moveTo(0.32, 0.1);
        path.lineTo(0.7, 0.5);
        path.lineTo(0.32, 0.9);
        break;
    case AccessorySymbol::Kind::minus:
        path.moveTo(0.1, 0.5);
        path.lineTo(0.9, 0.5);
        break;
    case AccessorySymbol::Kind::plus:
        path.moveTo(0.1, 0.5);
        path.lineTo(0.9, 0.5);
        path.moveTo(0.5, 0.1);
        path.lineTo(0.5, 0.9);
        break;
    }
    return path;
}

// `size` fitted into `frame`, keeping its aspect ratio, centred.
QRectF aspectFit(const QSizeF& size, const QRectF& frame)
{
    // Example: 100 × 50 in a 40 × 40 frame gives 40 × 20, placed 10 below the frame's top.
    const QSizeF fitted = size.scaled(frame.size(), Qt::KeepAspectRatio);
    return {frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2, fitted.width(),
            fitted.height()};
}

}  // namespace

AccessoryCanvas::AccessoryCanvas(const QtTextMeasurer& measurer, Executor& executor, QWidget* parent)
    : QWidget(parent), measurer_(measurer), animator_(executor, [this] { refresh(); }), spinner_(*this)
{
}

void AccessoryCanvas::setLayout(Layout layout)
{
    layout_ = std::move(layout);
    refresh();
}

void AccessoryCanvas::refresh()
{
    relayout();
    update();
}

void AccessoryCanvas::setImage(AccessoryImage::Source source, std::optional<QImage> image)
{
    // An empty optional removes the image, so items with that source then draw nothing.
    if (image)
        images_[source] = std::move(*image);
    else
        images_.erase(source);
    update();
}

std::optional<AccessoryPress> AccessoryCanvas::currentPress() const
{
    if (!pressed_)
        return std::nullopt;
    return AccessoryPress{*pressed_, pressProgress_.valueAt(animator_.now())};
}

const AccessoryDrawing& AccessoryCanvas::relayout()
{
    // Without a layout, the previous drawing is kept as it is.
    if (!layout_)
        return drawing_;
    drawing_ = layout_(currentPress());
    // Rounded up so a fractional size such as 340.2 gets 341 and nothing is clipped. Resizing only
    // on change avoids a resize on every animation frame.
    const QSize size(static_cast<int>(std::ceil(drawing_.size.width)), static_cast<int>(std::ceil(drawing_.size.height)));
    if (size != this->size())
        setFixedSize(size);
    // A closed window keeps its canvas, and its layout may still show a spinner (the pairing
    // window after its session was called off): the spinner turns only while the canvas is shown.
    spinner_.setDrawn(std::any_of(drawing_.items.begin(), drawing_.items.end(), [](const AccessoryItem& item) {
        return std::holds_alternative<AccessorySpinner>(item);
    }));
    if (onLayout_)
        onLayout_(drawing_);
    return drawing_;
}

void AccessoryCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const AccessoryItem& item : drawing_.items)
        paintItem(painter, item);
}

void AccessoryCanvas::paintItem(QPainter& painter, const AccessoryItem& item) const
{
    // Each item's translation, scaling and render hints are undone by the restore, so they do not
    // carry over to the next item.
    painter.save();
    if (const auto* shape = std::get_if<AccessoryShape>(&item)) {
        const QPainterPath path = shapePath(*shape);
        if (shape->fill.alpha > 0)
            painter.fillPath(path, toQt(shape->fill));
        if (shape->stroke.alpha > 0)
            painter.strokePath(path, QPen(toQt(shape->stroke), 1));
    } else if (const auto* text = std::get_if<PlacedText>(&item)) {
        const QFont font = measurer_.font(text->style);
        const QFontMetricsF metrics(font);
        const double scale = text->scale > 0 ? text->scale : 1;
        // The painter is scaled, so the width is given in unscaled units. Adding 0.5 rounds it to
        // the nearest pixel when it is converted to an int.
        const QString elided = metrics.elidedText(QString::fromStdString(text->text), Qt::ElideRight,
                                                  text->frame.width / scale + 0.5);
        painter.translate(text->frame.x, text->frame.y);
        painter.scale(scale, scale);
        painter.setFont(font);
        painter.setPen(toQt(text->color));
        if (text->style.tabularDigits) {
            // Digits of equal width: each in its own cell, as the layout measured them.
            for (const TextPiece& piece : layoutLine(measurer_, text->text, text->style).pieces)
                painter.drawText(QPointF(piece.x, metrics.ascent()), QString::fromStdString(piece.text));
        } else {
            painter.drawText(QPointF(0, metrics.ascent()), elided);
        }
    } else if (const auto* symbol = std::get_if<AccessorySymbol>(&item)) {
        painter.translate(symbol->frame.x, symbol->frame.y);
        painter.scale(symbol->frame.width, symbol->frame.height);
        // The painter is scaled by the frame, so the line width is divided by it, e.g. 1.5 in a
        // 20-wide frame gives 0.075. The max keeps the divisor at least 1.
        QPen pen(toQt(symbol->color), symbol->lineWidth / std::max(symbol->frame.width, 1.0));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(symbolPath(symbol->kind), pen);
    } else if (const auto* image = std::get_if<AccessoryImage>(&item)) {
        const auto found = images_.find(image->source);
        if (found != images_.end()) {
            const QRectF target = aspectFit(QSizeF(found->second.size()), toQt(image->frame));
            if (image->source == AccessoryImage::Source::logo) {
                painter.drawImage(target, tinted(found->second, toQt(image->tint)));
            } else {
                // The modules stay sharp: no smoothing when the code is scaled.
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.drawImage(target, found->second);
            }
        }
    } else if (const auto* spinner = std::get_if<AccessorySpinner>(&item)) {
        spinner_.paint(painter, toQt(spinner->frame), spinner->color);
    }
    painter.restore();
}

void AccessoryCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPointF point = event->position();
    if (const AccessoryControl* control = drawing_.controlAt(point.x(), point.y())) {
        // Pressing a different control starts its progress from 0 instead of from the last
        // control's value.
        if (pressed_ != control->action)
            pressProgress_.jump(0);
        pressed_ = control->action;
        animatePress(1);
        return;
    }
    // Not ours: the press goes on to the window, which moves.
    event->ignore();
}

void AccessoryCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return QWidget::mouseReleaseEvent(event);
    const QPointF point = event->position();
    const AccessoryControl* control = drawing_.controlAt(point.x(), point.y());
    const std::optional<AccessoryAction> action =
        control && control->action == *pressed_ ? std::optional(control->action) : std::nullopt;
    // The press animates back even when no action fires, e.g. when the pointer left the control.
    animatePress(0);
    if (action && onAction_)
        onAction_(*action);
}

void AccessoryCanvas::animatePress(double target)
{
    animator_.animate(pressProgress_, target, AccessoryPillButtonStyle::pressAnimation);
    // Refreshing at once lets the layout show the press before the animator's first step.
    refresh();
}

}  // namespace zelmor
