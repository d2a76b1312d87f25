#pragma once

#include "async/Executor.h"
#include "notch/NotchPanelWindow.h"
#include "notch/window/WheelScrolls.h"

#include <QWidget>

class QWheelEvent;

#include <functional>
#include <memory>

namespace zelmor {

// The notch panel as a top-level Qt window: frameless, translucent, above other windows, never
// managed by the window manager and never taking the keyboard unless allowed. Its content is the
// root view built for the notch. Click-through and keyboard permission are window flags switched
// on the shown window. Without a compositing manager the window's shape follows what the content
// draws, frame by frame, since X11 would show the transparent pixels black. Main thread only.
class NotchWindow final : public NotchPanelWindow {
public:
    // Builds the content (the root view) for a notch; it fills the window.
    using ContentFactory = std::function<std::unique_ptr<QWidget>(const NotchGeometry&)>;

    // Hidden until orderFrontRegardless(); `executor` (for the wheel's pauses) outlives it.
    NotchWindow(Executor& executor, const Rect& frame, const NotchGeometry& geometry, ContentFactory makeContent);
    ~NotchWindow() override;
    NotchWindow(const NotchWindow&) = delete;
    NotchWindow& operator=(const NotchWindow&) = delete;

    void setFrame(const Rect& frame) override;
    void setGeometry(const NotchGeometry& geometry) override;
    bool ignoresMouseEvents() const override { return ignoresMouseEvents_; }
    void setIgnoresMouseEvents(bool ignores) override;
    void setAcceptsKeyboardInput(bool accepts) override;
    bool acceptsKeyboardInput() const { return acceptsKeyboardInput_; }
    bool isKeyWindow() const override;
    void resignFirstResponder() override;
    void orderFrontRegardless() override;
    void close() override;
    void setLevel(WindowLevel level) override;
    [[nodiscard]] Subscription observeScrolls(std::function<void(const ScrollEvent&)> scrolled) override;

    QWidget& widget();
    QWidget* content() const { return content_; }

private:
    class Panel;

    void applyInputFlags();

    ContentFactory makeContent_;
    std::unique_ptr<Panel> panel_;
    QWidget* content_ = nullptr;  // owned by the panel
    bool ignoresMouseEvents_ = false;
    bool acceptsKeyboardInput_ = false;
    WheelScrolls wheelScrolls_;
};

}  // namespace zelmor
