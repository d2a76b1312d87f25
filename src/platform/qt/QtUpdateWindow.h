#pragma once

#include "async/Listeners.h"
#include "platform/qt/QtMessageWindow.h"
#include "platform/updates/UpdateUserDriver.h"
#include "platform/updates/UpdaterWindows.h"

#include <QObject>
#include <QString>

class QMessageBox;

namespace zelmor {

// The windows of a user-initiated update check as small message windows: normal windows that stay
// on top of the others (Qt::WindowStaysOnTopHint), so the update is never hidden behind them, and
// that leave the event loop running. Closing a window (Escape, its close button) answers "Later".
// Needs a QApplication. Its windows are marked as the updater's own (see QtUpdaterWindows).
class QtUpdateWindow final : public UpdateUserDriver {
public:
    // The property that marks a window as one of the update windows.
    static constexpr const char* updateWindowProperty = "zelmorUpdateWindow";

    // `applicationName` is the name the windows show ("Zelmor Prayer"); `presentError` shows the
    // error's window (the application hands in the accessory look).
    explicit QtUpdateWindow(QString applicationName, QtMessagePresenter presentError = showQtMessageBox);

    Task<UpdateChoice> showUpdateFound(UpdateItem item) override;
    Task<> showUpToDate() override;
    Task<> showUpdaterError(UpdaterError error) override;
    bool openDownloadPage(const std::string& url) override;

private:
    // Shows `box` and ends with whether its accept button was pressed.
    static Task<bool> run(QMessageBox* box);

    QString applicationName_;
    QtMessagePresenter presentError_;
};

// The application's top-level widgets; the windows of QtUpdateWindow belong to the update user
// interface. A window counts as changed when it is shown or activated, seen through an event
// filter on the application while someone observes. Needs a QApplication.
class QtUpdaterWindows final : public QObject, public UpdaterWindows {
public:
    QtUpdaterWindows() = default;
    ~QtUpdaterWindows() override;

    std::vector<std::unique_ptr<Window>> windows() const override;
    [[nodiscard]] Subscription observeWindowChanges(std::function<void()> changed) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void announceChange();

    Listeners<> listeners_;
    bool filtering_ = false;
    bool announcing_ = false;
};

}  // namespace zelmor
