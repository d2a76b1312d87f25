/*
 * Helpers for reading an AccessoryDrawing and driving its widget in tests: the drawing's texts and
 * their strings in item order, the control bound to an action, and a synthetic left click.
 */
#pragma once

#include "panels/accessory/views/AccessoryDrawing.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace zelmor::accessorytest {

// Keeps only the PlacedText items, in drawing order; shapes and other items are skipped.
inline std::vector<PlacedText> texts(const AccessoryDrawing& drawing)
{
    std::vector<PlacedText> result;
    for (const AccessoryItem& item : drawing.items) {
        if (const auto* text = std::get_if<PlacedText>(&item))
            result.push_back(*text);
    }
    return result;
}

inline std::vector<std::string> textStrings(const AccessoryDrawing& drawing)
{
    std::vector<std::string> result;
    for (const PlacedText& text : texts(drawing))
        result.push_back(text.text);
    return result;
}

// Returns the first control whose action equals the given one, or nullptr when none does; the
// pointer is into drawing.controls, so it lasts only as long as that drawing.
inline const AccessoryControl* control(const AccessoryDrawing& drawing, const AccessoryAction& action)
{
    for (const AccessoryControl& candidate : drawing.controls) {
        if (candidate.action == action)
            return &candidate;
    }
    return nullptr;
}

// A left click at the middle of `frame` of `widget`.
inline void click(QWidget& widget, const Rect& frame)
{
    const QPointF point(frame.midX(), frame.midY());
    // Press, then release; the release carries no buttons held, as Qt reports for a button just
    // let go.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, widget.mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }
}

}  // namespace zelmor::accessorytest
