#pragma once

#include "AccessoryCanvas.h"
#include "AccessoryMessageLayout.h"
#include "platform/qt/QtMessageWindow.h"

#include <QWidget>

#include <functional>

namespace zelmor {

// A question or notice (the consent prompt, the update error) in the accessory look: a window of
// its own above the others, titled with the application's name, centred on the screen, leaving
// the event loop running. A pill answers with its index, Return with the first, Escape and the
// close button with the message's escape button. Unlike the accessory windows it stays when the
// application loses the focus: a question waits for its answer. It answers at most once, then
// closes and deletes itself.
class AccessoryMessageWindow final : public QWidget {
public:
    AccessoryMessageWindow(const QtMessage& message, std::function<void(int button)> answered,
                           const QtTextMeasurer& measurer, Executor& executor);

    AccessoryCanvas& canvas() const { return *canvas_; }
    // Shows it above the others and activates it.
    void present();
    // Closes it without an answer.
    void dismiss();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void answer(int button);

    int defaultButton_ = 0;
    int escapeButton_ = 0;
    std::function<void(int)> answered_;
    AccessoryCanvas* canvas_;
};

// The presenter the application hands to the Qt prompts: every message in an AccessoryMessageWindow.
// `measurer` and `executor` outlive every window it shows.
QtMessagePresenter accessoryMessagePresenter(const QtTextMeasurer& measurer, Executor& executor);

}  // namespace zelmor
