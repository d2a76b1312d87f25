#pragma once

#include <QPoint>

#include <memory>

class QWindow;

namespace zelmor {

// Holds the application's activation for a shown window that the window manager never activates
// (a dock): a frameless window of one pixel that it does activate, hidden under that window.
// Under XWayland the loss of the activation is the only news that a Wayland window of another
// application was clicked, and a compositor tells a window it did not activate nothing of it
// (KWin). The pixel is transient for its owner: a transient window without a shown owner is
// made transient for Qt's unmapped group leader, which GNOME Shell logs as invalid at each show.
// The keys typed while it holds the activation reach the owner as if typed there.
// Main thread only; does its work on X11 (elsewhere the pixel is an ordinary tool window).
class ActivationHolder {
public:
    ActivationHolder();
    ~ActivationHolder();
    ActivationHolder(const ActivationHolder&) = delete;
    ActivationHolder& operator=(const ActivationHolder&) = delete;

    // Shows the pixel at `point` (global, under `owner`, which is shown and outlives the hold)
    // and asks for the activation for the user; nothing while it holds already.
    void hold(QWindow& owner, QPoint point);
    // Hides the pixel; the window manager hands the activation on.
    void release();
    bool isHolding() const { return window_ != nullptr; }
    // The pixel while it holds, else null.
    const QWindow* window() const { return window_.get(); }

private:
    std::unique_ptr<QWindow> window_;
};

}  // namespace zelmor
