/*
 * Shows a QtMessage in a non-modal QMessageBox that stays on top and reports the index of the
 * chosen button, either through a callback with a Subscription that closes the window, or as a
 * Task that ends with it.
 */
#include "platform/qt/QtMessageWindow.h"

#include "async/Completion.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace zelmor {

Subscription showQtMessageBox(const QtMessage& message, std::function<void(int button)> answered)
{
    auto* box = new QMessageBox(message.icon, message.title, message.text);
    box->setInformativeText(message.informativeText);
    // The box deletes itself when closed; the QPointer in the returned subscription notices that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    if (message.marker)
        box->setProperty(message.marker, true);
    QList<QAbstractButton*> buttons;
    for (const QString& title : message.buttons)
        buttons.append(box->addButton(title, QMessageBox::ActionRole));
    if (!buttons.isEmpty()) {
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
        // QList::value gives the first button when escapeButton is out of range, for example 5
        // with two buttons.
        box->setEscapeButton(buttons.value(message.escapeButton, buttons.front()));
    }
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, escape = message.escapeButton, answered] {
        const auto chosen = buttons.indexOf(box->clickedButton());
        // indexOf gives -1 when none of the listed buttons was clicked, and then escapeButton is
        // the answer.
        answered(chosen >= 0 ? static_cast<int>(chosen) : escape);
    });
    box->show();
    box->raise();
    box->activateWindow();
    return Subscription([open = QPointer<QMessageBox>(box)] {
        if (!open)
            return;
        // Disconnected first, so that closing it is not taken for an answer.
        QObject::disconnect(open, &QMessageBox::finished, nullptr, nullptr);
        open->close();
    });
}

Task<int> askMessage(QtMessagePresenter present, QtMessage message)
{
    co_return co_await suspendUntil<int>([&present, &message](Completion<int> completion) {
        // The subscription sits in a shared_ptr so the cancel handler can close the same window
        // the presenter opened.
        auto window = std::make_shared<Subscription>();
        *window = present(message, [completion](int button) mutable { completion.resolve(button); });
        completion.onCancel([window, completion]() mutable {
            window->reset();
            completion.reject(std::make_exception_ptr(CancellationError()));
        });
    });
}

}  // namespace zelmor
