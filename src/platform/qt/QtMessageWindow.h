#pragma once

#include "async/Observed.h"
#include "async/Task.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

namespace zelmor {

// A question or notice in a window of its own that leaves the event loop running, answered by
// one of its buttons. Escape and the window's close button answer with `escapeButton`.
struct QtMessage {
    QMessageBox::Icon icon = QMessageBox::NoIcon;  // for a look that shows one
    QString title;                                  // the window's title: the application's name
    QString text;                                   // the question or notice
    QString informativeText;                        // a line under it; none when empty
    QStringList buttons;                            // the first is the default
    int escapeButton = 0;
    const char* marker = nullptr;                   // a property set to true on the window, if any
};

// Shows `message` and calls `answered` once, with the index of the button chosen. Dropping the
// returned subscription before that closes the window unanswered. Main thread; needs a QApplication.
using QtMessagePresenter =
    std::function<Subscription(const QtMessage& message, std::function<void(int button)> answered)>;

// The plain presenter: a QMessageBox of the desktop's style.
Subscription showQtMessageBox(const QtMessage& message, std::function<void(int button)> answered);

// Shows `message` with `present` and ends with the index of the button chosen; cancelling the
// task closes the window unanswered and ends it with CancellationError.
Task<int> askMessage(QtMessagePresenter present, QtMessage message);

}  // namespace zelmor
