#pragma once

#include "platform/location/LocationConsentPrompt.h"
#include "platform/qt/QtMessageWindow.h"

#include <QString>

namespace zelmor {

// The consent question in a small window, "Allow" and "Don't Allow", that leaves the event loop
// running. Closing it without a choice (Escape, the window's close button) counts as "Don't Allow".
// How the window looks is `present`'s: the application hands in the accessory look.
// Needs a QApplication.
class QtLocationConsentPrompt final : public LocationConsentPrompt {
public:
    // `applicationName` is the name the question shows ("Zelmor Prayer").
    explicit QtLocationConsentPrompt(QString applicationName, QtMessagePresenter present = showQtMessageBox);

    Subscription ask(std::function<void(bool allowed)> answer) override;

private:
    QString applicationName_;
    QtMessagePresenter present_;
};

}  // namespace zelmor
