#pragma once

class QWidget;

namespace zelmor {

// Draws `widget` at `opacity` (0...1) through an opacity effect that it keeps only while it is
// partly transparent. Qt cannot draw a translucent effect inside another effect (a page
// cross-fading in a panel that fades as a whole shows nothing and warns at every frame), so a
// fully opaque widget carries none. Main thread only.
void setFadeOpacity(QWidget& widget, double opacity);

}  // namespace zelmor
