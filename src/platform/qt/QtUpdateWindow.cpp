/*
 * Shows the results of an update check as non-modal, stay-on-top message boxes and gives the
 * updater a view of the application's top-level windows. Each dialog coroutine builds a box with
 * makeBox, which marks it with updateWindowProperty, then awaits run. run resolves true only for
 * an AcceptRole button and closes the box when the awaiting task is cancelled. The error dialog
 * goes through the injected presenter instead. QtUpdaterWindows wraps every top-level widget in a
 * QtWindow, installs an application event filter when the first observer comes, and gathers show
 * and activation events into one listener call on a later turn.
 */
#include "platform/qt/QtUpdateWindow.h"

#include "async/Completion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace zelmor {

namespace {

QMessageBox* makeBox(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& details)
{
    auto* box = new QMessageBox(icon, title, text);
    box->setInformativeText(details);
    // The box deletes itself once closed, so the cancel path in run reaches it only through a
    // QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setProperty(QtUpdateWindow::updateWindowProperty, true);
    return box;
}

QString fromUtf8(const std::string& text)
{
    // The explicit size keeps text that contains null bytes whole.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class QtWindow final : public UpdaterWindows::Window {
public:
    explicit QtWindow(QWidget* widget) : widget_(widget) {}

    bool isVisible() const override { return widget_ && widget_->isVisible(); }
    bool isKeptOnTop() const override
    {
        return widget_ && widget_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    }
    bool belongsToUpdateUI() const override
    {
        return widget_ && widget_->property(QtUpdateWindow::updateWindowProperty).toBool();
    }
    void keepOnTop() override
    {
        if (!widget_)
            return;
        // QWidget::setWindowFlags would hide the window; its platform window takes the flag as it
        // is, and the widget is told without telling the window system twice.
        const Qt::WindowFlags flags = widget_->windowFlags() | Qt::WindowStaysOnTopHint;
        widget_->overrideWindowFlags(flags);
        if (QWindow* window = widget_->windowHandle())
            window->setFlags(flags);
    }
    void raise() override
    {
        if (widget_)
            widget_->raise();
    }

private:
    // Becomes null when the widget is deleted, which is why each method checks it: a Window may
    // outlive its widget.
    QPointer<QWidget> widget_;
};

}  // namespace

QtUpdateWindow::QtUpdateWindow(QString applicationName, QtMessagePresenter presentError)
    : applicationName_(std::move(applicationName)), presentError_(std::move(presentError))
{
}

Task<UpdateUserDriver::UpdateChoice> QtUpdateWindow::showUpdateFound(UpdateItem item)
{
    auto* box = makeBox(QMessageBox::Information, applicationName_,
                        QStringLiteral("A new version of %1 is available.").arg(applicationName_),
                        QStringLiteral("Version %1 (%2) is ready to download.")
                            .arg(fromUtf8(item.displayVersion), fromUtf8(item.version)));
    box->addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
    box->setEscapeButton(box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole));
    // Any ending other than the Download button, Escape included, counts as later.
    co_return co_await run(box) ? UpdateChoice::download : UpdateChoice::later;
}

Task<> QtUpdateWindow::showUpToDate()
{
    auto* box = makeBox(QMessageBox::Information, applicationName_,
                        QStringLiteral("%1 is up to date.").arg(applicationName_), QString());
    // OK is the only button and its answer is ignored, so the task ends whenever the box closes.
    box->setEscapeButton(box->addButton(QMessageBox::Ok));
    co_await run(box);
}

Task<> QtUpdateWindow::showUpdaterError(UpdaterError error)
{
    co_await askMessage(presentError_, {.icon = QMessageBox::Warning,
                                        .title = applicationName_,
                                        .text = QStringLiteral("The update check failed."),
                                        .informativeText = QString::fromUtf8(error.what()),
                                        .buttons = {QStringLiteral("OK")},
                                        .marker = updateWindowProperty});
}

bool QtUpdateWindow::openDownloadPage(const std::string& url)
{
    // StrictMode leaves a malformed URL invalid instead of repairing it, and openUrl then returns
    // false.
    return QDesktopServices::openUrl(QUrl(fromUtf8(url), QUrl::StrictMode));
}

Task<bool> QtUpdateWindow::run(QMessageBox* box)
{
    auto show = [box](Completion<bool> completion) {
        QObject::connect(box, &QMessageBox::finished, box, [box, completion]() mutable {
            // Only an AcceptRole button resolves true; any other way the box finishes resolves
            // false.
            completion.resolve(box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole);
        });
        completion.onCancel([open = QPointer<QMessageBox>(box), completion]() mutable {
            if (open) {
                // Disconnected first, so that closing it is not taken for an answer.
                QObject::disconnect(open, &QMessageBox::finished, nullptr, nullptr);
                open->close();
            }
            // Cancellation always rejects, whether or not the box was still open.
            completion.reject(std::make_exception_ptr(CancellationError()));
        });
        box->show();
        box->raise();
        box->activateWindow();
    };
    co_return co_await suspendUntil<bool>(show);
}

QtUpdaterWindows::~QtUpdaterWindows()
{
    if (filtering_)
        qApp->removeEventFilter(this);
}

std::vector<std::unique_ptr<UpdaterWindows::Window>> QtUpdaterWindows::windows() const
{
    std::vector<std::unique_ptr<Window>> windows;
    // Hidden widgets are included too; callers decide through isVisible.
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows.push_back(std::make_unique<QtWindow>(widget));
    return windows;
}

Subscription QtUpdaterWindows::observeWindowChanges(std::function<void()> changed)
{
    if (!filtering_) {
        // Installed when the first observer comes and kept until destruction, even after every
        // subscription has ended; announceChange then does nothing because listeners_ is empty.
        qApp->installEventFilter(this);
        filtering_ = true;
    }
    return listeners_.add(std::move(changed));
}

bool QtUpdaterWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show && event->type() != QEvent::WindowActivate)
        return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // Widgets count through isWindow, and QWindow objects through isWindowType, so a window
    // without a widget also counts.
    if ((widget && widget->isWindow()) || watched->isWindowType())
        announceChange();
    return false;
}

// On a later turn: a window being shown is mapped once its show event is over, and raising
// another over it before that would be undone.
void QtUpdaterWindows::announceChange()
{
    // announcing_ folds a burst into one call, for example a Show and a WindowActivate in the same
    // turn.
    if (announcing_ || listeners_.empty())
        return;
    announcing_ = true;
    QTimer::singleShot(0, this, [this] {
        announcing_ = false;
        listeners_.call();
    });
}

}  // namespace zelmor
