#pragma once

#include "async/Listeners.h"
#include "notch/views/ShapedView.h"

#include <QRect>
#include <QRegion>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zelmor {

class NotchKeyboard;
class WindowManagerBypass;

// What the notch window covers and where it takes input. Its content (the root view) sits where
// the panel is; the X window covers only the active area and what the content draws (see
// NotchPanelWindow), and tells `bypass` each place it asks for. Without a compositing manager X11
// would show the transparent pixels black, so the window takes the content's outline as its shape,
// computed from the outline whenever it moves, never from drawn pixels. Click-through and keyboard
// permission are window flags switched on the shown window. Rectangles in the screen's logical
// pixels, whole. Main thread only.
class NotchWindowShape {
public:
    // `panel` is the notch window's widget, whose keyboard permission `keyboard` tells; the window
    // takes a shape where `followsShape`. All outlive this object.
    NotchWindowShape(QWidget& panel, WindowManagerBypass& bypass, const NotchKeyboard& keyboard, const QRect& panelRect,
                     bool followsShape);
    NotchWindowShape(const NotchWindowShape&) = delete;
    NotchWindowShape& operator=(const NotchWindowShape&) = delete;

    // The content's place on the screen.
    const QRect& panelRect() const { return panelRect_; }
    void setPanelRect(const QRect& rect);
    void setActiveArea(const QRect& area);
    // Where the X window is, once it asked for a place.
    const std::optional<QRect>& windowRect() const { return windowRect_; }

    // Replaces the content with the one `make` builds, which the panel then owns.
    void replaceContent(const std::function<std::unique_ptr<QWidget>()>& make);
    QWidget* content() const { return content_; }

    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    void setIgnoresMouseEvents(bool ignores);
    // Switches the window's input flags as they are asked for now.
    void applyInputFlags();
    // Gives the window its shape and input anew, its native window made anew.
    void reapply();

private:
    void relayout();
    void applyShape();

    QWidget& panel_;
    WindowManagerBypass& bypass_;
    const NotchKeyboard& keyboard_;
    QWidget* content_ = nullptr;   // owned by the panel
    ShapedView* shaped_ = nullptr;  // the content, when it tells its outline
    std::optional<Subscription> outlineWatch_;
    QRect panelRect_;                   // the content's place on the screen, whole pixels
    QRect activeArea_;
    std::optional<QRect> windowRect_;  // where the X window is
    std::optional<QRegion> shape_;     // the window's shape, in its own coordinates
    const bool followsShape_;
    bool ignoresMouseEvents_ = false;
};

}  // namespace zelmor
