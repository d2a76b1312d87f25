/*
 * Shows a message in its own top-level window, converted to the accessory form and drawn by an
 * AccessoryCanvas. Pill clicks, Return, Escape and closing all reach one answer callback, which is
 * taken out before it is called, so it fires at most once; dismiss clears it first so closing
 * sends nothing. The presenter returns a subscription that dismisses the window if still open.
 */
#include "AccessoryMessageWindow.h"

#include "AccessoryPalette.h"
#include "platform/qt/QtScreenSource.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace zelmor {

namespace {

AccessoryMessage accessoryMessage(const QtMessage& message)
{
    // An empty informative text becomes no subtitle, so the header adds no gap.
    AccessoryMessage shown{message.text.toStdString(), std::nullopt, {}};
    if (!message.informativeText.isEmpty())
        shown.informativeText = message.informativeText.toStdString();
    for (const QString& button : message.buttons)
        shown.buttons.push_back(button.toStdString());
    return shown;
}

}  // namespace

AccessoryMessageWindow::AccessoryMessageWindow(const QtMessage& message, std::function<void(int button)> answered,
                                               const QtTextMeasurer& measurer, Executor& executor)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::WindowStaysOnTopHint),
      escapeButton_(message.escapeButton),
      answered_(std::move(answered)),
      canvas_(new AccessoryCanvas(measurer, executor, this))
{
    // The window deletes itself once closed, so the presenter keeps only a guarded pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    if (message.marker)
        setProperty(message.marker, true);
    setWindowTitle(message.title);
    setAccessibleName(message.title);
    setPalette(accessoryPalette(palette()));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(canvas_);
    // The converted message is captured by value; the measurer by reference, which the presenter
    // requires to outlive the window.
    canvas_->setLayout([shown = accessoryMessage(message), &measurer](const std::optional<AccessoryPress>& press) {
        return layoutAccessoryMessage(shown, press, measurer);
    });
    canvas_->setOnAction([this](const AccessoryAction& action) {
        if (action.name == "button")
            answer(action.index);
    });
    // Laid out before present() so adjustSize there sees the drawing's size.
    canvas_->relayout();
}

void AccessoryMessageWindow::present()
{
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        // Centred on the primary screen's work area; with no screen the window keeps Qt's
        // placement.
        frame.moveCenter(QtScreenSource::workArea(*screen).center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
    setFocus();
}

void AccessoryMessageWindow::dismiss()
{
    // Cleared before closing, so closeEvent finds no callback and sends no escape answer.
    answered_ = nullptr;
    close();
}

void AccessoryMessageWindow::answer(int button)
{
    // Taken first: closing below must not answer a second time.
    if (auto answered = std::exchange(answered_, nullptr))
        answered(button);
    close();
}

void AccessoryMessageWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        answer(escapeButton_);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        answer(defaultButton_);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AccessoryMessageWindow::closeEvent(QCloseEvent* event)
{
    if (auto answered = std::exchange(answered_, nullptr))
        answered(escapeButton_);
    QWidget::closeEvent(event);
}

void AccessoryMessageWindow::mousePressEvent(QMouseEvent* event)
{
    // Presses outside the canvas's controls are left to this widget, so a left press elsewhere
    // drags the window through the system move.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

QtMessagePresenter accessoryMessagePresenter(const QtTextMeasurer& measurer, Executor& executor)
{
    return [&measurer, &executor](const QtMessage& message, std::function<void(int button)> answered) {
        auto* window = new AccessoryMessageWindow(message, std::move(answered), measurer, executor);
        window->present();
        // The guarded pointer turns null once the window has deleted itself after an answer, so a
        // later unsubscribe does nothing.
        return Subscription([open = QPointer<AccessoryMessageWindow>(window)] {
            if (open)
                open->dismiss();
        });
    };
}

}  // namespace zelmor
