/*
 * Adds, updates or removes a widget's opacity effect so that one exists only below full opacity.
 */
#include "FadeOpacity.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace zelmor {

void setFadeOpacity(QWidget& widget, double opacity)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    if (opacity >= 1) {
        if (effect)
            widget.setGraphicsEffect(nullptr);  // deletes it
        return;
    }
    // Also reached when the widget carries an effect of another type, which setGraphicsEffect then
    // replaces.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(&widget);
        widget.setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

}  // namespace zelmor
