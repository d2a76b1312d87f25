#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QWheelEvent;

namespace zelmor {

// The notch window's top-level widget: frameless, translucent, a dock that the window manager
// manages until its native window is made anew to bypass it. It tells of the window's wheel events
// before the content sees them, of presses on it, of the pointer entering and leaving it, of the
// window manager mapping, framing, moving or resizing it, and of Escape where its content leaves
// the key. Main thread only.
class NotchPanelWidget final : public QWidget {
public:
    struct Events {
        std::function<void(const QWheelEvent&)> wheel;
        std::function<void(std::uint32_t time)> pressed;  // the press's X time
        std::function<void(bool inside)> crossed;
        std::function<void()> placed;
        std::function<void()> escape;
    };

    // Hidden, its native window made.
    explicit NotchPanelWidget(Events events);

    // Replaces the hidden window's native window with one made with `flags` (a window manager
    // takes the flag that bypasses it only from a window made with it).
    void remakeNativeWindow(Qt::WindowFlags flags);

    // Whether the window says it wants the keyboard while it bypasses the window manager.
    void setWantsKeyboard(bool wants);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void makeNativeWindow();
    void writeWindowTypes();

    Events events_;
    bool wantsKeyboard_ = false;
};

}  // namespace zelmor
