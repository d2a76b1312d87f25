/*
 * Geometry of accessory drawings: merging a part in at an offset, scaling items about the
 * drawing's centre for a pressed look, and finding the control under a point. Each item's frame is
 * reached through a visitor over the item variant.
 */
#include "AccessoryDrawing.h"

#include <cmath>

namespace zelmor {

namespace {

Rect moved(Rect frame, double x, double y)
{
    frame.x += x;
    frame.y += y;
    return frame;
}

// Moves each point toward (centreX, centreY): factor 0.98, centre 100 and x 0 give x 2 and width
// 196, still centred on 100.
Rect scaled(const Rect& frame, double factor, double centreX, double centreY)
{
    return {centreX + (frame.x - centreX) * factor, centreY + (frame.y - centreY) * factor, frame.width * factor,
            frame.height * factor};
}

Rect& frameOf(AccessoryItem& item)
{
    return std::visit([](auto& value) -> Rect& { return value.frame; }, item);
}

}  // namespace

bool AccessoryControl::contains(double x, double y) const
{
    if (!isCircle)
        return frame.contains(x, y);
    // A non-square frame takes clicks only in the circle of its shorter side, centred in it.
    const double radius = std::min(frame.width, frame.height) / 2;
    return std::hypot(x - frame.midX(), y - frame.midY()) <= radius;
}

void AccessoryDrawing::append(const AccessoryDrawing& part, double x, double y)
{
    for (AccessoryItem item : part.items) {
        frameOf(item) = moved(frameOf(item), x, y);
        items.push_back(std::move(item));
    }
    for (AccessoryControl control : part.controls) {
        control.frame = moved(control.frame, x, y);
        controls.push_back(std::move(control));
    }
    if (part.textField)
        textField = moved(*part.textField, x, y);
    if (part.scrollArea)
        scrollArea = moved(*part.scrollArea, x, y);
}

// Only items scale, text also multiplying its own scale; controls, the text field and the scroll
// area keep their frames.
void AccessoryDrawing::scale(double factor)
{
    const double centreX = size.width / 2;
    const double centreY = size.height / 2;
    for (AccessoryItem& item : items) {
        frameOf(item) = scaled(frameOf(item), factor, centreX, centreY);
        if (auto* text = std::get_if<PlacedText>(&item))
            text->scale *= factor;
    }
}

const AccessoryControl* AccessoryDrawing::controlAt(double x, double y) const
{
    // Tried in appending order, so where controls overlap the earliest appended wins.
    for (const AccessoryControl& control : controls) {
        if (control.contains(x, y))
            return &control;
    }
    return nullptr;
}

double AccessoryDrawing::pressProgress(const std::optional<AccessoryPress>& press, const AccessoryAction& action)
{
    return press && press->action == action ? press->progress : 0;
}

}  // namespace zelmor
