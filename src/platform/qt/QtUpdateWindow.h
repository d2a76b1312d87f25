#pragma once

#include "platform/UpdateUserDriver.h"

#include <QString>

class QMessageBox;

namespace zelmor {

// The windows of a user-initiated update check as small message windows: normal windows that stay
// on top of the others (Qt::WindowStaysOnTopHint), so the update is never hidden behind them, and
// that leave the event loop running. Closing a window (Escape, its close button) answers "Later".
// Needs a QApplication.
class QtUpdateWindow final : public UpdateUserDriver {
public:
    // `applicationName` is the name the windows show ("Zelmor Prayer").
    explicit QtUpdateWindow(QString applicationName);

    Task<UpdateChoice> showUpdateFound(UpdateItem item) override;
    Task<> showUpToDate() override;
    Task<> showUpdaterError(UpdaterError error) override;
    bool openDownloadPage(const std::string& url) override;

private:
    // Shows `box` and ends with whether its accept button was pressed.
    static Task<bool> run(QMessageBox* box);

    QString applicationName_;
};

}  // namespace zelmor
