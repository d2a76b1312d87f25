#pragma once

#include "async/Executor.h"

#include <QWidget>

namespace zelmor {

// A top-level window around one accessory view: a close button only (where the window manager
// honours the hints), above other windows, on the look's near-black, fixed to its content's size.
// It closes once the application has lost the keyboard focus: focus moving to another of our
// windows keeps it open. A press on its background (one no control takes) moves it. Closing hides
// it; its owner decides when to delete it.
class AccessoryWindow final : public QWidget {
public:
    // `title` is the window's title and accessible name: a Linux title bar cannot be hidden, and
    // an empty one looks broken.
    AccessoryWindow(const QString& title, QWidget* content, Executor& executor);

    QWidget& content() const { return *content_; }

    // Shows the window above the others (the notch panel included) and activates it.
    void present();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* content_;
    Executor& executor_;
};

}  // namespace zelmor
