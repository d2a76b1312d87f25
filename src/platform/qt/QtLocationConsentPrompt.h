#pragma once

#include "platform/LocationConsentPrompt.h"

#include <QString>

namespace zelmor {

// The consent question as a small dialog, "Allow" and "Don't Allow", that leaves the event loop running.
// Closing it without a choice (Escape, the window's close button) counts as "Don't Allow".
// Needs a QApplication.
class QtLocationConsentPrompt final : public LocationConsentPrompt {
public:
    // `applicationName` is the name the question shows ("Zelmor Prayer").
    explicit QtLocationConsentPrompt(QString applicationName);

    Subscription ask(std::function<void(bool allowed)> answer) override;

private:
    QString applicationName_;
};

}  // namespace zelmor
