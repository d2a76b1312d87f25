#include "platform/qt/QtUpdateWindow.h"

#include "async/Completion.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace zelmor {

namespace {

QMessageBox* makeBox(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& details)
{
    auto* box = new QMessageBox(icon, title, text);
    box->setInformativeText(details);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtUpdateWindow::QtUpdateWindow(QString applicationName) : applicationName_(std::move(applicationName)) {}

Task<UpdateUserDriver::UpdateChoice> QtUpdateWindow::showUpdateFound(UpdateItem item)
{
    auto* box = makeBox(QMessageBox::Information, applicationName_,
                        QStringLiteral("A new version of %1 is available.").arg(applicationName_),
                        QStringLiteral("Version %1 (%2) is ready to download.")
                            .arg(fromUtf8(item.displayVersion), fromUtf8(item.version)));
    box->addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
    box->setEscapeButton(box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole));
    co_return co_await run(box) ? UpdateChoice::download : UpdateChoice::later;
}

Task<> QtUpdateWindow::showUpToDate()
{
    auto* box = makeBox(QMessageBox::Information, applicationName_,
                        QStringLiteral("%1 is up to date.").arg(applicationName_), QString());
    box->setEscapeButton(box->addButton(QMessageBox::Ok));
    co_await run(box);
}

Task<> QtUpdateWindow::showUpdaterError(UpdaterError error)
{
    auto* box = makeBox(QMessageBox::Warning, applicationName_, QStringLiteral("The update check failed."),
                        QString::fromUtf8(error.what()));
    box->setEscapeButton(box->addButton(QMessageBox::Ok));
    co_await run(box);
}

bool QtUpdateWindow::openDownloadPage(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(fromUtf8(url), QUrl::StrictMode));
}

Task<bool> QtUpdateWindow::run(QMessageBox* box)
{
    auto show = [box](Completion<bool> completion) {
        QObject::connect(box, &QMessageBox::finished, box, [box, completion]() mutable {
            completion.resolve(box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole);
        });
        completion.onCancel([open = QPointer<QMessageBox>(box), completion]() mutable {
            if (open) {
                // Disconnected first, so that closing it is not taken for an answer.
                QObject::disconnect(open, &QMessageBox::finished, nullptr, nullptr);
                open->close();
            }
            completion.reject(std::make_exception_ptr(CancellationError()));
        });
        box->show();
        box->raise();
        box->activateWindow();
    };
    co_return co_await suspendUntil<bool>(show);
}

}  // namespace zelmor
